#include "kelvo.runtime/ObjectRelease.h"

#include "kelvo.runtime/Object.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <variant>

namespace Kelvo::Core {

namespace {

// What the floor leaves below it at least: room for one outermost drop in each module on the
// thread (with debug and sanitized builds' frames), malloc and free of the list they hand over to.
constexpr std::uintptr_t kStackMargin = 32 * 1024;

// Keeps the library that holds this copy loaded for the process's life, since a thread or another
// copy will call its code (a copy in the program itself stays anyway). Asks the loader only for a
// library it has loaded, by the name it was loaded under: nothing is opened.
void keepThisCopyLoaded() {
    static const bool kept = [] {
        Dl_info info;
        link_map* library = nullptr;
        if (!dladdr1(reinterpret_cast<void*>(&keepThisCopyLoaded), &info, reinterpret_cast<void**>(&library),
                     RTLD_DL_LINKMAP) ||
            !library || !library->l_name || !*library->l_name)
            return false;
        return dlopen(library->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    static_cast<void>(kept);
}

}  // namespace

// The thread's outermost drops in progress, one record each, the innermost (the one that began
// its current release last) last, then a few spare records whose lists keep their buffers for the
// next drops. Only a drop adds, updates and removes its record, so drops may end in any order
// (coroutines resumed out of order) and leave nothing behind. A drop abandoned with its stack, or
// gone on to another thread, leaves its record: what was handed to it is freed when the thread ends.
class ObjectRelease::ThreadDrops {
public:
    using Record = DropRecord;

    // With room for a few drops at once and a list for the first, made on the thread's first
    // drop, so that a later drop allocates nothing until its list outgrows the room.
    ThreadDrops() : m_serial(s_made.fetch_add(1, std::memory_order_relaxed) + 1) { makeRoom(); }
    ThreadDrops(const ThreadDrops&) = delete;
    ThreadDrops& operator=(const ThreadDrops&) = delete;

    // Which thread's drops these are, unique in the process: another thread's drops may later
    // lie at the same address.
    std::uint64_t serial() const { return m_serial; }
    // Where the innermost record's address stays, for destructors to read.
    Record* const* innermostSlot() const { return &m_innermost; }
    Record* innermost() const { return m_innermost; }

    // A new record, made the innermost.
    Record& add() {
        if (m_inProgress == m_records.size()) m_records.emplace_back();
        Record& record = m_records[m_inProgress++];
        record.drop = ++m_lastDrop;
        if (!record.handedOver.capacity()) record.handedOver.reserve(kListStart);
        m_innermost = &record;
        return record;
    }
    // The drop's record; null where it has none.
    Record* find(std::uint64_t drop) {
        for (std::size_t index = m_inProgress; index-- > 0;)
            if (m_records[index].drop == drop) return &m_records[index];
        return nullptr;
    }
    // The record, made the innermost (it moves).
    Record& makeInnermost(Record& record) {
        const std::size_t index = moveToEnd(static_cast<std::size_t>(&record - m_records.data()));
        m_innermost = &m_records[index];
        return *m_innermost;
    }
    // Removes the record, keeping its list's buffer for the next drop unless it grew or the
    // records already keep a few; once the thread has ended, nothing is kept after the last drop.
    void remove(Record& record) {
        Record& spare = m_records[moveToEnd(static_cast<std::size_t>(&record - m_records.data()))];
        --m_inProgress;
        spare.drop = 0;
        spare.releasing = nullptr;
        if (spare.handedOver.capacity() > kListStart) HandOverList().swap(spare.handedOver);
        if (m_ended && !m_inProgress) {
            takeRecords();
            return;
        }
        const std::size_t kept = std::max(m_inProgress, kKeptRecords);
        if (m_records.size() > kept) m_records.resize(kept);
        if (m_records.capacity() > 2 * kept) m_records.shrink_to_fit();
        m_innermost = m_inProgress ? &m_records[m_inProgress - 1] : nullptr;
    }

    // At the thread's end: frees what the records hold, the records of drops abandoned on it or gone
    // on to another thread included. Records made after that are freed by their drops.
    void endThread() {
        m_ended = true;
        takeRecords();
    }
    bool holdsMemory() const { return m_records.capacity() != 0; }

private:
    // What a new record's list holds before it grows: the objects a small model's drop hands over.
    static constexpr std::size_t kListStart = 256;
    // How many records the thread keeps at least, in progress or spare.
    static constexpr std::size_t kKeptRecords = 4;

    void makeRoom() {
        m_records.reserve(kKeptRecords);
        m_records.emplace_back().handedOver.reserve(kListStart);
    }
    // Frees the records with what they hold (whose destructors may drop objects anew).
    void takeRecords() {
        m_inProgress = 0;
        m_innermost = nullptr;
        std::exchange(m_records, {}).clear();
    }
    // Makes the record at index the last in progress, keeping the others' order; its new index.
    std::size_t moveToEnd(std::size_t index) {
        for (; index + 1 < m_inProgress; ++index) std::swap(m_records[index], m_records[index + 1]);
        return index;
    }

    static inline std::atomic<std::uint64_t> s_made{0};

    const std::uint64_t m_serial;
    std::uint64_t m_lastDrop = 0;
    std::vector<Record> m_records;  // those in progress first, then the spares
    std::size_t m_inProgress = 0;
    Record* m_innermost = nullptr;  // the last of those in progress
    bool m_ended = false;
};

namespace {

// The calling thread's drops, as this copy keeps them: made in the thread's own storage on its
// first drop, so that their address stays for the thread's life and every copy may keep it. When
// the thread ends, after its thread_local objects (a POSIX key's destructor, which runs after them),
// what they hold is freed; the drops stay, holding nothing, for whatever drop comes after, which
// frees what it makes before it returns. (The main thread's stay until the process ends.)
alignas(ObjectRelease::ThreadDrops) thread_local unsigned char t_ownDropsStorage[sizeof(ObjectRelease::ThreadDrops)];
thread_local bool t_ownDropsMade = false;
pthread_key_t g_threadEndKey;

ObjectRelease::ThreadDrops& ownDrops() {
    return *std::launder(reinterpret_cast<ObjectRelease::ThreadDrops*>(t_ownDropsStorage));
}

void freeWhatThreadDropsHold(void*) {
    ownDrops().endThread();
    // A drop suspended in the middle of freeing them made records anew: the next round frees them.
    if (ownDrops().holdsMemory()) pthread_setspecific(g_threadEndKey, &ownDrops());
}

[[gnu::noinline]] ObjectRelease::ThreadDrops& makeOwnDrops() {
    // Without a key (the process ran out of them), what a thread's drops hold stays when it ends.
    static const bool keyed = [] {
        keepThisCopyLoaded();  // every thread that ends calls this copy's freeWhatThreadDropsHold
        return pthread_key_create(&g_threadEndKey, &freeWhatThreadDropsHold) == 0;
    }();
    new (t_ownDropsStorage) ObjectRelease::ThreadDrops;
    t_ownDropsMade = true;
    if (keyed) pthread_setspecific(g_threadEndKey, &ownDrops());
    return ownDrops();
}

ObjectRelease::ThreadDrops& ownThreadDrops() { return t_ownDropsMade ? ownDrops() : makeOwnDrops(); }

// How this copy meets others. Its reading, once any thread read records through it, stays: a
// meeting after that would leave that thread, or a copy that met this one, reading other records.
struct Meeting {
    std::mutex mutex;
    const ObjectRelease::ThreadDropsOf* reading;  // this copy's own point, or the one it met
    bool settled = false;                         // the reading stays from now on
};
const ObjectRelease::ThreadDropsOf s_ownThreadDropsOf = &ownThreadDrops;
Meeting s_meeting{{}, &s_ownThreadDropsOf};

// The way this copy reads the threads' drops from now on.
ObjectRelease::ThreadDropsOf settledReading() {
    const std::lock_guard<std::mutex> lock(s_meeting.mutex);
    s_meeting.settled = true;
    return *s_meeting.reading;
}

}  // namespace

const ObjectRelease::ThreadDropsOf* ObjectRelease::meetingPoint() {
    const std::lock_guard<std::mutex> lock(s_meeting.mutex);
    if (s_meeting.reading == &s_ownThreadDropsOf) keepThisCopyLoaded();  // the copy that meets it calls it
    s_meeting.settled = true;
    return s_meeting.reading;
}

bool ObjectRelease::meet(const ThreadDropsOf* point) {
    if (!point) return false;
    const std::lock_guard<std::mutex> lock(s_meeting.mutex);
    if (point == s_meeting.reading) return true;
    if (s_meeting.settled) return false;
    s_meeting.reading = point;
    s_meeting.settled = true;
    return true;
}

bool ObjectRelease::drawFloor() {
    // The thread's drops, made now if no copy made them yet: every drop of this copy on the
    // thread reads them from here on.
    t_stack.drops = &settledReading()();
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

// Read anew from the thread's storage at every call: the drop may have gone on to another thread
// since its last (a coroutine resumed elsewhere), and the compiler would keep the first thread's.
[[gnu::noinline]] ObjectRelease::DropRecord* ObjectRelease::OutermostDrop::innermostRecordHere() {
    asm volatile("" ::: "memory");
    ThreadDrops* const drops = t_stack.drops;
    if (!drops || drops->serial() != m_threadDrops) return nullptr;
    DropRecord* const innermost = drops->innermost();
    if (innermost && innermost->drop == m_drop) return innermost;
    DropRecord* const record = drops->find(m_drop);
    return record ? &drops->makeInnermost(*record) : nullptr;
}

ObjectRelease::DropRecord& ObjectRelease::OutermostDrop::innermostRecord() {
    if (DropRecord* record = innermostRecordHere()) return *record;
    if (!t_stack.room) drawFloor();  // a thread this copy has not dropped on yet
    ThreadDrops& drops = *t_stack.drops;
    DropRecord& record = drops.add();
    m_threadDrops = drops.serial();
    m_drop = record.drop;
    return record;
}

void ObjectRelease::OutermostDrop::release(DropRecord& record, std::shared_ptr<void>& object) {
    // Recorded as the thread's innermost release first, so that the object's destructor, should
    // this release destroy it, hands what it holds over here. Nothing is written after: the
    // release may end on another thread, or after the thread freed its records, and the drop's
    // next release finds its record anew.
    record.releasing = object.get();
    record.at = stackPosition();
    object.reset();
}

void ObjectRelease::OutermostDrop::finish() {
    // Each from this drop's frame, so that the stack they take stays bounded; what their
    // destructors hand over in turn joins the same list. The record is found anew after each,
    // since other drops' records come and go around it; where it is gone, what it held is its
    // thread's to free.
    while (DropRecord* record = innermostRecordHere()) {
        if (record->handedOver.empty()) return t_stack.drops->remove(*record);
        std::shared_ptr<void> last = std::move(record->handedOver.back());
        record->handedOver.pop_back();
        release(*record, last);
    }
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
