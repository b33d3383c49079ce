#pragma once
// How snapping's trace lines name objects and frames. The names are read only when a line is
// written, and whatever is missing (object, owner, name) prints as "<none>".

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "Physics3D/SnapFrame.h"
#include "kelvo.runtime/Object.h"

namespace Physics3D {

// An object's name.
struct ObjectName {
    const Kelvo::Core::Object* object;
};

// A frame's name: that of the owner of its model transform (the body's kinematics, the system).
struct FrameName {
    const SnapFrame* frame;
};

}  // namespace Physics3D

template <>
struct fmt::formatter<Physics3D::ObjectName> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const Physics3D::ObjectName& name, Context& context) const {
        const std::string text = name.object ? name.object->getName() : std::string();
        return fmt::formatter<std::string_view>::format(text.empty() ? std::string_view("<none>") : text, context);
    }
};

template <>
struct fmt::formatter<Physics3D::FrameName> : fmt::formatter<Physics3D::ObjectName> {
    template <typename Context>
    auto format(const Physics3D::FrameName& name, Context& context) const {
        Kelvo::Core::ObjectPtr owner;
        if (name.frame && name.frame->getTransform()) owner = name.frame->getTransform()->getOwner();
        return fmt::formatter<Physics3D::ObjectName>::format(Physics3D::ObjectName{owner.get()}, context);
    }
};
