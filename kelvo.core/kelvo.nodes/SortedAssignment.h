#pragma once
// One entry of a model's ordered assignment list: which member of which object receives which
// expression, and in which object's context the expression is evaluated. The front end computes
// the entries and their order; the model evaluator walks them.
//
// A path is a list of declaration nodes: the model declaration where it starts, then one
// member per level (normally variable declarations). An entry owns its value and nothing on its
// paths (release rule of kelvo.nodes/Node.h): the models and members there belong to their
// documents and models, and a path's segment reads empty once its node is gone.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelvo.nodes/Node.h"
#include "kelvo.nodes/VarDeclaration.h"

#if defined(__cpp_impl_three_way_comparison)
#include <compare>
#endif
#if defined(__cpp_concepts)
#include <concepts>
#endif

namespace Kelvo {

class SortedAssignment : public std::enable_shared_from_this<SortedAssignment> {
public:
    // An entry is made only by create, and never copied: a copy would be an entry the front end
    // did not make, and one outside a shared pointer.
    SortedAssignment(const SortedAssignment&) = delete;
    SortedAssignment& operator=(const SortedAssignment&) = delete;

    // A path as the read-only list of nodes it stands for: it reads, loops, copies, compares and
    // refuses writes as a `const std::vector<NodePtr>` does. Its segments are Links, not NodePtrs,
    // so that an entry keeps no node alive: a tree is freed with its documents however its paths
    // point into one another, and a copied path never dangles; a segment whose node is gone reads
    // as an empty pointer. Each read makes a `const NodePtr`, so nothing can be written through it.
    //
    // It is not that vector but converts to one, and the rule follows from that: code that needs a
    // vector object gets a temporary copy, and code that matches or deduces a type sees a Path.
    // Where that matters, copy the path into a `std::vector<NodePtr>` first
    // (`std::vector<NodePtr> nodes = path;`). So:
    // - Everything that refers into a vector bound to a path dangles after the statement, unless a
    //   declaration binds the reference to the path itself (`const std::vector<NodePtr>& nodes =
    //   path;`), whose copy then lives as long as that reference: a reference or an iterator to an
    //   element (`v.front()` or `std::find(...)` returned from a helper taking
    //   `const std::vector<NodePtr>& v`), and the `const std::vector<NodePtr>&` itself, returned
    //   from a function that returns one (`return entry->getTargetPath();`), passed through one
    //   that returns its reference parameter, or kept in a reference member that a constructor
    //   sets. g++ and clang warn about the returned path. A reference member is caught only where
    //   its constructor takes the Path (g++ with -Wextra warns, clang refuses); one whose
    //   constructor takes the vector, `Holder(const std::vector<NodePtr>& v) : m_nodes(v) {}`,
    //   given a path, compiles silently with both and dangles once the statement that made the
    //   holder ends (a crash, or AddressSanitizer's stack-use-after-scope). The rest compiles
    //   silently too, except that g++'s -Wdangling-pointer (in -Wall) may see a pass-through, or
    //   such a member read in the function that made the holder, where optimisation inlines it.
    // - Reads are values, not references into storage: there is no data(), a `const NodePtr&` kept
    //   past its statement (`const NodePtr& larger = std::max(path[0], path[1]);`) dangles, and the
    //   iterators are proxies. Under -D_GLIBCXX_CONCEPT_CHECKS libstdc++ refuses them wherever it
    //   checks that a forward iterator reads a real reference, which it does for random-access
    //   iterators also inside calls that take input iterators: std::distance, next, prev and
    //   advance, constructing, inserting or assigning a vector from them, std::binary_search,
    //   std::max_element, the four-iterator std::equal...; std::find, std::count and std::copy take
    //   them.
    // - Overload resolution and deduction see a Path: a host's `template <class T> f(const T&)` is
    //   chosen, silently, over its `f(const std::vector<NodePtr>&)`, and so is its
    //   `f(std::vector<NodePtr>&&)` (a deleted one refuses the call); `cond ? path : vector` is
    //   ambiguous and does not compile;
    //   `std::vector v{path}` deduces a std::vector<Path> holding the path, and neither
    //   `std::vector v(path)` nor `std::vector v = path` compiles.
    // - A copied Path is weak as the entry's is: it keeps no node alive and reads empty pointers
    //   once the nodes are gone.
    class Path {
    public:
        class const_iterator;
        using value_type = NodePtr;
        using reference = const NodePtr;
        using const_reference = const NodePtr;
        using size_type = std::size_t;
        using difference_type = std::ptrdiff_t;
        using iterator = const_iterator;
        using reverse_iterator = std::reverse_iterator<const_iterator>;
        using const_reverse_iterator = std::reverse_iterator<const_iterator>;

        Path() = default;
        Path(const std::vector<NodePtr>& nodes) : m_segments(nodes.begin(), nodes.end()) {}
        Path(std::initializer_list<NodePtr> nodes) : m_segments(nodes.begin(), nodes.end()) {}

        // The nodes as a list of their own: `std::vector<NodePtr> nodes = path;`.
        operator std::vector<NodePtr>() const {
            std::vector<NodePtr> nodes;
            nodes.reserve(m_segments.size());
            for (const Link<Node>& segment : m_segments) nodes.push_back(segment.get());
            return nodes;
        }

        bool empty() const { return m_segments.empty(); }
        size_type size() const { return m_segments.size(); }
        // The node at `index` (below size()) while it lives; empty once it is gone.
        const NodePtr operator[](size_type index) const { return m_segments[index].get(); }
        const NodePtr at(size_type index) const {
            if (index >= size())
                throw std::out_of_range("SortedAssignment::Path::at: index " + std::to_string(index) + " >= size " +
                                        std::to_string(size()));
            return (*this)[index];
        }
        const NodePtr front() const { return m_segments.front().get(); }
        const NodePtr back() const { return m_segments.back().get(); }
        // The node at `index` without taking a reference (Link::peek).
        const Node* peek(size_type index) const { return m_segments[index].peek(); }

        // What `iterator->` gives: the node read, held while the member is reached through it.
        class Arrow {
        public:
            explicit Arrow(NodePtr node) : m_node(std::move(node)) {}
            const NodePtr* operator->() const { return &m_node; }

        private:
            NodePtr m_node;
        };

        // Walks the segments as a vector's iterator walks its entries; each read makes the node's
        // NodePtr anew, so there is no reference to hand out and `reference` is a value.
        class const_iterator {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = NodePtr;
            using difference_type = std::ptrdiff_t;
            using pointer = Arrow;
            using reference = const NodePtr;

            const_iterator() = default;

            reference operator*() const { return m_at->get(); }
            pointer operator->() const { return Arrow(m_at->get()); }
            reference operator[](difference_type offset) const { return m_at[offset].get(); }

            const_iterator& operator++() {
                ++m_at;
                return *this;
            }
            const_iterator operator++(int) { return const_iterator(m_at++); }
            const_iterator& operator--() {
                --m_at;
                return *this;
            }
            const_iterator operator--(int) { return const_iterator(m_at--); }
            const_iterator& operator+=(difference_type offset) {
                m_at += offset;
                return *this;
            }
            const_iterator& operator-=(difference_type offset) {
                m_at -= offset;
                return *this;
            }
            friend const_iterator operator+(const_iterator at, difference_type offset) { return at += offset; }
            friend const_iterator operator+(difference_type offset, const_iterator at) { return at += offset; }
            friend const_iterator operator-(const_iterator at, difference_type offset) { return at -= offset; }
            friend difference_type operator-(const_iterator left, const_iterator right) {
                return left.m_at - right.m_at;
            }

            friend bool operator==(const_iterator left, const_iterator right) { return left.m_at == right.m_at; }
            friend bool operator!=(const_iterator left, const_iterator right) { return left.m_at != right.m_at; }
            friend bool operator<(const_iterator left, const_iterator right) { return left.m_at < right.m_at; }
            friend bool operator>(const_iterator left, const_iterator right) { return left.m_at > right.m_at; }
            friend bool operator<=(const_iterator left, const_iterator right) { return left.m_at <= right.m_at; }
            friend bool operator>=(const_iterator left, const_iterator right) { return left.m_at >= right.m_at; }
#if defined(__cpp_lib_three_way_comparison)
            friend std::strong_ordering operator<=>(const_iterator left, const_iterator right) {
                return std::compare_three_way()(left.m_at, right.m_at);
            }
#endif

        private:
            friend class Path;
            explicit const_iterator(const Link<Node>* at) : m_at(at) {}
            const Link<Node>* m_at = nullptr;
        };

        const_iterator begin() const { return const_iterator(m_segments.data()); }
        const_iterator end() const { return const_iterator(m_segments.data() + m_segments.size()); }
        const_iterator cbegin() const { return begin(); }
        const_iterator cend() const { return end(); }
        const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
        const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
        const_reverse_iterator crbegin() const { return rbegin(); }
        const_reverse_iterator crend() const { return rend(); }

        // A vector's comparisons of the nodes the segments read: pointer by pointer, a gone node
        // as an empty pointer; the order is the lexicographic one of the node addresses. A
        // std::vector<NodePtr> on either side compares as the path made from it. Under C++20 `<=>`
        // too, as a vector's: a std::strong_ordering; the six below stay the better match for
        // their own operators, so that none of them is rewritten through it. The standard's
        // comparison concepts hold, and its function objects answer, between a path and a vector
        // too (their common reference is at the end of this header).
        friend bool operator==(const Path& left, const Path& right) {
            return std::equal(left.m_segments.begin(), left.m_segments.end(), right.m_segments.begin(),
                              right.m_segments.end(),
                              [](const Link<Node>& l, const Link<Node>& r) { return l.peek() == r.peek(); });
        }
        friend bool operator<(const Path& left, const Path& right) {
            return std::lexicographical_compare(
                left.m_segments.begin(), left.m_segments.end(), right.m_segments.begin(), right.m_segments.end(),
                [](const Link<Node>& l, const Link<Node>& r) { return std::less<const Node*>()(l.peek(), r.peek()); });
        }
        friend bool operator!=(const Path& left, const Path& right) { return !(left == right); }
        friend bool operator>(const Path& left, const Path& right) { return right < left; }
        friend bool operator<=(const Path& left, const Path& right) { return !(right < left); }
        friend bool operator>=(const Path& left, const Path& right) { return !(left < right); }
#if defined(__cpp_lib_three_way_comparison)
        friend std::strong_ordering operator<=>(const Path& left, const Path& right) {
            return std::lexicographical_compare_three_way(
                left.m_segments.begin(), left.m_segments.end(), right.m_segments.begin(), right.m_segments.end(),
                [](const Link<Node>& l, const Link<Node>& r) { return std::compare_three_way()(l.peek(), r.peek()); });
        }
#endif

    private:
        std::vector<Link<Node>> m_segments;
    };

    // Paths copied; value and source moved in; nothing is derived from the arguments.
    static SortedAssignmentPtr create(const Path& this_path, const Path& target_path, std::int64_t degree,
                                      std::int64_t depth, std::int64_t depth_of_first_becomes, bool valid,
                                      ExprPtr value, NodePtr source);

    // The object that "this" denotes while the value is evaluated; empty means the root.
    const Path& getThisPath() const { return m_this_path; }
    // The assigned member: its last segment is the assigned variable.
    const Path& getTargetPath() const { return m_target_path; }

    // Bookkeeping of the sorter; nothing in the evaluator reads it.
    std::int64_t getDegree() const { return m_degree; }
    void updateDegree(std::int64_t delta) { m_degree += delta; }
    std::int64_t getDepth() const { return m_depth; }
    void setDepth(std::int64_t depth) { m_depth = depth; }
    std::int64_t getDepthOfFirstBecomes() const { return m_depth_of_first_becomes; }
    void setDepthOfFirstBecomes(std::int64_t depth) { m_depth_of_first_becomes = depth; }

    // The evaluator skips an invalid entry.
    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }
    // Empty: the target receives a new instance of its variable's model type.
    ExprPtr getValue() const { return m_value; }
    // The same without taking a reference.
    const ExprPtr& value() const { return m_value; }
    void setValue(ExprPtr value) { m_value = std::move(value); }
    // The variable declaration or assignment the entry was made from.
    NodePtr getSource() const { return m_source.get(); }
    // Whether the source was set and its node is gone (getSource() then reads empty).
    bool sourceGone() const { return m_source.gone(); }
    void setSource(NodePtr source) { m_source.set(source); }

    // Path comparisons, position by position. Two segments match when their kinds agree and,
    // for variable and model declarations, their names agree (never identity); an empty
    // segment matches nothing.
    // Same length and every position matches.
    static bool samePathAs(const Path& left, const Path& right);
    // `left` equals `right` or is a prefix of it.
    static bool shadows(const Path& left, const Path& right);
    // `right` equals `left` or is a prefix of it.
    static bool shadowedBy(const Path& left, const Path& right);
    // The same with this entry's target path as `left`.
    bool samePathAs(const Path& path) const { return samePathAs(m_target_path, path); }
    bool shadows(const Path& path) const { return shadows(m_target_path, path); }
    bool shadowedBy(const Path& path) const { return shadowedBy(m_target_path, path); }

    // The model owning the source variable declaration or assignment; empty for any other source.
    ModelDeclPtr getOwningModel() const;
    // The same, read without taking references (the tree does not change while it is evaluated).
    const ModelDeclaration* peekOwningModel() const;

    // Segment names joined by "." (M.a.b); a segment that is no variable or model declaration
    // reads "<Invalid path segment type>".
    std::string targetPathAsString() const { return targetPathAsString(m_target_path); }
    static std::string targetPathAsString(const Path& path);

    // resolveTypeOrNull of the target path's last segment, or of the segment at `index`; empty
    // for an empty path or an index past its end.
    TypePtr getLastType() const;
    TypePtr getType(std::size_t index) const;

    // A variable's resolved type, a model declaration as its own type; empty for anything else.
    static TypePtr resolveTypeOrNull(const NodePtr& node);
    // A variable's or a model's name; "<invalid target>" for anything else.
    static std::string resolveName(const NodePtr& node) { return nameOf(node.get()); }
    // The same without a copy: valid while the node lives and keeps its name. A variable's, the
    // segment the evaluator reads most, in place.
    static const std::string& nameOf(const Node* node) {
        if (node && node->isVarDeclaration()) return static_cast<const VarDeclaration*>(node)->name();
        return nameOfOther(node);
    }

private:
    SortedAssignment() = default;
    // nameOf of anything but a variable.
    static const std::string& nameOfOther(const Node* node);

    Path m_this_path;
    Path m_target_path;
    std::int64_t m_degree = 0;
    std::int64_t m_depth = 0;
    std::int64_t m_depth_of_first_becomes = 0;
    bool m_valid = true;
    ExprPtr m_value;
    Link<Node> m_source;
};

}  // namespace Kelvo

#if defined(__cpp_lib_concepts)
// A path and a vector of nodes each convert to the other, so C++20 finds no common reference for
// them; they are given the vector, whatever their const and reference qualifiers, as two vectors
// have it. Then std::equality_comparable_with, std::totally_ordered_with and
// std::three_way_comparable_with hold between them, and std::ranges::equal_to, std::ranges::less
// and std::compare_three_way take a path and a vector in either order.
namespace std {
template <template <class> class PathQualifiers, template <class> class VectorQualifiers>
struct basic_common_reference<Kelvo::SortedAssignment::Path, vector<Kelvo::NodePtr>, PathQualifiers, VectorQualifiers> {
    using type = vector<Kelvo::NodePtr>;
};
template <template <class> class VectorQualifiers, template <class> class PathQualifiers>
struct basic_common_reference<vector<Kelvo::NodePtr>, Kelvo::SortedAssignment::Path, VectorQualifiers, PathQualifiers> {
    using type = vector<Kelvo::NodePtr>;
};
}  // namespace std
#endif
