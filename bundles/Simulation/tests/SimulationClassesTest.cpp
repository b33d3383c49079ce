// The Simulation classes against their table: type lists, listings, list writes of the element
// class, its subclasses and other classes, failing writes, the pair's initialisation walk, the
// order in which the fields are released, and registration.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "kelvo.testing/BundleClassCheck.h"
#include "SimulationTesting.h"
#include "Physics/Bodies/Body.h"
#include "Physics/Charges/ContactGeometry.h"
#include "Physics/System.h"
#include "Simulation/CollisionGroup.h"
#include "Simulation/DisableCollisionPair.h"
#include "kelvo.testing/LogCapture.h"

namespace {

using namespace Kelvo::Testing;
using Simulation::CollisionGroup;
using Simulation::DisableCollisionPair;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// Both classes in the table name this as their base class, so neither derives from the other.
const std::string kRoot = "Kelvo::Core::Object";
const std::string kGroup = "Simulation::CollisionGroup";
const std::string kPair = "Simulation::DisableCollisionPair";

// Both classes, in the order the bundle registers them.
const std::vector<ClassRow>& simulationClasses() {
    // The rows are built once, on the first call, and every later call returns the same vector.
    // The group's list fields appear here in the order the listing test expects: bodies,
    // geometries, systems. The pair's last entry ties each of its two object fields to kGroup, the
    // only class those fields accept.
    static const std::vector<ClassRow> rows = {
        {kGroup, kRoot, {"bodies", "geometries", "systems"}, {}},
        {kPair, kRoot, {"group1", "group2"}, {{"group1", kGroup}, {"group2", kGroup}}},
    };
    return rows;
}

// Wraps the elements as an array value; arrayOf({}) is exactly what a new group lists for each of
// its three lists.
Any arrayOf(std::vector<Any> elements) { return Any(std::move(elements)); }

// One list field of a group: its element class, a class derived from it in another bundle, a
// class it refuses, and its typed accessor.
struct GroupList {
    // The field name, used both to write the list with setDynamic and to read it back.
    std::string key;
    // Instances of element are stored as they are, and so are instances of derived, which comes
    // from the Physics3D bundle.
    std::string element;
    std::string derived;
    // Each unrelated class is the element class of another list. If a list accepted a neighbour's
    // element, these tests would catch it.
    std::string unrelated;
    // Reads the list back through the group's own accessor. asObjects turns it into an ObjectList,
    // so all three lists compare the same way.
    ObjectList (*typed)(const CollisionGroup& group);
};

// The entries run systems, bodies, geometries, which is not the listing order. Nothing here relies
// on the order of this table.
const GroupList kGroupLists[] = {
    {"systems", "Physics::System", "Physics3D::System", "Physics::Bodies::Body",
     [](const CollisionGroup& group) { return asObjects(group.systems()); }},
    {"bodies", "Physics::Bodies::Body", "Physics3D::Bodies::RigidBody", "Physics::Charges::ContactGeometry",
     [](const CollisionGroup& group) { return asObjects(group.bodies()); }},
    {"geometries", "Physics::Charges::ContactGeometry", "Physics3D::Charges::Box", "Physics::System",
     [](const CollisionGroup& group) { return asObjects(group.geometries()); }},
};

class SimulationClasses : public ::testing::Test {
protected:
    // The three-dimensional classes come from their own bundle: the lists take them as the
    // Physics classes they derive from.
    std::shared_ptr<EvaluatorContext> context =
        registeredContext({Math_register_factories, Physics_register_factories, Physics3D_register_factories,
                           Simulation_register_factories});
    // Each call asks the factory for a new instance. The test at 570 shows that two calls never
    // return the same object.
    ObjectPtr make(const std::string& key) const { return Kelvo::Testing::make(*context, key); }
    // The cast gives null if the factory built another class. The tests dereference the result
    // without checking it.
    std::shared_ptr<CollisionGroup> group() const { return std::dynamic_pointer_cast<CollisionGroup>(make(kGroup)); }
    std::shared_ptr<DisableCollisionPair> pair() const {
        return std::dynamic_pointer_cast<DisableCollisionPair>(make(kPair));
    }
};

TEST_F(SimulationClasses, EveryClassMatchesItsRow) {
    for (const ClassRow& row : simulationClasses()) expectClassRow(*context, row);
}

TEST_F(SimulationClasses, NewObjectsListEmptyListsAndUnsetGroups) {
    Kelvo::Core::EntryList entries;
    // extractEntriesTo appends to entries and does not clear it, which is why entries is cleared
    // before the pair's listing.
    group()->extractEntriesTo(entries);
    EXPECT_EQ(entries,
              (Kelvo::Core::EntryList{{"bodies", arrayOf({})}, {"geometries", arrayOf({})}, {"systems", arrayOf({})}}));
    // The lists are not object fields, while the pair's two unset object fields each show up as a
    // null.
    EXPECT_THAT(objectFields(*group()), IsEmpty());

    entries.clear();
    pair()->extractEntriesTo(entries);
    EXPECT_EQ(entries, (Kelvo::Core::EntryList{{"group1", Any()}, {"group2", Any()}}));
    EXPECT_EQ(objectFields(*pair()), (ObjectList{nullptr, nullptr}));
}

TEST_F(SimulationClasses, ListsKeepTheirLengthAndOrderWithOtherClassesAsEmptyEntries) {
    for (const GroupList& list : kGroupLists) {
        SCOPED_TRACE(list.key);
        auto group = this->group();
        ObjectPtr element = make(list.element);
        ObjectPtr derived = make(list.derived);
        ObjectPtr unrelated = make(list.unrelated);

        // The write has four entries: a derived object, a refused one and a repeated element. The
        // length and the duplicate survive, and the refused slot becomes null in the typed view
        // and Undefined in the dynamic one.
        group->setDynamic(list.key, arrayOf({Any(derived), Any(unrelated), Any(element), Any(element)}));
        EXPECT_THAT(list.typed(*group), ElementsAre(derived, nullptr, element, element));
        EXPECT_EQ(group->getDynamic(list.key), arrayOf({Any(derived), Any(), Any(element), Any(element)}));
        EXPECT_THAT(objectFields(*group), IsEmpty());  // lists are not object fields

        // The other two lists are untouched.
        for (const GroupList& other : kGroupLists) {
            if (other.key == list.key) continue;
            EXPECT_THAT(other.typed(*group), IsEmpty()) << other.key;
        }

        // Writing an empty array empties the list again.
        group->setDynamic(list.key, arrayOf({}));
        EXPECT_THAT(list.typed(*group), IsEmpty());
    }
}

TEST_F(SimulationClasses, AFailingListWriteKeepsWhatWasAppendedBeforeIt) {
    for (const GroupList& list : kGroupLists) {
        SCOPED_TRACE(list.key);
        auto group = this->group();
        ObjectPtr element = make(list.element);
        // The value is taken by copy and then moved into setDynamic, so each call hands over its
        // own Any.
        const auto write = [&](Any value) { group->setDynamic(list.key, std::move(value)); };
        write(arrayOf({Any(element), Any(element)}));

        // Not an array: the list was emptied first and stays empty.
        EXPECT_THAT([&] { write(Any(1.5)); }, ThrowsMessage<std::runtime_error>("Any does not represent an Array"));
        // A write that is not an array throws, but the two elements stored by the earlier write
        // are already gone.
        EXPECT_THAT(list.typed(*group), IsEmpty());

        // An element that is no object, Undefined included, ends the write there.
        EXPECT_THAT(
            [&] {
                // The write stops at 2.0, so the third element is never reached and only the first
                // one remains.
                write(arrayOf({Any(element), Any(2.0), Any(element)}));
            },
            ThrowsMessage<std::runtime_error>("Any does not represent an Object"));
        EXPECT_THAT(list.typed(*group), ElementsAre(element));
        EXPECT_THAT(
            [&] {
                // A trailing Undefined ends the write in the same way, after the two elements
                // before it have been kept.
                write(arrayOf({Any(element), Any(element), Any()}));
            },
            ThrowsMessage<std::runtime_error>("Any does not represent an Object"));
        EXPECT_THAT(list.typed(*group), ElementsAre(element, element));
    }
}

TEST_F(SimulationClasses, GroupFieldsKeepOnlyGroups) {
    // Only a CollisionGroup is written into either field. A second pair and a Physics::System are
    // the two values expected to be refused.
    const ObjectWrite writes[] = {
        {kPair, "group1", kGroup, true},
        {kPair, "group2", kGroup, true},
        {kPair, "group1", kPair, false},
        {kPair, "group2", "Physics::System", false},
    };
    for (const ObjectWrite& write : writes) expectObjectWrite(*context, write);
}

TEST_F(SimulationClasses, AGroupFieldRefusesValuesWithoutAnObjectAndKeepsItsGroup) {
    auto pair = this->pair();
    auto group = this->group();
    pair->setDynamic("group1", Any(group));
    // An Undefined, a number and an array holding a group all throw. After each of them, group1
    // still holds the group set before the loop.
    for (Any refused : {Any(), Any(1.0), arrayOf({Any(group)})}) {
        EXPECT_THAT([&] { pair->setDynamic("group1", std::move(refused)); },
                    ThrowsMessage<std::runtime_error>("Any does not represent an Object"));
        EXPECT_EQ(pair->group1(), group);
    }
}

TEST_F(SimulationClasses, AKeyInAnotherCaseIsAnExtraValueListedAfterTheFields) {
    auto group = this->group();
    const Any systems = arrayOf({Any(make("Physics::System"))});
    // The key differs from "systems" only in case, so it is stored as an extra value. The real
    // list stays empty, and the extra key is listed after the three fields.
    group->setDynamic("Systems", Any(systems));
    EXPECT_THAT(group->systems(), IsEmpty());
    EXPECT_EQ(group->getDynamic("Systems"), systems);
    EXPECT_THAT(entryKeys(*group), ElementsAre("bodies", "geometries", "systems", "Systems"));
}

TEST_F(SimulationClasses, MethodsByNameAreNotFound) {
    // The capture collects the error lines. Each missing name logs one line and returns Undefined,
    // even "group1", which is a field and not a method.
    LogCapture log;
    EXPECT_TRUE(group()->callDynamic("collide", {Any(1.0)}).isUndefined());
    EXPECT_TRUE(pair()->callDynamic("group1", {}).isUndefined());
    EXPECT_EQ(log.text(),
              "error collide was not found and will return Any::Undefined\n"
              "error group1 was not found and will return Any::Undefined\n");
}

TEST_F(SimulationClasses, APairInitialisesItsSetGroupsOnceThenItself) {
    std::vector<std::string> log;
    auto first = logged<CollisionGroup>("group1", log);
    auto second = logged<CollisionGroup>("group2", log);

    auto both = logged<DisableCollisionPair>("pair", log);
    // group2 is written before group1, yet group1 is initialised first, so the field order decides
    // and not the order of the writes.
    both->setDynamic("group2", Any(second));
    both->setDynamic("group1", Any(first));
    both->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("group1", "group2", "pair"));

    log.clear();
    auto onlySecond = logged<DisableCollisionPair>("pair", log);
    auto group = logged<CollisionGroup>("group", log);
    onlySecond->setDynamic("group2", Any(group));
    onlySecond->triggerOnInit();
    // The second trigger logs nothing more, and the unset group1 is skipped without an entry.
    onlySecond->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("group", "pair"));

    log.clear();
    auto same = logged<DisableCollisionPair>("pair", log);
    auto shared = logged<CollisionGroup>("shared", log);
    same->setDynamic("group1", Any(shared));
    // Holding the same group in both fields still initialises it only once, before the pair.
    same->setDynamic("group2", Any(shared));
    same->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("shared", "pair"));
}

TEST_F(SimulationClasses, AGroupInitialisesItsExtraObjectsButNoListedPart) {
    std::vector<std::string> log;
    auto group = logged<CollisionGroup>("group", log);
    group->setDynamic("systems", arrayOf({Any(logged<Physics::System>("system", log))}));
    group->setDynamic("bodies", arrayOf({Any(logged<Physics::Bodies::Body>("body", log))}));
    group->setDynamic("geometries", arrayOf({Any(logged<Physics::Charges::ContactGeometry>("geometry", log))}));
    // "note" is an extra key, and its object is initialised before the group. The objects in the
    // three lists never appear in the log.
    group->setDynamic("note", Any(logged<Physics::System>("extra", log)));

    auto pair = logged<DisableCollisionPair>("pair", log);
    pair->setDynamic("group1", Any(group));
    pair->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("extra", "group", "pair"));
}

// A model class that notes its destruction in a shared log.
template <typename T>
class Released : public T {
public:
    // m_log is a reference, so the vector must outlive every Released object. The tests declare
    // log before the objects for this reason.
    Released(std::string name, std::vector<std::string>& log) : m_label(std::move(name)), m_log(log) {}
    ~Released() override { m_log.push_back(m_label); }

private:
    std::string m_label;
    std::vector<std::string>& m_log;
};

template <typename T>
Any released(std::string name, std::vector<std::string>& log) {
    return Any(std::make_shared<Released<T>>(std::move(name), log));
}

TEST_F(SimulationClasses, FieldsAreReleasedInReverseDeclarationOrder) {
    std::vector<std::string> log;
    auto group = this->group();
    group->setDynamic("systems", arrayOf({released<Physics::System>("system", log)}));
    group->setDynamic("bodies", arrayOf({released<Physics::Bodies::Body>("body", log)}));
    group->setDynamic("geometries", arrayOf({released<Physics::Charges::ContactGeometry>("geometry", log)}));
    // Dropping the last handle destroys the group, which then releases its lists: geometries
    // first, then bodies, then systems.
    group.reset();
    EXPECT_THAT(log, ElementsAre("geometry", "body", "system"));

    log.clear();
    auto pair = this->pair();
    pair->setDynamic("group1", released<CollisionGroup>("group1", log));
    pair->setDynamic("group2", released<CollisionGroup>("group2", log));
    // The pair's fields are released with group2 first, then group1.
    pair.reset();
    EXPECT_THAT(log, ElementsAre("group2", "group1"));
}

TEST_F(SimulationClasses, RegistrationAddsTheTwoFactoriesOnly) {
    // This context holds only the Simulation factories, so the Physics classes are absent (see
    // 574).
    auto own = registeredContext({Simulation_register_factories});
    for (const ClassRow& row : simulationClasses()) {
        ObjectPtr object = Kelvo::Testing::make(*own, row.key);
        EXPECT_NE(object, Kelvo::Testing::make(*own, row.key)) << "a new instance per call";
        EXPECT_EQ(object->getName(), "");
        EXPECT_EQ(object->getOwner(), nullptr);
    }
    EXPECT_FALSE(own->lookup("Physics::System").has_value());
    // Neither class registers a static "create" method.
    EXPECT_THAT(registeredStaticMethods(*own, simulationClasses(), {"create"}), IsEmpty());

    // Registering the factories a second time into the full context must leave the existing
    // factories in working order.
    expectRepeatedRegistrationKeepsTheFactories(Simulation_register_factories, *context, simulationClasses());
    Simulation_register_factories(nullptr);  // no context: nothing to fill
}

}  // namespace
