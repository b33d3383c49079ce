/*
 * Builds call nodes from a receiver and arguments and passes visitors this call; the resolved
 * method comes later through setMethod.
 */
#include "kelvo.nodes/Call.h"

#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

CallPtr Call::create(ExprPtr receiver, const std::vector<ExprPtr>& arguments) {
    CallPtr call(new Call);
    call->m_receiver = std::move(receiver);
    call->m_arguments = arguments;
    return call;
}

void Call::accept(NodeVisitor& visitor) { visitor.visitCall(shared_from_this()); }

}  // namespace Kelvo
