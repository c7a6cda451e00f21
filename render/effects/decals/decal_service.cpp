/*
 * Turns effect requests into decal placements on the static world or on a skinned model, and
 * forwards the render world's decal calls to the free functions that do the work. Both placement
 * paths reject a zero direction, pick a variant, add the decal origin to the position and build a
 * basis from the reversed direction before rolling it. World decals are finished when the call
 * returns, while those on models are only queued.
 */
#include "app/console.h"
#include "resources/models/skinned_model.h"
#include "render/effects/decals/decal_defs.h"
#include "render/effects/decals/decal_mesh.h"
#include "render/effects/decals/decal_place.h"
#include "render/effects/decals/model_decal.h"
#include "render/effects/render_effect_service.h"
#include "resources/assets/decal_chunks.h"

bool RenderEffectService::Decal_FindSet(uint32_t key, DecalSetInfo* out) {
  const DecalSet* set = ::Decal_FindSet(key);
  if (!set) return false;
  // The output is optional, so a caller can just ask whether the set exists; it stays untouched
  // when the set is not found.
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
  // The roll takes its axis from the finished basis, so the basis has to be built first.
  Decal_RandomiseRotation(&p, variant, request, Matrix3_Column(p.basis, 2));
  ::Decal_Place(&p);
  if (*Decals_TraceSwitch())
    Console_PrintfNarrow("Decals: set %08x at %.2f %.2f %.2f placed %u polygons", request.set, p.position.x,
                         p.position.y, p.position.z, Decal_LastPolygonCount());
  // True only if a static triangle took a polygon, since the count leaves out instanced scenery.
  return Decal_LastPolygonCount() > 0;
}

// ---- the render world's life cycle and its static-decal stage.
void RenderEffectService::Decals_InitGpu() { ::Decals_InitGpu(); }
// The leading :: is needed in these forwarders: without it the name would find the member itself,
// which would call itself without end.
void RenderEffectService::DecalNodes_Init() { ::DecalNodes_Init(); }
void RenderEffectService::DecalRenderer_Create() { DecalRenderer_Get(); }
void RenderEffectService::DecalRenderer_Draw() { ::DecalRenderer_Draw(DecalRenderer_Get()); }
void RenderEffectService::DecalDefs_Release() { ::DecalDefs_Release(); }
void RenderEffectService::Decals_Release() { ::Decals_Release(); }
void RenderEffectService::StaticDecals_DeleteAll() { Decals_DeleteStatic(); }

// A wound on a body: the request's variant rolled about the projection axis
// (the opposite of the request's direction) and projected onto the model's
// skinned meshes on the model-decal worker.
bool RenderEffectService::Decal_PlaceOnModel(const DecalRequest& request, ObjectModel* model) {
  // This type check is what makes the static_cast to ModelInstance below valid.
  if (!model || model->ModelTypeId() != ModelInstance::kModelInstanceTypeId) return false;
  if (Vec3_LengthSq(request.direction) == 0.0f) return false;
  const DecalVariant* variant = Decal_PickModelDefinition(request);
  if (!variant || variant->materialIndex <= 0) return false;
  ModelDecalRequest r;
  r.model = static_cast<ModelInstance*>(model);
  r.variant = variant;
  r.position = Vec3_Add(Decal_Origin(), request.position);
  Matrix3_FromDirection(&r.basis, Vec3_Neg(request.direction));
  r.scale = request.size;
  ModelDecal_Roll(&r, variant, request, Matrix3_Column(r.basis, 2));
  ModelDecal* d = ModelDecal_Create(r);
  // The trace also runs for refused requests, and a model without a first skeleton is one of them,
  // hence the null test on skeletons[0].
  if (*Decals_TraceSwitch())
    Console_PrintfNarrow("Decals: set %08x on model %08x at %.2f %.2f %.2f %s", request.set,
                         r.model->skeletons[0] ? r.model->skeletons[0]->nameHash : 0u, r.position.x, r.position.y,
                         r.position.z, d ? "queued" : "refused");
  // True means the job was accepted; the projection may still find no triangle to cover.
  return d != nullptr;
}

void RenderEffectService::ModelDecalWorker_Init() { ::ModelDecalWorker_Init(); }
void RenderEffectService::ModelDecalWorker_Drain() { ::ModelDecalWorker_Drain(); }
void RenderEffectService::ModelDecals_DeleteReady() { ::ModelDecals_DeleteReady(); }
void RenderEffectService::ModelDecalWorker_Release() { ::ModelDecalWorker_Release(); }
void RenderEffectService::ModelDecals_Update() { ::ModelDecals_Update(); }
void RenderEffectService::ModelDecals_BindDrawState() { ::ModelDecals_BindDrawState(); }
void RenderEffectService::ModelDecals_DrawModel(ModelInstance* model) {
  // Only the oldest decal is handed on, as the start of the model's list; a model without decals
  // draws nothing.
  if (model && model->decalOldest) ::ModelDecals_DrawModel(model->decalOldest);
}
void RenderEffectService::ModelDecals_DetachModel(ModelInstance* model) { ::ModelDecals_DetachModel(model); }
