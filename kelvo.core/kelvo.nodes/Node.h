#pragma once
// The base of every declaration node: its kind, its validity, kind tests, downcasts and the
// visitor dispatch.
//
// Concrete node classes are made only by their static create(...), which hands the node out in
// a shared pointer; each derives from std::enable_shared_from_this of itself, so that its own
// downcast and accept can hand out that same pointer.
//
// Release rule: a node owns what it contains, and nothing else. A document owns its members; a
// model its annotations, members and sorted assignments; a declaration its parameters and value;
// an expression its operands; a sorted assignment its value. Every other link refers to a node
// that something else contains, through a Link, which does not keep it alive: owner links,
// extends links, resolved types and return types that are declarations, bound nodes, resolved
// members, methods and overloads, the source of a sorted assignment and every segment of its
// paths. Such a link reads empty once its node is gone; gone() tells it from a link never set,
// which means "not set". A primitive type belongs to no declaration, so the links to it own it
// (TypeLink). So ownership follows containment only: a linked tree has no ownership cycle,
// whatever its links (paths that start at each other's models included), and is freed with the
// caller's last reference to its documents (or to whatever part it still holds). A model or an
// operator overload shares its document's names (namespace and source id) when linked to it, so
// that it keeps its namespace, qualified names, keys and source id after the document is gone.

#include <memory>
#include <string>
#include <vector>

#include "kelvo.nodes/NodeType.h"
#include "kelvo.nodes/NodesForward.h"
#include "kelvo.types/Token.h"

namespace Kelvo {

// A link to a node that something else contains (release rule above): it hands out the same
// shared pointer while the node lives and an empty one afterwards.
template <typename NodeClass>
class Link {
public:
    Link() = default;
    explicit Link(const std::shared_ptr<NodeClass>& node) { set(node); }

    std::shared_ptr<NodeClass> get() const { return m_node.lock(); }
    void set(const std::shared_ptr<NodeClass>& node) {
        m_node = node;
        m_raw = node.get();
    }
    // The node while it lives, without taking a reference: for a read on one thread that ends
    // before anything could free the node (the evaluator's between its calls into host code, which
    // may let go of the node's document; across such a call it holds get()'s pointer instead).
    NodeClass* peek() const { return m_node.expired() ? nullptr : m_raw; }
    // Whether the link was set to a node, which may be gone since.
    bool wasSet() const { return m_raw != nullptr; }
    // Whether the link was set to a node that is gone. It then reads empty as a link never set
    // does, but it does not mean "not set": a reader whose result depends on the node cannot
    // give that result.
    bool gone() const { return m_raw && m_node.expired(); }

private:
    std::weak_ptr<NodeClass> m_node;
    NodeClass* m_raw = nullptr;
};

class Node {
public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeType getNodeType() const { return m_node_type; }
    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }

    bool isDocument() const { return m_node_type == NodeType::Document; }
    bool isModelDeclaration() const { return m_node_type == NodeType::ModelDeclaration; }
    bool isVarDeclaration() const { return m_node_type == NodeType::VarDeclaration; }
    bool isVarAssignment() const { return m_node_type == NodeType::VarAssignment; }
    bool isBinaryOp() const { return m_node_type == NodeType::BinaryOp; }
    bool isModelInitializer() const { return m_node_type == NodeType::ModelInitializer; }
    bool isMethodDeclaration() const { return m_node_type == NodeType::MethodDeclaration; }
    bool isParameter() const { return m_node_type == NodeType::Parameter; }
    bool isArray() const { return m_node_type == NodeType::Array; }
    bool isArrayType() const { return m_node_type == NodeType::ArrayType; }
    bool isConstant() const { return m_node_type == NodeType::Constant; }
    bool isCall() const { return m_node_type == NodeType::Call; }
    bool isMemberAccess() const { return m_node_type == NodeType::MemberAccess; }
    bool isPrimitiveType() const { return m_node_type == NodeType::PrimitiveType; }
    bool isUnary() const { return m_node_type == NodeType::Unary; }
    bool isIndexing() const { return m_node_type == NodeType::Indexing; }
    bool isOperatorOverload() const { return m_node_type == NodeType::OperatorOverload; }
    bool isAnnotation() const { return m_node_type == NodeType::Annotation; }
    // Primitive types, models and array types; a method declaration is no type by this test.
    bool isType() const {
        return m_node_type == NodeType::PrimitiveType || m_node_type == NodeType::ModelDeclaration ||
               m_node_type == NodeType::ArrayType;
    }

    // Downcasts: each class answers its own with itself; every other one gives an empty pointer.
    // The order of these virtual operations is part of the interface.
    virtual DocPtr asDocument() { return nullptr; }
    virtual ModelDeclPtr asModelDeclaration() { return nullptr; }
    virtual VarDeclPtr asVarDeclaration() { return nullptr; }
    virtual VarAssignPtr asVarAssignment() { return nullptr; }
    virtual MethodDeclPtr asMethodDeclaration() { return nullptr; }
    virtual ParamPtr asParameter() { return nullptr; }
    virtual ConstantPtr asConstant() { return nullptr; }
    virtual BinaryOpPtr asBinaryOp() { return nullptr; }
    virtual ModelInitPtr asModelInitializer() { return nullptr; }
    virtual UnaryPtr asUnary() { return nullptr; }
    virtual ArrayPtr asArray() { return nullptr; }
    virtual ArrayTypePtr asArrayType() { return nullptr; }
    virtual MemberAccessPtr asMemberAccess() { return nullptr; }
    virtual CallPtr asCall() { return nullptr; }
    virtual PrimitiveTypePtr asPrimitiveType() { return nullptr; }
    // Only models and primitive types answer: a method declaration is no type here either.
    virtual TypePtr asType() { return nullptr; }
    virtual IndexingPtr asIndexing() { return nullptr; }
    virtual OpOverloadPtr asOperatorOverload() { return nullptr; }
    virtual AnnotationPtr asAnnotation() { return nullptr; }
    // Calls the visitor's entry of the node's kind with the node itself; does not descend.
    virtual void accept(NodeVisitor& visitor) = 0;
    virtual ~Node() = default;

    // The lexemes joined by "." (Physics3D.Bodies.RigidBody); empty for no tokens.
    static std::string segmentsAsString(const std::vector<Token>& segments);

protected:
    explicit Node(NodeType node_type) : m_node_type(node_type) {}

    // Member lists of documents and models: remove every entry holding this very node, or every
    // invalid entry, keeping the order of the rest. Empty entries stay.
    static void removeNode(std::vector<NodePtr>& nodes, const NodePtr& node);
    static void removeInvalidNodes(std::vector<NodePtr>& nodes);

private:
    NodeType m_node_type;
    bool m_valid = true;
};

}  // namespace Kelvo
