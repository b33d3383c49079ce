// Builder of real output signals; models reach it as "Physics::Signals::RealOutputSignal::create".

#include "Physics/Signals/RealOutputSignal.h"

#include "Physics/Signals/Output.h"

namespace Physics::Signals {

// A free-standing signal: no name, no owner, not initialised; an empty source stays empty.
std::shared_ptr<RealOutputSignal> RealOutputSignal::create(double v, std::shared_ptr<Output> source) {
    auto signal = std::make_shared<RealOutputSignal>();
    signal->m_value = v;
    signal->m_source = std::move(source);
    return signal;
}

}  // namespace Physics::Signals
