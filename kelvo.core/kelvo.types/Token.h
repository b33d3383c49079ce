#pragma once
// The smallest unit of source text that the declaration tree keeps: kind, text, position.
// Tokens are plain values; the factories make tokens without a lexer, at line 0, column 0.

#include <charconv>
#include <string>
#include <utility>

#include "kelvo.types/TokenType.h"
#include "kelvo.types/Types.h"

namespace Kelvo {

struct Token {
    TokenType type = TokenType::Uninitialized;
    std::string lexeme;
    line_t line = 0;
    col_t column = 0;

    Token() = default;
    Token(TokenType kind, std::string&& text, line_t at_line, col_t at_column)
        : type(kind), lexeme(std::move(text)), line(at_line), column(at_column) {}

    bool operator==(const Token& other) const {
        return type == other.type && line == other.line && column == other.column && lexeme == other.lexeme;
    }
    bool operator!=(const Token& other) const { return !(*this == other); }

    static Token None() { return Token(TokenType::None, std::string(), 0, 0); }
    static Token Uninitialized() { return Token(); }
    static Token Invalid() {
        Token token;
        token.type = TokenType::Invalid;
        return token;
    }
    static Token Identifier(std::string&& name) { return Token(TokenType::Identifier, std::move(name), 0, 0); }
    // The keyword's text for Is, Becomes, Fn, Static, Operator and Const; empty for every other kind.
    static Token Keyword(TokenType type) { return Token(type, keywordText(type), 0, 0); }
    static Token Bool(bool value) {
        return value ? Token(TokenType::True, "true", 0, 0) : Token(TokenType::False, "false", 0, 0);
    }
    // Fixed notation with six decimals, as "%f" prints in the C locale, whatever the process locale.
    // A literal made from it holds no more than that (Real(M_PI / 2) reads 1.570796, 3.3e-7 short of
    // a quarter turn); for every digit of a double, make the Number token from the literal's own
    // text: Token(TokenType::Number, "1.5707963267948966", 0, 0).
    static Token Real(double value) {
        char text[328];  // room for the largest double in fixed notation
        return numberToken(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6));
    }
    // Decimal with a leading minus when negative, as "%ld" prints.
    static Token Int(long value) {
        char text[32];
        return numberToken(text, std::to_chars(text, text + sizeof text, value));
    }
    // The text unchanged: no quotes are added.
    static Token String(std::string text) { return Token(TokenType::String, std::move(text), 0, 0); }

private:
    static std::string keywordText(TokenType type) {
        switch (type) {
            case TokenType::Is: return "is";
            case TokenType::Becomes: return "becomes";
            case TokenType::Fn: return "fn";
            case TokenType::Static: return "static";
            case TokenType::Operator: return "operator";
            case TokenType::Const: return "const";
            default: return std::string();
        }
    }
    static Token numberToken(char* text, std::to_chars_result printed) {
        return Token(TokenType::Number, std::string(text, printed.ptr), 0, 0);
    }
};

}  // namespace Kelvo
