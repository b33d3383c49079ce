// Builder of real input signals; models reach it as "Physics::Signals::RealInputSignal::create".

#include "Physics/Signals/RealInputSignal.h"

#include "Physics/Signals/Input.h"

namespace Physics::Signals {

// A free-standing signal: no name, no owner, not initialised; an empty target stays empty.
std::shared_ptr<RealInputSignal> RealInputSignal::create(double v, std::shared_ptr<Input> target) {
    auto signal = std::make_shared<RealInputSignal>();
    signal->m_value = v;
    signal->m_target = std::move(target);
    return signal;
}

}  // namespace Physics::Signals
