#include "kelvo.nodes/SortedAssignment.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/PrimitiveType.h"
#include "kelvo.nodes/tests/SampleNodes.h"
#include "interface/NodeListReads.h"

// Built as C++20 too, where the reads compare the paths' `<=>` and the standard's comparison
// function objects with the vectors'.
#if __cplusplus > 201703L && !(defined(__cpp_lib_three_way_comparison) && defined(__cpp_lib_concepts))
#error "C++20 without the standard library's three-way comparison or concepts: the reads would leave them out"
#endif

namespace Kelvo {
namespace {

using Path = std::vector<NodePtr>;
using Samples::model;
using Samples::variable;

// The numbers that the reads whose statements start with `start` and end with `end` gave.
std::set<std::ptrdiff_t> numbersRead(const std::vector<Interface::NodeListRead>& reads, const std::string& start,
                                     const std::string& end) {
    std::set<std::ptrdiff_t> numbers;
    for (const Interface::NodeListRead& read : reads) {
        const std::string& statement = read.statement;
        if (statement.size() >= start.size() + end.size() && statement.compare(0, start.size(), start) == 0 &&
            statement.compare(statement.size() - end.size(), end.size(), end) == 0)
            numbers.insert(read.number);
    }
    return numbers;
}

SortedAssignmentPtr assigningTo(const Path& target, NodePtr source = nullptr) {
    return SortedAssignment::create({}, target, 2, 0, 0, true, nullptr, std::move(source));
}

// A model M with variables a and b; N is another model with a variable also named a.
class SortedPaths : public ::testing::Test {
protected:
    NodePtr a = variable("a"), b = variable("b", PrimitiveType::create(PrimitiveTypeType::Real));
    ModelDeclPtr m = model("M", {a, b});
    NodePtr n_a = variable("a");
    ModelDeclPtr n = model("N", {n_a});
};

TEST_F(SortedPaths, ComparisonsMatchByKindAndName) {
    const NodePtr variable_named_m = variable("M");
    const NodePtr other_m = model("M", {});
    const NodePtr constant = Constant::create(Token::Int(1));
    struct Case {
        const char* name;
        Path left, right;
        bool same, shadows, shadowedBy;
    };
    const Case cases[] = {
        {"both empty", {}, {}, true, true, true},
        {"empty left", {}, {m, a}, false, true, false},
        {"prefix", {m, a}, {m, a, b}, false, true, false},
        {"extension", {m, a, b}, {m, a}, false, false, true},
        {"siblings", {m, a}, {m, b}, false, false, false},
        {"equal", {m, a, b}, {m, a, b}, true, true, true},
        {"variable against model of the same name", {variable_named_m}, {m}, false, false, false},
        {"same names in other models", {a}, {n_a}, true, true, true},
        {"models matched by name", {other_m, a}, {m, a}, true, true, true},
        {"other kinds match on kind alone", {m, constant}, {m, Constant::create(Token::Int(2))}, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SortedAssignment::samePathAs(c.left, c.right), c.same) << c.name;
        EXPECT_EQ(SortedAssignment::shadows(c.left, c.right), c.shadows) << c.name;
        EXPECT_EQ(SortedAssignment::shadowedBy(c.left, c.right), c.shadowedBy) << c.name;
        EXPECT_EQ(SortedAssignment::shadowedBy(c.left, c.right), SortedAssignment::shadows(c.right, c.left)) << c.name;
        const SortedAssignmentPtr entry = assigningTo(c.left);
        EXPECT_EQ(entry->samePathAs(c.right), c.same) << c.name;
        EXPECT_EQ(entry->shadows(c.right), c.shadows) << c.name;
        EXPECT_EQ(entry->shadowedBy(c.right), c.shadowedBy) << c.name;
    }
}

TEST_F(SortedPaths, NamesTypesAndOwningModelOfTheTarget) {
    const NodePtr constant = Constant::create(Token::Int(1));
    const SortedAssignmentPtr entry = assigningTo({m, a, b}, b);
    EXPECT_EQ(entry->targetPathAsString(), "M.a.b");
    EXPECT_EQ(SortedAssignment::targetPathAsString({m, constant}), "M.<Invalid path segment type>");
    EXPECT_EQ(SortedAssignment::targetPathAsString({}), "");
    EXPECT_EQ(SortedAssignment::resolveName(constant), "<invalid target>");
    EXPECT_EQ(SortedAssignment::resolveName(m), "M");

    EXPECT_EQ(entry->getType(0), m);
    EXPECT_EQ(entry->getType(1), nullptr);  // a was never resolved
    EXPECT_EQ(entry->getLastType()->toString(), "Real");
    EXPECT_EQ(entry->getType(3), nullptr);
    EXPECT_EQ(assigningTo({})->getLastType(), nullptr);
    EXPECT_EQ(SortedAssignment::resolveTypeOrNull(constant), nullptr);

    const NodePtr written = Samples::assignment({"a", "b"});
    const ModelDeclPtr writer = model("W", {written});
    EXPECT_EQ(entry->getOwningModel(), m);
    EXPECT_EQ(assigningTo({m, a}, written)->getOwningModel(), writer);
    EXPECT_EQ(assigningTo({m, a}, constant)->getOwningModel(), nullptr);
}

// A path reads as the list of nodes it was made from, in order, without keeping them: a segment
// whose node is gone reads empty, in a range-for and in a copy to a vector alike.
TEST_F(SortedPaths, PathsIterateAsTheirNodes) {
    NodePtr gone = variable("gone");
    const SortedAssignmentPtr entry = assigningTo({m, gone, a});
    EXPECT_EQ(Path(entry->getTargetPath().begin(), entry->getTargetPath().end()), (Path{m, gone, a}));

    gone.reset();
    Path walked;
    for (NodePtr node : entry->getTargetPath()) walked.push_back(node);
    EXPECT_EQ(walked, (Path{m, nullptr, a}));
    EXPECT_EQ(Path(entry->getTargetPath().begin(), entry->getTargetPath().end()), walked);
    EXPECT_EQ(entry->getThisPath().begin(), entry->getThisPath().end());
}

// Code written to a `const std::vector<NodePtr>&` (copies, loops, reverse walks, algorithms,
// iterator arithmetic, comparisons) reads from a path what it reads from the vector of the path's
// nodes, with an empty pointer where a node is gone.
TEST_F(SortedPaths, PathsReadAsTheVectorOfTheirNodes) {
    NodePtr gone = variable("gone");
    struct Case {
        const char* name;
        SortedAssignmentPtr entry;
        Path reads_as;
    };
    const Case cases[] = {
        {"empty", assigningTo({}), {}},
        {"one node", assigningTo({m}), {m}},
        {"three nodes", assigningTo({m, a, b}), {m, a, b}},
        {"a gone node", assigningTo({m, gone, a}), {m, nullptr, a}},
    };
    gone.reset();
    for (const Case& c : cases) {
        const std::vector<Interface::NodeListRead> from_vector = Interface::readAsHost(c.reads_as);
        const std::vector<Interface::NodeListRead> from_path = Interface::readAsHost(c.entry->getTargetPath());
        ASSERT_FALSE(from_vector.empty()) << c.name;
        ASSERT_EQ(from_path.size(), from_vector.size()) << c.name;
        // The first read, the copy, holds the nodes themselves: the reads compared are not both empty.
        std::vector<const Node*> nodes;
        for (const NodePtr& node : c.reads_as) nodes.push_back(node.get());
        EXPECT_EQ(from_path.front().nodes, nodes) << c.name << ": " << from_path.front().statement;
        for (std::size_t i = 0; i < from_vector.size(); ++i) {
            const std::string statement = std::string(c.name) + ": " + from_vector[i].statement;
            EXPECT_EQ(from_path[i].statement, from_vector[i].statement) << statement;
            EXPECT_EQ(from_path[i].nodes, from_vector[i].nodes) << statement;
            EXPECT_EQ(from_path[i].number, from_vector[i].number) << statement;
        }
        // The iterators are compared at distinct positions both ways round, so that a comparison
        // with its operands swapped reads otherwise than the vector's.
        if (c.reads_as.empty()) continue;
        for (const std::string iterators : {"path.begin() + i", "path.rbegin() + i"}) {
            EXPECT_EQ(numbersRead(from_vector, iterators, ": left < right"), (std::set<std::ptrdiff_t>{0, 1}))
                << c.name << ": " << iterators;
#if defined(__cpp_lib_three_way_comparison)
            EXPECT_EQ(numbersRead(from_vector, iterators, ": left <=> right"), (std::set<std::ptrdiff_t>{-1, 0, 1}))
                << c.name << ": " << iterators;
#endif
        }
    }
}

TEST(SortedAssignment, DegreeAndFlagsAreKeptAsGiven) {
    const SortedAssignmentPtr entry = SortedAssignment::create({}, {}, 2, 3, 4, false, nullptr, nullptr);
    EXPECT_EQ(entry->getDepth(), 3);
    EXPECT_EQ(entry->getDepthOfFirstBecomes(), 4);
    EXPECT_FALSE(entry->isValid());
    entry->updateDegree(-1);
    entry->updateDegree(-1);
    EXPECT_EQ(entry->getDegree(), 0);
    entry->updateDegree(0);
    EXPECT_EQ(entry->getDegree(), 0);
}

TEST_F(SortedPaths, EmptySegmentsAndSourceGiveTheNeutralAnswers) {
    const SortedAssignmentPtr entry = assigningTo({m, nullptr}, nullptr);
    EXPECT_FALSE(entry->samePathAs(Path{m, nullptr}));
    EXPECT_FALSE(SortedAssignment::shadows(Path{nullptr}, Path{m}));
    EXPECT_FALSE(SortedAssignment::shadowedBy(Path{m}, Path{nullptr}));
    EXPECT_EQ(entry->targetPathAsString(), "M.<Invalid path segment type>");
    EXPECT_EQ(SortedAssignment::resolveName(nullptr), "<invalid target>");
    EXPECT_EQ(SortedAssignment::resolveTypeOrNull(nullptr), nullptr);
    EXPECT_EQ(entry->getLastType(), nullptr);
    EXPECT_EQ(entry->getOwningModel(), nullptr);
}

}  // namespace
}  // namespace Kelvo
