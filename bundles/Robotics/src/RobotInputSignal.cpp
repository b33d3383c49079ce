// Builder of robot input signals; models reach it as "Robotics::Signals::RobotInputSignal::create".

#include "Robotics/Signals/RobotInputSignal.h"

#include "Physics/Signals/Input.h"

namespace Robotics::Signals {

// A free-standing signal: no name, no owner, not initialised. The lists are taken as given; their
// lengths need not agree with each other or with any endpoint. An empty target stays empty.
std::shared_ptr<RobotInputSignal> RobotInputSignal::create(std::vector<double> angles,
                                                           std::vector<double> angular_velocities,
                                                           std::vector<double> torques,
                                                           std::shared_ptr<Physics::Signals::Input> target) {
    auto signal = std::make_shared<RobotInputSignal>();
    signal->m_target = std::move(target);
    signal->m_angles = std::move(angles);
    signal->m_angular_velocities = std::move(angular_velocities);
    signal->m_torques = std::move(torques);
    return signal;
}

}  // namespace Robotics::Signals
