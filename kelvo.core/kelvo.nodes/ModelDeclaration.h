#pragma once
// The declaration of one model: its name, constness, parent, annotations and members. A model
// is also a type: its type name is "Math.Vec3" and its key "Math_Vec3".

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelvo.nodes/DocumentNames.h"
#include "kelvo.nodes/Type.h"

namespace Kelvo {

class ModelDeclaration : public Type, public std::enable_shared_from_this<ModelDeclaration> {
public:
    // Copies its arguments; sets no extends link, owning document, sorted list or owner links.
    static ModelDeclPtr create(const Token& qualifier_token, const Token& name_token,
                               const Token& extends_qualifier_token, const std::vector<Token>& extends_segments,
                               const std::vector<AnnotationPtr>& annotations, const std::vector<NodePtr>& members);

    Token getQualifierToken() const { return m_qualifier_token; }
    Token getNameToken() const { return m_name_token; }
    Token getExtendsQualifierToken() const { return m_extends_qualifier_token; }
    std::string getName() const { return m_name_token.lexeme; }
    // The same name without a copy.
    const std::string& name() const { return m_name_token.lexeme; }
    bool isConst() const { return m_qualifier_token.type == TokenType::Const; }
    bool isExternal() const { return m_extends_qualifier_token.type == TokenType::External; }

    const std::vector<Token>& getExtendsSegments() const { return m_extends_segments; }
    std::string extendsSegmentsAsString() const { return segmentsAsString(m_extends_segments); }
    ModelDeclPtr getExtends() const { return m_extends.get(); }
    void setExtends(ModelDeclPtr extends) { m_extends.set(extends); }
    // Whether the parent was set and is gone: the chain then ends early, unlike a root model's.
    bool extendsGone() const { return m_extends.gone(); }
    // Clears the external qualifier (to Token::None()) and replaces the extends path; the
    // extends link stays.
    void replaceExternalExtendsSegments(const std::vector<Token>& new_segments);
    // This model, its parent, the parent's parent and so on. A model met again ends the chain,
    // so every walk over it ends even when setExtends made a cycle. The pointers are valid while
    // the models of the chain live (a walk over it frees none of them).
    std::vector<const ModelDeclaration*> extendsChain() const;

    DocPtr getOwningDocument() const { return m_owning_document.get(); }
    const Document* peekOwningDocument() const { return m_owning_document.peek(); }
    // Whether the owning document was set and is gone (its names stay with the model).
    bool owningDocumentGone() const { return m_owning_document.gone(); }
    // Also keeps the document's names, so that the model's names outlive the document.
    void setOwningDocument(DocPtr owning_document);
    // The owning document's source id, or "" without one.
    std::string getSourceIdOrDefault() const;

    void appendToAnnotations(AnnotationPtr annotation) { m_annotations.push_back(std::move(annotation)); }
    const std::vector<AnnotationPtr>& getAnnotations() const { return m_annotations; }
    // The annotations whose identifier is `name`, in annotation order.
    std::vector<AnnotationPtr> findAnnotations(const std::string& name) const;

    void appendToMembers(NodePtr member) { m_members.push_back(std::move(member)); }
    void extendMembers(const std::vector<NodePtr>& members);
    // Own members only.
    const std::vector<NodePtr>& getMembers() const { return m_members; }
    void removeMember(const NodePtr& member) { removeNode(m_members, member); }
    void removeInvalidMembers() { removeInvalidNodes(m_members); }

    std::vector<SortedAssignmentPtr> getTopologicalSort() const { return m_topological_sort; }
    void setTopologicalSort(const std::vector<SortedAssignmentPtr>& topological_sort) {
        m_topological_sort = topological_sort;
    }

    // Lookups over the model and its ancestors. Variables and methods declare names; a lookup
    // also names an assignment by the last segment of its target (a.b.c is c). Names compare
    // as exact byte strings; empty entries match nothing.
    //
    // Every member declaring `name`, the most distant ancestor's first; assignments excluded.
    std::vector<NodePtr> findMembers(const std::string& name) const;
    // The first member named `name` by lookup; own members win over inherited ones.
    NodePtr findFirstMember(const std::string& name) const;
    NodePtr findFirstMemberOfType(const std::string& name, NodeType type) const;
    NodePtr findFirstMemberExcludeType(const std::string& name, NodeType type) const;
    // The variables and methods visible from outside, in byte order of their names: a derived
    // model's declaration hides an ancestor's of the same name, and within one model the first wins.
    std::vector<NodePtr> getOuterMembers() const;
    // Own members plus every ancestor's, shadowed ones included.
    std::size_t countMembers() const;

    // The name qualified with the owning document's namespace: "Math" + S + "Vec3"; the bare
    // name without document or namespace.
    std::string getNameWithNamespace(const std::string& separator) const;
    // The same without the namespace's first segment: "Bodies::RigidBody" under Physics3D.Bodies.
    std::string getNameWithNamespaceSkipFirst(const std::string& separator) const;

    ModelDeclPtr asModelDeclaration() override { return shared_from_this(); }
    TypePtr asType() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;
    std::string toString() const override { return getNameWithNamespace("."); }
    std::string toKey() const override { return getNameWithNamespace("_"); }
    // True for this very model and each of its ancestors (identity, not names).
    bool isAssignableTo(const TypePtr& other) const override;

private:
    ModelDeclaration() : Type(NodeType::ModelDeclaration) {}

    // Adds the own variables and methods whose names are not in `members` yet.
    void collectOuterMembers(std::map<std::string, NodePtr>& members) const;
    // Which member kinds a first-member lookup considers.
    enum class KindFilter { AnyKind, OnlyKind, ExceptKind };
    // The first member, along the extends chain, whose lookup name is `name` and whose kind
    // passes the filter with `type`.
    NodePtr findFirstMemberWhere(const std::string& name, KindFilter filter, NodeType type) const;

    Token m_qualifier_token;
    Token m_name_token;
    Token m_extends_qualifier_token;
    std::vector<Token> m_extends_segments;
    Link<ModelDeclaration> m_extends;
    std::vector<AnnotationPtr> m_annotations;
    std::vector<NodePtr> m_members;
    Link<Document> m_owning_document;
    std::shared_ptr<const DocumentNames> m_document_names;  // empty without an owning document
    std::vector<SortedAssignmentPtr> m_topological_sort;
};

}  // namespace Kelvo
