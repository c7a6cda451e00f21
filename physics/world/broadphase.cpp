#include "physics/world/broadphase.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include <emmintrin.h>

#include "app/console.h"
#include "entity/core/area_effect.h"
#include "foundation/memory/heap.h"
#include "physics/bodies/physics_body.h"
#include "physics/contacts/body_pairs.h"
#include "physics/geometry/oriented_box.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"
#include "foundation/tasks/task_system.h"

namespace {
// Whether the chain from `from` holds the body.
bool BodyList_ChainHas(const BodyListNode* from, const PhysicsBody* body) {
  for (; from; from = from->next)
    if (from->body == body) return true;
  return false;
}

bool BodyList_AddNew(BodyList* list, PhysicsBody* body);

// Adds a body of the dynamic list found by this query: the query's own
// additions never hold it twice (the dynamic list holds a body once, and
// kinematic bodies are on a list of their own), so only the nodes the
// caller's list held before the query (`given`) are looked through.
bool BodyList_AddFound(BodyList* list, BodyListNode* given, PhysicsBody* body) {
  if (given && BodyList_ChainHas(given, body)) return true;
  return BodyList_AddNew(list, body);
}
}  // namespace

namespace {
alignas(16) uint8_t g_broadphaseArenas[kBroadphaseGridCount][kBroadphaseArenaSize];
Aabb g_broadphaseBoxes[kBroadphaseGridCount][kBroadphaseEntryLimit];

struct BroadphaseGrids {
  BroadphaseGrid grids[kBroadphaseGridCount];
  BroadphaseGrids() {
    static const char* const kNames[kBroadphaseGridCount] = {"static", "kinematic", "dynamic"};
    for (uint32_t i = 0; i < kBroadphaseGridCount; ++i) {
      std::memset(&grids[i], 0, sizeof(BroadphaseGrid));
      grids[i].arena = g_broadphaseArenas[i];
      grids[i].boxes = g_broadphaseBoxes[i];
      grids[i].name = kNames[i];
      BroadphaseGrid_Clear(&grids[i]);
    }
  }
};

BroadphaseGrids& BroadphaseAllGrids() {
  static BroadphaseGrids grids;
  return grids;
}

void BroadphaseDefaultReporter(PhysicsBody* first, PhysicsBody* second) { BodyPair_Get(first, second); }
BroadphasePairReporter g_broadphaseReporter = &BroadphaseDefaultReporter;

// The cells a box covers, each range min..max on one axis.
struct BroadphaseCellRange {
  int32_t lo[3];
  int32_t hi[3];
  uint64_t count;
};

BroadphaseCellRange BroadphaseCellsOf(const BroadphaseGrid* grid, const Aabb& box) {
  BroadphaseCellRange r;
  const float lo[3] = {box.minX, box.minY, box.minZ};
  const float hi[3] = {box.maxX, box.maxY, box.maxZ};
  r.count = 1;
  for (int k = 0; k < 3; ++k) {
    r.lo[k] = Broadphase_CellIndex(lo[k], grid->scale);
    r.hi[k] = Broadphase_CellIndex(hi[k], grid->scale);
    int64_t n = int64_t(r.hi[k]) - int64_t(r.lo[k]) + 1;
    if (n < 1) n = 1;
    // Any range beyond the cell limit decides; the product cannot overflow.
    if (n > int64_t(kBroadphaseMaxCells) + 1) n = kBroadphaseMaxCells + 1;
    r.count *= uint64_t(n);
  }
  return r;
}

// The next heap block of the fill: the kept one after the current, or a new
// one at the end of the kept list. Null when the heap has none to give.
BroadphaseBlock* BroadphaseNextBlock(BroadphaseGrid* grid) {
  BroadphaseBlock* next = grid->block ? grid->block->next : grid->blocks;
  if (next) return next;
  next = static_cast<BroadphaseBlock*>(Heap_Alloc(sizeof(BroadphaseBlock)));
  if (!next) return nullptr;
  next->next = nullptr;
  if (grid->block)
    grid->block->next = next;
  else
    grid->blocks = next;
  return next;
}

BroadphaseEntry* BroadphaseTakeEntry(BroadphaseGrid* grid) {
  const uint32_t old = grid->cursor;
  if (grid->cursor <= UINT32_MAX - kBroadphaseEntrySize) grid->cursor += kBroadphaseEntrySize;
  if (old + kBroadphaseEntrySize < kBroadphaseArenaSize)
    return reinterpret_cast<BroadphaseEntry*>(grid->arena + old);
  // Past the arena: the fill continues in heap blocks.
  if (!grid->block || grid->blockUsed == kBroadphaseEntryLimit) {
    BroadphaseBlock* next = BroadphaseNextBlock(grid);
    if (!next) {
      grid->droppedThisFill++;
      grid->droppedThisLevel++;
      return nullptr;
    }
    grid->block = next;
    grid->blockUsed = 0;
  }
  grid->spilledThisFill++;
  return &grid->block->entries[grid->blockUsed++];
}

// The box kept beside an entry: in the grid's box arena for an arena entry,
// in its block's boxes for the others (at one distance from the entry).
// (Boxes and entries have one size, so entry k and box k lie one distance
// apart in either place.)
Aabb* BroadphaseEntryBox(BroadphaseGrid* grid, BroadphaseEntry* e) {
  uint8_t* at = reinterpret_cast<uint8_t*>(e);
  constexpr ptrdiff_t kToBlockBox = ptrdiff_t(offsetof(BroadphaseBlock, boxes) - offsetof(BroadphaseBlock, entries));
  const bool inArena = uint64_t(at - grid->arena) < kBroadphaseArenaSize;
  const ptrdiff_t toBox = inArena ? reinterpret_cast<uint8_t*>(grid->boxes) - grid->arena : kToBlockBox;
  return reinterpret_cast<Aabb*>(at + toBox);
}

// The closed-interval overlap test of BroadphaseBoxesOverlap (NaN is no
// overlap) in two vector compares: with the maxima of the entry's box and
// the minima of the query negated, every lane tests entry <= query.
struct BroadphaseScreenBox {
  __m128 xy;  // (maxX, -minX, maxY, -minY) of the query
  __m128 z;   // (maxZ, -minZ, +inf, +inf)
};
constexpr float kBroadphaseInf = __builtin_inff();

BroadphaseScreenBox BroadphaseScreenOf(const Aabb& q) {
  return {_mm_setr_ps(q.maxX, -q.minX, q.maxY, -q.minY), _mm_setr_ps(q.maxZ, -q.minZ, kBroadphaseInf, kBroadphaseInf)};
}

bool BroadphaseScreenOverlaps(const BroadphaseScreenBox& q, const Aabb* b) {
  const __m128 flip = _mm_castsi128_ps(_mm_setr_epi32(0, int32_t(0x80000000u), 0, int32_t(0x80000000u)));
  const float* f = &b->minX;
  // (minX, maxX, minY, maxY) and (minZ, maxZ, 0, 0), the maxima negated.
  const __m128 xy = _mm_xor_ps(_mm_loadu_ps(f), flip);
  const __m128 z = _mm_xor_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f + 4))), flip);
  const __m128 ok = _mm_and_ps(_mm_cmple_ps(xy, q.xy), _mm_cmple_ps(z, q.z));
  return _mm_movemask_ps(ok) == 0xF;
}

void BroadphasePush(BroadphaseGrid* grid, BroadphaseEntry** head, PhysicsBody* body, uint32_t key) {
  BroadphaseEntry* e = BroadphaseTakeEntry(grid);
  if (!e) return;
  e->body = body;
  e->key = key;
  e->next = *head;
  *head = e;
  *BroadphaseEntryBox(grid, e) = body->box;
}

BroadphaseReportLog* g_broadphaseLog = nullptr;

void BroadphaseLogPair(PhysicsBody* first, PhysicsBody* second) {
  BroadphaseReportLog* log = g_broadphaseLog;
  if (log->failed) return;
  if (log->count == log->capacity) {
    const uint32_t grown = log->capacity ? log->capacity * 2 : 1024;
    auto* pairs = grown > (1u << 26) ? nullptr
                                     : static_cast<PhysicsBody**>(Heap_AllocArray(2 * sizeof(PhysicsBody*), grown));
    if (!pairs) {
      log->failed = true;
      return;
    }
    if (log->count) std::memcpy(pairs, log->pairs, 2 * sizeof(PhysicsBody*) * log->count);
    Heap_Free(log->pairs);
    log->pairs = pairs;
    log->capacity = grown;
  }
  log->pairs[2 * log->count] = first;
  log->pairs[2 * log->count + 1] = second;
  ++log->count;
}

// Smaller id first; on equal ids the body already present first.
void BroadphaseReport(PhysicsBody* present, PhysicsBody* body) {
  PhysicsBody* first = present;
  PhysicsBody* second = body;
  if (body->id < present->id) {
    first = body;
    second = present;
  }
  if (g_broadphaseLog) [[unlikely]]
    BroadphaseLogPair(first, second);
  g_broadphaseReporter(first, second);
}

bool BroadphaseBoxesOverlap(const Aabb& q, const Aabb& b) {
  // Closed intervals; any NaN comparison is false, so no overlap. One
  // branch for the six tests: in a crowded cell the outcome is random.
  return (q.minX <= b.maxX) & (q.maxX >= b.minX) & (q.minY <= b.maxY) & (q.maxY >= b.minY) & (q.minZ <= b.maxZ) &
         (q.maxZ >= b.minZ);
}

void BroadphaseTestEntry(const BroadphaseEntry* e, const Aabb& box, BodyList* list) {
  PhysicsBody* b = e->body;
  if (b->flags & kBodyDisabled) return;
  if (!BroadphaseBoxesOverlap(box, b->box)) return;
  BodyList_Add(list, b);
}

// Visits the entries a query box reads: its cells (at most 16) or the small
// list, then the big list and the overflow entries.
template <class Visit>
bool BroadphaseVisit(BroadphaseGrid* grid, const Aabb& box, Visit visit) {
  const BroadphaseCellRange r = BroadphaseCellsOf(grid, box);
  if (r.count <= kBroadphaseMaxCells) {
    for (int64_t x = r.lo[0]; x <= r.hi[0]; ++x)
      for (int64_t y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int64_t z = r.lo[2]; z <= r.hi[2]; ++z) {
          const uint32_t key = Broadphase_CellKey(int32_t(x), int32_t(y), int32_t(z));
          for (BroadphaseEntry* e = grid->cells[key % kBroadphaseBuckets]; e; e = e->next)
            if (e->key == key && visit(e)) return true;
        }
  } else {
    for (BroadphaseEntry* e = grid->smallList; e; e = e->next)
      if (visit(e)) return true;
  }
  for (BroadphaseEntry* e = grid->bigList; e; e = e->next)
    if (visit(e)) return true;
  for (uint32_t i = 0; i < grid->overflowCount; ++i)
    if (visit(&grid->overflow[i])) return true;
  return false;
}

// Files a body inserted while the arena is full (once per fill).
void BroadphaseAddOverflow(BroadphaseGrid* grid, PhysicsBody* body) {
  for (uint32_t i = 0; i < grid->overflowCount; ++i)
    if (grid->overflow[i].body == body) return;
  if (grid->overflowCount == grid->overflowCapacity) {
    const uint32_t capacity = grid->overflowCapacity ? grid->overflowCapacity * 2 : 256;
    auto* grown = static_cast<BroadphaseEntry*>(Heap_Alloc(uint64_t(capacity) * sizeof(BroadphaseEntry)));
    if (!grown) return;  // out of memory: the body stays as the arena left it
    if (grid->overflowCount) std::memcpy(grown, grid->overflow, grid->overflowCount * sizeof(BroadphaseEntry));
    Heap_Free(grid->overflow);
    grid->overflow = grown;
    grid->overflowCapacity = capacity;
  }
  grid->overflow[grid->overflowCount++] = BroadphaseEntry{body, nullptr, 0};
}

void BroadphaseRemoveIf(BodyList* list, bool (*drop)(const PhysicsBody*)) {
  BodyListNode** link = &list->head;
  while (*link) {
    BodyListNode* n = *link;
    if (drop(n->body)) {
      *link = n->next;
      Heap_Free(n);
    } else {
      link = &n->next;
    }
  }
}

bool BroadphaseIsKeyframed(const PhysicsBody* b) { return (b->flags & kBodyKeyframed) != 0; }
bool BroadphaseIsKinematic(const PhysicsBody* b) { return (b->flags & kBodyKinematic) != 0; }
bool BroadphaseIsPlainDynamic(const PhysicsBody* b) {
  return (b->flags & (kBodyStatic | kBodyKinematic | kBodyKeyframed)) == 0;
}

// The area effects collect every body near an effect: static bodies from
// the static grid, then kinematic, keyframed and dynamic ones.
class BroadphaseAreaEffectQuery : public AreaEffectBroadphase {
 public:
  uint32_t OwnersInBox(const float* minXyz, const float* maxXyz, EntityGuid* out, uint32_t capacity) override {
    // Game code asks between steps; the grids change under a step.
    Physics_AssertOutsideStep();
    const Aabb box{minXyz[0], maxXyz[0], minXyz[1], maxXyz[1], minXyz[2], maxXyz[2]};
    BodyList list;
    Physics_CollectBodiesForSweep(&list, box, true, true, true, true);
    uint32_t n = 0;
    for (BodyListNode* node = list.head; node && n < capacity; node = node->next) out[n++] = node->body->owner;
    BodyList_Free(&list);
    return n;
  }
};
BroadphaseAreaEffectQuery g_broadphaseAreaQuery;
}  // namespace

BroadphaseGrid* Broadphase_Grid(BroadphaseGridId id) {
  return &BroadphaseAllGrids().grids[id < kBroadphaseGridCount ? id : kBroadphaseDynamic];
}

int32_t Broadphase_CellIndex(float v, float scale) {
  const float c = v * scale;
  // Coordinates beyond the int range saturate (the conversion would be
  // undefined); NaN boxes never get here.
  if (!(c < 2147483648.0f)) return c != c ? 0 : INT32_MAX;
  if (!(c > -2147483648.0f)) return INT32_MIN;
  return int32_t(c);
}

uint32_t Broadphase_CellKey(int32_t x, int32_t y, int32_t z) {
  return 7u * uint32_t(x) + 503u * uint32_t(y) + 24847u * uint32_t(z);
}

bool Broadphase_BoxTooLarge(const Aabb& box) {
  const float ex = box.maxX - box.minX, ey = box.maxY - box.minY, ez = box.maxZ - box.minZ;
  if (std::isnan(ex) || std::isnan(ey) || std::isnan(ez)) return true;
  return ex > kBroadphaseMaxExtent || ey > kBroadphaseMaxExtent || ez > kBroadphaseMaxExtent;
}

void BroadphaseGrid_Clear(BroadphaseGrid* grid) {
  grid->clears++;
  for (uint32_t i = 0; i < kBroadphaseBuckets; ++i) grid->cells[i] = nullptr;
  grid->bigList = nullptr;
  grid->smallList = nullptr;
  grid->cursor = 0;
  grid->scale = kBroadphaseCellScale;
  grid->block = nullptr;
  grid->blockUsed = 0;
  grid->spilledThisFill = 0;
  grid->droppedThisFill = 0;
  grid->overflowCount = 0;
}

void BroadphaseGrid_SetBoxesCurrent(BroadphaseGrid* grid, bool current) { grid->boxesCurrent = current ? 1 : 0; }

void BroadphaseGrid_InsertBody(BroadphaseGrid* grid, PhysicsBody* body, const Aabb& box, bool reportPairs,
                               bool insert) {
  if (Broadphase_BoxTooLarge(box)) return;
  const BroadphaseCellRange r = BroadphaseCellsOf(grid, box);
  const bool big = r.count > kBroadphaseMaxCells;
  // The default reporter (BodyPair_Get) refuses bodies whose boxes are apart
  // before anything else; the cells' reports are screened the same way here,
  // with the inserted body's box at hand, so that the many reports of a
  // crowded cell cost no call.
  const bool screen = reportPairs && g_broadphaseReporter == &BroadphaseDefaultReporter;
  const bool fromEntries = screen && grid->boxesCurrent;
  const BroadphaseScreenBox own = BroadphaseScreenOf(body->box);
  if (!big) {
    for (int64_t x = r.lo[0]; x <= r.hi[0]; ++x)
      for (int64_t y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int64_t z = r.lo[2]; z <= r.hi[2]; ++z) {
          const uint32_t key = Broadphase_CellKey(int32_t(x), int32_t(y), int32_t(z));
          BroadphaseEntry** bucket = &grid->cells[key % kBroadphaseBuckets];
          bool present = false;
          for (BroadphaseEntry* e = *bucket; e; e = e->next) {
            if (e->key != key) continue;
            if (e->body == body) {
              present = true;
              break;
            }
            if (!reportPairs) continue;
            if (screen && !BroadphaseScreenOverlaps(own, fromEntries ? BroadphaseEntryBox(grid, e) : &e->body->box))
              continue;
            BroadphaseReport(e->body, body);
          }
          if (!present && insert) BroadphasePush(grid, bucket, body, key);
        }
  }
  if (reportPairs) {
    for (BroadphaseEntry* e = grid->bigList; e; e = e->next) BroadphaseReport(e->body, body);
    if (big)
      for (BroadphaseEntry* e = grid->smallList; e; e = e->next) BroadphaseReport(e->body, body);
    // The bodies that lost an entry are paired by their boxes.
    for (uint32_t i = 0; i < grid->overflowCount; ++i) {
      PhysicsBody* other = grid->overflow[i].body;
      if (other != body && BroadphaseBoxesOverlap(box, other->box)) BroadphaseReport(other, body);
    }
  }
  if (insert) {
    BroadphasePush(grid, big ? &grid->bigList : &grid->smallList, body, 0);
    // Once an entry was lost in this fill (the heap had no block), every
    // body inserted since is kept whole in the overflow entries.
    if (grid->droppedThisFill) BroadphaseAddOverflow(grid, body);
  }
}

void BroadphaseGrid_Query(BroadphaseGrid* grid, const Aabb& box, BodyList* list) {
  if (Broadphase_BoxTooLarge(box)) return;
  BroadphaseVisit(grid, box, [&](BroadphaseEntry* e) {
    BroadphaseTestEntry(e, box, list);
    return false;
  });
}

bool BroadphaseGrid_AnyShapeOverlap(BroadphaseGrid* grid, const OrientedBox& obb, int32_t skipBodyId) {
  Aabb box;
  Bounds_FromOrientedBox(obb, &box);
  if (Broadphase_BoxTooLarge(box)) return false;
  return BroadphaseVisit(grid, box, [&](BroadphaseEntry* e) {
    const PhysicsBody* b = e->body;
    if (b->id == skipBodyId || (b->flags & kBodyDisabled) || !b->shape) return false;
    OrientedBox other;
    other.halfExtents = Vec4_FromVec3(b->shape->halfExtents);
    other.centre = b->centre;
    for (int k = 0; k < 3; ++k) other.axes[k] = b->rows[k];
    return Obb_Overlaps(obb, other);
  });
}

bool BroadphaseGrid_Visit(BroadphaseGrid* grid, const Aabb& box, BroadphaseVisitFn visit, void* context) {
  if (Broadphase_BoxTooLarge(box)) return false;
  return BroadphaseVisit(grid, box, [&](BroadphaseEntry* e) { return visit(e, context); });
}

void BroadphaseGrid_ReportDrops(BroadphaseGrid* grid) {
  if ((grid->spilledThisFill == 0 && grid->droppedThisFill == 0) || grid->dropReported) return;
  grid->dropReported = 1;
  if (grid->droppedThisFill == 0) {
    Console_PrintfNarrow("Physics: the %s broadphase grid is full (%u entries); %u more entries continue in heap blocks",
                         grid->name, kBroadphaseEntryLimit, grid->spilledThisFill);
    return;
  }
  Console_PrintfNarrow("Physics: the %s broadphase grid is full (%u entries); %u more entries continue in heap blocks, "
                       "%u entries dropped, %u bodies are tested one by one",
                       grid->name, kBroadphaseEntryLimit, grid->spilledThisFill, grid->droppedThisFill,
                       grid->overflowCount);
}

void Broadphase_SetPairReporter(BroadphasePairReporter reporter) {
  g_broadphaseReporter = reporter ? reporter : &BroadphaseDefaultReporter;
}

bool Broadphase_DefaultReporter() { return g_broadphaseReporter == &BroadphaseDefaultReporter; }

void Broadphase_SetReportLog(BroadphaseReportLog* log) { g_broadphaseLog = log; }

void Broadphase_ReplayReports(const BroadphaseReportLog& log) {
  for (uint32_t i = 0; i < log.count; ++i) g_broadphaseReporter(log.pairs[2 * i], log.pairs[2 * i + 1]);
}

void Physics_ClearBroadphaseGrids() {
  for (uint32_t i = 0; i < kBroadphaseGridCount; ++i) {
    BroadphaseGrid* g = Broadphase_Grid(BroadphaseGridId(i));
    BroadphaseGrid_Clear(g);
    g->droppedThisLevel = 0;
    g->dropReported = 0;
    Heap_Free(g->overflow);
    g->overflow = nullptr;
    g->overflowCapacity = 0;
    while (g->blocks) {
      BroadphaseBlock* next = g->blocks->next;
      Heap_Free(g->blocks);
      g->blocks = next;
    }
  }
  Physics_World()->staticGridDirty = 1;
  Broadphase_NoteBodiesChanged();
}

void Physics_RebuildStaticBroadphase() {
  PhysicsWorld* w = Physics_World();
  if (!w->staticGridDirty) return;
  w->staticGridDirty = 0;
  BroadphaseGrid* grid = Broadphase_Grid(kBroadphaseStatic);
  BroadphaseGrid_Clear(grid);
  for (PhysicsBody* b = w->staticBodies.head; b; b = b->next) {
    if (!b->shape) {
      b->flags |= kBodyDisabled;
      continue;
    }
    if (b->flags & kBodyDisabled) continue;
    BroadphaseGrid_InsertBody(grid, b, b->box, false, true);
  }
  BroadphaseGrid_ReportDrops(grid);
}

void Physics_CollectBodiesInBoxScan(BodyList* list, const Aabb& box, bool kinematic, bool keyframed,
                                    bool dynamic) {
  BodyListNode* const given = list->head;
  if (kinematic) BroadphaseGrid_Query(Broadphase_Grid(kBroadphaseKinematic), box, list);
  if (!keyframed && !dynamic) return;
  if (Broadphase_BoxTooLarge(box)) return;
  for (PhysicsBody* b = Physics_World()->dynamicBodies.head; b; b = b->next) {
    if (b->flags & kBodyDisabled) continue;
    const bool isKeyframed = (b->flags & kBodyKeyframed) != 0;
    if (!(keyframed && dynamic)) {
      if (keyframed && !isKeyframed) continue;
      if (dynamic && isKeyframed) continue;
    }
    if (BroadphaseBoxesOverlap(box, b->box)) BodyList_AddFound(list, given, b);
  }
}

void Physics_CollectBodiesInBox(BodyList* list, const Aabb& box, bool kinematic, bool keyframed, bool dynamic) {
  if (keyframed || dynamic) BroadphaseGrid_Query(Broadphase_Grid(kBroadphaseDynamic), box, list);
  if (!(kinematic && keyframed && dynamic)) {
    if (!keyframed) BroadphaseRemoveIf(list, &BroadphaseIsKeyframed);
    if (!dynamic) BroadphaseRemoveIf(list, &BroadphaseIsPlainDynamic);
    if (!kinematic) BroadphaseRemoveIf(list, &BroadphaseIsKinematic);
  }
  if (kinematic) BroadphaseGrid_Query(Broadphase_Grid(kBroadphaseKinematic), box, list);
}

void Physics_CollectBodiesInBoxNow(BodyList* list, const Aabb& box, bool kinematic, bool keyframed, bool dynamic) {
  // Outside a step the dynamic grid holds the boxes of the last step: bodies
  // moved since would be missed or found where they were. The query index
  // is the main thread's own; workers walk the list.
  if (Physics_World()->dynamicGridValid)
    Physics_CollectBodiesInBox(list, box, kinematic, keyframed, dynamic);
  else if (!Physics_World()->inStep && !TaskSystem_OnWorker() && Broadphase_OnStepThread())
    Physics_CollectBodiesInBoxIndexed(list, box, kinematic, keyframed, dynamic);
  else
    Physics_CollectBodiesInBoxScan(list, box, kinematic, keyframed, dynamic);
}

void Physics_CollectBodiesForSweep(BodyList* list, const Aabb& box, bool staticBodies, bool kinematic,
                                   bool keyframed, bool dynamic) {
  BodyList_Free(list);
  if (staticBodies) {
    Physics_RebuildStaticBroadphase();
    BroadphaseGrid_Query(Broadphase_Grid(kBroadphaseStatic), box, list);
  }
  Physics_CollectBodiesInBoxNow(list, box, kinematic, keyframed, dynamic);
}

void Physics_CollectSolverCandidates(BodyList* list, const Aabb& box, bool kinematic, bool keyframed,
                                     bool flagged, const PhysicsIsland* group) {
  BodyList_Free(list);
  if (kinematic) BroadphaseGrid_Query(Broadphase_Grid(kBroadphaseKinematic), box, list);
  Physics_RebuildStaticBroadphase();
  BroadphaseGrid_Query(Broadphase_Grid(kBroadphaseStatic), box, list);
  if (!keyframed && !flagged) return;
  if (Broadphase_BoxTooLarge(box)) return;
  for (PhysicsBody* b = Physics_World()->dynamicBodies.head; b; b = b->next) {
    if (group && b->island && b->island != group) continue;
    if (b->flags & (kBodyDisabled | kBodyNotInGrid)) continue;
    if (b->flags & kBodyKeyframed) {
      if (!keyframed) continue;
    } else if (!flagged || !(b->flags & kBodyFlagged)) {
      continue;
    }
    if (BroadphaseBoxesOverlap(box, b->box)) BodyList_Add(list, b);
  }
}

namespace {
// ---- the bodies' query index between steps ----------------------------------------------------------------

constexpr float kQueryIndexScale = 0.125f;  // 8 m cells
// A body over more cells than this is tested by every query instead.
constexpr uint64_t kQueryIndexMaxBodyCells = 27;
// A query over more cells than this walks the bodies instead.
constexpr uint64_t kQueryIndexMaxQueryCells = 64;

struct QueryIndexEntry {
  uint64_t key;
  uint32_t ordinal;  // the body's place in the dynamic list
};

struct QueryIndexSlot {
  uint64_t key;
  uint32_t begin, end;  // entries of the cell; begin == end: an empty slot
};

struct BodyQueryIndex {
  std::vector<PhysicsBody*> bodies;  // the dynamic list, in order
  std::vector<QueryIndexEntry> entries;
  std::vector<QueryIndexSlot> table;  // power of two, open addressing
  std::vector<uint32_t> everywhere;   // ordinals of bodies every query tests
  std::vector<uint32_t> found;        // a query's ordinals
  bool built = false;
  bool stale = false;
  uint32_t rebuilds = 0;
};

std::atomic<uint8_t> g_queryIndexChanged{1};

BodyQueryIndex& QueryIndex() {
  static BodyQueryIndex index;
  return index;
}

uint64_t QueryIndexKey(int32_t x, int32_t y, int32_t z) {
  return (uint64_t(uint32_t(x) & 0x1FFFFF) << 42) | (uint64_t(uint32_t(y) & 0x1FFFFF) << 21) |
         uint64_t(uint32_t(z) & 0x1FFFFF);
}

uint64_t QueryIndexHash(uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 32; }

bool QueryIndexFinite(const Aabb& b) {
  return std::isfinite(b.minX) && std::isfinite(b.maxX) && std::isfinite(b.minY) && std::isfinite(b.maxY) &&
         std::isfinite(b.minZ) && std::isfinite(b.maxZ);
}

// Cells of a finite box, its range on each axis (empty boxes take one cell).
struct QueryIndexRange {
  int32_t lo[3], hi[3];
  uint64_t count;
};

QueryIndexRange QueryIndexRangeOf(const Aabb& b) {
  QueryIndexRange r;
  const float lo[3] = {b.minX, b.minY, b.minZ}, hi[3] = {b.maxX, b.maxY, b.maxZ};
  r.count = 1;
  for (int k = 0; k < 3; ++k) {
    r.lo[k] = Broadphase_CellIndex(lo[k], kQueryIndexScale);
    r.hi[k] = Broadphase_CellIndex(hi[k], kQueryIndexScale);
    if (r.hi[k] < r.lo[k]) r.hi[k] = r.lo[k];
    const uint64_t n = uint64_t(int64_t(r.hi[k]) - int64_t(r.lo[k]) + 1);
    r.count = r.count > (uint64_t(1) << 40) || n > (uint64_t(1) << 20) ? UINT64_MAX : r.count * n;
  }
  return r;
}

void QueryIndexRebuild(BodyQueryIndex& x) {
  // Cleared first: a body that moves while the index is built marks it
  // stale again.
  g_queryIndexChanged.store(0, std::memory_order_relaxed);
  x.bodies.clear();
  x.entries.clear();
  x.everywhere.clear();
  for (PhysicsBody* b = Physics_World()->dynamicBodies.head; b; b = b->next) {
    const uint32_t ordinal = uint32_t(x.bodies.size());
    x.bodies.push_back(b);
    const QueryIndexRange r = QueryIndexFinite(b->box) ? QueryIndexRangeOf(b->box) : QueryIndexRange{{}, {}, UINT64_MAX};
    if (r.count > kQueryIndexMaxBodyCells) {
      x.everywhere.push_back(ordinal);
      continue;
    }
    for (int32_t i = r.lo[0];; ++i) {
      for (int32_t j = r.lo[1];; ++j) {
        for (int32_t k = r.lo[2];; ++k) {
          x.entries.push_back({QueryIndexKey(i, j, k), ordinal});
          if (k == r.hi[2]) break;
        }
        if (j == r.hi[1]) break;
      }
      if (i == r.hi[0]) break;
    }
  }
  std::sort(x.entries.begin(), x.entries.end(), [](const QueryIndexEntry& a, const QueryIndexEntry& b) {
    return a.key != b.key ? a.key < b.key : a.ordinal < b.ordinal;
  });
  size_t size = 16;
  while (size < x.entries.size() * 2) size *= 2;
  x.table.assign(size, QueryIndexSlot{0, 0, 0});
  for (uint32_t i = 0; i < x.entries.size();) {
    uint32_t end = i + 1;
    while (end < x.entries.size() && x.entries[end].key == x.entries[i].key) ++end;
    for (size_t h = QueryIndexHash(x.entries[i].key) & (size - 1);; h = (h + 1) & (size - 1)) {
      if (x.table[h].begin == x.table[h].end) {
        x.table[h] = {x.entries[i].key, i, end};
        break;
      }
    }
    i = end;
  }
  x.built = true;
  x.stale = false;
  x.rebuilds++;
}

const QueryIndexSlot* QueryIndexFind(const BodyQueryIndex& x, uint64_t key) {
  const size_t mask = x.table.size() - 1;
  for (size_t h = QueryIndexHash(key) & mask;; h = (h + 1) & mask) {
    const QueryIndexSlot& s = x.table[h];
    if (s.begin == s.end) return nullptr;
    if (s.key == key) return &s;
  }
}

bool QueryIndexWants(const PhysicsBody* b, const Aabb& box, bool keyframed, bool dynamic) {
  if (b->flags & kBodyDisabled) return false;
  const bool isKeyframed = (b->flags & kBodyKeyframed) != 0;
  if (!(keyframed && dynamic)) {
    if (keyframed && !isKeyframed) return false;
    if (dynamic && isKeyframed) return false;
  }
  return BroadphaseBoxesOverlap(box, b->box);
}

// Adds a body the list cannot hold yet.
bool BodyList_AddNew(BodyList* list, PhysicsBody* body) {
  BodyListNode* n = list->spare;
  if (n)
    list->spare = n->next;
  else
    n = static_cast<BodyListNode*>(Heap_Alloc(sizeof(BodyListNode)));
  if (!n) return false;
  n->body = body;
  n->next = list->head;
  list->head = n;
  return true;
}
}  // namespace

namespace {
std::atomic<std::thread::id> g_stepThread{};
}  // namespace

void Broadphase_NoteStepEnded() {
  g_stepThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  Broadphase_NoteBodiesChanged();
}

bool Broadphase_OnStepThread() { return g_stepThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

void Broadphase_NoteBodiesChanged() {
  if (!g_queryIndexChanged.load(std::memory_order_relaxed)) g_queryIndexChanged.store(1, std::memory_order_relaxed);
}

uint32_t Broadphase_QueryIndexRebuilds() { return QueryIndex().rebuilds; }

void Physics_CollectBodiesInBoxIndexed(BodyList* list, const Aabb& box, bool kinematic, bool keyframed,
                                       bool dynamic) {
  BodyQueryIndex& x = QueryIndex();
  const bool changed = g_queryIndexChanged.load(std::memory_order_relaxed) != 0;
  if (changed) {
    g_queryIndexChanged.store(0, std::memory_order_relaxed);
    x.stale = true;
  }
  if (!x.built || x.stale) {
    // Bodies changed since the last query: they may well change again
    // before the next, so this one walks the list. A query that finds no
    // change since the last one rebuilds.
    if (x.built && changed) {
      Physics_CollectBodiesInBoxScan(list, box, kinematic, keyframed, dynamic);
      return;
    }
    QueryIndexRebuild(x);
  }
  BodyListNode* const given = list->head;
  if (kinematic) BroadphaseGrid_Query(Broadphase_Grid(kBroadphaseKinematic), box, list);
  if (!keyframed && !dynamic) return;
  if (Broadphase_BoxTooLarge(box)) return;
  const QueryIndexRange q = QueryIndexRangeOf(box);
  if (!QueryIndexFinite(box) || q.count > kQueryIndexMaxQueryCells) {
    for (PhysicsBody* b : x.bodies)
      if (QueryIndexWants(b, box, keyframed, dynamic)) BodyList_AddFound(list, given, b);
    return;
  }
  x.found.clear();
  for (uint32_t o : x.everywhere)
    if (QueryIndexWants(x.bodies[o], box, keyframed, dynamic)) x.found.push_back(o);
  for (int32_t i = q.lo[0];; ++i) {
    for (int32_t j = q.lo[1];; ++j) {
      for (int32_t k = q.lo[2];; ++k) {
        if (const QueryIndexSlot* s = QueryIndexFind(x, QueryIndexKey(i, j, k))) {
          for (uint32_t e = s->begin; e < s->end; ++e) {
            const uint32_t o = x.entries[e].ordinal;
            PhysicsBody* b = x.bodies[o];
            if (!QueryIndexWants(b, box, keyframed, dynamic)) continue;
            // A body shared by several of the query's cells is taken in the
            // first of them only: the lowest cell of both ranges.
            const QueryIndexRange r = QueryIndexRangeOf(b->box);
            if (std::max(r.lo[0], q.lo[0]) == i && std::max(r.lo[1], q.lo[1]) == j &&
                std::max(r.lo[2], q.lo[2]) == k)
              x.found.push_back(o);
          }
        }
        if (k == q.hi[2]) break;
      }
      if (j == q.hi[1]) break;
    }
    if (i == q.hi[0]) break;
  }
  // In list order, as the walk adds them.
  std::sort(x.found.begin(), x.found.end());
  for (uint32_t o : x.found) BodyList_AddFound(list, given, x.bodies[o]);
}

void BodyList_Free(BodyList* list) {
  BodyList_Empty(list);
  BodyListNode* n = list->spare;
  while (n) {
    BodyListNode* next = n->next;
    Heap_Free(n);
    n = next;
  }
  list->spare = nullptr;
}

void BodyList_Empty(BodyList* list) {
  BodyListNode* n = list->head;
  while (n) {
    BodyListNode* next = n->next;
    n->next = list->spare;
    list->spare = n;
    n = next;
  }
  list->head = nullptr;
}

bool BodyList_Contains(const BodyList* list, const PhysicsBody* body) { return BodyList_ChainHas(list->head, body); }

bool BodyList_Add(BodyList* list, PhysicsBody* body) {
  if (BodyList_Contains(list, body)) return true;
  return BodyList_AddNew(list, body);
}

uint32_t BodyList_Count(const BodyList* list) {
  uint32_t c = 0;
  for (const BodyListNode* n = list->head; n; n = n->next) ++c;
  return c;
}

void Broadphase_InstallAreaEffectQuery() { AreaEffect_SetBroadphase(&g_broadphaseAreaQuery); }
