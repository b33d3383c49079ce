#pragma once
// An annotation of a model: a name and an optional value, with tests for the constant values
// that annotations usually carry.

#include <memory>
#include <string>

#include "kelvo.nodes/Node.h"

namespace Kelvo {

class Annotation : public Node, public std::enable_shared_from_this<Annotation> {
public:
    static AnnotationPtr create(Token identifier, ExprPtr value);

    Token getIdentifier() const { return m_identifier; }
    ExprPtr getValue() const { return m_value; }
    ModelDeclPtr getOwningModel() const { return m_owning_model.get(); }
    void setOwningModel(ModelDeclPtr owning_model) { m_owning_model.set(owning_model); }

    // Each test is false unless the value is a constant of the tested token kind.
    bool isTrue() const;
    bool isFalse() const;
    // A String constant whose text inside the quotes equals `value` exactly.
    bool isString(const std::string& value) const;
    // The same, comparing ASCII letters case-insensitively; every other byte compares as is.
    bool isStringCaseInsensitive(const std::string& value) const;

    AnnotationPtr asAnnotation() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    Annotation() : Node(NodeType::Annotation) {}

    // The token of the constant value; kind Uninitialized when the value is no constant.
    Token constantToken() const;

    Token m_identifier;
    ExprPtr m_value;
    Link<ModelDeclaration> m_owning_model;
};

}  // namespace Kelvo
