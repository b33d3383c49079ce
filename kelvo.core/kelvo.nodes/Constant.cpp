/*
 * Creates literal and identifier nodes whose single token spans the whole expression, strips
 * string quotes on request, and passes each visitor this constant.
 */
#include "kelvo.nodes/Constant.h"

#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {
namespace {

std::string withoutQuotes(const std::string& lexeme, std::size_t quotes_per_side) {
    // A lexeme shorter than both sides' quotes yields "" so the length cannot wrap below zero. For
    // example, with one quote per side, a lexeme "ab" in quotes (size 4) gives substr(1, 2), the
    // two letters.
    if (lexeme.size() < 2 * quotes_per_side) return std::string();
    return lexeme.substr(quotes_per_side, lexeme.size() - 2 * quotes_per_side);
}

}  // namespace

ConstantPtr Constant::create(const Token& token) {
    ConstantPtr constant(new Constant);
    constant->m_token = token;
    constant->setFirstToken(token);
    constant->setLastToken(token);
    return constant;
}

std::string Constant::asString() const {
    switch (m_token.type) {
        case TokenType::String: return withoutQuotes(m_token.lexeme, 1);
        case TokenType::MultiLineString: return withoutQuotes(m_token.lexeme, 3);
        default: return std::string();  // AtString included
    }
}

void Constant::accept(NodeVisitor& visitor) { visitor.visitConstant(shared_from_this()); }

}  // namespace Kelvo
