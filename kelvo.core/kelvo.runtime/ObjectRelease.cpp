#include "kelvo.runtime/ObjectRelease.h"

#include "kelvo.runtime/Object.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

namespace Kelvo::Core {

namespace {

// What the floor leaves below it at least: room for one outermost drop in each module on the
// thread (with debug and sanitized builds' frames), malloc and free of the list they hand over to.
constexpr std::uintptr_t kStackMargin = 32 * 1024;

}  // namespace

// The thread's outermost drops in progress, one record each, the innermost (the one that began
// its current release last) last. Only a drop adds, updates and removes its record, so drops may
// end in any order (coroutines resumed out of order) and leave nothing behind. A drop abandoned
// with its stack leaves its record; a later drop whose frame lies at the same address (that stack
// reused) takes it over with whatever was handed over to it, and the thread's end frees the rest.
class ObjectRelease::ThreadDrops {
public:
    using Record = DropRecord;

    // With room for a few drops at once and a list for the first, made on the thread's first
    // drop, so that a later drop allocates nothing until its list outgrows the room.
    ThreadDrops() {
        m_records.reserve(4);
        m_records.emplace_back().handedOver.reserve(kListStart);
    }
    ThreadDrops(const ThreadDrops&) = delete;
    ThreadDrops& operator=(const ThreadDrops&) = delete;

    // Where the innermost record's address stays, for destructors to read.
    Record* const* innermostSlot() const { return &m_innermost; }
    // The drop's record, made the innermost: found, or added.
    Record& innermost(const void* drop) {
        return m_innermost && m_innermost->drop == drop ? *m_innermost : makeInnermost(drop);
    }
    // The drop's record; null where it has none.
    Record* recordOf(const void* drop) {
        if (m_innermost && m_innermost->drop == drop) return m_innermost;
        const std::size_t index = find(drop);
        return index == m_inProgress ? nullptr : &m_records[index];
    }
    // Removes the drop's record, keeping its list's buffer for the next drop.
    void remove(const void* drop) {
        const std::size_t index = find(drop);
        if (index == m_inProgress) return;
        moveToEnd(index);
        Record& record = m_records[--m_inProgress];
        record.drop = record.releasing = nullptr;
        m_innermost = m_inProgress ? &m_records[m_inProgress - 1] : nullptr;
    }
    // Whether the records hold memory; the records, taken out with what they hold.
    bool holdsMemory() const { return m_records.capacity() != 0; }
    std::vector<Record> takeRecords() {
        m_inProgress = 0;
        m_innermost = nullptr;
        return std::exchange(m_records, {});
    }

private:
    // What a new record's list holds before it grows: the objects a small model's drop hands over.
    static constexpr std::size_t kListStart = 256;

    [[gnu::noinline]] Record& makeInnermost(const void* drop) {
        const std::size_t index = find(drop);
        if (index != m_inProgress) {
            moveToEnd(index);
        } else {
            if (m_inProgress == m_records.size()) m_records.emplace_back().handedOver.reserve(kListStart);
            m_records[m_inProgress++].drop = drop;
        }
        m_innermost = &m_records[m_inProgress - 1];
        return *m_innermost;
    }
    // The drop's record's index, searched from the innermost; m_inProgress where it has none.
    std::size_t find(const void* drop) const {
        for (std::size_t index = m_inProgress; index-- > 0;)
            if (m_records[index].drop == drop) return index;
        return m_inProgress;
    }
    // Makes the record at index the last in progress, keeping the others' order.
    void moveToEnd(std::size_t index) {
        for (; index + 1 < m_inProgress; ++index) std::swap(m_records[index], m_records[index + 1]);
    }

    std::vector<Record> m_records;  // those in progress first; the rest keep their lists' buffers
    std::size_t m_inProgress = 0;
    Record* m_innermost = nullptr;  // the last of those in progress
};

namespace {

// The calling thread's drops, as this copy keeps them: made in the thread's own storage on its
// first drop, so that their address stays for the thread's life and every copy may keep it. When
// the thread ends, after its thread_local objects (a POSIX key's destructor, which runs after them),
// what they hold is freed, the records of drops abandoned on it included; the drops stay, holding
// nothing, for whatever drop comes after. (The main thread's stay until the process ends.)
alignas(ObjectRelease::ThreadDrops) thread_local unsigned char t_ownDropsStorage[sizeof(ObjectRelease::ThreadDrops)];
thread_local bool t_ownDropsMade = false;
pthread_key_t g_threadEndKey;

ObjectRelease::ThreadDrops& ownDrops() {
    return *std::launder(reinterpret_cast<ObjectRelease::ThreadDrops*>(t_ownDropsStorage));
}

void freeWhatThreadDropsHold(void*) {
    // Freed here: what records of drops abandoned on the thread still hold, and every buffer.
    // Their drops meanwhile find the drops, empty.
    ownDrops().takeRecords().clear();
    // Anything their drops made anew is freed in the next round of the thread's key destructors.
    if (ownDrops().holdsMemory()) pthread_setspecific(g_threadEndKey, &ownDrops());
}

[[gnu::noinline]] ObjectRelease::ThreadDrops& makeOwnDrops() {
    // Without a key (the process ran out of them), what a thread's drops hold stays when it ends.
    static const bool keyed = pthread_key_create(&g_threadEndKey, &freeWhatThreadDropsHold) == 0;
    new (t_ownDropsStorage) ObjectRelease::ThreadDrops;
    t_ownDropsMade = true;
    if (keyed) pthread_setspecific(g_threadEndKey, &ownDrops());
    return ownDrops();
}

ObjectRelease::ThreadDrops& ownThreadDrops() { return t_ownDropsMade ? ownDrops() : makeOwnDrops(); }

// This copy's own way to the thread's drops, and the way it reads them now: its own, or another
// copy's that it met.
const ObjectRelease::ThreadDropsOf s_ownThreadDropsOf = &ownThreadDrops;
std::atomic<const ObjectRelease::ThreadDropsOf*> s_threadDropsOf{&s_ownThreadDropsOf};

ObjectRelease::ThreadDrops& threadDrops() { return (*s_threadDropsOf.load(std::memory_order_acquire))(); }

}  // namespace

const ObjectRelease::ThreadDropsOf* ObjectRelease::meetingPoint() { return &s_ownThreadDropsOf; }

bool ObjectRelease::meet(const ThreadDropsOf* point) {
    const ThreadDropsOf* own = &s_ownThreadDropsOf;
    return s_threadDropsOf.compare_exchange_strong(own, point, std::memory_order_acq_rel) || own == point;
}

bool ObjectRelease::drawFloor() {
    // The thread's drops, made now if no copy made them yet: every drop of this copy on the
    // thread reads them from here on.
    t_stack.drops = &threadDrops();
    t_stack.innermost = t_stack.drops->innermostSlot();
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

ObjectRelease::OutermostDrop::OutermostDrop() : m_drops(*t_stack.drops) {}

ObjectRelease::DropRecord* ObjectRelease::OutermostDrop::release(std::shared_ptr<void>& object) {
    // Recorded as the thread's innermost release first, so that the object's destructor, should
    // this release destroy it, hands what it holds over here. Another drop may become the
    // innermost meanwhile (a destructor's yield): the record is found again by its drop after.
    ThreadDrops::Record& record = m_drops.innermost(this);
    record.releasing = object.get();
    record.at = stackPosition();
    object.reset();
    ThreadDrops::Record* after = m_drops.recordOf(this);
    after->releasing = nullptr;
    return after;
}

void ObjectRelease::OutermostDrop::finish() {
    // Each from this drop's frame, so that the stack they take stays bounded; what their
    // destructors hand over in turn joins the same list. The record is found again after each,
    // since other drops' records come and go around it.
    ThreadDrops::Record* record = m_drops.recordOf(this);
    if (!record) return;
    while (!record->handedOver.empty()) {
        std::shared_ptr<void> last = std::move(record->handedOver.back());
        record->handedOver.pop_back();
        record = release(last);
    }
    m_drops.remove(this);
}

void ObjectRelease::handOverGrowing(HandOverList& list, std::shared_ptr<void> object) {
    list.push_back(std::move(object));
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
