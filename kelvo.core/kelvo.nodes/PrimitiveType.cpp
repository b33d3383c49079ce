/*
 * Names the built-in types and decides which of them a value of one may be assigned to.
 */
#include "kelvo.nodes/PrimitiveType.h"

#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

PrimitiveTypePtr PrimitiveType::create(PrimitiveTypeType type_type) {
    return PrimitiveTypePtr(new PrimitiveType(type_type));
}

std::string PrimitiveType::toString() const {
    switch (m_type_type) {
        case PrimitiveTypeType::Real: return "Real";
        case PrimitiveTypeType::Int: return "Int";
        case PrimitiveTypeType::Bool: return "Bool";
        case PrimitiveTypeType::String: return "String";
    }
    // Reached only when the enum holds a value outside the four named ones, such as one cast from
    // an integer.
    return "<Unknown primitive type>";
}

bool PrimitiveType::isAssignableTo(const TypePtr& other) const {
    // Only a target with a primitive view is compared; an empty target is refused.
    const PrimitiveTypePtr target = other ? other->asPrimitiveType() : nullptr;
    if (!target) return false;
    // Example: Int to Real passes, Real to Int does not, Int to Int passes.
    return target->m_type_type == m_type_type ||
           (m_type_type == PrimitiveTypeType::Int && target->m_type_type == PrimitiveTypeType::Real);
}

void PrimitiveType::accept(NodeVisitor& visitor) { visitor.visitPrimitiveType(shared_from_this()); }

}  // namespace Kelvo
