#pragma once
// How snapping's trace lines name objects and frames. The names are read only when a line is
// written, and whatever is missing (object, owner, name) prints as "<none>".

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "Physics3D/SnapFrame.h"
#include "kelvo.runtime/Object.h"

// An object's name.
struct ObjectName {
    const Kelvo::Core::Object* object;
};

// A frame's name: that of the owner of its model transform (the body's kinematics, the system).
struct FrameName {
    const SnapFrame* frame;
};

template <>
struct fmt::formatter<ObjectName> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const ObjectName& name, Context& context) const {
        const std::string text = name.object ? name.object->getName() : std::string();
        return fmt::formatter<std::string_view>::format(text.empty() ? std::string_view("<none>") : text, context);
    }
};

template <>
struct fmt::formatter<FrameName> : fmt::formatter<ObjectName> {
    template <typename Context>
    auto format(const FrameName& name, Context& context) const {
        Kelvo::Core::ObjectPtr owner;
        if (name.frame && name.frame->getTransform()) owner = name.frame->getTransform()->getOwner();
        return fmt::formatter<ObjectName>::format(ObjectName{owner.get()}, context);
    }
};
