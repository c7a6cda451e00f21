/*
 * Builds an object's lighting from tree lights, the sun and baked ambient, all summed as
 * twelve-float LightSh terms. LitObject_ComputeLighting returns one total to its caller, while
 * LitObject_UpdateShaderLighting keeps ambient apart from the rest and writes to a single shared
 * constants block, which holds just the latest result. Both reuse the ambient term and the sun
 * ray's outcome cached in the object, so its flags must be cleared when it moves.
 */
#include "physics/lighting/lighting.h"

#include <cstring>
#include <new>

#include "foundation/memory/heap.h"
#include "physics/geometry/ray_query.h"
#include "physics/lighting/ambient_probes.h"
#include "render/scene/lights/light_volume.h"
#include "physics/world/world_collision.h"

namespace {
LightingConstants g_lightingConstants;

void LightingAddSun(LitObject* obj, LightSh* out) {
  const Light* sun = Lighting_Sun();
  if (!sun) return;
  const Vec3 toSun = Vec3_Neg(Light_Forward(*sun));
  if (!(obj->flags & kLitSunTested)) {
    RayQuery q{};
    // Starting 0.05 units towards the sun keeps surfaces at the object's own position from
    // blocking the ray.
    q.origin = Vec3_Add(obj->position, Vec3_Scale(toSun, 0.05f));
    q.direction = toSun;
    q.maxDistance = kRayUnbounded;
    q.flags = 0;
    q.excludeMask = 8;
    q.includeMask = -1;
    q.ignoreGuid = 0;
    RayHit hit;
    RayHit_Reset(&hit, q);
    const bool blocked = WorldCollision_RayCast(q, &hit);
    // The visible bit is dropped before it is set again, since the owner clears only the tested
    // bit: flags 0x3 become 0x5 when blocked and 0x7 when clear.
    obj->flags = (obj->flags & ~kLitSunVisible) | kLitSunTested | (blocked ? 0u : kLitSunVisible);
  }
  if (!(obj->flags & kLitSunVisible)) return;
  // The sun gets its own accumulator because the lobe factors must scale it alone; the lights
  // already in out have had theirs applied.
  LightSh s;
  LightSh_Clear(&s);
  const float rgb[3] = {sun->colour[0], sun->colour[1], sun->colour[2]};
  LightSh_AddLight(&s, rgb, toSun);
  LightSh_ApplyLobe(&s);
  LightSh_Add(out, s);
}

void LightingEnsureAmbient(LitObject* obj) {
  if (obj->flags & kLitAmbientComputed) return;
  AmbientProbes_Sample(&obj->ambient, obj->position);
  obj->flags |= kLitAmbientComputed;
}
}  // namespace

const LightingConstants& Lighting_Constants() { return g_lightingConstants; }
const Light* Lighting_Sun() { return Light_CameraLight(); }

namespace {
// The light's term at the point, the intensity taken by the caller.
float LightingAddLight(LightSh* out, const Light* light, const Vec3& point, const float rgb[3]) {
  // An orthographic light has one direction everywhere; for other lights the direction runs from
  // the point to the light.
  const Vec3 d = (light->flags & kLightBitOrthographic) ? Vec3_Neg(Light_Forward(*light))
                                                        : Vec3_Normalized(Vec3_Sub(light->position, point));
  LightSh_AddLight(out, rgb, d);
  return rgb[2];
}
}  // namespace

float Lighting_AccumulateLight(LightSh* out, Light* light, const Vec3& point) {
  float rgb[3];
  // When the light does not reach, out is left untouched.
  if (!Light_IntensityAtPoint(light, point, &rgb[0], &rgb[1], &rgb[2])) return 0.0f;
  return LightingAddLight(out, light, point, rgb);
}

namespace {
struct LightingPointVisit {
  LightSh* out;
  Vec3 point;
};
void LightingVisitLeaf(void* context, Light* light) {
  auto* v = static_cast<LightingPointVisit*>(context);
  Lighting_AccumulateLight(v->out, light, v->point);
}
// A draw's gathering: the lights' visibility read, never stored (see
// LitObject_UpdateShaderLighting).
void LightingVisitLeafNow(void* context, Light* light) {
  auto* v = static_cast<LightingPointVisit*>(context);
  float rgb[3];
  if (Light_IntensityAtPointNow(light, v->point, &rgb[0], &rgb[1], &rgb[2])) LightingAddLight(v->out, light, v->point, rgb);
}

void LightingSampleLights(LightSh* out, const Vec3& point, LightTreePointFn visitLeaf) {
  LightSh_Clear(out);
  const LightTree* tree = Light_Tree();
  // The output was cleared above, so leaving here yields zero rather than old values.
  if (LightSetChanged() || !tree) return;
  LightingPointVisit visit{out, point};
  LightTree_VisitPoint(tree, point, visitLeaf, &visit);
  // Scaling is linear, so applying the lobe once to the sum equals applying it to each light.
  LightSh_ApplyLobe(out);
}
}  // namespace

void Lighting_SampleAtPoint(LightSh* out, const Vec3& point) { LightingSampleLights(out, point, &LightingVisitLeaf); }

void LitObject_ComputeLighting(LitObject* obj, LightSh* out) {
  // This must come first, because it clears out. The ambient is added last and without the lobe
  // factors.
  Lighting_SampleAtPoint(out, obj->position);
  LightingAddSun(obj, out);
  LightingEnsureAmbient(obj);
  LightSh_Add(out, obj->ambient);
}

void LitObject_UpdateShaderLighting(LitObject* obj, bool withLights) {
  LightingEnsureAmbient(obj);
  LightSh lights;
  LightSh_Clear(&lights);
  // Without lights the sun is not tested either, and lightsAndSun becomes zero, leaving sum equal
  // to the ambient.
  if (withLights) {
    LightingSampleLights(&lights, obj->position, &LightingVisitLeafNow);
    LightingAddSun(obj, &lights);
  }
  LightingConstants& c = g_lightingConstants;
  for (int ch = 0; ch < 3; ++ch)
    for (int k = 0; k < 4; ++k) {
      c.ambient[ch][k] = obj->ambient.v[4 * ch + k];
      c.lightsAndSun[ch][k] = lights.v[4 * ch + k];
      // The indices swap here: green's y term is read from v[6], stored at ambient[1][2] and
      // summed into sum[2][1].
      c.sum[k][ch] = c.ambient[ch][k] + c.lightsAndSun[ch][k];
    }
  for (int k = 0; k < 4; ++k) c.sum[k][3] = 0.0f;
}


void Lighting_SetAmbientConstant(float r, float g, float b) {
  LightingConstants& c = g_lightingConstants;
  // Resetting the whole block removes the direction terms and lights of the previous draw, so
  // ambient and sum agree on the flat colour.
  c = LightingConstants{};
  const float rgb[3] = {r, g, b};
  for (int ch = 0; ch < 3; ++ch) {
    c.ambient[ch][0] = rgb[ch];
    c.sum[0][ch] = rgb[ch];
  }
}
