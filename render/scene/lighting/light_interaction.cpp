/*
 * Collects the shadow casters of a frame and decides which drawn lights consider them.
 * RenderModels_GatherFrame resets one global render list and lets the owners refill it through
 * RenderList_Submit; this has to finish before a light gathers. LiGather then takes one
 * LightDrawEntry, tests the listed models against that light, and walks the environment and
 * instance trees for scenery. A model that passes is linked both ways: the light takes a slot in
 * the model's entry, and the model goes into the light's own list. Both sides change under the
 * recursive link lock, because lights gathered on different workers compete for the same model
 * slots.
 */
#include "render/scene/lighting/light_interaction.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "animation/model/model_instance.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/gui_geometry.h"
#include "render/core/options/graphics_options.h"
#include "foundation/spatial/bvh4.h"
#include "render/core/resources/environment_geometry.h"
#include "render/scene/environment/env_geometry.h"
#include "render/scene/instances/instances.h"
#include "entity/objects/game_object.h"
#include "entity/core/entity_set.h"
#include "foundation/updates/update_registry.h"
#include "render/scene/lighting/deferred_lighting.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/scene_passes.h"
#include "render/scene/lights/light_volume.h"
#include "render/scene/scene_switches.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "resources/materials/material_table.h"

namespace {

RenderList g_liList;

// The light-link lock: a recursive mutex that also keeps who holds it and
// how deep, so that a link made while replacing a light can nest.
struct LiLinkLock {
  std::recursive_mutex mutex;
  // Atomic because LightLinkLock_Depth reads it without holding the mutex; depth is a plain
  // integer since it is touched only by the thread that holds the lock.
  std::atomic<std::thread::id> owner{};
  uint32_t depth = 0;
};
LiLinkLock g_liLink;

// Holds the lock for a scope, so the early returns in LightInteraction_LinkModel release it too.
// It cannot be copied, since a second destructor would release the lock twice.
struct LiLinkHold {
  LiLinkHold() { LightLinkLock_Acquire(); }
  ~LiLinkHold() { LightLinkLock_Release(); }
  LiLinkHold(const LiLinkHold&) = delete;
  LiLinkHold& operator=(const LiLinkHold&) = delete;
};

// Boxes that merely touch count as overlapping.
bool LiBoxesOverlap(const Aabb& a, const Aabb& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY && a.minZ <= b.maxZ &&
         b.minZ <= a.maxZ;
}

Aabb LiSphereBox(const ModelInstance* m) {
  const Vec3 c = m->bounds.centre;
  const float r = m->bounds.radius;
  return Aabb{c.x - r, c.x + r, c.y - r, c.y + r, c.z - r, c.z + r};
}

bool LiIsProjector(const Light* l) { return (l->flags & kLightBitProjector) != 0; }

// Packs a model into a list row: word 0 is the face mask and the pointer's bytes start at word 1.
// That address need not be aligned for a pointer, hence memcpy here and in LiLoadModel.
void LiStoreModel(uint32_t words[4], ModelInstance* model, uint32_t faceMask) {
  words[0] = faceMask;
  std::memcpy(&words[1], &model, sizeof model);
}
ModelInstance* LiLoadModel(const uint32_t words[4]) {
  ModelInstance* m = nullptr;
  std::memcpy(&m, &words[1], sizeof m);
  return m;
}

// Takes the model out of a light's list: the last entry moves into its place.
void LiRemoveModel(LightDrawEntry* list, ModelInstance* model) {
  for (uint32_t i = 0; i < list->modelCount && i < kLightEntryModels; ++i) {
    if (LiLoadModel(list->models[i]) != model) continue;
    const uint32_t last = list->modelCount - 1;
    // Moving the last row keeps the rows dense without shifting the rest, but it changes their
    // order, so an index into the list does not stay valid across a removal.
    if (i != last) std::memcpy(list->models[i], list->models[last], sizeof list->models[i]);
    list->modelCount = last;
    return;
  }
}

// The list's model count: another worker may take a model out of this list
// (under the light-link lock) while its light replaces ours at that model.
uint32_t LiModelCount(const LightDrawEntry* list) {
  LiLinkHold hold;
  return list->modelCount;
}

// Runs on a light job for one light. A shadow factor of 0 ends it at once, as the light then needs
// no casters. The scenery walk is picked from the light's projector flag, so modelTest must be the
// test of the same kind of light.
void LiGather(LightDrawEntry* list, bool (*modelTest)(LightDrawEntry*, RenderListEntry*)) {
  if (!list || !list->light || list->shadowFactor == 0.0f) return;
  Light* l = list->light;
  if (!l->boundsValid) Light_ComputeBounds(l);
  const Aabb box = l->bounds;
  const uint32_t flags = l->interaction.flags;
  if (flags & kInteractModels) {
    // The count is read again on each turn, under the lock, because another light may win one of
    // our models meanwhile and so free a row here.
    for (uint32_t i = 0; i < g_liList.count && LiModelCount(list) < kLightEntryModels; ++i) {
      RenderListEntry* e = &g_liList.entries[i];
      // The box round the model's sphere is a cheap first rejection; modelTest does the exact
      // range or plane test and the linking.
      if (LiBoxesOverlap(LiSphereBox(e->model), box)) modelTest(list, e);
    }
  }
  if (flags & kInteractScenery) {
    if (LiIsProjector(l)) {
      LightInteraction_WalkSceneryProjector(list, box);
      LightInteraction_WalkGroupsProjector(list, box);
    } else {
      LightInteraction_WalkSceneryPoint(list, box);
      LightInteraction_WalkGroupsPoint(list, box);
    }
  }
}

// The group tree's walk: leaves are groups of consecutive items with the
// leaf's box.
void LiWalkGroups(LightDrawEntry* list, const Aabb& lightBox,
                  bool (*group)(LightDrawEntry*, const Aabb&, uint32_t, uint32_t)) {
  const Bvh4* tree = Instances_ActiveTree();
  if (!tree || !tree->nodes || tree->nodeCount == 0) return;
  uint32_t stack[kBvh4QueryStack];
  uint32_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const uint32_t n = stack[--top];
    if (n >= tree->nodeCount) continue;
    const Bvh4Node* node = &tree->nodes[n];
    // Bit k of the mask says that child k's box meets the light's box.
    const uint32_t mask = Bvh4Node_TestBox(node, lightBox);
    for (uint32_t k = 0; k < 4; ++k) {
      if (!(mask & (1u << k))) continue;
      const uint32_t word = node->child[k];
      // A nonzero kind marks a leaf and is also its number of items, with the child index as the
      // first item. Kind 0 is an inner node, whose index goes on the stack.
      if (Bvh4_ChildKind(word) != 0) group(list, Bvh4Node_GetBox(node, k), Bvh4_ChildIndex(word), Bvh4_ChildKind(word));
      else if (word >= 256 && top < kBvh4QueryStack) stack[top++] = Bvh4_ChildIndex(word);
    }
  }
}

void LiAddGroupItems(LightDrawEntry* list, const Aabb& box, uint32_t first, uint32_t count) {
  // The mask is worked out once from the group's box and shared by its items, so an item may carry
  // faces that it does not reach itself. Projectors have no cube faces and store 0.
  const uint32_t mask = LiIsProjector(list->light) ? 0 : LightDrawEntry_CubeFaceMask(list, box);
  const bool small = GraphicsOptions_Get()->smallObjectShadows;
  for (uint32_t i = 0; i < count && list->instanceCount < kLightEntryInstances; ++i) {
    const uint32_t item = first + i;
    const SceneryInstance* in = Instances_Get(item);
    // Item numbers above 0xFFFF would spill into the mask bits of the packed word, so they are
    // left out.
    if (!in || item > 0xFFFFu) continue;
    if ((in->typeWord & kSceneryItemNoShadow) || ((in->typeWord & kSceneryItemSmall) && !small)) continue;
    // The item sits in the low 16 bits and the mask in the high 16: item 5 with faces 0 and 1
    // (mask 3) is stored as 0x00030005.
    list->instances[list->instanceCount++] = item | (mask << 16);
  }
}

// Carried through the tree query's untyped context pointer. It lives on the stack of
// LiWalkScenery, so it is valid only during that query.
struct LiSceneryWalk {
  LightDrawEntry* list;
  bool (*test)(const LightDrawEntry* list, const Aabb& box);
};

// One leaf item of the scenery tree: its box test, then the material's own
// shadow rules (a material drawn only in colour passes, or hidden by its
// animation, casts nothing).
void LiVisitScenery(uint32_t position, void* context) {
  const LiSceneryWalk* walk = static_cast<const LiSceneryWalk*>(context);
  LightDrawEntry* list = walk->list;
  // The visitor returns nothing and so cannot report a full list; once the list is full, later
  // leaves leave here before the costlier lookups.
  if (list->envCount >= kLightEntryEnvItems) return;
  const uint32_t item = EnvGeometry_LeafItem(position);
  const ShadowCasterItem* casters = EnvGeometry_Casters();
  const EnvDrawItem* drawItem = EnvGeometry_Item(item);
  if (!casters || !drawItem || item > 0xFFFFu) return;
  const Aabb& box = casters[item].box;
  // A box with its minimum above its maximum is empty and is skipped before the light's test.
  if (box.minX > box.maxX || !walk->test(list, box)) return;
  const MaterialRecord* m = Material_Find(drawItem->material, true);
  if (!m || Material_DrawKind(m) == 1 || Material_AnimationHides(m)) return;
  const uint32_t mask = LiIsProjector(list->light) ? 0 : LightDrawEntry_CubeFaceMask(list, box);
  list->envItems[list->envCount++] = LightEnvCaster{uint16_t(item), uint16_t(mask)};
}

void LiWalkScenery(LightDrawEntry* list, const Aabb& lightBox, bool (*test)(const LightDrawEntry*, const Aabb&)) {
  const Bvh4* tree = EnvGeometry_Tree();
  if (!tree || !tree->nodes) return;
  LiSceneryWalk walk{list, test};
  Bvh4_QueryBox(tree, lightBox, &LiVisitScenery, &walk);
}

}  // namespace

RenderList* RenderList_Get() { return &g_liList; }

void RenderList_Submit(ModelInstance* model, uint32_t flags) {
  // Written as a negated comparison so that a NaN radius is turned away as well.
  if (!model || !(model->bounds.radius > 0.0f)) return;
  if (!(flags & kSubmitNoSunShadow) && ShadowCascades_SunActive() && g_liList.sunCasterCount < kSunCasterCapacity) {
    // sunSpheres and sunCasters are parallel arrays: both writes use the same index, and the count
    // moves on only with the second.
    g_liList.sunSpheres[g_liList.sunCasterCount] = ShadowSphere{model->bounds.centre, model->bounds.radius, 0};
    g_liList.sunCasters[g_liList.sunCasterCount++] = model;
  }
  // Separate from the sun list: a model with kSubmitNoRenderList can still cast for the sun, and a
  // full sun list does not keep a model out of the render list.
  if ((flags & kSubmitNoRenderList) || g_liList.count >= kRenderListCapacity) return;
  RenderListEntry& e = g_liList.entries[g_liList.count++];
  e.model = model;
  e.lightCapacity = kModelLightSlots;
  // Entries are reused from frame to frame, so the links and weights of the last frame must be
  // wiped here.
  e.lightCount = 0;
  for (uint32_t i = 0; i < kModelLightSlots; ++i) {
    e.lightWeights[i] = 0.0f;
    e.lights[i] = nullptr;
  }
}

// Resetting the counts is enough, as RenderList_Submit overwrites an entry in full before it is
// counted.
void RenderList_Clear() {
  g_liList.count = 0;
  g_liList.sunCasterCount = 0;
}

bool RenderModels_ObjectShadowsOn() {
  const GraphicsOptions* o = GraphicsOptions_Get();
  return o->shadowDetail != 0 && o->shadowsOn && RenderSwitches[kSwitchDynamicShadows] != 0;
}

namespace {
RenderGatherStats g_liGatherStats;
bool LiGatherRenderable(uint32_t /*key*/, UpdateRegistryObject** slot, void* /*context*/) {
  if (slot && *slot) RenderObject_OnRenderGather(*slot);
  return true;
}
}  // namespace

void RenderModels_GatherFrame(float /*frameTime*/) {
  ScenePasses_Record("RenderModels_GatherFrame");
  // The sun's casters of the last frame go too: the models they name may be
  // gone, and this frame submits its own.
  g_liList.count = 0;
  g_liList.sunCasterCount = 0;
  // Reset before the early return, so that a frame without object shadows reports zeros and not
  // the last frame's counts.
  g_liGatherStats = RenderGatherStats{};
  if (!RenderModels_ObjectShadowsOn()) return;
  {
    // Removals during the walk wait until the outermost walk ends.
    EntitySetListWalk walk(EntitySets_RenderModelOwners(), true);
    while (void* member = walk.Next()) {
      static_cast<PlacedObject*>(static_cast<RuntimeObject*>(member))->SubmitForRender();
      ++g_liGatherStats.ownersAsked;
    }
  }
  UpdateRegistry_ForEach(UpdateRegistry_Get(), &LiGatherRenderable, nullptr);
  // The models' spheres reach into the cascades' depth ranges, so they are
  // tested now, before the light drawing fits the cascade matrices: a model
  // nearer the sun than every environment caster of its cascade still lies
  // inside that cascade's map.
  if (ShadowCascades_SunActive()) ShadowCascades_TestSpheres(g_liList.sunSpheres, g_liList.sunCasterCount);
  // Taken after both walks, so the counts include whatever either of them submitted.
  g_liGatherStats.sunCasters = g_liList.sunCasterCount;
  g_liGatherStats.listed = g_liList.count;
}

const RenderGatherStats* RenderModels_GatherStats() { return &g_liGatherStats; }

// ---- the lock ------------------------------------------------------------------------------

void LightLinkLock_Acquire() {
  g_liLink.mutex.lock();
  g_liLink.owner.store(std::this_thread::get_id());
  ++g_liLink.depth;
}

void LightLinkLock_Release() {
  // The owner is cleared before the unlock; done afterwards, it could wipe the id that the next
  // holder has just stored.
  if (--g_liLink.depth == 0) g_liLink.owner.store(std::thread::id());
  g_liLink.mutex.unlock();
}

// Depth as seen by the calling thread: 0 when another thread or nobody holds the lock, so a
// nonzero answer means that the caller holds it.
uint32_t LightLinkLock_Depth() {
  if (g_liLink.owner.load() != std::this_thread::get_id()) return 0;
  return g_liLink.depth;
}

// ---- tests and links -------------------------------------------------------------------------

bool LightInteraction_TestModel(const RenderListEntry& entry, const Vec3& lightCentre, float range) {
  const Vec3 centre = entry.model->bounds.centre;
  const float r = entry.model->bounds.radius;
  if (const Camera* c = Camera_Current()) {
    // Far models must cover enough of the screen to matter.
    const float d = std::fmax(Vec3_Length(Vec3_Sub(centre, c->position)), 1e-5f);
    const float multiplier = GraphicsOptions_Get()->lodMultiplier;
    // The left side of the last comparison is the sphere's radius as a share of half the view
    // height. With cotHalfFovY 1 and a distance of 100, a radius of 1 gives 0.01 and is dropped,
    // while 2 gives 0.02 and stays. Near models skip this test.
    if (multiplier > 0.0f && d > 20.0f * c->lodScale / multiplier && r / d * c->cotHalfFovY < 0.015625f) return false;
  }
  // The view is convex, so a ray that starts at a light inside it and leaves it does not come
  // back. A model outside the view then cannot throw a shadow into it, and testing the model's own
  // sphere is enough.
  if (Camera_SphereInFrustum(lightCentre, 0.0f)) return Camera_SphereInFrustum(centre, r);
  const Vec3 toSphere = Vec3_Sub(centre, lightCentre);
  const float t = Vec3_Length(toSphere);
  // The light is inside the sphere or almost touching it, where no frustum can be fitted round it.
  // Returning here also keeps t above 0 for the divisions below.
  if (t - r < 0.1f) return true;
  if (range < t - r) return false;
  // The frustum from the light that just holds the sphere, out to the range:
  // the model matters when the shadow it throws can reach the view.
  Matrix3 basis;
  Matrix3_FromDirection(&basis, Vec3_Scale(toSphere, 1.0f / t));
  // Tangent of the cone's half angle, from the point where a ray from the light touches the
  // sphere. With r = 3 and t = 5 the touch point is 2.4 off the axis at depth 3.2, which gives
  // 0.75.
  const float slope = std::cos(std::asin(r / t)) * r / (t - r * r / t);
  float rows[3][3];
  for (int i = 0; i < 3; ++i) {
    // The basis keeps its axes in columns, while the corner builder is handed them as rows.
    const Vec3 axis = Matrix3_Column(basis, i);
    rows[i][0] = axis.x;
    rows[i][1] = axis.y;
    rows[i][2] = axis.z;
  }
  const float origin[3] = {lightCentre.x, lightCentre.y, lightCentre.z};
  FrustumCorners corners;
  // The near plane touches the front of the sphere, so the volume holds the model as well as its
  // shadow out to the light's range.
  Frustum_Corners(t - r, range, slope, slope, rows, origin, &corners);
  Vec3 points[8];
  for (int i = 0; i < 8; ++i) points[i] = Vec3{corners.points[i][0], corners.points[i][1], corners.points[i][2]};
  ConvexHullPoints hull;
  ConvexHullPoints_Init(&hull, points);
  return ViewPyramid_IntersectsHull(DeferredLighting_Pyramid(), &hull);
}

float LightInteraction_Weight(LightDrawEntry* list, const Vec3& centre) {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  if (!Light_IntensityAtPoint(list->light, centre, &r, &g, &b)) return 0.0f;
  // Adding the channels gives one number to rank lights by: factor 0.5, fade 0.8 and light (1,
  // 0.5, 0.5) give 0.8. A fading light thus loses its slots gradually to stronger ones.
  return list->shadowFactor * list->distanceFade * (r + g + b);
}

// Tests run from cheap to costly: room in the list, sphere against range, then the view test.
// False can also mean that the model was in reach but its slots are held by lights at least as
// strong.
bool LightInteraction_PointModel(LightDrawEntry* list, RenderListEntry* entry) {
  if (LiModelCount(list) >= kLightEntryModels) return false;
  const Light* l = list->light;
  const Vec3 centre = l->position;
  const ModelInstance* m = entry->model;
  if (Vec3_Length(Vec3_Sub(centre, m->bounds.centre)) > l->radius + m->bounds.radius) return false;
  if (!LightInteraction_TestModel(*entry, centre, l->radius)) return false;
  return LightInteraction_LinkModel(entry, list, LightInteraction_Weight(list, m->bounds.centre));
}

// The plane normals point outwards, so a sphere is outside once its centre lies more than its
// radius beyond one plane. A sphere near a corner may pass although it misses the volume, which
// costs only an extra caster.
bool LightInteraction_ProjectorModel(LightDrawEntry* list, RenderListEntry* entry) {
  if (LiModelCount(list) >= kLightEntryModels) return false;
  const Light* l = list->light;
  const ModelInstance* m = entry->model;
  for (int i = 0; i < 6; ++i)
    if (Vec3_Dot(l->frustumPlaneNormals[i], m->bounds.centre) + l->frustumPlaneDistances[i] > m->bounds.radius)
      return false;
  if (!LightInteraction_TestModel(*entry, l->position, l->radius)) return false;
  return LightInteraction_LinkModel(entry, list, LightInteraction_Weight(list, m->bounds.centre));
}

bool LightInteraction_LinkModel(RenderListEntry* entry, LightDrawEntry* list, float weight) {
  // Held to the end, because the model's slots, this light's list and a replaced light's list must
  // change together.
  LiLinkHold hold;
  if (entry->lightCount < entry->lightCapacity && entry->lightCount < kModelLightSlots) {
    entry->lights[entry->lightCount] = list;
    entry->lightWeights[entry->lightCount] = weight;
    ++entry->lightCount;
  } else {
    uint32_t weakest = 0;
    for (uint32_t i = 1; i < entry->lightCount && i < kModelLightSlots; ++i)
      if (entry->lightWeights[i] < entry->lightWeights[weakest]) weakest = i;
    // Equal weights keep the light already linked. With weights 5, 2, 7, 2 the first 2 is the
    // weakest: a new 3 takes its slot, a new 2 is refused.
    if (!(weight > entry->lightWeights[weakest])) return false;
    // The losing light must drop the model as its slot is taken, or it would go on listing a model
    // that no longer links to it.
    if (LightDrawEntry* replaced = entry->lights[weakest]) LiRemoveModel(replaced, entry->model);
    entry->lights[weakest] = list;
    entry->lightWeights[weakest] = weight;
  }
  if (list->modelCount < kLightEntryModels) {
    uint32_t mask = 0;
    if (!LiIsProjector(list->light)) {
      Aabb box;
      ModelInstance_GetBounds(entry->model, &box);
      mask = LightDrawEntry_CubeFaceMask(list, box);
    }
    LiStoreModel(list->models[list->modelCount++], entry->model, mask);
  }
  return true;
}

// Leaves faceMask untouched when it returns null. Since removals reorder the rows, indices are
// steady only once the gathers are done.
ModelInstance* LightDrawEntry_ModelAt(const LightDrawEntry* e, uint32_t i, uint32_t* faceMask) {
  if (i >= e->modelCount || i >= kLightEntryModels) return nullptr;
  if (faceMask) *faceMask = e->models[i][0];
  return LiLoadModel(e->models[i]);
}

// ---- the static scenery -------------------------------------------------------------------------

bool LightInteraction_PointInstance(const LightDrawEntry* list, const Aabb& box) {
  const Vec3 c = list->light->position;
  const float dx = c.x < box.minX ? box.minX - c.x : (c.x > box.maxX ? c.x - box.maxX : 0.0f);
  const float dy = c.y < box.minY ? box.minY - c.y : (c.y > box.maxY ? c.y - box.maxY : 0.0f);
  const float dz = c.z < box.minZ ? box.minZ - c.z : (c.z > box.maxZ ? c.z - box.maxZ : 0.0f);
  const float range = list->light->radius;
  return dx * dx + dy * dy + dz * dz <= range * range;
}

bool LightInteraction_ProjectorInstance(const LightDrawEntry* list, const Aabb& box) {
  const Light* l = list->light;
  const Vec3 c = Aabb_Centre(box);
  // Half the diagonal is the radius of the sphere round the box: sides 2, 4 and 4 give a diagonal
  // of 6 and h = 3. The test may keep a box slightly outside a plane but does not drop one that
  // reaches inside.
  const float h = 0.5f * Vec3_Length(Vec3{box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ});
  for (int i = 0; i < 6; ++i)
    if (Vec3_Dot(l->frustumPlaneNormals[i], c) + l->frustumPlaneDistances[i] > h) return false;
  return true;
}

void LightInteraction_WalkSceneryPoint(LightDrawEntry* list, const Aabb& lightBox) {
  LiWalkScenery(list, lightBox, &LightInteraction_PointInstance);
}
void LightInteraction_WalkSceneryProjector(LightDrawEntry* list, const Aabb& lightBox) {
  LiWalkScenery(list, lightBox, &LightInteraction_ProjectorInstance);
}

void LightInteraction_WalkGroupsPoint(LightDrawEntry* list, const Aabb& lightBox) {
  LiWalkGroups(list, lightBox, &LightInteraction_PointInstanceGroup);
}
void LightInteraction_WalkGroupsProjector(LightDrawEntry* list, const Aabb& lightBox) {
  LiWalkGroups(list, lightBox, &LightInteraction_ProjectorInstanceGroup);
}
// The group's box decides for all its items; they are not tested one by one. True means that the
// group was reached, even if no item was added.
bool LightInteraction_PointInstanceGroup(LightDrawEntry* list, const Aabb& box, uint32_t first, uint32_t count) {
  if (!LightInteraction_PointInstance(list, box)) return false;
  LiAddGroupItems(list, box, first, count);
  return true;
}
bool LightInteraction_ProjectorInstanceGroup(LightDrawEntry* list, const Aabb& box, uint32_t first, uint32_t count) {
  if (!LightInteraction_ProjectorInstance(list, box)) return false;
  LiAddGroupItems(list, box, first, count);
  return true;
}

// ---- the jobs' bodies ---------------------------------------------------------------------------

void LightInteraction_GatherPoint(LightDrawEntry* list) {
  ScenePasses_Record("LightInteraction_GatherPoint");
  LiGather(list, &LightInteraction_PointModel);
}
void LightInteraction_GatherProjector(LightDrawEntry* list) {
  ScenePasses_Record("LightInteraction_GatherProjector");
  LiGather(list, &LightInteraction_ProjectorModel);
}
