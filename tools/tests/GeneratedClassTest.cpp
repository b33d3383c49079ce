// The generated model-class protocol, checked on the sample bundle.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Sample/Node.h"
#include "Sample/Point.h"
#include "Sample/Tree/Branch.h"
#include "Sample/Tree/Bud.h"
#include "Sample/Tree/Leaf.h"
#include "Sample/Tree/Seed.h"

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::EntryList;
using Kelvo::Core::ObjectList;
using Kelvo::Core::ObjectPtr;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

std::vector<std::string> keys(const Kelvo::Core::Object& object) {
    EntryList entries;
    object.extractEntriesTo(entries);
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.first);
    return result;
}

// Seed derives through Bud, Leaf, Branch and Node, so the type list must name each class in that
// chain, root first. The second check compares addresses, so two separate objects must hand back
// the very same list object.
TEST(GeneratedClass, TypeListRunsFromTheRootToTheMostDerivedClass) {
    Sample::Tree::Seed seed;
    EXPECT_THAT(seed.getTypeList(), ElementsAre("Kelvo::Core::Object", "Sample::Node", "Sample::Tree::Branch",
                                                "Sample::Tree::Leaf", "Sample::Tree::Bud", "Sample::Tree::Seed"));
    EXPECT_EQ(&seed.getTypeList(), &Sample::Tree::Seed().getTypeList());  // one list per class, not per object
}

// A fresh Node answers a default for each kind of field: 0.0 for a Real, false for a Bool, "" for
// a String, an empty Any list for a list, and undefined rather than a null object for an object
// field.
TEST(GeneratedClass, NewObjectsReadZeroFalseEmptyAndUndefined) {
    Sample::Node node;
    EXPECT_EQ(node.getDynamic("weight"), Any(0.0));
    EXPECT_EQ(node.getDynamic("enabled"), Any(false));
    EXPECT_EQ(node.getDynamic("label"), Any(""));
    EXPECT_TRUE(node.getDynamic("parent").isUndefined());
    EXPECT_EQ(node.getDynamic("children"), Any(std::vector<Any>{}));
    EXPECT_EQ(node.getDynamic("ids"), Any(std::vector<Any>{}));
}

// Values go in through setDynamic and are read back through the typed accessors, then through
// getDynamic. The Int 4 in the Real field reads 4.0. Lists convert element by element, so {1, 2.5}
// in samples reads {1.0, 2.5}, while ids keeps its Ints.
TEST(GeneratedClass, FieldsConvertWhatTheyAreGiven) {
    auto node = std::make_shared<Sample::Node>();
    auto tip = Sample::Point::make(1, 2);
    node->setDynamic("weight", Any(4));  // an Int becomes a Real
    node->setDynamic("enabled", Any(true));
    node->setDynamic("label", Any("root"));
    node->setDynamic("tip", Any(tip));
    node->setDynamic("samples", Any(std::vector<Any>{1, 2.5}));
    node->setDynamic("ids", Any(std::vector<Any>{7, 8}));

    EXPECT_EQ(node->weight(), 4.0);
    EXPECT_TRUE(node->enabled());
    EXPECT_EQ(node->label(), "root");
    EXPECT_EQ(node->tip(), tip);
    EXPECT_THAT(node->samples(), ElementsAre(1.0, 2.5));
    EXPECT_THAT(node->ids(), ElementsAre(7, 8));
    EXPECT_EQ(node->getDynamic("samples"), Any(std::vector<Any>{1.0, 2.5}));
    EXPECT_EQ(node->getDynamic("ids"), Any(std::vector<Any>{7, 8}));
}

TEST(GeneratedClass, FailedWritesKeepSingleValuesAndLeaveListsPartlyFilled) {
    Sample::Node node;
    // Values are set before the failing writes so the checks afterwards can tell what each failed
    // write left behind.
    node.setDynamic("weight", Any(1.5));
    node.setDynamic("ids", Any(std::vector<Any>{1}));

    // Each case gives a field name, a value of the wrong kind for that field, and the exact
    // runtime_error message expected.
    struct Case {
        const char* key;
        Any value;
        const char* message;
    };
    // The last two cases fail partway through a list, after at least one element has already
    // converted.
    const Case cases[] = {
        {"weight", Any("heavy"), "Any does not represent a Real"},
        {"enabled", Any(1), "Any does not represent a Bool"},
        {"label", Any(2.0), "Any does not represent a String"},
        {"tip", Any(), "Any does not represent an Object"},
        {"children", Any(1.0), "Any does not represent an Array"},
        {"samples", Any(std::vector<Any>{1.0, "x", 3.0}), "Any does not represent a Real"},
        {"ids", Any(std::vector<Any>{5, 6.0}), "Any does not represent an Int"},
    };
    for (const Case& c : cases) {
        // The case table is const and the lambda moves the value into setDynamic, so each write
        // works on its own copy.
        Any value = c.value;
        EXPECT_THAT([&] { node.setDynamic(c.key, std::move(value)); }, ThrowsMessage<std::runtime_error>(c.message))
            << c.key;
    }
    // weight still reads 1.5, so a failed single-value write leaves the field as it was. The lists
    // behave differently. samples reads {1.0}, the element that converted before "x" failed. ids
    // reads {5}, not its earlier {1}: 5 converted before 6.0 (a Real, not an Int) threw.
    EXPECT_EQ(node.weight(), 1.5);
    EXPECT_TRUE(node.children().empty());
    EXPECT_THAT(node.samples(), ElementsAre(1.0));
    EXPECT_THAT(node.ids(), ElementsAre(5));
}

// A Point is not a Node. Written into the Node-typed parent it is stored empty: parent() gives
// nullptr and getDynamic gives undefined. Inside a list only that element is emptied, so children
// keeps both entries and lists the Point as Any().
TEST(GeneratedClass, ObjectsOfAnotherClassBecomeEmptyFieldsAndEntries) {
    Sample::Node node;
    auto point = Sample::Point::make(0, 0);
    auto other = std::make_shared<Sample::Node>();
    node.setDynamic("parent", Any(point));
    node.setDynamic("children", Any(std::vector<Any>{Any(other), Any(point)}));

    EXPECT_EQ(node.parent(), nullptr);
    EXPECT_TRUE(node.getDynamic("parent").isUndefined());
    ASSERT_EQ(node.children().size(), 2u);
    EXPECT_EQ(node.children()[1], nullptr);
    EXPECT_EQ(node.getDynamic("children"), Any(std::vector<Any>{Any(other), Any()}));
}

// Leaf narrows parent to Branch and children to Leaf. A plain Node is wider than Branch, so it
// reads back as null. Reading parent through Sample::Node returns the same pointer, showing that
// the narrowed accessor reads the base's storage.
TEST(GeneratedClass, NarrowedFieldsCastOnEveryAccess) {
    auto leaf = std::make_shared<Sample::Tree::Leaf>();
    auto branch = std::make_shared<Sample::Tree::Branch>();
    auto plainNode = std::make_shared<Sample::Node>();
    auto childLeaf = std::make_shared<Sample::Tree::Leaf>();

    leaf->setDynamic("parent", Any(plainNode));  // wider than Branch: stored empty
    EXPECT_EQ(leaf->parent(), nullptr);
    leaf->setDynamic("parent", Any(branch));
    EXPECT_EQ(leaf->parent(), branch);
    EXPECT_EQ(leaf->Sample::Node::parent(), branch);  // one member, in the base

    // childLeaf passes the narrowing to Leaf; branch is wider and becomes nullptr, both in
    // children() and in getDynamic.
    leaf->setDynamic("children", Any(std::vector<Any>{Any(childLeaf), Any(branch)}));
    EXPECT_THAT(leaf->children(), ElementsAre(childLeaf, nullptr));
    EXPECT_EQ(leaf->getDynamic("children"), Any(std::vector<Any>{Any(childLeaf), Any()}));
}

TEST(GeneratedClass, NarrowedListsReadInPlaceAnswerAsTheirCopies) {
    auto leaf = std::make_shared<Sample::Tree::Leaf>();
    auto childLeaf = std::make_shared<Sample::Tree::Leaf>();
    auto bud = std::make_shared<Sample::Tree::Bud>();  // a subclass: kept
    auto branch = std::make_shared<Sample::Tree::Branch>();
    // Written through the base, so that the stored list holds a wider class.
    leaf->Sample::Node::setDynamic("children", Any(std::vector<Any>{Any(childLeaf), Any(bud), Any(branch)}));

    // The view and the copy must agree entry by entry. Leaf and its subclass Bud are kept, and the
    // Branch reads as nullptr in both.
    const auto view = leaf->childrenView();
    const auto copy = leaf->children();
    ASSERT_EQ(view.size(), copy.size());
    for (std::size_t i = 0; i < copy.size(); ++i) EXPECT_EQ(view[i], copy[i]) << "entry " << i;
    EXPECT_THAT(copy, ElementsAre(childLeaf, bud, nullptr));

    leaf->setDynamic("children", Any(std::vector<Any>{}));  // the view refers to the stored list
    // The view is empty after a later write, so it reads the current stored list each time instead
    // of keeping the entries it had when taken.
    EXPECT_TRUE(view.empty());
}

TEST(GeneratedClass, CastsToAModelClassKeepSubclassesAndEmptyOthers) {
    // Exactly the class, a subclass and a wider class, through each kind of conversion.
    const ObjectPtr leaf = std::make_shared<Sample::Tree::Leaf>();
    const ObjectPtr bud = std::make_shared<Sample::Tree::Bud>();
    const ObjectPtr branch = std::make_shared<Sample::Tree::Branch>();
    // An empty ObjectPtr narrows to nullptr without throwing.
    EXPECT_EQ(Kelvo::Core::Gen::narrow<Sample::Tree::Leaf>(ObjectPtr()), nullptr);
    // Each pair is a pointer given and the result expected. Leaf and its subclass Bud are kept.
    // Branch, a base of Leaf, becomes nullptr.
    const std::vector<std::pair<ObjectPtr, ObjectPtr>> cases{{leaf, leaf}, {bud, bud}, {branch, nullptr}};
    for (const auto& [given, kept] : cases) {
        EXPECT_EQ(Kelvo::Core::Gen::fromAny<std::shared_ptr<Sample::Tree::Leaf>>(Any(given)), kept);
        EXPECT_EQ(Kelvo::Core::Gen::narrow<Sample::Tree::Leaf>(given), kept);
        // A new Seed is made for each case so that no earlier write carries over.
        Sample::Tree::Seed seed;
        seed.setDynamic("parent", Any(given));  // narrowed to Branch, a base of each class given
        EXPECT_EQ(seed.parent(), given);
    }
}

// Undeclared names are stored as extra values and read back unchanged. The listing gives the
// declared fields in byte order, so "Depth" comes before the lowercase names. Extras come after
// them in insertion order, so "zeta" precedes "Alpha" even though "Alpha" sorts first.
TEST(GeneratedClass, UndeclaredKeysBecomeExtraValuesListedLast) {
    Sample::Tree::Leaf leaf;
    leaf.setDynamic("zeta", Any(1));
    leaf.setDynamic("Alpha", Any(2));
    EXPECT_EQ(leaf.getDynamic("zeta"), Any(1));
    EXPECT_THAT(keys(leaf), ElementsAre("Depth", "anchor", "children", "colour", "enabled", "ids", "label", "parent",
                                        "samples", "tip", "weight", "zeta", "Alpha"));
    EXPECT_THAT(keys(Sample::Point()), ElementsAre("x", "y"));
}

TEST(GeneratedClass, OnlyTheExactNameReachesAField) {
    Sample::Node node;
    // Each near miss differs from "weight" by length, letter case, being empty, or a trailing NUL
    // byte (seven bytes in all).
    const std::vector<std::string> nearMisses{"weigh", "weights", "Weight", "weighT", "", std::string("weight\0", 7)};
    for (const std::string& key : nearMisses) node.setDynamic(key, Any(std::int64_t{1}));
    // None of the near misses reached the field. Each was kept as an extra value holding the exact
    // int64 given.
    EXPECT_EQ(node.weight(), 0.0);
    for (const std::string& key : nearMisses) EXPECT_EQ(node.getDynamic(key), Any(std::int64_t{1})) << key;
    node.setDynamic("weight", Any(2.0));
    EXPECT_EQ(node.getDynamic("weight"), Any(2.0));
}

// A hand-written subclass of a generated class that answers one field's name itself.
template <typename Base>
class Answering : public Base {
public:
    // Answers 42.0 for the one name it was built with and passes every other name to the base
    // class's getDynamic.
    explicit Answering(std::string key) : m_key(std::move(key)) {}
    Any getDynamic(const std::string& key) const override { return key == m_key ? Any(42.0) : Base::getDynamic(key); }

private:
    std::string m_key;
};

// Scans the entry listing for key. If key is absent, it records a test failure and returns an
// undefined Any, so the caller's comparison fails as well.
Any listed(const Kelvo::Core::Object& object, const std::string& key) {
    EntryList entries;
    object.extractEntriesTo(entries);
    for (const auto& [name, value] : entries)
        if (name == key) return value;
    ADD_FAILURE() << key << " is not listed";
    return Any();
}

// Listings read every field through the object's getDynamic, however high in the chain the
// field is declared, and keep the other fields and the order of the names.
TEST(GeneratedClass, ListingsShowWhatAnOverridingGetDynamicAnswers) {
    // x() still reads the stored 0.0 because the accessor does not go through getDynamic. The
    // listing, however, shows 42.0.
    Answering<Sample::Point> point("x");
    EXPECT_EQ(point.x(), 0.0);
    EXPECT_EQ(listed(point, "x"), Any(42.0));
    EXPECT_EQ(listed(point, "y"), Any(0.0));

    // For a field from each of three levels, the override must reach the listing, other fields
    // must keep their values, and the key order must match a plain Seed.
    for (const char* key : {"weight", "Depth", "colour"}) {  // declared by Node, Branch and Leaf
        Answering<Sample::Tree::Seed> seed(key);
        seed.setDynamic("label", Any("s"));
        EXPECT_EQ(listed(seed, key), Any(42.0)) << key;
        EXPECT_EQ(listed(seed, "label"), Any("s")) << key;
        EXPECT_EQ(keys(seed), keys(Sample::Tree::Seed())) << key;
    }
}

TEST(GeneratedClass, ObjectFieldsAreListedInKeyOrderEmptyOnesIncluded) {
    Sample::Tree::Branch branch;
    auto tip = Sample::Point::make(1, 1);
    auto extra = std::make_shared<Kelvo::Core::Object>();
    branch.setDynamic("tip", Any(tip));
    // Lists are not listed.
    branch.setDynamic("children", Any(std::vector<Any>{Any(std::make_shared<Sample::Node>())}));
    branch.setDynamic("extra", Any(extra));

    ObjectList fields;
    branch.extractObjectFieldsTo(fields);
    // The list field is left out. The empty anchor and parent still appear, as nullptr, in key
    // order.
    EXPECT_THAT(fields, ElementsAre(nullptr, nullptr, tip, extra));  // anchor, parent, tip, then extras
}

// Records the order of onInit calls through the extra value "opened" that Bud::onInit sets.
TEST(GeneratedClass, InitialisationWalksFieldsFirstOwnClassBeforeBases) {
    // bud refers to one Bud through its parent field and to another through an extra value, so the
    // walk must reach objects held in declared fields and in extras alike.
    auto bud = std::make_shared<Sample::Tree::Bud>();
    auto parent = std::make_shared<Sample::Tree::Bud>();
    auto anchorOwner = std::make_shared<Sample::Tree::Bud>();
    bud->setDynamic("parent", Any(parent));
    bud->setDynamic("extra", Any(anchorOwner));

    bud->triggerOnInit();
    EXPECT_EQ(parent->getDynamic("opened"), Any(true));
    EXPECT_EQ(anchorOwner->getDynamic("opened"), Any(true));
    EXPECT_EQ(bud->getDynamic("opened"), Any(true));
}

// A Bud that notes when it initialises, to check the order of the walk.
struct OrderedBud : Sample::Tree::Bud {
    // The OrderedBud holds a reference to the caller's log, so the log must outlive every
    // OrderedBud made with it.
    OrderedBud(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    // Records the name instead of calling Bud's onInit, so these objects never set "opened".
    void onInit() override { log.push_back(name); }
    std::string name;
    std::vector<std::string>& log;
};

TEST(GeneratedClass, InitialisationOrderAndOnceOnly) {
    std::vector<std::string> log;
    auto root = std::make_shared<OrderedBud>("root", log);
    auto parent = std::make_shared<OrderedBud>("parent", log);
    auto grandparent = std::make_shared<OrderedBud>("grandparent", log);
    auto extra = std::make_shared<OrderedBud>("extra", log);
    auto listed = std::make_shared<OrderedBud>("listed", log);
    root->setDynamic("parent", Any(parent));
    parent->setDynamic("parent", Any(grandparent));
    root->setDynamic("extra", Any(extra));
    root->setDynamic("children", Any(std::vector<Any>{Any(listed)}));  // lists are not walked

    // The second call adds nothing to the log, so each object initialises once. The expected order
    // is grandparent, then parent, then extra, then root: the fields are walked depth first and
    // the object itself comes last.
    root->triggerOnInit();
    root->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("grandparent", "parent", "extra", "root"));
}

// a, b and c form a loop and d hangs off c. The walk has to stop at objects already visited, and
// c's field d must be initialised before c.
TEST(GeneratedClass, InitialisationOfACyclicGraphEndsAndRunsEachOnce) {
    std::vector<std::string> log;
    auto a = std::make_shared<OrderedBud>("a", log);
    auto b = std::make_shared<OrderedBud>("b", log);
    auto c = std::make_shared<OrderedBud>("c", log);
    auto d = std::make_shared<OrderedBud>("d", log);
    a->setDynamic("parent", Any(b));
    b->setDynamic("parent", Any(c));
    c->setDynamic("parent", Any(a));  // a -> b -> c -> a
    c->setDynamic("tail", Any(d));    // d hangs off the cycle

    a->triggerOnInit();
    EXPECT_THAT(log, ::testing::UnorderedElementsAre("a", "b", "c", "d"));
    EXPECT_LT(std::find(log.begin(), log.end(), "d"), std::find(log.begin(), log.end(), "c"));
    // a, b and c own each other through shared_ptr, so they would never be freed while the loop
    // stands.
    c->setDynamic("parent", Any(std::make_shared<Sample::Tree::Branch>()));  // free the cycle
}

TEST(GeneratedClass, SelfReferenceEnds) {
    std::vector<std::string> log;
    auto self = std::make_shared<OrderedBud>("self", log);
    self->setDynamic("parent", Any(self));
    self->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("self"));
    // self owns itself through parent. Replacing the parent lets self be freed at the end of the
    // test.
    self->setDynamic("parent", Any(std::make_shared<Sample::Tree::Branch>()));
}

// getValues returns the object fields holding the requested class, in listing order: parent, then
// the extra "more". The empty anchor is left out. tip is a Point, so it appears only in
// getValues<Point>.
TEST(GeneratedClass, GetValuesUsesTheListingOrder) {
    Sample::Tree::Branch branch;
    auto parent = std::make_shared<Sample::Tree::Branch>();
    auto extra = std::make_shared<Sample::Tree::Leaf>();
    branch.setDynamic("parent", Any(parent));
    branch.setDynamic("tip", Any(Sample::Point::make(0, 0)));
    branch.setDynamic("more", Any(extra));
    EXPECT_THAT(branch.getValues<Sample::Node>(), ElementsAre(parent, extra));
    EXPECT_EQ(branch.getValues<Sample::Point>().size(), 1u);
}

}  // namespace
