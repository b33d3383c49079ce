// The one hand-written hook of the generated Physics3D classes.

#include "Physics3D/System.h"

#include "Physics3D/Snapping.h"

namespace Physics3D {

// Runs after the system's fields are initialised. Only the top of a model tree (a system
// without owner) snaps; systems nested in a model leave their placement to it.
void System::onInit() {
    if (!getOwner()) snapMates(*this);
}

}  // namespace Physics3D
