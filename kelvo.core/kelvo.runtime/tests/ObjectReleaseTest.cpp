// How a dying model object frees what it holds: on a bounded stack however long the chain behind
// it, on small threads and coroutines, without the thread's stack bounds, while another drop of
// the thread is suspended on another stack, whatever a last owner's release does, and whatever
// another thread locks during a drop. Checked on the sample bundle's generated classes.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Sample/Node.h"

namespace {

using Kelvo::Core::Any;

// How each object of a chain holds the next: a single-object field, a list field, an extra value,
// or a list inside an extra value.
using Link = void (*)(Sample::Node& node, std::shared_ptr<Sample::Node> next);
const std::pair<const char*, Link> kChainLinks[] = {
    {"single-object field",
     [](Sample::Node& node, std::shared_ptr<Sample::Node> next) { node.setDynamic("parent", Any(std::move(next))); }},
    {"list field",
     [](Sample::Node& node, std::shared_ptr<Sample::Node> next) {
         node.setDynamic("children", Any(std::vector<Any>{Any(std::move(next))}));
     }},
    {"extra value",
     [](Sample::Node& node, std::shared_ptr<Sample::Node> next) { node.setDynamic("next", Any(std::move(next))); }},
    {"list in an extra value",
     [](Sample::Node& node, std::shared_ptr<Sample::Node> next) {
         node.setDynamic("next", Any(std::vector<Any>{Any(1), Any(std::vector<Any>{Any(std::move(next))})}));
     }},
};

// The head of a chain of count objects that ends in last; tail watches the last.
std::shared_ptr<Sample::Node> chain(Link link, int count, std::weak_ptr<Sample::Node>& tail,
                                    std::shared_ptr<Sample::Node> last = std::make_shared<Sample::Node>()) {
    std::shared_ptr<Sample::Node> head = std::move(last);
    tail = head;
    for (int i = 1; i < count; ++i) {
        auto node = std::make_shared<Sample::Node>();
        link(*node, std::move(head));
        head = std::move(node);
    }
    return head;
}

// A chain far longer than a thread's stack could free one destructor inside the other.
TEST(ObjectRelease, LongChainsAreFreedOnABoundedStack) {
    for (const auto& [way, link] : kChainLinks) {
        std::weak_ptr<Sample::Node> tail;
        chain(link, 500000, tail).reset();
        EXPECT_TRUE(tail.expired()) << way;
    }
}

[[gnu::noinline]] void resetHead(std::shared_ptr<Sample::Node>& head) { head.reset(); }

// Drops the chain from a frame with about roomLeft bytes of the stack below it, the stack ending
// at stackLow (roomLeft 0: from wherever the caller stands).
[[gnu::noinline]] void dropLeaving(std::shared_ptr<Sample::Node>& head, std::uintptr_t stackLow, std::size_t roomLeft) {
    std::size_t fill = 0;
    if (roomLeft) fill = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) - stackLow - roomLeft;
    volatile char* filled = static_cast<char*>(__builtin_alloca(fill + 1));
    filled[0] = 0;
    resetHead(head);
    filled[fill] = 0;  // the fill stays below until the drop returns
}

// Runs the drop on a thread of stackSize bytes, on a frame with about roomLeft bytes of the stack
// below it (0: wherever the thread starts it).
void dropOnThread(std::shared_ptr<Sample::Node>& head, std::size_t stackSize, std::size_t roomLeft) {
    struct Drop {
        std::shared_ptr<Sample::Node>* head;
        std::size_t roomLeft;
        static void* run(void* argument) {
            const Drop& drop = *static_cast<Drop*>(argument);
            pthread_attr_t attributes;
            void* low;
            std::size_t size;
            pthread_getattr_np(pthread_self(), &attributes);
            pthread_attr_getstack(&attributes, &low, &size);
            pthread_attr_destroy(&attributes);
            dropLeaving(*drop.head, reinterpret_cast<std::uintptr_t>(low), drop.roomLeft);
            return nullptr;
        }
    } drop{&head, roomLeft};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackSize), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, &Drop::run, &drop), 0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
}

// A coroutine's stack of its own: mapped apart from the thread's, with an unmapped guard below it
// that makes an overrun fault rather than write over other memory.
class CoroutineStack {
public:
    explicit CoroutineStack(std::size_t size) : m_size(size) {
        void* mapped =
            mmap(nullptr, kGuard + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mapped == MAP_FAILED || mprotect(mapped, kGuard, PROT_NONE) != 0) {
            std::perror("mapping a coroutine's stack");
            std::abort();
        }
        m_mapped = static_cast<char*>(mapped);
    }
    ~CoroutineStack() { unmap(); }
    CoroutineStack(const CoroutineStack&) = delete;
    CoroutineStack& operator=(const CoroutineStack&) = delete;

    char* low() const { return m_mapped + kGuard; }
    std::size_t size() const { return m_size; }
    // Gives the stack back, frames and all, as a scheduler that drops a suspended coroutine does.
    void unmap() {
        if (m_mapped) munmap(m_mapped, kGuard + m_size);
        m_mapped = nullptr;
    }

private:
    static constexpr std::size_t kGuard = 64 * 1024;  // wider than any frame that could step over it
    std::size_t m_size;
    char* m_mapped = nullptr;
};

// ThreadSanitizer follows threads, not stacks: each switch between contexts tells it which one runs.
#if defined(__SANITIZE_THREAD__)  // GCC's sign of ThreadSanitizer
#define KELVO_TEST_THREAD_SANITIZED
#elif defined(__has_feature)  // clang's
#if __has_feature(thread_sanitizer)
#define KELVO_TEST_THREAD_SANITIZED
#endif
#endif
#ifdef KELVO_TEST_THREAD_SANITIZED
#include <sanitizer/tsan_interface.h>
#endif

// A function run on a stack of its own, switched to and from by the thread it runs on, as a
// scheduler's resume and yield do. Its body starts at the first resume; when the body returns,
// the coroutine switches back for good.
class Coroutine {
public:
    Coroutine(CoroutineStack& stack, std::function<void()> body) : m_body(std::move(body)) {
        getcontext(&m_context);
        m_context.uc_stack.ss_sp = stack.low();
        m_context.uc_stack.ss_size = stack.size();
        m_context.uc_link = nullptr;  // the body never returns through here: see start()
        makecontext(&m_context, &Coroutine::start, 0);
#ifdef KELVO_TEST_THREAD_SANITIZED
        m_fiber = __tsan_create_fiber(0);
#endif
    }
    ~Coroutine() {
#ifdef KELVO_TEST_THREAD_SANITIZED
        __tsan_destroy_fiber(m_fiber);
#endif
    }
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // Runs the coroutine until it yields or its body returns.
    void resume() {
        Coroutine* const resumer = s_running;  // a coroutine may resume another
        s_running = this;
#ifdef KELVO_TEST_THREAD_SANITIZED
        m_resumerFiber = __tsan_get_current_fiber();
        __tsan_switch_to_fiber(m_fiber, 0);
#endif
        swapcontext(&m_resumerContext, &m_context);
        s_running = resumer;
    }
    // From the coroutine's own stack: back to whoever resumed it.
    static void yield() {
        Coroutine& self = *s_running;
#ifdef KELVO_TEST_THREAD_SANITIZED
        __tsan_switch_to_fiber(self.m_resumerFiber, 0);
#endif
        swapcontext(&self.m_context, &self.m_resumerContext);
    }
    bool finished() const { return m_finished; }

private:
    static void start() {
        Coroutine& self = *s_running;
        self.m_body();
        self.m_finished = true;
        yield();
    }

    std::function<void()> m_body;
    ucontext_t m_context;
    ucontext_t m_resumerContext;
    bool m_finished = false;
#ifdef KELVO_TEST_THREAD_SANITIZED
    void* m_fiber = nullptr;
    void* m_resumerFiber = nullptr;
#endif
    static inline thread_local Coroutine* s_running = nullptr;  // makecontext passes only ints
};

// Runs body to its end on a coroutine of the calling thread with a stack of stackSize bytes; body
// gets the stack's low end.
void runOnCoroutine(std::size_t stackSize, const std::function<void(std::uintptr_t stackLow)>& body) {
    CoroutineStack stack(stackSize);
    const auto stackLow = reinterpret_cast<std::uintptr_t>(stack.low());
    Coroutine coroutine(stack, [&] { body(stackLow); });
    coroutine.resume();
    if (!coroutine.finished()) {
        std::fprintf(stderr, "a coroutine yielded where it was to run to its end\n");
        std::abort();
    }
}

// Runs the drop on a coroutine of the calling thread with a stack of stackSize bytes of its own,
// on a frame with about roomLeft bytes of it below (0: at its top).
void dropOnCoroutine(std::shared_ptr<Sample::Node>& head, std::size_t stackSize, std::size_t roomLeft) {
    runOnCoroutine(stackSize, [&](std::uintptr_t stackLow) { dropLeaving(head, stackLow, roomLeft); });
}

// What a drop may take of the stack comes from the stack it runs on, not from a fixed amount below
// where the drop starts: a chain is freed on small threads, also by a drop that starts with little
// of the stack left, and on small coroutines, whose stacks lie outside the thread's.
TEST(ObjectRelease, LongChainsAreFreedOnSmallStacks) {
    struct Case {
        const char* where;
        void (*drop)(std::shared_ptr<Sample::Node>&, std::size_t, std::size_t);
        std::size_t stackSize;
        std::size_t roomLeft;
    };
    const Case cases[] = {
        {"thread", &dropOnThread, 64 * 1024, 0},          {"thread", &dropOnThread, 128 * 1024, 0},
        {"thread", &dropOnThread, 128 * 1024, 12 * 1024}, {"coroutine", &dropOnCoroutine, 16 * 1024, 0},
        {"coroutine", &dropOnCoroutine, 32 * 1024, 0},
    };
    for (const Case& c : cases) {
        for (const auto& [way, link] : kChainLinks) {
            std::weak_ptr<Sample::Node> tail;
            std::shared_ptr<Sample::Node> head = chain(link, 100000, tail);
            c.drop(head, c.stackSize, c.roomLeft);
            EXPECT_TRUE(tail.expired()) << way << " on a " << c.where << " of " << c.stackSize << " bytes, "
                                        << c.roomLeft << " left";
        }
    }
}

// An object that a drop shares with another owner outlives the drop as any other object would:
// its own drop later, wherever it stands, frees what it holds.
TEST(ObjectRelease, AnObjectSharedWithAnotherOwnerOutlivesTheDrop) {
    const Link link = kChainLinks[0].second;
    std::weak_ptr<Sample::Node> sharedTail;
    std::shared_ptr<Sample::Node> shared = chain(link, 1000, sharedTail);
    auto last = std::make_shared<Sample::Node>();
    last->setDynamic("children", Any(std::vector<Any>{Any(shared)}));
    std::weak_ptr<Sample::Node> tail;
    std::shared_ptr<Sample::Node> head = chain(link, 1000, tail, std::move(last));
    dropOnCoroutine(head, 64 * 1024, 0);
    ASSERT_TRUE(tail.expired());
    ASSERT_FALSE(sharedTail.expired());
    dropOnCoroutine(shared, 64 * 1024, 0);
    EXPECT_TRUE(sharedTail.expired());
}

// Hides /proc from this process in a mount namespace of its own (as root), so that glibc cannot
// read the main thread's stack bounds, as in a chroot or sandbox without /proc. Answers why not
// where it cannot, or "" once hidden.
std::string hideProc() {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // Private first: the hiding mount must not reach the machine's own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making / private: ") + std::strerror(errno);
    if (mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
        return std::string("mounting over /proc: ") + std::strerror(errno);
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_destroy(&attributes);
        return "the main thread's stack bounds stay readable without /proc";
    }
    return "";
}

// Why /proc cannot be hidden here ("" where it can), tried in a child process.
std::string procHidingRefusal() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = fork();
    if (child == 0) {
        const std::string refusal = hideProc();
        _exit(write(pipeEnds[1], refusal.data(), refusal.size()) < 0);
    }
    close(pipeEnds[1]);
    std::string refusal;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) refusal.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return refusal.empty() ? "the trial child failed" : refusal;
    return refusal;
}

// In a death test's child: hides /proc, or exits 2 saying why it cannot.
void hideProcOrExit() {
    const std::string refusal = hideProc();
    if (!refusal.empty()) {
        std::fprintf(stderr, "cannot hide /proc: %s\n", refusal.c_str());
        _exit(2);
    }
}

// Hides /proc, then frees a long chain of each kind by a drop on a coroutine; exits 0 when every
// chain was freed (a fault in the drop kills the process).
[[noreturn]] void freeChainsWithoutProc(std::size_t stackSize, std::size_t roomLeft) {
    hideProcOrExit();
    for (const auto& [way, link] : kChainLinks) {
        std::weak_ptr<Sample::Node> tail;
        std::shared_ptr<Sample::Node> head = chain(link, 100000, tail);
        dropOnCoroutine(head, stackSize, roomLeft);
        if (!tail.expired()) {
            std::fprintf(stderr, "the chain held by %s was not freed\n", way);
            _exit(1);
        }
    }
    _exit(0);
}

// The least of the stack that a first drop starts with below: 4 KiB, or 8 KiB under
// AddressSanitizer, whose allocator takes a few KiB of stack of its own.
#if defined(__SANITIZE_ADDRESS__)  // GCC's sign of AddressSanitizer
#define KELVO_TEST_ADDRESS_SANITIZED
#elif defined(__has_feature)  // clang's
#if __has_feature(address_sanitizer)
#define KELVO_TEST_ADDRESS_SANITIZED
#endif
#endif
#ifdef KELVO_TEST_ADDRESS_SANITIZED
constexpr std::size_t kLeastRoom = 8 * 1024;
#else
constexpr std::size_t kLeastRoom = 4 * 1024;
#endif

// Tests of drops where the main thread's stack bounds cannot be read. Skipped where /proc cannot
// be hidden; each death test runs in a fresh process (the child runs this program anew), so that
// each child's first drop on the main thread is the one that fails to read the thread's bounds.
class ObjectReleaseWithoutStackBounds : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string refusal = procHidingRefusal();
        if (!refusal.empty()) GTEST_SKIP() << "cannot hide /proc to withhold the stack's bounds: " << refusal;
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// Where the main thread's stack bounds cannot be read (no /proc), a chain is still freed on a
// small stack: by a first drop on a small coroutine, or with little of the stack left.
TEST_F(ObjectReleaseWithoutStackBounds, LongChainsAreFreedOnSmallStacks) {
    struct Case {
        std::size_t stackSize;
        std::size_t roomLeft;
    };
    const Case cases[] = {{16 * 1024, 0}, {32 * 1024, 0}, {64 * 1024, kLeastRoom}, {64 * 1024, 32 * 1024}};
    for (const Case& c : cases) {
        EXPECT_EXIT(freeChainsWithoutProc(c.stackSize, c.roomLeft), ::testing::ExitedWithCode(0), "")
            << "a coroutine of " << c.stackSize << " bytes, " << c.roomLeft << " left";
    }
}

// ---- A drop suspended on another stack ----

// A model object whose destructor yields to whoever resumed its coroutine, as a host object's
// destructor that waits on a coroutine scheduler does, and finishes once resumed.
bool g_yielded = false;
class YieldingNode : public Sample::Node {
public:
    ~YieldingNode() override {
        g_yielded = true;
        Coroutine::yield();
    }
};

// The coroutine's work: drops a chain of 1,000 objects that ends in one that yields in the middle
// of the drop, and holds 1,000 more, whose last rest watches.
std::weak_ptr<Sample::Node> g_rest;
void dropChainThatYields() {
    const Link link = kChainLinks[0].second;
    auto yielding = std::make_shared<YieldingNode>();
    link(*yielding, chain(link, 1000, g_rest));
    std::weak_ptr<Sample::Node> tail;
    chain(link, 1000, tail, std::move(yielding)).reset();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    _exit(1);
}

// Drops chains of each kind and length on the main context; fails unless each is freed by the
// time its drop returns.
void dropChainsOnMain(const char* when) {
    for (const auto& [way, link] : kChainLinks) {
        for (int length : {2, 10000}) {
            std::weak_ptr<Sample::Node> tail;
            chain(link, length, tail).reset();
            if (!tail.expired())
                fail(std::string("a chain of ") + std::to_string(length) + " held by " + way + " dropped " + when +
                     " was not freed when its drop returned");
        }
    }
}

// A coroutine of 64 KiB starts dropping a chain of 1,000 objects whose last one yields to main from
// its destructor, 1,000 more behind it. Main then drops chains of its own, which must each be freed when their drop
// returns; then either resumes the coroutine, whose drop must finish, or abandons it, unmapping its
// stack, and starts a new coroutine (whose stack may lie where the old one was) that drops chains
// too. Exits 0 when all went so (a fault in a drop kills the process).
[[noreturn]] void dropWhileAnotherDropIsSuspended(bool withoutBounds, bool resume) {
    if (withoutBounds) hideProcOrExit();
    {
        auto stack = std::make_unique<CoroutineStack>(64 * 1024);
        Coroutine coroutine(*stack, &dropChainThatYields);
        coroutine.resume();
        if (!g_yielded || g_rest.expired()) fail("the coroutine's drop did not yield halfway");
        dropChainsOnMain("while the coroutine's drop is suspended");
        if (resume) {
            coroutine.resume();
            if (!g_rest.expired()) fail("the coroutine's chain was not freed once its drop was resumed");
            dropChainsOnMain("after the coroutine's drop finished");
            _exit(0);
        }
        stack->unmap();
        dropChainsOnMain("after the suspended coroutine was abandoned");
    }
    // A new coroutine, likely on the very pages of the abandoned one, drops what main does.
    runOnCoroutine(64 * 1024, [](std::uintptr_t) { dropChainsOnMain("on a coroutine after another was abandoned"); });
    _exit(0);
}

// Every drop frees its own objects before it returns, whatever drop of the thread a destructor
// suspended on another stack, resumed or abandoned, with the thread's bounds readable or not.
TEST(ObjectRelease, EachDropFreesItsOwnWhileAnotherIsSuspended) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool resume : {true, false}) {
        EXPECT_EXIT(dropWhileAnotherDropIsSuspended(false, resume), ::testing::ExitedWithCode(0), "")
            << (resume ? "resumed" : "abandoned");
    }
}

TEST_F(ObjectReleaseWithoutStackBounds, EachDropFreesItsOwnWhileAnotherIsSuspended) {
    for (bool resume : {true, false}) {
        EXPECT_EXIT(dropWhileAnotherDropIsSuspended(true, resume), ::testing::ExitedWithCode(0), "")
            << (resume ? "resumed" : "abandoned");
    }
}

// ---- Whatever a last owner or another thread does ----

// Where a drop happens: near the top of the main thread's stack, where drops recurse; 100 KiB
// further down, below the floor; or on a coroutine's stack of its own.
using Place = void (*)(const std::function<void()>& drop);
[[gnu::noinline]] void nearTheTop(const std::function<void()>& drop) { drop(); }
[[gnu::noinline]] void farDown(const std::function<void()>& drop) {
    // A size the compiler cannot know and both ends used around the drop: clang shrinks a buffer
    // of known size to what is used, and calls the drop in its place once nothing follows.
    volatile std::size_t size = 100 * 1024;
    volatile char* below = static_cast<char*>(__builtin_alloca(size));
    below[0] = 0;
    drop();
    below[size - 1] = 0;
}
void onACoroutine(const std::function<void()>& drop) {
    runOnCoroutine(64 * 1024, [&](std::uintptr_t) { drop(); });
}
const std::pair<const char*, Place> kPlaces[] = {
    {"near the top", &nearTheTop}, {"far down", &farDown}, {"on a coroutine", &onACoroutine}};

// A target object with a chain of 1,000 behind it, and the shared pointer to it that a holder's
// field is to take, the last owner of its count, whose release may leave the target alive: the
// target's real owner frees it later.
class Target {
public:
    enum class Owner { MakeShared, DeleterThatDoesNotDelete, DeleterThatDefers, AliasingPointer };

    explicit Target(Owner owner) {
        Sample::Node* target = nullptr;
        switch (owner) {
            case Owner::MakeShared:
                m_field = std::make_shared<Sample::Node>();
                target = m_field.get();
                break;
            case Owner::DeleterThatDoesNotDelete:  // the host owns the object itself
                m_hostOwned = std::make_unique<Sample::Node>();
                target = m_hostOwned.get();
                m_field = std::shared_ptr<Sample::Node>(target, [](Sample::Node*) {});
                break;
            case Owner::DeleterThatDefers:  // deletes queued for later
                target = new Sample::Node;
                m_field =
                    std::shared_ptr<Sample::Node>(target, [this](Sample::Node* node) { m_queued.push_back(node); });
                break;
            case Owner::AliasingPointer: {  // the count is another object's
                m_realOwner = std::make_shared<Sample::Node>();
                target = m_realOwner.get();
                auto keepAlive = std::make_shared<int>();
                m_field = std::shared_ptr<Sample::Node>(keepAlive, target);
                break;
            }
        }
        kChainLinks[0].second(*target, chain(kChainLinks[0].second, 1000, m_tail));
    }
    ~Target() { freeByRealOwner(); }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // What the holder's field takes.
    std::shared_ptr<Sample::Node> field() { return std::move(m_field); }
    // The real owner's drop: nothing where the last shared pointer destroyed the target.
    void freeByRealOwner() {
        m_hostOwned.reset();
        for (Sample::Node* node : std::exchange(m_queued, {})) delete node;
        m_realOwner.reset();
    }
    bool freed() const { return m_tail.expired(); }

private:
    std::shared_ptr<Sample::Node> m_field;
    std::unique_ptr<Sample::Node> m_hostOwned;
    std::vector<Sample::Node*> m_queued;
    std::shared_ptr<Sample::Node> m_realOwner;
    std::weak_ptr<Sample::Node> m_tail;
};

// Each last owner of a holder's field, the holder dropped in each place and the target then freed
// by its real owner in each place: what the target holds must be freed by then. Answers the first
// case where it was not ("" when all were).
std::string freeTargetsOfEveryLastOwner() {
    const std::pair<const char*, Target::Owner> owners[] = {
        {"make_shared", Target::Owner::MakeShared},
        {"a deleter that does not delete", Target::Owner::DeleterThatDoesNotDelete},
        {"a deleter that defers", Target::Owner::DeleterThatDefers},
        {"an aliasing pointer", Target::Owner::AliasingPointer},
    };
    for (const auto& [ownerName, owner] : owners) {
        for (const auto& [holderPlaceName, holderPlace] : kPlaces) {
            for (const auto& [targetPlaceName, targetPlace] : kPlaces) {
                Target target(owner);
                auto holder = std::make_shared<Sample::Node>();
                holder->setDynamic("parent", Any(target.field()));
                holderPlace([&] { holder.reset(); });
                targetPlace([&] { target.freeByRealOwner(); });
                if (!target.freed())
                    return std::string("the target of ") + ownerName + ", its holder dropped " + holderPlaceName +
                           " and the target " + targetPlaceName + ", kept what it held";
            }
        }
    }
    return "";
}

// A last owner's release need not destroy its object (a deleter that does not delete or defers, an
// aliasing pointer whose count is another object's): the object's own destruction later, wherever
// it happens, frees what it holds, and no drop ever hands anything to a drop that has returned.
TEST(ObjectRelease, WhateverALastOwnersReleaseDoesTheObjectFreesWhatItHolds) {
    EXPECT_EQ(freeTargetsOfEveryLastOwner(), "");
}

TEST_F(ObjectReleaseWithoutStackBounds, WhateverALastOwnersReleaseDoesTheObjectFreesWhatItHolds) {
    EXPECT_EXIT(
        {
            hideProcOrExit();
            const std::string failure = freeTargetsOfEveryLastOwner();
            if (!failure.empty()) fail(failure);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A node that counts the living ones, for a test that cannot watch each.
class CountedNode : public Sample::Node {
public:
    CountedNode() { s_living.fetch_add(1, std::memory_order_relaxed); }
    ~CountedNode() override { s_living.fetch_sub(1, std::memory_order_relaxed); }
    static inline std::atomic<long> s_living{0};
};

// A round number that one thread passes and the other awaits, blocking: a round costs no CPU time
// while the other thread waits for one, however busy the machine.
class Baton {
public:
    void pass(int round) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_round = round;
        }
        m_passed.notify_one();
    }
    void await(int round) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_passed.wait(lock, [&] { return m_round == round; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_passed;
    int m_round = -1;
};

// Main drops, far down its stack, holders of chains of three counted nodes, while another thread,
// far down its own, locks a weak pointer to each chain's head and holds what it locked until main's
// drop has returned. The holder's drop first frees a child that tells the other thread the drop has
// begun, which then locks at a moment that moves through the rest of the drop from round to round. A lock that
// comes between the drop's test of the head's count and its release leaves the other thread the
// head's last owner: the head dies there, and must free its chain on that thread, not hand it to
// main's drop. Every counted node must be freed, and nothing raced.
TEST(ObjectRelease, AWeakPointerLockedOnAnotherThreadDuringADropFreesOnThatThread) {
    constexpr int kRounds = 20000;
    Baton published;                         // main: the round's head is published
    Baton taken;                             // the other thread: it holds a weak pointer to it
    Baton dropped;                           // main: the holder's drop has returned
    static std::atomic<int> s_dropping{-1};  // the round whose drop has begun
    static int s_round = 0;
    class SignallingNode : public Sample::Node {
    public:
        ~SignallingNode() override { s_dropping.store(s_round); }
    };
    std::weak_ptr<Sample::Node> head;
    std::thread locker([&] {
        farDown([&] {
            for (int round = 0; round < kRounds; ++round) {
                published.await(round);
                const std::weak_ptr<Sample::Node> watched = head;
                taken.pass(round);
                // Spins to catch the drop's start at once, yielding where main is not running.
                for (int spins = 0; s_dropping.load() != round; ++spins)
                    if (spins % 1024 == 1023) std::this_thread::yield();
                for (volatile int wait = round * 7919 % 4096; wait > 0; wait = wait - 1) {
                }
                const std::shared_ptr<Sample::Node> locked = watched.lock();
                dropped.await(round);
            }
        });
    });
    farDown([&] {
        for (int round = 0; round < kRounds; ++round) {
            std::shared_ptr<Sample::Node> chainHead = std::make_shared<CountedNode>();
            chainHead->setDynamic("parent", Any(std::shared_ptr<Sample::Node>(std::make_shared<CountedNode>())));
            chainHead->parent()->setDynamic("parent",
                                            Any(std::shared_ptr<Sample::Node>(std::make_shared<CountedNode>())));
            auto holder = std::make_shared<Sample::Node>();
            // The signal, then children whose release puts some time between it and the head's.
            std::vector<Any> children{Any(std::make_shared<SignallingNode>())};
            for (int i = 0; i < 16; ++i) children.emplace_back(std::make_shared<Sample::Node>());
            holder->setDynamic("children", Any(std::move(children)));
            head = chainHead;
            holder->setDynamic("parent", Any(std::move(chainHead)));
            s_round = round;
            published.pass(round);
            taken.await(round);
            holder.reset();
            dropped.pass(round);
        }
    });
    locker.join();
    EXPECT_EQ(CountedNode::s_living.load(), 0);
}

}  // namespace
