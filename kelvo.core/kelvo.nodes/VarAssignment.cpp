/*
 * Builds an assignment node from copied target segments and a moved value, without setting its
 * token span, declarations or owning model, and passes it to the visitor's assignment handler.
 */
#include "kelvo.nodes/VarAssignment.h"

#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

VarAssignPtr VarAssignment::create(const std::vector<Token>& target_segments, ExprPtr value) {
    VarAssignPtr assignment(new VarAssignment);
    assignment->m_target_segments = target_segments;
    assignment->m_value = std::move(value);
    return assignment;
}

void VarAssignment::accept(NodeVisitor& visitor) { visitor.visitVarAssignment(shared_from_this()); }

}  // namespace Kelvo
