#include "kelvo.types/Token.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>

namespace Kelvo {
namespace {

TEST(Token, FactoriesGiveKindAndText) {
    struct Case {
        const char* name;
        Token token;
        TokenType type;
        std::string lexeme;
    };
    // Keyword given a kind outside its six keywords gives an empty text. Real(1e-7) rounds to six
    // decimals and reads 0.000000. The smallest long checks the one value whose magnitude a long
    // cannot hold.
    const Case cases[] = {
        {"None", Token::None(), TokenType::None, ""},
        {"Uninitialized", Token::Uninitialized(), TokenType::Uninitialized, ""},
        {"Invalid", Token::Invalid(), TokenType::Invalid, ""},
        {"Identifier", Token::Identifier("x"), TokenType::Identifier, "x"},
        {"Keyword Is", Token::Keyword(TokenType::Is), TokenType::Is, "is"},
        {"Keyword Becomes", Token::Keyword(TokenType::Becomes), TokenType::Becomes, "becomes"},
        {"Keyword Fn", Token::Keyword(TokenType::Fn), TokenType::Fn, "fn"},
        {"Keyword Static", Token::Keyword(TokenType::Static), TokenType::Static, "static"},
        {"Keyword Operator", Token::Keyword(TokenType::Operator), TokenType::Operator, "operator"},
        {"Keyword Const", Token::Keyword(TokenType::Const), TokenType::Const, "const"},
        {"Keyword True", Token::Keyword(TokenType::True), TokenType::True, ""},
        {"Keyword External", Token::Keyword(TokenType::External), TokenType::External, ""},
        {"Keyword Identifier", Token::Keyword(TokenType::Identifier), TokenType::Identifier, ""},
        {"Bool true", Token::Bool(true), TokenType::True, "true"},
        {"Bool false", Token::Bool(false), TokenType::False, "false"},
        {"Real 1.5", Token::Real(1.5), TokenType::Number, "1.500000"},
        {"Real 1e-7", Token::Real(1e-7), TokenType::Number, "0.000000"},
        {"Real -2", Token::Real(-2), TokenType::Number, "-2.000000"},
        {"Real 1e20", Token::Real(1e20), TokenType::Number, "100000000000000000000.000000"},
        {"Real largest", Token::Real(std::numeric_limits<double>::max()), TokenType::Number,
         "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878"
         "171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075"
         "868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026"
         "184124858368.000000"},
        {"Int -5", Token::Int(-5), TokenType::Number, "-5"},
        {"Int smallest", Token::Int(std::numeric_limits<long>::min()), TokenType::Number, "-9223372036854775808"},
        {"String", Token::String("abc"), TokenType::String, "abc"},
    };
    // Every case shares these lines, so each check carries the case's name to show which one
    // failed.
    for (const Case& c : cases) {
        EXPECT_EQ(c.token.type, c.type) << c.name;
        EXPECT_EQ(c.token.lexeme, c.lexeme) << c.name;
        EXPECT_EQ(c.token.line, 0u) << c.name;
        EXPECT_EQ(c.token.column, 0u) << c.name;
    }
}

TEST(Token, EqualityComparesAllFourFields) {
    EXPECT_EQ(Token(), Token::Uninitialized());
    Token none = Token::None();
    none.type = TokenType::Uninitialized;
    EXPECT_EQ(none, Token());  // None differs from Uninitialized only by its kind
    // Together with the check above, this shows that the kind alone makes None and a default token
    // unequal.
    EXPECT_NE(Token::None(), Token());
    // Both have the kind True, but Keyword leaves the text empty while Bool writes "true".
    EXPECT_NE(Token::Keyword(TokenType::True), Token::Bool(true));

    // Each following token differs from base in exactly one field, so each inequality shows that
    // this field is compared.
    const Token base(TokenType::Identifier, "x", 3, 4);
    EXPECT_EQ(base, Token(TokenType::Identifier, "x", 3, 4));
    EXPECT_NE(base, Token(TokenType::Identifier, "x", 3, 5));
    EXPECT_NE(base, Token(TokenType::Identifier, "x", 2, 4));
    EXPECT_NE(base, Token(TokenType::Identifier, "y", 3, 4));
    EXPECT_NE(base, Token(TokenType::String, "x", 3, 4));
}

// A decimal comma and digit grouping in the process locale must not reach the token texts.
struct CommaPunct : std::numpunct<char> {
    // A locale-aware printer using this facet would write 1234.5 as "1234,500000" and group
    // 1234567 into threes as "1.234.567".
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(Token, NumberTextsIgnoreTheProcessLocale) {
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    // The name is copied into a string because the next setlocale call may overwrite the text that
    // this pointer refers to.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // Tries common comma-decimal C locales in turn. If none is installed, the C locale stays as it
    // was and only the C++ locale is altered.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
        if (std::setlocale(LC_ALL, name)) break;

    const Token real = Token::Real(1234.5);
    const Token integer = Token::Int(1234567);

    // Both locales are restored before the checks run, so only the two factory calls run under the
    // altered locales.
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    EXPECT_EQ(real.lexeme, "1234.500000");
    EXPECT_EQ(integer.lexeme, "1234567");
}

}  // namespace
}  // namespace Kelvo
