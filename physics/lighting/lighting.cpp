#include "physics/lighting/lighting.h"

#include <cstring>
#include <new>

#include "foundation/memory/heap.h"
#include "physics/geometry/ray_query.h"
#include "physics/lighting/ambient_probes.h"
#include "physics/world/world_collision.h"

namespace {
LightingServices g_lightingDefaultServices;
LightingServices* g_lightingServices = &g_lightingDefaultServices;

struct LightingModule {
  LightBlockList* list = nullptr;
  LightTree* tree = nullptr;
  Light* sun = nullptr;
  bool dirty = false;
  bool updated = false;
  uint32_t frame = 0;
  LightingConstants constants{};
};
LightingModule g_lighting;

// The tree's view of the lights: the iterator's walk and each light's
// volume. Counting chooses the sun, so it is chosen even when no local
// light exists.
class LightingTreeSource : public BvhTreeSource {
 public:
  explicit LightingTreeSource(LightBlockList* list) : list_(list) {}
  uint32_t Count() override { return Walk(nullptr, 0xFFFFFFFFu, true); }
  uint32_t Gather(void** items, uint32_t capacity) override { return Walk(items, capacity, false); }
  void GetBounds(void* item, Aabb* out) override {
    g_lightingServices->GetVolume(*static_cast<const Light*>(item), out);
  }

 private:
  uint32_t Walk(void** items, uint32_t capacity, bool chooseSun) {
    LightIterator it;
    uint32_t n = 0;
    for (LightIterator_Begin(&it, list_, chooseSun); !LightIterator_AtEnd(&it) && n < capacity;
         LightIterator_Next(&it)) {
      if (items) items[n] = it.light;
      ++n;
    }
    LightIterator_Release(&it);
    return n;
  }
  LightBlockList* list_;
};

void LightingClearTree(LightTree* tree) {
  const BvhTree& b = tree->bvh;
  for (uint32_t k = 0; k < b.nodeCount; ++k)
    if (b.nodes[k].firstChild == 0 && b.nodes[k].object)
      g_lightingServices->ReleaseLight(static_cast<Light*>(b.nodes[k].object));
  BvhTree_Free(&tree->bvh);  // the refit limit returns to 100
}

void LightingFreeBlocks(LightBlockList* list) {
  if (!list) return;
  for (LightBlock* b = list->first; b;) {
    LightBlock* next = b->next;
    for (uint32_t i = 0; i < b->liveCount; ++i) g_lightingServices->ReleaseLight(&b->lights[b->live[i]]);
    Heap_Free(b);
    b = next;
  }
  list->first = nullptr;
}

// Lights that stay out of the tree (the sun excepted).
bool LightingSkipped(const Light& l) {
  if (!(l.flags & kLightOn)) return true;
  if (l.hasProjectedTexture) return false;
  float sum = l.r + l.g + l.b;
  if (l.flags & kLightSpotBrightness) sum *= l.spotFactor;
  return sum < 0.01f;
}

// Moves the iterator onto the first light it returns at or after the
// current position.
void LightIteratorSettle(LightIterator* it) {
  it->light = nullptr;
  for (; it->block; it->block = it->block->next, it->index = 0) {
    for (; it->index < it->block->liveCount; ++it->index) {
      Light* l = &it->block->lights[it->block->live[it->index]];
      if (LightingSkipped(*l)) continue;
      if (l->flags & kLightDirectional) {
        if (it->chooseSun) {
          g_lighting.sun = l;
          it->chooseSun = false;
        }
        continue;
      }
      it->light = l;
      return;
    }
  }
}

void LightingAddSun(LitObject* obj, LightSh* out) {
  const Light* sun = g_lighting.sun;
  if (!sun) return;
  const Vec3 toSun = Vec3_Neg(sun->axis);
  if (!(obj->flags & kLitSunTested)) {
    RayQuery q{};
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
    obj->flags = (obj->flags & ~kLitSunVisible) | kLitSunTested | (blocked ? 0u : kLitSunVisible);
  }
  if (!(obj->flags & kLitSunVisible)) return;
  LightSh s;
  LightSh_Clear(&s);
  const float rgb[3] = {sun->r, sun->g, sun->b};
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

bool LightingServices::Evaluate(const Light& light, const Vec3& position, float rgb[3]) {
  if (!Aabb_ContainsPoint(light.volume, position)) return false;
  rgb[0] = light.r;
  rgb[1] = light.g;
  rgb[2] = light.b;
  return true;
}

void Lighting_SetServices(LightingServices* services) {
  g_lightingServices = services ? services : &g_lightingDefaultServices;
}

bool Light_Evaluate(const Light& light, const Vec3& position, float rgb[3]) {
  return g_lightingServices->Evaluate(light, position, rgb);
}

const LightingConstants& Lighting_Constants() { return g_lighting.constants; }

void LightIterator_Begin(LightIterator* it, LightBlockList* list, bool chooseSun) {
  it->list = list;
  it->block = list ? list->first : nullptr;
  it->index = 0;
  it->chooseSun = chooseSun;
  if (chooseSun) g_lighting.sun = nullptr;
  LightIteratorSettle(it);
}

void LightIterator_Next(LightIterator* it) {
  if (!it->light) return;
  ++it->index;
  LightIteratorSettle(it);
}

bool LightIterator_AtEnd(const LightIterator* it) { return it->light == nullptr; }

void LightIterator_Release(LightIterator* it) {
  it->block = nullptr;
  it->light = nullptr;
}

void Light_AddContribution(const Vec3& position, LightSh* out, const Light& light) {
  float rgb[3];
  if (!Light_Evaluate(light, position, rgb)) return;
  const Vec3 d = (light.flags & kLightReversedAxis) ? Vec3_Neg(light.axis)
                                                    : Vec3_Normalized(Vec3_Sub(light.position, position));
  LightSh_AddLight(out, rgb, d);
}

void LightTree_GatherAtPoint(const LightTree* tree, const Vec3& position, LightSh* out) {
  const BvhTree& b = tree->bvh;
  if (b.nodeCount == 0 || !Aabb_ContainsPoint(b.nodes[0].bounds, position)) return;
  BvhStack stack;
  stack.Push(BvhStackEntry{0, 0, 0});
  BvhStackEntry e{};
  while (stack.Pop(&e)) {
    const BvhNode& n = b.nodes[e.node];
    if (n.firstChild == 0) {
      if (n.object) Light_AddContribution(position, out, *static_cast<const Light*>(n.object));
      continue;
    }
    for (uint32_t c = n.firstChild; c <= n.firstChild + 1 && c < b.nodeCount; ++c)
      if (Aabb_ContainsPoint(b.nodes[c].bounds, position) && !stack.Push(BvhStackEntry{c, 0, 0})) return;
  }
}

void Lighting_GatherLights(LightSh* out, const Vec3& position) {
  LightSh_Clear(out);
  if (g_lighting.dirty || !g_lighting.tree) return;
  LightTree_GatherAtPoint(g_lighting.tree, position, out);
  LightSh_ApplyLobe(out);
}

void LitObject_ComputeLighting(LitObject* obj, LightSh* out) {
  Lighting_GatherLights(out, obj->position);
  LightingAddSun(obj, out);
  LightingEnsureAmbient(obj);
  LightSh_Add(out, obj->ambient);
}

void LitObject_UpdateShaderLighting(LitObject* obj, bool withLights) {
  LightingEnsureAmbient(obj);
  LightSh lights;
  LightSh_Clear(&lights);
  if (withLights) {
    Lighting_GatherLights(&lights, obj->position);
    LightingAddSun(obj, &lights);
  }
  LightingConstants& c = g_lighting.constants;
  for (int ch = 0; ch < 3; ++ch)
    for (int k = 0; k < 4; ++k) {
      c.ambient[ch][k] = obj->ambient.v[4 * ch + k];
      c.lightsAndSun[ch][k] = lights.v[4 * ch + k];
      c.sum[k][ch] = c.ambient[ch][k] + c.lightsAndSun[ch][k];
    }
  for (int k = 0; k < 4; ++k) c.sum[k][3] = 0.0f;
}

void Lighting_Init() {
  if (!g_lighting.list) g_lighting.list = new (std::nothrow) LightBlockList;
  if (!g_lighting.tree) g_lighting.tree = new (std::nothrow) LightTree;
  g_lighting.sun = nullptr;
  g_lighting.dirty = true;
  g_lighting.updated = false;
}

void Lighting_Reset() {
  if (g_lighting.tree) LightingClearTree(g_lighting.tree);
  LightingFreeBlocks(g_lighting.list);
  g_lighting.sun = nullptr;
  g_lighting.dirty = true;
  g_lighting.updated = false;
}

void Lighting_Shutdown() {
  Lighting_Reset();
  delete g_lighting.list;
  delete g_lighting.tree;
  g_lighting.list = nullptr;
  g_lighting.tree = nullptr;
}

void LightTree_Update() {
  if (g_lighting.updated) return;
  g_lighting.updated = true;
  LightTree* tree = g_lighting.tree;
  if (!tree) return;
  if (g_lighting.dirty) {
    LightingClearTree(tree);
    g_lighting.dirty = false;
  }
  BvhTree& b = tree->bvh;
  if (b.nodeCount > 0) {
    if (b.lastRefitFrame == g_lighting.frame) return;
    if (b.refitCount < b.refitLimit) {
      LightingTreeSource source(g_lighting.list);
      BvhTree_Refit(&b, &source);
      ++b.refitCount;
      b.lastRefitFrame = g_lighting.frame;
      return;
    }
  }
  LightingTreeSource source(g_lighting.list);
  BvhTree_Build(&b, &source);
  b.refitCount = 0;
  b.lastRefitFrame = g_lighting.frame;
}

void Lighting_BeginFrame() {
  g_lighting.updated = false;
  ++g_lighting.frame;
}

Light* Lighting_CreateLight() {
  if (g_lighting.updated || !g_lighting.list) return nullptr;
  LightBlock* block = g_lighting.list->first;
  while (block && block->liveCount == kLightBlockSize) block = block->next;
  if (!block) {
    block = static_cast<LightBlock*>(Heap_Alloc(sizeof(LightBlock)));
    if (!block) return nullptr;
    std::memset(block, 0, sizeof *block);
    block->next = g_lighting.list->first;
    g_lighting.list->first = block;
  }
  // The lowest free record of the block.
  bool used[kLightBlockSize] = {};
  for (uint32_t i = 0; i < block->liveCount; ++i) used[block->live[i]] = true;
  uint32_t slot = 0;
  while (used[slot]) ++slot;
  block->live[block->liveCount++] = uint8_t(slot);
  Light* l = &block->lights[slot];
  std::memset(l, 0, sizeof *l);
  g_lighting.dirty = true;
  return l;
}

void Lighting_DestroyLight(Light* light) {
  if (!light || !g_lighting.list) return;
  for (LightBlock* b = g_lighting.list->first; b; b = b->next) {
    if (light < b->lights || light >= b->lights + kLightBlockSize) continue;
    const uint8_t slot = uint8_t(light - b->lights);
    for (uint32_t i = 0; i < b->liveCount; ++i)
      if (b->live[i] == slot) {
        b->live[i] = b->live[--b->liveCount];
        break;
      }
    if (g_lighting.sun == light) g_lighting.sun = nullptr;
    if (g_lighting.tree) BvhTree_UnhookItem(&g_lighting.tree->bvh, light);
    g_lighting.dirty = true;
    return;
  }
}

void Lighting_LightChanged() { g_lighting.dirty = true; }

bool Lighting_TreeDirty() { return g_lighting.dirty; }
bool Lighting_TreeUpdated() { return g_lighting.updated; }
const LightTree* Lighting_Tree() { return g_lighting.tree; }
const Light* Lighting_Sun() { return g_lighting.sun; }
