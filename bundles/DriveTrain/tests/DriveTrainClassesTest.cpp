// The DriveTrain classes against their table: type lists, listings, object fields, the engine's
// speed-torque list, the keys they share with their bases, the order in which initialisation
// walks them, and registration.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kelvo.testing/DataBundleChecks.h"
#include "DriveTrain/Engine.h"
#include "DriveTrain/Gear.h"
#include "DriveTrain/HingeActuator.h"
#include "DriveTrain/PrismaticActuator.h"
#include "DriveTrain/RPMTorquePair.h"
#include "DriveTrain/Shaft.h"
#include "DriveTrain/TorqueMotor.h"
#include "DriveTrain/TorqueMotorInput.h"
#include "Physics1D/Bodies/Inertia.h"
#include "Physics1D/Bodies/RotationalKinematics.h"
#include "Physics1D/Charges/LinearConnector.h"
#include "Physics1D/Charges/RotationalConnector.h"
#include "Physics3D/Charges/MateConnector.h"
#include "Physics3D/Interactions/MateDamping.h"
#include "Physics3D/Interactions/MateStiffness.h"
#include "DriveTrain/DriveTrainRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics1D/Physics1DRegistration.h"
#include "Physics3D/Physics3DRegistration.h"

namespace {

using namespace Kelvo::Testing;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

// The class of the shaft's "output" field in the table below. Its namespace is Physics1D, so it is
// a different class from the Physics3D::Charges::MateConnector that later tests use as the
// wrong-dimension connector.
const std::string kConnector1D = "Physics1D::Charges::MateConnector";
const std::string kMateDamping = "Physics3D::Interactions::MateDamping";
const std::string kMateStiffness = "Physics3D::Interactions::MateStiffness";

// These are the object fields that both actuators share, keyed by name with the class each one
// holds. Only the class of "connector_1d" differs: the hinge passes RotationalConnector and the
// prismatic passes LinearConnector. The mate's "damping" and "stiffness" records are the same for
// both.
std::vector<std::pair<std::string, std::string>> actuatorFields(const std::string& connector) {
    return {{"connector_1d", connector}, {"damping", kMateDamping}, {"stiffness", kMateStiffness}};
}

// Every class, in the order the bundle registers them.
const std::vector<ClassRow>& driveTrainClasses() {
    // The static is built once on the first call and shared by the row test, the no-method test
    // and the registration test. Each row gives the class, its base, its keys and its object
    // fields with their classes. The keys are in byte order, so capitalised keys such as
    // "RPMTorqueList" come before lower-case ones.
    static const std::vector<ClassRow> rows = {
        {"DriveTrain::Engine",
         "Physics1D::Interactions::Interaction",
         {"RPMTorqueList", "charges", "enabled", "idleRPM", "idleTorque", "max_force", "min_force", "throttle"},
         {}},
        {"DriveTrain::Gear",
         "Physics1D::Interactions::Mate",
         {"charges", "damping", "enabled", "max_force", "min_force", "ratio", "stiffness"},
         {}},
        {"DriveTrain::HingeActuator",
         "Physics3D::Interactions::Hinge",
         {"charges", "connector_1d", "damping", "enabled", "initial_angle", "stiffness"},
         actuatorFields("Physics1D::Charges::RotationalConnector")},
        {"DriveTrain::PrismaticActuator",
         "Physics3D::Interactions::Prismatic",
         {"charges", "connector_1d", "damping", "enabled", "position", "stiffness"},
         actuatorFields("Physics1D::Charges::LinearConnector")},
        {"DriveTrain::RPMTorquePair", "Kelvo::Core::Object", {"rpm", "torque"}, {}},
        {"DriveTrain::Shaft",
         "Physics1D::Bodies::RotationalBody",
         {"inertia", "input", "kinematics", "output"},
         {{"inertia", "Physics1D::Bodies::Inertia"},
          {"input", "Physics1D::Charges::RotationalConnector"},
          {"kinematics", "Physics1D::Bodies::RotationalKinematics"},
          {"output", kConnector1D}}},
        {"DriveTrain::TorqueMotor",
         "Physics1D::Interactions::Interaction",
         {"charges", "enabled", "max_force", "min_force"},
         {}},
        {"DriveTrain::TorqueMotorInput", "Physics::Signals::Input", {"motor"}, {{"motor", "DriveTrain::TorqueMotor"}}},
    };
    // Returning a reference to the static is fine because the table lives until the program ends.
    return rows;
}

// Each test gets a fresh fixture, so objects and registrations never carry over from one test to
// another.
class DriveTrainClasses : public ::testing::Test {
protected:
    // The context registers the three physics bundles and then DriveTrain. The bases and field
    // classes named in the rows belong to those three bundles.
    std::shared_ptr<EvaluatorContext> context =
        registeredContext({Physics_register_factories, Physics3D_register_factories, Physics1D_register_factories,
                           DriveTrain_register_factories});
    // This creates an object by its registered class name through the fixture's context, so it
    // depends on the registration above.
    ObjectPtr make(const std::string& key) const { return Kelvo::Testing::make(*context, key); }
};

TEST_F(DriveTrainClasses, EveryClassMatchesItsRow) {
    // The count catches a row that was added or dropped without updating the table. It matches the
    // eight factories checked at the end of the file.
    ASSERT_EQ(driveTrainClasses().size(), 8u);
    for (const ClassRow& row : driveTrainClasses()) expectClassRow(*context, row);
}

TEST_F(DriveTrainClasses, ObjectFieldsKeepTheirClassAndSubclassesOnly) {
    // Each entry puts an object of some other class into an object field. The entries mix the
    // field's own dimension and namespace with the wrong ones.
    const ObjectWrite writes[] = {
        {"DriveTrain::Shaft", "input", "Physics3D::Charges::MateConnector", false},
        {"DriveTrain::Shaft", "output", "Physics1D::Charges::LinearConnector", true},
        {"DriveTrain::Shaft", "kinematics", "Physics1D::Bodies::LinearKinematics", false},
        {"DriveTrain::Shaft", "inertia", "Physics3D::Bodies::Inertia", false},
        {"DriveTrain::HingeActuator", "connector_1d", "Physics3D::Charges::MateConnector", false},
        {"DriveTrain::PrismaticActuator", "connector_1d", "Physics1D::Charges::RotationalConnector", true},
        {"DriveTrain::HingeActuator", "damping", kMateStiffness, false},
        {"DriveTrain::PrismaticActuator", "stiffness", "Physics3D::Interactions::MateAxisData", false},
        {"DriveTrain::TorqueMotorInput", "motor", "DriveTrain::Engine", false},
        {"DriveTrain::TorqueMotorInput", "motor", "Physics1D::Interactions::Interaction", false},
    };
    // The check runs in the fixture's context, so every class named here must be registered there.
    for (const ObjectWrite& write : writes) expectObjectWrite(*context, write);
}

// A connector of the wrong dimension empties the field, whatever it held, and still leaves an
// empty entry in the object listing.
TEST_F(DriveTrainClasses, AThreeDimensionalConnectorEmptiesTheOneDimensionalOne) {
    // The actuator is built directly rather than by name, which gives the test its typed accessor.
    auto actuator = std::make_shared<DriveTrain::HingeActuator>();
    // The field first holds a valid 1D connector, so the test can show that a bad write clears an
    // old value and not just an empty one.
    actuator->setDynamic("connector_1d", Any(make(kConnector1D)));
    actuator->setDynamic("connector_1d", Any(make("Physics3D::Charges::MateConnector")));
    // The typed accessor and the dynamic read must agree that the field is now empty.
    EXPECT_EQ(actuator->connector_1d(), nullptr);
    EXPECT_TRUE(actuator->getDynamic("connector_1d").isUndefined());
    // There are three entries, one for each of connector_1d, damping and stiffness. All are null
    // because only the connector was ever set and it has just been emptied.
    EXPECT_EQ(objectFields(*actuator), (ObjectList{nullptr, nullptr, nullptr}));

    // Its charges are the hinge's: three-dimensional connectors only.
    ObjectPtr connector3D = make("Physics3D::Charges::MateConnector");
    // The 1D connector at index 1 does not fit a hinge charge. It becomes an empty entry in place,
    // so the list keeps its length of two.
    actuator->setDynamic("charges", Any(std::vector<Any>{Any(connector3D), Any(make(kConnector1D))}));
    EXPECT_EQ(actuator->getDynamic("charges"), Any(std::vector<Any>{Any(connector3D), Any()}));
}

// ---- The engine's speed-torque list ----

TEST_F(DriveTrainClasses, TheSpeedTorqueListKeepsItsPairsInOrder) {
    auto engine = std::make_shared<DriveTrain::Engine>();
    // A new engine reads back an empty array, not undefined.
    EXPECT_EQ(engine->getDynamic("RPMTorqueList"), Any(std::vector<Any>{}));
    EXPECT_TRUE(objectFields(*engine).empty());  // lists are not object fields

    ObjectPtr low = make("DriveTrain::RPMTorquePair");
    ObjectPtr high = make("DriveTrain::RPMTorquePair");
    // The pairs are written high before low. The read-back shows the list keeps the order it was
    // given and does not reorder it.
    engine->setDynamic("RPMTorqueList", Any(std::vector<Any>{Any(high), Any(low)}));
    EXPECT_EQ(engine->getDynamic("RPMTorqueList"), Any(std::vector<Any>{Any(high), Any(low)}));
    EXPECT_THAT(engine->RPMTorqueList(), ElementsAre(high, low));

    // An object of another class keeps its place as an empty entry.
    engine->setDynamic("RPMTorqueList", Any(std::vector<Any>{Any(make("DriveTrain::Shaft"))}));
    EXPECT_EQ(engine->getDynamic("RPMTorqueList"), Any(std::vector<Any>{Any()}));
    // The typed list keeps that slot as nullptr, so the list still has length one.
    EXPECT_THAT(engine->RPMTorqueList(), ElementsAre(nullptr));
}

TEST_F(DriveTrainClasses, TheSpeedTorqueListIsClearedBeforeAWriteCanFail) {
    ObjectPtr pair = make("DriveTrain::RPMTorquePair");
    // Every case starts from this two-pair list, so the test can see what a failing write leaves
    // behind.
    const Any two(std::vector<Any>{Any(pair), Any(make("DriveTrain::RPMTorquePair"))});
    struct Case {
        Any value;
        const char* message;
        Any left;  // what the list holds afterwards
    };
    // This is what remains when the first element is accepted and the second one throws.
    const Any pairAlone(std::vector<Any>{Any(pair)});
    // A non-array empties the list before it throws. An undefined element or a number inside the
    // array throws once it is reached, and by then the earlier pair has already been stored. This
    // differs from a wrong-class object, which only gives an empty entry.
    const Case cases[] = {
        {Any(1.0), "Any does not represent an Array", Any(std::vector<Any>{})},
        {Any(std::vector<Any>{Any(pair), Any()}), "Any does not represent an Object", pairAlone},
        {Any(std::vector<Any>{Any(pair), Any(2)}), "Any does not represent an Object", pairAlone},
    };
    for (const Case& c : cases) {
        // A fresh engine per case stops one case's leftovers from hiding another's.
        auto engine = std::make_shared<DriveTrain::Engine>();
        engine->setDynamic("RPMTorqueList", Any(two));
        EXPECT_THAT([&] { engine->setDynamic("RPMTorqueList", Any(c.value)); },
                    ThrowsMessage<std::runtime_error>(c.message));
        EXPECT_EQ(engine->getDynamic("RPMTorqueList"), c.left);
    }
}

// ---- Scalars, shared keys and extra values ----

TEST_F(DriveTrainClasses, FieldsConvertOrRefuseAndKeepTheirValue) {
    // Both values are built once, so the expected read-back can compare against the same object
    // that was written.
    const Any connector(make(kConnector1D));
    const Any motor(make("DriveTrain::TorqueMotor"));
    // Each row gives the class, the key, the value written, the value read back, a refused value
    // and its message. Integers read back as reals, so 800 becomes 800.0 and -3 becomes -3.0. An
    // object, a string, a bool, an array or undefined is refused by a real field.
    const FieldWrite writes[] = {
        {"DriveTrain::Engine", "idleRPM", Any(800), Any(800.0), Any("idle"), "Any does not represent a Real"},
        {"DriveTrain::Engine", "throttle", Any(0.5), Any(0.5), Any(), "Any does not represent a Real"},
        {"DriveTrain::Gear", "ratio", Any(-3), Any(-3.0), Any(true), "Any does not represent a Real"},
        {"DriveTrain::Gear", "stiffness", Any(1e6), Any(1e6), Any(make(kMateStiffness)),
         "Any does not represent a Real"},
        {"DriveTrain::RPMTorquePair", "torque", Any(150), Any(150.0), Any(std::vector<Any>{}),
         "Any does not represent a Real"},
        {"DriveTrain::TorqueMotor", "min_force", Any(-2.5), Any(-2.5), Any("low"), "Any does not represent a Real"},
        {"DriveTrain::HingeActuator", "initial_angle", Any(1), Any(1.0), Any(), "Any does not represent a Real"},
        {"DriveTrain::Shaft", "input", connector, connector, Any(), "Any does not represent an Object"},
        {"DriveTrain::PrismaticActuator", "connector_1d", connector, connector, Any(0.0),
         "Any does not represent an Object"},
        {"DriveTrain::TorqueMotorInput", "motor", motor, motor, Any("motor"), "Any does not represent an Object"},
    };
    for (const FieldWrite& write : writes) expectFieldWrite(*context, write);
}

// "damping" and "stiffness" are reals of the gear but the mate's records on the actuators.
TEST_F(DriveTrainClasses, DampingIsARealOfTheGearAndARecordOfTheActuators) {
    ObjectPtr gear = make("DriveTrain::Gear");
    // On a gear, "damping" starts at the real 0.0.
    EXPECT_EQ(gear->getDynamic("damping"), Any(0.0));
    gear->setDynamic("damping", Any(0.125));
    EXPECT_EQ(std::dynamic_pointer_cast<DriveTrain::Gear>(gear)->damping(), 0.125);

    auto actuator = std::make_shared<DriveTrain::HingeActuator>();
    // On an actuator, the same key starts undefined because it is an object field there.
    EXPECT_TRUE(actuator->getDynamic("damping").isUndefined());
    auto damping = std::make_shared<Physics3D::Interactions::MateDamping>();
    actuator->setDynamic("damping", Any(damping));
    EXPECT_EQ(actuator->getDynamic("damping"), Any(damping));
    EXPECT_EQ(actuator->damping(), damping);
    // A real is refused here even though the gear accepts one under the same key.
    EXPECT_THAT([&] { actuator->setDynamic("damping", Any(0.5)); },
                ThrowsMessage<std::runtime_error>("Any does not represent an Object"));
}

TEST_F(DriveTrainClasses, KeysOfOtherClassesStayExtraValues) {
    // "idlerpm" differs from "idleRPM" only in case, so it is not the engine's key. The other keys
    // all belong to a different DriveTrain class.
    expectExtraKey(*context, "DriveTrain::Engine", "idlerpm");  // keys compare case-sensitively
    expectExtraKey(*context, "DriveTrain::Engine", "rpmTorqueList");
    expectExtraKey(*context, "DriveTrain::TorqueMotor", "throttle");
    expectExtraKey(*context, "DriveTrain::HingeActuator", "position");
    expectExtraKey(*context, "DriveTrain::PrismaticActuator", "initial_angle");
    expectExtraKey(*context, "DriveTrain::Gear", "desired_speed");

    // Writing the extra key after the real one must leave the engine's own field untouched.
    auto engine = std::make_shared<DriveTrain::Engine>();
    engine->setDynamic("idleRPM", Any(800.0));
    engine->setDynamic("idlerpm", Any(900.0));
    EXPECT_EQ(engine->idleRPM(), 800.0);
}

// Every row of the table is checked, so a class added to the table is covered automatically.
TEST_F(DriveTrainClasses, NoClassHasAMethodToCall) { expectNoMethods(*context, driveTrainClasses()); }

// ---- Initialisation walks ----

// The shaft's connectors first, then the rotational body's kinematics, then the 1D body's inertia.
TEST_F(DriveTrainClasses, AShaftInitialisesItsConnectorsThenItsBodyFields) {
    std::vector<std::string> log;
    // Each logged object appends its name to the log when it initialises.
    auto shaft = logged<DriveTrain::Shaft>("shaft", log);
    // The fields are set in the order inertia, kinematics, output, input. The expected log follows
    // the walk order, not the order of the writes.
    shaft->setDynamic("inertia", Any(logged<Physics1D::Bodies::Inertia>("inertia", log)));
    shaft->setDynamic("kinematics", Any(logged<Physics1D::Bodies::RotationalKinematics>("kinematics", log)));
    shaft->setDynamic("output", Any(logged<Physics1D::Charges::RotationalConnector>("output", log)));
    shaft->setDynamic("input", Any(logged<Physics1D::Charges::RotationalConnector>("input", log)));

    shaft->triggerOnInit();
    // The second trigger adds nothing to the log, so each object initialises only once. The log
    // holds five names, not ten.
    shaft->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("input", "output", "kinematics", "inertia", "shaft"));
}

TEST_F(DriveTrainClasses, ActuatorsInitialiseTheirConnectorThenTheMatesRecords) {
    std::vector<std::string> log;
    // Each actuator gets both records, a 1D connector and one 3D charge. The charge never shows up
    // in the expected log, so the walk skips "charges".
    auto equip = [&log](const ObjectPtr& actuator, const std::string& name) {
        actuator->setDynamic("damping", Any(logged<Physics3D::Interactions::MateDamping>(name + " damping", log)));
        actuator->setDynamic("stiffness",
                             Any(logged<Physics3D::Interactions::MateStiffness>(name + " stiffness", log)));
        actuator->setDynamic("connector_1d", Any(logged<Physics1D::Charges::MateConnector>(name + " 1d", log)));
        auto connector3D = logged<Physics3D::Charges::MateConnector>(name + " charge", log);
        actuator->setDynamic("charges", Any(std::vector<Any>{Any(connector3D)}));
    };
    auto hinge = logged<DriveTrain::HingeActuator>("hinge", log);
    auto prismatic = logged<DriveTrain::PrismaticActuator>("prismatic", log);
    equip(hinge, "hinge");
    equip(prismatic, "prismatic");

    hinge->triggerOnInit();
    prismatic->triggerOnInit();
    // For each actuator the order is the connector, then stiffness, then damping, and the actuator
    // itself comes last. The hinge finishes completely before the prismatic starts.
    EXPECT_THAT(log, ElementsAre("hinge 1d", "hinge stiffness", "hinge damping", "hinge", "prismatic 1d",
                                 "prismatic stiffness", "prismatic damping", "prismatic"));
}

TEST_F(DriveTrainClasses, ATorqueInputInitialisesItsMotorAndAnEngineNotItsPairs) {
    std::vector<std::string> log;
    auto input = logged<DriveTrain::TorqueMotorInput>("input", log);
    input->setDynamic("motor", Any(logged<DriveTrain::TorqueMotor>("motor", log)));
    auto engine = logged<DriveTrain::Engine>("engine", log);
    // The pair is logged only to show that it is never initialised. An engine does not walk its
    // speed-torque list.
    engine->setDynamic("RPMTorqueList", Any(std::vector<Any>{Any(logged<DriveTrain::RPMTorquePair>("pair", log))}));

    input->triggerOnInit();
    engine->triggerOnInit();
    // The motor is initialised before the input that holds it, and the engine's pair is absent
    // from the log.
    EXPECT_THAT(log, ElementsAre("motor", "input", "engine"));
}

// ---- Registration ----

TEST_F(DriveTrainClasses, RegistersItsEightFactoriesInOrderAndNothingElse) {
    // This checks both the bundle's registration list and the table's order, together with three
    // class names from the other bundles.
    expectRegistersExactly(DriveTrain_register_factories, *context, DRIVETRAIN_REGISTRATION_LIST, driveTrainClasses(),
                           {"Physics1D::Interactions::Interaction", "Physics3D::Interactions::Hinge",
                            "Physics1D::Charges::MateConnector"});
}

}  // namespace
