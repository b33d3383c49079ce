/*
 * Checks when a member access counts as constant: when its member is a const model, or when the
 * chain of receivers leads down to an identifier bound to a const model. Every access is named m
 * and every identifier id, so only the member and the bound node decide the result.
 */
#include "kelvo.nodes/MemberAccess.h"

#include <gtest/gtest.h>

#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/tests/SampleNodes.h"

namespace Kelvo {
namespace {

// A null bound gives an unbound identifier.
ConstantPtr identifier(NodePtr bound) {
    ConstantPtr constant = Constant::create(Samples::name("id"));
    constant->setBoundNode(std::move(bound));
    return constant;
}

MemberAccessPtr access(ExprPtr receiver, NodePtr member) {
    MemberAccessPtr ma = MemberAccess::create(std::move(receiver), Samples::name("m"));
    ma->setMember(std::move(member));
    return ma;
}

TEST(MemberAccess, IsConstFollowsTheChainToAConstModel) {
    const ModelDeclPtr constant_model = Samples::model("Gravity", {}, nullptr, TokenType::Const);
    const ModelDeclPtr plain_model = Samples::model("Body", {});
    const NodePtr field = Samples::variable("v");

    struct Case {
        const char* name;
        MemberAccessPtr expression;
        bool isConst;
    };
    // Without a member the result is false even over a const model, and a plain model as member
    // with no receiver is false. The chain may run through nested accesses, but an inner access
    // without a member breaks it, and a receiver that is neither an access nor a constant gives
    // false.
    const Case cases[] = {
        {"no member", access(identifier(constant_model), nullptr), false},
        {"member is a const model", access(nullptr, constant_model), true},
        {"member is a plain model, no receiver", access(nullptr, plain_model), false},
        {"identifier bound to a const model", access(identifier(constant_model), field), true},
        {"identifier bound to a plain model", access(identifier(plain_model), field), false},
        {"identifier bound to a variable", access(identifier(field), field), false},
        {"unbound identifier", access(identifier(nullptr), field), false},
        {"two levels from a const model", access(access(identifier(constant_model), field), field), true},
        {"two levels from a variable", access(access(identifier(field), field), field), false},
        {"inner access without member", access(access(identifier(constant_model), nullptr), field), false},
        {"receiver neither access nor constant", access(MemberAccess::create(nullptr, Token()), field), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expression->isConst(), c.isConst) << c.name;
}

}  // namespace
}  // namespace Kelvo
