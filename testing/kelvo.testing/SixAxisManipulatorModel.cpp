/*
 * Declares the example's six-axis arm into a ModelBuilder, then adds the members the tests use.
 * BuilderFrontEnd passes the declaration's model, variable, method, expression and assignment
 * operations on to the builder, so the arm lands in the builder's documents beside the tests' own
 * models. The constructor then finds the arm's input member, declares a process method on its
 * model, and appends two assignments: command, made by a static create, and routed, the result of
 * passing command through input.process.
 */
#include "kelvo.testing/SixAxisManipulatorModel.h"

#include <string>
#include <vector>

#include "SixAxisArm.h"  // examples/: the example's arm, declared once

namespace Kelvo::Testing {

namespace {

// The example host program's front-end operations (see SixAxisArm.h) on a model builder, so that the
// example's arm is declared into the builder's documents as the tests' own models are.
class BuilderFrontEnd {
public:
    explicit BuilderFrontEnd(ModelBuilder& builder)
        : real(builder.realType()), integer(builder.intType()), m_builder(builder) {}

    TypePtr real;
    TypePtr integer;

    ModelDeclPtr model(const std::vector<std::string>& ns, const std::string& name,
                       const ModelDeclPtr& extends = nullptr) {
        // Joins the segments with "::" before the name: {"Demo"} and "Robot" give "Demo::Robot";
        // an empty list gives the bare name, placed in the document of the empty namespace.
        std::string qualified;
        for (const std::string& segment : ns) qualified += segment + "::";
        return m_builder.model(qualified + name, extends);
    }
    VarDeclPtr variable(const ModelDeclPtr& owner, const std::string& name, const TypePtr& type) {
        return m_builder.variable(owner, name, type);
    }
    MethodDeclPtr staticMethod(const ModelDeclPtr& owner, const std::string& name, const TypePtr& returns) {
        return m_builder.staticMethod(owner, name, returns);
    }
    ExprPtr number(const std::string& lexeme, const TypePtr& type) { return m_builder.number(lexeme, type); }
    ExprPtr ref(const VarDeclPtr& variable) { return m_builder.ref(variable); }
    ExprPtr member(const ExprPtr& receiver, const VarDeclPtr& variable) { return m_builder.member(receiver, variable); }
    ExprPtr call(const MethodDeclPtr& method, const std::vector<ExprPtr>& arguments) {
        return m_builder.call(method, arguments);
    }
    ExprPtr array(const std::vector<ExprPtr>& elements) { return m_builder.array(elements); }
    void assign(const ModelDeclPtr& model, const std::vector<VarDeclPtr>& path, const ExprPtr& value) {
        // The assignment entry the builder returns is dropped.
        m_builder.assign(model, path, value);
    }

private:
    ModelBuilder& m_builder;
};

// The arm's own member of that name.
VarDeclPtr memberOf(const ModelDeclPtr& model, const std::string& name) {
    // Scans the members in order and returns the first variable with that name, or nullptr when
    // there is none.
    for (const NodePtr& node : model->getMembers()) {
        auto variable = std::dynamic_pointer_cast<VarDeclaration>(node);
        if (variable && variable->getName() == name) return variable;
    }
    return nullptr;
}

}  // namespace

SixAxisManipulatorModel::SixAxisManipulatorModel(ModelBuilder& b) {
    BuilderFrontEnd frontEnd{b};
    arm = Demo::declareArm(frontEnd);

    // ---- What the tests add: a command, made as the arm is evaluated, and its routing ----
    VarDeclPtr input = memberOf(arm, "input");
    // The input member's declared type is the model that receives the process method.
    auto robotInput = std::dynamic_pointer_cast<ModelDeclaration>(input->getType());
    auto inputSignal = b.model("Physics::Signals::InputSignal");
    auto process = b.method(robotInput, "process", inputSignal);
    auto robotInputSignal = b.model("Robotics::Signals::RobotInputSignal", inputSignal);
    // RobotInputSignal extends InputSignal, and its static create returns a RobotInputSignal.
    auto create = b.staticMethod(robotInputSignal, "create", robotInputSignal);
    auto command = b.variable(arm, "command", robotInputSignal);
    auto routed = b.variable(arm, "routed", inputSignal);
    // Command is assigned before routed, so its entry comes first in the arm's sorted list and is
    // in place when routed reads it; create gets an array of the two commanded angles, two empty
    // arrays and the input.
    b.assign(arm, {command},
             b.call(create, {b.array({b.real(kCommandedAngles[0]), b.real(kCommandedAngles[1])}), b.array({}),
                             b.array({}), b.ref(input)}));
    // Routed is input.process(command), a call with input as its receiver.
    b.assign(arm, {routed}, b.call(process, {b.ref(command)}, b.ref(input)));
}

}  // namespace Kelvo::Testing
