#pragma once
// The base of the expression nodes: the first and last token of the expression's text (where
// the evaluator places its error records) and the type the front end resolved.

#include <utility>

#include "kelvo.nodes/Node.h"

namespace Kelvo {

class Expression : public Node {
public:
    Token getFirstToken() const { return m_first_token; }
    void setFirstToken(const Token& token) { m_first_token = token; }
    Token getLastToken() const { return m_last_token; }
    void setLastToken(const Token& token) { m_last_token = token; }
    TypePtr getType() const { return m_type; }
    void setType(TypePtr type) { m_type = std::move(type); }

protected:
    explicit Expression(NodeType node_type) : Node(node_type) {}

private:
    Token m_first_token;
    Token m_last_token;
    TypePtr m_type;
};

}  // namespace Kelvo
