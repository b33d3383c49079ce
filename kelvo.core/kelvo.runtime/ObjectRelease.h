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
// time, and the destructor of each object it releases as that object's last owner hands that
// object's objects over to it instead of freeing them; once its own are freed, it frees those one
// after another. A position outside the thread's stack (a coroutine's own stack) counts as below
// the floor, and so does every position of a thread whose bounds cannot be read (the main thread
// without /proc): there every drop frees iteratively.
//
// A release need not destroy the object (a deleter that does not delete or defers, an aliasing
// pointer whose count is another object's), and another thread may lock a weak pointer between
// the drop's test of the count and its release, so that the object dies later, elsewhere. So the
// drop marks the object with itself, and a destructor hands over only to a drop that, by facts of
// the destructor's own thread and stack, is releasing that very object right now, above it on the
// same stack: its own module's drop says so in a thread-local; another module's in a sealed claim
// in its frame, which the destructor has the kernel read (process_vm_readv), so that a mark whose
// drop is gone, or belongs to another thread, is read safely and refused. A destructor that finds
// no such drop frees its objects as an outermost drop of its own. So every drop frees its own
// objects before it returns, also while a destructor has switched the thread to another stack in
// the middle of an outermost drop (a coroutine's yield), and after such a suspended drop is
// abandoned with its stack. The tests are in kelvo.runtime/tests/ObjectReleaseTest.cpp.
class ObjectRelease {
public:
    // What an outermost drop frees one after another.
    using HandOverList = std::vector<std::shared_ptr<void>>;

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

    // An outermost drop's release of an object in progress: the drop, the object and where on
    // the stack the release stands.
    struct Release {
        const void* drop;
        const void* object;
        std::uintptr_t at;
    };
    // What an outermost drop's frame says of its release in progress, for destructors in any
    // module to read: the release and the drop's thread, sealed while the release lasts. The
    // seal mixes every other word, so that the frame's bytes once the release is over (the seal
    // cleared, or the rest overwritten in part by later frames, which hold dying objects' addresses
    // as a matter of course) or bytes that never were a claim do not pass for one.
    struct Claim {
        std::uintptr_t seal;
        std::uintptr_t thread;
        Release release;
    };
    // A claim's seal: the words that stay for the drop's life (its thread and itself) mixed once
    // into a base, then the release's words into that.
    static std::uintptr_t sealBase(std::uintptr_t thread, const void* drop);
    static std::uintptr_t sealOf(std::uintptr_t base, const Release& release);
    // The list of the outermost drop that is releasing the dying object on this thread, above it
    // on the same stack; null where no drop is.
    static HandOverList* listOfTheDropReleasing(const Object& dying);

    // The drop below the floor of an object that no outermost drop releases: frees its objects one
    // at a time, then, one after another, what their destructors handed over.
    class OutermostDrop {
    public:
        OutermostDrop();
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
        friend class ObjectRelease;  // reads the claim and hands over to the list

        // Drops the object. As its last owner, marks it and claims its release first, so that its
        // destructor, should the release destroy it, hands what it holds over here. (Another
        // owner keeps it, unmarked.)
        template <typename T>
        void freeObject(std::shared_ptr<T>& object) {
            if (object.use_count() != 1) return object.reset();
            const Release outer = claim(object.get(), stackPosition());
            object.reset();
            unclaim(outer);
        }
        // Marks the object, claims its release and publishes it as this module's on the thread;
        // answers the release it stands in for, which unclaim puts back.
        Release claim(void* object, std::uintptr_t at);
        void unclaim(const Release& outer);
        void freeOneAfterAnother();

        Claim m_claim;  // first, so that one read takes it
        HandOverList m_handedOver;
        std::uintptr_t m_sealBase;
    };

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
    // This module's outermost drop whose release is in progress on this thread (the innermost,
    // where drops nest): compared with a dying object's mark, never followed unless it matches.
    static inline thread_local Release t_release{};
};

}  // namespace Kelvo::Core
