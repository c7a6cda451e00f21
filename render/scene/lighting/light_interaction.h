// Which objects each shadow-casting light considers: the render models
// submitted in a frame go into the render list (and the sun's caster list);
// then, for every drawn light, a light job gathers the models it reaches
// that matter on screen. Each model keeps at most four lights, the
// strongest by the light received at its centre; each light at most 64
// models with their cube-face masks, and up to 256 pieces of static scenery.
// The shadow passes draw these lists.
//
//   RenderModels_GatherFrame(dt);                 // first step of the lighting frame
//   RenderList_Submit(instance, 0);               // the frame's casters
//   LightInteraction_GatherPoint(entry);          // on a light job's worker
//   ModelInstance* m = LightDrawEntry_ModelAt(entry, i, &faceMask);
//
// The light slots of the render-list entries are shared between lights and
// change only under the light-link lock; the render list itself is
// read-only while the jobs run.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"
#include "render/scene/shadows/shadow_cascades.h"

class ModelInstance;
struct LightDrawEntry;

constexpr uint32_t kRenderListCapacity = 1024;
constexpr uint32_t kSunCasterCapacity = 1024;
constexpr uint32_t kModelLightSlots = 4;
constexpr uint32_t kSubmitNoSunShadow = 0x20000000u;
constexpr uint32_t kSubmitNoRenderList = 0x40000000u;
// The light's interaction flags that let it gather.
constexpr uint32_t kInteractModels = 0x2u;
constexpr uint32_t kInteractScenery = 0x10u;

struct RenderListEntry {
  ModelInstance* model;
  uint32_t lightCapacity;
  uint32_t lightCount;
  float lightWeights[kModelLightSlots];
  LightDrawEntry* lights[kModelLightSlots];
};

struct RenderList {
  RenderListEntry entries[kRenderListCapacity];
  uint32_t count = 0;
  ModelInstance* sunCasters[kSunCasterCapacity];
  // Each sun caster's bounding sphere as submitted, and the cascades it
  // reaches (set by the gather's sphere test).
  ShadowSphere sunSpheres[kSunCasterCapacity];
  uint32_t sunCasterCount = 0;
};
RenderList* RenderList_Get();

// Queues a model as a shadow caster of this frame (what RenderModel_Submit
// of the game objects does): nothing for a null model or one whose bounding
// radius is not above 0; unless flag 0x20000000, and while the sun casts
// shadows, into the sun's caster list; unless flag 0x40000000, an entry of
// the render list. Full lists drop the model.
void RenderList_Submit(ModelInstance* model, uint32_t flags);
// Empties both lists (engine reset; the sun list also at each cascade frame).
void RenderList_Clear();
// The first step of the lighting frame: empties the render list and the
// sun's caster list; while object shadows are on, every live owner of the
// render-model owners' set submits its models (SubmitForRender) and every
// object of the update registry hears RenderObject_OnRenderGather. With the
// sun casting, the sun casters' spheres are then tested against the
// cascades: their cascade flags, and the sphere near bounds that the light
// drawing's cascade finish takes into the depth ranges before it builds
// the cascade matrices.
void RenderModels_GatherFrame(float frameTime);
// The last gather's counts: owners asked to submit, and the sun's casters
// and render-list models right after they did.
struct RenderGatherStats {
  uint32_t ownersAsked = 0;
  uint32_t sunCasters = 0;
  uint32_t listed = 0;
};
const RenderGatherStats* RenderModels_GatherStats();
// Whether lights gather object shadows this frame (shadow detail not 0 and
// the renderer's shadow switches on).
bool RenderModels_ObjectShadowsOn();

// ---- the light jobs' bodies
void LightInteraction_GatherPoint(LightDrawEntry* entry);
void LightInteraction_GatherProjector(LightDrawEntry* entry);

// The tests the gathers run (exposed for tests).
bool LightInteraction_TestModel(const RenderListEntry& entry, const Vec3& lightCentre, float range);
bool LightInteraction_PointModel(LightDrawEntry* list, RenderListEntry* entry);
bool LightInteraction_ProjectorModel(LightDrawEntry* list, RenderListEntry* entry);
// Links the light's list to the model entry with the weight (the weakest of
// four replaced only by a strictly stronger one) and appends the model to
// the list; true when the light was linked.
bool LightInteraction_LinkModel(RenderListEntry* entry, LightDrawEntry* list, float weight);
// The weight of a light at a model: shadow factor x fade x the light
// received at the sphere centre (0 when the light gives none).
float LightInteraction_Weight(LightDrawEntry* list, const Vec3& centre);

// The static scenery the light reaches (interaction flag 0x10): the leaf
// items of the scenery tree inside the light's box that pass the light's
// test and whose materials cast shadows, at most 256, with their face masks.
void LightInteraction_WalkSceneryPoint(LightDrawEntry* list, const Aabb& lightBox);
void LightInteraction_WalkSceneryProjector(LightDrawEntry* list, const Aabb& lightBox);
// A scenery box within the point light's range (closest point), or not
// outside any of the projector's six planes (centre against half diagonal).
bool LightInteraction_PointInstance(const LightDrawEntry* list, const Aabb& box);
bool LightInteraction_ProjectorInstance(const LightDrawEntry* list, const Aabb& box);

// The instanced scenery's groups the light reaches: the leaves of the
// active scenery tree inside the light's box, each tested as one group with
// its box; its items go to the list (at most 32, with the group box's face
// mask) unless flagged 0x2000000, or 0x4000000 while small objects cast no
// shadows.
constexpr uint32_t kSceneryItemNoShadow = 0x2000000u;
constexpr uint32_t kSceneryItemSmall = 0x4000000u;
void LightInteraction_WalkGroupsPoint(LightDrawEntry* list, const Aabb& lightBox);
void LightInteraction_WalkGroupsProjector(LightDrawEntry* list, const Aabb& lightBox);
// One group: false when its box fails the light's test.
bool LightInteraction_PointInstanceGroup(LightDrawEntry* list, const Aabb& box, uint32_t first, uint32_t count);
bool LightInteraction_ProjectorInstanceGroup(LightDrawEntry* list, const Aabb& box, uint32_t first, uint32_t count);

// The entry's collected model i: its instance and face mask (null past the count).
ModelInstance* LightDrawEntry_ModelAt(const LightDrawEntry* entry, uint32_t index, uint32_t* faceMask);

// The light-link lock: recursive, with its owner thread and depth.
void LightLinkLock_Acquire();
void LightLinkLock_Release();
uint32_t LightLinkLock_Depth();
