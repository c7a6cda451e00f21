// Installation of the engine's behaviour-tree node classes: their
// definition makers and runtime classes go into bt_core's factory tables.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

// The registrations alone (tests, fuzz targets); a class registered already
// keeps its first maker.
void AIBehaviour_RegisterClasses();
void AIBehaviour_Install();
// The waypoint considerations' search Install puts in place: the nearest
// waypoint the default filter accepts (false when none).
bool AIBehaviour_NearestWaypoint(const Vec3& point, uint32_t* outIndex);

class BTLeafCommands;
// The leaves' commands Install puts in place: the instance's own animation
// request and teleport.
BTLeafCommands* AIBehaviour_LeafCommands();
