#pragma once
// The host's entry point to evaluation: turns a model declaration, with the sorted assignments
// its front end computed, into a live object graph. Objects are named after their paths
// ("Robot.base.joint") and owned by the object whose member first received them. The graph is
// returned uninitialised: the caller triggers initialisation.

#include <cstddef>
#include <memory>
#include <vector>

#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.nodes/NodesForward.h"
#include "kelvo.nodes/SortedAssignment.h"
#include "kelvo.runtime/Export.h"
#include "kelvo.runtime/Object.h"

namespace Kelvo::Core {

class ExpressionEvaluator;

class KELVO_EXPORT Evaluator {
public:
    Evaluator(std::shared_ptr<EvaluatorContext> context, std::shared_ptr<ErrorReporter> error_reporter);
    virtual ~Evaluator();

    // The root object, or an empty pointer when a path of the model cannot be resolved, or when
    // the evaluation follows a link of the tree that was set and whose node is gone (an extends,
    // a resolved type, member, method or overload, a bound node: each dropped with its document),
    // since it could not give what the tree describes; either logs "target type not found". A
    // link never set means "not set" as before. Host code that the evaluation calls (a factory, a
    // static method, an operator, a host class's getDynamic, setDynamic or callDynamic) may let go
    // of a document the tree links to: the evaluation holds what it read across each such call
    // and completes on it, or ends as above where it follows a link again whose node is gone by
    // then. Problems in expressions are reported as error records and skip their assignment.
    // Exceptions are not caught: the std::runtime_error of a dynamic value read as the wrong kind
    // (for example "Any does not represent a Real" for a vector assigned to a real field), and
    // whatever a registered method throws, end the evaluation and reach the caller unchanged.
    // Re-entry: that host code may call evalModel again on this evaluator (a nested run, to any
    // depth). The nested run works on state of its own, as a first run would, and shares only the
    // const models' instances; when it ends, with a root, with error records in the shared
    // reporter or by an exception, the outer run's operands, current object, current document and
    // cached registry answers are back exactly as they were, and it goes on as without the nested
    // run. Each run counts its expression depth (kMaxDepth) from zero: the stack that nested runs
    // take adds up, as any recursion of the host's own does.
    ObjectPtr evalModel(const ModelDeclPtr& model);

private:
    // The object at the end of the path without its last `offset` nodes, creating missing
    // objects on the way; empty when a member along the path has no model type or a node of the
    // path is gone. Either `root`
    // or `walked`, which keeps the object the walk reached: no reference is taken for a path
    // that ends at the root.
    const ObjectPtr& instanceAt(const ObjectPtr& root, const SortedAssignment::Path& path, std::size_t offset,
                                ObjectPtr& walked);
    ObjectPtr walk(const ObjectPtr& root, const SortedAssignment::Path& path, std::size_t offset);
    // A new instance of the member's model type, owned by `owner`; Undefined without a type.
    Any newInstanceOf(const NodePtr& member, const ObjectPtr& owner);
    // Names and owns an object stored under a member, unless it already has a name or owner.
    static void adopt(const ObjectPtr& value, const ObjectPtr& target, const std::string& member);

    std::shared_ptr<EvaluatorContext> m_context;
    std::shared_ptr<ErrorReporter> m_error_reporter;
    std::shared_ptr<ExpressionEvaluator> m_expr_evaluator;
    std::vector<const ModelDeclaration*> m_chain;  // scratch of the member type search
};

}  // namespace Kelvo::Core
