#pragma once
// A literal or an identifier: a number, string, boolean or name token, and for an identifier
// the declaration it names.

#include <memory>
#include <string>

#include "kelvo.nodes/Expression.h"

namespace Kelvo {

class Constant : public Expression, public std::enable_shared_from_this<Constant> {
public:
    // The token is also the first and the last token of the expression.
    static ConstantPtr create(const Token& token);

    Token getToken() const { return m_token; }
    // For an identifier, the variable or model declaration it names; empty otherwise.
    NodePtr getBoundNode() const { return m_bound_node.get(); }
    void setBoundNode(NodePtr bound_node) { m_bound_node.set(bound_node); }

    // The text of a string constant without its quotes: one character at each end for String,
    // three for MultiLineString; "" for any other kind and for a lexeme too short for its quotes.
    std::string asString() const;

    ConstantPtr asConstant() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    Constant() : Expression(NodeType::Constant) {}

    Token m_token;
    Link<Node> m_bound_node;
};

}  // namespace Kelvo
