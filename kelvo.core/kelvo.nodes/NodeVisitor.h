#pragma once
// Double dispatch over the declaration tree: a node's accept calls the visit of its kind.
// Every visit does nothing; a subclass overrides the visits it needs.

#include "kelvo.nodes/NodesForward.h"

namespace Kelvo {

class NodeVisitor {
public:
    // The order of these virtual operations is part of the interface.
    virtual void visitDocument(const DocPtr&) {}
    virtual void visitModelDeclaration(const ModelDeclPtr&) {}
    virtual void visitVarDeclaration(const VarDeclPtr&) {}
    virtual void visitVarAssignment(const VarAssignPtr&) {}
    virtual void visitMethodDeclaration(const MethodDeclPtr&) {}
    virtual void visitConstant(const ConstantPtr&) {}
    virtual void visitCall(const CallPtr&) {}
    virtual void visitMemberAccess(const MemberAccessPtr&) {}
    virtual void visitArray(const ArrayPtr&) {}
    virtual void visitUnary(const UnaryPtr&) {}
    virtual void visitBinaryOp(const BinaryOpPtr&) {}
    virtual void visitPrimitiveType(const PrimitiveTypePtr&) {}
    virtual void visitArrayType(const ArrayTypePtr&) {}
    virtual void visitParameter(const ParamPtr&) {}
    virtual void visitModelInitializer(const ModelInitPtr&) {}
    virtual void visitIndexing(const IndexingPtr&) {}
    virtual void visitOperatorOverload(const OpOverloadPtr&) {}
    virtual void visitAnnotation(const AnnotationPtr&) {}
    virtual ~NodeVisitor();
};

}  // namespace Kelvo
