/*
 * Builds a variable declaration from its name, modifier, qualifier and type tokens as written and
 * a moved value. The resolved type, owning model and owning document stay unset here and are
 * filled in only through their setters. accept passes the node to the visitor's variable handler.
 */
#include "kelvo.nodes/VarDeclaration.h"

#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

VarDeclPtr VarDeclaration::create(const Token& name_token, const Token& type_modifier, const Token& type_qualifier,
                                  const std::vector<Token>& type_segments, ExprPtr value) {
    VarDeclPtr variable(new VarDeclaration);
    variable->m_name_token = name_token;
    variable->m_type_modifier = type_modifier;
    variable->m_type_qualifier = type_qualifier;
    variable->m_type_segments = type_segments;
    variable->m_value = std::move(value);
    return variable;
}

void VarDeclaration::accept(NodeVisitor& visitor) { visitor.visitVarDeclaration(shared_from_this()); }

}  // namespace Kelvo
