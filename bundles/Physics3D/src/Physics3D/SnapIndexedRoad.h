#pragma once
// The indexed road of the snapper's main loop: it decides the moves that the pass-by-pass road
// makes, in the same order, without repeating its searches. The snapper makes each move and
// asks for the next.
//
// A mate's two search paths (the frames from each connector's frame up to, not including, the
// common ancestor or a frame without parent) are walked once; afterwards only the count of free
// frames on each path matters, and the frame of each move, fixed by the time the next move is
// asked for, lowers the counts of the paths through it. A mate can move a frame when its counts
// are 1 and 0; once it can, it can until it is used or a count drops to 0 for good.
//
// A pass visits the mates in order; between two placements nothing changes, so the pass jumps
// from one movable mate to the next with a min-heap of mate positions. A mate that becomes
// movable behind the current position waits for the next pass. A pass that moves nothing forces
// the lowest free frame of the first mate that still has free frames; mates without free frames
// never get them back, so that search only moves forward, as does each path's lowest free frame.

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <optional>
#include <utility>

#include "Physics3D/SnapFrame.h"
#include "Physics3D/SnapTables.h"

namespace Physics3D {

class SnapIndexedRoad {
public:
    using FramePtr = std::shared_ptr<SnapFrame>;

    // Place `frame` by `mate`, moving the connector on `side`; without a mate, force `frame`.
    struct Move {
        SnapMate* mate = nullptr;
        int side = 0;
        const FramePtr* frame = nullptr;
    };

    // Room for `mates` mates over `frames` frames, whose indexes (SnapFrame::getIndex) lie below
    // `frames`; the road's tables are made in `arena`.
    SnapIndexedRoad(std::size_t mates, std::size_t frames, std::pmr::memory_resource* arena);

    // The mates, in visiting order, each with its common ancestor found; the frames that are
    // fixed by now count as fixed.
    void addMate(SnapMate& mate);

    // The next move, once the frame of the previous one is fixed; nothing when the run is over:
    // no mate can move a frame and none is left with a frame to force. A path whose count of
    // free frames no longer matches its frames also ends the run, with an error-level log line
    // that names the mate.
    std::optional<Move> next();

private:
    struct Path {
        std::size_t lowest;      // in m_frames_on_paths; only moves up, past frames that got fixed
        std::size_t end;         // one past the path's last frame
        std::size_t free_count;  // free frames on the path
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Lowers the counts of the paths through a newly fixed frame. A mate that becomes movable
    // waits for the pass that reaches its position.
    void frameFixed(const SnapFrame& frame);
    void addPathThrough(const SnapFrame& frame, std::size_t path);
    Path& pathOf(std::size_t position, int side) { return m_paths[2 * position + static_cast<std::size_t>(side)]; }
    std::size_t freeCount(std::size_t position, int side) { return pathOf(position, side).free_count; }
    std::optional<int> sideToMove(std::size_t position);
    bool hasFreeFrames(std::size_t position);
    // The lowest free frame on the mate's side, or null when the path holds none though its
    // count says it does.
    const FramePtr* lowestFree(std::size_t position, int side);
    void pushThisPass(std::size_t position);
    std::size_t popThisPass();

    // The mates that can place frames, in visiting order; two paths per mate (2 * position +
    // side); the paths' frames; the paths through each frame, as lists (m_first_link by frame
    // index, then (path, next) links); a min-heap of mate positions for this pass and the
    // positions waiting for the next.
    ArenaVector<SnapMate*> m_mates;
    ArenaVector<Path> m_paths;
    ArenaVector<const FramePtr*> m_frames_on_paths;  // the mates' and frames' own links, which stay put
    ArenaVector<std::size_t> m_first_link;
    ArenaVector<std::pair<std::size_t, std::size_t>> m_links;
    ArenaVector<std::size_t> m_this_pass;
    ArenaVector<std::size_t> m_next_pass;

    const SnapFrame* m_moved = nullptr;  // the frame of the move handed out last, not yet counted
    bool m_placed = false;               // the current pass has placed a frame
    std::size_t m_sweep = 0;             // the position the current pass has reached
    std::size_t m_force_cursor = 0;      // mates before it have no free frames left
};

}  // namespace Physics3D
