#pragma once
// How a dying model object frees the objects it holds on a small, bounded part of the stack.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kelvo.runtime/Any.h"
#include "kelvo.runtime/DynamicValues.h"

namespace Kelvo::Core {

// Frees the objects that destructors drop on a bounded stack, however long the chain of objects
// holding the next. A destructor hands its object fields here, with the list it is to hand them
// over to if an outermost drop is freeing it, before its members are destroyed.
//
// Each thread's stack gets a floor, drawn once per thread from the stack's own bounds, so that
// every module carrying a copy of this runtime draws the same line and a chain that crosses
// modules gets no more stack than one within a module. A drop above the floor costs one
// comparison: its members free their objects as they always would, one destructor inside the
// other. A drop below the floor becomes an outermost drop: it frees its objects itself, one at a
// time, and marks each object it is about to destroy with its own list, so that the object's
// destructor, in whichever module, hands that object's objects over to the list instead of freeing
// them; once its own are freed, it frees those one after another. A position outside the thread's
// stack (a coroutine's own stack) counts as below the floor, and so does every position of a
// thread whose bounds cannot be read (the main thread without /proc): there every drop frees
// iteratively.
//
// The mark travels with the object, not with the thread, so every drop that no outermost drop
// started frees its own objects before it returns: also while a destructor has switched the thread
// to another stack in the middle of an outermost drop (a coroutine's yield), and after such a
// suspended drop is abandoned with its stack, since the object it was freeing is then never
// destroyed. The tests are in kelvo.runtime/tests/ObjectReleaseTest.cpp.
class ObjectRelease {
public:
    // What an outermost drop frees one after another.
    using HandOverList = std::vector<std::shared_ptr<void>>;

    // The object fields of a dying object (the classes may be incomplete where a destructor is
    // defined inline), and the list its outermost drop marked it with, if any.
    template <typename... Fields>
    static void release(HandOverList* markedWith, Fields&... fields) {
        if (!isAboveTheFloor() && !(ownsNothing(fields) && ...)) releaseBelowTheFloor(markedWith, fields...);
    }
    // The objects among a dying object's extra values, directly or in lists.
    static void release(HandOverList* markedWith, DynamicValues& values) {
        // The list's own test for entries, which its destructor makes too, then the floor's.
        if (values.m_entries.data() && !isAboveTheFloor()) releaseValues(markedWith, values);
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
    [[gnu::noinline, gnu::cold]] static void releaseBelowTheFloor(HandOverList* markedWith, Fields&... fields) {
        if (drawFloorOnFirstDrop()) return;  // the members free their objects
        if (markedWith) return (handOver(*markedWith, fields), ...);
        OutermostDrop outermost;
        (outermost.freeInPlace(fields), ...);
    }
    // The same for the objects among extra values.
    [[gnu::noinline, gnu::cold]] static void releaseValues(HandOverList* markedWith, DynamicValues& values);
    // On the thread's first drop, draws the floor and tells whether the drop stands above it;
    // false on every later drop.
    [[gnu::always_inline]] static bool drawFloorOnFirstDrop() { return !t_stack.room && drawFloor(); }
    // Sets the thread's floor from its stack's bounds; whether the drop stands above it.
    static bool drawFloor();

    // The drop below the floor of an object that no outermost drop marked: frees its objects one at
    // a time, then, one after another, what their destructors handed over.
    class OutermostDrop {
    public:
        OutermostDrop() = default;
        ~OutermostDrop() {
            if (!m_handedOver.empty()) freeOneAfterAnother();
        }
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
        // Drops the object; as its last owner, marks it first, so that its destructor hands what it
        // holds over here. (Another owner keeps it, unmarked.)
        template <typename T>
        void freeObject(std::shared_ptr<T>& object) {
            if (object.use_count() == 1) mark(object.get(), m_handedOver);
            object.reset();
        }
        void freeOneAfterAnother();

        HandOverList m_handedOver;
    };

    // Marks a model object that is about to be destroyed with the list of the drop destroying it.
    static void mark(void* object, HandOverList& list);

    template <typename T>
    static void handOver(HandOverList& list, std::shared_ptr<T>& field) {
        if (!ownsNothing(field)) handOver(list, std::shared_ptr<void>(std::move(field)));
    }
    template <typename T>
    static void handOver(HandOverList& list, std::vector<std::shared_ptr<T>>& fields) {
        for (std::shared_ptr<T>& field : fields) handOver(list, field);
    }
    static void handOver(HandOverList& list, std::shared_ptr<void> object);
    // Calls visit on each object in the value and in the lists inside it.
    template <typename Visit>
    static void forEachObject(Any& value, const Visit& visit);

    // The thread's stack as the release sees it, in one plain value that every destructor reads
    // cheaply: where drops free their objects in place.
    struct Stack {
        std::uintptr_t floor;
        std::uintptr_t room;
    };
    static inline thread_local Stack t_stack{};
};

}  // namespace Kelvo::Core
