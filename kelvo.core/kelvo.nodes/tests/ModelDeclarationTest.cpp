/*
 * Checks model declarations: member lookups across the extends chain, outer members,
 * assignability, namespaced names, qualifiers, annotations, the stored topological sort, and
 * behaviour on cycles and empty entries. Lookups that list members put ancestors first, while
 * single-member lookups prefer the model's own members. An assignment is named by the last segment
 * of its target; typed lookups find it, but findMembers leaves it out. Names are built from the
 * owning document's namespace, and walks up an extends chain end even when the chain loops.
 */
#include "kelvo.nodes/ModelDeclaration.h"

#include <gtest/gtest.h>

#include "kelvo.nodes/Annotation.h"
#include "kelvo.nodes/PrimitiveType.h"
#include "kelvo.nodes/tests/SampleNodes.h"

namespace Kelvo {
namespace {

using Samples::assignment;
using Samples::method;
using Samples::model;
using Samples::variable;

// Under the namespace Math: A with variable x and method f; B extends A with variable x, an
// assignment to y.x and method g.
class ModelLookup : public ::testing::Test {
protected:
    // Members are created before the models so that tests can compare them by pointer.
    NodePtr a_x = variable("x"), a_f = method("f");
    NodePtr b_x = variable("x"), b_assign = assignment({"y", "x"}), b_g = method("g");
    ModelDeclPtr a = model("A", {a_x, a_f});
    ModelDeclPtr b = model("B", {b_x, b_assign, b_g}, a);
    // Both models sit under the Math namespace.
    DocPtr math = Samples::document({"Math"}, {a, b});
};

TEST_F(ModelLookup, FindMembersListsAncestorsFirstAndNoAssignments) {
    // Both x variables are listed although B's shadows A's, and the assignment to y.x is left out.
    EXPECT_EQ(b->findMembers("x"), (std::vector<NodePtr>{a_x, b_x}));
    EXPECT_EQ(b->findMembers("f"), std::vector<NodePtr>{a_f});
    // Lookup goes up to ancestors, never down to a model's descendants.
    EXPECT_TRUE(a->findMembers("g").empty());
}

TEST_F(ModelLookup, FirstMemberLookupsPreferOwnMembers) {
    // B's own x wins over A's; f is not in B, so the lookup falls through to A.
    EXPECT_EQ(b->findFirstMember("x"), b_x);
    EXPECT_EQ(b->findFirstMember("f"), a_f);
    EXPECT_EQ(b->findFirstMember("y"), nullptr);  // an assignment is named by its last segment
    EXPECT_EQ(a->findFirstMember("g"), nullptr);
    // A typed lookup does find the assignment, by its last segment x.
    EXPECT_EQ(b->findFirstMemberOfType("x", NodeType::VarAssignment), b_assign);
    EXPECT_EQ(b->findFirstMemberOfType("f", NodeType::MethodDeclaration), a_f);
    EXPECT_EQ(b->findFirstMemberOfType("f", NodeType::VarDeclaration), nullptr);
    // Excluding variables leaves the assignment as B's first x, and excluding assignments leaves
    // B's own variable.
    EXPECT_EQ(b->findFirstMemberExcludeType("x", NodeType::VarDeclaration), b_assign);
    EXPECT_EQ(b->findFirstMemberExcludeType("x", NodeType::VarAssignment), b_x);
}

TEST_F(ModelLookup, OuterMembersAreShadowedAndSortedByName) {
    // B's x shadows A's, so only one x remains, and the result is sorted by name: f, g, x.
    // countMembers counts all five members of B and A, the assignment included, not only the three
    // outer ones.
    EXPECT_EQ(b->getOuterMembers(), (std::vector<NodePtr>{a_f, b_g, b_x}));
    EXPECT_EQ(a->getOuterMembers(), (std::vector<NodePtr>{a_f, a_x}));
    EXPECT_EQ(b->countMembers(), 5u);
    EXPECT_EQ(a->countMembers(), 2u);

    // Within one model the first declaration of a name wins; variables and methods share names.
    const NodePtr first = variable("n"), second = method("n");
    // Variable n and method n collide, and the earlier one is kept.
    EXPECT_EQ(model("C", {first, second})->getOuterMembers(), std::vector<NodePtr>{first});
}

TEST_F(ModelLookup, AssignableToItselfAndItsAncestorsOnly) {
    // A model with A's name but another node is not A: assignability compares declarations, not
    // names.
    const ModelDeclPtr lookalike = model("A", {});
    EXPECT_TRUE(b->isAssignableTo(a));
    EXPECT_TRUE(b->isAssignableTo(b));
    EXPECT_TRUE(a->isAssignableTo(a));
    EXPECT_FALSE(a->isAssignableTo(b));
    EXPECT_FALSE(b->isAssignableTo(lookalike));
    // A model is not assignable to a primitive type or to null.
    EXPECT_FALSE(a->isAssignableTo(PrimitiveType::create(PrimitiveTypeType::Real)));
    EXPECT_FALSE(a->isAssignableTo(nullptr));
}

TEST(ModelDeclaration, NamesFollowTheOwningDocumentsNamespace) {
    const ModelDeclPtr vec3 = model("Vec3", {});
    const ModelDeclPtr body = model("RigidBody", {});
    const ModelDeclPtr loose = model("Loose", {});
    const ModelDeclPtr bare = model("Bare", {});
    const DocPtr math = Samples::document({"Math"}, {vec3});
    const DocPtr bodies = Samples::document({"Physics3D", "Bodies"}, {body});
    const DocPtr none = Samples::document({}, {bare});

    struct Case {
        ModelDeclPtr model;
        std::string plain, dotted, underscored, skipFirst;
    };
    // Without an owning document, or in a document with an empty namespace, every form is the bare
    // model name. The skip-first form drops the first namespace segment, so Math::Vec3 becomes
    // Vec3.
    const Case cases[] = {
        {vec3, "Math::Vec3", "Math.Vec3", "Math_Vec3", "Vec3"},
        {body, "Physics3D::Bodies::RigidBody", "Physics3D.Bodies.RigidBody", "Physics3D_Bodies_RigidBody",
         "Bodies::RigidBody"},
        {loose, "Loose", "Loose", "Loose", "Loose"},
        {bare, "Bare", "Bare", "Bare", "Bare"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.model->getNameWithNamespace("::"), c.plain);
        EXPECT_EQ(c.model->toString(), c.dotted);
        EXPECT_EQ(c.model->toKey(), c.underscored);
        EXPECT_EQ(c.model->getNameWithNamespaceSkipFirst("::"), c.skipFirst);
    }
    // A model in a sample document reports that document's source id, and a model without a
    // document gives empty.
    EXPECT_EQ(vec3->getSourceIdOrDefault(), "source");
    EXPECT_EQ(loose->getSourceIdOrDefault(), "");
}

TEST(ModelDeclaration, QualifiersMakeConstAndExternalModels) {
    const ModelDeclPtr constant = model("C", {}, nullptr, TokenType::Const);
    EXPECT_TRUE(constant->isConst());
    EXPECT_FALSE(model("S", {}, nullptr, TokenType::Static)->isConst());

    // An External qualifier with the extends path Lib.Base marks the model external.
    const ModelDeclPtr external = ModelDeclaration::create(
        Token(), Samples::name("E"), Token::Keyword(TokenType::External), Samples::path({"Lib", "Base"}), {}, {});
    const ModelDeclPtr parent = model("Base", {});
    external->setExtends(parent);
    EXPECT_TRUE(external->isExternal());
    EXPECT_EQ(external->extendsSegmentsAsString(), "Lib.Base");

    // Replacing the path clears the external state and sets the qualifier token to none, yet keeps
    // the extends link set before.
    external->replaceExternalExtendsSegments(Samples::path({"Base"}));
    EXPECT_FALSE(external->isExternal());
    EXPECT_EQ(external->getExtendsQualifierToken(), Token::None());
    EXPECT_EQ(external->extendsSegmentsAsString(), "Base");
    EXPECT_EQ(external->getExtends(), parent);
}

TEST(ModelDeclaration, FindsAnnotationsByIdentifierInOrder) {
    const AnnotationPtr first = Annotation::create(Samples::name("doc"), nullptr);
    const AnnotationPtr other = Annotation::create(Samples::name("unit"), nullptr);
    const AnnotationPtr second = Annotation::create(Samples::name("doc"), nullptr);
    const ModelDeclPtr annotated =
        ModelDeclaration::create(Token(), Samples::name("M"), Token(), {}, {first, nullptr}, {});
    annotated->appendToAnnotations(other);
    annotated->appendToAnnotations(second);
    // Matching is exact and case-sensitive, and results keep insertion order across both create
    // and append.
    EXPECT_EQ(annotated->findAnnotations("doc"), (std::vector<AnnotationPtr>{first, second}));
    EXPECT_TRUE(annotated->findAnnotations("Doc").empty());
}

TEST(ModelDeclaration, TopologicalSortIsStoredAsACopy) {
    const ModelDeclPtr m = model("M", {});
    // The second call replaces the list of two and copies the given one, so resizing the caller's
    // vector afterwards leaves the stored size at 3.
    std::vector<SortedAssignmentPtr> list(3);
    m->setTopologicalSort(std::vector<SortedAssignmentPtr>(2));
    m->setTopologicalSort(list);
    list.resize(5);
    EXPECT_EQ(m->getTopologicalSort().size(), 3u);
}

TEST(ModelDeclaration, WalksEndOnAnExtendsCycle) {
    const NodePtr a_x = variable("x"), b_y = variable("y");
    const ModelDeclPtr a = model("A", {a_x});
    const ModelDeclPtr b = model("B", {b_y}, a);
    a->setExtends(b);  // A extends B extends A

    // Lookup from A reaches B's y and ends instead of cycling back to A.
    EXPECT_EQ(a->findMembers("y"), std::vector<NodePtr>{b_y});
    EXPECT_EQ(a->findFirstMember("missing"), nullptr);
    EXPECT_EQ(a->findFirstMemberOfType("missing", NodeType::VarDeclaration), nullptr);
    EXPECT_EQ(a->findFirstMemberExcludeType("missing", NodeType::VarDeclaration), nullptr);
    // Each model in the cycle contributes once, so the result is x then y, sorted by name.
    EXPECT_EQ(a->getOuterMembers(), (std::vector<NodePtr>{a_x, b_y}));
    EXPECT_EQ(a->countMembers(), 2u);
    // A is assignable to B as its parent in the cycle, while an unrelated model still is not.
    EXPECT_TRUE(a->isAssignableTo(b));
    EXPECT_FALSE(a->isAssignableTo(model("Other", {})));

    const ModelDeclPtr self = model("Self", {});
    // A model that extends itself still ends the walk, and with no members the count is zero.
    self->setExtends(self);
    EXPECT_EQ(self->countMembers(), 0u);
}

TEST(ModelDeclaration, EmptyEntriesAndAssignmentsWithoutTargetAreSkipped) {
    const NodePtr x = variable("x");
    // An assignment with no target segments has no name, so no lookup returns it.
    const NodePtr no_target = VarAssignment::create({}, nullptr);
    const ModelDeclPtr m = model("M", {no_target, x});
    // A null entry is appended after creation; the lookups below skip it whether or not
    // removeInvalidMembers drops it.
    m->appendToMembers(nullptr);
    m->removeInvalidMembers();

    EXPECT_EQ(m->findMembers("x"), std::vector<NodePtr>{x});
    EXPECT_EQ(m->findFirstMember("x"), x);
    // An empty name does not match the assignment without a target.
    EXPECT_EQ(m->findFirstMember(""), nullptr);
    EXPECT_EQ(m->findFirstMemberExcludeType("x", NodeType::VarAssignment), x);
    EXPECT_EQ(m->getOuterMembers(), std::vector<NodePtr>{x});
}

}  // namespace
}  // namespace Kelvo
