#pragma once
// Forward declarations of the declaration tree and its shared-pointer names. Every link of the
// tree, owner links included, is one of these pointers; an empty pointer means "not set".

#include <memory>

namespace Kelvo {

class Node;
class Document;
class ModelDeclaration;
class VarDeclaration;
class VarAssignment;
class MethodDeclaration;
class Parameter;
class Constant;
class BinaryOp;
class ModelInitializer;  // no definition: no node of this kind is ever made
class Unary;
class Array;
class ArrayType;  // no definition: no node of this kind is ever made
class MemberAccess;
class Call;
class PrimitiveType;
class Type;
class Indexing;
class OperatorOverload;
class Annotation;
class Expression;
class SortedAssignment;
class NodeVisitor;

using NodePtr = std::shared_ptr<Node>;
using DocPtr = std::shared_ptr<Document>;
using ModelDeclPtr = std::shared_ptr<ModelDeclaration>;  // also declared by kelvo.runtime/Any.h
using VarDeclPtr = std::shared_ptr<VarDeclaration>;
using VarAssignPtr = std::shared_ptr<VarAssignment>;
using MethodDeclPtr = std::shared_ptr<MethodDeclaration>;
using ParamPtr = std::shared_ptr<Parameter>;
using ConstantPtr = std::shared_ptr<Constant>;
using BinaryOpPtr = std::shared_ptr<BinaryOp>;
using ModelInitPtr = std::shared_ptr<ModelInitializer>;
using UnaryPtr = std::shared_ptr<Unary>;
using ArrayPtr = std::shared_ptr<Array>;
using ArrayTypePtr = std::shared_ptr<ArrayType>;
using MemberAccessPtr = std::shared_ptr<MemberAccess>;
using CallPtr = std::shared_ptr<Call>;
using PrimitiveTypePtr = std::shared_ptr<PrimitiveType>;
using TypePtr = std::shared_ptr<Type>;
using IndexingPtr = std::shared_ptr<Indexing>;
using OpOverloadPtr = std::shared_ptr<OperatorOverload>;
using AnnotationPtr = std::shared_ptr<Annotation>;
using ExprPtr = std::shared_ptr<Expression>;
using SortedAssignmentPtr = std::shared_ptr<SortedAssignment>;

}  // namespace Kelvo
