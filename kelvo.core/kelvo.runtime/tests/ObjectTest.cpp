/*
 * Tests Object's store of dynamic values, which are keyed and kept in insertion order, and the
 * behaviour built on it. The behaviour covered is typed reads, listing of object-valued fields,
 * calls to unknown methods, filtering by class, and initialisation. Recorder objects share one log
 * vector, so the order in which onInit fires can be read back after triggerOnInit. The order seen
 * is that object-valued entries initialise before the object holding them, and each does so once,
 * even when listed twice, triggered twice or reached through a cycle.
 */
#include "kelvo.runtime/Object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kelvo.testing/LogCapture.h"

namespace Kelvo::Core {
namespace {

using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

// Records the order in which objects initialise.
struct Recorder : Object {
    // Holds the log by reference, so the vector must outlive the Recorder; each test declares its
    // log before the objects.
    Recorder(std::string name, std::vector<std::string>& log) : Object(std::move(name)), log(log) {}
    void onInit() override { log.push_back(getName()); }
    std::vector<std::string>& log;
};

using Kelvo::Testing::LogCapture;

TEST(Object, StartsBare) {
    Object named("root");
    EXPECT_THAT(named.getTypeList(), ElementsAre("Kelvo::Core::Object"));
    EXPECT_EQ(named.getName(), "root");
    EXPECT_EQ(Object().getName(), "");
    EXPECT_EQ(named.getOwner(), nullptr);
    EXPECT_EQ(named.getType(), nullptr);
}

TEST(Object, ExtraValuesAreStoredReplacedAndListedInInsertionOrder) {
    Object object;
    EXPECT_TRUE(object.getDynamic("missing").isUndefined());
    object.setDynamic("b", Any(1));
    object.setDynamic("a", Any(2));
    // Setting "b" again replaces its value but keeps its first place, so the listing below is b
    // then a.
    object.setDynamic("b", Any(3));

    EntryList entries;
    object.extractEntriesTo(entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], Entry("b", Any(3)));
    EXPECT_EQ(entries[1], Entry("a", Any(2)));
}

TEST(Object, ManyExtraValuesStayFindable) {
    Object object;
    for (int i = 0; i < 100; ++i) object.setDynamic("k" + std::to_string(i), Any(i));
    // Overwriting k42 among 100 keys must not move it: it stays at index 42 in the listing.
    object.setDynamic("k42", Any(-1));
    EXPECT_EQ(object.getDynamic("k42"), Any(-1));
    EXPECT_EQ(object.getDynamic("k99"), Any(99));
    EntryList entries;
    object.extractEntriesTo(entries);
    EXPECT_EQ(entries.size(), 100u);
    EXPECT_EQ(entries[42].first, "k42");
}

TEST(Object, TypedReads) {
    Object object;
    object.setDynamic("count", Any(4));
    object.setDynamic("ratio", Any(0.5));
    object.setDynamic("flag", Any(true));
    object.setDynamic("label", Any("x"));

    EXPECT_EQ(object.get<double>("count"), 4.0);
    // "count" was stored as the integer 4, and a double read gives 4.0; a Real read as int64
    // throws instead, as the ratio case shows.
    EXPECT_EQ(object.get<std::int64_t>("count"), 4);
    EXPECT_TRUE(object.get<bool>("flag"));
    EXPECT_EQ(object.get<std::string>("label"), "x");
    EXPECT_THAT([&] { object.get<double>("nothing"); },
                ThrowsMessage<std::runtime_error>("Could not find key nothing"));
    EXPECT_THAT([&] { object.get<std::int64_t>("ratio"); },
                ThrowsMessage<std::runtime_error>("Caller requested wrong type for ratio, was Real"));
    EXPECT_THAT([&] { object.get<double>("flag"); },
                ThrowsMessage<std::runtime_error>("Caller requested wrong type for flag, was Bool"));
}

TEST(Object, InitialisesExtraValuesFirstAndOnce) {
    std::vector<std::string> log;
    auto root = std::make_shared<Recorder>("root", log);
    auto child = std::make_shared<Recorder>("child", log);
    root->setDynamic("child", Any(child));
    // The same child is stored under two keys, yet it must still be logged only once.
    root->setDynamic("again", Any(child));

    root->triggerOnInit();
    // The second trigger adds nothing, so the log stays child then root.
    root->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("child", "root"));
}

TEST(Object, InitialisationOfACycleEnds) {
    std::vector<std::string> log;
    auto a = std::make_shared<Recorder>("a", log);
    auto b = std::make_shared<Recorder>("b", log);
    a->setDynamic("peer", Any(b));
    b->setDynamic("peer", Any(a));

    a->triggerOnInit();
    // A cycle fixes no order; the test checks only that each object logs once and that the trigger
    // returns.
    EXPECT_THAT(log, ::testing::UnorderedElementsAre("a", "b"));
    a->setDynamic("peer", Any());  // break the cycle so both are freed
}

TEST(Object, ListsObjectExtraValuesAndLogsEmptyOnes) {
    auto object = std::make_shared<Object>();
    auto child = std::make_shared<Object>();
    object->setDynamic("child", Any(child));
    object->setDynamic("number", Any(1));
    object->setDynamic("list", Any(std::vector<Any>{Any(child)}));  // arrays are not looked into

    // A moved-from Object value stays an Object holding an empty pointer.
    Any moved(std::make_shared<Object>());
    Any keep(std::move(moved));
    object->setDynamic("hollow", std::move(moved));

    LogCapture capture;
    ObjectList fields;
    object->extractObjectFieldsTo(fields);
    // Only child is listed: the number and the array holding child are skipped, and the hollow
    // entry is skipped with the logged error.
    EXPECT_THAT(fields, ElementsAre(child));
    EXPECT_EQ(capture.text(), "error Invalid object in __dynamicFields\n");
}

TEST(Object, CallingAnUnknownMethodLogsAndGivesUndefined) {
    LogCapture capture;
    Object object;
    EXPECT_TRUE(object.callDynamic("spin", {Any(1)}).isUndefined());
    EXPECT_EQ(capture.text(), "error spin was not found and will return Any::Undefined\n");
}

struct Special : Object {};

TEST(Object, GetValuesKeepsObjectsOfTheClassInListingOrder) {
    Object holder;
    auto first = std::make_shared<Special>();
    auto second = std::make_shared<Special>();
    holder.setDynamic("first", Any(first));
    holder.setDynamic("plain", Any(std::make_shared<Object>()));
    holder.setDynamic("second", Any(second));
    // The plain Object stored between them is left out, and the two Specials keep their insertion
    // order.
    EXPECT_THAT(holder.getValues<Special>(), ElementsAre(first, second));
}

}  // namespace
}  // namespace Kelvo::Core
