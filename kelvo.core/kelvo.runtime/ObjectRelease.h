#pragma once
// How a dying model object frees the objects it holds on a small, bounded part of the stack.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kelvo.runtime/Any.h"
#include "kelvo.runtime/DynamicValues.h"

namespace Kelvo::Core {

class Object;

// Frees the objects that destructors drop on a bounded stack, however long the chain of objects
// holding the next. A destructor hands its object fields here, with the dying object itself,
// before its members are destroyed.
//
// Each thread's stack gets a floor, drawn once per thread from the stack's own bounds, so that
// every module carrying a copy of this runtime draws the same line and a chain that crosses
// modules gets no more stack than one within a module. A drop above the floor costs one
// comparison: its members free their objects as they always would, one destructor inside the
// other. A drop below the floor becomes an outermost drop: it frees its objects itself, one at a
// time, and the destructor of each object that one of its releases destroys hands that object's
// objects over to it instead of freeing them; once its own are freed, it frees those one after
// another. A position outside the thread's stack (a coroutine's own stack) counts as below
// the floor, and so does every position of a thread whose bounds cannot be read (the main thread
// without /proc): there every drop frees iteratively.
//
// A release need not destroy the object (a deleter that does not delete or defers, an aliasing
// pointer whose count is another object's, another owner, or another thread's weak pointer locked
// in the meantime), and a destructor may switch to another stack in the middle of a release (a
// coroutine's yield), after which the drop may go on on another thread, or on a stack another
// coroutine shares. So a destructor hands over only to the drop whose release of this very object
// is in progress on its own thread, innermost, and above it on the same stack within the reach of
// a drop: the thread's drops in progress (ThreadDrops) say so, one record per drop, which the drop
// alone adds and removes, in whatever order drops end. A drop knows its record by an identity no
// other drop takes, and looks for it only among the records of the thread it runs on now: where it
// finds none (it moved to another thread, or its thread ended and freed the records), it goes on
// with a new one there; what was handed to the old one is freed by its own thread, at the latest
// when that thread ends. The records hold what the drops in progress need, and room for a few.
// Every copy of the runtime that has met this one (the Python modules meet through their shared
// type registry) reads the same records, so that a chain whose links switch copies hands over to
// one drop. Nothing here follows a pointer that another drop or thread may have left stale, and
// nothing asks the kernel. A destructor that finds no such drop frees its objects as an outermost
// drop of its own. (What the records cannot tell: a release suspended in its middle whose object
// lives on and dies on another stack of the thread less than the reach below, while that drop is
// the thread's innermost; what it holds waits for the suspended drop. The README says more.)
//
// A copy whose code a thread or another copy may call later keeps its library loaded: the first
// copy on a thread registers what frees the thread's records when it ends, and a copy that hands
// its own meeting point to another is called by it. The tests are in
// kelvo.runtime/tests/ObjectReleaseTest.cpp, ObjectReleaseResumedTest.cpp and
// ObjectReleaseAcrossCopiesTest.cpp.
class ObjectRelease {
public:
    // What an outermost drop frees one after another.
    using HandOverList = std::vector<std::shared_ptr<void>>;

    // The outermost drops in progress on one thread, for destructors in every copy that has met.
    class ThreadDrops;
    // Answers the calling thread's drops: what a copy of the runtime hands to another to meet.
    using ThreadDropsOf = ThreadDrops& (*)();
    // The name under which copies exchange their meeting points (the name of the capsule the
    // Python modules keep with their type registry): copies of another layout carry another name.
    static constexpr const char* kMeetingName = "kelvo.object_release.thread_drops.1";
    // The meeting point of the records this copy reads: its own, or those of the copy it met, so
    // that a copy meeting it reads the same.
    static const ThreadDropsOf* meetingPoint();
    // Reads the threads' drops through the meeting point of another copy from now on; whether this
    // copy reads the same records as that point now. Refused (false) for a null point, and where
    // this copy's records are read already: after this copy met another, handed its own meeting
    // point to another, or drew its first floor on any thread. So meet before this copy drops
    // anything and before anyone meets it.
    static bool meet(const ThreadDropsOf* point);

    // The object fields of a dying object (the classes may be incomplete where a destructor is
    // defined inline).
    template <typename... Fields>
    static void release(const Object& dying, Fields&... fields) {
        if (!isAboveTheFloor() && !(ownsNothing(fields) && ...)) releaseBelowTheFloor(dying, fields...);
    }
    // The objects among a dying object's extra values, directly or in lists.
    static void release(const Object& dying, DynamicValues& values) {
        // The list's own test for entries, which its destructor makes too, then the floor's.
        if (values.m_entries.data() && !isAboveTheFloor()) releaseValues(dying, values);
    }

private:
    // Whether a field shares the ownership of nothing (it has no reference count block, so an
    // empty weak pointer does not order before it): the test its own destructor makes.
    template <typename T>
    static bool ownsNothing(const std::shared_ptr<T>& field) {
        return !std::weak_ptr<void>().owner_before(field);
    }
    template <typename T>
    static bool ownsNothing(const std::vector<std::shared_ptr<T>>& list) {
        return !list.data();
    }

    // Where the stack is now: the stack pointer itself, never a sanitizer's stand-in for a local.
    [[gnu::always_inline]] static std::uintptr_t stackPosition() {
#if defined(__x86_64__)
        std::uintptr_t position;
        asm("mov {%%rsp, %0|%0, rsp}" : "=r"(position));  // either dialect (-masm=intel); no frame pointer
        return position;
#else
        return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
#endif
    }

    // Whether the stack position lies in [floor, floor + room): false until the thread's floor
    // is drawn (both zero), so that the thread's first drop that owns something draws it.
    [[gnu::always_inline]] static bool isAboveTheFloor() { return stackPosition() - t_stack.floor < t_stack.room; }

    // A drop below the floor, or the thread's first: out of line, so that a destructor stays as
    // small as one that only destroys its members.
    template <typename... Fields>
    [[gnu::noinline, gnu::cold]] static void releaseBelowTheFloor(const Object& dying, Fields&... fields) {
        if (drawFloorOnFirstDrop()) return;  // the members free their objects
        if (HandOverList* list = listOfTheDropReleasing(dying)) return (handOver(*list, fields), ...);
        OutermostDrop outermost;
        (outermost.freeInPlace(fields), ...);
    }
    // The same for the objects among extra values.
    [[gnu::noinline, gnu::cold]] static void releaseValues(const Object& dying, DynamicValues& values);
    // On the thread's first drop, draws the floor and tells whether the drop stands above it;
    // false on every later drop.
    [[gnu::always_inline]] static bool drawFloorOnFirstDrop() { return !t_stack.room && drawFloor(); }
    // Sets the thread's floor from its stack's bounds; whether the drop stands above it.
    static bool drawFloor();

    // How far below the top of a thread's stack drops free their objects in place, and how far
    // below a release a destructor that the release runs may stand.
    static constexpr std::uintptr_t kStackReach = 64 * 1024;

    // One outermost drop in progress on a thread, as destructors see it (ThreadDrops keeps them).
    struct DropRecord {
        std::uint64_t drop;       // which drop's record it is, unique on its thread; 0: none's
        const void* releasing;    // the object whose release is in progress, or null
        std::uintptr_t at;        // where on the stack that release stands
        HandOverList handedOver;  // what destructors handed over to the drop
    };

    // The list of the drop whose release of the dying object is in progress on this thread,
    // innermost and above this destructor on the same stack within a drop's reach; null where no
    // drop's is.
    [[gnu::always_inline]] static HandOverList* listOfTheDropReleasing(const Object& dying) {
        DropRecord* const innermost = *t_stack.innermost;
        if (!innermost || innermost->releasing != &dying || innermost->at - stackPosition() >= kStackReach)
            return nullptr;
        return &innermost->handedOver;
    }

    // The drop below the floor of an object that no outermost drop releases: frees its objects one
    // at a time, then, one after another, what their destructors handed over.
    class OutermostDrop {
    public:
        OutermostDrop() = default;
        ~OutermostDrop() { finish(); }
        OutermostDrop(const OutermostDrop&) = delete;
        OutermostDrop& operator=(const OutermostDrop&) = delete;

        template <typename T>
        void freeInPlace(std::shared_ptr<T>& field) {
            if (!ownsNothing(field)) freeObject(field);
        }
        template <typename T>
        void freeInPlace(std::vector<std::shared_ptr<T>>& list) {
            for (std::shared_ptr<T>& field : list) freeInPlace(field);
        }

    private:
        template <typename T>
        void freeObject(std::shared_ptr<T>& object) {
            std::shared_ptr<void> released(std::move(object));
            release(innermostRecord(), released);
        }
        // Drops the object, recording the release in the drop's record, the innermost, for its
        // destructor to find, should the release destroy it.
        static void release(DropRecord& record, std::shared_ptr<void>& object);
        // Frees what was handed over, one after another, then removes the drop's record.
        void finish();
        // The drop's record among the records of the thread it runs on now, made the innermost;
        // null where it has none there.
        DropRecord* innermostRecordHere();
        // The same, or a new one where it has none there.
        DropRecord& innermostRecord();

        // Whose records hold the drop's record (ThreadDrops' serial, unique in the process) and
        // which record it is there; 0 until its first release.
        std::uint64_t m_threadDrops = 0;
        std::uint64_t m_drop = 0;
    };

    template <typename T>
    static void handOver(HandOverList& list, std::shared_ptr<T>& field) {
        if (ownsNothing(field)) return;
        if (list.size() == list.capacity()) return handOverGrowing(list, std::move(field));
        list.emplace_back(std::move(field));
    }
    template <typename T>
    static void handOver(HandOverList& list, std::vector<std::shared_ptr<T>>& fields) {
        for (std::shared_ptr<T>& field : fields) handOver(list, field);
    }
    // Grows the list, out of line: destructors' hand-overs stay small.
    [[gnu::noinline]] static void handOverGrowing(HandOverList& list, std::shared_ptr<void> object);
    // Calls visit on each object in the value and in the lists inside it.
    template <typename Visit>
    static void forEachObject(Any& value, const Visit& visit);

    // The thread's stack as the release sees it, in one plain value that every destructor reads
    // cheaply: where drops free their objects in place, and the thread's drops, which this copy
    // reads through its meeting point when it draws the floor.
    struct Stack {
        std::uintptr_t floor;
        std::uintptr_t room;
        ThreadDrops* drops;
        DropRecord* const* innermost;  // the drops' innermost record
    };
    static inline thread_local Stack t_stack{};
};

}  // namespace Kelvo::Core
