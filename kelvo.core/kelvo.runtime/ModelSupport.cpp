/*
 * Out-of-line helpers for generated adapters: argument-count and receiver errors thrown as
 * runtime_error, dispatch by name through a method table, and type lists that grow by one name per
 * class.
 */
#include "kelvo.runtime/ModelSupport.h"

namespace Kelvo::Core::Gen {

void expectArguments(const std::vector<Any>& args, std::size_t expected, const char* method) {
    if (args.size() >= expected) return;
    throw std::runtime_error(std::string(method) + " expects " + std::to_string(expected) +
                             (expected == 1 ? " argument, got " : " arguments, got ") + std::to_string(args.size()));
}

void throwWrongReceiver(const char* method, const char* className) {
    throw std::runtime_error(std::string(method) + " must be called on a " + className);
}

Any callMethod(const MethodTable& table, Object* self, const std::string& name, const std::vector<Any>& args) {
    auto found = table.find(name);
    // A name missing from the table goes to the root's callDynamic, called qualified so that no
    // override is reached again. That call logs an error and gives Undefined.
    if (found == table.end()) return self->Object::callDynamic(name, args);
    return found->second(self, args);
}

std::vector<std::string> extendTypeList(const std::vector<std::string>& base, const char* className) {
    std::vector<std::string> list = base;
    list.emplace_back(className);
    return list;
}

}  // namespace Kelvo::Core::Gen
