// The host program: creates an evaluator context, registers the bundles' factories, builds
// objects through them, drives them by name, lists them and initialises them.

#include <iostream>

#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.runtime/Object.h"

extern "C" void Sample_register_factories(void* context);

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::ObjectPtr;

void printObject(const std::string& title, const ObjectPtr& object) {
    std::cout << title << " (" << object->getTypeList().back() << ")\n";
    Kelvo::Core::EntryList entries;
    object->extractEntriesTo(entries);
    for (const auto& [key, value] : entries) {
        std::cout << "  " << key << " = ";
        if (value.isObject()) std::cout << value.asObject()->getTypeList().back();
        else std::cout << value;
        std::cout << '\n';
    }
}

}  // namespace

int main() {
    Kelvo::Core::EvaluatorContext context;
    Sample_register_factories(&context);

    ObjectPtr root = (*context.lookup("Sample::Tree::Leaf"))();
    ObjectPtr parent = (*context.lookup("Sample::Tree::Bud"))();
    Any tip = context.callStaticMethod("Sample::Point::make", {Any(1.0), Any(2.0)});

    root->setDynamic("label", Any("leaf"));
    root->setDynamic("weight", Any(2.5));
    root->setDynamic("parent", Any(parent));
    root->setDynamic("tip", std::move(tip));
    root->setDynamic("samples", Any(std::vector<Any>{1.0, 2.0, 4.0}));
    root->setDynamic("note", Any("an extra value"));

    std::cout << "weight read by name: " << root->getDynamic("weight") << '\n';
    std::cout << "norm of the tip: " << root->getDynamic("tip").asObject()->callDynamic("norm", {}) << '\n';

    root->triggerOnInit();
    printObject("root", root);
    printObject("parent after initialisation", parent);
    return 0;
}
