// Mate snapping: collection of frames and mates, the two roads of the main loop, and the
// placement of one frame by one mate.

#include "Physics3D/Snap.h"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <algorithm>
#include <typeinfo>

#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "Physics3D/Bodies/Body.h"
#include "Physics3D/Bodies/Kinematics.h"
#include "Physics3D/Interactions/Cylindrical.h"
#include "Physics3D/Interactions/Hinge.h"
#include "Physics3D/Interactions/Prismatic.h"
#include "Physics3D/SnapNames.h"

namespace {

using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;
using Physics3D::System;
using Physics3D::Bodies::RigidBody;
using ConnectorPtr = Snap::ConnectorPtr;
using FramePtr = Snap::FramePtr;

namespace Plain = Math::Plain;

Plain::Vec3 valueOf(const Math::Vec3& v) { return {v.x(), v.y(), v.z()}; }

// A mate takes part when it has two charges or more and each is a connector with main axis,
// position and normal. Only the first two connectors are snapped; what placing needs of them is
// read with the check, so that each connector is visited once. The charges are read in place: a
// mate is looked at on every run.
bool readConnectors(const Physics3D::Interactions::Mate& mate, std::array<ConnectorPtr, 2>& first_two,
                    std::array<SnapMate::Connector, 2>& read) {
    const auto connectors = mate.chargesView();
    if (connectors.size() < 2) return false;
    for (std::size_t i = 0; i < connectors.size(); ++i) {
        ConnectorPtr connector = connectors[i];
        if (!connector) return false;
        const auto main_axis = connector->main_axis();
        const auto position = connector->position();
        const auto normal = connector->normal();
        if (!main_axis || !position || !normal) return false;
        if (i >= 2) continue;
        read[i] = {connector->getOwner().get(), valueOf(*position), valueOf(*main_axis), valueOf(*normal)};
        first_two[i] = std::move(connector);
    }
    return true;
}

// The side whose free frame a mate can move: the one with exactly one free frame, when the
// other side has none.
std::optional<int> movableSide(std::size_t free0, std::size_t free1) {
    if (free0 == 1 && free1 == 0) return 0;
    if (free0 == 0 && free1 == 1) return 1;
    return std::nullopt;
}

// The vector without its component along the unit axis, made unit.
Plain::Vec3 perpendicularUnit(const Plain::Vec3& vector, const Plain::Vec3& unit_axis) {
    return Plain::normal(Plain::subtract(vector, Plain::scale(unit_axis, Plain::dot(vector, unit_axis))));
}

// The placement of the moving connector relative to the fixed one that the mate's kind adds
// once the main axes are aligned: an offset along the axis and a turn about it. `twist` is
// the angle from the fixed normal to the aligned moving normal; the axis is the moving one.
AffineTransform mateOffset(const SnapMate& mate, double twist, const Plain::Vec3& unit_axis) {
    const Plain::Vec3 origin{0, 0, 0};
    if (mate.kinds & Snap::kHinge) return AffineTransform(origin, Plain::angleAxis(twist - mate.angle, unit_axis));
    if (mate.kinds & Snap::kPrismatic)
        return AffineTransform(Plain::scale(unit_axis, -mate.distance), Plain::angleAxis(twist, unit_axis));
    if (mate.kinds & Snap::kCylindrical)
        return AffineTransform(Plain::scale(unit_axis, -mate.distance),
                               Plain::angleAxis(twist - mate.angle, unit_axis));
    return AffineTransform();
}

}  // namespace

// ---- The snapper's tables ----

void Snap::IndexedTables::clear() {
    mates.clear();
    paths.clear();
    frames_on_paths.clear();
    first_link.clear();
    links.clear();
    this_pass.clear();
    next_pass.clear();
}

bool Snap::PositionIndex::insert(const void* key, std::size_t value) {
    // At most half full, so that probes stay short and an empty slot always ends them.
    if (2 * (m_size + 1) > m_slots.size()) {
        std::vector<std::pair<const void*, std::size_t>> old(std::max<std::size_t>(16, 2 * m_slots.size()));
        old.swap(m_slots);
        m_size = 0;
        for (const auto& [known, stored] : old)
            if (known) insert(known, stored);
    }
    std::size_t slot = slotOf(key);
    for (; m_slots[slot].first; slot = (slot + 1) & (m_slots.size() - 1))
        if (m_slots[slot].first == key) return false;
    m_slots[slot] = {key, value};
    ++m_size;
    return true;
}

void Snap::PositionIndex::clear() {
    if (m_size == 0) return;
    std::fill(m_slots.begin(), m_slots.end(), std::pair<const void*, std::size_t>(nullptr, 0));
    m_size = 0;
}

// ---- A run ----

void Snap::snap(System* target, Road road) {
    prepare(target);
    if (road == Road::PassByPass || (road == Road::Automatic && spdlog::should_log(spdlog::level::trace)))
        runPassByPass();
    else
        runIndexed();

    // Keep nothing of the model after the run, only the storage of the tables. The mates go
    // first: they hold frames, and frames that nobody else holds are kept for the next run.
    m_root = nullptr;
    m_indexed.clear();
    m_mates.clear();
    m_frames.clear();
    m_enclosing.clear();
    m_fixed_frames = 0;
    m_kinematically_controlled.clear();
}

void Snap::prepare(System* target) {
    SPDLOG_TRACE("Snapping {} {} {} {}", ObjectName{target}, m_mates.size(), m_frames.size(), m_fixed_frames);
    m_root = target;
    m_kinematically_controlled.clear();
    collectMatesAndFrames(target, m_kinematically_controlled);
    linkParents();
    for (const auto& [object, frame] : m_frames) frame->calculateDepth();
    findCommonAncestors();
    SPDLOG_TRACE("Collection counts: {}, {}, {}", m_mates.size(), m_frames.size(), m_fixed_frames);
    fixFramesTheModelPlaces(m_kinematically_controlled);
}

// ---- Collection ----

void Snap::collectMatesAndFrames(System* system, std::vector<std::shared_ptr<RigidBody>>& kinematically_controlled) {
    // Depth first in listing order, each system at its first visit only: a subsystem held by two
    // fields is collected once and a cycle of systems ends. The stack keeps deep nesting off the
    // call stack. The system handed in is alive for the whole run and is held without owning it.
    std::vector<std::shared_ptr<System>>& pending = m_pending;
    pending.assign(1, std::shared_ptr<System>(std::shared_ptr<System>(), system));
    while (!pending.empty()) {
        std::shared_ptr<System> current = std::move(pending.back());
        pending.pop_back();
        // A system has its frame from its first visit on.
        if (!current || m_frames.find(current.get())) continue;

        // What getValues<Mate>, <Body> and <System> give, from one listing.
        m_fields.clear();
        current->extractObjectFieldsTo(m_fields);
        m_field_kinds.clear();
        for (const ObjectPtr& field : m_fields) m_field_kinds.push_back(field ? kindsOf(*field) : 0);

        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (!(m_field_kinds[i] & kMate)) continue;
            auto mate = std::static_pointer_cast<Physics3D::Interactions::Mate>(m_fields[i]);
            std::array<ConnectorPtr, 2> connectors;
            std::array<SnapMate::Connector, 2> read;
            if (!readConnectors(*mate, connectors, read)) continue;
            if (SnapMate* snap_mate = m_mates.insert(mate.get(), std::move(mate))) {
                snap_mate->connectors = std::move(connectors);
                snap_mate->read = read;
                readMate(*snap_mate, m_field_kinds[i]);
            }
        }
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            if (!(m_field_kinds[i] & kBody)) continue;
            addFrame(m_fields[i], placementOf(static_cast<const Physics3D::Bodies::Body&>(*m_fields[i])));
        }
        addFrame(current, current->local_transform());

        for (std::size_t i = m_fields.size(); i-- > 0;)
            if (m_field_kinds[i] & kSystem) pending.push_back(std::static_pointer_cast<System>(std::move(m_fields[i])));
        m_fields.clear();
        for (auto& body : current->kinematically_controlled()) kinematically_controlled.push_back(std::move(body));
    }
}

void Snap::addFrame(const ObjectPtr& object, std::shared_ptr<Physics3D::Transform> transform) {
    SnapFrame* frame = m_frames.insert(object.get(), std::move(transform));
    if (!frame) return;
    frame->setIndex(m_frames.size() - 1);
    m_enclosing.push_back(enclosingBodyOrSystem(*object).get());
}

void Snap::readMate(SnapMate& snap_mate, unsigned kinds) {
    using namespace Physics3D::Interactions;
    snap_mate.kinds = kinds;
    const Mate& mate = *snap_mate.mate;
    if (kinds & kHinge) snap_mate.angle = static_cast<const Hinge&>(mate).initial_angle();
    if (kinds & kPrismatic) snap_mate.distance = static_cast<const Prismatic&>(mate).position();
    if (kinds & kCylindrical) {
        snap_mate.angle = static_cast<const Cylindrical&>(mate).initial_angle();
        snap_mate.distance = static_cast<const Cylindrical&>(mate).position();
    }
}

unsigned Snap::kindsOf(const Object& object) {
    // One entry per dynamic type met: an object's type_info is unique to its type.
    const std::type_info& type = typeid(object);
    const std::size_t known = m_kinds.find(&type);
    if (known != PositionIndex::npos) return static_cast<unsigned>(known);
    using namespace Physics3D::Interactions;
    unsigned kinds = 0;
    if (dynamic_cast<const Mate*>(&object)) kinds |= kMate;
    if (dynamic_cast<const System*>(&object)) kinds |= kSystem;
    if (dynamic_cast<const Physics3D::Bodies::Body*>(&object)) kinds |= kBody;
    if (dynamic_cast<const Hinge*>(&object)) kinds |= kHinge;
    if (dynamic_cast<const Prismatic*>(&object)) kinds |= kPrismatic;
    if (dynamic_cast<const Cylindrical*>(&object)) kinds |= kCylindrical;
    if (dynamic_cast<const Physics3D::Bodies::Kinematics*>(&object)) kinds |= kKinematics;
    m_kinds.insert(&type, kinds);
    return kinds;
}

std::shared_ptr<Physics3D::Transform> Snap::placementOf(const Physics3D::Bodies::Body& body) {
    // What body.kinematics() reads, with its cast decided once per class of kinematics.
    std::shared_ptr<Physics::Bodies::Kinematics> kinematics = body.Physics::Bodies::Body::kinematics();
    if (!kinematics || !(kindsOf(*kinematics) & kKinematics)) return nullptr;
    return std::static_pointer_cast<Physics3D::Bodies::Kinematics>(std::move(kinematics))->local_transform();
}

ObjectPtr Snap::enclosingBodyOrSystem(const Object& object) {
    for (ObjectPtr owner = object.getOwner(); owner; owner = owner->getOwner())
        if (kindsOf(*owner) & (kSystem | kBody)) return owner;
    return nullptr;
}

void Snap::linkParents() {
    // The first body or system on the owner chain decides, also when it has no frame.
    for (const auto& [object, frame] : m_frames)
        if (const Object* enclosing = m_enclosing[frame->getIndex()]) frame->setParent(m_frames.find(enclosing));
}

void Snap::findCommonAncestors() {
    for (const auto& [mate, snap_mate] : m_mates) {
        auto& frames = snap_mate->frames;
        for (int side = 0; side < 2; ++side) {
            // connectorFrame's answer, from the owner read with the connector.
            const Object* owner = snap_mate->read[side].owner;
            frames[side] = owner ? m_frames.find(owner) : nullptr;
        }
        snap_mate->common_ancestor = findCommonAncestor(frames[0], frames[1]);
        SPDLOG_TRACE("Common ancestor of {} and {} is {}", FrameName{frames[0].get()}, FrameName{frames[1].get()},
                     FrameName{snap_mate->common_ancestor.get()});
    }
}

void Snap::fixFramesTheModelPlaces(const std::vector<std::shared_ptr<RigidBody>>& kinematically_controlled) {
    for (const auto& body : kinematically_controlled)
        if (FramePtr frame = m_frames.find(body.get())) frame->setIsKinematicallyControlled();
    // A frame without transform stands at the identity and is never written.
    for (const auto& [object, frame] : m_frames)
        if (!frame->getTransform() || !frame->isDefault() || frame->isKinematicallyControlled())
            addRecord(frame, SnapConstraintType::Forced);
}

// ---- Frames and connectors ----

FramePtr Snap::connectorFrame(const ConnectorPtr& connector) const {
    ObjectPtr owner = connector ? connector->getOwner() : nullptr;
    return owner ? m_frames.find(owner.get()) : nullptr;
}

void Snap::search(const ConnectorPtr& connector, const SnapMate& mate, std::vector<FramePtr>& result) const {
    const FramePtr start = connectorFrame(connector);
    for (const FramePtr* frame = &start; *frame && (*frame)->getParent() && *frame != mate.common_ancestor;
         frame = &(*frame)->getParent())
        if (isFree(**frame)) result.push_back(*frame);
}

FramePtr Snap::force(const ConnectorPtr& connector) {
    FramePtr highest;
    const FramePtr start = connectorFrame(connector);
    for (const FramePtr* frame = &start; *frame && (*frame)->getParent(); frame = &(*frame)->getParent())
        if (isFree(**frame)) highest = *frame;
    if (highest) addRecord(highest, SnapConstraintType::Forced);
    return highest;
}

void Snap::addRecord(const FramePtr& frame, SnapConstraintType type) {
    if (!isFree(*frame)) return;
    frame->setConstraint(type);
    ++m_fixed_frames;
}

void Snap::place(SnapMate& mate, int side, const FramePtr& frame) {
    constrain(frame, mate, side);
    mate.is_used = true;
}

void Snap::forceFrame(const FramePtr& frame) {
    SPDLOG_TRACE("Forcing {}", FrameName{frame.get()});
    addRecord(frame, SnapConstraintType::Forced);
}

// ---- Placing one frame ----

void Snap::constrain(const FramePtr& frame, const SnapMate& mate, int side) {
    const ConnectorPtr& connector_from = mate.connectors[side];
    const ConnectorPtr& connector_to = mate.connectors[1 - side];
    // The connectors' frames as the preparation found them.
    const FramePtr& from = mate.frames[side];
    const FramePtr& to = mate.frames[1 - side];
    const FramePtr& common = mate.common_ancestor;
    if (!frame || !from || !to || !common) return;  // nothing to place against
    SPDLOG_TRACE("Constraining from {} to {} by {}", ObjectName{connector_from.get()}, ObjectName{connector_to.get()},
                 ObjectName{frame->getTransform().get()});

    const SnapMate::Connector& read_from = mate.read[side];
    const SnapMate::Connector& read_to = mate.read[1 - side];
    // Each connector's point in its own frame, unrotated (c_from, c_to).
    const Plain::Quat unturned{0, 0, 0, 1};
    const AffineTransform X_from_cfrom(read_from.position, unturned);
    const AffineTransform X_to_cto(read_to.position, unturned);
    // The turn that brings the moving main axis onto the fixed one.
    const Plain::Vec3& from_main_axis = read_from.main_axis;
    const Plain::Vec3& to_main_axis = read_to.main_axis;
    const Plain::Quat align = Plain::fromTo(from_main_axis, to_main_axis);

    // The moved frame seen from the moving connector, the fixed connector seen from the common
    // ancestor, and the common ancestor seen from the moved frame's parent.
    const AffineTransform X_cfrom_moved = X_from_cfrom.invert() * from->reduceInverseTo(frame);
    const AffineTransform X_common_cto = to->reduceTo(common) * X_to_cto;
    const AffineTransform X_parent_common =
        frame->getParent() ? frame->getParent()->reduceInverseTo(common) : AffineTransform();

    // The twist about the fixed main axis between the fixed normal and the aligned moving one,
    // each normal taken perpendicular to its own main axis.
    const Plain::Vec3 from_axis = Plain::normal(from_main_axis);
    const Plain::Vec3 from_normal = perpendicularUnit(read_from.normal, from_axis);
    const Plain::Vec3 to_axis = Plain::normal(to_main_axis);
    const Plain::Vec3 to_normal = perpendicularUnit(read_to.normal, to_axis);
    const double twist = angleBetweenVectors(to_normal, Plain::rotate(align, from_normal), to_axis);

    // X_parent_moved = X_parent_common * X_common_cto * X_cto_cfrom * X_cfrom_moved, with the
    // moving connector placed at the fixed one by the axis turn and the mate's own offset.
    const AffineTransform axis_turn(Plain::Vec3{0, 0, 0}, align);
    const AffineTransform offset = mateOffset(mate, twist, from_axis);
    const AffineTransform X_parent_moved =
        (((X_parent_common * X_common_cto) * axis_turn) * offset.invert()) * X_cfrom_moved;

    frame->updateTransform(X_parent_moved);
    addRecord(frame, SnapConstraintType::Mate);
}

// ---- The pass-by-pass road ----

void Snap::runPassByPass() {
    std::vector<FramePtr> candidates[2];
    for (;;) {
        // One pass: every mate not yet used searches both sides and moves a frame if it can.
        for (const auto& [mate, snap_mate] : m_mates) snap_mate->force_candidate = nullptr;
        const std::size_t records_before = m_fixed_frames;
        for (const auto& [mate, snap_mate] : m_mates) {
            if (snap_mate->is_used || !snap_mate->common_ancestor) continue;
            for (int side = 0; side < 2; ++side) {
                candidates[side].clear();
                search(snap_mate->connectors[side], *snap_mate, candidates[side]);
            }
            SPDLOG_TRACE("Candidates for {}: {} {}", ObjectName{mate}, candidates[0].size(),
                         candidates[1].size());
            if (auto side = movableSide(candidates[0].size(), candidates[1].size()))
                place(*snap_mate, *side, candidates[*side].front());
            else if (!candidates[0].empty())
                snap_mate->force_candidate = candidates[0].front();
            else if (!candidates[1].empty())
                snap_mate->force_candidate = candidates[1].front();
        }
        if (m_fixed_frames != records_before) continue;

        // Stuck: fix the candidate of the first mate that has one, and search again.
        bool forced = false;
        for (const auto& [mate, snap_mate] : m_mates) {
            if (snap_mate->is_used || !snap_mate->force_candidate) continue;
            if (!forced) forceFrame(snap_mate->force_candidate);
            forced = true;
            snap_mate->force_candidate = nullptr;
        }
        if (!forced) return;
    }
}

// ---- The indexed road ----
//
// It replays the passes without repeating their searches. A mate's two search paths (the frames
// from each connector's frame up to, not including, the common ancestor or a frame without
// parent) are walked once; afterwards only the count of free frames on each path matters, and a
// newly fixed frame lowers the counts of the paths through it. A mate can move a frame when its
// counts are 1 and 0; once it can, it can until it is used or a count drops to 0 for good.
//
// A pass visits the mates in order; between two placements nothing changes, so the pass jumps
// from one movable mate to the next with a min-heap of mate positions. A mate that becomes
// movable behind the current position waits for the next pass. A pass that moves nothing forces
// the lowest free frame of the first mate that still has free frames; mates without free frames
// never get them back, so that search only moves forward, as does each path's lowest free frame.

class Snap::IndexedRun {
public:
    explicit IndexedRun(Snap& snap)
        : m_snap(snap), m_tables(snap.m_indexed) {
        m_tables.clear();
        m_tables.first_link.assign(m_snap.m_frames.size(), kNone);
        for (const auto& [mate, snap_mate] : m_snap.m_mates)
            if (snap_mate->common_ancestor) addMate(*snap_mate);
    }

    void run() {
        for (;;) {
            bool placed = false;
            while (!m_tables.this_pass.empty()) {
                const std::size_t position = popThisPass();
                auto side = sideToMove(position);
                if (!side) continue;  // no longer movable: its only free frame was fixed meanwhile
                m_sweep = position + 1;
                const FramePtr& frame = lowestFree(pathOf(position, *side));
                m_snap.place(*m_tables.mates[position], *side, frame);
                frameFixed(*frame);
                placed = true;
            }
            m_sweep = 0;
            if (placed) {
                for (std::size_t position : m_tables.next_pass) pushThisPass(position);
                m_tables.next_pass.clear();
                continue;
            }

            while (m_force_cursor < m_tables.mates.size() && !hasFreeFrames(m_force_cursor)) ++m_force_cursor;
            if (m_force_cursor == m_tables.mates.size()) return;
            const FramePtr& frame = lowestFree(pathOf(m_force_cursor, freeCount(m_force_cursor, 0) > 0 ? 0 : 1));
            m_snap.forceFrame(frame);
            frameFixed(*frame);
        }
    }

private:
    using Path = IndexedTables::Path;
    static constexpr std::size_t kNone = IndexedTables::kNone;

    void addMate(SnapMate& mate) {
        const std::size_t position = m_tables.mates.size();
        m_tables.mates.push_back(&mate);
        for (int side = 0; side < 2; ++side) {
            Path path{m_tables.frames_on_paths.size(), 0};
            for (const FramePtr* frame = &mate.frames[side];
                 *frame && (*frame)->getParent() && *frame != mate.common_ancestor; frame = &(*frame)->getParent()) {
                addPathThrough(**frame, m_tables.paths.size());
                if (m_snap.isFree(**frame)) ++path.free_count;
                m_tables.frames_on_paths.push_back(*frame);
            }
            m_tables.paths.push_back(path);
        }
        if (sideToMove(position)) pushThisPass(position);
    }

    // Each frame's paths form a list, newest first (the order of its paths does not matter):
    // the first link by frame, each link naming the next.
    void addPathThrough(const SnapFrame& frame, std::size_t path) {
        std::size_t& first = m_tables.first_link[frame.getIndex()];
        m_tables.links.emplace_back(path, first);
        first = m_tables.links.size() - 1;
    }

    Path& pathOf(std::size_t position, int side) {
        return m_tables.paths[2 * position + static_cast<std::size_t>(side)];
    }
    std::size_t freeCount(std::size_t position, int side) { return pathOf(position, side).free_count; }

    // The counts first: they rule out most mates without a visit to the mate itself.
    std::optional<int> sideToMove(std::size_t position) {
        const std::optional<int> side = movableSide(freeCount(position, 0), freeCount(position, 1));
        if (!side || m_tables.mates[position]->is_used) return std::nullopt;
        return side;
    }

    bool hasFreeFrames(std::size_t position) {
        return !m_tables.mates[position]->is_used && freeCount(position, 0) + freeCount(position, 1) > 0;
    }

    const FramePtr& lowestFree(Path& path) {
        while (!m_snap.isFree(*m_tables.frames_on_paths[path.lowest])) ++path.lowest;
        return m_tables.frames_on_paths[path.lowest];
    }

    void pushThisPass(std::size_t position) {
        m_tables.this_pass.push_back(position);
        std::push_heap(m_tables.this_pass.begin(), m_tables.this_pass.end(), std::greater<>());
    }
    std::size_t popThisPass() {
        std::pop_heap(m_tables.this_pass.begin(), m_tables.this_pass.end(), std::greater<>());
        const std::size_t position = m_tables.this_pass.back();
        m_tables.this_pass.pop_back();
        return position;
    }

    // A mate that becomes movable waits for the pass that reaches its position.
    void frameFixed(const SnapFrame& frame) {
        for (std::size_t link = m_tables.first_link[frame.getIndex()]; link != kNone;
             link = m_tables.links[link].second) {
            const std::size_t path = m_tables.links[link].first;
            --m_tables.paths[path].free_count;
            const std::size_t position = path / 2;
            if (!sideToMove(position)) continue;
            if (position >= m_sweep) pushThisPass(position);
            else m_tables.next_pass.push_back(position);
        }
    }

    Snap& m_snap;
    IndexedTables& m_tables;
    std::size_t m_sweep = 0;         // the position the current pass has reached
    std::size_t m_force_cursor = 0;  // mates before it have no free frames left
};

void Snap::runIndexed() { IndexedRun(*this).run(); }
