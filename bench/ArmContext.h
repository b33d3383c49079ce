#pragma once
// The evaluator context a host builds for the example's six-axis arm: every bundle the arm's model
// uses registered, as examples/main.cpp does.

#include <memory>

#include "DriveTrain/DriveTrainRegistration.h"
#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics1D/Physics1DRegistration.h"
#include "Physics3D/Physics3DRegistration.h"
#include "Robotics/RoboticsRegistration.h"
#include "kelvo.eval/EvaluatorContext.h"

namespace Kelvo::Bench {

inline std::shared_ptr<Core::EvaluatorContext> armContext() {
    auto context = std::make_shared<Core::EvaluatorContext>();
    for (auto registerBundle : {Math_register_factories, Physics_register_factories, Physics1D_register_factories,
                                Physics3D_register_factories, DriveTrain_register_factories,
                                Robotics_register_factories})
        registerBundle(context.get());
    return context;
}

}  // namespace Kelvo::Bench
