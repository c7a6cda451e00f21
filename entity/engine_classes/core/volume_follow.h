// Carrying a volume along with a physical object: every shape moved by the
// object's move since the last one (and, with its rotation, turned about
// the object), only when the object's position or rotation changed (exact
// compares, so a still object never drifts the shapes).
#pragma once
#include "entity/core/entity_globals.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class Volume;

// False (nothing moved) when the GUID is 999 or no live physical object has it.
bool EngineClass_FollowObject(Volume* volume, EntityGuid objectGuid, bool withRotation, Vec3* lastPosition,
                              Quat* lastRotation);
