/*
 * Makes parameter nodes from a name token and the type's name segments; the resolved type is set
 * later through setType.
 */
#include "kelvo.nodes/Parameter.h"

#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

ParamPtr Parameter::create(const Token& name_token, const std::vector<Token>& type_segments) {
    ParamPtr parameter(new Parameter);
    parameter->m_name_token = name_token;
    parameter->m_type_segments = type_segments;
    return parameter;
}

void Parameter::accept(NodeVisitor& visitor) { visitor.visitParameter(shared_from_this()); }

}  // namespace Kelvo
