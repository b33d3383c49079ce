// Mate snapping: collection of frames and mates, the pass-by-pass road of the main loop, and
// the placement of one frame by one mate. The indexed road has a file of its own.

#include "Physics3D/Snap.h"

#include <spdlog/spdlog.h>

#include <optional>
#include <typeinfo>

#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "Physics3D/Bodies/Body.h"
#include "Physics3D/Bodies/Kinematics.h"
#include "Physics3D/Interactions/Cylindrical.h"
#include "Physics3D/Interactions/Hinge.h"
#include "Physics3D/Interactions/Prismatic.h"
#include "Physics3D/SnapIndexedRoad.h"
#include "Physics3D/SnapNames.h"
#include "Physics3D/SnapTables.h"

namespace Physics3D {

namespace {

using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;
using ConnectorPtr = std::shared_ptr<Charges::MateConnector>;
using FramePtr = std::shared_ptr<SnapFrame>;

namespace Plain = Math::Plain;

Plain::Vec3 valueOf(const Math::Vec3& v) { return {v.x(), v.y(), v.z()}; }

// A mate takes part when it has two charges or more and each is a connector with main axis,
// position and normal. Only the first two connectors are snapped; what placing needs of them is
// read with the check, so that each connector is visited once. The charges are read in place: a
// mate is looked at on every run.
bool readConnectors(const Interactions::Mate& mate, std::array<ConnectorPtr, 2>& first_two,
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

// The vector without its component along the unit axis, made unit.
Plain::Vec3 perpendicularUnit(const Plain::Vec3& vector, const Plain::Vec3& unit_axis) {
    return Plain::normal(Plain::subtract(vector, Plain::scale(unit_axis, Plain::dot(vector, unit_axis))));
}

// The placement of the moving connector relative to the fixed one that the mate's kind adds
// once the main axes are aligned: an offset along the axis and a turn about it. `twist` is
// the angle from the fixed normal to the aligned moving normal; the axis is the moving one.
AffineTransform mateOffset(const SnapMate& mate, double twist, const Plain::Vec3& unit_axis) {
    const Plain::Vec3 origin{0, 0, 0};
    if (mate.kinds & kHinge) return AffineTransform(origin, Plain::angleAxis(twist - mate.angle, unit_axis));
    if (mate.kinds & kPrismatic)
        return AffineTransform(Plain::scale(unit_axis, -mate.distance), Plain::angleAxis(twist, unit_axis));
    if (mate.kinds & kCylindrical)
        return AffineTransform(Plain::scale(unit_axis, -mate.distance),
                               Plain::angleAxis(twist - mate.angle, unit_axis));
    return AffineTransform();
}

}  // namespace

// ---- The tables of a run (see SnapTables.h) ----

struct Snap::Tables {
    explicit Tables(std::pmr::memory_resource* arena)
        : mates(arena),
          frames(arena),
          enclosing(arena),
          pending(arena),
          kinematically_controlled(arena),
          kinds(arena),
          field_kinds(arena) {
        fields.reserve(32);
    }

    IdentityTable<Interactions::Mate, SnapMate, 3, 64> mates;
    IdentityTable<Kelvo::Core::Object, SnapFrame, 16, 256> frames;
    // By frame, in the order of frames: the enclosing body or system found while collecting it,
    // as identity only (null for none), so that linking parents does not visit the model again.
    ArenaVector<const Kelvo::Core::Object*> enclosing;
    // How many frames are fixed: each has its record (SnapFrame::getConstraint), set at most once.
    std::size_t fixed_frames = 0;

    // Collection: the stack of systems to visit, the kinematically controlled bodies that their
    // lists name (their empty entries left out), the kinds by dynamic type (kindsOf) and the
    // buffers of a system's listing.
    ArenaVector<System*> pending;  // held by the model, which outlives the run
    ArenaVector<std::shared_ptr<Bodies::RigidBody>> kinematically_controlled;
    PositionIndex kinds;
    Kelvo::Core::ObjectList fields;
    ArenaVector<unsigned> field_kinds;
};

Snap::Snap() : m_arena(m_inline, sizeof m_inline) {}

Snap::~Snap() { release(); }

void Snap::release() {
    m_root = nullptr;
    if (m_tables) {
        // A frame's parent may lie in the same chunk: let go of the links first, so that the
        // chunks go with the tables (or stay whole with a caller that still holds a frame).
        for (const auto& [object, frame] : m_tables->frames) frame->setParent(nullptr);
        m_tables->~Tables();
        m_tables = nullptr;
    }
    m_arena.release();
}

Snap::FramePtr Snap::frameOf(const Kelvo::Core::Object* body_or_system) const {
    const FramePtr* frame = m_tables->frames.find(body_or_system);
    return frame ? *frame : nullptr;
}

// ---- A run ----

void Snap::snap(System* target, Road road) {
    // The tables go at the end of the run, also when it ends with an exception.
    struct ReleaseAtEnd {
        Snap& snap;
        ~ReleaseAtEnd() { snap.release(); }
    } release_at_end{*this};
    prepare(target);
    if (road == Road::PassByPass || (road == Road::Automatic && spdlog::should_log(spdlog::level::trace)))
        runPassByPass();
    else
        runIndexed();
}

void Snap::prepare(System* target) {
    release();
    m_tables = new (m_arena.allocate(sizeof(Tables), alignof(Tables))) Tables(&m_arena);
    Tables& tables = *m_tables;
    SPDLOG_TRACE("Snapping {} {} {} {}", ObjectName{target}, tables.mates.size(), tables.frames.size(),
                 tables.fixed_frames);
    m_root = target;
    collectMatesAndFrames(target);
    linkParents();
    for (const auto& [object, frame] : tables.frames) frame->calculateDepth();
    findCommonAncestors();
    SPDLOG_TRACE("Collection counts: {}, {}, {}", tables.mates.size(), tables.frames.size(), tables.fixed_frames);
    fixFramesTheModelPlaces();
}

// ---- Collection ----

void Snap::collectMatesAndFrames(System* system) {
    // Depth first in listing order, each system at its first visit only: a subsystem held by two
    // fields is collected once and a cycle of systems ends. The stack keeps deep nesting off the
    // call stack. The systems are held without owning them: the caller holds the system handed
    // in for the whole run, and it holds the others through its fields.
    Tables& tables = *m_tables;
    auto& pending = tables.pending;
    auto& fields = tables.fields;
    auto& field_kinds = tables.field_kinds;
    pending.assign(1, system);
    while (!pending.empty()) {
        System* current = pending.back();
        pending.pop_back();
        // A system has its frame from its first visit on.
        if (!current || tables.frames.find(current)) continue;

        // What getValues<Mate>, <Body> and <System> give, from one listing.
        fields.clear();
        current->extractObjectFieldsTo(fields);
        field_kinds.clear();
        field_kinds.reserve(fields.size());
        for (const ObjectPtr& field : fields) field_kinds.push_back(field ? kindsOf(*field) : 0);

        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!(field_kinds[i] & kMate)) continue;
            auto mate = std::static_pointer_cast<Interactions::Mate>(fields[i]);
            std::array<ConnectorPtr, 2> connectors;
            std::array<SnapMate::Connector, 2> read;
            if (!readConnectors(*mate, connectors, read)) continue;
            if (SnapMate* snap_mate = tables.mates.insert(mate.get(), std::move(mate))) {
                snap_mate->connectors = std::move(connectors);
                snap_mate->read = read;
                readMate(*snap_mate, field_kinds[i]);
            }
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!(field_kinds[i] & kBody)) continue;
            addFrame(*fields[i], placementOf(static_cast<const Bodies::Body&>(*fields[i])));
        }
        addFrame(*current, current->local_transform());

        for (std::size_t i = fields.size(); i-- > 0;)
            if (field_kinds[i] & kSystem) pending.push_back(static_cast<System*>(fields[i].get()));
        fields.clear();
        // An entry of another class is stored empty: it names no body.
        for (auto& body : current->kinematically_controlled())
            if (body) tables.kinematically_controlled.push_back(std::move(body));
    }
}

void Snap::addFrame(const Object& object, std::shared_ptr<Transform> transform) {
    Tables& tables = *m_tables;
    SnapFrame* frame = tables.frames.insert(&object, std::move(transform));
    if (!frame) return;
    frame->setIndex(tables.frames.size() - 1);
    tables.enclosing.push_back(enclosingBodyOrSystem(object));
}

void Snap::readMate(SnapMate& snap_mate, unsigned kinds) {
    using namespace Interactions;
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
    // Read at the first object of each dynamic type in the run and kept by the type.
    std::size_t& known = m_tables->kinds.findOrAdd(&typeid(object), kUnknownKinds);
    if (known == kUnknownKinds) known = snapKindsOf(object);
    return static_cast<unsigned>(known);
}

std::shared_ptr<Transform> Snap::placementOf(const Bodies::Body& body) {
    // What body.kinematics() reads, with its class decided once per run.
    std::shared_ptr<Physics::Bodies::Kinematics> kinematics = body.Physics::Bodies::Body::kinematics();
    if (!kinematics || !(kindsOf(*kinematics) & kKinematics)) return nullptr;
    return std::static_pointer_cast<Bodies::Kinematics>(std::move(kinematics))->local_transform();
}

const Object* Snap::enclosingBodyOrSystem(const Object& object) {
    for (ObjectPtr owner = object.getOwner(); owner; owner = owner->getOwner())
        if (kindsOf(*owner) & (kSystem | kBody)) return owner.get();
    return nullptr;
}

void Snap::linkParents() {
    // The first body or system on the owner chain decides, also when it has no frame.
    const Tables& tables = *m_tables;
    for (const auto& [object, frame] : tables.frames)
        if (const Object* enclosing = tables.enclosing[frame->getIndex()])
            if (const FramePtr* parent = tables.frames.find(enclosing)) frame->setParent(*parent);
}

void Snap::findCommonAncestors() {
    for (const auto& [mate, snap_mate] : m_tables->mates) {
        auto& frames = snap_mate->frames;
        for (int side = 0; side < 2; ++side) {
            // connectorFrame's answer, from the owner read with the connector.
            const Object* owner = snap_mate->read[side].owner;
            frames[side] = owner ? frameOf(owner) : nullptr;
        }
        snap_mate->common_ancestor = findCommonAncestor(frames[0], frames[1]);
        SPDLOG_TRACE("Common ancestor of {} and {} is {}", FrameName{frames[0].get()}, FrameName{frames[1].get()},
                     FrameName{snap_mate->common_ancestor.get()});
    }
}

void Snap::fixFramesTheModelPlaces() {
    const Tables& tables = *m_tables;
    for (const auto& body : tables.kinematically_controlled)
        if (const FramePtr* frame = tables.frames.find(body.get())) (*frame)->setIsKinematicallyControlled();
    // A frame without transform stands at the identity and is never written.
    for (const auto& [object, frame] : tables.frames)
        if (!frame->getTransform() || !frame->isDefault() || frame->isKinematicallyControlled())
            addRecord(frame, SnapConstraintType::Forced);
}

// ---- Frames and connectors ----

FramePtr Snap::connectorFrame(const ConnectorPtr& connector) const {
    ObjectPtr owner = connector ? connector->getOwner() : nullptr;
    return owner ? frameOf(owner.get()) : nullptr;
}

void Snap::search(const ConnectorPtr& connector, const SnapMate& mate, std::vector<FramePtr>& result) const {
    const FramePtr start = connectorFrame(connector);
    for (const FramePtr* frame = &start; *frame && (*frame)->getParent() && *frame != mate.common_ancestor;
         frame = &(*frame)->getParent())
        if ((*frame)->isFree()) result.push_back(*frame);
}

void Snap::place(SnapMate& mate, int side, const FramePtr& frame) {
    mate.is_used = true;
    constrain(frame, mate, side);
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
        for (const auto& [mate, snap_mate] : m_tables->mates) snap_mate->force_candidate = nullptr;
        const std::size_t records_before = m_tables->fixed_frames;
        for (const auto& [mate, snap_mate] : m_tables->mates) {
            if (snap_mate->is_used || !snap_mate->common_ancestor) continue;
            for (int side = 0; side < 2; ++side) {
                candidates[side].clear();
                search(snap_mate->connectors[side], *snap_mate, candidates[side]);
            }
            SPDLOG_TRACE("Candidates for {}: {} {}", ObjectName{mate}, candidates[0].size(), candidates[1].size());
            if (auto side = movableSide(candidates[0].size(), candidates[1].size()))
                place(*snap_mate, *side, candidates[*side].front());
            else if (!candidates[0].empty())
                snap_mate->force_candidate = candidates[0].front();
            else if (!candidates[1].empty())
                snap_mate->force_candidate = candidates[1].front();
        }
        if (m_tables->fixed_frames != records_before) continue;

        // Stuck: fix the candidate of the first mate that has one, and search again.
        bool forced = false;
        for (const auto& [mate, snap_mate] : m_tables->mates) {
            if (snap_mate->is_used || !snap_mate->force_candidate) continue;
            if (!forced) forceFrame(snap_mate->force_candidate);
            forced = true;
            snap_mate->force_candidate = nullptr;
        }
        if (!forced) return;
    }
}

// ---- The indexed road ----

void Snap::runIndexed() {
    SnapIndexedRoad road(m_tables->mates.size(), m_tables->frames.size(), &m_arena);
    for (const auto& [mate, snap_mate] : m_tables->mates)
        if (snap_mate->common_ancestor) road.addMate(*snap_mate);
    while (const std::optional<SnapIndexedRoad::Move> move = road.next()) {
        if (move->mate)
            place(*move->mate, move->side, *move->frame);
        else
            forceFrame(*move->frame);
    }
}

void Snap::addRecord(const FramePtr& frame, SnapConstraintType type) {
    if (!frame->isFree()) return;
    frame->setConstraint(type);
    ++m_tables->fixed_frames;
}

}  // namespace Physics3D
