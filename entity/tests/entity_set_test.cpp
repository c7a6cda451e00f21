/*
 * Exercises the entity set, which indexes members both by GUID bucket and by a class-ordered list,
 * and the GUID table that hands out net updates. The set tests use a small local set or the shared
 * runtime and container sets, and check lookups and removals, including removals made while a walk
 * is open. The GUID table tests replace the clock and frame rate with globals they control, so
 * countdowns, deadlines and per-pass budgets can be stepped by hand. Both fixtures build on
 * EntityFrameworkTest, whose teardown deletes the objects made through its helpers and then resets
 * the shared state.
 */
#include <algorithm>

#include "entity/tests/entity_test_support.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/time/random.h"

namespace {

class EntitySetTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    // The size argument is a power of two: 4 gives 16 buckets.
    ASSERT_TRUE(EntitySet_Init(&set, 4));
  }
  void TearDown() override {
    EntitySet_Destroy(&set);
    EntityFrameworkTest::TearDown();
  }
  // Returns the GUIDs in list order. The walk yields void pointers, and the cast back to
  // EntityCore* is right only because these tests insert EntityCore pointers.
  std::vector<EntityGuid> ListOrder() {
    std::vector<EntityGuid> out;
    EntitySetListWalk walk(&set, true);
    while (void* m = walk.Next()) out.push_back(static_cast<EntityCore*>(m)->guid);
    return out;
  }
  EntitySet set;
};

TEST_F(EntitySetTest, ClassesStayContiguousNewestFirstNewClassInFront) {
  EntityCore a(5, 1), b(7, 2), c(5, 3), d(7, 4), e(9, 5);
  // By GUID the list grows as 1; 2 1; 2 3 1; 4 2 3 1; 5 4 2 3 1. Object c joins the front of the
  // existing class 5 group, not the front of the list.
  for (EntityCore* o : {&a, &b, &c, &d, &e}) EntitySet_Insert(&set, o);
  EXPECT_EQ(ListOrder(), (std::vector<EntityGuid>{5, 4, 2, 3, 1}));
  ClassGroup* g7 = EntitySet_FindClassGroup(&set, 7);
  ASSERT_TRUE(g7);
  EXPECT_EQ(g7->first->member, &d);
  EXPECT_EQ(g7->last->member, &b);
  EXPECT_TRUE(EntitySet_RemoveBoth(&set, &d));
  EXPECT_EQ(g7->first->member, &b);
  // e is the only member of class 9, so its group disappears with it; removing it a second time
  // reports false.
  EXPECT_TRUE(EntitySet_RemoveBoth(&set, &e));
  EXPECT_EQ(EntitySet_FindClassGroup(&set, 9), nullptr);
  EXPECT_EQ(ListOrder(), (std::vector<EntityGuid>{2, 3, 1}));
  EXPECT_FALSE(EntitySet_RemoveBoth(&set, &e));
}

TEST_F(EntitySetTest, RemovalDuringListWalkIsDeferredAndPurged) {
  EntityCore a(5, 1), b(6, 2), c(6, 3);
  for (EntityCore* o : {&a, &b, &c}) EntitySet_Insert(&set, o);
  std::vector<EntityGuid> seen;
  {
    EntitySetListWalk walk(&set, true);
    while (void* m = walk.Next()) {
      auto* core = static_cast<EntityCore*>(m);
      seen.push_back(core->guid);
      if (core == &c) {
        // Removing the current and a later member: both stay linked, flagged.
        EntitySet_RemoveBoth(&set, &c);
        EntitySet_RemoveBoth(&set, &a);
        EntitySet_RemoveBoth(&set, &b);
        EXPECT_TRUE(set.setFlags & kEntitySetListPurgePending);
        // a was the only member of class 5, yet its group survives while the walk is open, so the
        // walk's links stay valid.
        EXPECT_TRUE(EntitySet_FindClassGroup(&set, 5));
      }
    }
  }
  // The walk starts at c, the newest member of the front class; b and a come later but are flagged
  // by then, so they are not returned.
  EXPECT_EQ(seen, (std::vector<EntityGuid>{3}));
  EXPECT_EQ(set.listHead, nullptr);
  EXPECT_EQ(EntitySet_FindClassGroup(&set, 5), nullptr);
  EXPECT_EQ(EntitySet_FindClassGroup(&set, 6), nullptr);
  EXPECT_EQ(set.setFlags & kEntitySetListPurgePending, 0u);
}

// A runtime object whose class sets its id in its own constructor joined
// the runtime set before that: it leaves the set's list whole when it goes.
class LateClassRuntime : public RuntimeObject {
 public:
  // EntityCore is a virtual base that is default-constructed here, so the object enters the
  // runtime set under the default class and only then becomes class 42. Removal therefore can't
  // rely on the current classId to find the node.
  explicit LateClassRuntime(EntityGuid id) : RuntimeObject(id) { classId = 42; }
};

TEST_F(EntitySetTest, ARuntimeObjectNamingItsClassLateLeavesNoNodeBehind) {
  EntitySet* runtime = EntitySets_Runtime();
  RecordingRuntime* kept = MakeRuntime(7, 0x900);
  // Kept out of made_, because the test deletes it itself and the fixture would delete it a second
  // time.
  auto* late = new LateClassRuntime(0x901);
  ASSERT_EQ(EntitySet_Count(runtime), 2);
  delete late;
  EXPECT_EQ(EntitySet_Count(runtime), 1);
  std::vector<void*> members;
  {
    EntitySetListWalk walk(runtime, false);
    while (void* m = walk.Next()) members.push_back(m);
  }
  // The runtime set stores RuntimeObject pointers. Comparing as void* needs that same base
  // address, hence the cast.
  EXPECT_EQ(members, (std::vector<void*>{static_cast<RuntimeObject*>(kept)})) << "no node left for the deleted object";
}

TEST_F(EntitySetTest, RemovalDuringBucketWalkOnlyFlags) {
  // GUIDs 1 and 17 differ by 16, the bucket count, so both land in one chain.
  EntityCore a(5, 1), b(5, 17);  // same bucket of 16
  EntitySet_Insert(&set, &a);
  EntitySet_Insert(&set, &b);
  {
    EntitySetBucketWalk walk(&set, false);
    ASSERT_TRUE(walk.Next());
    // Remove takes the object out of the GUID buckets only. While the walk is open it is merely
    // flagged: lookups miss it, but the count still includes it.
    EXPECT_TRUE(EntitySet_Remove(&set, &a));
    EXPECT_EQ(EntitySet_FindByGuid(&set, 1), nullptr);
    EXPECT_EQ(EntitySet_Count(&set), 2);  // still linked
  }
  EXPECT_EQ(EntitySet_Count(&set), 1);
  EXPECT_EQ(EntitySet_FindByGuid(&set, 17), &b);
  // The class list is a separate index, so a has to be taken out of it as well.
  EntitySet_RemoveFromClassIndex(&set, &a);
}

TEST_F(EntitySetTest, LookupRules) {
  EntityCore none(5, kEntityGuidNone), pending(5, 40), live(5, 41);
  EntityCore_SetPending(&pending, true);
  for (EntityCore* o : {&none, &pending, &live}) EntitySet_Insert(&set, o);
  // The no-GUID value finds nothing by default, even with such a member in the set;
  // EntitySet_SetAllowNone lifts that for this set.
  EXPECT_EQ(EntitySet_FindByGuid(&set, kEntityGuidNone), nullptr);
  EntitySet_SetAllowNone(&set, true);
  EXPECT_EQ(EntitySet_FindByGuid(&set, kEntityGuidNone), &none);
  EXPECT_EQ(EntitySet_FindByGuid(&set, 40), nullptr);
  EXPECT_EQ(EntitySet_FindByGuid(&set, 41), &live);
  // While the level is being cleared even a live member can't be found. The flag is global, so it
  // is switched off again straight away.
  EntityLevel_SetClearing(true);
  EXPECT_EQ(EntitySet_FindByGuid(&set, 41), nullptr);
  EntityLevel_SetClearing(false);
  {
    EntitySetListWalk walk(&set, true);
    int n = 0;
    while (walk.Next()) ++n;
    EXPECT_EQ(n, 2);  // the pending member is skipped
  }
  EntitySet_Clear(&set);
  EXPECT_EQ(set.listHead, nullptr);
  EXPECT_EQ(EntitySet_FindByGuid(&set, 41), nullptr);
}

TEST_F(EntitySetTest, ContainerLookupCanFindPendingContainers) {
  RecordingEntity* c = MakeEntity(83, 300);
  // Building an entity of class 83 does not put it in the container set; the test inserts it by
  // hand.
  EntitySet_InsertEntity(EntitySets_Containers(), c);
  EntityCore_SetPending(c, true);
  EXPECT_EQ(ContainerEntity_FindByGuid(300, true), nullptr);
  EXPECT_EQ(ContainerEntity_FindByGuid(300, false), c);
  EXPECT_EQ(ContainerEntity_FindByGuid(kEntityGuidNone, false), nullptr);
  // The fixture's reset does not clear the container set, so the entity must leave it before
  // teardown deletes it.
  EntitySet_RemoveEntityBoth(EntitySets_Containers(), c);
  EXPECT_EQ(ContainerEntity_FindByGuid(300, false), nullptr);
}

// ---- GUID table ----------------------------------------------------------

uint32_t g_guidTestNow = 0;
float g_guidTestFps = 60.0f;
uint32_t GuidTestNow() { return g_guidTestNow; }
float GuidTestFps() { return g_guidTestFps; }

class GuidTableTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    g_guidTestNow = 1000;
    g_guidTestFps = 60.0f;
    EntityGuidTable_SetClocks(&GuidTestNow, &GuidTestFps);
    // A fixed seed makes the random deadlines the same on each run.
    Random_Seed(0x1234, 0x5678);
    ASSERT_TRUE(NetGame_Begin(nullptr));
  }
  void TearDown() override {
    // Take the test clocks out again, since the table's clock functions are global.
    EntityGuidTable_SetClocks(nullptr, nullptr);
    EntityFrameworkTest::TearDown();
  }
};

TEST_F(GuidTableTest, CountdownOutsideNetworkPlayVisitsOnceThenLeaves) {
  RecordingEntity* e = MakeEntity(5, 100);
  EntityGuidTable_Add(e, false);
  EXPECT_EQ(EntityGuidTable_GetState(e), 1);
  // The argument true asks for a full pass, free of the per-frame budget that false applies.
  EntityGuidTable_NetUpdate(true);
  EXPECT_EQ(e->netUpdates, 1);
  EXPECT_EQ(EntityGuidTable_GetState(e), -1);
  EntityGuidTable_NetUpdate(true);
  EXPECT_EQ(e->netUpdates, 1);
}

TEST_F(GuidTableTest, CountdownInNetworkPlayBecomesPeriodic) {
  NetGame_Get()->networked = true;
  RecordingEntity* e = MakeEntity(5, 100);
  GuidTableNode* node = EntityGuidTable_Add(e, false);
  EXPECT_EQ(node->counter, 5u);
  // Five passes use up the counter of 5, one visit each. The node then turns periodic (state 2),
  // and its counter changes meaning from passes left to a time at which the next visit is due.
  for (int i = 0; i < 5; ++i) EntityGuidTable_NetUpdate(true);
  EXPECT_EQ(e->netUpdates, 5);
  EXPECT_EQ(node->state, 2);
  EXPECT_GE(node->counter, g_guidTestNow + 100);
  EXPECT_LE(node->counter, g_guidTestNow + 5000);
  const uint32_t deadline = node->counter;
  // One tick before the deadline nothing happens; at the deadline itself the visit runs, and the
  // next one is set exactly 5000 later.
  g_guidTestNow = deadline - 1;
  EntityGuidTable_NetUpdate(true);
  EXPECT_EQ(e->netUpdates, 5);
  g_guidTestNow = deadline;
  EntityGuidTable_NetUpdate(true);
  EXPECT_EQ(e->netUpdates, 6);
  EXPECT_EQ(node->counter, deadline + 5000);
}

TEST_F(GuidTableTest, DeadlinesSpreadOverTheirRange) {
  NetGame_Get()->networked = true;
  uint32_t lowest = ~0u, highest = 0;
  for (int i = 0; i < 200; ++i) {
    RecordingEntity* e = MakeEntity(5, 2000 + i);
    GuidTableNode* node = EntityGuidTable_Add(e, false);
    // Cuts the countdown to a single pass, so the one full update below turns the nodes periodic
    // and draws their first deadlines.
    node->counter = 1;
  }
  EntityGuidTable_NetUpdate(true);
  for (uint32_t b = 0; b < kGuidTableBuckets; ++b)
    for (GuidTableNode* n = EntityGuidTable_Get()->buckets[b]; n; n = n->next) {
      if (n->state != 2) continue;
      lowest = std::min(lowest, n->counter - g_guidTestNow);
      highest = std::max(highest, n->counter - g_guidTestNow);
    }
  EXPECT_GE(lowest, 100u);
  EXPECT_LE(highest, 5000u);
  // Deadlines can differ by at most 5000 - 100 = 4900. Requiring more than half of that catches
  // draws that bunch together.
  EXPECT_GT(highest - lowest, 2500u);
}

TEST_F(GuidTableTest, BudgetedPassesAndCursor) {
  // Fewer nodes than frames in 0.1 s: the incremental budget is 0.
  RecordingEntity* a = MakeEntity(5, 1);
  EntityGuidTable_NetUpdate(false);
  // 0.1 s at 60 fps is 6 frames, and 1 node / 6 rounds down to 0, so an incremental pass visits
  // nobody.
  EXPECT_EQ(EntityGuidTable_Get()->budget, 0);
  EXPECT_EQ(a->netUpdates, 0);
  EntityGuidTable_NetUpdate(true);
  EXPECT_EQ(a->netUpdates, 1);
  // 12 nodes at 60 fps: 12 / 6 = 2 nodes per pass.
  std::vector<RecordingEntity*> all{a};
  for (int i = 2; i <= 12; ++i) all.push_back(MakeEntity(5, i));
  EntityGuidTable_NetUpdate(false);
  EXPECT_EQ(EntityGuidTable_Get()->budget, 2);
  int visits = 0;
  // With the call above this makes 11 passes of 2, room for 22 visits, but only 12 happen because
  // the cursor stops at the end instead of starting over. The extra 1 is the full pass a had
  // earlier.
  for (int pass = 0; pass < 10; ++pass) EntityGuidTable_NetUpdate(false);
  for (RecordingEntity* e : all) visits += e->netUpdates;
  EXPECT_EQ(visits, 1 + 12);  // each once; then the cursor rests at 32
  EXPECT_EQ(EntityGuidTable_Get()->cursorBucket, kGuidTableBuckets);
  // A node that is not running or is pending is skipped but costs budget.
  EntityGuidTable_NetUpdate(true);
  // all[3] is stopped and all[4] is pending. A full pass is used so that a short budget can't be
  // the reason they get no visit.
  all[3]->ownState = 0;
  EntityCore_SetPending(all[4], true);
  const int before3 = all[3]->netUpdates, before4 = all[4]->netUpdates;
  EntityGuidTable_NetUpdate(true);
  EXPECT_EQ(all[3]->netUpdates, before3);
  EXPECT_EQ(all[4]->netUpdates, before4);
}

TEST_F(GuidTableTest, RemovingTheCursorNodeMovesTheCursor) {
  RecordingEntity* a = MakeEntity(5, 1);
  // With 32 buckets, GUID 33 shares bucket 1 with GUID 1.
  RecordingEntity* b = MakeEntity(5, 33);  // bucket 1, pushed in front of a
  EntityGuidTable* t = EntityGuidTable_Get();
  // Budget and cursor are set by hand and the pass is called directly, because two nodes at 60 fps
  // would give a budget of 0.
  t->budget = 1;
  t->cursorBucket = 1;
  EntityGuidTable_Pass();
  EXPECT_EQ(b->netUpdates, 1);
  // After b's visit the cursor rests on a. Removing a must move it on, here to null as a is last
  // in its chain, or the next pass would start from a removed node.
  ASSERT_EQ(t->cursorNode, EntityGuidTable_Find(1));
  Entity_RemoveFromGuidTable(a);
  EXPECT_EQ(t->cursorNode, nullptr);
  EXPECT_FALSE(Entity_IsGuidInUse(a));
  EXPECT_TRUE(Entity_IsGuidInUse(b));
}

}  // namespace
