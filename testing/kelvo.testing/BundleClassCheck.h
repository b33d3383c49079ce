#pragma once
// Checks a bundle's generated classes from outside, through the factories that its registration
// entry point puts into an evaluator context: each class against a row that says what it must
// look like, and writes of objects into fields that keep or refuse them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.runtime/Object.h"

namespace Kelvo::Testing {

using Core::Any;
using Core::EvaluatorContext;
using Core::Object;
using Core::ObjectList;
using Core::ObjectPtr;

using RegisterFunction = void (*)(void* context);

// A context filled by the given bundles' entry points, in order.
inline std::shared_ptr<EvaluatorContext> registeredContext(std::initializer_list<RegisterFunction> bundles) {
    auto context = std::make_shared<EvaluatorContext>();
    for (RegisterFunction registerBundle : bundles) registerBundle(context.get());
    return context;
}

// A new instance from the factory registered under the key.
inline ObjectPtr make(const EvaluatorContext& context, const std::string& key) {
    auto factory = context.lookup(key);
    if (!factory) throw std::runtime_error("no factory is registered under " + key);
    return (*factory)();
}

inline std::vector<std::string> entryKeys(const Object& object) {
    Core::EntryList entries;
    object.extractEntriesTo(entries);
    std::vector<std::string> keys;
    for (const auto& entry : entries) keys.push_back(entry.first);
    return keys;
}

inline ObjectList objectFields(const Object& object) {
    ObjectList fields;
    object.extractObjectFieldsTo(fields);
    return fields;
}

// What one model class must look like from outside.
struct ClassRow {
    std::string key;                   // factory key: the qualified class name
    std::string base;                  // the direct base's key
    std::vector<std::string> entries;  // keys of extractEntriesTo, in order
    // Single-object fields in the order extractObjectFieldsTo lists them, each with the key of a
    // class whose objects the field keeps.
    std::vector<std::pair<std::string, std::string>> objectFields;
};

// The class's factory, type list, listings (declared fields first, extra values after them),
// object fields and its empty method table.
inline void expectClassRow(const EvaluatorContext& context, const ClassRow& row) {
    SCOPED_TRACE(row.key);
    ASSERT_TRUE(context.lookup(row.key).has_value());
    ObjectPtr object = make(context, row.key);

    std::vector<std::string> types =
        row.base == "Kelvo::Core::Object" ? Object::staticTypeList() : make(context, row.base)->getTypeList();
    types.push_back(row.key);
    EXPECT_EQ(object->getTypeList(), types);

    auto extra = std::make_shared<Object>();
    object->setDynamic("extraObject", Any(extra));
    std::vector<std::string> keys = row.entries;
    keys.push_back("extraObject");
    EXPECT_EQ(entryKeys(*object), keys);

    ObjectList expected(row.objectFields.size(), nullptr);
    expected.push_back(extra);
    EXPECT_EQ(objectFields(*object), expected);

    expected.clear();
    for (const auto& [key, valueClass] : row.objectFields) {
        EXPECT_TRUE(object->getDynamic(key).isUndefined()) << key;
        expected.push_back(make(context, valueClass));
        object->setDynamic(key, Any(expected.back()));
        EXPECT_EQ(object->getDynamic(key), Any(expected.back())) << key;
    }
    expected.push_back(extra);
    EXPECT_EQ(objectFields(*object), expected);

    EXPECT_TRUE(object->callDynamic("noSuchMethod", {}).isUndefined());
}

// Which "<class>::<method>" keys, over the classes of the rows and the method names given, hold a
// static method: a registered adapter answers the empty argument list (most by refusing it),
// while a missing key gives Undefined.
inline std::set<std::string> registeredStaticMethods(const EvaluatorContext& context, const std::vector<ClassRow>& rows,
                                                     std::initializer_list<const char*> methods) {
    std::set<std::string> found;
    for (const ClassRow& row : rows) {
        for (const char* method : methods) {
            const std::string key = row.key + "::" + method;
            try {
                if (context.callStaticMethod(key, {}).isUndefined()) continue;
            } catch (const std::exception&) {
            }
            found.insert(key);
        }
    }
    return found;
}

// A bundle registered twice into a new context holds the same factories as one registration.
inline void expectRepeatedRegistrationKeepsTheFactories(RegisterFunction registerBundle, const EvaluatorContext& once,
                                                        const std::vector<ClassRow>& rows) {
    auto twice = registeredContext({registerBundle, registerBundle});
    for (const ClassRow& row : rows) {
        ASSERT_TRUE(twice->lookup(row.key).has_value()) << row.key;
        EXPECT_EQ(*twice->lookup(row.key), *once.lookup(row.key)) << row.key;
    }
}

// An object of one class written into an object field of another.
struct ObjectWrite {
    std::string owner;       // class of the object written to
    std::string key;         // its field
    std::string valueClass;  // class of the object written
    bool kept;               // false: the field reads empty afterwards, without an error
};

inline void expectObjectWrite(const EvaluatorContext& context, const ObjectWrite& write) {
    SCOPED_TRACE(write.owner + "." + write.key + " <- " + write.valueClass);
    ObjectPtr owner = make(context, write.owner);
    ObjectPtr value = make(context, write.valueClass);
    owner->setDynamic(write.key, Any(value));
    EXPECT_EQ(owner->getDynamic(write.key), write.kept ? Any(value) : Any());
    ObjectList fields = objectFields(*owner);
    EXPECT_EQ(std::count(fields.begin(), fields.end(), value), write.kept ? 1 : 0);
}

// A model class whose instances note their own initialisation in a shared log.
template <typename T>
class Logged : public T {
public:
    Logged(std::string name, std::vector<std::string>& log) : m_label(std::move(name)), m_log(log) {}
    void onInit() override { m_log.push_back(m_label); }

private:
    std::string m_label;
    std::vector<std::string>& m_log;
};

template <typename T>
std::shared_ptr<Logged<T>> logged(std::string name, std::vector<std::string>& log) {
    return std::make_shared<Logged<T>>(std::move(name), log);
}

}  // namespace Kelvo::Testing
