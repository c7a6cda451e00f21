#include "render/scene/lights/light_shaft_record.h"

#include <new>

namespace {
// Blocks of records with a used flag per slot; ids count blocks x block size.
struct LightShaftBlock {
  LightShaftRecord records[kLightShaftRecordBlock];
  bool used[kLightShaftRecordBlock] = {};
};

struct LightShaftPool {
  LightShaftBlock* blocks[kLightShaftRecordCapacity / kLightShaftRecordBlock] = {};
  uint32_t count = 0;
  bool visibilityStale = false;
};

LightShaftPool& ShaftPool() {
  static LightShaftPool pool;
  return pool;
}
}  // namespace

int32_t LightShaftRecord_Alloc() {
  LightShaftPool& pool = ShaftPool();
  for (uint32_t b = 0; b < kLightShaftRecordCapacity / kLightShaftRecordBlock; ++b) {
    if (!pool.blocks[b]) {
      pool.blocks[b] = new (std::nothrow) LightShaftBlock;
      if (!pool.blocks[b]) return -1;
    }
    for (uint32_t i = 0; i < kLightShaftRecordBlock; ++i) {
      if (pool.blocks[b]->used[i]) continue;
      pool.blocks[b]->used[i] = true;
      pool.blocks[b]->records[i] = LightShaftRecord{};
      ++pool.count;
      return int32_t(b * kLightShaftRecordBlock + i);
    }
  }
  return -1;
}

LightShaftRecord* LightShaftRecord_Get(int32_t id) {
  if (id < 0 || uint32_t(id) >= kLightShaftRecordCapacity) return nullptr;
  LightShaftBlock* block = ShaftPool().blocks[uint32_t(id) / kLightShaftRecordBlock];
  const uint32_t i = uint32_t(id) % kLightShaftRecordBlock;
  return block && block->used[i] ? &block->records[i] : nullptr;
}

void LightShaftRecord_Init(LightShaftRecord* record) { *record = LightShaftRecord{}; }

void LightShaftRecord_Release(int32_t* id) {
  if (LightShaftRecord_Get(*id)) {
    LightShaftPool& pool = ShaftPool();
    LightShaftBlock* block = pool.blocks[uint32_t(*id) / kLightShaftRecordBlock];
    const uint32_t i = uint32_t(*id) % kLightShaftRecordBlock;
    block->used[i] = false;
    block->records[i] = LightShaftRecord{};
    --pool.count;
    pool.visibilityStale = true;
  }
  *id = -1;
}

uint32_t LightShaftRecord_Count() { return ShaftPool().count; }
bool LightShafts_VisibilityStale() { return ShaftPool().visibilityStale; }
void LightShafts_ClearVisibilityStale() { ShaftPool().visibilityStale = false; }

void LightShaftRecords_Clear() {
  LightShaftPool& pool = ShaftPool();
  for (LightShaftBlock*& block : pool.blocks) {
    delete block;
    block = nullptr;
  }
  pool.count = 0;
  pool.visibilityStale = true;
}

void VisObject_UpdateBounds(LightShaftRecord* r) {
  const Vec3 axis = Matrix3_Column(r->rotation, 2);
  Aabb box = Aabb_Empty();
  const float distance[2] = {r->nearDistance, r->farDistance};
  const float radius[2] = {r->nearRadius < 0 ? -r->nearRadius : r->nearRadius,
                           r->farRadius < 0 ? -r->farRadius : r->farRadius};
  for (int end = 0; end < 2; ++end) {
    const Vec3 c{r->position.x + axis.x * distance[end], r->position.y + axis.y * distance[end],
                 r->position.z + axis.z * distance[end]};
    Aabb_AddPoint(&box, Vec3{c.x - radius[end], c.y - radius[end], c.z - radius[end]});
    Aabb_AddPoint(&box, Vec3{c.x + radius[end], c.y + radius[end], c.z + radius[end]});
  }
  r->bounds = box;
}
