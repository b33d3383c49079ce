#include "kelvo.nodes/Annotation.h"

#include <algorithm>

#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {
namespace {

// Lower case as the C library's tolower gives it in the "C" locale, for every byte and
// whatever locale the process runs in.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

AnnotationPtr Annotation::create(Token identifier, ExprPtr value) {
    AnnotationPtr annotation(new Annotation);
    annotation->m_identifier = std::move(identifier);
    annotation->m_value = std::move(value);
    return annotation;
}

Token Annotation::constantToken() const {
    const ConstantPtr constant = m_value ? m_value->asConstant() : nullptr;
    return constant ? constant->getToken() : Token();
}

bool Annotation::isTrue() const { return constantToken().type == TokenType::True; }

bool Annotation::isFalse() const { return constantToken().type == TokenType::False; }

bool Annotation::isString(const std::string& value) const {
    const ConstantPtr constant = m_value ? m_value->asConstant() : nullptr;
    return constant && constant->getToken().type == TokenType::String && constant->asString() == value;
}

bool Annotation::isStringCaseInsensitive(const std::string& value) const {
    const Token token = constantToken();
    // The lexeme still carries its two quote characters.
    if (token.type != TokenType::String || token.lexeme.size() != value.size() + 2) return false;
    return std::equal(value.begin(), value.end(), token.lexeme.begin() + 1,
                      [](char wanted, char written) { return lowerAscii(wanted) == lowerAscii(written); });
}

void Annotation::accept(NodeVisitor& visitor) { visitor.visitAnnotation(shared_from_this()); }

}  // namespace Kelvo
