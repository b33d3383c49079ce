#pragma once
// A unary operation: the operator token, the operand and, for a non-primitive operand, the
// operator overload the front end chose.

#include <memory>
#include <string>

#include "kelvo.nodes/Expression.h"

namespace Kelvo {

class Unary : public Expression, public std::enable_shared_from_this<Unary> {
public:
    // The first token is the operator, the last the operand's last token (default when the
    // operand is empty).
    static UnaryPtr create(const Token& operator_token, ExprPtr operand);

    Token getOperatorToken() const { return m_operator_token; }
    std::string getOpStr() const { return m_operator_token.lexeme; }
    ExprPtr getOperand() const { return m_operand; }
    void setOperand(ExprPtr operand) { m_operand = std::move(operand); }
    OpOverloadPtr getOverloadedOperator() const { return m_op_overload.get(); }
    void setOverloadedOperator(OpOverloadPtr overload) { m_op_overload.set(overload); }
    // Whether the overload was set and is gone.
    bool overloadedOperatorGone() const { return m_op_overload.gone(); }

    ~Unary() override { releaseOperands({&m_operand}); }

    UnaryPtr asUnary() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    Unary() : Expression(NodeType::Unary) {}

    Token m_operator_token;
    ExprPtr m_operand;
    Link<OperatorOverload> m_op_overload;
};

}  // namespace Kelvo
