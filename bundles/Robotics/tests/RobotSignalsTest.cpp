// The robot signal routing: a robot input fans a robot input signal out to its joint-level
// targets by position, a robot output gathers joint-level output signals by the names of their
// sources, the two signal builders, and all four reached by name as a model reaches them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "DriveTrain/TorqueMotorInput.h"
#include "Physics/Signals/RealInputSignal.h"
#include "Physics/Signals/RealOutputSignal.h"
#include "Physics/Signals/Vec3OutputSignal.h"
#include "Physics1D/Signals/RotationalVelocityMotor1DVelocityInput.h"
#include "Physics3D/Signals/HingeAngleOutput.h"
#include "Physics3D/Signals/HingeAngularVelocityOutput.h"
#include "Physics3D/Signals/TorsionSpringAngleInput.h"
#include "kelvo.testing/RoboticsChecks.h"
#include "Robotics/Signals/RobotInput.h"
#include "Robotics/Signals/RobotInputSignal.h"
#include "Robotics/Signals/RobotOutput.h"
#include "Robotics/Signals/RobotOutputSignal.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.testing/ModelBuilder.h"
#include "kelvo.testing/LogCapture.h"

namespace {

using namespace Kelvo::Testing;
using Physics::Signals::InputSignal;
using Physics::Signals::OutputSignal;
using Physics::Signals::RealInputSignal;
using Physics::Signals::RealOutputSignal;
using Robotics::Signals::RobotInput;
using Robotics::Signals::RobotInputSignal;
using Robotics::Signals::RobotOutput;
using Robotics::Signals::RobotOutputSignal;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::ThrowsMessage;

using AngleTarget = Physics3D::Signals::TorsionSpringAngleInput;
using VelocityTarget = Physics1D::Signals::RotationalVelocityMotor1DVelocityInput;
using TorqueTarget = DriveTrain::TorqueMotorInput;
using AngleSource = Physics3D::Signals::HingeAngleOutput;
using VelocitySource = Physics3D::Signals::HingeAngularVelocityOutput;

// (value, target) of each routed signal, which must be a free-standing real input signal.
std::vector<std::pair<double, ObjectPtr>> routedValues(const std::vector<std::shared_ptr<InputSignal>>& signals) {
    std::vector<std::pair<double, ObjectPtr>> routed;
    for (const auto& signal : signals) {
        auto real = std::dynamic_pointer_cast<RealInputSignal>(signal);
        // A signal that is no real input signal is recorded as a failure and then skipped, so the
        // remaining pairs can still be compared against the expected list.
        EXPECT_NE(real, nullptr);
        if (!real) continue;
        EXPECT_EQ(real->getName(), "");
        EXPECT_EQ(real->getOwner(), nullptr);
        // The pair keeps the target pointer itself, so the comparison checks object identity, not
        // only class.
        routed.emplace_back(real->value(), real->target());
    }
    return routed;
}

// Wraps each object in an Any so that a list can be passed as an array argument, the way a model
// passes one to a static builder.
std::vector<Any> objectValues(const std::vector<ObjectPtr>& objects) {
    std::vector<Any> values;
    for (const ObjectPtr& object : objects) values.emplace_back(object);
    return values;
}

// Same wrapping for reals; the builders read each element back as a Real.
std::vector<Any> realValues(const std::vector<double>& reals) {
    std::vector<Any> values;
    for (double real : reals) values.emplace_back(real);
    return values;
}

// Each test gets a fresh fixture, so the context, cached class models, model counter and error
// reporter are never shared between tests.
class RobotSignals : public ::testing::Test {
protected:
    // Makes "process" of both endpoints callable (the tables belong to the module).
    std::shared_ptr<EvaluatorContext> context = roboticsContext();

    // An object of a registered class, named `name` the way the evaluator names a model's root:
    // names are only given by evaluation. Each call evaluates a model of its own, so that two
    // objects can bear one name.
    template <typename T>
    std::shared_ptr<T> named(const std::string& name) {
        // The last entry of the class's type list keys a cached class model, so each class's model
        // is built once per test and reused by every later named object of that class.
        const std::string key = T::staticTypeList().back();
        if (!m_classModels.count(key)) m_classModels[key] = m_builder.model(key);
        // The counter keeps model names distinct: the first two calls for "A" give "Names1::A" and
        // "Names2::A", while the evaluated root is expected to bear only "A".
        auto model = m_builder.model("Names" + std::to_string(++m_models) + "::" + name, m_classModels[key]);
        // A new evaluator per call, sharing the fixture's context and error reporter; the cast
        // fails, and the next check reports it, when evaluation does not yield a T.
        auto object = std::dynamic_pointer_cast<T>(Kelvo::Core::Evaluator(context, m_errors).evalModel(model));
        EXPECT_NE(object, nullptr);
        EXPECT_EQ(object->getName(), name);
        return object;
    }

private:
    // Every model this fixture builds is declared under this one file name.
    ModelBuilder m_builder{"names.kv"};
    // Class name to the model built for it; filled lazily by named.
    std::map<std::string, Kelvo::ModelDeclPtr> m_classModels;
    int m_models = 0;
    std::shared_ptr<Kelvo::ErrorReporter> m_errors = std::make_shared<Kelvo::ErrorReporter>();
};

// ---- Input routing ----

struct InputCase {
    // Shown by SCOPED_TRACE, so a failure names the case.
    const char* name;
    // How many targets of each kind the input is given; these counts, not the values, decide which
    // kinds get routed.
    std::size_t angleTargets, velocityTargets, torqueTargets;
    // The lists the robot input signal carries, one per kind.
    std::vector<double> angles, velocities, torques;
    std::vector<std::pair<double, std::string>> routed;  // value and target: "a0", "v1", "t0"...
    // The exact text captured while process runs; empty when every kind's counts agree.
    std::string log;
};

// The expected capture line is the level name, a space, the message process writes and a newline;
// warning("angles", 3, 2, "Angle") gives "warning RobotInputSignal contained 3 angles, but target
// requires 2 - will not propagate Angle signals!\n".
std::string warning(const char* counted, std::size_t values, std::size_t targets, const char* kind) {
    return "warning RobotInputSignal contained " + std::to_string(values) + " " + counted + ", but target requires " +
           std::to_string(targets) + " - will not propagate " + kind + " signals!\n";
}

TEST_F(RobotSignals, AnInputRoutesEachKindByPositionOrWarnsWhenItsCountsDiffer) {
    // In the third case the three angles meet two targets, so only the angles are dropped and 4,
    // 5, 6 still go to v0, t0, t1; in the fifth both velocities (1 for 2) and torques (0 for 1)
    // warn, in kind order; in the last every count is zero, so each kind matches and nothing is
    // routed or logged.
    const InputCase cases[] = {
        {"two angles", 2, 0, 0, {0.1, 0.2}, {}, {}, {{0.1, "a0"}, {0.2, "a1"}}, ""},
        {"every kind, in kind order", 1, 2, 1, {1}, {2, 3}, {4}, {{1, "a0"}, {2, "v0"}, {3, "v1"}, {4, "t0"}}, ""},
        {"three angles for two targets",
         2,
         1,
         2,
         {1, 2, 3},
         {4},
         {5, 6},
         {{4, "v0"}, {5, "t0"}, {6, "t1"}},
         warning("angles", 3, 2, "Angle")},
        {"an angle without target", 0, 0, 2, {1}, {}, {5, 6}, {{5, "t0"}, {6, "t1"}}, warning("angles", 1, 0, "Angle")},
        {"velocities and torques short",
         1,
         2,
         1,
         {7},
         {1},
         {},
         {{7, "a0"}},
         warning("angular velocities", 1, 2, "AngularVelocity") + warning("torques", 0, 1, "Torque")},
        {"nothing to route", 0, 0, 0, {}, {}, {}, {}, ""},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh input per case, so targets of one case never leak into the next.
        auto input = std::make_shared<RobotInput>();
        std::map<std::string, ObjectPtr> targets;
        // Makes count targets with make, files each under prefix plus index so that names such as
        // "v1" in the expected list resolve to the very objects, and stores the list on the input.
        auto addTargets = [&](const char* key, const char* prefix, std::size_t count, auto make) {
            std::vector<Any> list;
            for (std::size_t i = 0; i < count; ++i) {
                ObjectPtr target = make();
                targets[prefix + std::to_string(i)] = target;
                list.emplace_back(target);
            }
            // Stored under the field name that process reads that kind's targets from.
            input->setDynamic(key, Any(std::move(list)));
        };
        addTargets("angle_targets", "a", c.angleTargets, [] { return std::make_shared<AngleTarget>(); });
        addTargets("angular_velocity_targets", "v", c.velocityTargets,
                   [] { return std::make_shared<VelocityTarget>(); });
        addTargets("torque_targets", "t", c.torqueTargets, [] { return std::make_shared<TorqueTarget>(); });
        // The signal's own target is null; the routing goes only by the input's target lists.
        auto signal = RobotInputSignal::create(c.angles, c.velocities, c.torques, nullptr);

        // The capture is opened right before process, so only warnings of this call are compared.
        LogCapture capture;
        const auto routed = routedValues(input->process(signal));
        EXPECT_EQ(capture.text(), c.log);
        std::vector<std::pair<double, ObjectPtr>> expected;
        // Turns target names into objects; at throws if a case names a target it did not build.
        for (const auto& [value, target] : c.routed) expected.emplace_back(value, targets.at(target));
        // The order is compared too: kind order first, then position within each kind.
        EXPECT_EQ(routed, expected);
    }
}

// Targets pair with values by position only: a target listed twice gets two signals, and an empty
// entry (an endpoint of another class) still takes its value, as a signal without target.
TEST_F(RobotSignals, EveryTargetEntryTakesItsValueEvenRepeatedOrEmpty) {
    auto input = std::make_shared<RobotInput>();
    auto target = std::make_shared<AngleTarget>();
    // The middle entry is of another class, so it becomes the empty entry that takes the value 2.
    input->setDynamic("angle_targets",
                      Any(std::vector<Any>{Any(target), Any(std::make_shared<AngleSource>()), Any(target)}));
    // Three values for three entries, and zero for zero of the other kinds, so nothing is logged.
    LogCapture capture;
    EXPECT_THAT(routedValues(input->process(RobotInputSignal::create({1, 2, 3}, {}, {}, nullptr))),
                ElementsAre(Pair(1.0, target), Pair(2.0, nullptr), Pair(3.0, target)));
    EXPECT_EQ(capture.text(), "");
}

// The warnings carry the source location of the routing itself.
TEST_F(RobotSignals, TheWarningsComeFromProcess) {
    std::ostringstream text;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text);
    // The pattern prints the function name, the short source file name and the level, which are
    // only filled when the warning is written through a macro that passes the source location.
    sink->set_pattern("%! %s %l");
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("location", sink));
    // One angle against no angle targets gives exactly one warning; the other kinds have zero
    // values for zero targets.
    std::make_shared<RobotInput>()->process(RobotInputSignal::create({1}, {}, {}, nullptr));
    // The previous logger is restored before the check, so later tests log as before.
    spdlog::set_default_logger(previous);
    EXPECT_EQ(text.str(), "process RobotInput.cpp warning\n");
}

TEST_F(RobotSignals, AnInputIgnoresSignalsThatAreNoRobotInputSignal) {
    auto input = std::make_shared<RobotInput>();
    // One angle target, so a robot signal without angles would warn; the empty capture below shows
    // that the counts are never checked for other signals.
    input->setDynamic("angle_targets", Any(std::vector<Any>{Any(std::make_shared<AngleTarget>())}));
    LogCapture capture;
    // A real input signal, and a null pointer, both fail the cast to a robot input signal, so
    // process returns before routing anything.
    EXPECT_THAT(input->process(RealInputSignal::create(1.0, input)), IsEmpty());
    EXPECT_THAT(input->process(nullptr), IsEmpty());
    EXPECT_EQ(capture.text(), "");
}

// ---- Output gathering ----

TEST_F(RobotSignals, AnOutputGathersSignalsBySourceNameInSourceThenSignalOrder) {
    auto a = named<AngleSource>("A");
    auto b = named<AngleSource>("B");
    auto output = std::make_shared<RobotOutput>();
    output->setDynamic("angle_sources", Any(std::vector<Any>{Any(a), Any(b)}));
    // Gathering loops over sources first: A takes 2 and 3 in signal order, then B takes 1, giving
    // 2, 3, 1. The output argument is null here, as only the values matter.
    auto gathered = output->process(
        nullptr, {RealOutputSignal::create(1, b), RealOutputSignal::create(2, a), RealOutputSignal::create(3, a)});
    auto signal = std::dynamic_pointer_cast<RobotOutputSignal>(gathered);
    ASSERT_NE(signal, nullptr);
    EXPECT_THAT(signal->angles(), ElementsAre(2.0, 3.0, 1.0));
    // No angular velocity sources were set, so that list stays empty even though signals exist.
    EXPECT_THAT(signal->angular_velocities(), IsEmpty());
    EXPECT_EQ(signal->getName(), "");
    EXPECT_EQ(signal->getOwner(), nullptr);
}

// Positions are not kept: a source without signal adds nothing and later values move up.
TEST_F(RobotSignals, ASourceWithoutSignalAddsNothing) {
    auto output = std::make_shared<RobotOutput>();
    output->setDynamic("angular_velocity_sources",
                       Any(std::vector<Any>{Any(named<VelocitySource>("A")), Any(named<VelocitySource>("B")),
                                            Any(named<VelocitySource>("C"))}));
    // Sources A, B, C against signals from C (3), A (1) and D (9): A gives 1, B nothing, C gives
    // 3, and D is no source, so the result is 1, 3 rather than keeping a slot for B.
    auto signal = std::dynamic_pointer_cast<RobotOutputSignal>(
        output->process(nullptr, {RealOutputSignal::create(3, named<VelocitySource>("C")),
                                  RealOutputSignal::create(1, named<VelocitySource>("A")),
                                  RealOutputSignal::create(9, named<VelocitySource>("D"))}));
    ASSERT_NE(signal, nullptr);
    EXPECT_THAT(signal->angular_velocities(), ElementsAre(1.0, 3.0));
    EXPECT_THAT(signal->angles(), IsEmpty());
}

// Names pair them, not identities: another object bearing a source's name is gathered (here from
// a second evaluation), two sources of one name take the signal twice, and objects made without
// the evaluator all bear the empty name and so all match one another.
TEST_F(RobotSignals, NamesNotIdentitiesPairSignalsWithSources) {
    auto output = std::make_shared<RobotOutput>();
    // Two different objects, each named "A" by its own evaluation.
    output->setDynamic("angle_sources",
                       Any(std::vector<Any>{Any(named<AngleSource>("A")), Any(named<AngleSource>("A"))}));
    auto twice = std::dynamic_pointer_cast<RobotOutputSignal>(
        output->process(nullptr, {RealOutputSignal::create(5, named<AngleSource>("A"))}));
    EXPECT_THAT(twice->angles(), ElementsAre(5.0, 5.0));

    // Objects made directly, without evaluation, all bear the empty name, whatever their class.
    auto unnamed = std::make_shared<RobotOutput>();
    unnamed->setDynamic("angle_sources", Any(std::vector<Any>{Any(std::make_shared<AngleSource>()),
                                                              Any(std::make_shared<AngleSource>())}));
    unnamed->setDynamic("angular_velocity_sources", Any(std::vector<Any>{Any(std::make_shared<VelocitySource>())}));
    // Each of the two angle sources matches both signals, giving 1, 2, 1, 2; the one velocity
    // source matches both too, giving 1, 2, so class plays no part in the pairing.
    auto all = std::dynamic_pointer_cast<RobotOutputSignal>(
        unnamed->process(nullptr, {RealOutputSignal::create(1, std::make_shared<AngleSource>()),
                                   RealOutputSignal::create(2, std::make_shared<VelocitySource>())}));
    EXPECT_THAT(all->angles(), ElementsAre(1.0, 2.0, 1.0, 2.0));
    EXPECT_THAT(all->angular_velocities(), ElementsAre(1.0, 2.0));
}

TEST_F(RobotSignals, TheGatheredSignalsSourceIsTheOutputArgument) {
    auto output = std::make_shared<RobotOutput>();
    auto argument = std::make_shared<AngleSource>();
    // The output is given no signals, so both lists are empty but the signal is still built.
    auto signal = std::dynamic_pointer_cast<RobotOutputSignal>(output->process(argument, {}));
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->source(), argument);
    EXPECT_THAT(signal->angles(), IsEmpty());
    EXPECT_THAT(signal->angular_velocities(), IsEmpty());
    // A null output argument gives a signal with no source.
    EXPECT_EQ(std::dynamic_pointer_cast<RobotOutputSignal>(output->process(nullptr, {}))->source(), nullptr);
}

// What the routing reads nothing through: an empty source entry names nothing, and an empty
// signal, a signal without source and a matching signal that carries no real value are passed
// over.
TEST_F(RobotSignals, EntriesThatCarryNoRealValueArePassedOver) {
    auto a = named<AngleSource>("A");
    auto output = std::make_shared<RobotOutput>();
    // The first entry is of another class for this field.
    output->setDynamic("angle_sources", Any(std::vector<Any>{Any(std::make_shared<VelocitySource>()), Any(a)}));
    // The entry of another class was stored as an empty entry, which gathering then skips.
    ASSERT_THAT(output->angle_sources(), ElementsAre(nullptr, a));

    LogCapture capture;
    auto signal = std::dynamic_pointer_cast<RobotOutputSignal>(
        output->process(nullptr, {nullptr, RealOutputSignal::create(1, nullptr),
                                  Physics::Signals::Vec3OutputSignal::create(nullptr, named<AngleSource>("A")),
                                  RealOutputSignal::create(2, a)}));
    ASSERT_NE(signal, nullptr);
    EXPECT_THAT(signal->angles(), ElementsAre(2.0));
    // Passing over these entries logs nothing.
    EXPECT_EQ(capture.text(), "");
}

// ---- Builders ----

TEST_F(RobotSignals, AnInputSignalTakesItsListsAsGiven) {
    // Lengths differ between kinds and no endpoint is involved; the builder keeps each list
    // unchanged, sign included.
    auto signal = RobotInputSignal::create({0.5, -1}, {}, {1, 2, 3}, nullptr);
    EXPECT_THAT(signal->angles(), ElementsAre(0.5, -1.0));
    EXPECT_THAT(signal->angular_velocities(), IsEmpty());
    EXPECT_THAT(signal->torques(), ElementsAre(1.0, 2.0, 3.0));
    EXPECT_EQ(signal->target(), nullptr);
    EXPECT_EQ(signal->getName(), "");
    EXPECT_EQ(signal->getOwner(), nullptr);

    auto input = std::make_shared<RobotInput>();
    // A given target is kept as it is.
    EXPECT_EQ(RobotInputSignal::create({}, {}, {}, input)->target(), input);
}

TEST_F(RobotSignals, AnOutputSignalTakesTheValuesOfItsSignalsInOrder) {
    auto source = std::make_shared<RobotOutput>();
    auto signal =
        RobotOutputSignal::create({RealOutputSignal::create(3, nullptr), nullptr, RealOutputSignal::create(1, nullptr)},
                                  {RealOutputSignal::create(-2, nullptr)}, source);
    EXPECT_THAT(signal->angles(), ElementsAre(3.0, 1.0));  // the empty entry has no value
    EXPECT_THAT(signal->angular_velocities(), ElementsAre(-2.0));
    EXPECT_EQ(signal->source(), source);
}

// ---- By name, as a model calls them ----

TEST_F(RobotSignals, ProcessOfAnInputByNameGivesOneObjectPerRoutedSignal) {
    auto input = std::make_shared<RobotInput>();
    auto first = std::make_shared<AngleTarget>();
    auto second = std::make_shared<AngleTarget>();
    input->setDynamic("angle_targets", Any(std::vector<Any>{Any(first), Any(second)}));

    // The signal's target is the input itself, but routing ignores it and uses the two angle
    // targets by position.
    Any result = input->callDynamic("process", {Any(RobotInputSignal::create({0.1, 0.2}, {}, {}, input))});
    // Called by name, process returns an array holding one object per routed signal.
    ASSERT_TRUE(result.isArray());
    ASSERT_EQ(result.asArray().size(), 2u);
    std::vector<std::shared_ptr<InputSignal>> routed;
    for (const Any& element : result.asArray())
        routed.push_back(std::dynamic_pointer_cast<InputSignal>(element.asObject()));
    EXPECT_THAT(routedValues(routed), ElementsAre(Pair(0.1, first), Pair(0.2, second)));

    // A signal of another class gives an empty array.
    EXPECT_EQ(input->callDynamic("process", {Any(std::make_shared<RobotOutputSignal>())}), Any(std::vector<Any>{}));
}

TEST_F(RobotSignals, ProcessByNameRefusesArgumentsOfTheWrongKind) {
    auto input = std::make_shared<RobotInput>();
    auto output = std::make_shared<RobotOutput>();
    // A valid signal list for the output, so cases using it fail only on the first argument.
    const Any signalList(std::vector<Any>{Any(RealOutputSignal::create(1, nullptr))});
    struct Case {
        ObjectPtr receiver;
        std::vector<Any> args;
        const char* message;
    };
    // Per receiver: a number or an empty value where an object is needed, a wrong argument count,
    // a non-array list, an empty element in the list, and a string output; the count is checked
    // before any conversion.
    const Case cases[] = {
        {input, {Any(1.0)}, "Any does not represent an Object"},
        {input, {Any()}, "Any does not represent an Object"},
        {input, {}, "Robotics::Signals::RobotInput::process expects 1 argument, got 0"},
        {output, {Any(output)}, "Robotics::Signals::RobotOutput::process expects 2 arguments, got 1"},
        {output, {Any(output), Any(2.0)}, "Any does not represent an Array"},
        {output, {Any(output), Any(std::vector<Any>{Any()})}, "Any does not represent an Object"},
        {output, {Any("output"), signalList}, "Any does not represent an Object"},
        // The list is converted before the output, so its error is the one reported.
        {output, {Any("output"), Any(2.0)}, "Any does not represent an Array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // ThrowsMessage checks both the exception class and its exact message.
        EXPECT_THAT([&] { c.receiver->callDynamic("process", c.args); }, ThrowsMessage<std::runtime_error>(c.message));
    }
}

TEST_F(RobotSignals, ProcessOfAnOutputByNameGivesTheGatheredSignal) {
    auto a = named<AngleSource>("A");
    auto output = std::make_shared<RobotOutput>();
    output->setDynamic("angle_sources", Any(std::vector<Any>{Any(a)}));
    // The robot input signal in the list adds no value; only the real signal from a is gathered.
    const Any signals(std::vector<Any>{Any(RealOutputSignal::create(0.75, a)),
                                       Any(std::make_shared<Robotics::Signals::RobotInputSignal>())});

    // The receiver itself is passed as the output argument, so the gathered signal's source is the
    // receiver.
    Any result = output->callDynamic("process", {Any(output), signals});
    auto signal = std::dynamic_pointer_cast<RobotOutputSignal>(result.asObject());
    ASSERT_NE(signal, nullptr);
    EXPECT_THAT(signal->angles(), ElementsAre(0.75));
    EXPECT_EQ(signal->source(), output);

    // An output of another class arrives as an empty one.
    auto noSource = output->callDynamic("process", {Any(std::make_shared<AngleTarget>()), signals});
    EXPECT_EQ(std::dynamic_pointer_cast<RobotOutputSignal>(noSource.asObject())->source(), nullptr);
}

TEST_F(RobotSignals, TheBuildersAreStaticMethodsOfTheContext) {
    auto target = std::make_shared<RobotInput>();
    // Builders are looked up by their full name in the context and take their arguments as Any
    // values; the integer 2 in the torques is read back as the real 2.0.
    Any built = context->callStaticMethod("Robotics::Signals::RobotInputSignal::create",
                                          {Any(realValues({0.1, 0.2})), Any(std::vector<Any>{}),
                                           Any(std::vector<Any>{Any(2), Any(0.5), Any(-1)}), Any(target)});
    auto input = std::dynamic_pointer_cast<RobotInputSignal>(built.asObject());
    ASSERT_NE(input, nullptr);
    EXPECT_THAT(input->angles(), ElementsAre(0.1, 0.2));
    EXPECT_THAT(input->angular_velocities(), IsEmpty());
    EXPECT_THAT(input->torques(), ElementsAre(2.0, 0.5, -1.0));
    EXPECT_EQ(input->target(), target);

    // A target of another class is left empty.
    Any untargeted = context->callStaticMethod("Robotics::Signals::RobotInputSignal::create",
                                               {Any(std::vector<Any>{}), Any(std::vector<Any>{}),
                                                Any(std::vector<Any>{}), Any(std::make_shared<AngleSource>())});
    EXPECT_EQ(std::dynamic_pointer_cast<RobotInputSignal>(untargeted.asObject())->target(), nullptr);

    auto source = std::make_shared<RobotOutput>();
    // Each list element must be an object; elements that are no real output signal are dropped
    // when the values are taken.
    Any gathered = context->callStaticMethod(
        "Robotics::Signals::RobotOutputSignal::create",
        {Any(objectValues({RealOutputSignal::create(1, nullptr), RealOutputSignal::create(2, nullptr)})),
         Any(objectValues(
             {Physics::Signals::Vec3OutputSignal::create(nullptr, nullptr), RealOutputSignal::create(3, nullptr)})),
         Any(source)});
    auto output = std::dynamic_pointer_cast<RobotOutputSignal>(gathered.asObject());
    ASSERT_NE(output, nullptr);
    EXPECT_THAT(output->angles(), ElementsAre(1.0, 2.0));
    EXPECT_THAT(output->angular_velocities(), ElementsAre(3.0));  // the vector signal is no real one
    EXPECT_EQ(output->source(), source);
}

TEST_F(RobotSignals, TheBuildersRefuseArgumentsOfTheWrongKind) {
    // An empty array, valid for any list argument.
    const Any none(std::vector<Any>{});
    // A valid target for the input builder and a valid source for the output builder.
    const Any target(std::make_shared<RobotInput>());
    struct Case {
        const char* key;
        std::vector<Any> args;
        const char* message;
    };
    // The string "two" fails the real conversion of a list element; the numeric second argument is
    // no array; the empty last argument is no object. For the output builder, a number inside a
    // list is no object, a number as source is no object, and an empty second list fails before
    // the empty source is converted, showing again that lists are converted first. Counts are
    // checked before anything is converted.
    const Case cases[] = {
        {"Robotics::Signals::RobotInputSignal::create",
         {Any(std::vector<Any>{Any(1.0), Any("two")}), none, none, target},
         "Any does not represent a Real"},
        {"Robotics::Signals::RobotInputSignal::create",
         {none, Any(1.0), none, target},
         "Any does not represent an Array"},
        {"Robotics::Signals::RobotInputSignal::create", {none, none, none, Any()}, "Any does not represent an Object"},
        // The lists are converted before the target, so theirs is the error reported.
        {"Robotics::Signals::RobotInputSignal::create",
         {none, none, Any("torques"), Any(1.0)},
         "Any does not represent an Array"},
        {"Robotics::Signals::RobotInputSignal::create",
         {none, none, none},
         "Robotics::Signals::RobotInputSignal::create expects 4 arguments, got 3"},
        {"Robotics::Signals::RobotOutputSignal::create",
         {Any(std::vector<Any>{Any(1.0)}), none, target},
         "Any does not represent an Object"},
        {"Robotics::Signals::RobotOutputSignal::create", {none, none, Any(0.0)}, "Any does not represent an Object"},
        {"Robotics::Signals::RobotOutputSignal::create", {none, Any(), Any()}, "Any does not represent an Array"},
        {"Robotics::Signals::RobotOutputSignal::create",
         {},
         "Robotics::Signals::RobotOutputSignal::create expects 3 arguments, got 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case calls the builder directly through the context; no object needs to exist
        // beforehand.
        EXPECT_THAT([&] { context->callStaticMethod(c.key, c.args); }, ThrowsMessage<std::runtime_error>(c.message));
    }
}

}  // namespace
