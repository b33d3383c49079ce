#include "kelvo.runtime/ObjectRelease.h"

#include "kelvo.runtime/Object.h"

#include <pthread.h>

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

void ObjectRelease::mark(void* object, HandOverList& list) {
    // A model object's address is its Object's: every model class derives from Object alone.
    static_cast<Object*>(object)->m_handover_list = &list;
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

void ObjectRelease::releaseValues(HandOverList* markedWith, DynamicValues& values) {
    if (drawFloorOnFirstDrop()) return;  // the values free their objects
    // In place: the dying object's values are destroyed right after, holding empty pointers.
    if (markedWith) {
        for (DynamicValues::Entry& entry : values.m_entries)
            forEachObject(entry.second, [markedWith](ObjectPtr& object) { handOver(*markedWith, object); });
        return;
    }
    OutermostDrop outermost;
    for (DynamicValues::Entry& entry : values.m_entries)
        forEachObject(entry.second, [&outermost](ObjectPtr& object) { outermost.freeInPlace(object); });
}

}  // namespace Kelvo::Core
