#pragma once
// Mate snapping: places the bodies and subsystems of a model that the model evaluator built, so
// that the two connectors of every mate line up.
//
// The snapper makes a frame for every body and system it collects from the target system's
// single-object fields (and those of the systems beneath it), linked through the owner chain.
// Frames the model already placed, kinematically controlled bodies and the top stay where they
// are; every other frame is free until a mate whose connectors have exactly one free frame
// between them places it. When no mate can move a frame without a choice, the first mate that
// still sees free frames has its lowest one fixed ("forced"), and the search goes on.

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

#include "Physics3D/Bodies/RigidBody.h"
#include "Physics3D/Charges/MateConnector.h"
#include "Physics3D/Interactions/Mate.h"
#include "Physics3D/SnapFrame.h"
#include "Physics3D/SnapKinds.h"
#include "Physics3D/System.h"

namespace Physics3D {

class Snap {
public:
    // How the main loop finds the next mate to apply. Both roads place the same frames, in the
    // same order, with the same transforms, and write the same lines but "Candidates for".
    enum class Road {
        Automatic,   // PassByPass while the default logger writes trace lines, else Indexed
        PassByPass,  // searches every unused mate on every pass, tracing each search
        Indexed,     // looks again only at the mates that a newly fixed frame can unblock
    };

    Snap();
    // Its tables live in its own arena: a snapper stays where it was made.
    Snap(const Snap&) = delete;
    Snap& operator=(const Snap&) = delete;
    ~Snap();

    // One run over the target and everything collected beneath it. Writes the placements into
    // the model's transforms. Every run starts from empty tables and drops them at its end, so
    // that the snapper keeps nothing of the model afterwards. It raises nothing of its own and
    // reports only at trace level: what cannot be resolved stays where the model put it. The
    // indexed road also checks its own counts; should they part from the frames, the run ends
    // there with an error-level log line and the model stays as placed so far. What the model's
    // own objects raise passes through, the tables dropped.
    void snap(System* target, Road road = Road::Automatic);

private:
    struct Tables;
    using ConnectorPtr = std::shared_ptr<Charges::MateConnector>;
    using FramePtr = std::shared_ptr<SnapFrame>;

    // The steps of a run before its main loop, from empty tables: collection, parent links,
    // depths, common ancestors, and the records of the frames that the model fixes.
    void prepare(System* target);
    // Drops the tables of the run and everything they hold.
    void release();

    // Collects the mates, bodies and systems of `system` and of every system beneath it (each
    // system once), and the kinematically controlled bodies that their lists name.
    void collectMatesAndFrames(System* system);
    // The frame of the connector's direct owner; empty when it has none.
    FramePtr connectorFrame(const ConnectorPtr& connector) const;
    // Appends the free frames from the connector's frame upwards, lowest first, stopping at the
    // mate's common ancestor or at a frame without parent (neither is appended).
    void search(const ConnectorPtr& connector, const SnapMate& mate, std::vector<FramePtr>& result) const;
    // Places `frame` (on the mate's side `side`) so that that side's connector meets the other
    // side's as the mate prescribes, and records it as fixed.
    void constrain(const FramePtr& frame, const SnapMate& mate, int side);

    FramePtr frameOf(const Kelvo::Core::Object* body_or_system) const;

    // The kinds of the object (snapKindsOf), read once per dynamic type and run.
    unsigned kindsOf(const Kelvo::Core::Object& object);
    static constexpr std::size_t kUnknownKinds = static_cast<std::size_t>(-1);
    // The local transform of the body's kinematics, as Physics3D bodies read it; empty without one.
    std::shared_ptr<Transform> placementOf(const Bodies::Body& body);
    // The nearest body or system on the owner chain, collected or not, as identity only.
    const Kelvo::Core::Object* enclosingBodyOrSystem(const Kelvo::Core::Object& object);
    // Adds the frame of a body or system unless it is there, noting its enclosing body or system.
    void addFrame(const Kelvo::Core::Object& object, std::shared_ptr<Transform> transform);
    // Fills in the mate's kinds, and the angle and distance its kind places by.
    void readMate(SnapMate& snap_mate, unsigned kinds);
    void linkParents();
    void findCommonAncestors();
    void fixFramesTheModelPlaces();
    void runPassByPass();
    void runIndexed();
    // Moves the free frame on `side` of the mate and marks the mate used.
    void place(SnapMate& mate, int side, const FramePtr& frame);
    // Fixes a frame where it stands because the search got stuck.
    void forceFrame(const FramePtr& frame);
    // The one place where a free frame becomes fixed.
    void addRecord(const FramePtr& frame, SnapConstraintType type);

    // Room for a small model's tables, so that snapping it allocates only the chunks of frames
    // and mates, the buffer of a system's listing and what it writes into the model; a larger
    // model's tables grow beyond it, one block at a time.
    static constexpr std::size_t kInlineArena = 8192;
    alignas(std::max_align_t) std::byte m_inline[kInlineArena];
    std::pmr::monotonic_buffer_resource m_arena;

    System* m_root = nullptr;    // not owned: the system being snapped, during a run
    Tables* m_tables = nullptr;  // the run's tables, made in the arena; null between runs
};

}  // namespace Physics3D
