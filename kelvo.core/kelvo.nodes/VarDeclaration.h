#pragma once
// A variable declared in a model or at document level: name, type as written and resolved,
// and an optional value.

#include <memory>
#include <string>
#include <vector>

#include "kelvo.nodes/Type.h"

namespace Kelvo {

class VarDeclaration : public Node, public std::enable_shared_from_this<VarDeclaration> {
public:
    static VarDeclPtr create(const Token& name_token, const Token& type_modifier, const Token& type_qualifier,
                             const std::vector<Token>& type_segments, ExprPtr value);

    Token getNameToken() const { return m_name_token; }
    std::string getName() const { return m_name_token.lexeme; }
    // The same name without a copy.
    const std::string& name() const { return m_name_token.lexeme; }
    // Renames the variable; the name token keeps its kind, line and column.
    void setName(const std::string& name) { m_name_token.lexeme = name; }

    // The modifier is stored as written and not interpreted.
    Token getTypeModifier() const { return m_type_modifier; }
    Token getTypeQualifier() const { return m_type_qualifier; }
    bool isExternal() const { return m_type_qualifier.type == TokenType::External; }
    const std::vector<Token>& getTypeSegments() const { return m_type_segments; }
    std::string typeSegmentsAsString() const { return segmentsAsString(m_type_segments); }

    ExprPtr getValue() const { return m_value; }
    void setValue(ExprPtr value) { m_value = std::move(value); }
    // The resolved model or primitive type.
    TypePtr getType() const { return m_type.get(); }
    void setType(TypePtr type) { m_type.set(type); }
    // Whether the resolved type was set to a model that is gone.
    bool typeGone() const { return m_type.gone(); }

    ModelDeclPtr getOwningModel() const { return m_owning_model.get(); }
    const ModelDeclaration* peekOwningModel() const { return m_owning_model.peek(); }
    // Whether the owning model was set and is gone.
    bool owningModelGone() const { return m_owning_model.gone(); }
    // Whether it is a model's variable (its owning model was set), also when that model is gone
    // since; a variable declared at document level has no owning model.
    bool belongsToModel() const { return m_owning_model.wasSet(); }
    void setOwningModel(ModelDeclPtr owning_model) { m_owning_model.set(owning_model); }
    DocPtr getOwningDocument() const { return m_owning_document.get(); }
    void setOwningDocument(DocPtr owning_document) { m_owning_document.set(owning_document); }

    VarDeclPtr asVarDeclaration() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    VarDeclaration() : Node(NodeType::VarDeclaration) {}

    Token m_name_token;
    Token m_type_modifier;
    Token m_type_qualifier;
    std::vector<Token> m_type_segments;
    ExprPtr m_value;
    TypeLink m_type;
    Link<ModelDeclaration> m_owning_model;
    Link<Document> m_owning_document;
};

}  // namespace Kelvo
