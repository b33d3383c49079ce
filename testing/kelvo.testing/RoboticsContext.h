#pragma once
// An evaluator context with every bundle a robot model needs, as a host builds it: Math, Physics,
// Physics1D, Physics3D, DriveTrain and Robotics, in the order a host registers them.

#include <memory>

#include "DriveTrain/DriveTrainRegistration.h"
#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics1D/Physics1DRegistration.h"
#include "Physics3D/Physics3DRegistration.h"
#include "Robotics/RoboticsRegistration.h"
#include "kelvo.eval/EvaluatorContext.h"

namespace Kelvo::Testing {

inline std::shared_ptr<Core::EvaluatorContext> roboticsContext() {
    auto context = std::make_shared<Core::EvaluatorContext>();
    for (auto registerBundle :
         {Math_register_factories, Physics_register_factories, Physics1D_register_factories,
          Physics3D_register_factories, DriveTrain_register_factories, Robotics_register_factories})
        registerBundle(context.get());
    return context;
}

}  // namespace Kelvo::Testing
