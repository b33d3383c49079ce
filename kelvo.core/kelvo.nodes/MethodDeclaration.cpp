/*
 * Builds method declarations by copying the given tokens, parameters and return-type segments into
 * a new node, and derives the method's key from its owning model's key.
 */
#include "kelvo.nodes/MethodDeclaration.h"

#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/NodeVisitor.h"

namespace Kelvo {

MethodDeclPtr MethodDeclaration::create(const Token& qualifier_token, const Token& name_token,
                                        const std::vector<ParamPtr>& parameters,
                                        const std::vector<Token>& return_type_segments) {
    MethodDeclPtr method(new MethodDeclaration);
    method->m_qualifier_token = qualifier_token;
    method->m_name_token = name_token;
    method->m_parameters = parameters;
    method->m_return_type_segments = return_type_segments;
    return method;
}

std::string MethodDeclaration::toKey() const {
    // The owner is read through a Link, so a method whose model is gone gets the bare name, as one
    // never given an owner does: key Math_Vec3 and name length give Math_Vec3_length.
    const ModelDeclPtr owner = m_owning_model.get();
    return owner ? owner->toKey() + "_" + getName() : getName();
}

void MethodDeclaration::accept(NodeVisitor& visitor) { visitor.visitMethodDeclaration(shared_from_this()); }

}  // namespace Kelvo
