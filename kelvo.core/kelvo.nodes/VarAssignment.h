#pragma once
// An assignment written in a model: the assigned path (a.b.c, one token per segment) and its value.

#include <memory>
#include <string>
#include <vector>

#include "kelvo.nodes/Node.h"

namespace Kelvo {

class VarAssignment : public Node, public std::enable_shared_from_this<VarAssignment> {
public:
    static VarAssignPtr create(const std::vector<Token>& target_segments, ExprPtr value);

    const std::vector<Token>& getTargetSegments() const { return m_target_segments; }
    std::string targetSegmentsAsString() const { return segmentsAsString(m_target_segments); }
    ExprPtr getValue() const { return m_value; }

    // Declarations the front end attaches; stored, not interpreted. The list owns them: a
    // declaration owns nothing that could lead back to this assignment.
    const std::vector<VarDeclPtr>& getType() const { return m_type; }
    void setType(const std::vector<VarDeclPtr>& type) { m_type = type; }

    ModelDeclPtr getOwningModel() const { return m_owning_model.get(); }
    const ModelDeclaration* peekOwningModel() const { return m_owning_model.peek(); }
    // Whether the owning model was set and is gone.
    bool owningModelGone() const { return m_owning_model.gone(); }
    void setOwningModel(ModelDeclPtr owning_model) { m_owning_model.set(owning_model); }

    VarAssignPtr asVarAssignment() override { return shared_from_this(); }
    void accept(NodeVisitor& visitor) override;

private:
    VarAssignment() : Node(NodeType::VarAssignment) {}

    std::vector<Token> m_target_segments;
    std::vector<VarDeclPtr> m_type;
    ExprPtr m_value;
    Link<ModelDeclaration> m_owning_model;
};

}  // namespace Kelvo
