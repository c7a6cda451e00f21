/*
 * Finds which environment items are in view and draws them in the colour passes, the light shadows
 * and the cascade shadows. On level load a listener builds the per-item marks, the caster boxes
 * and a bounding tree. A job then walks the tree once per submitted frame and writes the marks,
 * and the colour passes wait for it before they read them. Shadow draws leave the marks alone and
 * go by collected lists or cascade masks. The category ranges are worked out on first use and need
 * an item list sorted by category. Everything shares g_env, whose arrays last from load to
 * release.
 */
#include "render/scene/environment/env_geometry.h"

#include <cmath>
#include <mutex>

#include "app/console.h"
#include "foundation/spatial/aabb_tree.h"
#include "foundation/tasks/task_system.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_binding.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/instances/instances.h"
#include "render/scene/lighting/level_probes.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/scene_passes.h"
#include "render/scene/meshes/world_passes.h"
#include "render/scene/scene_switches.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "resources/materials/material_table.h"
#include "resources/textures/texture_streaming.h"

namespace {

// Each pass starts its log afresh; the item list keeps its storage, so the
// passes of a frame do not allocate it again.
void EnvPassStats_Reset(EnvPassStats* s) {
  s->items.clear();
  s->indexBinds = s->vertexBinds = s->materialLookups = 0;
}

constexpr uint32_t kMaterialFlagDecalBit = 0x01u;
constexpr uint32_t kMaterialFlagRefractsBit = 0x10u;
constexpr uint32_t kIndexFormat16 = 57;  // 16-bit indices
// Items up to which a frame's visibility walk runs where it is submitted.
constexpr uint32_t kEnvVisibilityInlineItems = 256;

// The items belong to the loaded environment geometry and are only borrowed; the marks, casters,
// leaf table and tree are owned and freed in EnvGeometry_Release. A mark is 255 in view and 0
// otherwise. The pending flag means a job was submitted and not yet waited for.
struct EnvState {
  const EnvDrawItem* items = nullptr;
  uint32_t count = 0;
  uint8_t* visible = nullptr;
  ShadowCasterItem* casters = nullptr;  // boxes, options and the cascade masks
  Bvh4 tree;
  uint32_t* leafItems = nullptr;  // leaf order -> item
  SingleRunJob* job = nullptr;
  uint32_t lastSubmitFrame = 0;
  bool pending = false;
  EnvGeometryRanges ranges;
  EnvPassStats stats;
  bool trace = false;
  std::mutex lock;  // the submission against a release on the loader's thread
};
EnvState g_env;

bool IsDecal(const MaterialRecord* m) { return (m->flags & kMaterialFlagDecalBit) != 0; }
// A blended decal does not count as transparent, so it is drawn in the opaque pass with the other
// decals.
bool IsTransparent(const MaterialRecord* m) { return m->blendMode != 0 && !IsDecal(m); }

bool Finite(float v) { return std::isfinite(v); }

// A box from data; one that is not finite or inside out is empty (never in
// view, never a caster).
Aabb ItemBox(const EnvDrawItem& item) {
  // The box holds a min and max pair for each axis. The finite test has to be separate, because
  // comparisons with NaN are false and would let such a box through the inside-out test below.
  const float* b = item.box;
  for (int i = 0; i < 6; ++i)
    if (!Finite(b[i])) return Aabb{kAabbEmptyValue, -kAabbEmptyValue, kAabbEmptyValue, -kAabbEmptyValue,
                                   kAabbEmptyValue, -kAabbEmptyValue};
  if (b[0] > b[1] || b[2] > b[3] || b[4] > b[5])
    return Aabb{kAabbEmptyValue, -kAabbEmptyValue, kAabbEmptyValue, -kAabbEmptyValue, kAabbEmptyValue,
                -kAabbEmptyValue};
  return Aabb{b[0], b[1], b[2], b[3], b[4], b[5]};
}

bool DeviceReady() { return RenderDevice_Get()->ready; }

void VisibilityBody(SingleRunJob*, void*) { EnvGeometry_RunVisibility(); }

void MarkLeaf(uint32_t position, void*) {
  // The tree reports leaf positions, not item numbers, so the leaf table translates them.
  if (position < g_env.count) EnvGeometry_MarkVisible(g_env.leafItems[position]);
}

// Binds buffers and looks materials up only when they change from the
// previous item, and draws an item's range.
struct ItemDrawer {
  // No item can pass Bind's range check with index ~0u, so the first item drawn binds both
  // buffers. The cached numbers hold only while nothing else binds buffers, which is why each pass
  // makes its own drawer.
  uint32_t indexBuffer = ~0u, vertexBuffer = ~0u;
  uint32_t materialHash = 0;
  const MaterialRecord* material = nullptr;
  bool haveMaterial = false;

  const MaterialRecord* Material(uint32_t hash) {
    // The flag is needed because the cached hash starts at 0: without it, a first item with hash 0
    // would get the null pointer with no lookup. A failed lookup is cached too.
    if (!haveMaterial || hash != materialHash) {
      material = Material_Find(hash, true);
      materialHash = hash;
      haveMaterial = true;
      ++g_env.stats.materialLookups;
    }
    return material;
  }
  // False (nothing drawn) for an item whose buffer was never made.
  bool Bind(const EnvDrawItem& item) {
    const EnvironmentGeometry* g = EnvironmentGeometry_Get();
    // Both buffers are checked before either is bound, so a rejected item leaves the bindings and
    // the cached numbers as they were.
    if (item.indexBuffer >= g->indexBufferCount || item.vertexBuffer >= g->vertexBufferCount) return false;
    GpuBuffer* ib = g->indexBuffers[item.indexBuffer];
    GpuBuffer* vb = g->vertexBuffers[item.vertexBuffer];
    if (!ib || !vb) return false;
    if (item.indexBuffer != indexBuffer) {
      indexBuffer = item.indexBuffer;
      ++g_env.stats.indexBinds;
      if (gpu::Context* c = RenderDevice_Get()->context) c->SetIndexBuffer(ib->buffer, kIndexFormat16, 0);
    }
    if (item.vertexBuffer != vertexBuffer) {
      vertexBuffer = item.vertexBuffer;
      ++g_env.stats.vertexBinds;
      Render_BindVertexBuffer(vb, kEnvironmentVertexBytes, 0, 0);
    }
    return true;
  }
  // Logs and draws in one step. Ranges drawn through the world mesh or water functions are logged
  // with Note instead, so an item enters the log once per draw.
  void Draw(uint32_t index) {
    const EnvDrawItem& item = g_env.items[index];
    g_env.stats.items.push_back(index);
    if (gpu::Context* c = RenderDevice_Get()->context)
      c->DrawIndexed(item.indexCount, item.startIndex, int32_t(item.baseVertex));
  }
  // A range the world-mesh passes drew.
  void Note(uint32_t index) { g_env.stats.items.push_back(index); }
  WorldMeshMaterialCells cells;
};

bool Visible(uint32_t i) { return g_env.visible && g_env.visible[i] == 255; }
bool IsPlain(uint32_t i) { return int32_t(i) < g_env.ranges.plainCount; }
bool IsMasked(uint32_t i) {
  const EnvGeometryRanges& r = g_env.ranges;
  return r.maskedStart >= 0 && int32_t(i) >= r.maskedStart && int32_t(i) < r.maskedEnd;
}
// A range end from the categories, never past the list.
uint32_t Clamp(int32_t end) { return end < 0 ? 0u : (uint32_t(end) < g_env.count ? uint32_t(end) : g_env.count); }

// The depth-only set-up of the shadow draws.
// The casters draw depth only through the world mesh's caster program.
void BeginDepthOnly() {
  Render_SetTopology(kGpuTriangleList);
  WorldMesh_BeginCasters();
}

void TraceLine(const char* pass, uint32_t first, uint32_t end) {
  // Leaves before the count, so the loop over the range costs nothing while tracing is off.
  if (!g_env.trace) return;
  uint32_t inView = 0;
  for (uint32_t i = first; i < end; ++i) inView += g_env.visible && g_env.visible[i] == 255;
  Console_PrintfNarrow("Environment: %s pass drew %u of items %u-%u (%u in view)", pass,
                       uint32_t(g_env.stats.items.size()), first, end, inView);
}

// The order matters: the tree is built from the caster boxes that EnvGeometry_AllocateVisibility
// makes.
void OnLoaded() {
  WorldMesh_LevelLoaded();
  EnvGeometry_AllocateVisibility();
  EnvGeometry_BuildTree();
}
// Has static storage, so the pointer handed over in EnvGeometry_Install stays valid.
const EnvironmentGeometryListener kListener = {&OnLoaded, &EnvGeometry_Release};

}  // namespace

// ---- life ---------------------------------------------------------------------------

void EnvGeometry_Install() { EnvironmentGeometry_SetListener(&kListener); }

void EnvGeometry_AllocateVisibility() {
  // Called before the lock is taken, because the release takes the same mutex and std::mutex
  // cannot be locked twice by one thread.
  EnvGeometry_Release();
  const EnvironmentGeometry* g = EnvironmentGeometry_Get();
  std::lock_guard<std::mutex> hold(g_env.lock);
  g_env.items = g->ranges;
  g_env.count = g->ranges ? g->rangeCount : 0;
  g_env.lastSubmitFrame = 0;
  if (g_env.count == 0) return;
  // The trailing parentheses zero the array, so no item is in view until a walk has marked it.
  g_env.visible = new uint8_t[g_env.count]();
  g_env.casters = new ShadowCasterItem[g_env.count];
  for (uint32_t i = 0; i < g_env.count; ++i)
    g_env.casters[i] = ShadowCasterItem{ItemBox(g_env.items[i]), g_env.items[i].options, 0};
  // The shadow code gets a pointer into an array still owned here; EnvGeometry_Release withdraws
  // it before freeing.
  ShadowCasters_SetEnvironmentItems(g_env.casters, g_env.count);
}

bool EnvGeometry_BuildTree() {
  // A running job reads the tree and the leaf table that are replaced below.
  EnvGeometry_WaitVisibility();
  Bvh4_Free(&g_env.tree);
  delete[] g_env.leafItems;
  g_env.leafItems = nullptr;
  const uint32_t n = g_env.count;
  if (n == 0) return true;
  std::vector<AabbTreeItem> items(n);
  for (uint32_t i = 0; i < n; ++i) {
    const Aabb b = g_env.casters[i].box;
    // Minimum above maximum is the mark of an empty box. Such an item still gets a leaf, centred
    // on the origin, so leaf positions and items stay one to one.
    const bool empty = b.minX > b.maxX;
    items[i].centre = empty ? Vec3{0, 0, 0}
                            : Vec3{(b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f};
    items[i].id = i;
    items[i].box = b;
  }
  std::vector<uint32_t> order(n);
  if (!AabbTree_Build(&g_env.tree, items.data(), n, order.data())) return false;
  g_env.leafItems = new uint32_t[n];
  // The build gives the leaf position of each item, and this inverts it: an order of {2, 0, 1}
  // gives leaf items {1, 2, 0}.
  for (uint32_t id = 0; id < n; ++id) g_env.leafItems[order[id] < n ? order[id] : 0] = id;
  return true;
}

// Until the job exists, EnvGeometry_StartVisibilityOnFrame returns without submitting anything. A
// second call keeps the existing job.
void EnvGeometry_CreateVisibilityJob() {
  if (!g_env.job) g_env.job = new SingleRunJob(&VisibilityBody, nullptr, 1);
}

void EnvGeometry_DestroyVisibilityJob() {
  // The job must have finished before its object is deleted.
  EnvGeometry_WaitVisibility();
  delete g_env.job;
  g_env.job = nullptr;
}

void EnvGeometry_Release() {
  // Held through the wait below so that no new job is submitted while the arrays are freed. The
  // job body never takes this lock, so waiting under it cannot deadlock.
  std::lock_guard<std::mutex> hold(g_env.lock);
  // The job walks the tree and writes the visible array: neither goes
  // before it is done.
  EnvGeometry_WaitVisibility();
  // Withdrawn before the delete, so the shadow code is not left with a pointer to freed boxes.
  if (g_env.casters) ShadowCasters_SetEnvironmentItems(nullptr, 0);
  delete[] g_env.visible;
  delete[] g_env.casters;
  delete[] g_env.leafItems;
  Bvh4_Free(&g_env.tree);
  g_env.visible = nullptr;
  g_env.casters = nullptr;
  g_env.leafItems = nullptr;
  g_env.items = nullptr;
  g_env.count = 0;
  // Material categories belong to the old item list; the reset makes the next pass that needs them
  // compute them again.
  g_env.ranges = EnvGeometryRanges();
}

// ---- visibility ---------------------------------------------------------------------

void EnvGeometry_StartVisibility() { EnvGeometry_StartVisibilityOnFrame(FrameClock_Get().frameCounter); }

void EnvGeometry_StartVisibilityOnFrame(uint32_t frame) {
  std::lock_guard<std::mutex> hold(g_env.lock);
  // A repeated call with the same frame number does nothing, so several callers in a frame share
  // one walk.
  if (g_env.count == 0 || !g_env.job || frame == g_env.lastSubmitFrame) return;
  // There is one job object, so the previous run has to end before it is submitted again.
  EnvGeometry_WaitVisibility();
  g_env.pending = true;
  g_env.lastSubmitFrame = frame;
  // A walk over a few hundred items is over before a woken worker would
  // start it: it runs here, as without workers.
  g_env.job->runInline = g_env.count <= kEnvVisibilityInlineItems;
  TaskSystem_Submit(g_env.job);
}

void EnvGeometry_RunVisibility() {
  if (!g_env.visible) return;
  // The walk only ever sets marks, so last frame's have to be cleared first.
  for (uint32_t i = 0; i < g_env.count; ++i) g_env.visible[i] = 0;
  InstanceTree_ForEachVisible(&g_env.tree, &MarkLeaf, nullptr);
}

void EnvGeometry_MarkVisible(uint32_t item) {
  if (item < g_env.count && g_env.visible) g_env.visible[item] = 255;
}

// Returns at once when nothing is pending, so a pass can call it freely; the first wait after a
// submission clears the flag.
void EnvGeometry_WaitVisibility() {
  if (!g_env.pending || !g_env.job) return;
  Job_Wait(g_env.job);
  g_env.pending = false;
}

bool EnvGeometry_VisibilityPending() { return g_env.pending; }

// ---- categories -----------------------------------------------------------------------

void EnvGeometry_ComputeRanges() {
  EnvGeometryRanges r;
  auto add = [](int32_t* start, int32_t* count, int32_t i) {
    if (*start < 0) *start = i;
    ++*count;
  };
  for (uint32_t k = 0; k < g_env.count; ++k) {
    const int32_t i = int32_t(k);
    const MaterialRecord* m = Material_Find(g_env.items[k].material, true);
    // Counting such an item keeps the range whole. If masked items start at 3 and item 4 has no
    // material, items 3 to 5 give a count of 3 and an end of 6; leaving 4 out would end the range
    // at 5 and lose the last item.
    if (!m) {
      // No material: the item joins the last category already started.
      if (r.transparentStart >= 0) add(&r.transparentStart, &r.transparentCount, i);
      else if (r.waterStart >= 0) add(&r.waterStart, &r.waterCount, i);
      else if (r.decalStart >= 0) add(&r.decalStart, &r.decalCount, i);
      else if (r.maskedStart >= 0) add(&r.maskedStart, &r.maskedCount, i);
      else ++r.plainCount;
    } else if (m->blendMode == 0 || IsDecal(m)) {
      // Tested before the decal and mask cases, so a surface of kind 1 is water whatever else its
      // flags say; the blended branch below has the same rule.
      if (Material_SurfaceKind(m) == 1) {
        add(&r.waterStart, &r.waterCount, i);
      } else if (IsDecal(m)) {
        add(&r.decalStart, &r.decalCount, i);
        if (m->blendMode != 0 && r.firstBlendedDecal < 0) r.firstBlendedDecal = i;
      } else if (m->textureIndex[3] == -1) {
        // Texture slot 3 decides between the two: -1 there means plain, anything else puts the
        // item among the masked ones.
        ++r.plainCount;
      } else {
        add(&r.maskedStart, &r.maskedCount, i);
      }
    } else if (Material_SurfaceKind(m) == 1) {
      add(&r.waterStart, &r.waterCount, i);
    } else {
      add(&r.transparentStart, &r.transparentCount, i);
    }
  }
  // A category without items has a negative start and a count of 0, so its end is negative too.
  // Clamp turns both into 0 and the loops over it do not run.
  r.maskedEnd = r.maskedStart + r.maskedCount;
  r.decalEnd = r.decalStart + r.decalCount;
  r.waterEnd = r.waterStart + r.waterCount;
  r.transparentEnd = r.transparentStart + r.transparentCount;
  r.rangesComputed = true;
  g_env.ranges = r;
}

const EnvGeometryRanges* EnvGeometry_Ranges() { return &g_env.ranges; }

// ---- the colour passes ------------------------------------------------------------------

void EnvGeometry_OpaquePass() {
  if (RenderSwitches[kSwitchEnvironment]) EnvGeometry_Draw(0);
}

void EnvGeometry_TransparentPass() {
  if (!RenderSwitches[kSwitchEnvironment] || !RenderSwitches[kSwitchTransparent]) return;
  // Water goes first. Each of the two draws starts the pass log afresh, so afterwards the log
  // describes the transparent draw alone.
  EnvGeometry_DrawWater();
  EnvGeometry_Draw(1);
}

// Mode 0 draws plain, masked and decal items, mode 1 the transparent ones. The log is reset before
// any early return, so a pass that draws nothing leaves an empty log.
void EnvGeometry_Draw(uint32_t mode) {
  EnvPassStats_Reset(&g_env.stats);
  WorldMesh_PrepareMaterials();
  if (!g_env.ranges.rangesComputed) EnvGeometry_ComputeRanges();
  if (g_env.count == 0) return;
  EnvGeometry_WaitVisibility();
  EnvGeometryRanges& r = g_env.ranges;
  // Cleared on each pass, since it depends on what is in view now; the opaque pass leaves it
  // false.
  r.refractionVisible = false;
  uint32_t first = 0, end = 0;
  if (mode == 1) {
    if (r.transparentCount == 0) return;
    first = Clamp(r.transparentStart);
    end = Clamp(r.transparentEnd);
    bool anyVisible = false;
    for (uint32_t i = first; i < end; ++i) {
      if (!Visible(i)) continue;
      anyVisible = true;
      const MaterialRecord* m = Material_Find(g_env.items[i].material, true);
      if (m && (m->flags & kMaterialFlagRefractsBit) && IsTransparent(m)) {
        // One refracting item in view settles the question, so the scan can stop; anyVisible is
        // already true by then.
        r.refractionVisible = true;
        break;
      }
    }
    if (!anyVisible) return;
  } else {
    // Adding the counts works because these three categories stand at the front of the list in
    // this order. With 10 plain, 4 masked and 3 decal items the end is 17.
    end = Clamp(r.plainCount + r.maskedCount + r.decalCount);
  }
  // Comes after the checks for an empty or unseen range, so such a transparent pass sets nothing
  // up. From here on the pass must reach WorldMesh_EndPass.
  if (!WorldMesh_BeginPass(r.refractionVisible)) return;
  const uint32_t samplesBefore = WorldPasses_Stats()->probeSamples;
  ItemDrawer drawer;
  uint32_t rest = first;
  if (mode == 0) {
    Material_ApplyBlendAndDepth(nullptr);
    WorldMesh_BeginOpaque();
    // Plain items are drawn first through WorldMesh_DrawRange. The loop after this one takes up at
    // the first item that is not plain.
    rest = Clamp(r.plainCount);
    for (uint32_t i = 0; i < rest; ++i) {
      if (!Visible(i)) continue;
      const EnvDrawItem& item = g_env.items[i];
      const MaterialRecord* m = drawer.Material(item.material);
      if (!m || Material_IsHidden(m) || !drawer.Bind(item)) continue;
      WorldMesh_DrawRange(i, item, m, Material_Find(item.secondMaterial, true), &drawer.cells);
      drawer.Note(i);
    }
  }
  // Covers masked items and decals in mode 0, and the whole transparent range in mode 1.
  for (uint32_t i = rest; i < end; ++i) {
    if (!Visible(i)) continue;
    const EnvDrawItem& item = g_env.items[i];
    const MaterialRecord* m = drawer.Material(item.material);
    // Drops an item whose material does not fit the pass, such as a blended one that is no decal
    // in mode 0. Bind stands last so that skipped items cause no buffer changes.
    if (!m || Material_IsHidden(m) || IsTransparent(m) != (mode == 1) || !drawer.Bind(item)) continue;
    WorldMesh_DrawRangeLit(mode, i, item, m, Material_Find(item.secondMaterial, true), &drawer.cells);
    drawer.Note(i);
  }
  WorldMesh_EndPass();
  TraceLine(mode == 0 ? "opaque" : "transparent", first, end);
  // The probe count is tested above zero first, because the message subtracts one from it and an
  // unsigned 0 would wrap round.
  if (g_env.trace && mode == 1 && LevelProbes_Count() > 0)
    Console_PrintfNarrow("Environment: transparent pass lit %u ranges from %u light probes",
                         WorldPasses_Stats()->probeSamples - samplesBefore, LevelProbes_Count() - 1);
}

void EnvGeometry_DrawWater() {
  EnvPassStats_Reset(&g_env.stats);
  if (!g_env.ranges.rangesComputed) EnvGeometry_ComputeRanges();
  const EnvGeometryRanges& r = g_env.ranges;
  if (r.waterCount == 0 || !RenderSwitches[kSwitchWater]) return;
  EnvGeometry_WaitVisibility();
  const uint32_t first = Clamp(r.waterStart), end = Clamp(r.waterEnd);
  bool anyVisible = false;
  // Stops at the first visible item; with none in view the water pass is never begun.
  for (uint32_t i = first; i < end && !anyVisible; ++i) anyVisible = Visible(i);
  if (!anyVisible) return;
  if (Water_BeginPass()) {
    ItemDrawer drawer;
    for (uint32_t i = first; i < end; ++i) {
      if (!Visible(i)) continue;
      const EnvDrawItem& item = g_env.items[i];
      const MaterialRecord* m = drawer.Material(item.material);
      if (!m || Material_DrawKind(m) == 2 || Material_AnimationHides(m) || !drawer.Bind(item)) continue;
      Water_DrawRange(i, item, m, Material_Find(item.secondMaterial, true));
      drawer.Note(i);
    }
  }
  // Clears pixel slots 0 and 1 even if the pass could not begin, so that no texture stays bound
  // there for later draws.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  Render_BindShaderResource(kGpuStagePixel, 1, nullptr);
  TraceLine("water", first, end);
}

// ---- shadow draws ---------------------------------------------------------------------

namespace {

// The entry's collected items from the start: plain ones drawn directly
// until the first masked one, then plain and masked ones with the masked
// shaders. Items the entry names past the list are skipped.
bool DrawCollected(LightDrawEntry* entry, int32_t face) {
  EnvPassStats_Reset(&g_env.stats);
  if (!DeviceReady() || g_env.count == 0) return false;
  BeginDepthOnly();
  ItemDrawer drawer;
  // Once the first masked item is met, masked stays set and later plain items use the masked
  // program too, which saves switching back and forth. The other flag collects whether a drawn
  // item had itemFlag set, and is the result.
  bool masked = false, flagged = false;
  entry->envCursor = 0;
  while (const LightEnvCaster* c = LightDrawEntry_CurrentEnvItem(entry)) {
    // Advanced before any test, so that each continue below moves on to the next item instead of
    // meeting the same one again.
    ++entry->envCursor;
    // A negative face takes all items. Otherwise the item must have that face's bit: face 2 tests
    // the value 4.
    if (face >= 0 && !(c->faceMask & (1u << face))) continue;
    const uint32_t i = c->item;
    if (i >= g_env.count) continue;
    const EnvDrawItem& item = g_env.items[i];
    if (!masked && IsMasked(i)) {
      masked = true;
      WorldMesh_BeginMaskedCasters();
    }
    if (!masked) {
      // Before the first masked item only plain ones pass; decals, water and transparent items are
      // skipped in both branches. No material is looked up here, since the plain draw does not
      // need one.
      if (!IsPlain(i) || !drawer.Bind(item)) continue;
    } else {
      if (!IsPlain(i) && !IsMasked(i)) continue;
      const MaterialRecord* m = drawer.Material(item.material);
      if (!m || !drawer.Bind(item)) continue;
      WorldMesh_DrawCasterRange(i, item, m, kWorldMeshCasterAlphaMode);
      drawer.Note(i);
      flagged = flagged || item.itemFlag != 0;
      continue;
    }
    drawer.Draw(i);
    flagged = flagged || item.itemFlag != 0;
  }
  return flagged;
}

bool CastsInto(uint32_t i, uint32_t row, ItemDrawer* drawer, const MaterialRecord** material) {
  // Each cascade row has one bit in the mask, so row 3 tests the value 8. This comes first as the
  // cheapest way to drop an item.
  if (!(g_env.casters[i].cascadeMask & (1u << row))) return false;
  const MaterialRecord* m = drawer->Material(g_env.items[i].material);
  if (!m || Material_DrawKind(m) == 1 || Material_AnimationHides(m)) return false;
  *material = m;
  // Last, because binding changes device state and should happen only for an item that will be
  // drawn.
  return drawer->Bind(g_env.items[i]);
}

}  // namespace

bool EnvGeometry_DrawLightShadowFaces(LightDrawEntry* entry, uint32_t face) {
  // The range check runs first, so a face of 6 or more draws nothing and returns false.
  return face < 6 && DrawCollected(entry, int32_t(face));
}

void EnvGeometry_DrawLightShadow(LightDrawEntry* entry) { DrawCollected(entry, -1); }

// Works from the cascade masks and not from the visibility marks, since an item out of view can
// still throw a shadow into it. For the same reason it does not wait for the visibility job.
void EnvGeometry_DrawCascadeShadow(uint32_t row) {
  EnvPassStats_Reset(&g_env.stats);
  if (!g_env.ranges.rangesComputed) EnvGeometry_ComputeRanges();
  const EnvGeometryRanges& r = g_env.ranges;
  if (!DeviceReady() || r.plainCount + r.maskedCount == 0 || row >= 8 || !g_env.casters) return;
  BeginDepthOnly();
  ItemDrawer drawer;
  const MaterialRecord* m = nullptr;
  for (uint32_t i = 0; i < Clamp(r.plainCount); ++i)
    if (CastsInto(i, row, &drawer, &m)) drawer.Draw(i);
  bool masked = false;
  for (uint32_t i = Clamp(r.maskedStart); i < Clamp(r.maskedEnd); ++i) {
    if (!CastsInto(i, row, &drawer, &m)) continue;
    // The masked program is set up when the first masked caster turns up, so a row without one
    // skips the switch.
    if (!masked) WorldMesh_BeginMaskedCasters();
    masked = true;
    WorldMesh_DrawCasterRange(i, g_env.items[i], m, kWorldMeshCasterAlphaMode);
    drawer.Note(i);
  }
}

// ---- streaming ------------------------------------------------------------------------

uint32_t EnvGeometry_ItemPriority(const EnvDrawItem& item, const EnvStreamingView& view, float radius) {
  const Aabb b = ItemBox(item);
  // An empty box has no nearest point, so it gets priority 0, which the streaming update takes as
  // no request.
  if (b.minX > b.maxX) return 0;
  const Vec3 p = view.position;
  // Clamping the view position to the box gives its nearest point, which is the position itself
  // when the view is inside.
  const Vec3 nearest{std::fmin(std::fmax(p.x, b.minX), b.maxX), std::fmin(std::fmax(p.y, b.minY), b.maxY),
                     std::fmin(std::fmax(p.z, b.minZ), b.maxZ)};
  const Vec3 v = Vec3_Sub(nearest, p);
  const float a = Vec3_LengthSq(v);
  const float r2 = radius * radius;
  if (a > r2) return 0;
  // Inside or almost touching the box, there is no usable direction to normalise. The fixed 50000
  // also ranks above the formula below, which stays under 20000 for a unit forward vector.
  if (a <= 1e-4f) return 50000;
  // Runs from 0 directly behind the view, through 1 at the side, to 2 straight ahead.
  const float facing = std::fmax(0.0f, Vec3_Dot(Vec3_Scale(v, 1.0f / std::sqrt(a)), view.forward) + 1.0f);
  // Falls off with the squared distance. With a radius of 10 and a box 5 units straight ahead,
  // this is 10000 * 2 * (1 - 25 / 100) = 15000; at the side it is 7500.
  return uint32_t(10000.0f * facing * (1.0f - a / r2));
}

void EnvGeometry_UpdateStreamingFrom(const EnvStreamingView& view, float distance) {
  if (g_env.count == 0) return;
  if (!TaskSystem_OnWorker()) EnvGeometry_WaitVisibility();
  // A zoom of zero or less counts as a ratio of 1, which avoids the division. The ratio can only
  // widen the radius: a multiplier of 1 with a zoom of 0.5 doubles it, while a zoom of 2 leaves
  // the given distance.
  const float ratio = view.zoom > 0.0f ? GraphicsOptions_Get()->lodMultiplier / view.zoom : 1.0f;
  const float radius = ratio > 1.0f ? distance * ratio : distance;
  for (uint32_t i = 0; i < g_env.count; ++i) {
    if (!Visible(i)) continue;
    const uint32_t priority = EnvGeometry_ItemPriority(g_env.items[i], view, radius);
    if (priority == 0) continue;
    // Both materials of an item are requested at the same priority, as the colour passes hand both
    // to the draw.
    Material_RequestTextures(g_env.items[i].material, priority, true);
    Material_RequestTextures(g_env.items[i].secondMaterial, priority, true);
  }
}

void EnvGeometry_UpdateStreaming(float distance) {
  // Without a current camera the view keeps its default values and the update still runs.
  EnvStreamingView view;
  if (const Camera* c = Camera_Current()) {
    view.position = c->position;
    view.forward = Matrix3_Column(c->orientation, 2);
  }
  EnvGeometry_UpdateStreamingFrom(view, distance);
}

// ---- reads ----------------------------------------------------------------------------

uint32_t EnvGeometry_ItemCount() { return g_env.count; }
const EnvDrawItem* EnvGeometry_Item(uint32_t index) { return index < g_env.count ? &g_env.items[index] : nullptr; }
// Null while no items are loaded. The pointer, like the one to the casters, ends with
// EnvGeometry_Release and must not be kept across a level change.
uint8_t* EnvGeometry_Visible() { return g_env.visible; }
ShadowCasterItem* EnvGeometry_Casters() { return g_env.casters; }
const Bvh4* EnvGeometry_Tree() { return &g_env.tree; }
uint32_t EnvGeometry_LeafItem(uint32_t position) {
  // The fallback 0 is also a valid item number, so a caller has to check the position against the
  // item count to tell the two apart.
  return g_env.leafItems && position < g_env.count ? g_env.leafItems[position] : 0;
}
const EnvPassStats* EnvGeometry_LastPassStats() { return &g_env.stats; }
bool* EnvGeometry_TraceSwitch() { return &g_env.trace; }
