#pragma once
// A method call: the callee expression, the method the front end resolved and the arguments.

#include <memory>
#include <vector>

#include "kelvo.nodes/Expression.h"

namespace Kelvo {

class Call : public Expression, public std::enable_shared_from_this<Call> {
public:
    // The first and last tokens stay default: the front end sets them.
    static CallPtr create(ExprPtr receiver, const std::vector<ExprPtr>& arguments);

    // For an instance method it yields the object called on; a static call does not evaluate it.
    ExprPtr getReceiver() const { return m_receiver; }
    void setReceiver(ExprPtr receiver) { m_receiver = std::move(receiver); }
    MethodDeclPtr getMethod() const { return m_method.get(); }
    void setMethod(MethodDeclPtr method) { m_method.set(method); }
    // Whether the resolved method was set and is gone.
    bool methodGone() const { return m_method.gone(); }
    const std::vector<ExprPtr>& getArguments() const { return m_arguments; }
    void appendToArguments(ExprPtr argument) { m_arguments.push_back(std::move(argument)); }

    ~Call() override { releaseOperands({&m_receiver}, &m_arguments); }

    CallPtr asCall() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    Call() : Expression(NodeType::Call) {}

    ExprPtr m_receiver;
    Link<MethodDeclaration> m_method;
    std::vector<ExprPtr> m_arguments;
};

}  // namespace Kelvo
