/*
 * Checks the kind queries, downcasts, type test, visitor dispatch and path joining of `Node`
 * against one instance of each node kind from `oneNodeOfEachKind`. The kind tests and downcasts
 * are collected into vectors in a fixed order. Each vector is then read at the position given by
 * the numeric value of `getNodeType`. A node must answer true, or give a non-null pointer, at its
 * own position and nowhere else. Visitor dispatch is observed through `RecordingVisitor`, and
 * `segmentsAsString` is tested on paths built by the sample helpers.
 */
#include "kelvo.nodes/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvo.nodes/Annotation.h"
#include "kelvo.nodes/Array.h"
#include "kelvo.nodes/BinaryOp.h"
#include "kelvo.nodes/Call.h"
#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/Indexing.h"
#include "kelvo.nodes/MemberAccess.h"
#include "kelvo.nodes/NodeVisitor.h"
#include "kelvo.nodes/OperatorOverload.h"
#include "kelvo.nodes/Parameter.h"
#include "kelvo.nodes/PrimitiveType.h"
#include "kelvo.nodes/Unary.h"
#include "kelvo.nodes/tests/SampleNodes.h"

namespace Kelvo {
namespace {

// One node of every kind that has a class.
std::vector<NodePtr> oneNodeOfEachKind() {
    // One constant serves as operand of several parent nodes and is also listed as the Constant
    // sample. Sharing it is harmless because each test queries only the listed node's own kind.
    const ExprPtr number = Constant::create(Token::Int(1));
    // The tests look each node up by `getNodeType`, not by its place in this list, so the order of
    // entries here is free.
    return {
        Document::create("doc", {}),
        Samples::model("M", {}),
        Samples::variable("v"),
        Samples::assignment({"a"}),
        BinaryOp::create(number, number, Token()),
        Samples::method("f"),
        Parameter::create(Samples::name("p"), {}),
        Array::create({}, Token(), Token()),
        number,
        Call::create(number, {}),
        MemberAccess::create(number, Samples::name("m")),
        PrimitiveType::create(PrimitiveTypeType::Real),
        Unary::create(Token(), number),
        Indexing::create(number, number),
        OperatorOverload::create(Token(), {}, {}),
        Annotation::create(Samples::name("a"), nullptr),
    };
}

// Kind tests and downcasts of a node, indexed by kind value; the last entry is the type test.
std::vector<bool> kindTests(const Node& node) {
    // Each position must match the numeric value of the kind it tests, because the test compares
    // `tests[other]` against `other == kind`.
    return {node.isDocument(),          node.isModelDeclaration(), node.isVarDeclaration(),
            node.isVarAssignment(),     node.isBinaryOp(),         node.isModelInitializer(),
            node.isMethodDeclaration(), node.isParameter(),        node.isArray(),
            node.isArrayType(),         node.isConstant(),         node.isCall(),
            node.isMemberAccess(),      node.isPrimitiveType(),    node.isUnary(),
            node.isIndexing(),          node.isOperatorOverload(), node.isAnnotation()};
}

// Each downcast is reduced to its raw address so that nullness and identity can be compared. The
// temporary shared pointers end with the full expression, but the caller's `NodePtr` keeps each
// node alive, so the addresses stay meaningful.
std::vector<const void*> downcasts(Node& node) {
    return {node.asDocument().get(),          node.asModelDeclaration().get(), node.asVarDeclaration().get(),
            node.asVarAssignment().get(),     node.asBinaryOp().get(),         node.asModelInitializer().get(),
            node.asMethodDeclaration().get(), node.asParameter().get(),        node.asArray().get(),
            node.asArrayType().get(),         node.asConstant().get(),         node.asCall().get(),
            node.asMemberAccess().get(),      node.asPrimitiveType().get(),    node.asUnary().get(),
            node.asIndexing().get(),          node.asOperatorOverload().get(), node.asAnnotation().get()};
}

TEST(Node, KindTestsAndDowncastsAnswerOnlyTheOwnKind) {
    for (const NodePtr& node : oneNodeOfEachKind()) {
        // The enum value becomes the index into both vectors. For example, a node of kind 3 must
        // answer true only at `tests[3]`, which in the order of `kindTests` is `isVarAssignment`.
        const auto kind = static_cast<std::size_t>(node->getNodeType());
        const std::vector<bool> tests = kindTests(*node);
        const std::vector<const void*> casts = downcasts(*node);
        for (std::size_t other = 0; other < tests.size(); ++other) {
            EXPECT_EQ(tests[other], other == kind) << "node kind " << kind << ", test " << other;
            EXPECT_EQ(casts[other] != nullptr, other == kind) << "node kind " << kind << ", downcast " << other;
        }
        // The matching downcast must return the same object, not a new node of that kind.
        EXPECT_EQ(casts[kind], node.get()) << "own downcast is the node itself, kind " << kind;
        // Every sample built by the helpers must count as valid.
        EXPECT_TRUE(node->isValid());
    }
}

TEST(Node, OnlyModelsAndPrimitiveTypesAreTypes) {
    for (const NodePtr& node : oneNodeOfEachKind()) {
        // The expectation is derived from the kind queries already checked above, so only models
        // and primitive types may answer the type test.
        const bool type = node->isModelDeclaration() || node->isPrimitiveType();
        EXPECT_EQ(node->isType(), type) << static_cast<int>(node->getNodeType());
        EXPECT_EQ(node->asType() != nullptr, type) << static_cast<int>(node->getNodeType());
    }
}

// After the original pointer is reset, the downcast alone keeps the document alive.
TEST(Node, OwnDowncastSharesOwnershipWithTheCreatedPointer) {
    DocPtr document = Document::create("doc", {});
    DocPtr again = document->asDocument();
    // A count of 2 shows that the downcast joins the ownership of the pointer returned by `create`
    // rather than starting a separate owner.
    EXPECT_EQ(document.use_count(), 2);
    document.reset();
    EXPECT_EQ(again->getSourceId(), "doc");
}

// Records which visit each accept called.
struct RecordingVisitor : NodeVisitor {
    // Holds the kinds in call order, so a second or wrong visit shows up as an extra or different
    // entry.
    std::vector<NodeType> visited;
    void visitDocument(const DocPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitModelDeclaration(const ModelDeclPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitVarDeclaration(const VarDeclPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitVarAssignment(const VarAssignPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitMethodDeclaration(const MethodDeclPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitConstant(const ConstantPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitCall(const CallPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitMemberAccess(const MemberAccessPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitArray(const ArrayPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitUnary(const UnaryPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitBinaryOp(const BinaryOpPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitPrimitiveType(const PrimitiveTypePtr& n) override { visited.push_back(n->getNodeType()); }
    void visitParameter(const ParamPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitIndexing(const IndexingPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitOperatorOverload(const OpOverloadPtr& n) override { visited.push_back(n->getNodeType()); }
    void visitAnnotation(const AnnotationPtr& n) override { visited.push_back(n->getNodeType()); }
};

TEST(Node, AcceptCallsTheVisitOfTheOwnKindOnly) {
    // A plain `NodeVisitor` is constructible and its visits can be called. Accepting it is only
    // required not to fail.
    NodeVisitor does_nothing;
    for (const NodePtr& node : oneNodeOfEachKind()) {
        RecordingVisitor visitor;
        node->accept(visitor);
        // Exactly one visit must have happened, and it must be the visit of the node's own kind.
        EXPECT_EQ(visitor.visited, std::vector<NodeType>{node->getNodeType()});
        node->accept(does_nothing);
    }
}

TEST(Node, SegmentsAsStringJoinsLexemesWithDots) {
    EXPECT_EQ(Node::segmentsAsString(Samples::path({"Physics3D", "Bodies", "RigidBody"})),
              "Physics3D.Bodies.RigidBody");
    EXPECT_EQ(Node::segmentsAsString(Samples::path({"x"})), "x");
    // An empty list joins to the empty string.
    EXPECT_EQ(Node::segmentsAsString({}), "");
    // Empty lexemes still get separators: three segments always give two dots, here around "a".
    EXPECT_EQ(Node::segmentsAsString(Samples::path({"", "a", ""})), ".a.");
}

}  // namespace
}  // namespace Kelvo
