// The Physics1D classes against their table: type lists, listings, object fields, narrowing of
// the inherited body fields and charges, the order in which initialisation walks them, and
// registration.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kelvo.testing/DataBundleChecks.h"
#include "Physics/Bodies/Inertia.h"
#include "Physics/Charges/ContactGeometry.h"
#include "Physics1D/Bodies/Body.h"
#include "Physics1D/Bodies/Inertia.h"
#include "Physics1D/Bodies/LinearBody.h"
#include "Physics1D/Bodies/LinearKinematics.h"
#include "Physics1D/Bodies/RotationalBody.h"
#include "Physics1D/Bodies/RotationalKinematics.h"
#include "Physics1D/Charges/LinearConnector.h"
#include "Physics1D/Charges/RotationalConnector.h"
#include "Physics1D/Interactions/Mate.h"
#include "Physics1D/Interactions/RotationalVelocityMotor.h"
#include "Physics1D/Signals/RotationalVelocityMotor1DVelocityInput.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics1D/Physics1DRegistration.h"
#include "Physics3D/Physics3DRegistration.h"

namespace {

using namespace Kelvo::Testing;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

// These prefixes only shorten keys, for example kBodies + "Inertia" reads
// "Physics1D::Bodies::Inertia".
const std::string kBodies = "Physics1D::Bodies::";
const std::string kCharges = "Physics1D::Charges::";
const std::string kInteractions = "Physics1D::Interactions::";
const std::string kVelocityInput = "Physics1D::Signals::RotationalVelocityMotor1DVelocityInput";

// Shared by the Interaction and Mate rows. The motor keys add "desired_speed" in its alphabetical
// place.
const std::vector<std::string> kInteractionKeys = {"charges", "enabled", "max_force", "min_force"};
const std::vector<std::string> kMotorKeys = {"charges", "desired_speed", "enabled", "max_force", "min_force"};

// Every body narrows inertia to the 1D Inertia; only the kinematics class varies. For example,
// bodyFields("LinearKinematics") gives inertia as "Physics1D::Bodies::Inertia" and kinematics as
// "Physics1D::Bodies::LinearKinematics".
std::vector<std::pair<std::string, std::string>> bodyFields(const std::string& kinematics) {
    return {{"inertia", kBodies + "Inertia"}, {"kinematics", kBodies + kinematics}};
}

// Every class, in the order the bundle registers them.
const std::vector<ClassRow>& physics1DClasses() {
    // The body rows list 1D classes for fields declared on Physics::Bodies::Body, which is the
    // narrowing the later tests check. The velocity input's motor field names the rotational
    // motor, not the general VelocityMotor.
    static const std::vector<ClassRow> rows = {
        {kBodies + "Body", "Physics::Bodies::Body", {"inertia", "kinematics"}, bodyFields("Kinematics")},
        {kBodies + "Inertia", "Physics::Bodies::Inertia", {"inertia"}, {}},
        {kBodies + "Kinematics", "Physics::Bodies::Kinematics", {"velocity"}, {}},
        {kBodies + "LinearBody", kBodies + "Body", {"inertia", "kinematics"}, bodyFields("LinearKinematics")},
        {kBodies + "LinearKinematics", kBodies + "Kinematics", {"position", "velocity"}, {}},
        {kBodies + "RotationalBody", kBodies + "Body", {"inertia", "kinematics"}, bodyFields("RotationalKinematics")},
        {kBodies + "RotationalKinematics", kBodies + "Kinematics", {"angle", "velocity"}, {}},
        {kCharges + "LinearConnector", kCharges + "MateConnector", {"position", "value"}, {}},
        {kCharges + "MateConnector", "Physics::Charges::Charge", {"value"}, {}},
        {kCharges + "RotationalConnector", kCharges + "MateConnector", {"angle", "value"}, {}},
        {kInteractions + "Interaction", "Physics::Interactions::Interaction", kInteractionKeys, {}},
        {kInteractions + "Mate", kInteractions + "Interaction", kInteractionKeys, {}},
        {kInteractions + "RotationalVelocityMotor", kInteractions + "VelocityMotor", kMotorKeys, {}},
        {kInteractions + "VelocityMotor", kInteractions + "Interaction", kMotorKeys, {}},
        {kVelocityInput, "Physics::Signals::Input", {"motor"}, {{"motor", kInteractions + "RotationalVelocityMotor"}}},
    };
    return rows;
}

class Physics1DClasses : public ::testing::Test {
protected:
    std::shared_ptr<EvaluatorContext> context =
        registeredContext({Physics_register_factories, Physics1D_register_factories});
    ObjectPtr make(const std::string& key) const { return Kelvo::Testing::make(*context, key); }
};

TEST_F(Physics1DClasses, EveryClassMatchesItsRow) {
    // Fifteen rows, matching the registration count checked at the end.
    ASSERT_EQ(physics1DClasses().size(), 15u);
    for (const ClassRow& row : physics1DClasses()) expectClassRow(*context, row);
}

// ---- Narrowing ----

TEST_F(Physics1DClasses, NarrowedFieldsKeepOnlyTheirClass) {
    // Narrowing keeps a class and its subclasses only. The 1D Body keeps RotationalKinematics, a
    // subclass of the 1D Kinematics, but refuses the base Physics::Bodies::Kinematics. LinearBody
    // refuses even the plain 1D Kinematics that it narrows from.
    const ObjectWrite writes[] = {
        {kBodies + "LinearBody", "kinematics", kBodies + "RotationalKinematics", false},
        {kBodies + "LinearBody", "kinematics", kBodies + "Kinematics", false},
        {kBodies + "RotationalBody", "kinematics", kBodies + "LinearKinematics", false},
        {kBodies + "Body", "kinematics", kBodies + "RotationalKinematics", true},
        {kBodies + "Body", "kinematics", "Physics::Bodies::Kinematics", false},
        {kBodies + "Body", "inertia", "Physics::Bodies::Inertia", false},
        {kBodies + "Body", "inertia", kBodies + "Kinematics", false},
        {kBodies + "LinearBody", "inertia", kBodies + "Inertia", true},
        {kVelocityInput, "motor", kInteractions + "VelocityMotor", false},
        {kVelocityInput, "motor", "Physics3D::Interactions::RotationalVelocityMotor", false},
    };
    // The 3D motor shares only a name with the 1D one.
    Physics3D_register_factories(context.get());
    // Runs only after Physics3D is registered, so the 3D motor exists to be refused.
    for (const ObjectWrite& write : writes) expectObjectWrite(*context, write);
}

TEST_F(Physics1DClasses, AWrongKinematicsIsListedAsAnEmptyEntry) {
    ObjectPtr body = make(kBodies + "LinearBody");
    ObjectPtr inertia = make(kBodies + "Inertia");
    auto extra = std::make_shared<Object>();
    body->setDynamic("inertia", Any(inertia));
    body->setDynamic("kinematics", Any(make(kBodies + "RotationalKinematics")));
    body->setDynamic("extra", Any(extra));
    // The refused kinematics keeps its slot as nullptr. The undeclared "extra" object is listed
    // after the declared fields.
    EXPECT_EQ(objectFields(*body), (ObjectList{inertia, nullptr, extra}));
}

TEST_F(Physics1DClasses, NarrowedFieldsShareTheBaseMember) {
    auto body = std::make_shared<Physics1D::Bodies::RotationalBody>();
    auto kinematics = std::make_shared<Physics1D::Bodies::RotationalKinematics>();
    body->setDynamic("kinematics", Any(kinematics));
    EXPECT_EQ(body->getDynamic("kinematics"), Any(kinematics));
    // The narrowed getter and both base getters return the same pointer, so one member serves all
    // three.
    EXPECT_EQ(body->kinematics(), kinematics);
    // The qualified call reaches the intermediate 1D Body getter, which returns the 1D Kinematics
    // type.
    std::shared_ptr<Physics1D::Bodies::Kinematics> seenByBody = body->Physics1D::Bodies::Body::kinematics();
    EXPECT_EQ(seenByBody, kinematics);
    EXPECT_EQ(body->Physics::Bodies::Body::kinematics(), kinematics);

    // A refused write replaces what was stored: the base member is emptied, not merely read empty.
    body->setDynamic("kinematics", Any(std::make_shared<Physics1D::Bodies::LinearKinematics>()));
    EXPECT_EQ(body->Physics::Bodies::Body::kinematics(), nullptr);

    auto inertia = std::make_shared<Physics1D::Bodies::Inertia>();
    body->setDynamic("inertia", Any(inertia));
    EXPECT_EQ(body->inertia(), inertia);
    // A plain Physics Inertia is refused by a 1D body and empties the shared member in the same
    // way.
    body->setDynamic("inertia", Any(std::make_shared<Physics::Bodies::Inertia>()));
    EXPECT_EQ(body->Physics::Bodies::Body::inertia(), nullptr);
}

TEST_F(Physics1DClasses, MatesAndMotorsKeepConnectorsOnlyInTheirCharges) {
    ObjectPtr linear = make(kCharges + "LinearConnector");
    ObjectPtr rotational = make(kCharges + "RotationalConnector");
    ObjectPtr interaction = make(kInteractions + "Interaction");
    // Two connectors followed by a 1D Interaction, which is not a charge, to see how each class
    // treats a foreign entry.
    const Any mixed(std::vector<Any>{Any(linear), Any(rotational), Any(interaction)});

    auto mate = std::make_shared<Physics1D::Interactions::Mate>();
    mate->setDynamic("charges", Any(mixed));
    // The non-connector becomes an empty entry in place, so the list keeps its length of three.
    EXPECT_EQ(mate->getDynamic("charges"), Any(std::vector<Any>{Any(linear), Any(rotational), Any()}));
    EXPECT_THAT(mate->charges(), ElementsAre(linear, rotational, nullptr));
    EXPECT_THAT(mate->Physics::Interactions::Interaction::charges(), ElementsAre(linear, rotational, nullptr));
    // Mate adds no keys of its own to those of the 1D Interaction.
    EXPECT_EQ(entryKeys(*mate), kInteractionKeys);
    EXPECT_TRUE(objectFields(*mate).empty());  // lists are not object fields

    // The rotational motor narrows through the velocity motor it derives from.
    auto motor = std::make_shared<Physics1D::Interactions::RotationalVelocityMotor>();
    motor->setDynamic("charges", Any(mixed));
    EXPECT_THAT(motor->charges(), ElementsAre(linear, rotational, nullptr));

    // A plain 1D interaction keeps any charge.
    ObjectPtr geometry = make("Physics::Charges::ContactGeometry");
    ObjectPtr charge = make("Physics::Charges::Charge");
    // The 1D Interaction does not narrow, so a ContactGeometry, a plain Charge and a connector all
    // stay as written.
    interaction->setDynamic("charges", Any(std::vector<Any>{Any(geometry), Any(charge), Any(linear)}));
    EXPECT_EQ(interaction->getDynamic("charges"), Any(std::vector<Any>{Any(geometry), Any(charge), Any(linear)}));
}

TEST_F(Physics1DClasses, ChargeWritesClearFirstAndFailPartWay) {
    ObjectPtr linear = make(kCharges + "LinearConnector");
    ObjectPtr rotational = make(kCharges + "RotationalConnector");
    // Each case first stores these two connectors, so the left value shows what a failed write
    // leaves behind.
    const Any two(std::vector<Any>{Any(linear), Any(rotational)});
    struct Case {
        std::string owner;
        Any value;
        const char* message;
        Any left;  // what the list holds afterwards
    };
    // A non-array value, including an empty Any, leaves an empty list. A bad element keeps only
    // the connectors converted before it. An empty Any element throws, whereas a non-connector
    // object would become a null entry.
    const Case cases[] = {
        {kInteractions + "VelocityMotor", Any(1.0), "Any does not represent an Array", Any(std::vector<Any>{})},
        {kInteractions + "RotationalVelocityMotor", Any(), "Any does not represent an Array", Any(std::vector<Any>{})},
        {kInteractions + "Mate", Any(std::vector<Any>{Any(linear), Any(1.0), Any(rotational)}),
         "Any does not represent an Object", Any(std::vector<Any>{Any(linear)})},
        {kInteractions + "Mate", Any(std::vector<Any>{Any(rotational), Any()}), "Any does not represent an Object",
         Any(std::vector<Any>{Any(rotational)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        ObjectPtr owner = make(c.owner);
        owner->setDynamic("charges", Any(two));
        EXPECT_THAT([&] { owner->setDynamic("charges", Any(c.value)); }, ThrowsMessage<std::runtime_error>(c.message));
        EXPECT_EQ(owner->getDynamic("charges"), c.left);
    }
}

// ---- Scalars and extra values ----

TEST_F(Physics1DClasses, FieldsConvertOrRefuseAndKeepTheirValue) {
    // Made once so that good and stored are the same object in the read-back check.
    const Any inertia(make(kBodies + "Inertia"));
    const Any motor(make(kInteractions + "RotationalVelocityMotor"));
    // The same shape as the Physics scalar cases, with one addition: Body.inertia is an object
    // field, so a Real is refused with the Object message. An empty Any for angle is refused as a
    // Real.
    const FieldWrite writes[] = {
        {kBodies + "Kinematics", "velocity", Any(2), Any(2.0), Any("fast"), "Any does not represent a Real"},
        {kBodies + "Inertia", "inertia", Any(1.5), Any(1.5), Any(true), "Any does not represent a Real"},
        {kBodies + "Body", "inertia", inertia, inertia, Any(1.5), "Any does not represent an Object"},
        {kBodies + "RotationalKinematics", "angle", Any(-3), Any(-3.0), Any(), "Any does not represent a Real"},
        {kCharges + "LinearConnector", "value", Any(0.25), Any(0.25), Any("x"), "Any does not represent a Real"},
        {kInteractions + "Mate", "max_force", Any(7), Any(7.0), Any(false), "Any does not represent a Real"},
        {kInteractions + "VelocityMotor", "enabled", Any(true), Any(true), Any(1), "Any does not represent a Bool"},
        {kVelocityInput, "motor", motor, motor, Any(), "Any does not represent an Object"},
    };
    for (const FieldWrite& write : writes) expectFieldWrite(*context, write);
}

TEST_F(Physics1DClasses, KeysOfOtherClassesStayExtraValues) {
    // Each key belongs to a sibling or a different class, so here it is kept only as an extra
    // value. For example, "velocity" belongs to Kinematics, not to Body.
    expectExtraKey(*context, kBodies + "LinearKinematics", "angle");
    expectExtraKey(*context, kBodies + "RotationalKinematics", "position");
    expectExtraKey(*context, kCharges + "LinearConnector", "angle");
    expectExtraKey(*context, kCharges + "RotationalConnector", "position");
    expectExtraKey(*context, kInteractions + "Mate", "desired_speed");
    expectExtraKey(*context, kBodies + "Body", "velocity");
}

// Unlike the Physics signals, no 1D class registers a callable method.
TEST_F(Physics1DClasses, NoClassHasAMethodToCall) { expectNoMethods(*context, physics1DClasses()); }

// ---- Initialisation walks ----

// The most derived class walks its narrowed kinematics before the 1D body walks its inertia.
TEST_F(Physics1DClasses, BodiesInitialiseTheirFieldsMostDerivedFirst) {
    std::vector<std::string> log;
    auto plain = logged<Physics1D::Bodies::Body>("plain", log);
    plain->setDynamic("kinematics", Any(logged<Physics1D::Bodies::Kinematics>("plain kinematics", log)));
    plain->setDynamic("inertia", Any(logged<Physics1D::Bodies::Inertia>("plain inertia", log)));
    auto linear = logged<Physics1D::Bodies::LinearBody>("linear", log);
    linear->setDynamic("inertia", Any(logged<Physics1D::Bodies::Inertia>("linear inertia", log)));
    linear->setDynamic("kinematics", Any(logged<Physics1D::Bodies::LinearKinematics>("linear kinematics", log)));

    // The plain body walks inertia before kinematics although kinematics was set first. The second
    // trigger on linear adds nothing.
    plain->triggerOnInit();
    linear->triggerOnInit();
    linear->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("plain inertia", "plain kinematics", "plain", "linear kinematics", "linear inertia",
                                 "linear"));
}

TEST_F(Physics1DClasses, ASharedInertiaInitialisesOnce) {
    std::vector<std::string> log;
    // One Inertia object is held by both bodies.
    auto inertia = logged<Physics1D::Bodies::Inertia>("inertia", log);
    auto first = logged<Physics1D::Bodies::RotationalBody>("first", log);
    auto second = logged<Physics1D::Bodies::LinearBody>("second", log);
    first->setDynamic("inertia", Any(inertia));
    second->setDynamic("inertia", Any(inertia));
    // A wrong kinematics is stored empty and so never walked.
    second->setDynamic("kinematics", Any(logged<Physics1D::Bodies::RotationalKinematics>("refused", log)));

    first->triggerOnInit();
    second->triggerOnInit();
    // The shared inertia appears once, during first's walk. second then logs only itself, and
    // "refused" never appears.
    EXPECT_THAT(log, ElementsAre("inertia", "first", "second"));
}

TEST_F(Physics1DClasses, AVelocityInputInitialisesItsMotorButNotTheMotorsCharges) {
    std::vector<std::string> log;
    auto motor = logged<Physics1D::Interactions::RotationalVelocityMotor>("motor", log);
    motor->setDynamic("charges", Any(std::vector<Any>{Any(logged<Physics1D::Charges::RotationalConnector>("c", log))}));
    auto input = logged<Physics1D::Signals::RotationalVelocityMotor1DVelocityInput>("input", log);
    input->setDynamic("motor", Any(motor));

    // The motor is an object field and so is walked, but its charges list is not, so "c" never
    // appears.
    input->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("motor", "input"));
}

// ---- Registration ----

TEST_F(Physics1DClasses, RegistersItsFifteenFactoriesInOrderAndNothingElse) {
    // The check compares the registered factories with the registration list macro and with the
    // table, in order.
    expectRegistersExactly(Physics1D_register_factories, *context, PHYSICS1D_REGISTRATION_LIST, physics1DClasses(),
                           {"Physics::Bodies::Body", "Physics::Interactions::Interaction", "Physics1D::System"});
}

}  // namespace
