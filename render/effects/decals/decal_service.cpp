#include "app/console.h"
#include "render/effects/decals/decal_defs.h"
#include "render/effects/decals/decal_mesh.h"
#include "render/effects/decals/decal_place.h"
#include "render/effects/render_effect_service.h"
#include "resources/assets/decal_chunks.h"

bool RenderEffectService::Decal_FindSet(uint32_t key, DecalSetInfo* out) {
  const DecalSet* set = ::Decal_FindSet(key);
  if (!set) return false;
  if (out) {
    out->randomRoll = set->randomRoll;
    out->variantCount = set->variantCount;
  }
  return true;
}

// The request's direction points into the surface; the projection axis is
// its opposite (collision triangles face out of their surfaces), and the
// decal is turned about it by the request's roll angle.
bool RenderEffectService::Decal_Place(const DecalRequest& request) {
  if (Vec3_LengthSq(request.direction) == 0.0f) return false;
  const DecalVariant* variant = nullptr;
  if (!Decal_PickDefinition(&variant, request)) return false;
  DecalPlacement p;
  p.variant = variant;
  p.position = Vec3_Add(Decal_Origin(), request.position);
  Matrix3_FromDirection(&p.basis, Vec3_Neg(request.direction));
  p.scale = request.size;
  p.group = request.group;
  Decal_RandomiseRotation(&p, variant, request, Matrix3_Column(p.basis, 2));
  ::Decal_Place(&p);
  if (*Decals_TraceSwitch())
    Console_PrintfNarrow("Decals: set %08x at %.2f %.2f %.2f placed %u polygons", request.set, p.position.x,
                         p.position.y, p.position.z, Decal_LastPolygonCount());
  return Decal_LastPolygonCount() > 0;
}

// ---- the render world's life cycle and its static-decal stage.
void RenderEffectService::Decals_InitGpu() { ::Decals_InitGpu(); }
void RenderEffectService::DecalNodes_Init() { ::DecalNodes_Init(); }
void RenderEffectService::DecalRenderer_Create() { DecalRenderer_Get(); }
void RenderEffectService::DecalRenderer_Draw() { ::DecalRenderer_Draw(DecalRenderer_Get()); }
void RenderEffectService::DecalDefs_Release() { ::DecalDefs_Release(); }
void RenderEffectService::Decals_Release() { ::Decals_Release(); }
void RenderEffectService::StaticDecals_DeleteAll() { Decals_DeleteStatic(); }
