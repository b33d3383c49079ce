#pragma once
// A literal or an identifier: a number, string, boolean or name token, and for an identifier
// the declaration it names.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "kelvo.nodes/Expression.h"

namespace Kelvo {

class Constant : public Expression, public std::enable_shared_from_this<Constant> {
public:
    // The token is also the first and the last token of the expression.
    static ConstantPtr create(const Token& token);

    Token getToken() const { return m_token; }
    // The same token without a copy.
    const Token& token() const { return m_token; }
    // For an identifier, the variable or model declaration it names; empty otherwise.
    NodePtr getBoundNode() const { return m_bound_node.get(); }
    void setBoundNode(NodePtr bound_node) { m_bound_node.set(bound_node); }
    // Whether the bound node was set and is gone.
    bool boundNodeGone() const { return m_bound_node.gone(); }

    // The text of a string constant without its quotes: one character at each end for String,
    // three for MultiLineString; "" for any other kind and for a lexeme too short for its quotes.
    std::string asString() const;

    ConstantPtr asConstant() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

    // What the evaluator read from a Number literal for one static kind. The token never
    // changes, so the reading is kept with the node and a literal evaluated many times is read
    // once; threads evaluating the same tree may share it.
    class NumberReading {
    public:
        enum class Outcome : std::uint8_t { Unread, Number, NoNumber, OutOfRange };
        Outcome outcome() const { return m_outcome.load(std::memory_order_acquire); }
        // The number's bits (a double's or a 64-bit integer's), valid once the outcome is Number.
        std::uint64_t bits() const { return m_bits.load(std::memory_order_relaxed); }
        void keep(Outcome outcome, std::uint64_t bits) {
            m_bits.store(bits, std::memory_order_relaxed);
            m_outcome.store(outcome, std::memory_order_release);
        }

    private:
        std::atomic<Outcome> m_outcome{Outcome::Unread};
        std::atomic<std::uint64_t> m_bits{0};
    };
    NumberReading& readingAsReal() const { return m_readings[0]; }
    NumberReading& readingAsInt() const { return m_readings[1]; }

private:
    Constant() : Expression(NodeType::Constant) {}

    Token m_token;
    mutable NumberReading m_readings[2];  // as Real, as Int
    Link<Node> m_bound_node;
};

}  // namespace Kelvo
