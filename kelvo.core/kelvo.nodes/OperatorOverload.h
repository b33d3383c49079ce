#pragma once
// An operator defined for model types at document level. Its key names the implementation a
// bundle registers: "Math::operator_*::Math.Quat::Real".

#include <memory>
#include <string>
#include <vector>

#include "kelvo.nodes/DocumentNames.h"
#include "kelvo.nodes/Type.h"

namespace Kelvo {

class OperatorOverload : public Node, public std::enable_shared_from_this<OperatorOverload> {
public:
    // One parameter for a unary operator, two for a binary one, in operand order.
    static OpOverloadPtr create(const Token& op_token, const std::vector<ParamPtr>& parameters,
                                const std::vector<Token>& return_type_segments);

    // Its lexeme is the operator symbol ("+", "-", "*", "/").
    Token getOpToken() const { return m_op_token; }
    const std::vector<ParamPtr>& getParameters() const { return m_parameters; }
    void appendToParameters(ParamPtr parameter) { m_parameters.push_back(std::move(parameter)); }
    const std::vector<Token>& getReturnTypeSegments() const { return m_return_type_segments; }
    TypePtr getReturnType() const { return m_return_type.get(); }
    void setReturnType(TypePtr return_type) { m_return_type.set(return_type); }
    // Whether the return type was set to a declaration that is gone.
    bool returnTypeGone() const { return m_return_type.gone(); }
    DocPtr getOwningDocument() const { return m_owning_document.get(); }
    // Also keeps the document's names, so that the key outlives the document.
    void setOwningDocument(DocPtr owning_document);

    // The owning document's namespace joined by "::", "::operator_", the symbol, then "::" and
    // the type name of each of the first two operands. An empty namespace still leaves the
    // leading "::". Empty, so that no registration matches, without an owning document or when
    // one of the first two operands lacks its parameter or resolved type.
    std::string toKey() const;
    // Whether the type of one of the first two operands was set and is gone, so that the key
    // cannot be written.
    bool operandTypeGone() const;

    OpOverloadPtr asOperatorOverload() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    OperatorOverload() : Node(NodeType::OperatorOverload) {}

    Token m_op_token;
    std::vector<ParamPtr> m_parameters;
    std::vector<Token> m_return_type_segments;
    TypeLink m_return_type;
    Link<Document> m_owning_document;
    std::shared_ptr<const DocumentNames> m_document_names;  // empty without an owning document
};

}  // namespace Kelvo
