// Light gathering for lit objects: the dynamic lights of the scene's light
// pool whose tree leaves hold a position, the sun (one ray against the
// static world per object until its owner clears the bits), and the baked
// ambient probes (ambient_probes.h).
//
//   LightSystem_Init();                     // engine start-up
//   Light* l = Light_Create();              // refused while the set is locked
//   LightTree_Update();                     // rebuild or refit, once a frame
//   LitObject obj{};                        // the owner keeps obj.position
//   LightSh sh;
//   LitObject_ComputeLighting(&obj, &sh);   // ambient + lights + sun
//   LightSystem_Unlock();                   // after the frame's scene
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "physics/lighting/light_sh.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_tree.h"

// LitObject::flags.
enum LitObjectFlags : uint32_t {
  kLitAmbientComputed = 0x1,
  kLitSunVisible = 0x2,
  kLitSunTested = 0x4,
};

// The lighting cache of a lit object. The owner keeps the position and
// clears bits 0 and 2 when the object moved by a squared distance of at
// least 0.010000001 since the position was stored.
struct LitObject {
  LightSh ambient;
  Vec3 position;
  uint32_t flags;
};

// The per-draw lighting constants of the renderer.
struct LightingConstants {
  float ambient[3][4];       // one row per colour channel
  float lightsAndSun[3][4];
  float sum[4][4];           // colour vectors of the constant, x, y and z terms (w 0)
};
const LightingConstants& Lighting_Constants();

// Adds one light's term at the point (nothing when it does not reach);
// returns the blue intensity (0 when it does not reach).
float Lighting_AccumulateLight(LightSh* accumulator, Light* light, const Vec3& point);
// The lights' term at a point: zero while the light set changed since the
// tree update, or without a tree.
void Lighting_SampleAtPoint(LightSh* out, const Vec3& point);
// Ambient + lights + sun of the object.
void LitObject_ComputeLighting(LitObject* object, LightSh* out);
// The same terms written into the per-draw constants; lights and sun only
// withLights. The lights are read as they are (Light_IntensityAtPointNow):
// a draw stores no light's next visibility check and draws no number from
// the global generator, which the game's own draws (the AI's timers, the
// weapons) share, so lighting a draw never changes what the game does.
void LitObject_UpdateShaderLighting(LitObject* object, bool withLights);
// The per-draw constants cleared, with (r, g, b) as the constant terms of
// the ambient (a model drawn in a flat colour of its own).
void Lighting_SetAmbientConstant(float r, float g, float b);

// The sun: the frame's camera light (null when there is none).
const Light* Lighting_Sun();
