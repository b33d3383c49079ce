// The object release across copies of the runtime, each in a shared library of its own (static,
// hidden, as each Python module carries one): a chain whose links come from both copies in turn,
// where the copies have met and where they have not, on small stacks, and under seccomp filters
// that kill or refuse the calls a release could make to read another frame. The release makes no
// system call and reads no memory of another frame, so no filter changes what it does.

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ReleaseCopy.h"
#include "ReleaseTestSupport.h"

namespace {

using namespace Kelvo::Testing;

// What a filter does to the calls that read or write another process's memory or trace it.
enum class Filter { None, Kills, Refuses };

// Installs the filter on this process (and its threads to come): process_vm_readv,
// process_vm_writev and ptrace end the process with SIGSYS, or fail with EPERM, as a hardened
// service's or a container's filter does; every other call is let through. Exits 2 where the
// filter cannot be installed.
void install(Filter filter) {
    if (filter == Filter::None) return;
    const std::uint32_t action =
        filter == Filter::Kills ? SECCOMP_RET_KILL_PROCESS : SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_process_vm_readv, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_process_vm_writev, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ptrace, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, action),
    };
    const sock_fprog fprog{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) != 0) {
        std::perror("installing a seccomp filter");
        _exit(2);
    }
}

// Reads a word of this process through the kernel, as a release must not.
bool readThroughTheKernel() {
    long word = 1;
    long copy = 0;
    iovec local{&copy, sizeof copy};
    iovec remote{&word, sizeof word};
    return syscall(__NR_process_vm_readv, getpid(), &local, 1, &remote, 1, 0) == static_cast<long>(sizeof copy);
}

// The filters do what they say: the one that kills ends the process on such a read, and the one
// that refuses fails it with EPERM, the error it gives.
TEST(ObjectReleaseAcrossCopies, TheFiltersDoWhatTheySay) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install(Filter::Kills);
            readThroughTheKernel();
            _exit(0);
        },
        ::testing::KilledBySignal(SIGSYS), "");
    EXPECT_EXIT(
        {
            install(Filter::Refuses);
            _exit(!readThroughTheKernel() && errno == EPERM ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The copies, loaded into this process.
struct Copies {
    const ReleaseCopy& a = loadReleaseCopy(KELVO_RELEASE_COPY_A);
    const ReleaseCopy& b = loadReleaseCopy(KELVO_RELEASE_COPY_B);
    const ReleaseCopy& c = loadReleaseCopy(KELVO_RELEASE_COPY_C);
};

// A chain of count nodes whose makers take turns after each run of nodes; tail watches the far end.
std::shared_ptr<void> chainAcross(const std::vector<const ReleaseCopy*>& makers, int count, int run,
                                  std::weak_ptr<void>& tail) {
    std::shared_ptr<void> head;
    for (int i = 0; i < count; ++i) {
        head = makers[i / run % makers.size()]->nodeHolding(std::move(head));
        if (i == 0) tail = head;
    }
    return head;
}

// Where a chain is dropped.
struct ChainPlace {
    const char* name;
    void (*drop)(const std::function<void()>& drop);
};
void onA64KiBThread(const std::function<void()>& drop) { runOnThread(64 * 1024, drop); }
const ChainPlace kChainPlaces[] = {{"far down the main thread", &farDown},
                                   {"on a 64 KiB thread", &onA64KiBThread},
                                   {"on a 64 KiB coroutine", &onACoroutine}};

// In a child: installs the filter, loads both copies, makes them meet or not, then drops a chain
// of count nodes switching copies after every run of them at each place. Exits 0 when each chain
// was freed by the time its drop returned (a fault in a drop kills the process).
[[noreturn]] void dropChainsAcross(Filter filter, bool meet, int count, int run) {
    install(filter);
    Copies copies;
    if (meet && !copies.b.meet(copies.a.meetingPoint())) fail("the copies did not meet");
    for (const ChainPlace& place : kChainPlaces) {
        std::weak_ptr<void> tail;
        std::shared_ptr<void> head = chainAcross({&copies.a, &copies.b}, count, run, tail);
        place.drop([&] { head.reset(); });
        if (!tail.expired()) fail(std::string("the chain dropped ") + place.name + " kept what it held");
    }
    _exit(0);
}

const std::pair<const char*, Filter> kFilters[] = {
    {"no filter", Filter::None}, {"a filter that kills", Filter::Kills}, {"a filter that refuses", Filter::Refuses}};

// Copies that have met hand over to one drop, whichever copy a destructor belongs to: a chain
// that switches copies at every link is freed on a 64 KiB stack, under any filter.
TEST(ObjectReleaseAcrossCopies, CopiesThatMetFreeAChainSwitchingAtEveryLinkOnASmallStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [filterName, filter] : kFilters) {
        EXPECT_EXIT(dropChainsAcross(filter, true, 20000, 1), ::testing::ExitedWithCode(0), "") << filterName;
    }
}

// Copies that have not met know nothing of each other's drops: each switch of copies costs a drop
// of its own, one inside the other, so a chain with a few switches is still freed on a 64 KiB
// stack, under any filter.
TEST(ObjectReleaseAcrossCopies, CopiesThatHaveNotMetFreeAChainWithFewSwitchesOnASmallStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [filterName, filter] : kFilters) {
        EXPECT_EXIT(dropChainsAcross(filter, false, 20000, 2000), ::testing::ExitedWithCode(0), "") << filterName;
    }
}

// Whether a chain of 100,000 switching between the makers at every link, dropped on a 64 KiB
// coroutine, was freed: so it is only where they read the same records (where they do not, each
// switch is a drop of its own and the coroutine's stack overflows).
bool freedOnACoroutine(const std::vector<const ReleaseCopy*>& makers) {
    std::weak_ptr<void> tail;
    std::shared_ptr<void> head = chainAcross(makers, 100000, 1, tail);
    onACoroutine([&] { head.reset(); });
    return tail.expired();
}

// How copies meet, and what a meeting answers: true only where the copy then reads the records of
// the point it met, as every copy that met it does; a copy hands on the point it reads. Each case
// in a child of its own (a copy's meeting lasts for the process); exits 0 when it went so.
struct MeetingCase {
    const char* name;
    bool (*meetAndCheck)(const Copies& copies);
};
const MeetingCase kMeetingCases[] = {
    {"a copy meets another, again, and itself",
     [](const Copies& copies) {
         return copies.b.meet(copies.a.meetingPoint()) && copies.b.meet(copies.a.meetingPoint()) &&
                copies.b.meetingPoint() == copies.a.meetingPoint() && copies.b.meet(copies.b.meetingPoint()) &&
                freedOnACoroutine({&copies.a, &copies.b});
     }},
    {"c meets b after b met a: c reads a's records",
     [](const Copies& copies) {
         return copies.b.meet(copies.a.meetingPoint()) && copies.c.meet(copies.b.meetingPoint()) &&
                copies.c.meetingPoint() == copies.a.meetingPoint() &&
                freedOnACoroutine({&copies.a, &copies.b, &copies.c});
     }},
    {"b, met by c, refuses to meet a: c would be left behind",
     [](const Copies& copies) {
         return copies.c.meet(copies.b.meetingPoint()) && !copies.b.meet(copies.a.meetingPoint()) &&
                freedOnACoroutine({&copies.b, &copies.c});
     }},
    {"a copy that has dropped objects refuses to meet",
     [](const Copies& copies) {
         std::weak_ptr<void> tail;
         farDown([&] { chainAcross({&copies.a}, 10, 1, tail).reset(); });
         return tail.expired() && !copies.a.meet(copies.b.meetingPoint()) && freedOnACoroutine({&copies.a});
     }},
    {"a null point is refused",
     [](const Copies& copies) { return !copies.a.meet(nullptr) && freedOnACoroutine({&copies.a}); }},
    {"a and b, each holding the other's point, meet each other: neither reads apart",
     [](const Copies& copies) {
         const auto* pointOfA = copies.a.meetingPoint();
         const auto* pointOfB = copies.b.meetingPoint();
         const bool aMet = copies.a.meet(pointOfB);
         const bool bMet = copies.b.meet(pointOfA);
         const bool same = copies.a.meetingPoint() == copies.b.meetingPoint();
         return (!aMet || same) && (!bMet || same) && (!same || freedOnACoroutine({&copies.a, &copies.b}));
     }},
};

TEST(ObjectReleaseAcrossCopies, AMeetingAnswersTrueOnlyWhereTheCopiesReadTheSameRecords) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const MeetingCase& meeting : kMeetingCases) {
        EXPECT_EXIT(_exit(meeting.meetAndCheck(Copies()) ? 0 : 1), ::testing::ExitedWithCode(0), "") << meeting.name;
    }
}

// Copies that have not met nest one drop inside the other at every switch: what the records keep
// of those drops once they have returned stays small, drop after drop (20,000 switches, on 256 MiB
// of stack, room for sanitized frames too). In a child: exits 0 when so.
TEST(ObjectReleaseAcrossCopies, RecordsKeepLittleOnceTheDropsHaveReturned) {
#ifdef KELVO_TEST_THREAD_SANITIZED
    GTEST_SKIP() << "ThreadSanitizer counts no bytes in use, and races are not what this is about";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            keepEveryThreadInOneArena();
            Copies copies;
            runOnThread(256 * 1024 * 1024, [&] {
                std::weak_ptr<void> tail;
                farDown([&] { chainAcross({&copies.a, &copies.b}, 2, 1, tail).reset(); });  // the records made
                const std::size_t before = bytesInUse();
                for (int round = 1; round <= 2; ++round) {
                    std::shared_ptr<void> head = chainAcross({&copies.a, &copies.b}, 20000, 1, tail);
                    farDown([&] { head.reset(); });
                    const std::size_t after = bytesInUse();
                    if (!tail.expired()) fail("the chain was kept");
                    if (after > before + 256 * 1024)
                        fail("after drop " + std::to_string(round) + ", " + std::to_string(after - before) +
                             " bytes more are in use than before it");
                }
            });
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Whether the loader still holds the library at path.
bool isLoaded(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (library) dlclose(library);
    return library;
}

// Drops a chain of 10 nodes made by the copy far down the calling thread's stack.
void dropAChainOf(const ReleaseCopy& copy) {
    std::weak_ptr<void> tail;
    std::shared_ptr<void> head = chainAcross({&copy}, 10, 1, tail);
    farDown([&] { head.reset(); });
    if (!tail.expired()) fail("the chain was kept");
}

// A copy in a library that dlclose really unloads (as clang builds it, or g++ without GNU unique
// symbols), closed by its host: unloaded where nothing will call it, kept loaded where a thread it
// dropped on, or a copy that met it, will call it later. Each case in a child of its own.
TEST(ObjectReleaseAcrossCopies, ACopyClosedByItsHostLeavesNothingThatIsCalledLater) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* library = nullptr;
            loadReleaseCopy(KELVO_RELEASE_COPY_U, &library);
            dlclose(library);
            _exit(isLoaded(KELVO_RELEASE_COPY_U) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << "a copy that neither dropped nor was met is unloaded";
    EXPECT_EXIT(
        {
            void* library = nullptr;
            const ReleaseCopy& copy = loadReleaseCopy(KELVO_RELEASE_COPY_U, &library);
            Baton dropped;
            Baton closed;
            std::thread dropper([&] {
                dropAChainOf(copy);
                dropped.pass(1);
                closed.await(1);
            });
            dropped.await(1);
            dlclose(library);
            closed.pass(1);
            dropper.join();  // the thread's end frees what its drops kept
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "a thread that the copy dropped on ends after the copy was closed";
    EXPECT_EXIT(
        {
            const ReleaseCopy& meeting = loadReleaseCopy(KELVO_RELEASE_COPY_A);
            void* library = nullptr;
            const ReleaseCopy& met = loadReleaseCopy(KELVO_RELEASE_COPY_U, &library);
            if (!meeting.meet(met.meetingPoint())) fail("the copies did not meet");
            dlclose(library);
            std::thread([&] { dropAChainOf(meeting); }).join();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "a copy that met it drops on a new thread after it was closed";
}

}  // namespace
