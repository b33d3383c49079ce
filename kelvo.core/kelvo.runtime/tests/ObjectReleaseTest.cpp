// How a dying model object frees what it holds: on a bounded stack however long the chain behind
// it, on small threads and coroutines, without the thread's stack bounds, while another drop of
// the thread is suspended on another stack, whatever a last owner's release does, and whatever
// another thread locks during a drop. Checked on the sample bundle's generated classes.

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ReleaseTestSupport.h"
#include "Sample/Node.h"

namespace {

using namespace Kelvo::Testing;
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
    runOnThread(stackSize, [&] {
        pthread_attr_t attributes;
        void* low;
        std::size_t size;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstack(&attributes, &low, &size);
        pthread_attr_destroy(&attributes);
        dropLeaving(head, reinterpret_cast<std::uintptr_t>(low), roomLeft);
    });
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

// Main drops, far down its stack, holders of chains of three counted nodes, while another thread,
// far down its own, locks a weak pointer to each chain's head and holds what it locked across
// main's release of the head, letting go of it while main's drop is still freeing what was handed
// over to it. The holder's drop first frees a child that tells the other thread the drop has begun,
// which then locks at a moment that moves through the rest of the drop from round to round. A lock
// that comes before the head's release leaves the other thread the head's last owner: the head dies
// there, in the middle of main's drop, and must free its chain on that thread, not hand it to
// main's drop. Every counted node must be freed, and nothing raced.
TEST(ObjectRelease, AWeakPointerLockedOnAnotherThreadDuringADropFreesOnThatThread) {
    constexpr int kRounds = 20000;
    Baton published;                         // main: the round's head is published
    Baton taken;                             // the other thread: it holds a weak pointer to it
    Baton waiting;                           // main: its drop waits, the head released
    Baton letGo;                             // the other thread: it let go of what it locked
    static std::atomic<int> s_dropping{-1};  // the round whose drop has begun
    static int s_round = 0;
    class SignallingNode : public Sample::Node {
    public:
        ~SignallingNode() override { s_dropping.store(s_round); }
    };
    // Handed over to main's drop by a child's release, so freed after the head's release: holds the
    // drop until the other thread has let go.
    class WaitingNode : public Sample::Node {
    public:
        WaitingNode(Baton& waiting, Baton& letGo) : m_waiting(waiting), m_letGo(letGo) {}
        ~WaitingNode() override {
            m_waiting.pass(s_round);
            m_letGo.await(s_round);
        }

    private:
        Baton& m_waiting;
        Baton& m_letGo;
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
                std::shared_ptr<Sample::Node> locked = watched.lock();
                waiting.await(round);
                locked.reset();  // the head's last owner, where the lock came first
                letGo.pass(round);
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
            // The signal, then children whose release puts some time between it and the head's;
            // the last of them holds the node that waits.
            std::vector<Any> children{Any(std::make_shared<SignallingNode>())};
            for (int i = 0; i < 16; ++i) children.emplace_back(std::make_shared<Sample::Node>());
            auto holdsTheWait = std::make_shared<Sample::Node>();
            holdsTheWait->setDynamic("parent", Any(std::make_shared<WaitingNode>(waiting, letGo)));
            children.emplace_back(std::move(holdsTheWait));
            holder->setDynamic("children", Any(std::move(children)));
            head = chainHead;
            holder->setDynamic("parent", Any(std::move(chainHead)));
            s_round = round;
            published.pass(round);
            taken.await(round);
            holder.reset();
        }
    });
    locker.join();
    EXPECT_EQ(CountedNode::s_living.load(), 0);
}

// ---- A release in its middle: suspended, or held open while another thread frees its object ----

// A target with a chain of 1,000 behind it, held by its real owner here and by a holder's field
// through an aliasing pointer whose count is a yielding owner's.
class TargetOfASuspendedRelease {
public:
    TargetOfASuspendedRelease()
        : m_target(std::make_shared<Sample::Node>()), m_holder(std::make_shared<Sample::Node>()) {
        kChainLinks[0].second(*m_target, chain(kChainLinks[0].second, 1000, m_tail));
        m_holder->setDynamic("parent",
                             Any(std::shared_ptr<Sample::Node>(std::make_shared<YieldingOwner>(), m_target.get())));
    }
    // The holder's drop: its coroutine yields in the middle of the target's release.
    void dropHolder() { m_holder.reset(); }
    // The real owner's drop; whether what the target held was freed by the time it returned.
    bool freeTarget() {
        m_target.reset();
        return m_tail.expired();
    }

private:
    std::shared_ptr<Sample::Node> m_target;
    std::shared_ptr<Sample::Node> m_holder;
    std::weak_ptr<Sample::Node> m_tail;
};

// Two drops, each suspended on its own coroutine in the middle of a release, resumed in either
// order: once both have returned nothing names either, and each target, freed later on its drop's
// own stack (a pool's, handed to the next coroutine), frees what it holds.
TEST(ObjectRelease, DropsSuspendedInTheMiddleOfAReleaseMayEndInAnyOrder) {
    for (const std::array<int, 2>& order : {std::array<int, 2>{0, 1}, std::array<int, 2>{1, 0}}) {
        const std::string resumed = "resumed " + std::to_string(order[0]) + " then " + std::to_string(order[1]);
        PooledStacks stacks(2, 64 * 1024);
        TargetOfASuspendedRelease targets[2];
        std::unique_ptr<Coroutine> drops[2];
        for (int i : {0, 1}) {
            drops[i] =
                std::make_unique<Coroutine>(stacks.low(i), stacks.size(), [&targets, i] { targets[i].dropHolder(); });
            drops[i]->resume();
            ASSERT_FALSE(drops[i]->finished()) << "the drop did not yield in the middle of the release";
        }
        for (int i : order) {
            drops[i]->resume();
            ASSERT_TRUE(drops[i]->finished()) << resumed;
        }
        for (int i : {0, 1}) {
            bool freed = false;
            Coroutine later(stacks.low(i), stacks.size(), [&targets, &freed, i] { freed = targets[i].freeTarget(); });
            later.resume();
            EXPECT_TRUE(freed) << "the target of drop " << i << ", " << resumed << ", freed on its stack";
        }
    }
}

// A drop suspended in the middle of a release takes nothing of the thread's other drops: neither
// the target it is releasing, freed by its real owner far down the thread's own stack, nor a chain
// dropped on the coroutine stack right below its own (stacks carved from one pool).
TEST(ObjectRelease, ADropSuspendedInTheMiddleOfAReleaseTakesNothingOfOtherDrops) {
    PooledStacks stacks(2, 32 * 1024);
    TargetOfASuspendedRelease target;
    Coroutine suspended(stacks.low(0), stacks.size(), [&] { target.dropHolder(); });
    suspended.resume();
    ASSERT_FALSE(suspended.finished()) << "the drop did not yield in the middle of the release";

    bool chainFreed = false;
    Coroutine below(stacks.low(1), stacks.size(), [&] {
        std::weak_ptr<Sample::Node> tail;
        chain(kChainLinks[0].second, 10000, tail).reset();
        chainFreed = tail.expired();
    });
    below.resume();
    EXPECT_TRUE(chainFreed) << "a chain dropped on the coroutine right below kept what it held";
    bool targetFreed = false;
    farDown([&] { targetFreed = target.freeTarget(); });
    EXPECT_TRUE(targetFreed) << "the target, freed far down the thread's own stack, kept what it held";

    suspended.resume();
    EXPECT_TRUE(suspended.finished());
}

// A host object whose destructor runs what it is given: it holds a release open meanwhile.
class OwnerThatWaits {
public:
    explicit OwnerThatWaits(std::function<void()> meanwhile) : m_meanwhile(std::move(meanwhile)) {}
    ~OwnerThatWaits() { m_meanwhile(); }

private:
    std::function<void()> m_meanwhile;
};

// An object may die on another thread in the middle of its release by a drop (an aliasing
// pointer's, whose count's owner waits for that thread meanwhile): it frees what it holds there,
// also where that thread's stack lies right below the drop's, within a drop's reach of it.
TEST(ObjectRelease, AnObjectThatDiesOnAnotherThreadInTheMiddleOfItsReleaseFreesThere) {
    constexpr std::size_t kDropStack = 128 * 1024;  // the drop, 22 KiB above its low end, is below its floor
    constexpr std::size_t kOtherStack = 48 * 1024;  // the other thread's, at 20 KiB, below its own
    CoroutineStack memory(kOtherStack + kDropStack);
    char* const otherLow = memory.low();
    char* const dropLow = otherLow + kOtherStack;

    auto target = std::make_shared<Sample::Node>();
    std::weak_ptr<Sample::Node> tail;
    kChainLinks[0].second(*target, chain(kChainLinks[0].second, 1000, tail));
    auto holder = std::make_shared<Sample::Node>();
    Baton releasing;
    Baton died;
    const auto waits = [&] {
        releasing.pass(1);
        died.await(1);
    };
    holder->setDynamic("parent",
                       Any(std::shared_ptr<Sample::Node>(std::make_shared<OwnerThatWaits>(waits), target.get())));

    bool freedThere = false;
    {
        ThreadOnStack other(otherLow, kOtherStack, [&] {
            releasing.await(1);
            atStackPosition(reinterpret_cast<std::uintptr_t>(otherLow) + 20 * 1024, [&] {
                target.reset();
                freedThere = tail.expired();
            });
            died.pass(1);
        });
        ThreadOnStack drop(dropLow, kDropStack, [&] {
            atStackPosition(reinterpret_cast<std::uintptr_t>(dropLow) + 24 * 1024, [&] { holder.reset(); });
        });
    }
    EXPECT_TRUE(freedThere) << "the target, freed on the other thread in the middle of its release, kept what it held";
}

}  // namespace
