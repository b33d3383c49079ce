#pragma once
// A binary operation: two operands, the operator token and, for non-primitive operands, the
// operator overload the front end chose.

#include <memory>
#include <string>

#include "kelvo.nodes/Expression.h"

namespace Kelvo {

class BinaryOp : public Expression, public std::enable_shared_from_this<BinaryOp> {
public:
    // The first and last tokens stay default: the front end sets them.
    static BinaryOpPtr create(ExprPtr lhs, ExprPtr rhs, const Token& operator_token);

    Token getOperatorToken() const { return m_operator_token; }
    std::string getOpStr() const { return m_operator_token.lexeme; }
    ExprPtr getLhs() const { return m_lhs; }
    ExprPtr getRhs() const { return m_rhs; }
    OpOverloadPtr getOverloadedOperator() const { return m_operator.get(); }
    void setOverloadedOperator(OpOverloadPtr overload) { m_operator.set(overload); }
    // Whether the overload was set and is gone.
    bool overloadedOperatorGone() const { return m_operator.gone(); }

    ~BinaryOp() override { releaseOperands({&m_lhs, &m_rhs}); }

    BinaryOpPtr asBinaryOp() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    BinaryOp() : Expression(NodeType::BinaryOp) {}

    Token m_operator_token;
    ExprPtr m_lhs;
    ExprPtr m_rhs;
    Link<OperatorOverload> m_operator;
};

}  // namespace Kelvo
