#pragma once
// The declarations of one source unit under one namespace.

#include <memory>
#include <string>
#include <vector>

#include "kelvo.nodes/DocumentNames.h"
#include "kelvo.nodes/Node.h"

namespace Kelvo {

class Document : public Node, public std::enable_shared_from_this<Document> {
public:
    // Source id and members set; the namespace starts empty.
    static DocPtr create(const std::string& source_id, const std::vector<NodePtr>& members);

    void appendToNamespace(std::string ns_str) { m_names->namespace_segments.push_back(std::move(ns_str)); }
    const std::vector<std::string>& getNamespace() const { return m_names->namespace_segments; }
    // The namespace segments joined by the separator; empty for an empty namespace.
    std::string joinNamespace(const std::string& separator) const;
    // The same from the second segment on; empty for fewer than two segments.
    std::string joinNamespaceSkipFirst(const std::string& separator) const;

    void appendToMembers(NodePtr member) { m_members.push_back(std::move(member)); }
    const std::vector<NodePtr>& getMembers() const { return m_members; }
    void removeMember(const NodePtr& member) { removeNode(m_members, member); }
    void removeInvalidMembers() { removeInvalidNodes(m_members); }

    // Lookups over the top-level members only. A member has a name when it is a variable or a
    // model declaration; names compare as exact byte strings.
    std::vector<NodePtr> findMembers(const std::string& name) const;
    NodePtr findFirstMember(const std::string& name) const;
    NodePtr findFirstMemberOfType(const std::string& name, NodeType type) const;
    NodePtr findLastMemberOfType(NodeType type) const;

    std::string getSourceId() const { return m_names->source_id; }
    void setSourceId(const std::string& source_id) { m_names->source_id = source_id; }
    // The namespace and source id, shared with the declarations linked to this document.
    std::shared_ptr<const DocumentNames> getNames() const { return m_names; }

    DocPtr asDocument() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    Document() : Node(NodeType::Document) {}

    std::shared_ptr<DocumentNames> m_names = std::make_shared<DocumentNames>();
    std::vector<NodePtr> m_members;
};

}  // namespace Kelvo
