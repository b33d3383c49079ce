#pragma once
// One entry of a model's ordered assignment list: which member of which object receives which
// expression, and in which object's context the expression is evaluated. The front end computes
// the entries and their order; the model evaluator walks them.
//
// A path is a list of declaration nodes: the model declaration where it starts, then one
// member per level (normally variable declarations). While the entry is in the sorted list of
// the model its path starts at, that first segment refers to the model without owning it
// (release rule of kelvo.nodes/Node.h): a copy of such a path is valid while the model lives, and
// an entry that outlives the model finds an empty first segment.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelvo.nodes/Node.h"

namespace Kelvo {

class SortedAssignment : public std::enable_shared_from_this<SortedAssignment> {
public:
    // Paths copied; value and source moved in; nothing is derived from the arguments.
    static SortedAssignmentPtr create(const std::vector<NodePtr>& this_path, const std::vector<NodePtr>& target_path,
                                      std::int64_t degree, std::int64_t depth, std::int64_t depth_of_first_becomes,
                                      bool valid, ExprPtr value, NodePtr source);

    // The object that "this" denotes while the value is evaluated; empty means the root.
    const std::vector<NodePtr>& getThisPath() const { return m_this_path; }
    // The assigned member: its last segment is the assigned variable.
    const std::vector<NodePtr>& getTargetPath() const { return m_target_path; }

    // Bookkeeping of the sorter; nothing in the evaluator reads it.
    std::int64_t getDegree() const { return m_degree; }
    void updateDegree(std::int64_t delta) { m_degree += delta; }
    std::int64_t getDepth() const { return m_depth; }
    void setDepth(std::int64_t depth) { m_depth = depth; }
    std::int64_t getDepthOfFirstBecomes() const { return m_depth_of_first_becomes; }
    void setDepthOfFirstBecomes(std::int64_t depth) { m_depth_of_first_becomes = depth; }

    // The evaluator skips an invalid entry.
    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }
    // Empty: the target receives a new instance of its variable's model type.
    ExprPtr getValue() const { return m_value; }
    // The same without taking a reference.
    const ExprPtr& value() const { return m_value; }
    void setValue(ExprPtr value) { m_value = std::move(value); }
    // The variable declaration or assignment the entry was made from.
    NodePtr getSource() const { return m_source.get(); }
    void setSource(NodePtr source) { m_source.set(source); }

    // Path comparisons, position by position. Two segments match when their kinds agree and,
    // for variable and model declarations, their names agree (never identity); an empty
    // segment matches nothing.
    // Same length and every position matches.
    static bool samePathAs(const std::vector<NodePtr>& left, const std::vector<NodePtr>& right);
    // `left` equals `right` or is a prefix of it.
    static bool shadows(const std::vector<NodePtr>& left, const std::vector<NodePtr>& right);
    // `right` equals `left` or is a prefix of it.
    static bool shadowedBy(const std::vector<NodePtr>& left, const std::vector<NodePtr>& right);
    // The same with this entry's target path as `left`.
    bool samePathAs(const std::vector<NodePtr>& path) const { return samePathAs(m_target_path, path); }
    bool shadows(const std::vector<NodePtr>& path) const { return shadows(m_target_path, path); }
    bool shadowedBy(const std::vector<NodePtr>& path) const { return shadowedBy(m_target_path, path); }

    // The model owning the source variable declaration or assignment; empty for any other source.
    ModelDeclPtr getOwningModel() const;
    // The same, read without taking references (the tree does not change while it is evaluated).
    const ModelDeclaration* peekOwningModel() const;

    // Segment names joined by "." (M.a.b); a segment that is no variable or model declaration
    // reads "<Invalid path segment type>".
    std::string targetPathAsString() const { return targetPathAsString(m_target_path); }
    static std::string targetPathAsString(const std::vector<NodePtr>& path);

    // resolveTypeOrNull of the target path's last segment, or of the segment at `index`; empty
    // for an empty path or an index past its end.
    TypePtr getLastType() const;
    TypePtr getType(std::size_t index) const;

    // A variable's resolved type, a model declaration as its own type; empty for anything else.
    static TypePtr resolveTypeOrNull(const NodePtr& node);
    // A variable's or a model's name; "<invalid target>" for anything else.
    static std::string resolveName(const NodePtr& node) { return nameOf(node.get()); }
    // The same without a copy: valid while the node lives and keeps its name.
    static const std::string& nameOf(const Node* node);

    // Called by the model whose sorted list takes the entry in, gives it back, or is destroyed:
    // the paths starting at `model` refer to it, hold it again, or lose it.
    void referToStart(const Node* model) {
        forEachStartAt(model, [&](NodePtr& start) { start = NodePtr(NodePtr(), start.get()); });
    }
    void holdStart(const NodePtr& model) {
        forEachStartAt(model.get(), [&](NodePtr& start) { start = model; });
    }
    void forgetStart(const Node* model) {
        forEachStartAt(model, [](NodePtr& start) { start.reset(); });
    }

private:
    SortedAssignment() = default;

    template <typename Change>
    void forEachStartAt(const Node* model, Change change) {
        for (std::vector<NodePtr>* path : {&m_this_path, &m_target_path})
            if (!path->empty() && path->front().get() == model) change(path->front());
    }

    std::vector<NodePtr> m_this_path;
    std::vector<NodePtr> m_target_path;
    std::int64_t m_degree = 0;
    std::int64_t m_depth = 0;
    std::int64_t m_depth_of_first_becomes = 0;
    bool m_valid = true;
    ExprPtr m_value;
    Link<Node> m_source;
};

}  // namespace Kelvo
