#pragma once
// Checks shared by the tests of the data-only bundles (Physics1D, DriveTrain), on top of the
// class-row checks: field writes that convert or refuse, keys that stay extra values, the empty
// method tables, and the order and extent of the generated registration.

#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelvo.testing/BundleClassCheck.h"
#include "kelvo.testing/LogCapture.h"

namespace Kelvo::Testing {

// A write that converts its value, then one that is refused and leaves the field as it was.
struct FieldWrite {
    std::string owner, key;
    Any good, stored, bad;
    const char* message;
};

inline void expectFieldWrite(const EvaluatorContext& context, const FieldWrite& write) {
    SCOPED_TRACE(write.owner + "." + write.key);
    ObjectPtr object = make(context, write.owner);
    object->setDynamic(write.key, Any(write.good));
    EXPECT_EQ(object->getDynamic(write.key), write.stored);
    EXPECT_THAT([&] { object->setDynamic(write.key, Any(write.bad)); },
                ::testing::ThrowsMessage<std::runtime_error>(write.message));
    EXPECT_EQ(object->getDynamic(write.key), write.stored);
}

// A key that no class of the owner's chain declares: stored unconverted, listed after the fields.
inline void expectExtraKey(const EvaluatorContext& context, const std::string& owner, const std::string& key) {
    SCOPED_TRACE(owner + "." + key);
    ObjectPtr object = make(context, owner);
    std::vector<std::string> keys = entryKeys(*object);
    EXPECT_TRUE(object->getDynamic(key).isUndefined());
    object->setDynamic(key, Any("not a number"));
    EXPECT_EQ(object->getDynamic(key), Any("not a number"));
    keys.push_back(key);
    EXPECT_EQ(entryKeys(*object), keys);
}

// Every class of the rows answers a call by name as the root does: an error line and Undefined.
inline void expectNoMethods(const EvaluatorContext& context, const std::vector<ClassRow>& rows) {
    for (const ClassRow& row : rows) {
        SCOPED_TRACE(row.key);
        LogCapture capture;
        EXPECT_TRUE(make(context, row.key)->callDynamic("process", {Any(1.0)}).isUndefined());
        EXPECT_EQ(capture.text(), "error process was not found and will return Any::Undefined\n");
    }
}

// What a bundle registers, from the list that the class generator writes beside the bundle's
// source (<Bundle>Registration.txt): an evaluator context keeps its entries unordered, so the order
// is seen only there.
struct RegistrationList {
    std::vector<std::string> classes;  // qualified names, in registration order
    std::vector<std::string> steps;    // "operator <key>", "factory <key>", "static <key>", "method <class> <name>"
};

// Throws if the list cannot be read, holds a row of another kind, or names no class.
inline RegistrationList readRegistrationList(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read the registration list " + path);
    RegistrationList list;
    for (std::string row; std::getline(file, row);) {
        if (row.empty() || row[0] == '#') continue;
        const std::string kind = row.substr(0, row.find(' '));
        if (kind == "class") {
            list.classes.push_back(row.substr(kind.size() + 1));
        } else if (kind == "operator" || kind == "factory" || kind == "static" || kind == "method") {
            list.steps.push_back(row);
        } else {
            throw std::runtime_error(path + ": unknown registration row '" + row + "'");
        }
    }
    if (list.classes.empty()) throw std::runtime_error(path + " names no class");
    return list;
}

// A bundle whose classes are the rows, in their order, and that registers their factories in that
// order and nothing else: no static method, no key of another bundle
// (`foreignKeys`), and the same factories again when called twice. `context` holds the bundle.
inline void expectRegistersExactly(RegisterFunction registerBundle, const EvaluatorContext& context,
                                   const std::string& registrationList, const std::vector<ClassRow>& rows,
                                   std::initializer_list<const char*> foreignKeys) {
    const RegistrationList listed = readRegistrationList(registrationList);
    std::vector<std::string> classes, factories;
    for (const ClassRow& row : rows) {
        classes.push_back(row.key);
        factories.push_back("factory " + row.key);
    }
    EXPECT_EQ(listed.classes, classes);
    EXPECT_EQ(listed.steps, factories);
    EXPECT_TRUE(registeredStaticMethods(context, rows, {"create"}).empty());

    auto alone = registeredContext({registerBundle});
    for (const ClassRow& row : rows) EXPECT_TRUE(alone->lookup(row.key).has_value()) << row.key;
    for (const char* key : foreignKeys) EXPECT_FALSE(alone->lookup(key).has_value()) << key;
    expectRepeatedRegistrationKeepsTheFactories(registerBundle, context, rows);
}

}  // namespace Kelvo::Testing
