#pragma once
// The codes of error records, in three ranges: syntax codes for the front end's parser,
// semantic codes for its checker and runtime codes for evaluation. The values are part of the
// interface; within each range they run consecutively.

#include "kelvo.types/Types.h"

namespace Kelvo {

namespace SyntaxError {
constexpr error_code_t ExpectedDeclarationName = 10001;
constexpr error_code_t ExpectedMembers = 10002;
constexpr error_code_t ExpectedIndentedBlock = 10003;
constexpr error_code_t UnexpectedCharacter = 10004;
constexpr error_code_t ExpectedIdentifier = 10005;
constexpr error_code_t UnexpectedIndentation = 10006;
constexpr error_code_t UnexpectedToken = 10007;
constexpr error_code_t UnexpectedEndOfLine = 10008;
constexpr error_code_t ExpectedReturnType = 10009;
constexpr error_code_t ExpectedSymbol = 10010;
constexpr error_code_t ExpectedValue = 10011;
constexpr error_code_t ExpectedIs = 10012;
constexpr error_code_t ExpectedType = 10013;
constexpr error_code_t UnexpectedEndOfFile = 10014;
constexpr error_code_t ExpectedColon = 10015;
constexpr error_code_t InvalidExpression = 10016;  // also: an Int literal without digits
constexpr error_code_t UnterminatedString = 10017;
constexpr error_code_t ExpectedOperator = 10018;
constexpr error_code_t TooComplexAnnotationExpression = 10019;
constexpr error_code_t InvalidConstQualifier = 10020;
}  // namespace SyntaxError

namespace SemanticError {
constexpr error_code_t TypeNotFound = 20001;
constexpr error_code_t VariableNotFound = 20002;
constexpr error_code_t MethodNotFound = 20003;
constexpr error_code_t MemberNotFound = 20004;
constexpr error_code_t TypeMismatch = 20005;
constexpr error_code_t SymbolAlreadyDefined = 20006;
constexpr error_code_t SymbolAlreadyAssigned = 20007;
constexpr error_code_t CycleFound = 20008;
constexpr error_code_t WrongNumberOfArguments = 20009;
constexpr error_code_t InvalidNumberOfParameters = 20010;
constexpr error_code_t OperatorAlreadyDefined = 20011;
constexpr error_code_t AssignVarInConstModel = 20012;
constexpr error_code_t MissingConstWhenParentConst = 20013;
}  // namespace SemanticError

namespace RuntimeError {
constexpr error_code_t DivisionByZero = 30001;
constexpr error_code_t NotInstantiated = 30002;
constexpr error_code_t MissingAssignment = 30003;
constexpr error_code_t CircularDependency = 30004;
constexpr error_code_t IndexOutOfBounds = 30005;
constexpr error_code_t MissingImplementation = 30006;
constexpr error_code_t IntOutOfBounds = 30007;
constexpr error_code_t ModelDeclarationNotFound = 30008;
}  // namespace RuntimeError

}  // namespace Kelvo
