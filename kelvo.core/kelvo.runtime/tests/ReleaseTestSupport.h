#pragma once
// Stacks, coroutines, threads and batons for the object release's tests: where a drop runs and
// what else the thread does meanwhile.

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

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
#include <utility>

#include "kelvo.testing/FarDown.h"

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

#if defined(__SANITIZE_ADDRESS__)  // GCC's sign of AddressSanitizer
#define KELVO_TEST_ADDRESS_SANITIZED
#elif defined(__has_feature)  // clang's
#if __has_feature(address_sanitizer)
#define KELVO_TEST_ADDRESS_SANITIZED
#endif
#endif
#ifdef KELVO_TEST_ADDRESS_SANITIZED
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#endif

namespace Kelvo::Testing {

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

// Stacks carved one below the other from one mapping, as a coroutine scheduler's pool does: the
// first at the top, each next one right below the one before, the guard below them all.
class PooledStacks {
public:
    PooledStacks(std::size_t count, std::size_t size) : m_pool(count * size), m_size(size) {}
    char* low(std::size_t index) const { return m_pool.low() + m_pool.size() - (index + 1) * m_size; }
    std::size_t size() const { return m_size; }

private:
    CoroutineStack m_pool;
    std::size_t m_size;
};

// A function run on a stack of its own, switched to and from by the thread it runs on, as a
// scheduler's resume and yield do. Its body starts at the first resume; when the body returns,
// the coroutine switches back for good.
class Coroutine {
public:
    Coroutine(CoroutineStack& stack, std::function<void()> body)
        : Coroutine(stack.low(), stack.size(), std::move(body)) {}
    Coroutine(char* stackLow, std::size_t stackSize, std::function<void()> body) : m_body(std::move(body)) {
        getcontext(&m_context);
        m_context.uc_stack.ss_sp = stackLow;
        m_context.uc_stack.ss_size = stackSize;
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
    // Where the coroutine's stack stood when it last switched away.
    std::uintptr_t stackPointer() const { return static_cast<std::uintptr_t>(m_context.uc_mcontext.gregs[REG_RSP]); }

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

// Coroutines that share one stack, as copying-stack libraries and greenlets run them: each runs at
// the same addresses, and its part of the stack is saved aside while another runs and put back
// before it resumes. (AddressSanitizer's shadow of the stack is not saved: its tests skip these.)
class SharedStack {
public:
    explicit SharedStack(std::size_t size) : m_stack(size) {}

    class Coroutine {
    public:
        Coroutine(SharedStack& stack, std::function<void()> body) : m_stack(stack), m_body(std::move(body)) {}
        // Puts its part of the stack back (saving the part of the one that ran there last), then
        // runs it until it yields (Kelvo::Testing::Coroutine::yield) or its body returns.
        void resume() {
            Coroutine*& occupant = m_stack.m_occupant;
            if (occupant != this) {
                if (occupant) occupant->saveStack();
                occupant = this;
                if (!m_running) {
                    m_running = std::make_unique<Testing::Coroutine>(m_stack.m_stack, m_body);  // writes the top
                } else {
                    std::memcpy(reinterpret_cast<void*>(top() - m_saved.size()), m_saved.data(), m_saved.size());
                }
            }
            m_running->resume();
        }
        bool finished() const { return m_running && m_running->finished(); }

    private:
        // Below the stack pointer: the red zone the ABI lets a function use without moving it.
        static constexpr std::uintptr_t kRedZone = 128;
        std::uintptr_t top() const {
            return reinterpret_cast<std::uintptr_t>(m_stack.m_stack.low()) + m_stack.m_stack.size();
        }
        void saveStack() {
            const std::uintptr_t from = m_running->stackPointer() - kRedZone;
            m_saved.assign(reinterpret_cast<const char*>(from), reinterpret_cast<const char*>(top()));
        }

        SharedStack& m_stack;
        std::function<void()> m_body;
        std::unique_ptr<Testing::Coroutine> m_running;  // made at the first resume, when the stack is its
        std::string m_saved;
    };

private:
    CoroutineStack m_stack;
    Coroutine* m_occupant = nullptr;
};

// A host object whose destructor yields to whoever resumed its coroutine. As the owner of an
// aliasing pointer's count, it suspends that pointer's release in its middle, the target alive.
class YieldingOwner {
public:
    ~YieldingOwner() { Coroutine::yield(); }
};

// Runs body to its end on a coroutine of the calling thread with a stack of stackSize bytes; body
// gets the stack's low end.
inline void runOnCoroutine(std::size_t stackSize, const std::function<void(std::uintptr_t stackLow)>& body) {
    CoroutineStack stack(stackSize);
    const auto stackLow = reinterpret_cast<std::uintptr_t>(stack.low());
    Coroutine coroutine(stack, [&] { body(stackLow); });
    coroutine.resume();
    if (!coroutine.finished()) {
        std::fprintf(stderr, "a coroutine yielded where it was to run to its end\n");
        std::abort();
    }
}

// Calls run from a frame at about the stack position given, somewhat below the caller's.
[[gnu::noinline]] inline void atStackPosition(std::uintptr_t position, const std::function<void()>& run) {
    const std::size_t fill = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) - position;
    volatile char* filled = static_cast<char*>(__builtin_alloca(fill + 1));
    filled[0] = 0;
    run();
    filled[fill] = 0;  // the fill stays below until run returns
}

// Runs body on a thread of stackSize bytes (the thread's own data included), and joins it.
inline void runOnThread(std::size_t stackSize, const std::function<void()>& body) {
    const auto run = [](void* body) -> void* {
        (*static_cast<const std::function<void()>*>(body))();
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    int made = pthread_attr_setstacksize(&attributes, stackSize);
    if (made == 0) made = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attributes);
    if (made != 0) {
        std::fprintf(stderr, "making a thread of %zu bytes: %s\n", stackSize, std::strerror(made));
        std::abort();
    }
    pthread_join(thread, nullptr);
}

// A thread whose stack is the memory given (size bytes from low): runs body, joined when it goes.
class ThreadOnStack {
public:
    ThreadOnStack(char* low, std::size_t size, std::function<void()> body) : m_body(std::move(body)) {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstack(&attributes, low, size);
        const int made = pthread_create(&m_thread, &attributes, &ThreadOnStack::run, this);
        pthread_attr_destroy(&attributes);
        if (made != 0) {
            std::fprintf(stderr, "pthread_create: %s\n", std::strerror(made));
            std::abort();
        }
    }
    ~ThreadOnStack() { pthread_join(m_thread, nullptr); }
    ThreadOnStack(const ThreadOnStack&) = delete;
    ThreadOnStack& operator=(const ThreadOnStack&) = delete;

private:
    static void* run(void* self) {
        static_cast<ThreadOnStack*>(self)->m_body();
        return nullptr;
    }

    std::function<void()> m_body;
    pthread_t m_thread;
};

// Where a drop happens: near the top of the main thread's stack, where drops recurse; 100 KiB
// further down, below the floor; or on a coroutine's stack of its own.
using Place = void (*)(const std::function<void()>& drop);
[[gnu::noinline]] inline void nearTheTop(const std::function<void()>& drop) { drop(); }
inline void onACoroutine(const std::function<void()>& drop) {
    runOnCoroutine(64 * 1024, [&](std::uintptr_t) { drop(); });
}
inline const std::pair<const char*, Place> kPlaces[] = {
    {"near the top", &nearTheTop}, {"far down", &farDown}, {"on a coroutine", &onACoroutine}};

// Hides /proc from this process in a mount namespace of its own (as root), so that glibc cannot
// read the main thread's stack bounds, as in a chroot or sandbox without /proc. Answers why not
// where it cannot, or "" once hidden.
inline std::string hideProc() {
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
inline std::string procHidingRefusal() {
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
inline void hideProcOrExit() {
    const std::string refusal = hideProc();
    if (!refusal.empty()) {
        std::fprintf(stderr, "cannot hide /proc: %s\n", refusal.c_str());
        _exit(2);
    }
}

// The least of the stack that a first drop starts with below: 4 KiB, or 8 KiB under
// AddressSanitizer, whose allocator takes a few KiB of stack of its own.
#ifdef KELVO_TEST_ADDRESS_SANITIZED
inline constexpr std::size_t kLeastRoom = 8 * 1024;
#else
inline constexpr std::size_t kLeastRoom = 4 * 1024;
#endif

// Makes every thread allocate from the main arena, which bytesInUse reads: call before any thread.
inline void keepEveryThreadInOneArena() { mallopt(M_ARENA_MAX, 1); }

// The bytes the process's allocations hold now.
inline std::size_t bytesInUse() {
#ifdef KELVO_TEST_ADDRESS_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    _exit(1);
}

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

}  // namespace Kelvo::Testing
