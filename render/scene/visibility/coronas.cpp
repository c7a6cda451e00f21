/*
 * Keeps coronas in one id pool with a tree over their boxes and draws the visible ones each frame.
 * Adding or removing an entry marks the tree for rebuild, while writing to an existing entry sets
 * no mark. A frame brings the tree up to date, culls it into the glow batches and flushes them.
 * The level's list feeds the same pool, with a record keeping its corona's id for later updates
 * and removal.
 */
#include "render/scene/visibility/coronas.h"

#include <cstring>

#include "foundation/containers/id_pool.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_object.h"
#include "render/scene/scene_switches.h"
#include "resources/regions/corona_chunk.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_glows.h"

namespace {

// Corona entries are plain memory: the pool neither constructs nor
// destroys them.
const IdPoolElementType kCoronaType{sizeof(VisibilityObject), nullptr, nullptr};

// poolMade stays true through Coronas_FreeBlocks and goes false in Coronas_ReleaseAll, so only the
// latter makes the next use run IdPool_Init again.
struct CoronaModule {
  IdPool pool;
  bool poolMade = false;
  VisTree tree;
};
CoronaModule g_coronas;

Aabb CoronaBoxOf(const void* entry) { return Corona_Box(*static_cast<const VisibilityObject*>(entry)); }

void QueueVisible(void* entry, void*) {
  auto* c = static_cast<VisibilityObject*>(entry);
  if (c->flags & kCoronaHidden) return;
  // The tint goes into the entry before it is queued; hidden coronas have already left, so their
  // listener is not called.
  if (c->tintListener) c->tintListener->ApplyTint(c);
  // One bit stands for the current camera, its index wrapped to 0..31: index 33 gives bit 1, a
  // mask of 2.
  RenderEffectsGlows_Get()->Corona_Queue(c, 1u << (uint32_t(Camera_CurrentIndex()) & 31u));
}

}  // namespace

Aabb Corona_Box(const VisibilityObject& c) {
  // scale is half the cube's edge: x = 10 with scale 0.5 spans 9.5 to 10.5.
  const float s = c.scale;
  return Aabb{c.position.x - s, c.position.x + s, c.position.y - s, c.position.y + s, c.position.z - s,
              c.position.z + s};
}

void Coronas_CreatePool() {
  if (g_coronas.poolMade) return;
  IdPool_Init(&g_coronas.pool, &kCoronaType, kCoronaBlockSize, 0);
  g_coronas.poolMade = true;
}

IdPool* Coronas_Pool() {
  Coronas_CreatePool();
  return &g_coronas.pool;
}

void Coronas_FreeBlocks() {
  if (g_coronas.poolMade) IdPool_Shutdown(&g_coronas.pool);
  CoronaTree_Release();
}

void Coronas_ReleaseAll() {
  RenderEffectsGlows_Get()->Corona_Release();
  if (g_coronas.poolMade) IdPool_Shutdown(&g_coronas.pool);
  g_coronas.poolMade = false;
  CoronaTree_Release();
}

void Coronas_MarkChanged() { g_coronas.tree.rebuild = true; }

VisibilityObject* Coronas_Get(int32_t id) { return static_cast<VisibilityObject*>(IdPool_Lookup(Coronas_Pool(), id)); }

int32_t Visibility_AllocId() { return IdPool_Allocate(Coronas_Pool()); }

int32_t Visibility_AllocObject() {
  const int32_t id = Visibility_AllocId();
  if (id == -1) return -1;
  // The pool constructs nothing, so the entry is cleared here; this also leaves tintListener null
  // until an owner sets it.
  if (VisibilityObject* c = Coronas_Get(id)) std::memset(static_cast<void*>(c), 0, sizeof *c);
  Coronas_MarkChanged();
  return id;
}

int32_t Visibility_CloneObject(int32_t sourceId) {
  const int32_t id = Visibility_AllocObject();
  // Both entries are looked up after the allocation, so no pointer is held across a change of the
  // pool. An unknown sourceId still returns a new id, its entry all zeros, which the caller must
  // free.
  const VisibilityObject* from = Coronas_Get(sourceId);
  VisibilityObject* to = Coronas_Get(id);
  if (from && to) {
    to->position = from->position;
    to->direction = from->direction;
    to->flags = from->flags;
    to->scale = from->scale;
    to->textureSlot = from->textureSlot;
    std::memcpy(to->colour, from->colour, sizeof to->colour);
    to->value = from->value;
  }
  return id;
}

void Visibility_RemoveObject(int32_t* id) {
  if (*id == -1) return;
  IdPool_Release(Coronas_Pool(), *id);
  *id = -1;
  Coronas_MarkChanged();
}

// ---- the tree and the frame --------------------------------------------------------

VisTree* CoronaTree_Get() { return &g_coronas.tree; }
void CoronaTree_Release() { VisTree_Release(&g_coronas.tree); }
void CoronaTree_Build() { VisTree_Build(&g_coronas.tree, Coronas_Pool(), &CoronaBoxOf); }
void CoronaTree_Refit() { VisTree_Refit(&g_coronas.tree, &CoronaBoxOf); }
void CoronaTree_Cull() { VisTree_Cull(&g_coronas.tree, FrameClock_Get().frameCounter, &QueueVisible, nullptr); }

void Coronas_RenderFrame() {
  if (!RenderSwitches[kSwitchCoronas]) return;
  // The order matters: the tree must match the pool before culling, and Corona_BeginFrame comes
  // before the cull because QueueVisible fills the batches that are flushed last.
  VisTree_FramePass(&g_coronas.tree, Coronas_Pool(), &CoronaBoxOf, FrameClock_Get().frameCounter);
  RenderEffectsGlows* effects = RenderEffectsGlows_Get();
  effects->Corona_BeginFrame();
  CoronaTree_Cull();
  for (uint32_t i = 0; i < kCoronaBatchCount; ++i) effects->Corona_FlushBatch(i);
  if (RenderDevice_Get()->ready) Render_BindShaderResource(kGpuStagePixel, 1, nullptr);
}

// ---- the level's corona list ------------------------------------------------------------

LevelCorona LevelCorona_Defaults() {
  LevelCorona r;
  r.colour[0] = r.colour[1] = r.colour[2] = 1.0f;
  r.size = 0.5f;
  r.textureKey = -1;
  r.shapeFactor = 0.0f;
  r.position[0] = r.position[1] = r.position[2] = 0.0f;
  r.axis[0] = r.axis[1] = 0.0f;
  r.axis[2] = 1.0f;
  r.flags = 0x80000001u;
  r.coronaId = -1;
  return r;
}

void LevelCorona_Apply(LevelCorona* r) {
  if (r->textureKey == -1) {
    if (r->coronaId != -1) Visibility_RemoveObject(&r->coronaId);
    return;
  }
  // A record that already has a corona rewrites the same entry, so repeated calls allocate nothing
  // more.
  if (r->coronaId == -1) {
    r->coronaId = Visibility_AllocObject();
    if (r->coronaId == -1) return;
  }
  VisibilityObject* c = Coronas_Get(r->coronaId);
  if (!c) return;
  c->position = Vec3{r->position[0], r->position[1], r->position[2]};
  c->direction = Vec3{r->axis[0], r->axis[1], r->axis[2]};
  c->scale = r->size;
  c->textureSlot = r->textureKey;
  std::memcpy(c->colour, r->colour, sizeof c->colour);
  c->value = r->shapeFactor;
  // Record bits 0, 1 and 2 map to entry bits 1, 3 and 4, and other entry bits such as
  // kCoronaHidden survive. Record flags 5 on an entry with flags 1 give 1 + 2 + 16 = 19.
  const uint32_t mask = kCoronaDirectional | kCoronaNoDistanceFade | kCoronaNoNearFade;
  uint32_t flags = c->flags & ~mask;
  if (r->flags & 1u) flags |= kCoronaDirectional;
  if (r->flags & 2u) flags |= kCoronaNoDistanceFade;
  if (r->flags & 4u) flags |= kCoronaNoNearFade;
  c->flags = flags;
}

namespace {
// The "CRNA" reader keeps the records as words; the list's layout is the
// same 14 words.
void RegisterListed(Corona* record) {
  LevelCorona r;
  std::memcpy(&r, record->words, sizeof r);
  LevelCorona_Apply(&r);
  // Copied back because LevelCorona_Apply may have changed coronaId; without it the list would
  // lose the id and LevelCoronas_Clear could not free the corona.
  std::memcpy(record->words, &r, sizeof r);
}
}  // namespace

void LevelCoronas_Clear() {
  for (uint32_t i = 0; i < Coronas_Count(); ++i) {
    LevelCorona r;
    std::memcpy(&r, Coronas_At(i)->words, sizeof r);
    // Every slot holding an id gives its corona back, whatever its loaded
    // bit says, so no entry outlives the list.
    if (r.coronaId != -1) Visibility_RemoveObject(&r.coronaId);
  }
  // Comes last, since the ids are read from the slots; the -1 from each removal reaches only the
  // local copy.
  Coronas_Clear();
}

void LevelCoronas_Install() { Corona_SetRegister(&RegisterListed); }
