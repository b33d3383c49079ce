#pragma once
// An array literal: the element expressions in source order.

#include <memory>
#include <vector>

#include "kelvo.nodes/Expression.h"

namespace Kelvo {

class Array : public Expression, public std::enable_shared_from_this<Array> {
public:
    // The brackets become the first and the last token.
    static ArrayPtr create(const std::vector<ExprPtr>& elements, const Token& left_bracket, const Token& right_bracket);

    const std::vector<ExprPtr>& getElements() const { return m_elements; }
    void appendToElements(ExprPtr element) { m_elements.push_back(std::move(element)); }

    ~Array() override { releaseOperands({}, &m_elements); }

    ArrayPtr asArray() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    Array() : Expression(NodeType::Array) {}

    std::vector<ExprPtr> m_elements;
};

}  // namespace Kelvo
