// The light-shaft render records: what the light-shaft renderer draws, one
// record per placed shaft, written by the shaft's runtime object (and taken
// over by a dynamic light that drives it). Records live in an id pool that
// grows by blocks up to a fixed number; a pointer stays valid until its
// release.
//
//   int32_t id = LightShaftRecord_Alloc();       // -1: the pool is full
//   LightShaftRecord* r = LightShaftRecord_Get(id);
//   LightShaftRecord_Init(r);
//   ... write the fields ...; VisObject_UpdateBounds(r);
//   LightShaftRecord_Release(&id);               // id -1 again
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "render/scene/lights/anamorphic_flare.h"

constexpr uint32_t kLightShaftRecordBlock = 32;
constexpr uint32_t kLightShaftRecordCapacity = 1024;

struct LightShaftRecord {
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();  // the shaft runs along its third column
  float nearRadius = 1.0f, farRadius = 2.0f;
  float nearDistance = 0.0f, farDistance = 5.0f;
  float nearColour[4] = {1, 1, 1, 1};
  float farColour[4] = {0, 0, 0, 1};
  int32_t textureSlot[2] = {-1, -1};
  float textureTiling[2] = {1.0f, 1.0f};
  float textureScroll[2] = {0.0f, 0.0f};
  float fadeOutStart = 100.0f, fadeOutRange = 50.0f;
  float fadeInDistance = 0.0f, fadeInRange = 10.0f;
  int32_t glowTextureSlot = -1;
  float glowWidth = 3.0f, glowFacing = 0.6f, glowHeight = 2.0f;
  float glowColour[4] = {1, 1, 1, 1};
  AnamorphicFlare flare;
  int32_t flareTextureSlot = -1;
  bool enabled = true;
  float colourScale[4] = {1, 1, 1, 1};
  Aabb bounds = Aabb_Empty();
};

// A free record's id, or -1 when every record is taken.
int32_t LightShaftRecord_Alloc();
// Null for an id that is not allocated.
LightShaftRecord* LightShaftRecord_Get(int32_t id);
// The defaults: enabled, colour scales 1, the flare's defaults.
void LightShaftRecord_Init(LightShaftRecord* record);
// Frees the id (the slot becomes -1) and asks for the shafts' visibility
// data to be rebuilt; nothing for -1.
void LightShaftRecord_Release(int32_t* id);
uint32_t LightShaftRecord_Count();
// The visibility rebuild request a release raises; the renderer clears it.
bool LightShafts_VisibilityStale();
void LightShafts_ClearVisibilityStale();
// Frees every record (level end, tests).
void LightShaftRecords_Clear();

// The world bounds of the cone: both end discs along the shaft's axis.
void VisObject_UpdateBounds(LightShaftRecord* record);
