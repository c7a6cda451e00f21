#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "physics/contacts/body_pairs.h"
#include "physics/geometry/oriented_box.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/broadphase.h"
#include "physics/world/physics_world.h"

class BroadphaseTest : public PhysicsWorldFixture {
 protected:
  BroadphaseGrid* Grid() { return Broadphase_Grid(kBroadphaseDynamic); }
  PhysicsBody* Body(Vec3 lo, Vec3 hi) {
    PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, Vec3_Scale(Vec3_Add(lo, hi), 0.5f),
                                Vec3_Scale(Vec3_Sub(hi, lo), 0.5f));
    h->body->box = PhysicsTest_Box(lo, hi);
    return h->body;
  }
  uint32_t CellEntries(const PhysicsBody* b) {
    uint32_t n = 0;
    for (BroadphaseEntry* head : Grid()->cells)
      for (BroadphaseEntry* e = head; e; e = e->next)
        if (e->body == b) ++n;
    return n;
  }
  // Bodies inserted around a full arena: the filler fills it, early goes in
  // before, late, later and apart after.
  struct ArenaBodies {
    PhysicsBody *filler, *early, *late, *later, *apart;
  };
  ArenaBodies MakeArenaBodies() {
    return {Body({100, 0, 0}, {101, 1, 1}), Body({0, 0, 0}, {1, 1, 1}), Body({0.5f, 0, 0}, {1.5f, 1, 1}),
            Body({1.2f, 0, 0}, {2, 1, 1}), Body({40, 0, 0}, {41, 1, 1})};
  }
  // As the reports recorded them: early pairs with late and late with later,
  // apart with none; a query over late and later finds both.
  void ExpectPairedAndFound(const ArenaBodies& b) {
    std::set<std::pair<int32_t, int32_t>> pairs;
    for (const PhysicsPairRecord& p : PhysicsTest_Pairs()) pairs.insert({p.first, p.second});
    EXPECT_EQ(pairs.count({b.early->id, b.late->id}), 1u);
    EXPECT_EQ(pairs.count({b.late->id, b.later->id}), 1u);
    for (const auto& p : pairs) EXPECT_TRUE(p.first != b.apart->id && p.second != b.apart->id);
    BodyList list;
    BroadphaseGrid_Query(Grid(), PhysicsTest_Box({1.1f, 0.2f, 0.2f}, {1.3f, 0.4f, 0.4f}), &list);
    EXPECT_EQ(BodyList_Count(&list), 2u);
    EXPECT_TRUE(BodyList_Contains(&list, b.late) && BodyList_Contains(&list, b.later));
    BodyList_Free(&list);
  }
  static uint32_t ListEntries(const BroadphaseEntry* e, const PhysicsBody* b) {
    uint32_t n = 0;
    for (; e; e = e->next)
      if (e->body == b) ++n;
    return n;
  }
};

TEST(BroadphaseCellTest, CellIndicesAndKeys) {
  struct Case {
    float v;
    int32_t cell;
  };
  const Case cases[] = {
      {0.0f, 0},           {7.99f, 0},         {-7.99f, 0},         {8.0f, 1},
      {-8.0f, -1},         {-8.5f, -1},        {16.5f, 2},          {1e12f, INT32_MAX},
      {-1e12f, INT32_MIN}, {3e38f, INT32_MAX}, {-std::numeric_limits<float>::infinity(), INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(Broadphase_CellIndex(c.v, 0.125f), c.cell) << c.v;
  EXPECT_EQ(Broadphase_CellKey(1, 2, 3), 7u + 1006u + 74541u);
  // Wrapping arithmetic: negative and saturated cells still give a key.
  EXPECT_EQ(Broadphase_CellKey(-1, 0, 0), 0xFFFFFFF9u);
  EXPECT_EQ(Broadphase_CellKey(INT32_MAX, INT32_MAX, INT32_MAX),
            7u * 0x7FFFFFFFu + 503u * 0x7FFFFFFFu + 24847u * 0x7FFFFFFFu);
}

TEST(BroadphaseCellTest, SizeLimit) {
  EXPECT_FALSE(Broadphase_BoxTooLarge(PhysicsTest_Box({0, 0, 0}, {257, 1, 1})));
  EXPECT_TRUE(Broadphase_BoxTooLarge(PhysicsTest_Box({0, 0, 0}, {258, 1, 1})));
  EXPECT_TRUE(Broadphase_BoxTooLarge(PhysicsTest_Box({0, 0, 0}, {1, 1, std::nanf("")})));
  // Far away but small: still within the limit.
  EXPECT_FALSE(Broadphase_BoxTooLarge(PhysicsTest_Box({1e12f, 0, 0}, {1e12f, 1, 1})));
}

TEST_F(BroadphaseTest, SmallBoxIsInItsCellsAndTheSmallList) {
  PhysicsBody* b = Body({-9, -9, -9}, {9, -1, 9});  // cells -1..1, -1..0, -1..1
  BroadphaseGrid_Clear(Grid());
  PhysicsBody* c = Body({1, 1, 1}, {9, 9, 9});  // x 0..1, y 0..1, z 0..1: 2 x 2 x 2
  BroadphaseGrid_InsertBody(Grid(), c, c->box, false, true);
  EXPECT_EQ(CellEntries(c), 8u);
  EXPECT_EQ(ListEntries(Grid()->smallList, c), 1u);
  EXPECT_EQ(ListEntries(Grid()->bigList, c), 0u);
  // 3 x 2 x 3 = 18 cells: the big list only.
  BroadphaseGrid_InsertBody(Grid(), b, b->box, false, true);
  EXPECT_EQ(CellEntries(b), 0u);
  EXPECT_EQ(ListEntries(Grid()->bigList, b), 1u);
  EXPECT_EQ(ListEntries(Grid()->smallList, b), 0u);
  // Inserting again adds no second cell entry.
  BroadphaseGrid_InsertBody(Grid(), c, c->box, false, true);
  EXPECT_EQ(CellEntries(c), 8u);
}

TEST_F(BroadphaseTest, BigListBodyIsFoundByEveryQuery) {
  PhysicsBody* big = Body({-17, -9, -17}, {17, 9, 17});
  BroadphaseGrid_Clear(Grid());
  BroadphaseGrid_InsertBody(Grid(), big, big->box, false, true);
  const Aabb queries[] = {PhysicsTest_Box({0, 0, 0}, {1, 1, 1}), PhysicsTest_Box({-16, -8, -16}, {16, 8, 16}),
                          PhysicsTest_Box({16, 8, 16}, {17, 9, 17})};
  for (const Aabb& q : queries) {
    BodyList list;
    BroadphaseGrid_Query(Grid(), q, &list);
    EXPECT_TRUE(BodyList_Contains(&list, big));
    BodyList_Free(&list);
    EXPECT_EQ(list.head, nullptr);
  }
}

TEST_F(BroadphaseTest, PairsPerSharedCellSmallerIdFirst) {
  PhysicsBody* a = Body({-4, 0, 0}, {4, 1, 1});
  PhysicsBody* b = Body({5, 0, 0}, {7, 1, 1});  // same x cell by truncation, no overlap
  BroadphaseGrid_Clear(Grid());
  PhysicsTest_Pairs().clear();
  BroadphaseGrid_InsertBody(Grid(), b, b->box, true, true);
  BroadphaseGrid_InsertBody(Grid(), a, a->box, true, true);
  ASSERT_EQ(PhysicsTest_Pairs().size(), 1u);
  EXPECT_EQ(PhysicsTest_Pairs()[0].first, a->id);
  EXPECT_EQ(PhysicsTest_Pairs()[0].second, b->id);

  // Two shared cells: two reports.
  PhysicsBody* c = Body({0, 0, 0}, {1, 9, 1});
  PhysicsBody* d = Body({0, 0, 0}, {1, 9, 1});
  BroadphaseGrid_Clear(Grid());
  PhysicsTest_Pairs().clear();
  BroadphaseGrid_InsertBody(Grid(), c, c->box, true, true);
  BroadphaseGrid_InsertBody(Grid(), d, d->box, true, true);
  ASSERT_EQ(PhysicsTest_Pairs().size(), 2u);
  for (const PhysicsPairRecord& p : PhysicsTest_Pairs()) {
    EXPECT_EQ(p.first, c->id);
    EXPECT_EQ(p.second, d->id);
  }

  // A big-list body pairs with every small-list body and the reverse.
  PhysicsBody* big = Body({-17, -9, -17}, {17, 9, 17});
  PhysicsTest_Pairs().clear();
  BroadphaseGrid_InsertBody(Grid(), big, big->box, true, true);
  EXPECT_EQ(PhysicsTest_Pairs().size(), 2u);  // c and d from the small list
  PhysicsBody* e = Body({100, 0, 0}, {101, 1, 1});
  PhysicsTest_Pairs().clear();
  BroadphaseGrid_InsertBody(Grid(), e, e->box, true, false);
  ASSERT_EQ(PhysicsTest_Pairs().size(), 1u);
  EXPECT_EQ(PhysicsTest_Pairs()[0].first, big->id);
}

TEST_F(BroadphaseTest, OversizedAndNaNBoxesAreNeverInsertedOrFound) {
  PhysicsBody* small = Body({0, 0, 0}, {1, 1, 1});
  PhysicsBody* huge = Body({0, 0, 0}, {258, 1, 1});
  BroadphaseGrid_Clear(Grid());
  BroadphaseGrid_InsertBody(Grid(), small, small->box, false, true);
  PhysicsTest_Pairs().clear();
  BroadphaseGrid_InsertBody(Grid(), huge, huge->box, true, true);
  EXPECT_TRUE(PhysicsTest_Pairs().empty());
  EXPECT_EQ(ListEntries(Grid()->bigList, huge), 0u);
  BodyList list;
  BroadphaseGrid_Query(Grid(), PhysicsTest_Box({0, 0, 0}, {258, 1, 1}), &list);
  EXPECT_EQ(list.head, nullptr);
  BroadphaseGrid_Query(Grid(), PhysicsTest_Box({0, 0, 0}, {1, 1, std::nanf("")}), &list);
  EXPECT_EQ(list.head, nullptr);
  BroadphaseGrid_Query(Grid(), PhysicsTest_Box({0.5f, 0.5f, 0.5f}, {2, 2, 2}), &list);
  EXPECT_EQ(BodyList_Count(&list), 1u);
  BodyList_Free(&list);
}

TEST_F(BroadphaseTest, QueriesUseClosedIntervalsAndSkipDisabledBodies) {
  PhysicsBody* a = Body({0, 0, 0}, {1, 1, 1});
  PhysicsBody* b = Body({2, 0, 0}, {3, 1, 1});
  BroadphaseGrid_Clear(Grid());
  BroadphaseGrid_InsertBody(Grid(), a, a->box, false, true);
  BroadphaseGrid_InsertBody(Grid(), b, b->box, false, true);
  BodyList list;
  BroadphaseGrid_Query(Grid(), PhysicsTest_Box({1, 0, 0}, {2, 1, 1}), &list);  // touches both
  EXPECT_EQ(BodyList_Count(&list), 2u);
  BroadphaseGrid_Query(Grid(), PhysicsTest_Box({1, 0, 0}, {2, 1, 1}), &list);  // no duplicates
  EXPECT_EQ(BodyList_Count(&list), 2u);
  BodyList_Free(&list);
  b->flags |= kBodyDisabled;
  BroadphaseGrid_Query(Grid(), PhysicsTest_Box({1, 0, 0}, {2, 1, 1}), &list);
  EXPECT_EQ(BodyList_Count(&list), 1u);
  EXPECT_EQ(list.head->body, a);
  BodyList_Free(&list);
}

TEST_F(BroadphaseTest, FarAwayBodySaturatesItsCells) {
  // Both cells saturate to the largest index: one shared cell, one report
  // (the pair code rejects it, the boxes are far apart).
  PhysicsBody* far = Body({1e12f, 0, 0}, {1e12f, 1, 1});
  PhysicsBody* farther = Body({3e12f, 0, 0}, {3e12f, 1, 1});
  BroadphaseGrid_Clear(Grid());
  PhysicsTest_Pairs().clear();
  BroadphaseGrid_InsertBody(Grid(), far, far->box, true, true);
  BroadphaseGrid_InsertBody(Grid(), farther, farther->box, true, true);
  EXPECT_EQ(CellEntries(far), 1u);
  EXPECT_EQ(PhysicsTest_Pairs().size(), 1u);
  BodyList list;
  BroadphaseGrid_Query(Grid(), PhysicsTest_Box({1e12f, 0, 0}, {1e12f, 1, 1}), &list);
  EXPECT_EQ(BodyList_Count(&list), 1u);
  EXPECT_TRUE(BodyList_Contains(&list, far));
  BodyList_Free(&list);
}

TEST_F(BroadphaseTest, AFullArenaIsReportedOncePerLevel) {
  if (!Console_IsInitialised()) Console_Init();
  const char* kText = "dynamic broadphase grid is full";
  const uint32_t before = PhysicsTest_ConsoleLinesWith(kText);
  PhysicsBody* b = Body({0, 0, 0}, {1, 1, 1});
  BroadphaseGrid* g = Grid();
  BroadphaseGrid_Clear(g);
  // One cell plus the small list: two entries per insert of a fresh cell.
  uint32_t inserted = 0;
  for (int32_t i = 0; inserted < kBroadphaseEntryLimit; ++i) {
    const float x = float(i) * 16.0f;
    const Aabb box = PhysicsTest_Box({x, 0, 0}, {x + 1, 1, 1});
    BroadphaseGrid_InsertBody(g, b, box, false, true);
    inserted += 2;
  }
  EXPECT_EQ(g->cursor, inserted * 24);
  EXPECT_EQ(g->spilledThisFill, inserted - kBroadphaseEntryLimit);
  EXPECT_EQ(g->droppedThisFill, 0u);
  BroadphaseGrid_ReportDrops(g);
  BroadphaseGrid_ReportDrops(g);
  EXPECT_EQ(PhysicsTest_ConsoleLinesWith(kText), before + 1);
  // A fill within the arena tells nothing; the next level tells again.
  BroadphaseGrid_Clear(g);
  BroadphaseGrid_InsertBody(g, b, b->box, false, true);
  BroadphaseGrid_ReportDrops(g);
  Physics_ClearBroadphaseGrids();
  EXPECT_EQ(g->droppedThisLevel, 0u);
  EXPECT_EQ(g->blocks, nullptr);
  for (uint32_t i = 0; i <= kBroadphaseEntryLimit; ++i) BroadphaseGrid_InsertBody(g, b, b->box, false, true);
  BroadphaseGrid_ReportDrops(g);
  EXPECT_EQ(PhysicsTest_ConsoleLinesWith(kText), before + 2);
  Physics_ClearBroadphaseGrids();
}

TEST_F(BroadphaseTest, The5462ndEntryContinuesInAHeapBlock) {
  PhysicsBody* b = Body({0, 0, 0}, {1, 1, 1});
  BroadphaseGrid* g = Grid();
  Physics_ClearBroadphaseGrids();
  // Inserting the same body again only adds a small-list entry each time.
  // The first insert takes a cell entry and a small-list entry: 5,461 in all.
  for (uint32_t i = 0; i + 1 < kBroadphaseEntryLimit; ++i) BroadphaseGrid_InsertBody(g, b, b->box, false, true);
  EXPECT_EQ(g->spilledThisFill, 0u);
  EXPECT_EQ(g->blocks, nullptr);
  const uint8_t* arenaEnd = g->arena + kBroadphaseArenaSize;
  EXPECT_LT(reinterpret_cast<uint8_t*>(g->smallList), arenaEnd);
  BroadphaseGrid_InsertBody(g, b, b->box, false, true);
  EXPECT_EQ(g->spilledThisFill, 1u);
  EXPECT_EQ(g->droppedThisFill, 0u);
  EXPECT_EQ(ListEntries(g->smallList, b), kBroadphaseEntryLimit);
  ASSERT_NE(g->blocks, nullptr);
  EXPECT_EQ(g->smallList, &g->blocks->entries[0]);
  Physics_ClearBroadphaseGrids();
}

// Entries past the arena go into the cells' chains from heap blocks: their
// bodies are paired and found cell by cell as if the arena were larger, over
// several blocks; the blocks are kept for the next fill and freed at the
// level reset.
TEST_F(BroadphaseTest, EntriesPastTheArenaArePairedAndFoundByCell) {
  const ArenaBodies bodies = MakeArenaBodies();
  PhysicsBody *filler = bodies.filler, *early = bodies.early, *late = bodies.late, *later = bodies.later;
  BroadphaseGrid* g = Grid();
  Physics_ClearBroadphaseGrids();
  const int64_t blocksBefore = Heap_LiveBlocks();
  auto fill = [&] {
    BroadphaseGrid_Clear(g);
    BroadphaseGrid_InsertBody(g, early, early->box, true, true);
    // Past the arena and the first heap block.
    while (g->spilledThisFill <= kBroadphaseEntryLimit) BroadphaseGrid_InsertBody(g, filler, filler->box, false, true);
    PhysicsTest_Pairs().clear();
    BroadphaseGrid_InsertBody(g, late, late->box, true, true);
    BroadphaseGrid_InsertBody(g, later, later->box, true, true);
    BroadphaseGrid_InsertBody(g, bodies.apart, bodies.apart->box, true, true);
  };
  fill();
  EXPECT_EQ(Heap_LiveBlocks(), blocksBefore + 2) << "the arena continues in two blocks";
  EXPECT_EQ(CellEntries(late), 1u);
  EXPECT_EQ(CellEntries(later), 1u);
  EXPECT_EQ(g->overflowCount, 0u) << "nothing was tested one by one";
  EXPECT_EQ(g->droppedThisFill, 0u);
  ExpectPairedAndFound(bodies);
  // The next fill cuts the same blocks again.
  fill();
  EXPECT_EQ(Heap_LiveBlocks(), blocksBefore + 2);
  EXPECT_EQ(CellEntries(late), 1u);
  Physics_ClearBroadphaseGrids();
  EXPECT_EQ(Heap_LiveBlocks(), blocksBefore);
}

// When the heap has no block for an entry, the bodies inserted from then on
// are kept whole beside the cells: paired (with earlier and later bodies
// alike) and found by every query.
TEST_F(BroadphaseTest, BodiesThatLostAnEntryArePairedAndFound) {
  const ArenaBodies bodies = MakeArenaBodies();
  PhysicsBody *filler = bodies.filler, *early = bodies.early, *late = bodies.late, *later = bodies.later;
  BroadphaseGrid* g = Grid();
  Physics_ClearBroadphaseGrids();
  BroadphaseGrid_InsertBody(g, early, early->box, true, true);
  while (g->cursor + 24 < kBroadphaseArenaSize) BroadphaseGrid_InsertBody(g, filler, filler->box, false, true);
  PhysicsTest_Pairs().clear();
  Heap_FailAfter(0);  // the block for late's cell entry
  BroadphaseGrid_InsertBody(g, late, late->box, true, true);
  Heap_FailAfter(-1);
  EXPECT_EQ(g->droppedThisFill, 1u);
  EXPECT_EQ(CellEntries(late), 0u);
  BroadphaseGrid_InsertBody(g, later, later->box, true, true);
  BroadphaseGrid_InsertBody(g, bodies.apart, bodies.apart->box, true, true);
  EXPECT_EQ(g->overflowCount, 3u);
  ExpectPairedAndFound(bodies);
  // The next fill starts empty.
  BroadphaseGrid_Clear(g);
  EXPECT_EQ(g->overflowCount, 0u);
  Physics_ClearBroadphaseGrids();
}

// The step's fill screens cell reports with the boxes kept beside the
// entries (in the arena and in heap blocks) and makes the same pairs as
// when every body present is read: closed intervals, so faces and corners
// that touch pair and a gap of 0.0001 on any axis does not.
TEST_F(BroadphaseTest, ScreenedReportsMakeTheSamePairs) {
  Broadphase_SetPairReporter(nullptr);
  struct Case {
    Vec3 lo, hi;
    bool pairs;  // with the base box 0..1
  };
  const Case cases[] = {
      {{1, 0, 0}, {2, 1, 1}, true},           {{1.0001f, 0, 0}, {2, 1, 1}, false},
      {{0, 1.0001f, 0}, {1, 2, 1}, false},    {{0, 0, -1}, {1, 1, -0.0001f}, false},
      {{0.5f, 0.5f, 0.5f}, {3, 3, 3}, true},  {{0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, true},
      {{1, 1, 1}, {2, 2, 2}, true},           {{-2, -0.0f, 0}, {-0.0f, 1, 1}, true},
      {{-2, 0, 0}, {-0.0001f, 1, 1}, false},
  };
  PhysicsBody* base = Body({0, 0, 0}, {1, 1, 1});
  std::vector<PhysicsBody*> bodies{base};
  uint32_t expected = 0;
  for (const Case& c : cases) {
    // Each case in its own cell (by z), beside a base box of its own.
    const float z = 16.0f * float(bodies.size());
    PhysicsBody* b0 = Body({0, 0, z}, {1, 1, z + 1});
    PhysicsBody* b1 = Body({c.lo.x, c.lo.y, c.lo.z + z}, {c.hi.x, c.hi.y, c.hi.z + z});
    bodies.push_back(b0);
    bodies.push_back(b1);
    expected += c.pairs ? 1u : 0u;
  }
  PhysicsBody* filler = Body({100, 0, 0}, {101, 1, 1});
  BroadphaseGrid* g = Grid();
  auto fill = [&](bool current, bool pastArena) {
    BodyPairs_FreeAll();
    BroadphaseGrid_Clear(g);
    if (pastArena)
      while (g->cursor + 24 < kBroadphaseArenaSize) BroadphaseGrid_InsertBody(g, filler, filler->box, false, true);
    BroadphaseGrid_SetBoxesCurrent(g, current);
    for (PhysicsBody* b : bodies) BroadphaseGrid_InsertBody(g, b, b->box, true, true);
    BroadphaseGrid_SetBoxesCurrent(g, false);
    std::set<uint64_t> keys;
    for (BodyPair* p = BodyPairs_Head(); p; p = p->next) keys.insert(p->key);
    return keys;
  };
  for (bool pastArena : {false, true}) {
    const std::set<uint64_t> read = fill(false, pastArena);
    EXPECT_EQ(read.size(), expected) << pastArena;
    EXPECT_EQ(fill(true, pastArena), read) << pastArena;
    if (pastArena) {
      EXPECT_GT(g->spilledThisFill, 0u);
    }
  }
  BodyPairs_FreeAll();
  Physics_ClearBroadphaseGrids();
}

TEST_F(BroadphaseTest, CollectionVariantsAgree) {
  PhysicsHandle* st = MakeBody(kPhysicsBodyStatic, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle* kin = MakeBody(kPhysicsBodyKinematic, {0.5f, 0, 0}, {1, 1, 1});
  PhysicsHandle* key = MakeBody(kPhysicsBodyKeyframed, {-0.5f, 0, 0}, {1, 1, 1});
  PhysicsHandle* dyn = MakeBody(kPhysicsBodyDynamic, {0, 0.5f, 0}, {1, 1, 1});
  PhysicsHandle* flagged = MakeBody(kPhysicsBodyDynamic, {0, -0.5f, 0}, {1, 1, 1});
  flagged->body->flags |= kBodyFlagged;
  for (PhysicsBody* b = Physics_World()->kinematicBodies.head; b; b = b->next)
    BroadphaseGrid_InsertBody(Broadphase_Grid(kBroadphaseKinematic), b, b->box, false, true);
  for (PhysicsBody* b = Physics_World()->dynamicBodies.head; b; b = b->next)
    BroadphaseGrid_InsertBody(Grid(), b, b->box, false, true);
  const Aabb q = PhysicsTest_Box({-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f});
  for (int mask = 0; mask < 8; ++mask) {
    const bool k = mask & 1, kf = mask & 2, d = mask & 4;
    BodyList grid, scan;
    Physics_CollectBodiesInBox(&grid, q, k, kf, d);
    Physics_CollectBodiesInBoxScan(&scan, q, k, kf, d);
    EXPECT_EQ(BodyList_Count(&grid), BodyList_Count(&scan)) << mask;
    for (BodyListNode* n = scan.head; n; n = n->next) EXPECT_TRUE(BodyList_Contains(&grid, n->body)) << mask;
    EXPECT_EQ(BodyList_Contains(&grid, kin->body), k) << mask;
    EXPECT_EQ(BodyList_Contains(&grid, key->body), kf) << mask;
    EXPECT_EQ(BodyList_Contains(&grid, dyn->body), d) << mask;
    BodyList_Free(&grid);
    BodyList_Free(&scan);
  }
  BodyList list;
  Physics_CollectBodiesForSweep(&list, q, true, false, false, false);
  EXPECT_EQ(BodyList_Count(&list), 1u);
  EXPECT_EQ(list.head->body, st->body);
  EXPECT_EQ(Physics_World()->staticGridDirty, 0);
  Physics_CollectSolverCandidates(&list, q, false, false, true);
  EXPECT_TRUE(BodyList_Contains(&list, flagged->body));
  EXPECT_FALSE(BodyList_Contains(&list, dyn->body));
  EXPECT_FALSE(BodyList_Contains(&list, key->body));
  EXPECT_TRUE(BodyList_Contains(&list, st->body));
  BodyList_Free(&list);
}

// While keyframed groups move on several workers, a mover only sees the
// keyframed bodies of its own group (others are being moved at the same
// time); bodies outside every group are still candidates.
TEST_F(BroadphaseTest, SolverCandidatesOfAGroupLeaveOtherGroupsOut) {
  PhysicsHandle* mine = MakeBody(kPhysicsBodyKeyframed, {-0.5f, 0, 0}, {1, 1, 1});
  PhysicsHandle* theirs = MakeBody(kPhysicsBodyKeyframed, {0.5f, 0, 0}, {1, 1, 1});
  PhysicsHandle* loose = MakeBody(kPhysicsBodyKeyframed, {0, 0.5f, 0}, {1, 1, 1});
  PhysicsHandle* flagged = MakeBody(kPhysicsBodyDynamic, {0, -0.5f, 0}, {1, 1, 1});
  flagged->body->flags |= kBodyFlagged;
  PhysicsIsland groups[2] = {};
  mine->body->island = &groups[0];
  theirs->body->island = &groups[1];
  const Aabb q = PhysicsTest_Box({-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f});
  struct Case {
    const PhysicsIsland* group;
    bool theirsSeen;
  };
  for (const Case c : {Case{nullptr, true}, Case{&groups[0], false}}) {
    BodyList list;
    Physics_CollectSolverCandidates(&list, q, false, true, true, c.group);
    EXPECT_TRUE(BodyList_Contains(&list, mine->body));
    EXPECT_EQ(BodyList_Contains(&list, theirs->body), c.theirsSeen);
    EXPECT_TRUE(BodyList_Contains(&list, loose->body));
    EXPECT_TRUE(BodyList_Contains(&list, flagged->body));
    BodyList_Free(&list);
  }
  mine->body->island = theirs->body->island = nullptr;
}

TEST_F(BroadphaseTest, ShapeOverlapByOrientedBoxes) {
  PhysicsHandle* a = MakeBody(kPhysicsBodyStatic, {0, 0, 0}, {1, 1, 1});
  Physics_RebuildStaticBroadphase();
  BroadphaseGrid* st = Broadphase_Grid(kBroadphaseStatic);
  OrientedBox q;
  q.halfExtents = Vec4{1, 1, 1, 0};
  q.axes[0] = Vec4{1, 0, 0, 0};
  q.axes[1] = Vec4{0, 1, 0, 0};
  q.axes[2] = Vec4{0, 0, 1, 0};
  q.centre = Vec4{1.9f, 0, 0, 0};
  EXPECT_TRUE(BroadphaseGrid_AnyShapeOverlap(st, q, -1));
  EXPECT_FALSE(BroadphaseGrid_AnyShapeOverlap(st, q, a->bodyId));
  q.centre = Vec4{2.1f, 0, 0, 0};
  EXPECT_FALSE(BroadphaseGrid_AnyShapeOverlap(st, q, -1));
  q.halfExtents = Vec4{200, 1, 1, 0};
  EXPECT_FALSE(BroadphaseGrid_AnyShapeOverlap(st, q, -1));  // beyond the size limit
}

TEST_F(BroadphaseTest, StaticRebuildDisablesShapelessBodies) {
  PhysicsHandle* shapeless = PhysicsHandle_Create(kPhysicsBodyStatic);
  PhysicsHandle* boxed = MakeBody(kPhysicsBodyStatic, {0, 0, 0}, {1, 1, 1});
  Physics_RebuildStaticBroadphase();
  EXPECT_TRUE(shapeless->body->flags & kBodyDisabled);
  EXPECT_EQ(ListEntries(Broadphase_Grid(kBroadphaseStatic)->smallList, boxed->body), 1u);
  // Not dirty: nothing is rebuilt.
  BroadphaseGrid_Clear(Broadphase_Grid(kBroadphaseStatic));
  Physics_RebuildStaticBroadphase();
  EXPECT_EQ(Broadphase_Grid(kBroadphaseStatic)->smallList, nullptr);
  Physics_ClearBroadphaseGrids();
  EXPECT_EQ(Physics_World()->staticGridDirty, 1);
}

// Between steps the bodies' query index answers what the walk over the
// dynamic list answers, in the walk's order, while bodies are teleported,
// disabled, made keyframed, created and destroyed among the queries (a
// random table of each, with bursts of queries after one change).
TEST_F(BroadphaseTest, IndexedQueriesBetweenStepsMatchTheWalk) {
  std::mt19937 rng(160);
  auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto place = [&]() { return Vec3{uniform(-60, 60), uniform(0, 4), uniform(-60, 60)}; };
  std::vector<PhysicsHandle*> handles;
  auto make = [&]() {
    const float h = rng() % 10 == 0 ? uniform(10, 30) : uniform(0.2f, 3.0f);
    handles.push_back(MakeBody(kPhysicsBodyDynamic, place(), Vec3{h, uniform(0.2f, 2.0f), h}));
  };
  for (int i = 0; i < 150; i++) make();
  auto ids = [](const BodyList& list) {
    std::vector<int32_t> out;
    for (const BodyListNode* n = list.head; n; n = n->next) out.push_back(n->body->id);
    return out;
  };
  const uint32_t rebuildsBefore = Broadphase_QueryIndexRebuilds();
  uint32_t nonEmpty = 0;
  for (int round = 0; round < 600; round++) {
    PhysicsHandle* h = handles[rng() % handles.size()];
    switch (rng() % 7) {
      case 0: PhysicsHandle_Teleport(h, place()); break;
      case 1: PhysicsHandle_SetDisabled(h, (h->body->flags & kBodyDisabled) == 0); break;
      case 2: h->body->flags ^= kBodyKeyframed; break;
      case 3: make(); break;
      case 4:
        if (handles.size() > 20) {
          const size_t at = rng() % handles.size();
          PhysicsHandle_Destroy(handles[at]);
          handles.erase(handles.begin() + long(at));
        }
        break;
      default: break;  // a burst of queries on unchanged bodies
    }
    const int queries = 1 + int(rng() % 4);
    for (int q = 0; q < queries; q++) {
      const Vec3 c = place();
      const float e = rng() % 8 == 0 ? uniform(20, 140) : uniform(0.1f, 10.0f);
      Aabb box = PhysicsTest_Box(Vec3{c.x - e, c.y - e, c.z - e}, Vec3{c.x + e, c.y + e, c.z + e});
      if (rng() % 50 == 0) box.maxX = std::numeric_limits<float>::quiet_NaN();
      const uint32_t kinds = 1 + rng() % 7;
      const bool kin = kinds & 1, kf = (kinds & 2) != 0, dyn = (kinds & 4) != 0;
      BodyList indexed, walked;
      Physics_CollectBodiesInBoxIndexed(&indexed, box, kin, kf, dyn);
      Physics_CollectBodiesInBoxScan(&walked, box, kin, kf, dyn);
      ASSERT_EQ(ids(indexed), ids(walked)) << "round " << round << " query " << q;
      if (walked.head) nonEmpty++;
      // Into a list that already holds some bodies (found or not), both add
      // only those it lacks, ahead of it in the walk's order.
      BodyList givenIndexed, givenWalked;
      std::vector<int32_t> given;
      for (uint32_t k = rng() % 4; k > 0; k--) {
        PhysicsBody* b = handles[rng() % handles.size()]->body;
        BodyList_Add(&givenIndexed, b);
        BodyList_Add(&givenWalked, b);
      }
      given = ids(givenIndexed);
      std::vector<int32_t> expected;
      for (int32_t id : ids(walked))
        if (std::find(given.begin(), given.end(), id) == given.end()) expected.push_back(id);
      expected.insert(expected.end(), given.begin(), given.end());
      Physics_CollectBodiesInBoxIndexed(&givenIndexed, box, kin, kf, dyn);
      Physics_CollectBodiesInBoxScan(&givenWalked, box, kin, kf, dyn);
      ASSERT_EQ(ids(givenIndexed), expected) << "round " << round << " query " << q;
      ASSERT_EQ(ids(givenWalked), expected) << "round " << round << " query " << q;
      BodyList_Free(&givenIndexed);
      BodyList_Free(&givenWalked);
      // An emptied list keeps its nodes and is refilled from them alike.
      BodyList_Empty(&indexed);
      Physics_CollectBodiesInBoxIndexed(&indexed, box, kin, kf, dyn);
      ASSERT_EQ(ids(indexed), ids(walked)) << "round " << round << " query " << q;
      BodyList_Free(&indexed);
      BodyList_Free(&walked);
    }
  }
  EXPECT_GT(nonEmpty, 300u);
  EXPECT_GT(Broadphase_QueryIndexRebuilds(), rebuildsBefore + 50);
  for (PhysicsHandle* h : handles) PhysicsHandle_Destroy(h);
}
