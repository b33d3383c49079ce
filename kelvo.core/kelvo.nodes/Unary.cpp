/*
 * Builds a unary node whose token span runs from the operator to the operand's last token, and
 * passes it to the visitor's unary handler.
 */
#include "kelvo.nodes/Unary.h"

#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

UnaryPtr Unary::create(const Token& operator_token, ExprPtr operand) {
    UnaryPtr unary(new Unary);
    unary->m_operator_token = operator_token;
    unary->setFirstToken(operator_token);
    // With a null operand the last token is left at its default, so the span covers only what was
    // set.
    if (operand) unary->setLastToken(operand->getLastToken());
    unary->m_operand = std::move(operand);
    return unary;
}

void Unary::accept(NodeVisitor& visitor) { visitor.visitUnary(shared_from_this()); }

}  // namespace Kelvo
