/*
 * Builds binary operation nodes from two operands and an operator token, and passes each visitor
 * this operation.
 */
#include "kelvo.nodes/BinaryOp.h"

#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

// The overload link is not set here; only setOverloadedOperator fills it.
BinaryOpPtr BinaryOp::create(ExprPtr lhs, ExprPtr rhs, const Token& operator_token) {
    BinaryOpPtr operation(new BinaryOp);
    operation->m_lhs = std::move(lhs);
    operation->m_rhs = std::move(rhs);
    operation->m_operator_token = operator_token;
    return operation;
}

void BinaryOp::accept(NodeVisitor& visitor) { visitor.visitBinaryOp(shared_from_this()); }

}  // namespace Kelvo
