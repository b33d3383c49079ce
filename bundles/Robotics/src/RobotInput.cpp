// Routing of a robot's commanded joint values to its joint-level input endpoints; models and
// programs reach it as the method "process" of a robot input.

#include "Robotics/Signals/RobotInput.h"

#include <spdlog/spdlog.h>

#include "DriveTrain/TorqueMotorInput.h"
#include "Physics/Signals/RealInputSignal.h"
#include "Physics1D/Signals/RotationalVelocityMotor1DVelocityInput.h"
#include "Physics3D/Signals/TorsionSpringAngleInput.h"
#include "Robotics/Signals/RobotInputSignal.h"

namespace Robotics::Signals {

namespace {

// One real input signal per target, carrying the value at the target's position, when there are
// as many values as targets; nothing otherwise. An empty target gives a signal without target.
template <typename Target>
bool routeByPosition(const std::vector<double>& values, const std::vector<std::shared_ptr<Target>>& targets,
                     std::vector<std::shared_ptr<Physics::Signals::InputSignal>>& routed) {
    if (values.size() != targets.size()) return false;
    for (std::size_t i = 0; i < targets.size(); ++i)
        routed.push_back(Physics::Signals::RealInputSignal::create(values[i], targets[i]));
    return true;
}

}  // namespace

// Angles, then angular velocities, then torques, each in target order. A kind whose count differs
// from its targets' is left out with a warning; the others are still routed.
std::vector<std::shared_ptr<Physics::Signals::InputSignal>> RobotInput::process(
    std::shared_ptr<Physics::Signals::InputSignal> signal) const {
    std::vector<std::shared_ptr<Physics::Signals::InputSignal>> routed;
    const auto robotSignal = std::dynamic_pointer_cast<RobotInputSignal>(signal);
    if (!robotSignal) return routed;

    const std::vector<double> angles = robotSignal->angles();
    if (!routeByPosition(angles, m_angle_targets, routed))
        SPDLOG_WARN("RobotInputSignal contained {} angles, but target requires {} - will not propagate Angle signals!",
                    angles.size(), m_angle_targets.size());

    const std::vector<double> angularVelocities = robotSignal->angular_velocities();
    if (!routeByPosition(angularVelocities, m_angular_velocity_targets, routed))
        SPDLOG_WARN(
            "RobotInputSignal contained {} angular velocities, but target requires {} - will not propagate "
            "AngularVelocity signals!",
            angularVelocities.size(), m_angular_velocity_targets.size());

    const std::vector<double> torques = robotSignal->torques();
    if (!routeByPosition(torques, m_torque_targets, routed))
        SPDLOG_WARN(
            "RobotInputSignal contained {} torques, but target requires {} - will not propagate Torque signals!",
            torques.size(), m_torque_targets.size());
    return routed;
}

}  // namespace Robotics::Signals
