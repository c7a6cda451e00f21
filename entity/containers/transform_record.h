// A container part's place and motion: position, rotation and the two
// velocities (a moving spawn's start, a component's remembered transform).
#pragma once
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

struct TransformRecord {
  Vec3 position;
  Quat rotation;
  Vec3 linearVelocity;
  Vec3 angularVelocity;
};
static_assert(sizeof(TransformRecord) == 52);
