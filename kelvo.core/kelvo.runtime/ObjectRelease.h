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
// holding the next. A destructor hands its object fields here before its members are destroyed.
//
// Each thread's stack gets a floor, drawn once per thread from the stack's own bounds, so that
// every module carrying a copy of this runtime draws the same line and a chain that crosses
// modules gets no more stack than one within a module. A drop above the floor costs one
// comparison: its members free their objects as they always would, one destructor inside the
// other. The first drop below the floor becomes the outermost: it frees its objects in place,
// deeper drops hand theirs over to it, and it frees those one after another once its own are
// freed. A position outside the thread's stack (a coroutine's own stack) counts as below the
// floor, and so does every position of a thread whose bounds cannot be read (the main thread
// without /proc): there every drop frees iteratively.
class ObjectRelease {
public:
    // The object fields of a dying object (the classes may be incomplete where a destructor is
    // defined inline).
    template <typename... Fields>
    static void release(Fields&... fields) {
        if (!isAboveTheFloor() && !(ownsNothing(fields) && ...)) releaseBelowTheFloor(fields...);
    }
    // The objects among a dying object's extra values, directly or in lists.
    static void release(DynamicValues& values) {
        if (values.m_entries.data()) releaseValues(values);  // the test the list's destructor makes too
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
    [[gnu::noinline, gnu::cold]] static void releaseBelowTheFloor(Fields&... fields) {
        if (isFirstDropAboveTheFloor()) return;  // the members free their objects
        if (t_stack.outermost) return (handOver(fields), ...);
        OutermostDrop outermost;
        (freeInPlace(fields), ...);
    }
    // The same for the objects among extra values; also checks the floor, out of line.
    static void releaseValues(DynamicValues& values);
    // Whether this is the thread's first drop, which draws the floor, and stands above it.
    [[gnu::always_inline]] static bool isFirstDropAboveTheFloor() { return !t_stack.room && drawFloor(); }
    // Sets the thread's floor from its stack's bounds; whether the drop stands above it.
    static bool drawFloor();

    // The first drop below the floor: once its own objects are freed, frees what deeper drops
    // handed over to it.
    class OutermostDrop {
    public:
        OutermostDrop() { t_stack.outermost = &m_handedOver; }
        ~OutermostDrop() {
            if (!m_handedOver.empty()) freeOneAfterAnother(m_handedOver);
            t_stack.outermost = nullptr;
        }
        OutermostDrop(const OutermostDrop&) = delete;
        OutermostDrop& operator=(const OutermostDrop&) = delete;

    private:
        std::vector<std::shared_ptr<void>> m_handedOver;
    };

    template <typename T>
    static void freeInPlace(std::shared_ptr<T>& field) {
        field.reset();
    }
    template <typename T>
    static void freeInPlace(std::vector<std::shared_ptr<T>>& list) {
        for (std::shared_ptr<T>& field : list) field.reset();
    }
    template <typename T>
    static void handOver(std::shared_ptr<T>& field) {
        if (!ownsNothing(field)) handOver(std::shared_ptr<void>(std::move(field)));
    }
    template <typename T>
    static void handOver(std::vector<std::shared_ptr<T>>& list) {
        for (std::shared_ptr<T>& field : list) handOver(field);
    }
    // Adds the object to the outermost drop's list.
    static void handOver(std::shared_ptr<void> object);
    static void freeOneAfterAnother(std::vector<std::shared_ptr<void>>& handedOver);
    // Calls visit on each object in the value and in the lists inside it.
    template <typename Visit>
    static void forEachObject(Any& value, const Visit& visit);

    // The thread's stack as the release sees it, in one plain value that every destructor reads
    // cheaply: where drops free their objects in place, and the outermost drop's list while one
    // runs.
    struct Stack {
        std::uintptr_t floor;
        std::uintptr_t room;
        std::vector<std::shared_ptr<void>>* outermost;
    };
    static inline thread_local Stack t_stack{};
};

}  // namespace Kelvo::Core
