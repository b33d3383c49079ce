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

// What a bundle's generated source builds and registers, in order: an evaluator context keeps
// its entries unordered, so the order is seen only where the calls are written.
struct GeneratedRegistration {
    std::vector<std::string> methodTables;  // names of the method tables, in construction order
    std::vector<std::string> factoryKeys;   // keys of the registerFactory calls, in call order
    std::vector<std::string> otherCalls;    // any other registry call (static methods, operators)
};

inline GeneratedRegistration readGeneratedRegistration(const std::string& path) {
    std::ifstream source(path);
    if (!source) throw std::runtime_error("cannot read the generated source " + path);
    const std::string table = "Kelvo::Core::MethodTable ";
    const std::string factory = "registry.registerFactory(\"";
    const std::string registry = "registry.register";
    GeneratedRegistration found;
    for (std::string line; std::getline(source, line);) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        line.erase(0, start);
        if (line.rfind(table, 0) == 0) {
            found.methodTables.push_back(line.substr(table.size(), line.find(';') - table.size()));
        } else if (line.rfind(factory, 0) == 0) {
            found.factoryKeys.push_back(line.substr(factory.size(), line.find('"', factory.size()) - factory.size()));
        } else if (line.rfind(registry, 0) == 0) {
            found.otherCalls.push_back(line);
        }
    }
    return found;
}

// "Physics1D::Bodies::Body" -> "Physics1D__Bodies__Body__methodMap".
inline std::string methodTableName(std::string key) {
    for (auto at = key.find("::"); at != std::string::npos; at = key.find("::", at)) key.replace(at, 2, "__");
    return key + "__methodMap";
}

// A bundle that registers the rows' factories in their order, builds one method table per row in
// the same order and registers nothing else: no static method, no key of another bundle
// (`foreignKeys`), and the same factories again when called twice. `context` holds the bundle.
inline void expectRegistersExactly(RegisterFunction registerBundle, const EvaluatorContext& context,
                                   const std::string& generatedSource, const std::vector<ClassRow>& rows,
                                   std::initializer_list<const char*> foreignKeys) {
    const GeneratedRegistration generated = readGeneratedRegistration(generatedSource);
    std::vector<std::string> keys, tables;
    for (const ClassRow& row : rows) {
        keys.push_back(row.key);
        tables.push_back(methodTableName(row.key));
    }
    EXPECT_EQ(generated.factoryKeys, keys);
    EXPECT_EQ(generated.methodTables, tables);
    EXPECT_TRUE(generated.otherCalls.empty());
    EXPECT_TRUE(registeredStaticMethods(context, rows, {"create"}).empty());

    auto alone = registeredContext({registerBundle});
    for (const ClassRow& row : rows) EXPECT_TRUE(alone->lookup(row.key).has_value()) << row.key;
    for (const char* key : foreignKeys) EXPECT_FALSE(alone->lookup(key).has_value()) << key;
    expectRepeatedRegistrationKeepsTheFactories(registerBundle, context, rows);
}

}  // namespace Kelvo::Testing
