#pragma once
// The order in which a bundle's generated code builds its method tables and registers its
// factories, read from the generated source: an evaluator context keeps its entries unordered,
// so the order is seen only where the calls are written.

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvo::Testing {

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

}  // namespace Kelvo::Testing
