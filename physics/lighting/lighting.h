// Light gathering for lit objects: the dynamic lights whose boxes hold a
// position (found in a two-child box tree over the lights), the sun (one
// ray against the static world per object until its owner clears the
// bits), and the baked ambient probes (ambient_probes.h).
//
//   Lighting_Init();                        // engine start-up
//   Light* l = Lighting_CreateLight();      // refused while the tree is updated
//   l->flags = kLightOn; ...; Lighting_LightChanged();
//   Lighting_BeginFrame();                  // clears LightTreeUpdated
//   LightTree_Update();                     // rebuild or refit, once a frame
//   LitObject obj{};                        // the owner keeps obj.position
//   LightSh sh;
//   LitObject_ComputeLighting(&obj, &sh);   // ambient + lights + sun
//
// The light records, their evaluation and their volumes belong to the scene
// renderer; until it installs LightingServices, a light reaches every
// position inside its volume with its plain colour.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "physics/geometry/bvh_tree.h"
#include "physics/lighting/light_sh.h"

// Light::flags.
enum LightFlags : uint32_t {
  kLightOn = 0x1,
  kLightReversedAxis = 0x8,      // arrives along its reversed axis
  kLightDirectional = 0x20,      // never in the tree; the first may be the sun
  kLightSpotBrightness = 0x40,   // the spot factor applies to the brightness test
};

struct Light {
  uint32_t flags;
  float r, g, b;
  float spotFactor;
  uint8_t hasProjectedTexture;
  Vec3 axis;
  Vec3 position;
  Aabb volume;  // the box the light reaches (its leaf box in the tree)
  void* owner;
};

// The scene renderer's side of the lights.
class LightingServices {
 public:
  virtual ~LightingServices() = default;
  // Light_Evaluate: the light's colour at a position; false when it does
  // not reach it. Default: the plain colour inside the volume (inclusive).
  virtual bool Evaluate(const Light& light, const Vec3& position, float rgb[3]);
  // The light's volume for the tree. Default: light.volume.
  virtual void GetVolume(const Light& light, Aabb* out) { *out = light.volume; }
  // Called for each light of a cleared tree's leaves, and for each light
  // freed with its block at a reset.
  virtual void ReleaseLight(Light* /*light*/) {}
};
// Installs the services (null: the defaults). Not owned.
void Lighting_SetServices(LightingServices* services);
bool Light_Evaluate(const Light& light, const Vec3& position, float rgb[3]);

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

// The live lights, in blocks of 16 records.
constexpr uint32_t kLightBlockSize = 16;
struct LightBlock {
  Light lights[kLightBlockSize];
  uint8_t live[kLightBlockSize];  // indices of the live records
  uint32_t liveCount;
  LightBlock* next;
};
struct LightBlockList {
  LightBlock* first = nullptr;
};

// Walks the live lights for the tree build, skipping lights that are off,
// lights without a projected texture whose r + g + b (times the spot factor
// with kLightSpotBrightness) is below 0.01, and every directional light.
// While choosing, the first directional light met becomes the sun.
struct LightIterator {
  LightBlockList* list;
  LightBlock* block;
  uint32_t index;
  Light* light;  // the current light, null at the end
  bool chooseSun;
};
void LightIterator_Begin(LightIterator* it, LightBlockList* list, bool chooseSun);
void LightIterator_Next(LightIterator* it);
bool LightIterator_AtEnd(const LightIterator* it);
void LightIterator_Release(LightIterator* it);

// The lights' tree: the shared BvhTree (its refit count, limit and last
// update frame are the tree's) with leaves pointing at Light records.
struct LightTree {
  BvhTree bvh;
};

// Adds every light whose leaf box holds the position (nothing outside the
// root box, bounds inclusive).
void LightTree_GatherAtPoint(const LightTree* tree, const Vec3& position, LightSh* out);
// Adds one light's term at the position (nothing when it does not reach).
void Light_AddContribution(const Vec3& position, LightSh* out, const Light& light);
// The lights' term at a position: zero while the tree is dirty or absent.
void Lighting_GatherLights(LightSh* out, const Vec3& position);
// Ambient + lights + sun of the object.
void LitObject_ComputeLighting(LitObject* object, LightSh* out);
// The same terms written into the per-draw constants; lights and sun only
// withLights.
void LitObject_UpdateShaderLighting(LitObject* object, bool withLights);

// Module lifecycle: Init at start-up, Reset at a level change, Shutdown.
void Lighting_Init();
void Lighting_Reset();
void Lighting_Shutdown();
// The per-frame upkeep: once per render frame, a dirty tree is cleared; an
// existing one is refitted up to 100 times, then rebuilt; a missing one is
// rebuilt (choosing the sun).
void LightTree_Update();
// The renderer's frame start: clears LightTreeUpdated and counts the frame.
void Lighting_BeginFrame();

// The scene renderer's light records: creation is refused (null) while the
// tree is updated this frame or before Lighting_Init; every change sets
// LightTreeDirty.
Light* Lighting_CreateLight();
void Lighting_DestroyLight(Light* light);
void Lighting_LightChanged();

bool Lighting_TreeDirty();
bool Lighting_TreeUpdated();
const LightTree* Lighting_Tree();  // null before Init and after Shutdown
const Light* Lighting_Sun();       // null when no sun is chosen
