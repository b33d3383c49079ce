#pragma once
// receiver.member: the member's name token, the member the front end resolved (a variable,
// method or model declaration) and the receiver expression.

#include <memory>

#include "kelvo.nodes/Expression.h"

namespace Kelvo {

class MemberAccess : public Expression, public std::enable_shared_from_this<MemberAccess> {
public:
    // The first and last tokens stay default: the front end sets them.
    static MemberAccessPtr create(ExprPtr receiver, const Token& member_token);

    Token getMemberToken() const { return m_member_token; }
    NodePtr getMember() const { return m_member.get(); }
    void setMember(NodePtr member) { m_member.set(member); }
    // Whether the resolved member was set and is gone.
    bool memberGone() const { return m_member.gone(); }
    ExprPtr getReceiver() const { return m_receiver; }
    void setReceiver(ExprPtr receiver) { m_receiver = std::move(receiver); }

    // Whether the access denotes something constant: its member is a const model, or the chain
    // of accesses starts at an identifier naming a const model. False without a member.
    bool isConst() const;

    ~MemberAccess() override { releaseOperands({&m_receiver}); }

    MemberAccessPtr asMemberAccess() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    MemberAccess() : Expression(NodeType::MemberAccess) {}

    Token m_member_token;
    Link<Node> m_member;
    ExprPtr m_receiver;
};

}  // namespace Kelvo
