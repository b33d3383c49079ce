#pragma once
// Mate snapping: placing bodies and subsystems so that the connectors of each mate line up.

namespace Physics3D {

class System;

// Moves the bodies and subsystems beneath a top-level system so that each mate's connectors line up.
void snapMates(System& system);

}  // namespace Physics3D
