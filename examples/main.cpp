// The host program, along the road of a robot model: the front end declares a six-axis
// manipulator; the host creates the evaluator context, registers the bundles, evaluates the
// model and initialises it (the manipulator, a top-level system, snaps its links so that the two
// connectors of every hinge meet); then it reads where the links are and routes commanded joint
// angles to the joints' inputs.

#include <cstdio>
#include <iostream>

#include "SixAxisManipulatorModel.h"
#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.runtime/Object.h"

extern "C" {
void Math_register_factories(void* context);
void Physics_register_factories(void* context);
void Physics1D_register_factories(void* context);
void Physics3D_register_factories(void* context);
void DriveTrain_register_factories(void* context);
void Robotics_register_factories(void* context);
}

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::ObjectPtr;

ObjectPtr field(const ObjectPtr& object, const char* key) {
    Any value = object ? object->getDynamic(key) : Any();
    return value.isObject() ? value.asObject() : nullptr;
}

double component(const ObjectPtr& object, const char* key) {
    Any value = object ? object->getDynamic(key) : Any();
    return value.isUndefined() ? 0.0 : value.asReal();
}

// A link's placement in the manipulator: its kinematics' local transform, read by name.
void printLink(const ObjectPtr& link) {
    ObjectPtr transform = field(field(link, "kinematics"), "local_transform");
    ObjectPtr p = field(transform, "position");
    ObjectPtr q = field(transform, "rotation");
    std::printf("  %-11s position (%8.4f %8.4f %8.4f)  rotation (%7.4f %7.4f %7.4f %7.4f)\n",
                link->getName().c_str(), component(p, "x"), component(p, "y"), component(p, "z"), component(q, "x"),
                component(q, "y"), component(q, "z"), q ? component(q, "w") : 1.0);
}

}  // namespace

int main() {
    // (2) The front end declares the manipulator and computes its sorted assignments.
    Kelvo::Testing::ModelBuilder builder("arm.kv");
    Kelvo::Testing::SixAxisManipulatorModel model(builder);

    // (3) The host creates the context and registers the bundles.
    auto context = std::make_shared<Kelvo::Core::EvaluatorContext>();
    auto errors = std::make_shared<Kelvo::ErrorReporter>();
    for (auto registerBundle : {Math_register_factories, Physics_register_factories, Physics1D_register_factories,
                                Physics3D_register_factories, DriveTrain_register_factories,
                                Robotics_register_factories})
        registerBundle(context.get());

    // (4) Evaluation builds the named, owned object graph.
    Kelvo::Core::Evaluator evaluator(context, errors);
    ObjectPtr arm = evaluator.evalModel(model.arm);
    if (!arm) {
        std::cerr << "the model could not be evaluated\n";
        return 1;
    }

    // (5) Initialisation: links, connectors and joints first, then the manipulator snaps.
    arm->triggerOnInit();

    // (6) Where the links are, read through the dynamic getter.
    std::cout << arm->getName() << " (" << arm->getTypeList().back() << "), links after snapping:\n";
    for (const char* key : {"link1", "link2", "link3", "link4", "link5", "link6"}) printLink(field(arm, key));

    // Commanded joint angles, as a robot input signal, become one real input signal per target.
    ObjectPtr input = field(arm, "input");
    Any command = context->callStaticMethod(
        "Robotics::Signals::RobotInputSignal::create",
        {Any(std::vector<Any>{0.3, -0.7}), Any(std::vector<Any>{}), Any(std::vector<Any>{}), Any(input)});
    Any routed = input->callDynamic("process", {command});
    std::cout << "commanded angles routed to " << routed.asArray().size() << " joint inputs:\n";
    for (const Any& signal : routed.asArray()) {
        ObjectPtr target = field(signal.asObject(), "target");
        std::cout << "  " << (target ? target->getName() : "<none>") << " <- " << signal.asObject()->getDynamic("value")
                  << '\n';
    }

    std::cout << "error records: " << errors->getErrorCount() << '\n';
    return errors->getErrorCount() == 0 ? 0 : 1;
}
