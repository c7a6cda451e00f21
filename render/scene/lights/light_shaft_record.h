// Light-shaft entries: cones of scattered light placed by light-shaft
// entities, dynamic lights and container blocks. Each shaft is an entry of
// an id pool of 16-entry blocks (the entries are constructed with their
// block and destroyed with it); the scene renderer keeps a bounding-volume
// tree over their world boxes (render/scene/visibility/light_shafts.h) and
// rebuilds it after every change of the set of ids. An entry's pointer stays
// valid until its id is removed.
//
//   int32_t id = LightShaft_AllocObject();        // -1: no block could be made
//   LightShaftObject* s = LightShaft_GetObject(id);
//   LightShaftObject_SetDefaults(s);
//   s->id = id;
//   LightShafts_MarkChanged();
//   ... write the fields ...; VisObject_UpdateBounds(s);
//   LightShaft_RemoveObject(s);                    // frees s->id
//
// Main thread only.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "render/scene/lights/anamorphic_flare.h"

struct IdPool;
struct IdPoolNode;
class VisTintListener;

constexpr uint32_t kLightShaftBlockSize = 16;

struct LightShaftObject {
  int32_t id = -1;  // written by the allocating owner
  Vec3 position{0, 0, 0};                 // the apex
  Vec3 previousPosition{0, 0, 0};         // where a moving owner had it before its last move
  Matrix3 rotation = Matrix3_Identity();  // the cone's local frame; it runs along local z
  float nearRadius = 0.0f, farRadius = 2.5f;
  float nearDistance = 0.0f, farDistance = 10.0f;
  float nearColour[4] = {1, 1, 1, 1};  // the shaft colour
  float farColour[4] = {0, 0, 0, 1};   // the second colour
  int32_t textureSlot[2] = {-1, -1};
  float textureTiling[2] = {1.0f, 1.0f};
  float textureScroll[2] = {0.0f, 0.0f};  // per second
  float fadeOutStart = 150.0f, fadeOutRange = 10.0f;
  float fadeInDistance = 0.0f, fadeInRange = 10.0f;
  Aabb bounds = Aabb_Empty();  // the world box, written by VisObject_UpdateBounds
  int32_t glowTextureSlot = -1;
  float glowWidth = 3.0f;   // the glow radius; widens the world box
  float glowFacing = 0.6f;  // the glow threshold
  float glowHeight = 2.0f;  // the glow length; lengthens the world box
  float glowColour[4] = {1, 1, 1, 1};
  AnamorphicFlare flare;  // on while its first word is non-zero
  int32_t flareTextureSlot = -1;
  bool enabled = true;  // "shown": false keeps the entry in the tree but draws nothing
  float colourScale[4] = {1, 1, 1, 1};  // the channel multipliers
  VisTintListener* ownerLink = nullptr;  // told each frame the shaft is visible
};

// The pool (made on first use; the engine's first phase makes it).
IdPool* LightShaft_Pool();
void LightShafts_CreatePool();
// A free id (the first block with room, else a new block at the lowest free
// base), -1 when no block can be made. The owner then sets the defaults,
// stores the id and marks the pool changed.
int32_t LightShaft_AllocObject();
// Null for -1 and ids not allocated.
LightShaftObject* LightShaft_GetObject(int32_t id);
// Nothing for null; frees the entry's id (unless -1) and marks the pool
// changed. The owner forgets the entry.
void LightShaft_RemoveObject(LightShaftObject* entry);
// The entry made with its block: the flare block's words cleared, then the
// defaults. Destruct frees the flare block's buffer.
void LightShaftObject_Construct(LightShaftObject* entry);
void LightShaftObject_SetDefaults(LightShaftObject* entry);
void LightShaftObject_Destruct(LightShaftObject* entry);
// Destroys every entry of the chain of blocks from `node` and frees the
// blocks (engine shutdown and reset; null: the whole pool).
void LightShaft_FreeBlocks(IdPoolNode* node);
// Frees every block and the pool object.
void LightShafts_DestroyPool();

// The tree's rebuild flag: raised by every change of the set of ids, read
// and cleared by the scene renderer's pass.
void LightShafts_MarkChanged();
bool LightShafts_VisibilityStale();
void LightShafts_ClearVisibilityStale();

// Recomputes the world box: the local box over the near ring (radius
// max(near radius, glow radius) at the near distance) and the far ring (far
// radius at max(far distance, glow length)), turned by the rotation and
// moved to the position. Owners call it after moving or resizing the shaft.
void VisObject_UpdateBounds(LightShaftObject* entry);
