// Gathering of joint-level output signals into one robot output signal; models and programs
// reach it as the method "process" of a robot output.

#include "Robotics/Signals/RobotOutput.h"

#include <string>

#include "Physics/Signals/RealOutputSignal.h"
#include "Physics3D/Signals/HingeAngleOutput.h"
#include "Physics3D/Signals/HingeAngularVelocityOutput.h"
#include "Robotics/Signals/RobotOutputSignal.h"

namespace Robotics::Signals {

namespace {

using RealSignals = std::vector<std::shared_ptr<Physics::Signals::RealOutputSignal>>;

// For each source in order, every real signal whose source bears that source's name, in signal
// order. Names, not identities, pair them, so a source without signal adds nothing and later
// values move up. An empty source entry names nothing; an empty signal, one without source and
// one that carries no real value are passed over.
template <typename Source>
RealSignals gatherByName(const std::vector<std::shared_ptr<Source>>& sources,
                         const std::vector<std::shared_ptr<Physics::Signals::OutputSignal>>& signals) {
    RealSignals gathered;
    for (const auto& source : sources) {
        if (!source) continue;
        const std::string name = source->getName();
        for (const auto& signal : signals) {
            const auto signalSource = signal ? signal->source() : nullptr;
            if (!signalSource || signalSource->getName() != name) continue;
            if (auto real = std::dynamic_pointer_cast<Physics::Signals::RealOutputSignal>(signal))
                gathered.push_back(std::move(real));
        }
    }
    return gathered;
}

}  // namespace

// The result's source is the given output, not this endpoint.
std::shared_ptr<Physics::Signals::OutputSignal> RobotOutput::process(
    std::shared_ptr<Physics::Signals::Output> output,
    std::vector<std::shared_ptr<Physics::Signals::OutputSignal>> signals) const {
    return RobotOutputSignal::create(gatherByName(m_angle_sources, signals),
                                     gatherByName(m_angular_velocity_sources, signals), std::move(output));
}

}  // namespace Robotics::Signals
