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

// Both copies, loaded into this process; met makes the second meet the first.
struct Copies {
    const ReleaseCopy& a = loadReleaseCopy(KELVO_RELEASE_COPY_A);
    const ReleaseCopy& b = loadReleaseCopy(KELVO_RELEASE_COPY_B);
};

// A chain of count nodes whose makers switch between the copies after each run of nodes; tail
// watches the far end.
std::shared_ptr<void> chainAcross(const Copies& copies, int count, int run, std::weak_ptr<void>& tail) {
    std::shared_ptr<void> head;
    for (int i = 0; i < count; ++i) {
        head = (i / run % 2 ? copies.b : copies.a).nodeHolding(std::move(head));
        if (i == 0) tail = head;
    }
    return head;
}

// Where a chain is dropped.
struct Place {
    const char* name;
    void (*drop)(const std::function<void()>& drop);
};
void onA64KiBThread(const std::function<void()>& drop) { runOnThread(64 * 1024, drop); }
void onA64KiBCoroutine(const std::function<void()>& drop) {
    runOnCoroutine(64 * 1024, [&](std::uintptr_t) { drop(); });
}
const Place kPlaces[] = {{"far down the main thread", &farDown},
                         {"on a 64 KiB thread", &onA64KiBThread},
                         {"on a 64 KiB coroutine", &onA64KiBCoroutine}};

// In a child: installs the filter, loads both copies, makes them meet or not, then drops a chain
// of count nodes switching copies after every run of them at each place. Exits 0 when each chain
// was freed by the time its drop returned (a fault in a drop kills the process).
[[noreturn]] void dropChainsAcross(Filter filter, bool meet, int count, int run) {
    install(filter);
    Copies copies;
    if (meet && !copies.b.meet(copies.a.meetingPoint())) fail("the copies did not meet");
    for (const Place& place : kPlaces) {
        std::weak_ptr<void> tail;
        std::shared_ptr<void> head = chainAcross(copies, count, run, tail);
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

// A copy meets once: the meeting point it reads through stays, and a copy meeting itself is no
// meeting at all.
TEST(ObjectReleaseAcrossCopies, ACopyMeetsOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Copies copies;
            const bool met = copies.b.meet(copies.a.meetingPoint());
            const bool metAgain = copies.b.meet(copies.a.meetingPoint());
            const bool metAnother = copies.b.meet(copies.b.meetingPoint());
            _exit(met && metAgain && !metAnother && copies.a.meet(copies.a.meetingPoint()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
