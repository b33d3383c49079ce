#pragma once
// What both Simulation tests use: the registration entry points, as a host declares them, and
// lists of typed objects as plain object lists, to compare them with the objects a test made.

#include <memory>
#include <vector>

#include "kelvo.runtime/Object.h"

#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics3D/Physics3DRegistration.h"
#include "Simulation/SimulationRegistration.h"

namespace Kelvo::Testing {

template <typename T>
Core::ObjectList asObjects(const std::vector<std::shared_ptr<T>>& list) {
    return Core::ObjectList(list.begin(), list.end());
}

}  // namespace Kelvo::Testing
