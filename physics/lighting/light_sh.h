// LightSh: the small directional lighting term of lit objects, four floats
// per colour channel in the order red (constant, x, y, z), green (...),
// blue (...). A light of colour (r, g, b) arriving from unit direction
// (x, y, z) adds r (1, x, y, z) to the red four, and so on.
#pragma once

#include "foundation/math/vec.h"

struct LightSh {
  float v[12];
};

void LightSh_Clear(LightSh* sh);
// a += b.
void LightSh_Add(LightSh* a, const LightSh& b);
// Adds colour (r, g, b) arriving from the direction.
void LightSh_AddLight(LightSh* sh, const float rgb[3], const Vec3& direction);
// Constant terms x 4/17, direction terms x 8/17.
void LightSh_ApplyLobe(LightSh* sh);
void LightSh_Scale(LightSh* sh, float factor);
