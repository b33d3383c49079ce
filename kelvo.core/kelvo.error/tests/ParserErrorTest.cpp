/*
 * Checks how error codes are numbered. Syntax codes start at 10001, semantic codes at 20001 and
 * runtime codes at 30001. Within each range the listed codes must follow one another in this
 * order, with no gap and no repeat. A total count guards against an entry dropped from or added to
 * the lists unnoticed.
 */
#include "kelvo.error/ParserError.h"

#include <gtest/gtest.h>

#include <iterator>

namespace Kelvo {
namespace {

TEST(ParserError, CodesRunConsecutivelyInEachRange) {
    using namespace SyntaxError;
    using namespace SemanticError;
    const error_code_t syntax[] = {ExpectedDeclarationName,
                                   ExpectedMembers,
                                   ExpectedIndentedBlock,
                                   UnexpectedCharacter,
                                   ExpectedIdentifier,
                                   UnexpectedIndentation,
                                   UnexpectedToken,
                                   UnexpectedEndOfLine,
                                   ExpectedReturnType,
                                   ExpectedSymbol,
                                   ExpectedValue,
                                   ExpectedIs,
                                   ExpectedType,
                                   UnexpectedEndOfFile,
                                   ExpectedColon,
                                   InvalidExpression,
                                   UnterminatedString,
                                   ExpectedOperator,
                                   TooComplexAnnotationExpression,
                                   InvalidConstQualifier};
    const error_code_t semantic[] = {TypeNotFound,
                                     VariableNotFound,
                                     MethodNotFound,
                                     MemberNotFound,
                                     TypeMismatch,
                                     SymbolAlreadyDefined,
                                     SymbolAlreadyAssigned,
                                     CycleFound,
                                     WrongNumberOfArguments,
                                     InvalidNumberOfParameters,
                                     OperatorAlreadyDefined,
                                     AssignVarInConstModel,
                                     MissingConstWhenParentConst};
    // The using directives do not bring in RuntimeError, so these names are qualified. Several of
    // them also match error class names such as CircularDependency.
    const error_code_t runtime[] = {RuntimeError::DivisionByZero,    RuntimeError::NotInstantiated,
                                    RuntimeError::MissingAssignment, RuntimeError::CircularDependency,
                                    RuntimeError::IndexOutOfBounds,  RuntimeError::MissingImplementation,
                                    RuntimeError::IntOutOfBounds,    RuntimeError::ModelDeclarationNotFound};

    // first is taken by value and incremented once per code, so the code at index i must equal
    // first plus i. For example, CycleFound at index 7 of the semantic list must be 20001 + 7 =
    // 20008.
    const auto consecutive = [](const auto& codes, error_code_t first) {
        for (const error_code_t code : codes) EXPECT_EQ(code, first++);
    };
    // 20 syntax, 13 semantic and 8 runtime entries give 41. Editing one list without changing this
    // number fails here.
    EXPECT_EQ(std::size(syntax) + std::size(semantic) + std::size(runtime), 41u);
    consecutive(syntax, 10001);
    consecutive(semantic, 20001);
    consecutive(runtime, 30001);
}

}  // namespace
}  // namespace Kelvo
