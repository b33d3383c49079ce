// Builder of robot output signals; models reach it as "Robotics::Signals::RobotOutputSignal::create".

#include "Robotics/Signals/RobotOutputSignal.h"

#include "Physics/Signals/Output.h"
#include "Physics/Signals/RealOutputSignal.h"

namespace Robotics::Signals {

namespace {

// The values of the signals, in order; an empty entry has no value and is passed over.
std::vector<double> valuesOf(const std::vector<std::shared_ptr<Physics::Signals::RealOutputSignal>>& signals) {
    std::vector<double> values;
    values.reserve(signals.size());
    for (const auto& signal : signals)
        if (signal) values.push_back(signal->value());
    return values;
}

}  // namespace

// A free-standing signal: no name, no owner, not initialised; an empty source stays empty.
std::shared_ptr<RobotOutputSignal> RobotOutputSignal::create(
    std::vector<std::shared_ptr<Physics::Signals::RealOutputSignal>> source_angle_signals,
    std::vector<std::shared_ptr<Physics::Signals::RealOutputSignal>> source_angular_velocity_signals,
    std::shared_ptr<Physics::Signals::Output> source) {
    auto signal = std::make_shared<RobotOutputSignal>();
    signal->m_source = std::move(source);
    signal->m_angles = valuesOf(source_angle_signals);
    signal->m_angular_velocities = valuesOf(source_angular_velocity_signals);
    return signal;
}

}  // namespace Robotics::Signals
