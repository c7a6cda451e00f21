/*
 * Keeps the light shafts in one id pool that is made on first use, with callbacks that build and
 * destroy entries in the pool's raw memory. A stale flag beside the pool tells the visibility pass
 * to rebuild its tree; removing an entry or freeing blocks raises it here, while after an
 * allocation the owner must raise it. World boxes are not kept up to date automatically, so owners
 * recompute them after each move or resize.
 */
#include "render/scene/lights/light_shaft_record.h"

#include <new>

#include "foundation/containers/id_pool.h"

namespace {

void ConstructEntry(void* p) { LightShaftObject_Construct(static_cast<LightShaftObject*>(p)); }
void DestructEntry(void* p) { LightShaftObject_Destruct(static_cast<LightShaftObject*>(p)); }
const IdPoolElementType kShaftType{sizeof(LightShaftObject), &ConstructEntry, &DestructEntry};

struct LightShaftPool {
  IdPool pool;
  bool made = false;
  bool stale = false;
};
LightShaftPool g_shafts;

}  // namespace

void LightShafts_CreatePool() {
  if (g_shafts.made) return;
  IdPool_Init(&g_shafts.pool, &kShaftType, kLightShaftBlockSize, 0);
  g_shafts.made = true;
}

IdPool* LightShaft_Pool() {
  LightShafts_CreatePool();
  return &g_shafts.pool;
}

int32_t LightShaft_AllocObject() { return IdPool_Allocate(LightShaft_Pool()); }

// Does not make the pool, unlike LightShaft_Pool, so a lookup before the first allocation gives
// null.
LightShaftObject* LightShaft_GetObject(int32_t id) {
  if (!g_shafts.made) return nullptr;
  return static_cast<LightShaftObject*>(IdPool_Lookup(&g_shafts.pool, id));
}

void LightShaft_RemoveObject(LightShaftObject* entry) {
  if (!entry) return;
  // The id comes from the entry itself, so the owner must have stored it there; with -1 no slot is
  // freed, though the tree is still marked.
  if (entry->id != -1 && g_shafts.made) IdPool_Release(&g_shafts.pool, entry->id);
  LightShafts_MarkChanged();
}

void LightShaftObject_Construct(LightShaftObject* entry) {
  // The memory is zeroed by the pool; the entry (and its flare block's
  // owned name) is made in place, then given its defaults.
  new (entry) LightShaftObject();
  LightShaftObject_SetDefaults(entry);
}

void LightShaftObject_SetDefaults(LightShaftObject* entry) {
  // Kept across the assignment, which would otherwise set it to -1 and leave the slot impossible
  // to release through its entry. The owner link and the world box are reset as well.
  const int32_t id = entry->id;
  *entry = LightShaftObject();
  entry->id = id;
  AnamorphicFlare_Init(&entry->flare);
}

void LightShaftObject_Destruct(LightShaftObject* entry) { entry->~LightShaftObject(); }

void LightShaft_FreeBlocks(IdPoolNode* node) {
  if (!g_shafts.made) return;
  if (!node || node == g_shafts.pool.head) {
    IdPool_Shutdown(&g_shafts.pool);
  } else {
    // A tail of the chain: unlink it first.
    for (IdPoolNode* n = g_shafts.pool.head; n; n = n->next)
      if (n->next == node) n->next = nullptr;
    IdPool_FreeNodes(&g_shafts.pool, node);
  }
  g_shafts.stale = true;
}

void LightShafts_DestroyPool() {
  LightShaft_FreeBlocks(nullptr);
  // Lets the next use initialise the pool again; until then lookups give null.
  g_shafts.made = false;
}

void LightShafts_MarkChanged() { g_shafts.stale = true; }
bool LightShafts_VisibilityStale() { return g_shafts.stale; }
void LightShafts_ClearVisibilityStale() { g_shafts.stale = false; }

// With the default sizes r0 = max(0, 3) = 3, z0 = 0, r1 = 2.5 and z1 = max(10, 2) = 10, so the
// local box is -3..3 in x and y and 0..10 in z. Unrotated at position (5, 0, 0), its world x range
// is 2..8.
void VisObject_UpdateBounds(LightShaftObject* s) {
  const float r0 = s->nearRadius > s->glowWidth ? s->nearRadius : s->glowWidth;
  const float z0 = s->nearDistance;
  const float r1 = s->farRadius;
  const float z1 = s->farDistance > s->glowHeight ? s->farDistance : s->glowHeight;
  Aabb local = Aabb_Empty();
  Aabb_AddPoint(&local, Vec3{r0, r0, z0});
  Aabb_AddPoint(&local, Vec3{-r0, -r0, z0});
  Aabb_AddPoint(&local, Vec3{r1, r1, z1});
  Aabb_AddPoint(&local, Vec3{-r1, -r1, z1});
  // Sizes that do not compare (NaN) give no box: the shaft is culled.
  if (!(local.minX <= local.maxX && local.minY <= local.maxY && local.minZ <= local.maxZ)) {
    s->bounds = Aabb_Empty();
    return;
  }
  Aabb turned;
  Aabb_Transform(&turned, local, s->rotation, false);
  // The rotation carries no translation, so the position is added here, to both ends of each axis.
  s->bounds = Aabb{turned.minX + s->position.x, turned.maxX + s->position.x, turned.minY + s->position.y,
                   turned.maxY + s->position.y, turned.minZ + s->position.z, turned.maxZ + s->position.z};
}
