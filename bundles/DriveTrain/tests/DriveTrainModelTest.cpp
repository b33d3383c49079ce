// A drive-train model evaluated through the registered factories: an engine with its speed-torque
// table, a shaft whose output connector drives a hinge actuator, and a torque motor with its input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kelvo.testing/DataBundleChecks.h"
#include "DriveTrain/Engine.h"
#include "DriveTrain/HingeActuator.h"
#include "DriveTrain/Shaft.h"
#include "Physics1D/Bodies/RotationalKinematics.h"
#include "Physics1D/Charges/MateConnector.h"
#include "Physics3D/Interactions/Hinge.h"
#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.testing/ModelBuilder.h"
#include "DriveTrain/DriveTrainRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics1D/Physics1DRegistration.h"
#include "Physics3D/Physics3DRegistration.h"

namespace {

using namespace Kelvo::Testing;
using ::testing::ElementsAre;

// The bundle classes as a front end declares them, and Demo::Drive built from them:
//   low.rpm = 1000; low.torque = 150; high.rpm = 6000; high.torque = 90
//   engine.idleRPM = 800; engine.RPMTorqueList = [low, high]
//   shaft.output (a new connector); shaft.kinematics.angle = 0.25
//   actuator.connector_1d = shaft.output; actuator.initial_angle = 0.5
//   input.motor = motor (a new torque motor)
class DriveTrainModel : public ::testing::Test {
protected:
    // Builds the declarations in dependency order: each bundle class becomes a model with its
    // variables, and only then does Demo::Drive gain members of those models and the assignments
    // that evaluation reads.
    DriveTrainModel() {
        auto pair = b.model("DriveTrain::RPMTorquePair");
        auto rpm = b.variable(pair, "rpm", b.realType());
        auto torque = b.variable(pair, "torque", b.realType());
        auto engine = b.model("DriveTrain::Engine");
        auto idleRPM = b.variable(engine, "idleRPM", b.realType());
        auto table = b.variable(engine, "RPMTorqueList", pair);  // its entries' model
        auto connector = b.model("Physics1D::Charges::MateConnector");
        auto kinematics = b.model("Physics1D::Bodies::RotationalKinematics");
        auto angle = b.variable(kinematics, "angle", b.realType());
        auto rotationalBody = b.model("Physics1D::Bodies::RotationalBody");
        auto bodyKinematics = b.variable(rotationalBody, "kinematics", kinematics);
        // RotationalBody is passed as the model Shaft builds on, so the kinematics variable is
        // reached through the shaft, as the assignment path {driveShaft, bodyKinematics, angle}
        // shows.
        auto shaft = b.model("DriveTrain::Shaft", rotationalBody);
        auto output = b.variable(shaft, "output", connector);
        auto hinge = b.model("Physics3D::Interactions::Hinge");
        auto initialAngle = b.variable(hinge, "initial_angle", b.realType());
        // Hinge is likewise the model HingeActuator builds on, which is why initial_angle is
        // assigned through the actuator and why the test expects the actuator among the root's
        // Hinge values.
        auto actuator = b.model("DriveTrain::HingeActuator", hinge);
        auto connector1D = b.variable(actuator, "connector_1d", connector);
        auto motor = b.model("DriveTrain::TorqueMotor");
        auto input = b.model("DriveTrain::TorqueMotorInput");
        auto inputMotor = b.variable(input, "motor", motor);

        drive = b.model("Demo::Drive");
        auto low = b.variable(drive, "low", pair);
        auto high = b.variable(drive, "high", pair);
        auto driveEngine = b.variable(drive, "engine", engine);
        auto driveShaft = b.variable(drive, "shaft", shaft);
        auto driveActuator = b.variable(drive, "actuator", actuator);
        auto driveMotor = b.variable(drive, "motor", motor);
        auto driveInput = b.variable(drive, "input", input);

        // The rpm values are integer literals on real variables; the test reads them back as
        // doubles, for example high.rpm = 6000 as Any(6000.0).
        b.assign(drive, {low, rpm}, b.integer(1000));
        b.assign(drive, {low, torque}, b.real(150));
        b.assign(drive, {high, rpm}, b.integer(6000));
        b.assign(drive, {high, torque}, b.real(90));
        b.assign(drive, {driveEngine, idleRPM}, b.integer(800));
        // The table holds references to the members low and high, not new pairs, so the engine's
        // list must contain those very objects.
        b.assign(drive, {driveEngine, table}, b.array({b.ref(low), b.ref(high)}));
        // No expression is assigned here; the test expects the evaluator to build a new connector,
        // named Drive.shaft.output.
        b.assign(drive, {driveShaft, output}, nullptr);
        b.assign(drive, {driveShaft, bodyKinematics, angle}, b.real(0.25));
        // A member access, not a new connector, so the actuator and the shaft end up with one
        // shared object that the shaft owns.
        b.assign(drive, {driveActuator, connector1D}, b.member(b.ref(driveShaft), output));
        b.assign(drive, {driveActuator, initialAngle}, b.real(0.5));
        // The motor is built here, and input.motor only refers to it, so both paths must reach the
        // same object.
        b.assign(drive, {driveMotor}, nullptr);
        b.assign(drive, {driveInput, inputMotor}, b.ref(driveMotor));
    }

    // Registers the factories of four bundles into a new context on each call; any evaluation
    // errors go to the shared reporter, which the test checks.
    ObjectPtr evaluate() {
        auto context = registeredContext({Physics_register_factories, Physics3D_register_factories,
                                          Physics1D_register_factories, DriveTrain_register_factories});
        Kelvo::Core::Evaluator evaluator(context, errors);
        return evaluator.evalModel(drive);
    }

    // Reads a member dynamically and returns its object, so that results can be compared by
    // pointer identity.
    static ObjectPtr child(const ObjectPtr& object, const std::string& member) {
        return object->getDynamic(member).asObject();
    }

    ModelBuilder b{"drive.kv"};
    std::shared_ptr<Kelvo::ErrorReporter> errors = std::make_shared<Kelvo::ErrorReporter>();
    Kelvo::ModelDeclPtr drive;
};

TEST_F(DriveTrainModel, EvaluatesIntoTheBundlesClasses) {
    ObjectPtr root = evaluate();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(errors->getErrorCount(), 0u);

    auto engine = std::dynamic_pointer_cast<DriveTrain::Engine>(child(root, "engine"));
    ASSERT_NE(engine, nullptr);
    // Names are dotted paths from the root object, and ownership follows the declaring model.
    EXPECT_EQ(engine->getName(), "Drive.engine");
    EXPECT_EQ(engine->getOwner(), root);
    EXPECT_EQ(engine->idleRPM(), 800.0);
    // The table holds the pairs the model named; they belong to the model, not to the engine.
    ObjectPtr low = child(root, "low");
    ObjectPtr high = child(root, "high");
    // Compares with a list of the root's own low and high pointers, so copies of the pairs would
    // fail the check.
    EXPECT_EQ(engine->getDynamic("RPMTorqueList"), Any(std::vector<Any>{Any(low), Any(high)}));
    EXPECT_EQ(low->getOwner(), root);
    EXPECT_EQ(high->getDynamic("rpm"), Any(6000.0));
    EXPECT_EQ(high->getDynamic("torque"), Any(90.0));

    auto shaft = std::dynamic_pointer_cast<DriveTrain::Shaft>(child(root, "shaft"));
    ASSERT_NE(shaft, nullptr);
    ASSERT_NE(shaft->kinematics(), nullptr);
    EXPECT_EQ(shaft->kinematics()->angle(), 0.25);
    EXPECT_EQ(shaft->kinematics()->getOwner(), shaft);
    ASSERT_NE(shaft->output(), nullptr);
    EXPECT_EQ(shaft->output()->getName(), "Drive.shaft.output");
    // Nothing assigns an input to the shaft, so it stays null.
    EXPECT_EQ(shaft->input(), nullptr);

    // The actuator shares the shaft's connector and is the model's hinge.
    auto actuator = std::dynamic_pointer_cast<DriveTrain::HingeActuator>(child(root, "actuator"));
    ASSERT_NE(actuator, nullptr);
    EXPECT_EQ(actuator->connector_1d(), shaft->output());
    EXPECT_EQ(actuator->connector_1d()->getOwner(), shaft);
    EXPECT_EQ(actuator->initial_angle(), 0.5);
    // ElementsAre requires exactly one Hinge among the root's values: the actuator, through its
    // base model.
    EXPECT_THAT(root->getValues<Physics3D::Interactions::Hinge>(), ElementsAre(actuator));

    EXPECT_EQ(child(child(root, "input"), "motor"), child(root, "motor"));
    // The last entry of the type list is the class the model was declared as.
    EXPECT_EQ(child(root, "motor")->getTypeList().back(), "DriveTrain::TorqueMotor");
}

}  // namespace
