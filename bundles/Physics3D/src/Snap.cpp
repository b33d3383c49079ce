// Mate snapping: collection of frames and mates, the two roads of the main loop, and the
// placement of one frame by one mate.

#include "Physics3D/Snap.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "Physics3D/Bodies/Body.h"
#include "Physics3D/Bodies/Kinematics.h"
#include "Physics3D/Interactions/Cylindrical.h"
#include "Physics3D/Interactions/Hinge.h"
#include "Physics3D/Interactions/Prismatic.h"
#include "Physics3D/SnapNames.h"
#include "kelvo.runtime/AddressTable.h"

namespace {

using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;
using Physics3D::System;
using Physics3D::Bodies::RigidBody;
using ConnectorPtr = std::shared_ptr<Physics3D::Charges::MateConnector>;
using FramePtr = std::shared_ptr<SnapFrame>;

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

// ---- The tables of a run ----
//
// A run's tables are made in the snapper's arena when the run starts and dropped with it when
// the run ends: the snapper keeps nothing from one run to the next. The frames and mate states
// themselves, which are held by shared pointers, lie side by side in chunks on the heap instead,
// so that a frame that a caller still holds outlives the run safely.

namespace {

template <typename T>
using ArenaVector = std::pmr::vector<T>;

// Positions by address (of an object, or of a class's list of names), in the arena.
using PositionIndex =
    Kelvo::Core::AddressTable<std::size_t, std::pmr::polymorphic_allocator<std::pair<const void*, std::size_t>>>;

// kChunk values side by side, each made in place as it is added and destroyed with the chunk.
template <typename Value, std::size_t kChunk>
class Chunk {
public:
    Chunk() {}  // leaves the storage as it is: a value is made when it is added
    ~Chunk() {
        for (std::size_t i = 0; i < m_used; ++i) std::launder(reinterpret_cast<Value*>(m_storage) + i)->~Value();
    }
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    Value* slots() { return reinterpret_cast<Value*>(m_storage); }
    std::size_t& used() { return m_used; }

private:
    std::size_t m_used = 0;
    alignas(Value) std::byte m_storage[kChunk * sizeof(Value)];
};

// Entries keyed by object identity, visited in the order they were first inserted, so that a
// model always snaps the same way. A key is its object's address, owning nothing: the model
// outlives the run. The values lie in chunks, in insertion order, so that a pass over them reads
// memory in order; each entry's value shares ownership of its chunk. The first few chunks hold
// kSmall values each (at most a kilobyte: the allocator's quick path), the others kLarge.
template <typename Key, typename Value, std::size_t kSmall, std::size_t kLarge>
class IdentityTable {
public:
    using Entry = std::pair<const Key*, std::shared_ptr<Value>>;

    explicit IdentityTable(std::pmr::memory_resource* arena) : m_entries(arena), m_positions(arena) {
        m_entries.reserve(16);
    }

    // Adds the entry, with a value made from `argument`, unless the key is already present
    // (the first entry keeps its place); returns the new value or null.
    template <typename Argument>
    Value* insert(const Key* key, Argument&& argument) {
        std::size_t& position = m_positions.findOrAdd(key, m_entries.size());
        if (position != m_entries.size()) return nullptr;
        if (m_next == m_end) {
            if (m_chunks++ < kSmallChunks) addChunk<kSmall>();
            else addChunk<kLarge>();
        }
        Value* value = ::new (static_cast<void*>(m_next++)) Value(std::forward<Argument>(argument));
        ++*m_used;
        m_entries.emplace_back(key, std::shared_ptr<Value>(m_chunk, value));
        return value;
    }
    // The value stored under the key, or null.
    const std::shared_ptr<Value>* find(const Key* key) const {
        const std::size_t* found = m_positions.find(key);
        return found ? &m_entries[*found].second : nullptr;
    }
    std::size_t size() const { return m_entries.size(); }
    typename ArenaVector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    typename ArenaVector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    static constexpr std::size_t kSmallChunks = 4;

    template <std::size_t kChunk>
    void addChunk() {
        auto chunk = std::make_shared<Chunk<Value, kChunk>>();
        m_next = chunk->slots();
        m_end = m_next + kChunk;
        m_used = &chunk->used();
        m_chunk = std::move(chunk);
    }

    ArenaVector<Entry> m_entries;
    PositionIndex m_positions;
    std::shared_ptr<void> m_chunk;  // the chunk that values go into; the entries hold the others
    Value* m_next = nullptr;        // its next free slot
    Value* m_end = nullptr;
    std::size_t* m_used = nullptr;  // its count of values made
    std::size_t m_chunks = 0;
};

}  // namespace

struct Snap::Tables {
    // The indexed road's tables; see IndexedRun.
    struct Path {
        std::size_t lowest;      // in frames_on_paths; only moves up, past frames that got fixed
        std::size_t end;         // one past the path's last frame
        std::size_t free_count;  // free frames on the path
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    explicit Tables(std::pmr::memory_resource* arena)
        : mates(arena), frames(arena), enclosing(arena), pending(arena), kinematically_controlled(arena),
          kinds(arena), field_kinds(arena), indexed_mates(arena), paths(arena), frames_on_paths(arena),
          first_link(arena), links(arena), this_pass(arena), next_pass(arena) {
        fields.reserve(32);
    }

    IdentityTable<Physics3D::Interactions::Mate, SnapMate, 3, 64> mates;
    IdentityTable<Kelvo::Core::Object, SnapFrame, 16, 256> frames;
    // By frame, in the order of frames: the enclosing body or system found while collecting it,
    // as identity only (null for none), so that linking parents does not visit the model again.
    ArenaVector<const Kelvo::Core::Object*> enclosing;
    // How many frames are fixed: each has its record (SnapFrame::getConstraint), set at most once.
    std::size_t fixed_frames = 0;

    // Collection: the stack of systems to visit, the kinematically controlled bodies that their
    // lists name, the kinds by class (kindsOf) and the buffers of a system's listing.
    ArenaVector<Physics3D::System*> pending;  // held by the model, which outlives the run
    ArenaVector<std::shared_ptr<Physics3D::Bodies::RigidBody>> kinematically_controlled;
    PositionIndex kinds;
    Kelvo::Core::ObjectList fields;
    ArenaVector<unsigned> field_kinds;

    // The indexed road: the mates that can place frames, in visiting order; two paths per mate
    // (2 * position + side); the paths' frames; the paths through each frame, as lists
    // (first_link by frame index, then (path, next) links); a min-heap of mate positions.
    ArenaVector<SnapMate*> indexed_mates;
    ArenaVector<Path> paths;
    ArenaVector<const FramePtr*> frames_on_paths;  // the mates' and frames' own links, which stay put
    ArenaVector<std::size_t> first_link;
    ArenaVector<std::pair<std::size_t, std::size_t>> links;
    ArenaVector<std::size_t> this_pass;
    ArenaVector<std::size_t> next_pass;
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
            auto mate = std::static_pointer_cast<Physics3D::Interactions::Mate>(fields[i]);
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
            addFrame(*fields[i], placementOf(static_cast<const Physics3D::Bodies::Body&>(*fields[i])));
        }
        addFrame(*current, current->local_transform());

        for (std::size_t i = fields.size(); i-- > 0;)
            if (field_kinds[i] & kSystem) pending.push_back(static_cast<System*>(fields[i].get()));
        fields.clear();
        for (auto& body : current->kinematically_controlled())
            tables.kinematically_controlled.push_back(std::move(body));
    }
}

void Snap::addFrame(const Object& object, std::shared_ptr<Physics3D::Transform> transform) {
    Tables& tables = *m_tables;
    SnapFrame* frame = tables.frames.insert(&object, std::move(transform));
    if (!frame) return;
    frame->setIndex(tables.frames.size() - 1);
    tables.enclosing.push_back(enclosingBodyOrSystem(object));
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

namespace {

// Whether a class, by its list of class names, is T or derives from T: a class's list begins
// with its base's, so T's name stands at the same place in the lists of all classes derived from T.
template <typename T>
bool isA(const std::vector<std::string>& classes) {
    const std::vector<std::string>& own = T::staticTypeList();
    return classes.size() >= own.size() && classes[own.size() - 1] == own.back();
}

}  // namespace

unsigned Snap::kindsOf(const Object& object) {
    // An object's list of class names is one per class: the kinds are read from it at the first
    // object of the class in the run.
    const std::vector<std::string>& classes = object.getTypeList();
    std::size_t& known = m_tables->kinds.findOrAdd(&classes, kUnknownKinds);
    if (known == kUnknownKinds) {
        using namespace Physics3D::Interactions;
        const std::pair<bool, Kind> branches[] = {
            {isA<Mate>(classes), kMate},
            {isA<System>(classes), kSystem},
            {isA<Physics3D::Bodies::Body>(classes), kBody},
            {isA<Physics3D::Bodies::Kinematics>(classes), kKinematics},
        };
        known = 0;
        for (const auto& [is, kind] : branches)
            if (is) known |= kind;
        // The kinds of mate, looked for in mates only.
        if (known & kMate) {
            if (isA<Hinge>(classes)) known |= kHinge;
            if (isA<Prismatic>(classes)) known |= kPrismatic;
            if (isA<Cylindrical>(classes)) known |= kCylindrical;
        }
    }
    return static_cast<unsigned>(known);
}

std::shared_ptr<Physics3D::Transform> Snap::placementOf(const Physics3D::Bodies::Body& body) {
    // What body.kinematics() reads, with its class decided once per run.
    std::shared_ptr<Physics::Bodies::Kinematics> kinematics = body.Physics::Bodies::Body::kinematics();
    if (!kinematics || !(kindsOf(*kinematics) & kKinematics)) return nullptr;
    return std::static_pointer_cast<Physics3D::Bodies::Kinematics>(std::move(kinematics))->local_transform();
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
            SPDLOG_TRACE("Candidates for {}: {} {}", ObjectName{mate}, candidates[0].size(),
                         candidates[1].size());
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
    // Indexes the mates that can place frames; from here on, every frame that gets fixed is
    // told to frameFixed (by addRecord, the one place that fixes frames).
    explicit IndexedRun(Snap& snap) : m_snap(snap), m_tables(*snap.m_tables) {
        const std::size_t mates = m_tables.mates.size();
        m_tables.indexed_mates.reserve(mates);
        m_tables.paths.reserve(2 * mates);
        m_tables.frames_on_paths.reserve(2 * mates);
        m_tables.links.reserve(2 * mates);
        m_tables.this_pass.reserve(mates);
        m_tables.first_link.assign(m_tables.frames.size(), kNone);
        for (const auto& [mate, snap_mate] : m_tables.mates)
            if (snap_mate->common_ancestor) addMate(*snap_mate);
        m_snap.m_index = this;
    }
    ~IndexedRun() { m_snap.m_index = nullptr; }
    IndexedRun(const IndexedRun&) = delete;
    IndexedRun& operator=(const IndexedRun&) = delete;

    void run() {
        for (;;) {
            bool placed = false;
            while (!m_tables.this_pass.empty()) {
                const std::size_t position = popThisPass();
                auto side = sideToMove(position);
                if (!side) continue;  // no longer movable: its only free frame was fixed meanwhile
                m_sweep = position + 1;
                m_snap.place(*m_tables.indexed_mates[position], *side, lowestFree(pathOf(position, *side)));
                placed = true;
            }
            m_sweep = 0;
            if (placed) {
                for (std::size_t position : m_tables.next_pass) pushThisPass(position);
                m_tables.next_pass.clear();
                continue;
            }

            const std::size_t mates = m_tables.indexed_mates.size();
            while (m_force_cursor < mates && !hasFreeFrames(m_force_cursor)) ++m_force_cursor;
            if (m_force_cursor == mates) return;
            m_snap.forceFrame(lowestFree(pathOf(m_force_cursor, freeCount(m_force_cursor, 0) > 0 ? 0 : 1)));
        }
    }

    // Lowers the counts of the paths through a newly fixed frame. A mate that becomes movable
    // waits for the pass that reaches its position.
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

private:
    using Path = Tables::Path;
    static constexpr std::size_t kNone = Tables::kNone;

    void addMate(SnapMate& mate) {
        const std::size_t position = m_tables.indexed_mates.size();
        m_tables.indexed_mates.push_back(&mate);
        for (int side = 0; side < 2; ++side) {
            Path path{m_tables.frames_on_paths.size(), 0, 0};
            for (const FramePtr* frame = &mate.frames[side];
                 *frame && (*frame)->getParent() && *frame != mate.common_ancestor; frame = &(*frame)->getParent()) {
                addPathThrough(**frame, m_tables.paths.size());
                if (isFree(**frame)) ++path.free_count;
                m_tables.frames_on_paths.push_back(frame);
            }
            path.end = m_tables.frames_on_paths.size();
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
        if (!side || m_tables.indexed_mates[position]->is_used) return std::nullopt;
        return side;
    }

    bool hasFreeFrames(std::size_t position) {
        return !m_tables.indexed_mates[position]->is_used && freeCount(position, 0) + freeCount(position, 1) > 0;
    }

    // The path's lowest free frame. Its count says there is one; a path that has none left
    // means the counts and the frames' records parted, and the run stops rather than read on.
    const FramePtr& lowestFree(Path& path) {
        while (path.lowest < path.end && !isFree(**m_tables.frames_on_paths[path.lowest])) ++path.lowest;
        if (path.lowest == path.end)
            throw std::logic_error("Snapping: a path counts " + std::to_string(path.free_count) +
                                   " free frames but holds none");
        return *m_tables.frames_on_paths[path.lowest];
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

    Snap& m_snap;
    Tables& m_tables;
    std::size_t m_sweep = 0;         // the position the current pass has reached
    std::size_t m_force_cursor = 0;  // mates before it have no free frames left
};

void Snap::runIndexed(const std::function<void()>& once_counted) {
    IndexedRun run(*this);
    if (once_counted) once_counted();
    run.run();
}

void Snap::addRecord(const FramePtr& frame, SnapConstraintType type) {
    if (!isFree(*frame)) return;
    frame->setConstraint(type);
    ++m_tables->fixed_frames;
    if (m_index) m_index->frameFixed(*frame);
}
