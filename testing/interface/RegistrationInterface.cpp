// The bundles' registration entry points: one unmangled function per bundle, taking the host's
// evaluator context as an untyped pointer and returning nothing.

#include <type_traits>

#include "DriveTrain/DriveTrainRegistration.h"
#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics1D/Physics1DRegistration.h"
#include "Physics3D/Physics3DRegistration.h"
#include "Robotics/RoboticsRegistration.h"
#include "Simulation/SimulationRegistration.h"

namespace Kelvo::Interface {
namespace {

extern "C" using EntryPoint = void(void*);

static_assert(std::is_same_v<decltype(Math_register_factories), EntryPoint>);
static_assert(std::is_same_v<decltype(Physics_register_factories), EntryPoint>);
static_assert(std::is_same_v<decltype(Physics3D_register_factories), EntryPoint>);
static_assert(std::is_same_v<decltype(Physics1D_register_factories), EntryPoint>);
static_assert(std::is_same_v<decltype(DriveTrain_register_factories), EntryPoint>);
static_assert(std::is_same_v<decltype(Robotics_register_factories), EntryPoint>);
static_assert(std::is_same_v<decltype(Simulation_register_factories), EntryPoint>);

}  // namespace
}  // namespace Kelvo::Interface
