/*
 * Implements path matching, owner lookup, naming and type lookup for ordered assignment entries.
 * All three path relations reduce to isMatchingPrefix, which compares segments by kind and by name
 * rather than by identity, so paths built from distinct but equally named declarations still
 * match. Owner lookups go through the source link and type lookups through the target path's
 * segments. Each reads empty when the node it needs is gone.
 */
#include "kelvo.nodes/SortedAssignment.h"

#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/VarAssignment.h"
#include "kelvo.nodes/VarDeclaration.h"

namespace Kelvo {
namespace {

// Only these two kinds carry a name that takes part in matching.
bool isNamedSegment(const Node* node) { return node && (node->isVarDeclaration() || node->isModelDeclaration()); }

bool segmentsMatch(const Node* left, const Node* right) {
    // A gone segment reads null and never matches, not even another gone one; differing kinds
    // never match.
    if (!left || !right || left->getNodeType() != right->getNodeType()) return false;
    // Other kinds match on kind alone. Example: two distinct VarDeclarations both named "a" match.
    return !isNamedSegment(left) || SortedAssignment::nameOf(left) == SortedAssignment::nameOf(right);
}

// Whether every segment of `prefix` matches the segment at the same position of `path`.
bool isMatchingPrefix(const SortedAssignment::Path& prefix, const SortedAssignment::Path& path) {
    // A prefix longer than the path cannot match; an empty prefix matches every path.
    if (prefix.size() > path.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!segmentsMatch(prefix.peek(i), path.peek(i))) return false;
    return true;
}

}  // namespace

SortedAssignmentPtr SortedAssignment::create(const Path& this_path, const Path& target_path, std::int64_t degree,
                                             std::int64_t depth, std::int64_t depth_of_first_becomes, bool valid,
                                             ExprPtr value, NodePtr source) {
    SortedAssignmentPtr entry(new SortedAssignment);
    entry->m_this_path = this_path;
    entry->m_target_path = target_path;
    entry->m_degree = degree;
    entry->m_depth = depth;
    entry->m_depth_of_first_becomes = depth_of_first_becomes;
    entry->m_valid = valid;
    entry->m_value = std::move(value);
    // The source is held as a Link, so the entry does not keep its declaration alive.
    entry->m_source.set(source);
    return entry;
}

bool SortedAssignment::samePathAs(const Path& left, const Path& right) {
    // Example: M.a against M.a.b matches as a prefix but differs in length, so false here;
    // shadows(M.a, M.a.b) is true, shadowedBy(M.a, M.a.b) false.
    return left.size() == right.size() && isMatchingPrefix(left, right);
}

bool SortedAssignment::shadows(const Path& left, const Path& right) { return isMatchingPrefix(left, right); }

// The arguments are swapped, so this asks whether right is a prefix of left.
bool SortedAssignment::shadowedBy(const Path& left, const Path& right) { return isMatchingPrefix(right, left); }

ModelDeclPtr SortedAssignment::getOwningModel() const {
    const NodePtr source = m_source.get();
    if (!source) return nullptr;
    // Shared pointers are taken here, so the owner stays alive while the caller holds it.
    if (const VarDeclPtr variable = source->asVarDeclaration()) return variable->getOwningModel();
    if (const VarAssignPtr assignment = source->asVarAssignment()) return assignment->getOwningModel();
    return nullptr;
}

const ModelDeclaration* SortedAssignment::peekOwningModel() const {
    const Node* source = m_source.peek();
    // The kind test picks the class before the static cast, avoiding a dynamic cast and any
    // reference count.
    if (source && source->isVarDeclaration()) return static_cast<const VarDeclaration*>(source)->peekOwningModel();
    if (source && source->isVarAssignment()) return static_cast<const VarAssignment*>(source)->peekOwningModel();
    return nullptr;
}

std::string SortedAssignment::targetPathAsString(const Path& path) {
    std::string text;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) text += '.';
        const Node* segment = path.peek(i);
        // Example: segments model M, variable a, variable b read "M.a.b"; a gone segment peeks as
        // null and reads as invalid.
        text += isNamedSegment(segment) ? nameOf(segment) : "<Invalid path segment type>";
    }
    return text;
}

TypePtr SortedAssignment::getLastType() const {
    // The emptiness check comes first because back() on an empty path is not allowed.
    return m_target_path.empty() ? nullptr : resolveTypeOrNull(m_target_path.back());
}

TypePtr SortedAssignment::getType(std::size_t index) const {
    return index < m_target_path.size() ? resolveTypeOrNull(m_target_path[index]) : nullptr;
}

TypePtr SortedAssignment::resolveTypeOrNull(const NodePtr& node) {
    if (!node) return nullptr;
    if (const VarDeclPtr variable = node->asVarDeclaration()) return variable->getType();
    return node->asModelDeclaration();
}

const std::string& SortedAssignment::nameOfOther(const Node* node) {
    // A static string, so the returned reference stays valid for every caller, whatever node was
    // passed.
    static const std::string invalid = "<invalid target>";
    if (node && node->isModelDeclaration()) return static_cast<const ModelDeclaration*>(node)->name();
    return invalid;
}

}  // namespace Kelvo
