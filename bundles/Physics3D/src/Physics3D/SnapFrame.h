#pragma once
// What mate snapping works on during one run: a frame per collected body or system, which keeps
// the record of why it is fixed, and the state of each usable mate. Both are held by shared
// pointers and let go of the model with the run; a frame writes into the model only through
// updateTransform.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "Physics3D/AffineTransform.h"
#include "Physics3D/Charges/MateConnector.h"
#include "Physics3D/Interactions/Mate.h"
#include "Physics3D/Transform.h"

namespace Physics3D {

enum class SnapConstraintType : std::int32_t {
    Unconstrained = 0,  // a free frame
    Mate = 1,           // placed by a mate
    Forced = 2,         // left where the model puts it
};

// Why a frame is fixed.
struct SnapConstraint {
    explicit SnapConstraint(SnapConstraintType t) : type(t) {}
    SnapConstraintType type;
};

// The frame of one body or system: its placement in the frame of the nearest enclosing body or
// system (its parent), read from and written to the model's own Transform object.
class SnapFrame {
public:
    // A frame without transform (a body without kinematics, a system without local transform)
    // stands at the identity; the snapper keeps it fixed.
    explicit SnapFrame(std::shared_ptr<Transform> transform);

    const std::shared_ptr<SnapFrame>& getParent() const { return m_parent; }
    void setParent(std::shared_ptr<SnapFrame> parent) { m_parent = std::move(parent); }
    const std::shared_ptr<Transform>& getTransform() const { return m_transform; }

    // The model left the frame at the identity: position empty or exactly (0, 0, 0) and rotation
    // empty or exactly (0, 0, 0, 1). Computed once, when the frame is made.
    bool isDefault() const { return m_is_default; }
    bool isKinematicallyControlled() const { return m_is_kinematically_controlled; }
    void setIsKinematicallyControlled() { m_is_kinematically_controlled = true; }

    // Why the snapper fixed the frame during the current run: Unconstrained while it is free.
    // Kept with the frame, which the run visits anyway, rather than in a table of its own.
    SnapConstraintType getConstraint() const { return m_constraint.type; }
    bool isFree() const { return m_constraint.type == SnapConstraintType::Unconstrained; }
    void setConstraint(SnapConstraintType type) { m_constraint = SnapConstraint(type); }

    // The frame's place in the snapper's collection order (0 for the first frame collected), so
    // that tables by frame can be plain arrays.
    std::size_t getIndex() const { return m_index; }
    void setIndex(std::size_t index) { m_index = index; }

    // The number of ancestors, once calculateDepth ran after all parents were linked.
    std::int32_t getDepth() const { return m_depth; }
    // Each frame's depth is worked out once, from the nearest ancestor that already knows its own.
    void calculateDepth();

    // X_ancestor_this: this frame's placement in not_including, composed outwards from this
    // frame's own transform. When not_including is no ancestor, every ancestor is composed, the
    // top's own transform included; not_including == this gives the identity.
    AffineTransform reduceTo(const std::shared_ptr<SnapFrame>& not_including) const;
    // X_this_ancestor: the inverse of reduceTo(not_including).
    AffineTransform reduceInverseTo(const std::shared_ptr<SnapFrame>& not_including) const;

    // Writes a solved placement into the model transform as new objects ("position", then
    // "rotation"). The frame's own flags stay as they are.
    void updateTransform(const AffineTransform& transform);

private:
    // This frame's own placement in its parent, read afresh from the model.
    AffineTransform placement() const;

    std::shared_ptr<SnapFrame> m_parent;
    std::shared_ptr<Transform> m_transform;
    bool m_is_default;
    bool m_is_kinematically_controlled = false;
    SnapConstraint m_constraint{SnapConstraintType::Unconstrained};
    std::size_t m_index = 0;
    std::int32_t m_depth = 0;
    bool m_depth_known = false;
};

// The snapping state of one usable mate.
struct SnapMate {
    explicit SnapMate(std::shared_ptr<Interactions::Mate> m) : mate(std::move(m)) {}

    // What placing a frame reads comes first, in as few cache lines as it takes.
    bool is_used = false;                        // it placed a frame and takes no further part
    std::shared_ptr<SnapFrame> common_ancestor;  // of the two connectors' frames
    // The frames of the mate's first two charges, found once the frames are linked (empty where a
    // connector has none).
    std::array<std::shared_ptr<SnapFrame>, 2> frames;
    // What placing a frame reads of the mate and its connectors, read with them while they are
    // at hand: a run changes none of it, and a large model is then not visited again for it.
    // The kinds are snapKindsOf's; `angle` is a hinge's or cylindrical's initial angle and
    // `distance` a prismatic's or cylindrical's position.
    unsigned kinds = 0;
    double angle = 0;
    double distance = 0;
    struct Connector {
        const Kelvo::Core::Object* owner = nullptr;  // the connector's direct owner, as identity only
        Math::Plain::Vec3 position, main_axis, normal;
    };
    std::array<Connector, 2> read;

    std::shared_ptr<SnapFrame> force_candidate;  // the frame to fix if the current pass gets stuck
    std::shared_ptr<Interactions::Mate> mate;
    // The mate's first two charges, read once when the mate is accepted.
    std::array<std::shared_ptr<Charges::MateConnector>, 2> connectors;
};

// The side whose free frame a mate can move, by the numbers of free frames its two searches
// found: the one with exactly one free frame, when the other side has none.
inline std::optional<int> movableSide(std::size_t free0, std::size_t free1) {
    if (free0 == 1 && free1 == 0) return 0;
    if (free0 == 0 && free1 == 1) return 1;
    return std::nullopt;
}

// The lowest frame that is a or b or an ancestor of both; empty when either is empty or they lie
// in different trees. The depths must have been calculated.
std::shared_ptr<SnapFrame> findCommonAncestor(const std::shared_ptr<SnapFrame>& a, const std::shared_ptr<SnapFrame>& b);

}  // namespace Physics3D
