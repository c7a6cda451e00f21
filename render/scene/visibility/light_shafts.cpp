/*
 * Draws the light shafts that survive culling and builds the cone mesh for them. One file-wide
 * tree holds the pool's shafts by their bounds. Each frame the tree is brought up to date first,
 * then culled, and the cull calls back into the draw for the leaves it accepts. Those draws
 * therefore fall between the renderer's begin and end calls.
 */
#include "render/scene/visibility/light_shafts.h"

#include <cmath>

#include "animation/services/camera_service.h"
#include "foundation/containers/id_pool.h"
#include "foundation/time/clock.h"
#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_object.h"
#include "render/scene/scene_switches.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_glows.h"

namespace {

VisTree g_shaftTree;

Aabb ShaftBoxOf(const void* entry) { return static_cast<const LightShaftObject*>(entry)->bounds; }
void DrawLeaf(void* entry, void*) { LightShaftObject_DrawVisible(static_cast<LightShaftObject*>(entry)); }

}  // namespace

VisTree* LightShaftTree_Get() { return &g_shaftTree; }
void LightShaftTree_Release() { VisTree_Release(&g_shaftTree); }
void LightShaftTree_Build() { VisTree_Build(&g_shaftTree, LightShaft_Pool(), &ShaftBoxOf); }
void LightShaftTree_Refit() { VisTree_Refit(&g_shaftTree, &ShaftBoxOf); }
void LightShaftTree_Cull() { VisTree_Cull(&g_shaftTree, FrameClock_Get().frameCounter, &DrawLeaf, nullptr); }

void LightShaftObject_DrawVisible(LightShaftObject* s) {
  // A disabled shaft also loses its flare, even if the flare itself is enabled.
  if (!s->enabled) return;
  if (s->ownerLink) s->ownerLink->ApplyTint(s);
  RenderEffectsGlows* effects = RenderEffectsGlows_Get();
  effects->LightShaft_Draw(s);
  if (s->flare.enabled) effects->LensFlare_Submit(&s->flare, Vec3_Add(s->position, s->flare.offset));
}

void LightShafts_RenderFrame() {
  // With the switch off the stale mark stays set, so the first frame after switching on still
  // rebuilds.
  if (!RenderSwitches[kSwitchLightShafts]) return;
  if (LightShafts_VisibilityStale()) {
    // Must precede the frame pass, which takes the tree with this flag.
    g_shaftTree.rebuild = true;
    LightShafts_ClearVisibilityStale();
  }
  VisTree_FramePass(&g_shaftTree, LightShaft_Pool(), &ShaftBoxOf, FrameClock_Get().frameCounter);
  RenderEffectsGlows* effects = RenderEffectsGlows_Get();
  effects->LightShaft_BeginFrame();
  LightShaftTree_Cull();
  if (!RenderDevice_Get()->ready) return;
  Render_BindShaderResource(kGpuStagePixel, 10, nullptr);
  effects->LightShaft_EndFrame();
}

void LightShafts_EmptyPool() {
  LightShaft_FreeBlocks(nullptr);
  // The leaves refer to pool entries, so the tree must not be used once these are gone.
  LightShaftTree_Release();
}

void LightShafts_FreePool() {
  LightShafts_DestroyPool();
  LightShaftTree_Release();
}

void LightShaft_BuildConeMesh(uint32_t segments, uint32_t rings, std::vector<float>* out) {
  out->clear();
  if (segments == 0 || rings == 0) return;
  const float pi = 3.14159265f;
  const float S = float(segments), N = float(rings);
  // With 4 segments and 2 rings: 2 * 2 * 6 = 24 vertices, 168 floats.
  out->reserve(uint64_t(rings) * 2 * (segments + 2) * kLightShaftConeVertexFloats);
  auto vertex = [out](float angle, float u, float t) {
    const float v[kLightShaftConeVertexFloats] = {std::sin(angle), std::cos(angle), 0.0f, u, t, 1.0f - t, t};
    out->insert(out->end(), v, v + kLightShaftConeVertexFloats);
  };
  for (uint32_t i = 0; i < rings; ++i) {
    const bool odd = (i & 1) != 0;
    const float t0 = float(i) / N, t1 = float(i + 1) / N;
    for (uint32_t j = 0; j <= segments; ++j) {
      // The last step closes the ring with the angle of the first.
      const float a = 2.0f * pi * float(j == segments ? 0 : j) / S;
      const float u = float(j) / S;
      // Neighbouring bands must meet at equal angles. With 4 segments, an even band's upper edge
      // lies at 45, 135... degrees, and the odd band above starts its lower edge at -45, 45...
      const float lowAngle = odd ? a - pi / S : a, lowU = odd ? u - 1.0f / (2.0f * S) : u;
      const float highAngle = odd ? a : a + pi / S, highU = odd ? u : u + 1.0f / (2.0f * S);
      vertex(lowAngle, lowU, t0);
      // The repeated vertices give zero-area triangles between bands, and keep each band's count
      // even so the strip's winding holds.
      if (j == 0) vertex(lowAngle, lowU, t0);
      vertex(highAngle, highU, t1);
      if (j == segments) vertex(highAngle, highU, t1);
    }
  }
}
