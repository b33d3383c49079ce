#pragma once
// The kinds of declaration nodes. The values are fixed: the core's Python module exports them
// as NodeType_<Kind>.

namespace Kelvo {

enum class NodeType : int {
    Document = 0,
    ModelDeclaration = 1,
    VarDeclaration = 2,
    VarAssignment = 3,
    BinaryOp = 4,
    ModelInitializer = 5,  // declared only: no node of this kind is ever made
    MethodDeclaration = 6,
    Parameter = 7,
    Array = 8,
    ArrayType = 9,  // declared only: no node of this kind is ever made
    Constant = 10,
    Call = 11,
    MemberAccess = 12,
    PrimitiveType = 13,
    Unary = 14,
    Indexing = 15,
    OperatorOverload = 16,
    Annotation = 17,
};

}  // namespace Kelvo
