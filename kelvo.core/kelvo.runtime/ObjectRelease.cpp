#include "kelvo.runtime/ObjectRelease.h"

#include "kelvo.runtime/Object.h"

#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

namespace Kelvo::Core {

namespace {

// How far below the top of a thread's stack drops free their objects in place: on a large stack
// a long chain takes no more than this.
constexpr std::uintptr_t kStackReach = 64 * 1024;
// What the floor leaves below it at least: room for one outermost drop in each module on the
// thread (with debug and sanitized builds' frames), malloc and free of the list they hand over to.
constexpr std::uintptr_t kStackMargin = 32 * 1024;
// What a claim's seal starts from, and mixes each word in with: odd, so that each step keeps
// every bit.
constexpr std::uintptr_t kSealSeed = 0x4b656c766f52656cu;  // "KelvoRel"
constexpr std::uintptr_t kSealMix = 0x9e3779b97f4a7c15u;

std::uintptr_t thisThread() { return static_cast<std::uintptr_t>(pthread_self()); }

// Reads a claim wherever it may lie, through the kernel: memory that is unmapped or unreadable
// fails the read instead of faulting, and memory that another thread writes is copied, not raced.
bool readClaim(const void* at, void* claim, std::size_t size) {
    iovec local{claim, size};
    iovec remote{const_cast<void*>(at), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

}  // namespace

bool ObjectRelease::drawFloor() {
    // The thread's bounds, read from the thread and not from where this drop stands, give every
    // module the same floor.
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* base = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &base, &size) == 0) {
            low = reinterpret_cast<std::uintptr_t>(base);
            high = low + size;
        }
        pthread_attr_destroy(&attributes);
    }
    if (!high) {
        // No bounds (glibc reads the main thread's from /proc): nothing says how much stack lies
        // below this drop, so no drop recurses. One byte at address zero, where no stack lies,
        // keeps the floor drawn.
        t_stack.floor = 0;
        t_stack.room = 1;
        return false;
    }
    // A stack smaller than the margin keeps one byte in place, so that the floor stays drawn.
    const std::uintptr_t floor = std::min(std::max(low + kStackMargin, high - kStackReach), high - 1);
    t_stack.floor = floor;
    t_stack.room = high - floor;
    return isAboveTheFloor();
}

std::uintptr_t ObjectRelease::sealBase(std::uintptr_t thread, const void* drop) {
    return ((kSealSeed ^ thread) * kSealMix ^ reinterpret_cast<std::uintptr_t>(drop)) * kSealMix;
}

std::uintptr_t ObjectRelease::sealOf(std::uintptr_t base, const Release& release) {
    return ((base ^ reinterpret_cast<std::uintptr_t>(release.object)) * kSealMix ^ release.at) | 1;  // never 0
}

ObjectRelease::OutermostDrop::OutermostDrop()
    : m_claim{0, thisThread(), {this, nullptr, 0}}, m_sealBase(sealBase(m_claim.thread, this)) {}

ObjectRelease::Release ObjectRelease::OutermostDrop::claim(void* object, std::uintptr_t at) {
    // A model object's address is its Object's: every model class derives from Object alone.
    static_cast<Object*>(object)->m_release_mark.store(this, std::memory_order_relaxed);
    m_claim.release.object = object;
    m_claim.release.at = at;
    m_claim.seal = sealOf(m_sealBase, m_claim.release);
    return std::exchange(t_release, m_claim.release);
}

void ObjectRelease::OutermostDrop::unclaim(const Release& outer) {
    m_claim.seal = 0;
    m_claim.release.object = nullptr;
    t_release = outer;
}

ObjectRelease::HandOverList* ObjectRelease::listOfTheDropReleasing(const Object& dying) {
    const void* const mark = dying.m_release_mark.load(std::memory_order_relaxed);
    if (!mark) return nullptr;
    // The mark is only a name: which drop it names, and what that drop releases now, comes from
    // this thread's own module or from the claim as the kernel reads it.
    Release release = t_release;
    if (release.drop != mark) {
        Claim claim;
        if (!readClaim(mark, &claim, sizeof claim) ||
            claim.seal != sealOf(sealBase(claim.thread, claim.release.drop), claim.release) ||
            claim.release.drop != mark || claim.thread != thisThread())
            return nullptr;
        release = claim.release;
    }
    // Releasing this object, above this destructor on the same stack within the reach of a drop.
    if (release.object != &dying || release.at - stackPosition() >= kStackReach) return nullptr;
    return &static_cast<OutermostDrop*>(const_cast<void*>(mark))->m_handedOver;
}

void ObjectRelease::handOver(HandOverList& list, std::shared_ptr<void> object) { list.push_back(std::move(object)); }

void ObjectRelease::OutermostDrop::freeOneAfterAnother() {
    // Each from this drop's frame, so that the stack they take stays bounded; what their
    // destructors hand over in turn joins the same list.
    while (!m_handedOver.empty()) {
        std::shared_ptr<void> last = std::move(m_handedOver.back());
        m_handedOver.pop_back();
        freeObject(last);
    }
}

template <typename Visit>
void ObjectRelease::forEachObject(Any& value, const Visit& visit) {
    if (value.isObject()) {
        visit(std::get<ObjectPtr>(value.m_value));
    } else if (value.isArray()) {
        for (Any& element : std::get<std::vector<Any>>(value.m_value)) forEachObject(element, visit);
    }
}

void ObjectRelease::releaseValues(const Object& dying, DynamicValues& values) {
    if (drawFloorOnFirstDrop()) return;  // the values free their objects
    // In place: the dying object's values are destroyed right after, holding empty pointers.
    if (HandOverList* list = listOfTheDropReleasing(dying)) {
        for (DynamicValues::Entry& entry : values.m_entries)
            forEachObject(entry.second, [list](ObjectPtr& object) { handOver(*list, object); });
        return;
    }
    OutermostDrop outermost;
    for (DynamicValues::Entry& entry : values.m_entries)
        forEachObject(entry.second, [&outermost](ObjectPtr& object) { outermost.freeInPlace(object); });
}

}  // namespace Kelvo::Core
