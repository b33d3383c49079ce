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
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Physics3D/Bodies/RigidBody.h"
#include "Physics3D/Charges/MateConnector.h"
#include "Physics3D/Interactions/Mate.h"
#include "Physics3D/SnapFrame.h"
#include "Physics3D/System.h"

class Snap {
public:
    using ConnectorPtr = std::shared_ptr<Physics3D::Charges::MateConnector>;
    using FramePtr = std::shared_ptr<SnapFrame>;

    // How the main loop finds the next mate to apply. Both roads place the same frames, in the
    // same order, with the same transforms, and write the same lines but "Candidates for".
    enum class Road {
        Automatic,   // PassByPass while the default logger writes trace lines, else Indexed
        PassByPass,  // searches every unused mate on every pass, tracing each search
        Indexed,     // looks again only at the mates that a newly fixed frame can unblock
    };

    // One run over the target and everything collected beneath it. Writes the placements into
    // the model's transforms and keeps nothing of the model afterwards; the storage of its tables
    // stays for the next run, which then allocates only the transform objects it writes (and
    // what the model's own accessors allocate). Frames still held by a caller after the run lose
    // their parent links. Nothing is reported or raised: what cannot be resolved stays where the
    // model put it.
    void snap(Physics3D::System* target, Road road = Road::Automatic);

    // The steps of a run before its main loop: collection, parent links, depths, common
    // ancestors, and the records of the frames that the model fixes. snap() starts with it;
    // on its own it leaves the tables for inspection.
    void prepare(Physics3D::System* target);

    // Collects the mates, bodies and systems of `system` and of every system beneath it (each
    // system once), and the kinematically controlled bodies that their lists name.
    void collectMatesAndFrames(Physics3D::System* system,
                               std::vector<std::shared_ptr<Physics3D::Bodies::RigidBody>>& kinematically_controlled);
    // The frame of the connector's direct owner; empty when it has none.
    FramePtr connectorFrame(const ConnectorPtr& connector) const;
    // Appends the free frames from the connector's frame upwards, lowest first, stopping at the
    // mate's common ancestor or at a frame without parent (neither is appended).
    void search(const ConnectorPtr& connector, const SnapMate& mate, std::vector<FramePtr>& result) const;
    // Fixes the highest free frame below the top on the connector's side and returns it (empty
    // when there is none).
    FramePtr force(const ConnectorPtr& connector);
    // Places `frame` (on the mate's side `side`) so that that side's connector meets the other
    // side's as the mate prescribes, and records it as fixed.
    void constrain(const FramePtr& frame, const SnapMate& mate, int side);

    // What an object is, as a set of these bits, worked out once per dynamic type (kindsOf).
    enum Kind : unsigned {
        kMate = 1, kSystem = 2, kBody = 4, kHinge = 8, kPrismatic = 16, kCylindrical = 32, kKinematics = 64
    };

    FramePtr frameOf(const Kelvo::Core::Object* body_or_system) const { return m_frames.find(body_or_system); }
    std::shared_ptr<SnapMate> mateOf(const Physics3D::Interactions::Mate* mate) const { return m_mates.find(mate); }
    bool isFree(const SnapFrame& frame) const { return frame.getConstraint() == SnapConstraintType::Unconstrained; }

private:
    class IndexedRun;

    unsigned kindsOf(const Kelvo::Core::Object& object);
    // The local transform of the body's kinematics, as Physics3D bodies read it; empty without one.
    std::shared_ptr<Physics3D::Transform> placementOf(const Physics3D::Bodies::Body& body);

    // Values by object identity in one flat table (open addressing) that keeps its storage when
    // cleared, so that a snapper run again allocates nothing once its tables are large enough.
    class PositionIndex {
    public:
        static constexpr std::size_t npos = static_cast<std::size_t>(-1);
        // The value stored under the key, or npos.
        std::size_t find(const void* key) const {
            if (m_slots.empty()) return npos;
            for (std::size_t slot = slotOf(key);; slot = (slot + 1) & (m_slots.size() - 1)) {
                if (m_slots[slot].first == key) return m_slots[slot].second;
                if (!m_slots[slot].first) return npos;
            }
        }
        // Stores the value unless the key is present; false when it was.
        bool insert(const void* key, std::size_t value);
        void clear();

    private:
        // Fibonacci hashing of the address; the low bits are alignment.
        std::size_t slotOf(const void* key) const {
            const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key) >> 4);
            return static_cast<std::size_t>(bits * 0x9E3779B97F4A7C15ull) & (m_slots.size() - 1);
        }
        std::vector<std::pair<const void*, std::size_t>> m_slots;  // empty slots hold no key
        std::size_t m_size = 0;
    };

    // The indexed road's tables; see IndexedRun.
    struct IndexedTables {
        // A stretch of frames_on_paths, lowest frame first, with the number of its free frames;
        // `lowest` only moves up, past frames that got fixed.
        struct Path {
            std::size_t lowest;
            std::size_t free_count;
        };
        static constexpr std::size_t kNone = PositionIndex::npos;

        std::vector<SnapMate*> mates;  // the mates that can place frames, in visiting order
        std::vector<Path> paths;       // two per mate: 2 * position + side
        std::vector<FramePtr> frames_on_paths;
        // The paths through each frame, as lists: first_link by frame index, then (path, next) links.
        std::vector<std::size_t> first_link;
        std::vector<std::pair<std::size_t, std::size_t>> links;
        std::vector<std::size_t> this_pass;  // a min-heap of mate positions
        std::vector<std::size_t> next_pass;

        void clear();
    };

    // Entries keyed by object identity, visited in the order they were first inserted, so that a
    // model always snaps the same way. A key is its object's address, owning nothing: the model
    // outlives the run, and so letting go of the keys touches none of its objects.
    //
    // The values lie side by side in chunks, in insertion order, so that a pass over them reads
    // memory in order and a large model's frames stay close together; each entry's value shares
    // ownership of its chunk. A chunk that nobody else holds a value of is blanked and used again
    // by the next run; one that a caller still holds a value of is left to the caller whole.
    // Before the table drops its entries, `Release` lets each value go of what it holds of the
    // others (a frame's parent may lie in the same chunk), also when the table itself goes.
    template <typename Key, typename Value, typename Release>
    class IdentityTable {
    public:
        using Entry = std::pair<const Key*, std::shared_ptr<Value>>;

        IdentityTable() = default;
        IdentityTable(IdentityTable&& other) noexcept { *this = std::move(other); }
        IdentityTable& operator=(IdentityTable&& other) noexcept {
            if (this == &other) return *this;
            releaseValues();
            m_entries = std::move(other.m_entries);
            m_positions = std::move(other.m_positions);
            m_chunks = std::move(other.m_chunks);
            m_chunk = std::exchange(other.m_chunk, 0);
            m_slot = std::exchange(other.m_slot, 0);
            return *this;
        }
        ~IdentityTable() { releaseValues(); }

        // Adds the entry, with a value made from `argument`, unless the key is already present
        // (the first entry keeps its place); returns the new value or null.
        template <typename Argument>
        Value* insert(const Key* key, Argument&& argument) {
            if (!m_positions.insert(key, m_entries.size())) return nullptr;
            if (m_chunk < m_chunks.size() && m_slot == m_chunks[m_chunk]->size()) {
                ++m_chunk;
                m_slot = 0;
            }
            if (m_chunk == m_chunks.size()) {
                // Growing chunks: a small model takes little, a large one few allocations.
                const std::size_t size = m_chunks.size() < 8 ? std::size_t{16} << m_chunks.size() : 4096;
                m_chunks.push_back(std::make_shared<std::vector<Value>>(size, Value(nullptr)));
            }
            const std::shared_ptr<std::vector<Value>>& chunk = m_chunks[m_chunk];
            Value& value = (*chunk)[m_slot++];
            value = Value(std::forward<Argument>(argument));
            m_entries.emplace_back(key, std::shared_ptr<Value>(chunk, &value));
            return &value;
        }
        // The value stored under the key, or empty.
        std::shared_ptr<Value> find(const Key* key) const {
            const std::size_t found = m_positions.find(key);
            return found == PositionIndex::npos ? nullptr : m_entries[found].second;
        }
        std::size_t size() const { return m_entries.size(); }
        typename std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
        typename std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
        // Drops every entry, keeping the storage.
        void clear() {
            releaseValues();
            m_entries.clear();
            m_positions.clear();
            std::size_t kept = 0;
            for (std::size_t c = 0; c < m_chunks.size(); ++c) {
                std::shared_ptr<std::vector<Value>>& chunk = m_chunks[c];
                if (chunk.use_count() != 1) continue;  // someone else holds a value of it: theirs now
                const std::size_t used = c < m_chunk ? chunk->size() : c == m_chunk ? m_slot : 0;
                for (std::size_t i = 0; i < used; ++i) (*chunk)[i] = Value(nullptr);
                m_chunks[kept++] = std::move(chunk);
            }
            m_chunks.resize(kept);
            m_chunk = 0;
            m_slot = 0;
        }

    private:
        void releaseValues() {
            for (auto& entry : m_entries) Release()(*entry.second);
        }

        std::vector<Entry> m_entries;
        PositionIndex m_positions;
        std::vector<std::shared_ptr<std::vector<Value>>> m_chunks;
        std::size_t m_chunk = 0;  // where the next value goes: chunk, and slot in it
        std::size_t m_slot = 0;
    };

    // What the tables' values let go of before they are dropped.
    struct UnlinkFrame {
        void operator()(SnapFrame& frame) const {
            frame.setParent(nullptr);
            frame.setConstraint(SnapConstraintType::Unconstrained);
        }
    };
    struct UnlinkNothing {
        void operator()(SnapMate&) const {}
    };
    // The nearest body or system on the owner chain, collected or not.
    Kelvo::Core::ObjectPtr enclosingBodyOrSystem(const Kelvo::Core::Object& object);
    // Adds the frame of a body or system unless it is there, noting its enclosing body or system.
    void addFrame(const std::shared_ptr<Kelvo::Core::Object>& object, std::shared_ptr<Physics3D::Transform> transform);
    // Fills in the mate's kinds, and the angle and distance its kind places by.
    void readMate(SnapMate& snap_mate, unsigned kinds);
    void linkParents();
    void findCommonAncestors();
    void fixFramesTheModelPlaces(
        const std::vector<std::shared_ptr<Physics3D::Bodies::RigidBody>>& kinematically_controlled);
    void runPassByPass();
    void runIndexed();
    // Moves the free frame on `side` of the mate and marks the mate used.
    void place(SnapMate& mate, int side, const FramePtr& frame);
    // Fixes a frame where it stands because the search got stuck.
    void forceFrame(const FramePtr& frame);
    void addRecord(const FramePtr& frame, SnapConstraintType type);

    Physics3D::System* m_root = nullptr;  // not owned: the system being snapped
    IdentityTable<Physics3D::Interactions::Mate, SnapMate, UnlinkNothing> m_mates;
    IdentityTable<Kelvo::Core::Object, SnapFrame, UnlinkFrame> m_frames;
    // By frame, in the order of m_frames: the enclosing body or system found while collecting it,
    // as identity only (null for none), so that linking parents does not visit the model again.
    std::vector<const Kelvo::Core::Object*> m_enclosing;
    // How many frames are fixed: each has its record (SnapFrame::getConstraint), set at most once.
    std::size_t m_fixed_frames = 0;
    // Kept from run to run, like the storage of the tables: the collection's stack and list of
    // kinematically controlled bodies, and the indexed road's tables.
    std::vector<std::shared_ptr<Physics3D::System>> m_pending;
    std::vector<std::shared_ptr<Physics3D::Bodies::RigidBody>> m_kinematically_controlled;
    IndexedTables m_indexed;
    // Kept from run to run: the kinds of the types met, and the buffer of a system's listing.
    PositionIndex m_kinds;  // kinds by type_info
    Kelvo::Core::ObjectList m_fields;
    std::vector<unsigned> m_field_kinds;
};
