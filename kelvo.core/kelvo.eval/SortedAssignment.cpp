/*
 * Implements the path matching, owning-model lookup, path naming and type resolution of a sorted
 * assignment entry. All three path comparisons reduce to one positional prefix test. That test is
 * built on a per-segment match that compares node kinds and, for variable and model declarations,
 * their resolved names. samePathAs adds a length check, and shadows and shadowedBy differ only in
 * which argument is the prefix. The owning-model, naming and type helpers dispatch on the kind of
 * the source or segment and give an empty or placeholder result for any other kind.
 */
#include "kelvo.eval/SortedAssignment.h"

#include <algorithm>

#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/VarAssignment.h"
#include "kelvo.nodes/VarDeclaration.h"

namespace Kelvo {
namespace {

// A null node is not named, so targetPathAsString prints it as an invalid segment; segmentsMatch
// has already rejected nulls before it asks this.
bool isNamedSegment(const NodePtr& node) { return node && (node->isVarDeclaration() || node->isModelDeclaration()); }

bool segmentsMatch(const NodePtr& left, const NodePtr& right) {
    // Kinds must agree first, so a variable declaration named "a" never matches a model
    // declaration named "a"; segments of any other kind match on kind alone, whatever they refer
    // to.
    if (!left || !right || left->getNodeType() != right->getNodeType()) return false;
    return !isNamedSegment(left) || SortedAssignment::resolveName(left) == SortedAssignment::resolveName(right);
}

// Whether every segment of `prefix` matches the segment at the same position of `path`.
bool isMatchingPrefix(const std::vector<NodePtr>& prefix, const std::vector<NodePtr>& path) {
    // std::equal reads only prefix.size() elements of path, so the size test must come first to
    // stay inside path. An empty prefix matches any path, e.g. shadows({}, p) is true.
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin(), segmentsMatch);
}

}  // namespace

SortedAssignmentPtr SortedAssignment::create(const std::vector<NodePtr>& this_path,
                                             const std::vector<NodePtr>& target_path, std::int64_t degree,
                                             std::int64_t depth, std::int64_t depth_of_first_becomes, bool valid,
                                             ExprPtr value, NodePtr source) {
    // The constructor is private, which std::make_shared cannot reach, so the entry is allocated
    // with new here.
    SortedAssignmentPtr entry(new SortedAssignment);
    entry->m_this_path = this_path;
    entry->m_target_path = target_path;
    entry->m_degree = degree;
    entry->m_depth = depth;
    entry->m_depth_of_first_becomes = depth_of_first_becomes;
    entry->m_valid = valid;
    entry->m_value = std::move(value);
    // The source is stored through Link::set; getOwningModel reads it back with get and
    // peekOwningModel with peek.
    entry->m_source.set(source);
    return entry;
}

bool SortedAssignment::samePathAs(const std::vector<NodePtr>& left, const std::vector<NodePtr>& right) {
    // Example: [M, a] against [M, a, b] fails the size test although it is a prefix; shadows would
    // accept the same pair.
    return left.size() == right.size() && isMatchingPrefix(left, right);
}

bool SortedAssignment::shadows(const std::vector<NodePtr>& left, const std::vector<NodePtr>& right) {
    return isMatchingPrefix(left, right);
}

bool SortedAssignment::shadowedBy(const std::vector<NodePtr>& left, const std::vector<NodePtr>& right) {
    // Arguments swapped: shadowedBy(x, y) is shadows(y, x).
    return isMatchingPrefix(right, left);
}

ModelDeclPtr SortedAssignment::getOwningModel() const {
    const NodePtr source = m_source.get();
    // An empty source gives no model.
    if (!source) return nullptr;
    if (const VarDeclPtr variable = source->asVarDeclaration()) return variable->getOwningModel();
    if (const VarAssignPtr assignment = source->asVarAssignment()) return assignment->getOwningModel();
    return nullptr;
}

const ModelDeclaration* SortedAssignment::peekOwningModel() const {
    const Node* source = m_source.peek();
    // The kind test guards the static_cast, so this path creates no shared pointers.
    if (source && source->isVarDeclaration()) return static_cast<const VarDeclaration*>(source)->peekOwningModel();
    if (source && source->isVarAssignment()) return static_cast<const VarAssignment*>(source)->peekOwningModel();
    return nullptr;
}

std::string SortedAssignment::targetPathAsString(const std::vector<NodePtr>& path) {
    std::string text;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // A separator goes before every segment but the first: [M, a, b] gives "M.a.b", and an
        // empty path gives an empty string.
        if (i > 0) text += '.';
        text += isNamedSegment(path[i]) ? resolveName(path[i]) : "<Invalid path segment type>";
    }
    return text;
}

TypePtr SortedAssignment::getLastType() const {
    // Checked before back(), which must not be called on an empty vector.
    return m_target_path.empty() ? nullptr : resolveTypeOrNull(m_target_path.back());
}

TypePtr SortedAssignment::getType(std::size_t index) const {
    // An index equal to or past the size gives empty, e.g. index 2 of a two-segment path.
    return index < m_target_path.size() ? resolveTypeOrNull(m_target_path[index]) : nullptr;
}

TypePtr SortedAssignment::resolveTypeOrNull(const NodePtr& node) {
    if (!node) return nullptr;
    // A variable gives its declared type. Anything else gives the node's asModelDeclaration
    // result, so a model declaration serves as its own type.
    if (const VarDeclPtr variable = node->asVarDeclaration()) return variable->getType();
    return node->asModelDeclaration();
}

const std::string& SortedAssignment::nameOf(const Node* node) {
    // A function-local static, so the returned reference stays valid for every caller, including
    // one that passed null.
    static const std::string invalid = "<invalid target>";
    if (node && node->isVarDeclaration()) return static_cast<const VarDeclaration*>(node)->name();
    if (node && node->isModelDeclaration()) return static_cast<const ModelDeclaration*>(node)->name();
    return invalid;
}

}  // namespace Kelvo
