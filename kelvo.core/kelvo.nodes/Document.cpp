/*
 * Keeps one source unit's top-level members and answers name and type lookups over them. The
 * namespace segments and source id live in a separate DocumentNames object that linked
 * declarations can share, so the namespace joins hand over to its join with a start index of 0 or
 * 1. Every name lookup scans the members in order through isNamed, so only variable and model
 * declarations can match.
 */
#include "kelvo.nodes/Document.h"

#include <algorithm>
#include <iterator>

#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/NodeVisitor.h"
#include "kelvo.nodes/VarDeclaration.h"

namespace Kelvo {
namespace {

// Variables and models are named; every other member, and an empty entry, matches no name.
bool isNamed(const NodePtr& member, const std::string& name) {
    // Empty entries are tolerated so that lookups never call through a null member.
    if (!member) return false;
    if (auto variable = member->asVarDeclaration()) return variable->getName() == name;
    if (auto model = member->asModelDeclaration()) return model->getName() == name;
    return false;
}

}  // namespace

DocPtr Document::create(const std::string& source_id, const std::vector<NodePtr>& members) {
    DocPtr document(new Document);
    // m_names is already allocated by its member initializer, so the source id can be written at
    // once.
    document->m_names->source_id = source_id;
    document->m_members = members;
    return document;
}

std::string Document::joinNamespace(const std::string& separator) const { return m_names->join(0, separator); }

std::string Document::joinNamespaceSkipFirst(const std::string& separator) const { return m_names->join(1, separator); }

std::vector<NodePtr> Document::findMembers(const std::string& name) const {
    std::vector<NodePtr> found;
    // Keeps every match in member order, duplicates included; an unknown name gives an empty
    // vector.
    std::copy_if(m_members.begin(), m_members.end(), std::back_inserter(found),
                 [&](const NodePtr& member) { return isNamed(member, name); });
    return found;
}

NodePtr Document::findFirstMember(const std::string& name) const {
    auto found =
        std::find_if(m_members.begin(), m_members.end(), [&](const NodePtr& member) { return isNamed(member, name); });
    // Returns null when no member matches, so the caller must check before use.
    return found == m_members.end() ? nullptr : *found;
}

NodePtr Document::findFirstMemberOfType(const std::string& name, NodeType type) const {
    auto found = std::find_if(m_members.begin(), m_members.end(), [&](const NodePtr& member) {
        // Both the type and the name must match; a member of another type with the same name is
        // skipped.
        return member && member->getNodeType() == type && isNamed(member, name);
    });
    return found == m_members.end() ? nullptr : *found;
}

NodePtr Document::findLastMemberOfType(NodeType type) const {
    // Reverse iterators make the first hit in this scan the last member of that type.
    auto found = std::find_if(m_members.rbegin(), m_members.rend(),
                              [&](const NodePtr& member) { return member && member->getNodeType() == type; });
    // No member of that type gives null; otherwise the reverse iterator dereferences to the
    // matching element itself.
    return found == m_members.rend() ? nullptr : *found;
}

void Document::accept(NodeVisitor& visitor) { visitor.visitDocument(shared_from_this()); }

}  // namespace Kelvo
