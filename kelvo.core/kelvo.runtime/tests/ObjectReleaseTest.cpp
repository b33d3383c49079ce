// How a dying model object frees what it holds: on a bounded stack however long the chain behind
// it, on small threads and coroutines, without the thread's stack bounds, and while another drop
// of the thread is suspended on another stack. Checked on the sample bundle's generated classes.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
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

    // Starts run on this stack in context, to come back to caller when run returns.
    void prepare(ucontext_t& context, ucontext_t& caller, void (*run)()) {
        getcontext(&context);
        context.uc_stack.ss_sp = low();
        context.uc_stack.ss_size = m_size;
        context.uc_link = &caller;
        makecontext(&context, run, 0);
    }
    char* low() const { return m_mapped + kGuard; }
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

struct CoroutineDrop {
    std::shared_ptr<Sample::Node>* head;
    std::uintptr_t stackLow;
    std::size_t roomLeft;
    static inline CoroutineDrop* running;  // makecontext passes only ints
    static void run() { dropLeaving(*running->head, running->stackLow, running->roomLeft); }
};
// Runs the drop on a coroutine of the calling thread with a stack of stackSize bytes of its own,
// on a frame with about roomLeft bytes of it below (0: at its top).
void dropOnCoroutine(std::shared_ptr<Sample::Node>& head, std::size_t stackSize, std::size_t roomLeft) {
    CoroutineStack stack(stackSize);
    CoroutineDrop drop{&head, reinterpret_cast<std::uintptr_t>(stack.low()), roomLeft};
    ucontext_t caller;
    ucontext_t coroutine;
    stack.prepare(coroutine, caller, &CoroutineDrop::run);
    CoroutineDrop::running = &drop;
    ASSERT_EQ(swapcontext(&caller, &coroutine), 0);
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

// The main context and a coroutine that switch to each other, as a scheduler's yield and resume do.
struct Contexts {
    ucontext_t main;
    ucontext_t coroutine;
};
Contexts g_contexts;

// A model object whose destructor yields to the main context, as a host object's destructor that
// waits on a coroutine scheduler does, and finishes once resumed.
bool g_yielded = false;
class YieldingNode : public Sample::Node {
public:
    ~YieldingNode() override {
        g_yielded = true;
        swapcontext(&g_contexts.coroutine, &g_contexts.main);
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
        stack->prepare(g_contexts.coroutine, g_contexts.main, &dropChainThatYields);
        swapcontext(&g_contexts.main, &g_contexts.coroutine);
        if (!g_yielded || g_rest.expired()) fail("the coroutine's drop did not yield halfway");
        dropChainsOnMain("while the coroutine's drop is suspended");
        if (resume) {
            swapcontext(&g_contexts.main, &g_contexts.coroutine);
            if (!g_rest.expired()) fail("the coroutine's chain was not freed once its drop was resumed");
            dropChainsOnMain("after the coroutine's drop finished");
            _exit(0);
        }
        stack->unmap();
        dropChainsOnMain("after the suspended coroutine was abandoned");
    }
    // A new coroutine, likely on the very pages of the abandoned one, drops what main does.
    CoroutineStack stack(64 * 1024);
    ucontext_t coroutine;
    stack.prepare(coroutine, g_contexts.main, [] { dropChainsOnMain("on a coroutine after another was abandoned"); });
    swapcontext(&g_contexts.main, &coroutine);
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

}  // namespace
