// The indexed road of the snapper's main loop (see SnapIndexedRoad.h).

#include "Physics3D/SnapIndexedRoad.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <functional>

#include "Physics3D/SnapNames.h"

namespace Physics3D {

SnapIndexedRoad::SnapIndexedRoad(std::size_t mates, std::size_t frames, std::pmr::memory_resource* arena)
    : m_mates(arena),
      m_paths(arena),
      m_frames_on_paths(arena),
      m_first_link(arena),
      m_links(arena),
      m_this_pass(arena),
      m_next_pass(arena) {
    m_mates.reserve(mates);
    m_paths.reserve(2 * mates);
    m_frames_on_paths.reserve(2 * mates);
    m_links.reserve(2 * mates);
    m_this_pass.reserve(mates);
    m_first_link.assign(frames, kNone);
}

void SnapIndexedRoad::addMate(SnapMate& mate) {
    const std::size_t position = m_mates.size();
    m_mates.push_back(&mate);
    for (int side = 0; side < 2; ++side) {
        Path path{m_frames_on_paths.size(), 0, 0};
        for (const FramePtr* frame = &mate.frames[side];
             *frame && (*frame)->getParent() && *frame != mate.common_ancestor; frame = &(*frame)->getParent()) {
            addPathThrough(**frame, m_paths.size());
            if ((*frame)->isFree()) ++path.free_count;
            m_frames_on_paths.push_back(frame);
        }
        path.end = m_frames_on_paths.size();
        m_paths.push_back(path);
    }
    if (sideToMove(position)) pushThisPass(position);
}

std::optional<SnapIndexedRoad::Move> SnapIndexedRoad::next() {
    if (m_moved) frameFixed(*m_moved);
    m_moved = nullptr;
    for (;;) {
        // The movable mates of this pass, in visiting order.
        while (!m_this_pass.empty()) {
            const std::size_t position = popThisPass();
            const std::optional<int> side = sideToMove(position);
            if (!side) continue;  // no longer movable: its only free frame was fixed meanwhile
            const FramePtr* frame = lowestFree(position, *side);
            if (!frame) return std::nullopt;
            m_sweep = position + 1;
            m_placed = true;
            m_moved = frame->get();
            return Move{m_mates[position], *side, frame};
        }
        m_sweep = 0;
        if (m_placed) {
            m_placed = false;
            for (std::size_t position : m_next_pass) pushThisPass(position);
            m_next_pass.clear();
            continue;
        }

        // Stuck: force the lowest free frame of the first mate that has one.
        while (m_force_cursor < m_mates.size() && !hasFreeFrames(m_force_cursor)) ++m_force_cursor;
        if (m_force_cursor == m_mates.size()) return std::nullopt;
        const FramePtr* frame = lowestFree(m_force_cursor, freeCount(m_force_cursor, 0) > 0 ? 0 : 1);
        if (!frame) return std::nullopt;
        m_moved = frame->get();
        return Move{nullptr, 0, frame};
    }
}

void SnapIndexedRoad::frameFixed(const SnapFrame& frame) {
    for (std::size_t link = m_first_link[frame.getIndex()]; link != kNone; link = m_links[link].second) {
        const std::size_t path = m_links[link].first;
        --m_paths[path].free_count;
        const std::size_t position = path / 2;
        if (!sideToMove(position)) continue;
        if (position >= m_sweep)
            pushThisPass(position);
        else
            m_next_pass.push_back(position);
    }
}

// Each frame's paths form a list, newest first (the order of its paths does not matter): the
// first link by frame, each link naming the next.
void SnapIndexedRoad::addPathThrough(const SnapFrame& frame, std::size_t path) {
    std::size_t& first = m_first_link[frame.getIndex()];
    m_links.emplace_back(path, first);
    first = m_links.size() - 1;
}

// The counts first: they rule out most mates without a visit to the mate itself.
std::optional<int> SnapIndexedRoad::sideToMove(std::size_t position) {
    const std::optional<int> side = movableSide(freeCount(position, 0), freeCount(position, 1));
    if (!side || m_mates[position]->is_used) return std::nullopt;
    return side;
}

bool SnapIndexedRoad::hasFreeFrames(std::size_t position) {
    return !m_mates[position]->is_used && freeCount(position, 0) + freeCount(position, 1) > 0;
}

const SnapIndexedRoad::FramePtr* SnapIndexedRoad::lowestFree(std::size_t position, int side) {
    Path& path = pathOf(position, side);
    while (path.lowest < path.end && !(*m_frames_on_paths[path.lowest])->isFree()) ++path.lowest;
    if (path.lowest < path.end) return m_frames_on_paths[path.lowest];
    // The count says the path holds a free frame, the frames say it does not: the counts missed
    // a frame that got fixed. Placing on would go by a wrong count, so the run stops here.
    SPDLOG_ERROR("Snapping stopped: the side {} of {} counts {} free frames but holds none", side,
                 ObjectName{m_mates[position]->mate.get()}, path.free_count);
    return nullptr;
}

void SnapIndexedRoad::pushThisPass(std::size_t position) {
    m_this_pass.push_back(position);
    std::push_heap(m_this_pass.begin(), m_this_pass.end(), std::greater<>());
}

std::size_t SnapIndexedRoad::popThisPass() {
    std::pop_heap(m_this_pass.begin(), m_this_pass.end(), std::greater<>());
    const std::size_t position = m_this_pass.back();
    m_this_pass.pop_back();
    return position;
}

}  // namespace Physics3D
