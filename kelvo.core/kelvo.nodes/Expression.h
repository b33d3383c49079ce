#pragma once
// The base of the expression nodes: the first and last token of the expression's text (where
// the evaluator places its error records) and the type the front end resolved.

#include <initializer_list>
#include <utility>
#include <vector>

#include "kelvo.nodes/Type.h"

namespace Kelvo {

class Expression : public Node {
public:
    Token getFirstToken() const { return m_first_token; }
    void setFirstToken(const Token& token) { m_first_token = token; }
    Token getLastToken() const { return m_last_token; }
    void setLastToken(const Token& token) { m_last_token = token; }
    TypePtr getType() const { return m_type.get(); }
    // The resolved type when it is a primitive type, without taking a reference; else null.
    const Type* primitiveType() const { return m_type.primitive(); }
    void setType(TypePtr type) { m_type.set(type); }
    // Whether the resolved type was set to a declaration that is gone.
    bool typeGone() const { return m_type.gone(); }

protected:
    explicit Expression(NodeType node_type) : Node(node_type) {}

    // Drops the operands an expression owns without recursing once per level, so that freeing a
    // deeply nested expression takes no more stack than freeing a flat one. Each concrete
    // expression calls it from its destructor.
    static void releaseOperands(std::initializer_list<ExprPtr*> operands, std::vector<ExprPtr>* more = nullptr);

private:
    Token m_first_token;
    Token m_last_token;
    TypeLink m_type;
};

}  // namespace Kelvo
