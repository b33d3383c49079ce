/*
 * Checks a document's namespace joining, its member lookups by name and kind, and removal of
 * members by identity or validity. Documents are built directly from member lists, with variables
 * and models taken from the shared samples. Lookups compare names exactly and report members in
 * declaration order.
 */
#include "kelvo.nodes/Document.h"

#include <gtest/gtest.h>

#include "kelvo.nodes/OperatorOverload.h"
#include "kelvo.nodes/tests/SampleNodes.h"

namespace Kelvo {
namespace {

using Samples::model;
using Samples::variable;

TEST(Document, JoinsItsNamespace) {
    struct Case {
        std::vector<const char*> segments;
        const char* separator;
        const char* joined;
        const char* skipFirst;
    };
    // The skip-first join drops the first segment, so a single segment gives an empty string and
    // no segments give empty for both joins.
    const Case cases[] = {
        {{}, "::", "", ""},
        {{"Physics3D", "Bodies"}, "::", "Physics3D::Bodies", "Bodies"},
        {{"Physics3D", "Bodies"}, ".", "Physics3D.Bodies", "Bodies"},
        {{"Math"}, "_", "Math", ""},
        {{"A", "B", "C"}, "_", "A_B_C", "B_C"},
    };
    for (const Case& c : cases) {
        // A fresh document for each case keeps segments from earlier cases from accumulating.
        DocPtr document = Document::create("doc", {});
        for (const char* segment : c.segments) document->appendToNamespace(segment);
        EXPECT_EQ(document->joinNamespace(c.separator), c.joined);
        EXPECT_EQ(document->joinNamespaceSkipFirst(c.separator), c.skipFirst);
    }
}

TEST(Document, LooksUpVariablesAndModelsByExactName) {
    const NodePtr x_variable = variable("x");
    const NodePtr x_model = model("x", {});
    const NodePtr overload = OperatorOverload::create(Samples::name("x"), {}, {});
    const NodePtr y_model = model("y", {});
    // The overload is also named x, yet findMembers leaves it out and the typed lookup for
    // overloads returns null, so only variables and models are matched by name.
    const DocPtr document = Document::create("doc", {x_variable, x_model, overload, y_model});

    EXPECT_EQ(document->findMembers("x"), (std::vector<NodePtr>{x_variable, x_model}));
    EXPECT_TRUE(document->findMembers("z").empty());
    EXPECT_EQ(document->findFirstMember("x"), x_variable);
    // Case matters: X finds nothing.
    EXPECT_EQ(document->findFirstMember("X"), nullptr);
    EXPECT_EQ(document->findFirstMemberOfType("x", NodeType::ModelDeclaration), x_model);
    EXPECT_EQ(document->findFirstMemberOfType("x", NodeType::OperatorOverload), nullptr);
    // findLastMemberOfType takes no name and returns the last member of that kind, here y after x.
    EXPECT_EQ(document->findLastMemberOfType(NodeType::ModelDeclaration), y_model);
    EXPECT_EQ(document->findLastMemberOfType(NodeType::Annotation), nullptr);
}

TEST(Document, RemovesMembersByIdentity) {
    const NodePtr a = variable("a"), b = variable("b"), c = variable("c");
    const DocPtr document = Document::create("doc", {a, b, a, c});

    document->removeMember(variable("b"));  // same name, other node
    EXPECT_EQ(document->getMembers(), (std::vector<NodePtr>{a, b, a, c}));
    // Every occurrence of a is removed, both copies, and the order of the rest is kept.
    document->removeMember(a);
    EXPECT_EQ(document->getMembers(), (std::vector<NodePtr>{b, c}));

    // Appending puts a at the end; once b is marked invalid, removeInvalidMembers drops it and
    // leaves c, a.
    document->appendToMembers(a);
    b->setValid(false);
    document->removeInvalidMembers();
    EXPECT_EQ(document->getMembers(), (std::vector<NodePtr>{c, a}));
}

// Every lookup passes over null entries, and removeInvalidMembers keeps them, so the size stays 3.
TEST(Document, EmptyMemberEntriesAreSkipped) {
    const NodePtr x = variable("x");
    const DocPtr document = Document::create("doc", {nullptr, x, nullptr});

    EXPECT_EQ(document->findMembers("x"), std::vector<NodePtr>{x});
    EXPECT_EQ(document->findFirstMember("x"), x);
    EXPECT_EQ(document->findFirstMemberOfType("x", NodeType::VarDeclaration), x);
    EXPECT_EQ(document->findLastMemberOfType(NodeType::VarDeclaration), x);
    document->removeInvalidMembers();
    EXPECT_EQ(document->getMembers().size(), 3u);
}

}  // namespace
}  // namespace Kelvo
