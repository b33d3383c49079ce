#pragma once
// What an object is to the snapper: a mate (and of which kind), a system, a body or a body's
// kinematics. It comes from the object's dynamic type, never from its list of class names, which
// any class can hand down.

#include "kelvo.runtime/Object.h"

namespace Physics3D {

// The kinds, as bits. An object has at most one of mate, system, body and kinematics, and a mate
// at most one of hinge, prismatic and cylindrical besides: the classes are checked for it at
// compile time beside the reading.
enum SnapKind : unsigned {
    kMate = 1,
    kSystem = 2,
    kBody = 4,
    kHinge = 8,
    kPrismatic = 16,
    kCylindrical = 32,
    kKinematics = 64
};

// The kinds of the object's dynamic type (0 for none). It reads the type's chain of classes, so
// the snapper keeps the answer by dynamic type for a run.
unsigned snapKindsOf(const Kelvo::Core::Object& object);

}  // namespace Physics3D
