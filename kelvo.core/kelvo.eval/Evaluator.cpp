#include "kelvo.eval/Evaluator.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>

#include "kelvo.eval/ExpressionEvaluator.h"
#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/SortedAssignment.h"
#include "kelvo.nodes/VarAssignment.h"
#include "kelvo.nodes/VarDeclaration.h"

namespace Kelvo::Core {

namespace {

// The declared model of a member of the object's model, searched from the model up its
// ancestors; empty when no variable of that name has a model type, also when its type or an
// ancestor on the way is gone, so that the walk ends as on any member it cannot resolve.
// `chain` is scratch storage.
ModelDeclPtr findTypeOfMember(const ObjectPtr& object, const std::string& member,
                              std::vector<const ModelDeclaration*>& chain) {
    const ModelDeclPtr model = object->getType();
    chain.clear();
    // The links of the extends chain, each once (as ModelDeclaration::extendsChain lists them).
    for (ModelDeclPtr link = model; link; link = link->getExtends()) {
        if (std::find(chain.begin(), chain.end(), link.get()) != chain.end()) break;
        chain.push_back(link.get());
        for (const NodePtr& node : link->getMembers()) {
            if (!node || !node->isVarDeclaration()) continue;
            const auto& variable = static_cast<const VarDeclaration&>(*node);
            if (variable.name() != member) continue;
            const TypePtr type = variable.getType();
            return type ? type->asModelDeclaration() : nullptr;
        }
    }
    return nullptr;
}

// A value-less member's model cannot be known when its resolved type is gone.
bool typeGone(const Node* member) {
    return member && member->isVarDeclaration() && static_cast<const VarDeclaration*>(member)->typeGone();
}

// Whether the document of the model that declares the entry's source is gone, or cannot be known
// because that model is gone, when `owner` (that model, if it lives) has no document to read.
bool sourceDocumentGone(const SortedAssignment& assignment, const ModelDeclaration* owner) {
    if (owner) return owner->owningDocumentGone();
    const NodePtr source = assignment.getSource();
    if (!source) return assignment.sourceGone();
    if (source->isVarDeclaration()) return static_cast<const VarDeclaration&>(*source).owningModelGone();
    if (source->isVarAssignment()) return static_cast<const VarAssignment&>(*source).owningModelGone();
    return false;
}

bool isConstModel(const Node* node) {
    return node && node->isModelDeclaration() && static_cast<const ModelDeclaration*>(node)->isConst();
}

// Ends the evaluation on a path that cannot be walked: through a member of no model type, or
// through a node that is gone (a model or member dropped with its document while an entry
// still names it). Nothing is stored under a name the path does not give. A link to a node that
// is gone, wherever else the evaluation follows one, ends it the same way (the expression
// evaluator writes the line for the links it follows).
std::nullptr_t unresolvablePath() {
    SPDLOG_ERROR("target type not found");
    return nullptr;
}

// Names are made in one allocation: the length is summed first, then the parts are copied
// into the dots between them.
char* copyPart(char* at, const std::string& part) { return std::copy(part.begin(), part.end(), at) + 1; }

// "<owner>.<member>".
std::string memberName(const std::string& owner, const std::string& member) {
    std::string name(owner.size() + 1 + member.size(), '.');
    copyPart(copyPart(name.data(), owner), member);
    return name;
}

// The name of an object created on a path: the start's name and the members up to `last`. Empty
// when one of those members is gone: host code called since the walk passed it (a factory, a host
// class's getDynamic or setDynamic) let go of the document that declares it, and the name the tree
// gives can no longer be read.
std::string pathName(const std::string& start, const SortedAssignment::Path& path, std::size_t last) {
    std::size_t length = start.size();
    std::size_t read = 1;
    for (; read <= last; ++read) {
        const Node* segment = path.peek(read);
        if (!segment) break;
        length += 1 + SortedAssignment::nameOf(segment).size();
    }
    const bool gone = read <= last;
    // One object is returned on every path, so that it is built in place.
    std::string name(gone ? 0 : length, '.');
    if (gone) return name;
    char* at = copyPart(name.data(), start);
    for (std::size_t i = 1; i <= last; ++i) at = copyPart(at, SortedAssignment::nameOf(path.peek(i)));
    return name;
}

}  // namespace

Evaluator::Evaluator(std::shared_ptr<EvaluatorContext> context, std::shared_ptr<ErrorReporter> error_reporter)
    : m_context(std::move(context)),
      m_error_reporter(std::move(error_reporter)),
      m_expr_evaluator(std::make_shared<ExpressionEvaluator>(m_context, m_error_reporter)) {}

Evaluator::~Evaluator() = default;

Any Evaluator::newInstanceOf(const NodePtr& member, const ObjectPtr& owner) {
    const TypePtr type = SortedAssignment::resolveTypeOrNull(member);
    return type ? Any(m_expr_evaluator->createInstance(type->asModelDeclaration(), owner)) : Any();
}

// Host code runs inside an evaluation: factories, static methods, operators, and the getDynamic,
// setDynamic and callDynamic of host classes. It may let go of the last owner of a document the
// evaluation reads (a library whose model the evaluated one extends, and whose members it assigns),
// or of the pointer the caller handed in. So nothing read from the tree is kept across such a call
// as a raw pointer or as a reference to a name a node owns: the evaluated model, each entry's target
// member and each member a walk passes are held, and a link read again after such a call is read
// anew, ending the evaluation as on any gone link when its node is gone by then.
ObjectPtr Evaluator::evalModel(const ModelDeclPtr& requested) {
    const ModelDeclPtr model = requested;
    if (!model) return nullptr;
    // Each run starts clean and leaves nothing behind, also when an exception ends it.
    struct RunScope {
        ExpressionEvaluator& evaluator;
        explicit RunScope(ExpressionEvaluator& e) : evaluator(e) { evaluator.beginRun(); }
        ~RunScope() { evaluator.endRun(); }
    } run(*m_expr_evaluator);
    const std::vector<SortedAssignmentPtr> assignments = model->getTopologicalSort();
    if (DocPtr document = model->getOwningDocument())
        m_expr_evaluator->setCurrentDocument(document);
    else if (model->owningDocumentGone())
        m_expr_evaluator->setCurrentDocumentGone();

    // A const model's root is its singleton, which from now on carries the plain model name.
    ObjectPtr root = m_expr_evaluator->createInstance(model, nullptr);
    if (!root) return nullptr;  // an ancestor is gone
    root->m_name = model->getName();

    for (const SortedAssignmentPtr& assignment : assignments) {
        if (!assignment || !assignment->isValid()) continue;

        const SortedAssignment::Path& thisPath = assignment->getThisPath();
        ObjectPtr walkedSelf;
        const ObjectPtr& self = thisPath.empty() ? root : instanceAt(root, thisPath, 0, walkedSelf);
        if (!self) return nullptr;
        m_expr_evaluator->setThis(self);
        // The document of the model that declares the source, looked at without taking references.
        const ModelDeclaration* owner = assignment->peekOwningModel();
        if (const Document* document = owner ? owner->peekOwningDocument() : nullptr) {
            if (document != m_expr_evaluator->currentDocument())
                m_expr_evaluator->setCurrentDocument(owner->getOwningDocument());
        } else if (sourceDocumentGone(*assignment, owner)) {
            m_expr_evaluator->setCurrentDocumentGone();
        }

        const SortedAssignment::Path& targetPath = assignment->getTargetPath();
        ObjectPtr walkedTarget;
        const ObjectPtr& target = instanceAt(root, targetPath, 1, walkedTarget);
        if (!target) return nullptr;
        // Held, with its name, across the value's host code and the target's setDynamic.
        const NodePtr member = targetPath.back();
        if (!member) return unresolvablePath();
        const std::string& memberName = SortedAssignment::nameOf(member.get());

        // A declaration without a value receives a new instance of its member's model.
        const ExprPtr& expression = assignment->value();
        Any value = expression ? m_expr_evaluator->evalDynamic(expression) : newInstanceOf(member, target);

        if (value.isObject()) adopt(value.asObject(), target, memberName);
        if (value.isUndefined()) {
            if (m_expr_evaluator->metGoneLink()) return nullptr;  // the line is written
            if (!expression && typeGone(member.get())) return unresolvablePath();
            // The path's text is built only when the line is written.
            if (spdlog::should_log(spdlog::level::debug))
                SPDLOG_DEBUG("Failed to evaluate value of assignment to {}", assignment->targetPathAsString());
            continue;
        }
        target->setDynamic(memberName, std::move(value));
    }
    return root;
}

void Evaluator::adopt(const ObjectPtr& value, const ObjectPtr& target, const std::string& member) {
    if (!value || (value->m_model_decl && value->m_model_decl->isConst())) return;
    if (value->m_name.empty()) value->m_name = memberName(target->m_name, member);
    if (value->m_owner.expired()) {
        // Never its own owner, nor the owner of one of its owners.
        if (value == target) return;
        for (ObjectPtr ancestor = target->getOwner(); ancestor; ancestor = ancestor->getOwner())
            if (ancestor == value) return;
        value->m_owner = target;
    }
}

const ObjectPtr& Evaluator::instanceAt(const ObjectPtr& root, const SortedAssignment::Path& path, std::size_t offset,
                                       ObjectPtr& walked) {
    const Node* start = path.empty() ? nullptr : path.peek(0);
    if (start && root && !isConstModel(start) && path.size() <= offset + 1) return root;  // no walk
    walked = walk(root, path, offset);
    return walked;
}

ObjectPtr Evaluator::walk(const ObjectPtr& root, const SortedAssignment::Path& path, std::size_t offset) {
    if (path.empty() || !root) return nullptr;

    // The path starts at a const model's singleton or at the root.
    const Node* start = path.peek(0);
    if (!start) return unresolvablePath();
    const bool fromConst = isConstModel(start);
    ObjectPtr walked = root;
    ModelDeclPtr constModel;  // held for its name
    if (fromConst) {
        constModel = path.front()->asModelDeclaration();
        walked = m_expr_evaluator->createInstance(constModel, nullptr);
        if (!walked) return nullptr;  // an ancestor of the const model is gone
    }
    // What the names of created objects start with: the const model's name, else the root's model's
    // (which the root holds).
    const std::string& startName = fromConst            ? constModel->name()
                                   : root->m_model_decl ? root->m_model_decl->name()
                                                        : root->m_name;

    for (std::size_t i = 1; i + offset < path.size(); ++i) {
        // Held, with its name, across the walked object's getDynamic and setDynamic and the factory.
        const NodePtr segment = path[i];
        if (!segment) return unresolvablePath();
        const std::string& member = SortedAssignment::nameOf(segment.get());
        Any value = walked->getDynamic(member);
        if (!value.isUndefined()) {
            ObjectPtr next = value.asObject();
            if (!next) return unresolvablePath();
            walked = std::move(next);
            continue;
        }
        ModelDeclPtr type = findTypeOfMember(walked, member, m_chain);
        if (!type) return unresolvablePath();
        ObjectPtr created = m_expr_evaluator->createInstance(type, walked);
        if (!created) return nullptr;  // an ancestor of its model is gone
        if (!type->isConst()) {
            created->m_name = pathName(startName, path, i);
            if (created->m_name.empty()) return unresolvablePath();  // a member passed before is gone
        }
        walked->setDynamic(member, Any(created));
        walked = std::move(created);
    }
    return walked;
}

}  // namespace Kelvo::Core
