// The host program: plays the front end (builds a model's declaration tree and its sorted
// assignments), creates the evaluator context, registers the bundles, evaluates the model,
// initialises the object graph and prints it, then the error records.

#include <iostream>
#include <set>

#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.eval/testing/ModelBuilder.h"
#include "kelvo.runtime/Object.h"

extern "C" void Sample_register_factories(void* context);

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::ObjectPtr;

std::string describe(const ObjectPtr& object) {
    const std::string name = object->getName().empty() ? "<unnamed>" : object->getName();
    return name + " (" + object->getTypeList().back() + ")";
}

// Prints an object with its fields, then the objects it owns, each once.
void printGraph(const ObjectPtr& object, const std::string& indent, std::set<const Kelvo::Core::Object*>& printed) {
    if (!printed.insert(object.get()).second) return;
    ObjectPtr owner = object->getOwner();
    std::cout << indent << describe(object) << ", owner " << (owner ? owner->getName() : "none") << '\n';
    Kelvo::Core::EntryList entries;
    object->extractEntriesTo(entries);
    for (const auto& [key, value] : entries) {
        std::cout << indent << "  " << key << " = ";
        if (value.isObject()) std::cout << describe(value.asObject());
        else std::cout << value;
        std::cout << '\n';
    }
    for (const auto& [key, value] : entries)
        if (value.isObject() && value.asObject()->getOwner() == object) printGraph(value.asObject(), indent + "  ", printed);
}

// Demo::Crane extends Sample::Node (so the Node factory builds it):
//   tip    = Sample.Point.make(1, 2)
//   boom   : Demo::Boom                       (declared without value: a new instance)
//   boom.reach = tip.norm() * 2
//   boom.end   = tip + Sample.Point.make(0.5, 0.5)
//   weight = boom.reach / 0                    (an error: division by zero)
Kelvo::ModelDeclPtr buildCrane(Kelvo::Testing::ModelBuilder& b) {
    auto point = b.model("Sample::Point");
    auto node = b.model("Sample::Node");
    auto make = b.staticMethod(point, "make", point);
    auto norm = b.method(point, "norm", b.realType());
    auto plus = b.overload("Sample", "+", {point, point}, point);
    auto tip = b.variable(node, "tip", point);
    auto weight = b.variable(node, "weight", b.realType());

    auto boomModel = b.model("Demo::Boom");
    auto reach = b.variable(boomModel, "reach", b.realType());
    auto end = b.variable(boomModel, "end", point);

    auto crane = b.model("Demo::Crane", node);
    auto boom = b.variable(crane, "boom", boomModel);
    b.assign(crane, {tip}, b.call(make, {b.real(1), b.real(2)}));
    b.assign(crane, {boom}, nullptr);
    b.assign(crane, {boom, reach}, b.binary(b.call(norm, {}, b.ref(tip)), "*", b.integer(2), b.realType()));
    b.assign(crane, {boom, end}, b.binary(b.ref(tip), "+", b.call(make, {b.real(0.5), b.real(0.5)}), nullptr, plus));
    b.assign(crane, {weight}, b.binary(b.member(b.ref(boom), reach), "/", b.integer(0), b.realType()));
    return crane;
}

}  // namespace

int main() {
    auto context = std::make_shared<Kelvo::Core::EvaluatorContext>();
    auto errors = std::make_shared<Kelvo::ErrorReporter>();
    Sample_register_factories(context.get());

    Kelvo::Testing::ModelBuilder builder("crane.kv");
    Kelvo::ModelDeclPtr crane = buildCrane(builder);

    Kelvo::Core::Evaluator evaluator(context, errors);
    ObjectPtr root = evaluator.evalModel(crane);
    if (!root) {
        std::cerr << "the model could not be evaluated\n";
        return 1;
    }
    root->triggerOnInit();

    std::set<const Kelvo::Core::Object*> printed;
    printGraph(root, "", printed);

    std::cout << "\nerror records: " << errors->getErrorCount() << '\n';
    for (const auto& error : *errors)
        std::cout << "  code " << error->getErrorCode() << " at " << error->getSourceId() << ':' << error->getLine()
                  << ':' << error->getColumn() << '\n';
    return 0;
}
