#include "kelvo.eval/Evaluator.h"

#include <spdlog/spdlog.h>

#include "kelvo.eval/ExpressionEvaluator.h"
#include "kelvo.eval/SortedAssignment.h"
#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/VarAssignment.h"
#include "kelvo.nodes/VarDeclaration.h"

namespace Kelvo::Core {

namespace {

// The declared model of a member of the object's model, searched from the model up its
// ancestors; empty when no variable of that name has a model type.
ModelDeclPtr findTypeOfMember(const ObjectPtr& object, const std::string& member) {
    const ModelDeclPtr model = object->getType();
    if (!model) return nullptr;
    for (const ModelDeclaration* link : model->extendsChain()) {
        for (const NodePtr& node : link->getMembers()) {
            VarDeclPtr variable = node ? node->asVarDeclaration() : nullptr;
            if (!variable || variable->getName() != member) continue;
            const TypePtr type = variable->getType();
            return type ? type->asModelDeclaration() : nullptr;
        }
    }
    return nullptr;
}

bool startsAtConst(const SortedAssignment::Path& path) {
    const Node* front = path.peek(0);
    return front && front->isModelDeclaration() && static_cast<const ModelDeclaration*>(front)->isConst();
}

// The name of an object created on a path: the start's name and the members up to `last`.
std::string pathName(std::string start, const SortedAssignment::Path& path, std::size_t last) {
    for (std::size_t i = 1; i <= last; ++i) start += "." + SortedAssignment::nameOf(path.peek(i));
    return start;
}

std::string rootName(const ObjectPtr& root) {
    return root->getType() ? root->getType()->getName() : root->getName();
}

bool isConstInstance(const ObjectPtr& object) {
    const ModelDeclPtr model = object->getType();
    return model && model->isConst();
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

ObjectPtr Evaluator::evalModel(const ModelDeclPtr& model) {
    if (!model) return nullptr;
    // Each run starts clean and leaves nothing behind, also when an exception ends it.
    struct RunScope {
        ExpressionEvaluator& evaluator;
        explicit RunScope(ExpressionEvaluator& e) : evaluator(e) { evaluator.reset(); }
        ~RunScope() { evaluator.reset(); }
    } run(*m_expr_evaluator);
    const std::vector<SortedAssignmentPtr> assignments = model->getTopologicalSort();
    if (DocPtr document = model->getOwningDocument()) m_expr_evaluator->setCurrentDocument(document);

    // A const model's root is its singleton, which from now on carries the plain model name.
    ObjectPtr root = m_expr_evaluator->createInstance(model, nullptr);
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
        if (const Document* document = owner ? owner->peekOwningDocument() : nullptr;
            document && document != m_expr_evaluator->currentDocument())
            m_expr_evaluator->setCurrentDocument(owner->getOwningDocument());

        const SortedAssignment::Path& targetPath = assignment->getTargetPath();
        ObjectPtr walkedTarget;
        const ObjectPtr& target = instanceAt(root, targetPath, 1, walkedTarget);
        if (!target) return nullptr;
        const std::string& memberName = SortedAssignment::nameOf(targetPath.peek(targetPath.size() - 1));

        // A declaration without a value receives a new instance of its member's model.
        const ExprPtr& expression = assignment->value();
        Any value =
            expression ? m_expr_evaluator->evalDynamic(expression) : newInstanceOf(targetPath.back(), target);

        if (value.isObject()) adopt(value.asObject(), target, memberName);
        if (value.isUndefined()) {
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
    if (!value || isConstInstance(value)) return;
    if (value->m_name.empty()) value->m_name = target->m_name + "." + member;
    if (!value->getOwner()) {
        // Never its own owner, nor the owner of one of its owners.
        for (ObjectPtr ancestor = target; ancestor; ancestor = ancestor->getOwner())
            if (ancestor == value) return;
        value->m_owner = target;
    }
}

const ObjectPtr& Evaluator::instanceAt(const ObjectPtr& root, const SortedAssignment::Path& path, std::size_t offset,
                                       ObjectPtr& walked) {
    if (!path.empty() && root && !startsAtConst(path) && path.size() <= offset + 1) return root;  // no walk
    walked = walk(root, path, offset);
    return walked;
}

ObjectPtr Evaluator::walk(const ObjectPtr& root, const SortedAssignment::Path& path, std::size_t offset) {
    if (path.empty() || !root) return nullptr;

    // The path starts at a const model's singleton or at the root.
    const bool fromConst = startsAtConst(path);
    ObjectPtr walked =
        fromConst ? m_expr_evaluator->createInstance(path.front()->asModelDeclaration(), nullptr) : root;

    for (std::size_t i = 1; i + offset < path.size(); ++i) {
        const std::string& member = SortedAssignment::nameOf(path.peek(i));
        Any value = walked->getDynamic(member);
        if (!value.isUndefined()) {
            ObjectPtr next = value.asObject();
            if (!next) {
                SPDLOG_ERROR("target type not found");
                return nullptr;
            }
            walked = std::move(next);
            continue;
        }
        ModelDeclPtr type = findTypeOfMember(walked, member);
        if (!type) {
            SPDLOG_ERROR("target type not found");
            return nullptr;
        }
        ObjectPtr created = m_expr_evaluator->createInstance(type, walked);
        if (!type->isConst())
            created->m_name =
                pathName(fromConst ? SortedAssignment::nameOf(path.peek(0)) : rootName(root), path, i);
        walked->setDynamic(member, Any(created));
        walked = std::move(created);
    }
    return walked;
}

}  // namespace Kelvo::Core
