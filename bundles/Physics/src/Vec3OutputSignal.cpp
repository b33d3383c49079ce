// Builder of vector output signals; models reach it as "Physics::Signals::Vec3OutputSignal::create".

#include "Physics/Signals/Vec3OutputSignal.h"

#include "Math/Vec3.h"
#include "Physics/Signals/Output.h"

namespace Physics::Signals {

// The signal shares the caller's vector (no copy), so later changes to it show in the signal.
// Empty arguments leave their fields empty.
std::shared_ptr<Vec3OutputSignal> Vec3OutputSignal::create(std::shared_ptr<Math::Vec3> vec3,
                                                           std::shared_ptr<Output> source) {
    auto signal = std::make_shared<Vec3OutputSignal>();
    signal->m_value = std::move(vec3);
    signal->m_source = std::move(source);
    return signal;
}

}  // namespace Physics::Signals
