// A drop suspended in the middle of a release (a host destructor that yields its coroutine) goes on
// wherever it is resumed: on another thread, after its thread ended or while that thread drops
// objects of its own, from the thread's last destructors, or at the very addresses another
// coroutine's drop used meanwhile (coroutines sharing one stack). It then releases its other
// fields and frees what they hand over before it returns; what was handed to a drop that never
// returns is freed when its thread ends; and a drop resumed while another is suspended releases
// its next object as the thread's innermost drop. Checked on the sample bundle's generated classes.

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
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

// A node holding the next in its single-object field.
std::shared_ptr<Sample::Node> nodeHolding(std::shared_ptr<Sample::Node> next) {
    auto node = std::make_shared<Sample::Node>();
    if (next) node->setDynamic("parent", Any(std::move(next)));
    return node;
}

// A chain of count nodes; tail watches its far end.
std::shared_ptr<Sample::Node> chainOf(int count, std::weak_ptr<Sample::Node>& tail) {
    std::shared_ptr<Sample::Node> head = nodeHolding(nullptr);
    tail = head;
    for (int i = 1; i < count; ++i) head = nodeHolding(std::move(head));
    return head;
}

// A model object whose destructor yields to whoever resumed its coroutine, as a host object's
// destructor that waits on a coroutine scheduler does, and finishes once resumed.
class NodeThatYields : public Sample::Node {
public:
    ~NodeThatYields() override { Coroutine::yield(); }
};

// A holder whose list field holds, in order: a chain of 1,000, a node that yields in its
// destructor with a chain of 1,000 behind it, and another chain of 1,000. Its drop, on a stack of
// its own, hands the first chain over and is suspended in the middle of the second release, or,
// where the yielding node stands behind a node of its own, in the middle of freeing what was
// handed over; once resumed, it frees the rest.
enum class YieldIn { ItsFields, WhatWasHandedOver };
const std::pair<const char*, YieldIn> kYields[] = {{"releasing its fields", YieldIn::ItsFields},
                                                   {"freeing what was handed over", YieldIn::WhatWasHandedOver}};
class HolderThatYields {
public:
    explicit HolderThatYields(YieldIn yieldIn = YieldIn::ItsFields) : m_holder(std::make_shared<Sample::Node>()) {
        auto yielding = std::make_shared<NodeThatYields>();
        yielding->setDynamic("parent", Any(chainOf(1000, m_tails[1])));
        Any second = yieldIn == YieldIn::ItsFields ? Any(std::move(yielding)) : Any(nodeHolding(std::move(yielding)));
        m_holder->setDynamic("children", Any(std::vector<Any>{Any(chainOf(1000, m_tails[0])), std::move(second),
                                                              Any(chainOf(1000, m_tails[2]))}));
    }
    void drop() { m_holder.reset(); }
    std::shared_ptr<Sample::Node>& holder() { return m_holder; }
    // Whether the chain of each field was freed: "" when all were, else which were not.
    std::string kept() const {
        std::string kept;
        const char* const names[] = {"the chain handed over before the yield", "the chain behind the yielding node",
                                     "the chain released after the yield"};
        for (int i = 0; i < 3; ++i)
            if (!m_tails[i].expired()) kept += std::string(kept.empty() ? "" : ", ") + names[i];
        return kept;
    }
    bool secondReleaseBegun() const { return !m_holder; }

private:
    std::shared_ptr<Sample::Node> m_holder;
    std::weak_ptr<Sample::Node> m_tails[3];
};

// Drops chains of 10,000 far down the calling thread's stack, each freed when its drop returns.
void dropChainsFarDown(int rounds) {
    for (int round = 0; round < rounds; ++round) {
        std::weak_ptr<Sample::Node> tail;
        std::shared_ptr<Sample::Node> head = chainOf(10000, tail);
        farDown([&] { head.reset(); });
        if (!tail.expired()) fail("a chain dropped far down another thread while the drop went on kept what it held");
    }
}

// ---- Resumed on another thread ----

// A coroutine started on one thread, suspended there in the middle of its drop, and resumed on
// another, as an M:N scheduler moves a task: after the first thread ended (its records freed), or
// while the first goes on dropping chains of its own. The drop goes on on the second thread.
TEST(ObjectReleaseResumed, ADropResumedOnAnotherThreadGoesOnThere) {
#ifdef KELVO_TEST_ADDRESS_SANITIZED
    if (__asan_get_current_fake_stack())
        GTEST_SKIP() << "AddressSanitizer keeps the coroutine's frames on its first thread's stand-in stack "
                        "(detect_stack_use_after_return)";
#endif
    for (const auto& [yieldName, yieldIn] : kYields) {
        for (bool firstThreadEnds : {true, false}) {
            const std::string where =
                std::string(firstThreadEnds ? "after its first thread ended" : "while its first thread drops") +
                ", suspended " + yieldName;
            HolderThatYields holder(yieldIn);
            CoroutineStack stack(64 * 1024);
            Coroutine coroutine(stack, [&] { holder.drop(); });
            Baton suspended;
            std::thread first([&] {
                dropChainsFarDown(1);  // the thread's records exist and the drop's record goes in among them
                coroutine.resume();
                suspended.pass(1);
                if (!firstThreadEnds) dropChainsFarDown(20);  // meanwhile, the drop goes on on the second
            });
            if (firstThreadEnds) first.join();
            std::thread second([&] {
                suspended.await(1);
                coroutine.resume();
            });
            second.join();
            if (!firstThreadEnds) first.join();
            ASSERT_TRUE(coroutine.finished()) << where;
            EXPECT_EQ(holder.kept(), "") << "resumed on another thread " << where;
        }
    }
}

// ---- Resumed as its thread ends ----

pthread_key_t g_resumingKey;

// A thread suspends a drop and ends; a destructor of its own resumes the drop: a POSIX key's made
// after the runtime's (glibc runs it after the runtime freed the thread's records), or a
// thread_local object's (run before). The drop goes on and frees what it holds; what it makes of
// the records then is freed too (LeakSanitizer would see it otherwise). In a child: exits 0 when so.
[[noreturn]] void resumeAtTheThreadsEnd(bool byKey, YieldIn yieldIn) {
    dropChainsFarDown(1);  // the runtime's key exists: the test's comes after it
    if (pthread_key_create(&g_resumingKey, [](void* coroutine) { static_cast<Coroutine*>(coroutine)->resume(); }) != 0)
        fail("pthread_key_create");
    HolderThatYields holder(yieldIn);
    CoroutineStack stack(64 * 1024);
    Coroutine coroutine(stack, [&] { holder.drop(); });
    struct ResumesWhenDestroyed {
        Coroutine* coroutine = nullptr;
        ~ResumesWhenDestroyed() {
            if (coroutine) coroutine->resume();
        }
    };
    std::thread([&] {
        static thread_local ResumesWhenDestroyed resumer;
        dropChainsFarDown(1);
        coroutine.resume();
        if (byKey)
            pthread_setspecific(g_resumingKey, &coroutine);
        else
            resumer.coroutine = &coroutine;
    }).join();
    if (!coroutine.finished()) fail("the drop was not resumed at the thread's end");
    const std::string kept = holder.kept();
    if (!kept.empty()) fail("resumed at the thread's end, the drop kept " + kept);
    _exit(0);
}

TEST(ObjectReleaseResumed, ADropResumedAtItsThreadsEndGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [yieldName, yieldIn] : kYields) {
        EXPECT_EXIT(resumeAtTheThreadsEnd(true, yieldIn), ::testing::ExitedWithCode(0), "")
            << "by a POSIX key's destructor, suspended " << yieldName;
        EXPECT_EXIT(resumeAtTheThreadsEnd(false, yieldIn), ::testing::ExitedWithCode(0), "")
            << "by a thread_local's destructor, suspended " << yieldName;
    }
}

// Threads that end with a POSIX key's destructor, made after the runtime's, that drops a chain far
// down the stack: the records it makes after the runtime freed the thread's are freed with its
// drop, thread after thread. In a child: exits 0 when 100 threads left less than 4 KiB in all.
[[noreturn]] void dropAtTheEndOfThreads() {
    keepEveryThreadInOneArena();
    dropChainsFarDown(1);  // the runtime's key exists: the test's comes after it
    if (pthread_key_create(&g_resumingKey, [](void*) { dropChainsFarDown(1); }) != 0) fail("pthread_key_create");
    const auto run = [] {
        std::thread([] {
            dropChainsFarDown(1);
            pthread_setspecific(g_resumingKey, &g_resumingKey);
        }).join();
    };
    run();  // what glibc keeps of a thread for the next is in use from now on
    const std::size_t before = bytesInUse();
    for (int thread = 0; thread < 100; ++thread) run();
    const std::size_t after = bytesInUse();
    if (after > before + 4096)
        fail(std::to_string(after - before) + " bytes more are in use after 100 threads ended so");
    _exit(0);
}

TEST(ObjectReleaseResumed, DropsAtTheEndOfAThreadLeaveNothingBehind) {
#ifdef KELVO_TEST_THREAD_SANITIZED
    GTEST_SKIP() << "ThreadSanitizer counts no bytes in use";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(dropAtTheEndOfThreads(), ::testing::ExitedWithCode(0), "");
}

// A drop suspended for good after a destructor handed it objects (its coroutine never resumed):
// the thread's end frees what was handed over. In a child (the suspended frames stay): exits 0
// when so.
[[noreturn]] void abandonADropOnAThreadThatEnds() {
    HolderThatYields holder;
    CoroutineStack stack(64 * 1024);
    Coroutine coroutine(stack, [&] { holder.drop(); });
    std::thread([&] { coroutine.resume(); }).join();
    if (!holder.secondReleaseBegun()) fail("the drop did not begin");
    const std::string kept = holder.kept();
    if (kept.find("handed over before the yield") != std::string::npos)
        fail("the thread ended and kept what was handed to its abandoned drop");
    _exit(0);
}

TEST(ObjectReleaseResumed, WhatWasHandedToADropNeverResumedIsFreedWhenItsThreadEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(abandonADropOnAThreadThatEnds(), ::testing::ExitedWithCode(0), "");
}

// ---- Coroutines sharing one stack ----

// A coroutine's work: drops the holder, all coroutines through the same frames.
std::function<void()> dropping(std::shared_ptr<Sample::Node>& holder) {
    return [&holder] { holder.reset(); };
}

// Two coroutines run on one stack in turn: the first's drop is suspended in its middle; the
// second drops a holder of two chains through the same frames, its drop at the very addresses of
// the first's, and frees them whole; then the first goes on.
TEST(ObjectReleaseResumed, DropsOfCoroutinesSharingOneStackKeepTheirOwnRecords) {
#ifdef KELVO_TEST_ADDRESS_SANITIZED
    GTEST_SKIP() << "AddressSanitizer's shadow of a shared stack is not saved with it";
#endif
    SharedStack stack(64 * 1024);
    HolderThatYields suspended;
    std::weak_ptr<Sample::Node> tails[2];
    auto whole = std::make_shared<Sample::Node>();
    whole->setDynamic("children", Any(std::vector<Any>{Any(chainOf(1000, tails[0])), Any(chainOf(1000, tails[1]))}));
    SharedStack::Coroutine first(stack, dropping(suspended.holder()));
    SharedStack::Coroutine second(stack, dropping(whole));
    first.resume();
    ASSERT_FALSE(first.finished()) << "the first drop did not yield in its middle";
    second.resume();
    ASSERT_TRUE(second.finished());
    EXPECT_TRUE(tails[0].expired() && tails[1].expired()) << "the second coroutine's drop kept what it held";
    first.resume();
    ASSERT_TRUE(first.finished());
    EXPECT_EQ(suspended.kept(), "");
}

// ---- A resumed drop is the innermost again ----

// Drop 1, on a pool's stack, is suspended at the first of its holder's two fields; drop 2, on the
// stack right above, is suspended in the middle of releasing a target through an aliasing
// pointer. Drop 1, resumed, releases its second field, the target's last owner: the target dies
// in drop 1's release, and what it holds is drop 1's to free before it returns, not drop 2's,
// which is still suspended in the middle of a release of that very object above it.
TEST(ObjectReleaseResumed, ADropResumedWhileAnotherIsSuspendedReleasesAsTheInnermost) {
    PooledStacks stacks(2, 32 * 1024);
    auto target = std::make_shared<Sample::Node>();
    std::weak_ptr<Sample::Node> tail;
    target->setDynamic("parent", Any(chainOf(1000, tail)));

    auto holder1 = std::make_shared<Sample::Node>();
    holder1->setDynamic("children", Any(std::vector<Any>{Any(std::make_shared<NodeThatYields>()), Any(target)}));
    auto holder2 = nodeHolding(std::shared_ptr<Sample::Node>(std::make_shared<YieldingOwner>(), target.get()));
    target.reset();  // holder 1's field is its last owner

    Coroutine drop1(stacks.low(1), stacks.size(), [&] { holder1.reset(); });
    Coroutine drop2(stacks.low(0), stacks.size(), [&] { holder2.reset(); });
    drop1.resume();
    drop2.resume();
    ASSERT_FALSE(drop1.finished() || drop2.finished()) << "the drops did not yield in their middle";
    drop1.resume();
    ASSERT_TRUE(drop1.finished());
    EXPECT_TRUE(tail.expired()) << "the target's chain, released by the resumed drop, waited for the suspended one";
    drop2.resume();
    EXPECT_TRUE(drop2.finished());
    EXPECT_TRUE(tail.expired());
}

}  // namespace
