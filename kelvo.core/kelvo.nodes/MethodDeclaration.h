#pragma once
// A method of a model. It is a Type only for its name and key: isType() is false and asType()
// empty for it, and nothing is assignable to it.

#include <memory>
#include <string>
#include <vector>

#include "kelvo.nodes/Type.h"

namespace Kelvo {

class MethodDeclaration : public Type, public std::enable_shared_from_this<MethodDeclaration> {
public:
    static MethodDeclPtr create(const Token& qualifier_token, const Token& name_token,
                                const std::vector<ParamPtr>& parameters,
                                const std::vector<Token>& return_type_segments);

    Token getQualifierToken() const { return m_qualifier_token; }
    Token getNameToken() const { return m_name_token; }
    std::string getName() const { return m_name_token.lexeme; }
    bool isStatic() const { return m_qualifier_token.type == TokenType::Static; }

    const std::vector<ParamPtr>& getParameters() const { return m_parameters; }
    void appendToParameters(ParamPtr parameter) { m_parameters.push_back(std::move(parameter)); }
    const std::vector<Token>& getReturnTypeSegments() const { return m_return_type_segments; }
    TypePtr getReturnType() const { return m_return_type.get(); }
    void setReturnType(TypePtr return_type) { m_return_type.set(return_type); }
    // Whether the return type was set to a declaration that is gone.
    bool returnTypeGone() const { return m_return_type.gone(); }

    ModelDeclPtr getOwningModel() const { return m_owning_model.get(); }
    void setOwningModel(ModelDeclPtr owning_model) { m_owning_model.set(owning_model); }
    // Whether the owning model was set and is gone.
    bool owningModelGone() const { return m_owning_model.gone(); }

    MethodDeclPtr asMethodDeclaration() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;
    // The method's name.
    std::string toString() const override { return getName(); }
    // The owning model's key, "_" and the name (Math_Vec3_length); the bare name without owning
    // model. It names the method; static methods are registered under another key.
    std::string toKey() const override;
    bool isAssignableTo(const TypePtr&) const override { return false; }

private:
    MethodDeclaration() : Type(NodeType::MethodDeclaration) {}

    Token m_qualifier_token;
    Token m_name_token;
    std::vector<ParamPtr> m_parameters;
    std::vector<Token> m_return_type_segments;
    TypeLink m_return_type;
    Link<ModelDeclaration> m_owning_model;
};

}  // namespace Kelvo
