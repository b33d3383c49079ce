#pragma once
// What the fuzz targets share: a quiet default logger that still formats every message, an
// evaluator context with every bundle registered, the names every bundle registers, and dynamic
// values drawn from the input.

#include <fuzzer/FuzzedDataProvider.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.runtime/Object.h"

#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics3D/Physics3DRegistration.h"
#include "Physics1D/Physics1DRegistration.h"
#include "DriveTrain/DriveTrainRegistration.h"
#include "Robotics/RoboticsRegistration.h"
#include "Simulation/SimulationRegistration.h"

// Beside each bundle's registration list, from the class generator.
#include "DriveTrainRegisteredNames.h"
#include "MathRegisteredNames.h"
#include "Physics1DRegisteredNames.h"
#include "Physics3DRegisteredNames.h"
#include "PhysicsRegisteredNames.h"
#include "RoboticsRegisteredNames.h"
#include "SimulationRegisteredNames.h"

namespace Kelvo::Fuzzing {

using Core::Any;
using Core::ObjectPtr;

// Messages are formatted at every level, as a host's logger would, and then dropped.
inline void quietLogger() {
    auto logger = std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(logger);
}

// Every bundle registered, in dependency order; made once per process, at the first input.
inline std::shared_ptr<Core::EvaluatorContext> allBundles() {
    static const std::shared_ptr<Core::EvaluatorContext> context = [] {
        auto made = std::make_shared<Core::EvaluatorContext>();
        for (auto registerBundle : {Math_register_factories, Physics_register_factories, Physics3D_register_factories,
                                    Physics1D_register_factories, DriveTrain_register_factories,
                                    Robotics_register_factories, Simulation_register_factories})
            registerBundle(made.get());
        return made;
    }();
    return context;
}

// The arrays of names, one after the other, in one array.
template <std::size_t... N>
constexpr std::array<const char*, (N + ... + 0)> joinNames(const std::array<const char*, N>&... parts) {
    std::array<const char*, (N + ... + 0)> all{};
    std::size_t at = 0;
    auto append = [&](const auto& part) {
        for (const char* name : part) all[at++] = name;
    };
    (append(parts), ...);
    return all;
}

// What the bundles register, for the targets to call by name. A kind of name that no bundle
// registers would leave the targets unable to reach it: it stops the build instead.
template <typename... Bundle>
struct EveryBundle {
    static constexpr auto factories = joinNames(Bundle::factories...);
    static constexpr auto staticMethods = joinNames(Bundle::staticMethods...);
    static constexpr auto operators = joinNames(Bundle::operators...);
    static constexpr auto methods = joinNames(Bundle::methods...);
    static_assert(!factories.empty() && !staticMethods.empty() && !operators.empty() && !methods.empty(),
                  "a kind of name that no bundle registers: the fuzz targets would never reach it");
};
using Registered = EveryBundle<Kelvo::Registered::Math, Kelvo::Registered::Physics, Kelvo::Registered::Physics3D,
                               Kelvo::Registered::Physics1D, Kelvo::Registered::DriveTrain, Kelvo::Registered::Robotics,
                               Kelvo::Registered::Simulation>;
inline constexpr auto kFactoryKeys = Registered::factories;
inline constexpr auto kStaticMethodKeys = Registered::staticMethods;
inline constexpr auto kOperatorKeys = Registered::operators;
inline constexpr auto kMethodNames = Registered::methods;

// A model may store an object into a member of its own graph (`a = this`): shared members then
// form a cycle, which is the model's and not a leak of the system's. Every member that holds an
// object or a list is emptied across the whole reachable graph, so that the input's graph is freed.
inline void cutObjectLinks(const ObjectPtr& root) {
    std::vector<ObjectPtr> reached{root};
    std::unordered_set<const Core::Object*> seen{root.get()};
    std::vector<const Any*> pending;
    auto visit = [&](const Any& value) { pending.push_back(&value); };
    std::vector<Core::EntryList> entriesOf;
    for (std::size_t next = 0; next < reached.size(); ++next) {
        entriesOf.emplace_back();
        reached[next]->extractEntriesTo(entriesOf.back());
        for (const auto& entry : entriesOf.back()) visit(entry.second);
        while (!pending.empty()) {
            const Any* value = pending.back();
            pending.pop_back();
            if (value->isArray()) {
                for (const Any& item : value->asArray()) visit(item);
            } else if (ObjectPtr object = value->isObject() ? value->asObject() : nullptr) {
                if (seen.insert(object.get()).second) reached.push_back(object);
            }
        }
    }
    for (std::size_t i = 0; i < reached.size(); ++i)
        for (const auto& entry : entriesOf[i]) {
            if (!entry.second.isObject() && !entry.second.isArray()) continue;
            try {
                reached[i]->setDynamic(entry.first, Any());
            } catch (const std::exception&) {  // a typed list refuses Undefined: an empty list then
                try {
                    reached[i]->setDynamic(entry.first, Any(std::vector<Any>{}));
                } catch (const std::exception&) {
                }
            }
        }
}

template <typename T, std::size_t N>
const T& pickFrom(FuzzedDataProvider& input, const T (&choices)[N]) {
    return choices[input.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

template <typename T, std::size_t N>
const T& pickFrom(FuzzedDataProvider& input, const std::array<T, N>& choices) {
    static_assert(N > 0, "a choice among nothing");
    return choices[input.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

template <typename T>
const T* pickFrom(FuzzedDataProvider& input, const std::vector<T>& choices) {
    if (choices.empty()) return nullptr;
    return &choices[input.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1)];
}

// Finite reals with the edges a model may hold: zeros, the smallest and the largest.
inline double finiteReal(FuzzedDataProvider& input) {
    static const double edges[] = {0.0,
                                   -0.0,
                                   1.0,
                                   -1.0,
                                   0.5,
                                   std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::lowest()};
    return input.ConsumeBool() ? pickFrom(input, edges) : input.ConsumeFloatingPoint<double>();
}

// Any real: finite ones, infinities and NaN.
inline double anyReal(FuzzedDataProvider& input) {
    static const double edges[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    return input.ConsumeIntegralInRange(0, 7) == 0 ? pickFrom(input, edges) : finiteReal(input);
}

// A dynamic value of any kind; objects come from `objects` (an empty pointer among them too).
inline Any anyValue(FuzzedDataProvider& input, const std::vector<ObjectPtr>& objects, int depth = 0) {
    switch (input.ConsumeIntegralInRange(0, 6)) {
        case 0: return Any(input.ConsumeIntegral<std::int64_t>());
        case 1: return Any(anyReal(input));
        case 2: return Any(input.ConsumeBool());
        case 3: return Any(input.ConsumeRandomLengthString(16));
        case 4: {
            const ObjectPtr* object = pickFrom(input, objects);
            return Any(object ? ObjectPtr(*object) : ObjectPtr());
        }
        case 5: {
            std::vector<Any> elements;
            if (depth < 3) {
                const int count = input.ConsumeIntegralInRange(0, 5);
                for (int i = 0; i < count; ++i) elements.push_back(anyValue(input, objects, depth + 1));
            }
            return Any(std::move(elements));
        }
        default: return Any();
    }
}

inline std::vector<Any> anyArguments(FuzzedDataProvider& input, const std::vector<ObjectPtr>& objects) {
    std::vector<Any> args;
    const int count = input.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < count; ++i) args.push_back(anyValue(input, objects));
    return args;
}

}  // namespace Kelvo::Fuzzing

// libFuzzer's set-up hook; each target is one source file, which includes this header.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Kelvo::Fuzzing::quietLogger();
    return 0;
}
