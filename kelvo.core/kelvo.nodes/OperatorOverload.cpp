/*
 * Builds operator overload nodes and derives their registration key from the owning document's
 * names and the resolved types of the parameters. The key can only be written once
 * setOwningDocument has stored the names and each of the first two parameters has a type set, so
 * both must happen before toKey is asked. The same two-operand limit governs toKey and
 * operandTypeGone.
 */
#include "kelvo.nodes/OperatorOverload.h"

#include <algorithm>

#include "kelvo.nodes/Document.h"
#include "kelvo.nodes/NodeVisitor.h"
#include "kelvo.nodes/Parameter.h"
#include "kelvo.nodes/Type.h"

namespace Kelvo {

OpOverloadPtr OperatorOverload::create(const Token& op_token, const std::vector<ParamPtr>& parameters,
                                       const std::vector<Token>& return_type_segments) {
    OpOverloadPtr overload(new OperatorOverload);
    overload->m_op_token = op_token;
    overload->m_parameters = parameters;
    overload->m_return_type_segments = return_type_segments;
    return overload;
}

void OperatorOverload::setOwningDocument(DocPtr owning_document) {
    // The names are kept in a shared pointer of their own, so toKey can still join them once the
    // document link reads empty; a null document clears them.
    m_document_names = owning_document ? owning_document->getNames() : nullptr;
    m_owning_document.set(owning_document);
}

std::string OperatorOverload::toKey() const {
    if (!m_document_names) return std::string();
    // Example: names joining to "Math" and a unary "-" with one Real parameter give
    // "Math::operator_-::Real".
    std::string key = m_document_names->join(0, "::") + "::operator_" + m_op_token.lexeme;
    // Operands after the second are not part of the key.
    const std::size_t operands = std::min<std::size_t>(m_parameters.size(), 2);
    for (std::size_t i = 0; i < operands; ++i) {
        const TypePtr type = m_parameters[i] ? m_parameters[i]->getType() : nullptr;
        // An unresolved or missing operand abandons the whole key instead of writing a partial
        // one.
        if (!type) return std::string();
        key += "::" + type->toString();
    }
    return key;
}

bool OperatorOverload::operandTypeGone() const {
    const std::size_t operands = std::min<std::size_t>(m_parameters.size(), 2);
    for (std::size_t i = 0; i < operands; ++i)
        if (m_parameters[i] && m_parameters[i]->typeGone()) return true;
    return false;
}

void OperatorOverload::accept(NodeVisitor& visitor) { visitor.visitOperatorOverload(shared_from_this()); }

}  // namespace Kelvo
