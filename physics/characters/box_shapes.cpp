/*
 * Turns a shape key into a collision box, once per key, and keeps the result in one file-wide map
 * that owns both the entry and its volume. A lookup returns the cached entry or makes one, inserts
 * it and then fills it from the blueprint; prewarming sends the matching definitions through that
 * same lookup. Clearing frees entries and volumes together, so it has to run after the last user
 * of a shape has let go, at level unload and again at shutdown.
 */
#include "physics/characters/box_shapes.h"

#include <new>

#include "app/console.h"
#include "app/engine.h"
#include "foundation/containers/avl_map.h"
#include "foundation/math/aabb.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "physics/geometry/box_volume.h"
#include "resources/blueprint.h"

namespace {

// Shape key (unsigned order) -> owned BoxShapeEntry.
AvlMap g_boxShapeCache;

// After the physics world is reset at level unload; after the physics
// shutdown at exit.
constexpr uint32_t kOrderBoxShapesUnload = 8055;
constexpr uint32_t kOrderBoxShapesShutdown = 17066;

BoxVolume* BoxShapeNewVolume(const Aabb& box) {
  void* mem = Heap_Alloc(sizeof(BoxVolume));
  if (!mem) return nullptr;
  BoxVolume* v = new (mem) BoxVolume();
  BoxVolume_Construct(v, box);
  return v;
}

void BoxShapeDeleteEntry(BoxShapeEntry* e) {
  if (!e) return;
  if (e->shape) {
    e->shape->~BoxVolume();
    Heap_Free(e->shape);
  }
  e->~BoxShapeEntry();
  Heap_Free(e);
}

// The bounds and kind of the key's definition (defaults where absent), and
// the shape made from them.
void BoxShapeBuild(BoxShapeEntry* e) {
  const float d = kBoxShapeDefaultHalfSize;
  Aabb box{-d, d, -d, d, -d, d};
  const AttribSet* set = e->key ? Blueprint_FindProperty(kBoxShapeBlueprintKey, e->key) : nullptr;
  if (set) {
    // Each bound falls back on its own: a set that gives only max Y as 0.9 yields Y from -0.1 to
    // 0.9 and keeps -0.1 to 0.1 on X and Z.
    box.minX = AttribSet_GetFloat(set, kBoxShapeAttrMinX, box.minX);
    box.maxX = AttribSet_GetFloat(set, kBoxShapeAttrMaxX, box.maxX);
    box.minY = AttribSet_GetFloat(set, kBoxShapeAttrMinY, box.minY);
    box.maxY = AttribSet_GetFloat(set, kBoxShapeAttrMaxY, box.maxY);
    box.minZ = AttribSet_GetFloat(set, kBoxShapeAttrMinZ, box.minZ);
    box.maxZ = AttribSet_GetFloat(set, kBoxShapeAttrMaxZ, box.maxZ);
    // Only the body shape kinds are taken; anything else keeps kind 0.
    const int32_t kind = AttribSet_GetInt(set, kBoxShapeAttrKind, 0);
    if (kind >= 0 && kind < kBoxShapeKindCount) e->shapeKind = kind;
  }
  e->shape = BoxShapeNewVolume(box);
  if (!e->shape) Console_PrintfNarrow("Box shape %08x: out of memory", e->key);
}

}  // namespace

const BoxShapeEntry* BoxShapeBlueprint_Get(uint32_t key) {
  if (void** slot = AvlMap_Find(&g_boxShapeCache, key)) return static_cast<const BoxShapeEntry*>(*slot);
  void* mem = Heap_Alloc(sizeof(BoxShapeEntry));
  if (!mem) return nullptr;
  BoxShapeEntry* e = new (mem) BoxShapeEntry();
  e->key = key;
  // Inserted before it is built, so a failed insert has only the bare entry to free. If the volume
  // then cannot be allocated, the entry stays cached with a null shape, and later calls return it
  // without another try until the cache is cleared.
  if (!AvlMap_Insert(&g_boxShapeCache, key, e)) {
    BoxShapeDeleteEntry(e);
    return nullptr;
  }
  BoxShapeBuild(e);
  return e;
}

void BoxShapeCache_Prewarm() {
  BlueprintIterator it;
  for (BlueprintIterator_Begin(&it, kBoxShapeBlueprintKey); const AttribSet* s = BlueprintIterator_Current(&it);
       BlueprintIterator_Next(&it)) {
    if (s->key == kBoxShapeBaseSet || AttribSet_HasId(s, kBoxShapeBaseSet, false))
      BoxShapeBlueprint_Get(it.propertyKey);
  }
  BlueprintIterator_Destroy(&it);
}

void BoxShapeCache_Clear() {
  AvlMap_ForEach(
      &g_boxShapeCache, g_boxShapeCache.root,
      [](uint32_t, void** value, void*) {
        BoxShapeDeleteEntry(static_cast<BoxShapeEntry*>(*value));
        *value = nullptr;
      },
      nullptr);
  AvlMap_Destroy(&g_boxShapeCache);
}

uint32_t BoxShapeCache_Count() { return uint32_t(g_boxShapeCache.count); }

uint32_t BoxShapeCache_RootKey() { return g_boxShapeCache.root ? g_boxShapeCache.root->key : 0; }

bool BoxShapeCache_InstallEngineSteps() {
  // Both steps are added before the results are combined, so a failure of the first does not skip
  // the second.
  const bool unload =
      Engine_AddStep(kEnginePhaseUnloadLevel, kOrderBoxShapesUnload, "BoxShapeCache_Clear", &BoxShapeCache_Clear);
  const bool shutdown =
      Engine_AddStep(kEnginePhaseShutdown, kOrderBoxShapesShutdown, "BoxShapeCache_Clear", &BoxShapeCache_Clear);
  return unload && shutdown;
}
