/*
 * Checks which expression factories record a token span and how a constant yields its string text.
 * Only constants, unaries and arrays get first and last tokens at creation, and no new expression
 * has a resolved type. A constant's text is its lexeme with the quotes cut off, and only the plain
 * and multi-line string kinds produce any.
 */
#include "kelvo.nodes/Expression.h"

#include <gtest/gtest.h>

#include "kelvo.nodes/Array.h"
#include "kelvo.nodes/BinaryOp.h"
#include "kelvo.nodes/Call.h"
#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/Indexing.h"
#include "kelvo.nodes/MemberAccess.h"
#include "kelvo.nodes/Unary.h"

namespace Kelvo {
namespace {

// Each token sits at column 1 on its own line, so the first and last tokens of a span can be told
// apart.
Token at(TokenType type, const char* lexeme, line_t line) { return Token(type, lexeme, line, 1); }

TEST(Expression, CreateSetsFirstAndLastTokensOfConstantsUnariesAndArraysOnly) {
    const Token one = at(TokenType::Number, "1", 1);
    const Token minus = at(TokenType::Minus, "-", 2);
    const Token left = at(TokenType::LeftBracket, "[", 3), right = at(TokenType::RightBracket, "]", 4);
    const ExprPtr constant = Constant::create(one);
    // A member access gets no token span, so a unary over it inherits a default last token.
    const ExprPtr unset = MemberAccess::create(constant, at(TokenType::Identifier, "m", 5));

    struct Case {
        const char* name;
        ExprPtr expression;
        Token first, last;
    };
    // Binary operations, member accesses, calls and indexings keep default tokens even though
    // their parts carry real ones.
    const Case cases[] = {
        {"constant", constant, one, one},
        {"unary", Unary::create(minus, constant), minus, one},
        {"unary over unset last token", Unary::create(minus, unset), minus, Token()},
        {"array", Array::create({constant}, left, right), left, right},
        {"binary", BinaryOp::create(constant, constant, at(TokenType::Plus, "+", 6)), Token(), Token()},
        {"member access", unset, Token(), Token()},
        {"call", Call::create(constant, {constant}), Token(), Token()},
        {"indexing", Indexing::create(constant, constant), Token(), Token()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expression->getFirstToken(), c.first) << c.name;
        EXPECT_EQ(c.expression->getLastToken(), c.last) << c.name;
        // No expression has a type until something sets one.
        EXPECT_EQ(c.expression->getType(), nullptr) << c.name;
    }
}

// With a null operand, create sets only the first token.
TEST(Expression, UnaryWithoutOperandKeepsADefaultLastToken) {
    const Token minus = at(TokenType::Minus, "-", 2);
    const UnaryPtr unary = Unary::create(minus, nullptr);
    EXPECT_EQ(unary->getFirstToken(), minus);
    EXPECT_EQ(unary->getLastToken(), Token());
    EXPECT_EQ(unary->getOperand(), nullptr);
}

TEST(Constant, AsStringDropsTheQuotesOfStringKindsOnly) {
    struct Case {
        TokenType type;
        const char* lexeme;
        const char* text;
    };
    // A plain string loses one character at each end whether or not those are quotes, so abc gives
    // b; a multi-line string loses three at each end. At-strings, numbers and identifiers give
    // empty text.
    const Case cases[] = {
        {TokenType::String, "\"abc\"", "abc"},
        {TokenType::String, "abc", "b"},
        {TokenType::String, "\"\"", ""},
        {TokenType::MultiLineString, "'''abc'''", "abc"},
        {TokenType::MultiLineString, "''''''", ""},
        {TokenType::AtString, "@\"abc\"", ""},
        {TokenType::Number, "12", ""},
        {TokenType::Identifier, "abc", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Constant::create(Token(c.type, c.lexeme, 0, 0))->asString(), c.text) << c.lexeme;
}

// When the lexeme is shorter than both quotes together, asString returns empty instead of cutting.
// One quote is too short for String, and five are too short for MultiLineString, which needs six.
TEST(Constant, AsStringOfALexemeTooShortForItsQuotesIsEmpty) {
    struct Case {
        TokenType type;
        const char* lexeme;
    };
    const Case cases[] = {
        {TokenType::String, ""},
        {TokenType::String, "\""},
        {TokenType::MultiLineString, ""},
        {TokenType::MultiLineString, "'''''"},
    };
    for (const Case& c : cases) EXPECT_EQ(Constant::create(Token(c.type, c.lexeme, 0, 0))->asString(), "") << c.lexeme;
}

}  // namespace
}  // namespace Kelvo
