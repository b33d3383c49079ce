#include "Physics3D/Snapping.h"

#include "Physics3D/Snap.h"
#include "Physics3D/System.h"

namespace Physics3D {

// One snapper per run, dropped with everything it collected.
void snapMates(System& system) {
    Snap snapper;
    snapper.snap(&system);
}

}  // namespace Physics3D
