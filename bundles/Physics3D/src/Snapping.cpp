#include "Physics3D/Snapping.h"

#include "Physics3D/System.h"

namespace Physics3D {

// The solver is not written yet: until it is, initialising a top-level system moves nothing.
void snapMates(System& /*system*/) {}

}  // namespace Physics3D
