/*
 * Implements the model lookups, each of which walks extendsChain: the model first, then each
 * ancestor, ending at a repeated model or a gone parent. Name matching uses declaredName for
 * variables and methods; first-member lookups go through lookupName, which also names an
 * assignment by its last target segment. setOwningDocument stores the document's shared names,
 * which back the qualified names, keys and source id.
 */
#include "kelvo.nodes/ModelDeclaration.h"

#include <algorithm>
#include <optional>

#include "kelvo.nodes/Annotation.h"
#include "kelvo.nodes/Document.h"
#include "kelvo.nodes/MethodDeclaration.h"
#include "kelvo.nodes/NodeVisitor.h"
#include "kelvo.nodes/VarAssignment.h"
#include "kelvo.nodes/VarDeclaration.h"

namespace Kelvo {
namespace {

// Variables and methods declare a name; no other member does.
std::optional<std::string> declaredName(Node& member) {
    if (auto variable = member.asVarDeclaration()) return variable->getName();
    if (auto method = member.asMethodDeclaration()) return method->getName();
    // std::nullopt compares unequal to every string, so a member without a name never matches a
    // lookup.
    return std::nullopt;
}

// Lookups also name an assignment by its last target segment; one without segments has no name.
std::optional<std::string> lookupName(Node& member) {
    if (auto assignment = member.asVarAssignment()) {
        const std::vector<Token>& segments = assignment->getTargetSegments();
        if (segments.empty()) return std::nullopt;
        return segments.back().lexeme;
    }
    return declaredName(member);
}

}  // namespace

ModelDeclPtr ModelDeclaration::create(const Token& qualifier_token, const Token& name_token,
                                      const Token& extends_qualifier_token, const std::vector<Token>& extends_segments,
                                      const std::vector<AnnotationPtr>& annotations,
                                      const std::vector<NodePtr>& members) {
    ModelDeclPtr model(new ModelDeclaration);
    model->m_qualifier_token = qualifier_token;
    model->m_name_token = name_token;
    model->m_extends_qualifier_token = extends_qualifier_token;
    model->m_extends_segments = extends_segments;
    model->m_annotations = annotations;
    model->m_members = members;
    return model;
}

void ModelDeclaration::replaceExternalExtendsSegments(const std::vector<Token>& new_segments) {
    m_extends_qualifier_token = Token::None();
    m_extends_segments = new_segments;
}

std::vector<const ModelDeclaration*> ModelDeclaration::extendsChain() const {
    std::vector<const ModelDeclaration*> chain;
    // Each step reads the parent through a Link; a gone parent reads empty and ends the chain
    // there.
    for (const ModelDeclaration* model = this; model; model = model->m_extends.get().get()) {
        // A linear search over the chain so far: a cycle A to B to A yields [A, B] and stops.
        if (std::find(chain.begin(), chain.end(), model) != chain.end()) break;
        chain.push_back(model);
    }
    return chain;
}

void ModelDeclaration::setOwningDocument(DocPtr owning_document) {
    // Passing no document clears the stored names, so the model then has no namespace or source
    // id.
    m_document_names = owning_document ? owning_document->getNames() : nullptr;
    m_owning_document.set(owning_document);
}

std::string ModelDeclaration::getSourceIdOrDefault() const {
    return m_document_names ? m_document_names->source_id : std::string();
}

std::vector<AnnotationPtr> ModelDeclaration::findAnnotations(const std::string& name) const {
    std::vector<AnnotationPtr> found;
    for (const AnnotationPtr& annotation : m_annotations)
        if (annotation && annotation->getIdentifier().lexeme == name) found.push_back(annotation);
    return found;
}

void ModelDeclaration::extendMembers(const std::vector<NodePtr>& members) {
    // Appends in order with no check, so a member given twice is listed twice.
    m_members.insert(m_members.end(), members.begin(), members.end());
}

std::vector<NodePtr> ModelDeclaration::findMembers(const std::string& name) const {
    std::vector<NodePtr> found;
    const std::vector<const ModelDeclaration*> chain = extendsChain();
    // Walks the chain backwards, so the root's matches come first: with x in both Base and Derived
    // the result is [Base.x, Derived.x].
    for (auto model = chain.rbegin(); model != chain.rend(); ++model)
        for (const NodePtr& member : (*model)->m_members)
            if (member && declaredName(*member) == name) found.push_back(member);
    return found;
}

NodePtr ModelDeclaration::findFirstMember(const std::string& name) const {
    return findFirstMemberWhere(name, KindFilter::AnyKind, NodeType::Document);
}

NodePtr ModelDeclaration::findFirstMemberOfType(const std::string& name, NodeType type) const {
    return findFirstMemberWhere(name, KindFilter::OnlyKind, type);
}

NodePtr ModelDeclaration::findFirstMemberExcludeType(const std::string& name, NodeType type) const {
    return findFirstMemberWhere(name, KindFilter::ExceptKind, type);
}

NodePtr ModelDeclaration::findFirstMemberWhere(const std::string& name, KindFilter filter, NodeType type) const {
    auto kindPasses = [&](NodeType kind) {
        switch (filter) {
            case KindFilter::OnlyKind: return kind == type;
            case KindFilter::ExceptKind: return kind != type;
            default: return true;
        }
    };
    // Forward order: this model's members come before its parent's, so the nearest declaration
    // wins, and within one model the earliest.
    for (const ModelDeclaration* model : extendsChain())
        for (const NodePtr& member : model->m_members)
            if (member && kindPasses(member->getNodeType()) && lookupName(*member) == name) return member;
    return nullptr;
}

std::vector<NodePtr> ModelDeclaration::getOuterMembers() const {
    // A std::map keeps its keys in byte order, and emplace never overwrites, so the first member
    // inserted under a name stays.
    std::map<std::string, NodePtr> visible;
    // The chain starts at this model, so a derived model inserts first and hides an ancestor's
    // member of the same name.
    for (const ModelDeclaration* model : extendsChain()) model->collectOuterMembers(visible);
    std::vector<NodePtr> members;
    for (auto& entry : visible) members.push_back(std::move(entry.second));
    return members;
}

void ModelDeclaration::collectOuterMembers(std::map<std::string, NodePtr>& members) const {
    for (const NodePtr& member : m_members)
        if (member)
            if (std::optional<std::string> name = declaredName(*member)) members.emplace(*name, member);
}

std::size_t ModelDeclaration::countMembers() const {
    std::size_t count = 0;
    // Counts raw entries, so null entries and assignments count too.
    for (const ModelDeclaration* model : extendsChain()) count += model->m_members.size();
    return count;
}

std::string ModelDeclaration::getNameWithNamespace(const std::string& separator) const {
    if (!m_document_names || m_document_names->namespace_segments.empty()) return getName();
    return m_document_names->join(0, separator) + separator + getName();
}

std::string ModelDeclaration::getNameWithNamespaceSkipFirst(const std::string& separator) const {
    // With fewer than two segments nothing follows the first, so namespace Physics3D alone gives
    // just RigidBody.
    if (!m_document_names || m_document_names->namespace_segments.size() < 2) return getName();
    return m_document_names->join(1, separator) + separator + getName();
}

void ModelDeclaration::accept(NodeVisitor& visitor) { visitor.visitModelDeclaration(shared_from_this()); }

bool ModelDeclaration::isAssignableTo(const TypePtr& other) const {
    // Only a model can be a target; a primitive type or null gives false.
    const ModelDeclPtr target = other ? other->asModelDeclaration() : nullptr;
    if (!target) return false;
    const std::vector<const ModelDeclaration*> chain = extendsChain();
    // Compares addresses, so a model with the same name in another document is not assignable.
    return std::find(chain.begin(), chain.end(), target.get()) != chain.end();
}

}  // namespace Kelvo
