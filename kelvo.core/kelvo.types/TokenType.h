#pragma once
// The kinds of tokens. The values are fixed: the core's Python module exports them.

#include <cstdint>

namespace Kelvo {

enum class TokenType : std::int32_t {
    LeftParen = 0,
    RightParen = 1,
    LeftBrace = 2,
    RightBrace = 3,
    LeftBracket = 4,
    RightBracket = 5,
    Dot = 6,
    Minus = 7,
    Plus = 8,
    Colon = 9,
    Slash = 10,
    Star = 11,
    Comma = 12,
    RightArrow = 13,
    Identifier = 14,
    String = 15,           // lexeme keeps its two quote characters
    AtString = 16,         // a constant of this kind has the empty text value
    MultiLineString = 17,  // lexeme keeps three quote characters on each side
    Number = 18,
    Is = 19,
    Becomes = 20,
    Fn = 21,
    Static = 22,
    True = 23,
    False = 24,
    Operator = 25,
    Const = 26,
    External = 27,
    EndOfFile = 28,
    Invalid = 29,
    Uninitialized = 30,  // kind of a default-constructed token
    None = 31,           // marks an absent token, e.g. a cleared extends qualifier
};

}  // namespace Kelvo
