// The three hashed uniform grids of body boxes (static, kinematic,
// dynamic). Inserting a body can report every pair of bodies whose boxes
// share a cell; queries collect the bodies whose boxes overlap a box.
//
//   BroadphaseGrid* g = Broadphase_Grid(kBroadphaseDynamic);
//   BroadphaseGrid_Clear(g);
//   BroadphaseGrid_InsertBody(g, body, body->box, true, true);
//   BodyList found;
//   BroadphaseGrid_Query(g, box, &found);
//   BodyList_Free(&found);
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"

struct PhysicsBody;
struct PhysicsIsland;

constexpr uint32_t kBroadphaseBuckets = 511;
constexpr uint32_t kBroadphaseArenaSize = 0x20000;
constexpr uint32_t kBroadphaseEntrySize = 24;
// Entries the grid's own arena holds between clears; later entries of the
// fill continue in heap blocks of the same size (counted and told once a
// level), and are dropped only when no block can be had.
constexpr uint32_t kBroadphaseEntryLimit = 5461;
constexpr uint32_t kBroadphaseMaxCells = 16;
constexpr float kBroadphaseMaxExtent = 257.0f;
constexpr float kBroadphaseCellScale = 0.125f;

enum BroadphaseGridId : uint32_t {
  kBroadphaseStatic = 0,
  kBroadphaseKinematic = 1,
  kBroadphaseDynamic = 2,
  kBroadphaseGridCount = 3,
};

struct BroadphaseEntry {
  PhysicsBody* body;
  BroadphaseEntry* next;
  uint32_t key;  // 0 in the big and small lists
};
static_assert(sizeof(BroadphaseEntry) == kBroadphaseEntrySize);

// A heap block that continues a grid's entry arena: the same number of
// entries, cut in order once the arena and the blocks before it are used up,
// each with its box beside it (as the arena's entries have theirs in the
// grid's box arena).
struct BroadphaseBlock {
  BroadphaseBlock* next;
  BroadphaseEntry entries[kBroadphaseEntryLimit];
  Aabb boxes[kBroadphaseEntryLimit];
};
static_assert(sizeof(Aabb) == kBroadphaseEntrySize, "an entry's box lies at one distance from the entry");

struct BroadphaseGrid {
  BroadphaseEntry* cells[kBroadphaseBuckets];
  BroadphaseEntry* bigList;    // bodies covering more than 16 cells
  BroadphaseEntry* smallList;  // one more entry per body that is in cells
  uint32_t cursor;             // bytes handed out since the last clear
  uint8_t* arena;              // kBroadphaseArenaSize bytes
  // The body's box as it was inserted, one per entry of the arena: entry k
  // of the arena has box k here.
  Aabb* boxes;
  float scale;
  // Entries past the arena go into the cells' chains like any other, cut
  // from heap blocks that are kept from fill to fill (no heap use once a
  // level's largest fill has been seen) and freed at the level reset.
  BroadphaseBlock* blocks;  // every block taken this level, in order
  BroadphaseBlock* block;   // the block being cut; null while in the arena
  uint32_t blockUsed;       // entries cut from `block`
  // Entries of this fill cut from heap blocks.
  uint32_t spilledThisFill;
  // Entries lost because no heap block could be had: since the last clear,
  // and since the last level reset. The arena's continuation is reported
  // once per level.
  uint32_t droppedThisFill;
  uint32_t droppedThisLevel;
  uint8_t dropReported;
  const char* name;
  // The bodies that lost an entry (no heap block), one entry each (key 0):
  // every later insertion and every query tests them one by one, so running
  // out of memory costs speed, never a pair or a found body. Heap storage,
  // kept across clears.
  BroadphaseEntry* overflow;
  uint32_t overflowCount;
  uint32_t overflowCapacity;
  // Set while every entry's box is its body's box and stays so (the step's
  // fill of the dynamic grid, which inserts each body with its own box while
  // no body moves): reports are then screened with the entries' boxes
  // instead of reading every body present.
  uint8_t boxesCurrent;
  // Clears since start-up: a fill kept from one step to the next is the
  // same fill while this count stays.
  uint32_t clears;
};

struct BodyListNode {
  PhysicsBody* body;
  BodyListNode* next;
};
// Newest first, never a body twice. Nodes of an emptied list stay with it
// (`spare`) for its next additions, so a list kept and refilled, query after
// query, stops taking heap blocks.
struct BodyList {
  BodyListNode* head = nullptr;
  BodyListNode* spare = nullptr;
};

BroadphaseGrid* Broadphase_Grid(BroadphaseGridId id);
// Saturating cell index of a coordinate, truncated toward zero.
int32_t Broadphase_CellIndex(float v, float scale);
uint32_t Broadphase_CellKey(int32_t x, int32_t y, int32_t z);
// Larger than 257 units on an axis, or NaN.
bool Broadphase_BoxTooLarge(const Aabb& box);

void BroadphaseGrid_Clear(BroadphaseGrid* grid);
// Marks the grid's entry boxes as the bodies' current boxes (see
// boxesCurrent) until called with false.
void BroadphaseGrid_SetBoxesCurrent(BroadphaseGrid* grid, bool current);
void BroadphaseGrid_InsertBody(BroadphaseGrid* grid, PhysicsBody* body, const Aabb& box, bool reportPairs,
                               bool insert);
void BroadphaseGrid_Query(BroadphaseGrid* grid, const Aabb& box, BodyList* list);
struct OrientedBox;
bool BroadphaseGrid_AnyShapeOverlap(BroadphaseGrid* grid, const OrientedBox& box, int32_t skipBodyId);
// Calls `visit` on every entry a query box reads: its cells (at most 16) or
// the small list, then the big list and the overflow entries; a body may be
// visited more than once. Stops when `visit` answers true (and answers true).
using BroadphaseVisitFn = bool (*)(BroadphaseEntry* entry, void* context);
bool BroadphaseGrid_Visit(BroadphaseGrid* grid, const Aabb& box, BroadphaseVisitFn visit, void* context);
// Prints, once per level, that the grid's last fill went past its arena
// (and any entries dropped).
void BroadphaseGrid_ReportDrops(BroadphaseGrid* grid);

// Where reported pairs go (first = smaller id). The default hands them to
// BodyPair_Get; tests record them.
using BroadphasePairReporter = void (*)(PhysicsBody* first, PhysicsBody* second);
void Broadphase_SetPairReporter(BroadphasePairReporter reporter);  // null: the default
// Whether the pair reporter is the default one (BodyPair_Get).
bool Broadphase_DefaultReporter();
// A record of the pairs reported, in order, (first, second) as the reporter
// was called: set during a fill to keep its reports, null to stop.
struct BroadphaseReportLog {
  PhysicsBody** pairs = nullptr;  // 2 x count
  uint32_t count = 0;
  uint32_t capacity = 0;
  bool failed = false;  // a report could not be kept (no memory)
};
void Broadphase_SetReportLog(BroadphaseReportLog* log);
// Hands the kept reports to the reporter again, in their order.
void Broadphase_ReplayReports(const BroadphaseReportLog& log);

// Empties the three grids and marks the static grid for rebuild (level
// clear of the entity manager, world reset). Also starts a new level for
// the drop report.
void Physics_ClearBroadphaseGrids();
void Physics_RebuildStaticBroadphase();
void Physics_CollectBodiesInBox(BodyList* list, const Aabb& box, bool kinematic, bool keyframed, bool dynamic);
void Physics_CollectBodiesInBoxScan(BodyList* list, const Aabb& box, bool kinematic, bool keyframed,
                                    bool dynamic);
// The grid variant while the dynamic grid matches the bodies' boxes (inside
// a step); between steps, on the thread that steps the world, the bodies'
// query index (below); the scan elsewhere.
void Physics_CollectBodiesInBoxNow(BodyList* list, const Aabb& box, bool kinematic, bool keyframed, bool dynamic);
void Physics_CollectBodiesForSweep(BodyList* list, const Aabb& box, bool staticBodies, bool kinematic,
                                   bool keyframed, bool dynamic);
// The bodies a keyframed body's sweep tests: kinematic and static ones in
// the box, and keyframed or flagged bodies of the dynamic list. While the
// keyframed groups are moved on several workers, `group` is the mover's
// group: keyframed bodies of other groups are skipped unread (their owners
// move them at the same time, and the groups' frame boxes are apart).
void Physics_CollectSolverCandidates(BodyList* list, const Aabb& box, bool kinematic, bool keyframed,
                                     bool flagged, const PhysicsIsland* group = nullptr);
// Between steps, the dynamic bodies' boxes in a hashed grid of their own,
// rebuilt on a query after any body moved, was added or was removed (once
// such a query has found the change again: a burst of queries after one
// change pays one rebuild, a query after every move pays only the scan).
// It answers the bodies the scan answers, in the scan's order.
void Physics_CollectBodiesInBoxIndexed(BodyList* list, const Aabb& box, bool kinematic, bool keyframed,
                                       bool dynamic);
// A dynamic body's box or the body lists changed outside a step (callers:
// the bounds update, the lists, the step's end, the level clear).
void Broadphase_NoteBodiesChanged();
// The step's end (the bodies moved); the thread that steps the world is the
// one whose between-step queries read the index.
void Broadphase_NoteStepEnded();
bool Broadphase_OnStepThread();
// Rebuilds of the index so far (tests and benchmarks).
uint32_t Broadphase_QueryIndexRebuilds();

// Frees every node, the spare ones too.
void BodyList_Free(BodyList* list);
// Empties the list, keeping its nodes as spares.
void BodyList_Empty(BodyList* list);
bool BodyList_Contains(const BodyList* list, const PhysicsBody* body);
// Adds the body at the head unless present; false when out of memory.
bool BodyList_Add(BodyList* list, PhysicsBody* body);
uint32_t BodyList_Count(const BodyList* list);

// The area effects' query: owners of the bodies whose boxes overlap.
void Broadphase_InstallAreaEffectQuery();
