/*
 * Checks how an annotation's value is tested. String comparisons see only the text between a plain
 * string constant's quotes, boolean tests need a boolean constant, and case-insensitive matching
 * folds ASCII letters only. Each case wraps a value in an annotation through the helpers below.
 */
#include "kelvo.nodes/Annotation.h"

#include <gtest/gtest.h>

#include "kelvo.nodes/Call.h"
#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/tests/SampleNodes.h"

namespace Kelvo {
namespace {

// Every annotation here has the same name and only the value varies; a null value stands for an
// annotation without one.
AnnotationPtr annotated(ExprPtr value) { return Annotation::create(Samples::name("a"), std::move(value)); }

// Line and column are zero because no test reads them.
AnnotationPtr annotatedWith(TokenType type, const char* lexeme) {
    return annotated(Constant::create(Token(type, lexeme, 0, 0)));
}

TEST(Annotation, StringTestsCompareTheTextInsideTheQuotes) {
    struct Case {
        AnnotationPtr annotation;
        const char* value;
        bool exact, caseInsensitive;
    };
    // Only the String kind compares: multi-line strings, at-strings and identifiers fail even when
    // their text matches. A shorter value such as ab does not match ABC as a prefix, and a quoted
    // empty string matches the empty value.
    const Case cases[] = {
        {annotatedWith(TokenType::String, "\"ABC\""), "ABC", true, true},
        {annotatedWith(TokenType::String, "\"ABC\""), "abc", false, true},
        {annotatedWith(TokenType::String, "\"ABC\""), "abx", false, false},
        {annotatedWith(TokenType::String, "\"ABC\""), "ab", false, false},
        {annotatedWith(TokenType::String, "\"\""), "", true, true},
        {annotatedWith(TokenType::MultiLineString, "\"\"\"ABC\"\"\""), "ABC", false, false},
        {annotatedWith(TokenType::AtString, "@\"ABC\""), "", false, false},
        {annotatedWith(TokenType::Identifier, "ABC"), "ABC", false, false},
        {annotated(nullptr), "", false, false},
    };
    // The value is streamed so that a failing case names itself.
    for (const Case& c : cases) {
        EXPECT_EQ(c.annotation->isString(c.value), c.exact) << c.value;
        EXPECT_EQ(c.annotation->isStringCaseInsensitive(c.value), c.caseInsensitive) << c.value;
    }
}

TEST(Annotation, BooleanTestsNeedABooleanConstant) {
    const AnnotationPtr yes = annotated(Constant::create(Token::Bool(true)));
    const AnnotationPtr no = annotated(Constant::create(Token::Bool(false)));
    EXPECT_TRUE(yes->isTrue());
    EXPECT_FALSE(yes->isFalse());
    EXPECT_TRUE(no->isFalse());
    EXPECT_FALSE(no->isTrue());

    // No value, a non-boolean constant, and a call whose callee is a true constant all answer
    // false to every boolean and string test, so a call is not looked through.
    for (const AnnotationPtr& other : {annotated(nullptr), annotated(Constant::create(Token::Int(1))),
                                       annotated(Call::create(Constant::create(Token::Bool(true)), {}))}) {
        EXPECT_FALSE(other->isTrue());
        EXPECT_FALSE(other->isFalse());
        EXPECT_FALSE(other->isString(""));
        EXPECT_FALSE(other->isStringCaseInsensitive(""));
    }
}

TEST(Annotation, CaseInsensitiveTestComparesBytesAbove127AsTheyAre) {
    // "ÄB" in UTF-8 and Latin-1 bytes: only ASCII letters fold.
    const AnnotationPtr utf8 = annotatedWith(TokenType::String,
                                             "\"\xC3\x84"
                                             "B\"");
    // Lowering leaves the bytes above 127 as they are and folds b to B, so the two texts match.
    EXPECT_TRUE(
        utf8->isStringCaseInsensitive("\xC3\x84"
                                      "b"));
    // 0xA4 and 0x84 differ by 0x20, the ASCII case distance, yet they stay unequal because neither
    // byte is an ASCII letter.
    EXPECT_FALSE(
        utf8->isStringCaseInsensitive("\xC3\xA4"
                                      "b"));
    const AnnotationPtr latin1 = annotatedWith(TokenType::String, "\"\xFF\x80\"");
    EXPECT_TRUE(latin1->isStringCaseInsensitive("\xFF\x80"));
    // 0xFF and 0xDF also differ by 0x20 and are not folded, for the same reason.
    EXPECT_FALSE(latin1->isStringCaseInsensitive("\xDF\x80"));
}

}  // namespace
}  // namespace Kelvo
