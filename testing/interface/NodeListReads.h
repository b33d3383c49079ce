/*
 * Runs a fixed series of host statements over one list and returns a record per statement, in
 * order, of the nodes it reached or the number it produced. Each record carries the statement's
 * own text, so runs over the same nodes with two list types can be matched entry by entry. The
 * statements copy, convert, loop over, measure, search and compare the list, including against
 * lists built from its own entries. The list type must therefore convert implicitly to a vector of
 * node pointers, be constructible from one, and offer a vector's iterators and comparisons.
 * Entries are dereferenced only after an empty list has returned.
 */
#pragma once
// Code a host writes to a list of declaration nodes that it holds as a `const std::vector<NodePtr>&`
// (the paths of a sorted assignment), written once as a template: the interface check compiles it
// for a real vector and for SortedAssignment::Path, and the tests run both and compare what each
// statement read.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kelvo.nodes/Node.h"

#if defined(__cpp_impl_three_way_comparison)
#include <compare>
#endif
#if defined(__cpp_concepts)
#include <functional>
#endif

namespace Kelvo::Interface {

// What one statement read: the nodes it reached (an empty pointer reads as null), or a number for a
// size, a position or a flag.
struct NodeListRead {
    std::string statement;
    // Raw addresses, so two records match only when they reached the very same node objects in the
    // same order.
    std::vector<const Node*> nodes;
    // Flags land here as 1 or 0, and iterator differences and counts as signed values. It stays
    // zero in records that hold nodes.
    std::ptrdiff_t number = 0;
};

// A type that lacks any operation used below fails to compile at this point rather than at run
// time.
template <typename Nodes>
std::vector<NodeListRead> readAsHost(const Nodes& path) {
    std::vector<NodeListRead> reads;
    // Takes a const reference, so named vectors, the bound list and temporaries can all be
    // recorded through it.
    const auto readNodes = [&reads](const std::string& statement, const std::vector<NodePtr>& nodes) {
        NodeListRead read{statement, {}, 0};
        for (const NodePtr& node : nodes) read.nodes.push_back(node.get());
        reads.push_back(read);
    };
    const auto readNumber = [&reads](const std::string& statement, std::ptrdiff_t number) {
        reads.push_back({statement, {}, number});
    };

    // Copies into a list of the host's own.
    std::vector<NodePtr> copied = path;
    readNodes("std::vector<NodePtr> copied = path", copied);
    std::vector<NodePtr> constructed(path);
    readNodes("std::vector<NodePtr> constructed(path)", constructed);
    std::vector<NodePtr> braced{path};
    readNodes("std::vector<NodePtr> braced{path}", braced);
    // assigned starts with one null entry, so the assignment must replace it. A leftover would
    // show as an extra null node.
    std::vector<NodePtr> assigned{nullptr};
    assigned = path;
    readNodes("assigned = path", assigned);
    // For a type other than the vector, this binding needs an implicit conversion, and the
    // reference then holds the converted result.
    const std::vector<NodePtr>& bound = path;
    readNodes("const std::vector<NodePtr>& bound = path", bound);
    readNodes("std::vector<NodePtr>(path.begin(), path.end())", std::vector<NodePtr>(path.begin(), path.end()));
    // The leading null survives the insert, so the first read is a null followed by the path's
    // nodes. assign then replaces all of them.
    std::vector<NodePtr> grown{nullptr};
    grown.insert(grown.end(), path.cbegin(), path.cend());
    readNodes("grown.insert(grown.end(), path.cbegin(), path.cend())", grown);
    grown.assign(path.begin(), path.end());
    readNodes("grown.assign(path.begin(), path.end())", grown);

    // Loops.
    std::vector<NodePtr> walked;
    for (auto& node : path) walked.push_back(node);
    readNodes("for (auto& node : path)", walked);
    walked.clear();
    for (const auto& node : path) walked.push_back(node);
    readNodes("for (const auto& node : path)", walked);
    walked.clear();
    for (NodePtr node : path) walked.push_back(node);
    readNodes("for (NodePtr node : path)", walked);
    walked.clear();
    for (auto&& node : path) walked.push_back(node);
    readNodes("for (auto&& node : path)", walked);
    walked.clear();
    for (std::size_t i = 0; i < path.size(); ++i) walked.push_back(path[i]);
    readNodes("path[i] for i below path.size()", walked);
    walked.clear();
    for (std::size_t i = 0; i < path.size(); ++i) walked.push_back(path.at(i));
    readNodes("path.at(i) for i below path.size()", walked);
    walked.clear();
    for (auto at = std::begin(path); at != std::end(path); ++at) walked.push_back(*at);
    readNodes("*at from std::begin(path) to std::end(path)", walked);
    walked.clear();
    // Reverse walks record the entries backwards: nodes a, b, c read as c, b, a.
    for (auto at = std::crbegin(path); at != std::crend(path); ++at) walked.push_back(*at);
    readNodes("*at from std::crbegin(path) to std::crend(path)", walked);
    std::vector<const Node*> arrowed;
    // Needs operator-> on the iterator, which the dereferencing loops above never use.
    for (auto at = path.begin(); at != path.end(); ++at) arrowed.push_back(at->get());
    reads.push_back({"at->get() from path.begin() to path.end()", arrowed, 0});
    walked.clear();
    for (auto at = path.rbegin(); at != path.rend(); ++at) walked.push_back(*at);
    readNodes("*at from path.rbegin() to path.rend()", walked);
    arrowed.clear();
    for (auto at = path.crbegin(); at != path.crend(); at++) arrowed.push_back(at->get());
    reads.push_back({"at->get() from path.crbegin() to path.crend()", arrowed, 0});
    walked.clear();
    // The decrement comes before the dereference, so end is never read and the loop stops once
    // begin has been recorded.
    for (auto at = path.end(); at != path.begin();) walked.push_back(*--at);
    readNodes("*--at from path.end() to path.begin()", walked);
    walked.clear();
    std::reverse_copy(path.begin(), path.end(), std::back_inserter(walked));
    readNodes("std::reverse_copy(path.begin(), path.end(), ...)", walked);

    // Sizes, positions and algorithms.
    readNumber("path.size()", static_cast<std::ptrdiff_t>(path.size()));
    // The bool converts to 1 or 0.
    readNumber("path.empty()", path.empty());
    readNumber("std::size(path)", static_cast<std::ptrdiff_t>(std::size(path)));
    readNumber("std::empty(path)", std::empty(path));
    readNumber("path.end() - path.begin()", path.end() - path.begin());
    readNumber("std::distance(path.begin(), path.end())", std::distance(path.begin(), path.end()));
    readNumber("std::distance(path.rbegin(), path.rend())", std::distance(path.rbegin(), path.rend()));
    readNumber("path.cbegin() == path.cend()", path.cbegin() == path.cend());
    // For an empty path these four read 0, 1, 0, 1.
    readNumber("path.begin() < path.end()", path.begin() < path.end());
    readNumber("path.begin() <= path.end()", path.begin() <= path.end());
    readNumber("path.end() > path.begin()", path.end() > path.begin());
    readNumber("path.end() >= path.begin()", path.end() >= path.begin());
    // With no null entry, find returns end, so the number equals the size: three set nodes read 3.
    readNumber("std::find(path.begin(), path.end(), nullptr) - path.begin()",
               std::find(path.begin(), path.end(), nullptr) - path.begin());
    readNumber("std::count(path.begin(), path.end(), nullptr)", std::count(path.begin(), path.end(), nullptr));
    readNumber(
        "std::find_if(..., node is set) - path.begin()",
        std::find_if(path.begin(), path.end(), [](const NodePtr& node) { return node != nullptr; }) - path.begin());
    readNumber("std::equal(path.begin(), path.end(), copied.begin(), copied.end())",
               std::equal(path.begin(), path.end(), copied.begin(), copied.end()));
    readNumber("std::equal(copied.rbegin(), copied.rend(), path.rbegin())",
               std::equal(copied.rbegin(), copied.rend(), path.rbegin()));
    // Only out_of_range is caught. A normal return records 0, and any other exception leaves the
    // function.
    try {
        path.at(path.size());
        readNumber("path.at(path.size()) throws std::out_of_range", 0);
    } catch (const std::out_of_range&) {
        readNumber("path.at(path.size()) throws std::out_of_range", 1);
    }

    // Comparisons with another list of the same kind, and with a vector on either side; under C++20
    // `<=>` as well (its sign), where every other comparison could also be rewritten through it, and
    // the standard's function objects, which ask the comparison concepts first.
    const auto compare = [&readNumber](const std::string& operands, const auto& left, const auto& right) {
        // A generic lambda, so the same reads run for each operand pairing. Vectors compare entry
        // by entry on the pointers' values, so runs over the same nodes should agree.
        readNumber(operands + ": left == right", left == right);
        readNumber(operands + ": left != right", left != right);
        readNumber(operands + ": left < right", left < right);
        readNumber(operands + ": left <= right", left <= right);
        readNumber(operands + ": left > right", left > right);
        readNumber(operands + ": left >= right", left >= right);
#if defined(__cpp_lib_three_way_comparison)
        // The formatter reads C++17, where it would split the operator in two.
        // clang-format off
        const auto order = left <=> right;
        // clang-format on
        readNumber(operands + ": left <=> right", order < 0 ? -1 : order > 0 ? 1 : 0);
#endif
#if defined(__cpp_lib_three_way_comparison) && defined(__cpp_lib_concepts)
        const auto ordered = std::compare_three_way()(left, right);
        // Reduced to its sign: -1, 0 or 1.
        readNumber(operands + ": std::compare_three_way()(left, right)", ordered < 0 ? -1 : ordered > 0 ? 1 : 0);
        readNumber(operands + ": std::ranges::less()(left, right)", std::ranges::less()(left, right));
        readNumber(operands + ": std::ranges::equal_to()(left, right)", std::ranges::equal_to()(left, right));
#endif
    };
    // extended has one null after every entry, so path is a proper prefix of it and compares less.
    std::vector<NodePtr> extended = copied;
    extended.push_back(nullptr);
    // For an empty path, first_gone stays empty and compares equal to path.
    std::vector<NodePtr> first_gone = copied;
    if (!first_gone.empty()) first_gone.front() = nullptr;
    const Nodes same(copied);
    // Drops the last entry. An empty path is copied whole, because end() minus one would step
    // before begin.
    const Nodes shorter(std::vector<NodePtr>(path.begin(), path.end() - (path.empty() ? 0 : 1)));
    const Nodes longer(extended);
    const Nodes reversed(std::vector<NodePtr>(copied.rbegin(), copied.rend()));
    const Nodes without_first(first_gone);
    // Pointers to the locals above, which outlive the loop below.
    const std::pair<const char*, const Nodes*> others[] = {{"same", &same},
                                                           {"shorter", &shorter},
                                                           {"longer", &longer},
                                                           {"reversed", &reversed},
                                                           {"first node gone", &without_first}};
    for (const auto& [name, other] : others) {
        const std::string against = std::string(" (") + name + ")";
        // Copy-initialised, so again the list must convert implicitly to the vector.
        const std::vector<NodePtr> other_nodes = *other;
        compare("path, other" + against, path, *other);
        compare("path, vector" + against, path, other_nodes);
        compare("vector, path" + against, other_nodes, path);
    }
    // The iterators at every two positions, forwards and in reverse, both ways round.
    const auto size = static_cast<std::ptrdiff_t>(path.size());
    // Both bounds are inclusive, so end positions take part. A size of 2 gives 9 pairs, each
    // compared forwards and in reverse, and every unordered pair is seen both ways round.
    for (std::ptrdiff_t i = 0; i <= size; ++i) {
        for (std::ptrdiff_t j = 0; j <= size; ++j) {
            const std::string at = " at i, j = " + std::to_string(i) + ", " + std::to_string(j);
            compare("path.begin() + i, path.begin() + j" + at, path.begin() + i, path.begin() + j);
            compare("path.rbegin() + i, path.rbegin() + j" + at, path.rbegin() + i, path.rbegin() + j);
        }
    }

    // What needs an entry: the last and first ones, iterator arithmetic.
    if (path.empty()) return reads;
    readNodes("*std::prev(path.end())", {*std::prev(path.end())});
    readNodes("path.front(), path.back()", {path.front(), path.back()});
    // rend() sits one before the first entry, so index -1 reads the first entry. This record holds
    // the last entry, then the first.
    readNodes("*path.rbegin(), path.rend()[-1]", {*path.rbegin(), path.rend()[-1]});
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(path.size()) - 1;
    auto at = path.begin();
    // at now points at the last entry, so *at and at[0] both read it.
    at += last;
    std::vector<NodePtr> stepped{*at, at[0]};
    at -= last;
    stepped.push_back(*(at + last));
    stepped.push_back(*(last + at));
    stepped.push_back(*(path.end() - 1));
    stepped.push_back(*std::next(path.begin(), last));
    stepped.push_back(path.begin()[last]);
    auto end = path.end();
    // Stepping end back once reaches the last entry. *end++ reads it and returns to end, and --end
    // reads it again.
    std::advance(end, -1);
    stepped.push_back(*end++);
    stepped.push_back(*--end);
    // Nine copies of the last entry: a path a, b, c records c nine times.
    readNodes("the last entry reached by iterator arithmetic", stepped);
    return reads;
}

}  // namespace Kelvo::Interface
