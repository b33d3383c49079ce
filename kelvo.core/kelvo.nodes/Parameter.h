#pragma once
// A parameter of a method or an operator overload: name and type.

#include <memory>
#include <string>
#include <vector>

#include "kelvo.nodes/Type.h"

namespace Kelvo {

class Parameter : public Node, public std::enable_shared_from_this<Parameter> {
public:
    static ParamPtr create(const Token& name_token, const std::vector<Token>& type_segments);

    Token getNameToken() const { return m_name_token; }
    std::string getName() const { return m_name_token.lexeme; }
    const std::vector<Token>& getTypeSegments() const { return m_type_segments; }
    // The resolved type; operator keys are written with it.
    TypePtr getType() const { return m_type.get(); }
    void setType(TypePtr type) { m_type.set(type); }
    // Whether the resolved type was set to a model that is gone.
    bool typeGone() const { return m_type.gone(); }

    ParamPtr asParameter() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    Parameter() : Node(NodeType::Parameter) {}

    Token m_name_token;
    std::vector<Token> m_type_segments;
    TypeLink m_type;
};

}  // namespace Kelvo
