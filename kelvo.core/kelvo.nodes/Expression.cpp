#include "kelvo.nodes/Expression.h"

namespace Kelvo {

void Expression::releaseOperands(std::initializer_list<ExprPtr*> operands, std::vector<ExprPtr>* more) {
    // The outermost release keeps the work list; the releases that its drops set off only add
    // to it, so the destructors run one after another instead of one inside the other.
    static thread_local std::vector<ExprPtr>* pending = nullptr;
    std::vector<ExprPtr> work;
    std::vector<ExprPtr>& list = pending ? *pending : work;
    for (ExprPtr* operand : operands)
        if (*operand) list.push_back(std::move(*operand));
    if (more)
        for (ExprPtr& operand : *more)
            if (operand) list.push_back(std::move(operand));
    if (pending) return;
    pending = &work;
    while (!work.empty()) {
        ExprPtr last = std::move(work.back());
        work.pop_back();
        last.reset();  // may append its own operands to the work list
    }
    pending = nullptr;
}

}  // namespace Kelvo
