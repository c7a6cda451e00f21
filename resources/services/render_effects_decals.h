// Decals placed by the game: decal sets, placing on the world and on a
// body's model, and parts broken off a model; the effect module answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "resources/services/render_service.h"

class RenderEffectsDecals {
 public:
  virtual ~RenderEffectsDecals() = default;
  // Decals: the set of a key (false: none), the decal system's origin, and
  // a placement (its definition picked, turned and placed on the world or a
  // model); false when nothing was placed.
  virtual bool Decal_FindSet(uint32_t /*key*/, DecalSetInfo* /*out*/) { return false; }
  virtual Vec3 Decal_Origin() { return Vec3{0, 0, 0}; }
  virtual bool Decal_Place(const DecalRequest& /*request*/) { return false; }
  // ---- wounds on a body's model: a decal placed on the model a ray hit
  // (false: not placed), and a part of the model broken off by its index
  // (-1: every part).
  virtual bool Decal_PlaceOnModel(const DecalRequest& /*request*/, ObjectModel* /*model*/) { return false; }
  virtual void Model_BreakOffPart(ObjectModel* /*model*/, int32_t /*part*/) {}
};

RenderEffectsDecals* RenderEffectsDecals_Get();
void RenderEffectsDecals_Install(RenderEffectsDecals* service);
