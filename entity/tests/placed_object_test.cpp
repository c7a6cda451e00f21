/*
 * Exercises placed objects from construction to destruction: membership of the placed and query
 * sets, the tree built over the query set, ray queries, the visibility walk and transform samples.
 * Joining or leaving the query set marks the tree dirty; QueryTree_Refresh then rebuilds it, or
 * refits its boxes once in a new frame, and rays and the walk use the tree as the last refresh
 * left it. Rays reach the tree only while a game runs, so tests that cast at objects call
 * StartGame first. Sets, tree, view planes, services and clock are global, so the fixture resets
 * them around each test.
 */
#include "entity/placed/placed_object.h"

#include <cmath>
#include <string>
#include <vector>

#include "entity/placed/default_bounds.h"
#include "entity/placed/query_tree.h"
#include "entity/placed/transform_history.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/memory/heap.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/clock.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/bvh_tree.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/view.h"

// A placed object with a cube of its own, hit by rays through a BoxVolume.
class PlacedTestObject : public PlacedObject {
 public:
  // EntityCore is a virtual base, so this most derived class has to construct it itself;
  // PlacedObject's constructor cannot do it.
  PlacedTestObject(uint16_t cls, EntityGuid id, Vec3 at, float half) : EntityCore(cls, id), PlacedObject(id) {
    BoxVolume_Construct(&volume, Aabb{-half, half, -half, half, -half, half});
    Place(at);
  }
  // Moves the object at once, without blending from the old place: the history restarts with a
  // single sample. The tree is not told, so its leaf box stays old until a later refresh.
  void Place(Vec3 at) {
    position = at;
    if (history) {
      TransformHistory_Free(history);
      TransformHistory_Construct(history);
      TransformHistory_AddSample(history, at, Quat_Identity(), 0.0f, nullptr);
    }
    // Drops the position cached for the current frame, so the next GetPosition samples again.
    positionFrame = -1;
  }
  // Shifts the local cube by the current position and ignores orientation. Half size 0.5 at z = 10
  // gives a z range of 9.5 to 10.5.
  void GetBounds(Aabb* out) override {
    const Vec3 p = GetPosition();
    *out = Aabb{p.x + volume.box.minX, p.x + volume.box.maxX, p.y + volume.box.minY,
                p.y + volume.box.maxY, p.z + volume.box.minZ, p.z + volume.box.maxZ};
  }
  bool TestQuery(const RayQuery& q, RayHit* hit) override {
    // Counted before the ray test, so a miss counts too and zero proves that the tree did not
    // reach this object.
    ++queries;
    const Vec3 p = GetPosition();
    if (!volume.RayCast(&p, nullptr, q, hit)) return false;
    hit->ownerGuid = guid;
    return true;
  }
  void SyncModel() override { ++syncs; }
  void OnSuppressionChanged() override { ++suppressionChanges; }
  // Keeps the order of the notifications as text: M for moving, S for stopped.
  void OnMovingChanged(bool moving) override { movingCalls += moving ? 'M' : 'S'; }
  BoxVolume volume;
  int queries = 0;
  int syncs = 0;
  int suppressionChanges = 0;
  std::string movingCalls;
};

// Stands in for occlusion with a fixed rule and counts its calls, which lets a test see when an
// earlier answer was reused. A box that crosses y = 50 stays visible, so a tree node holding both
// low and high objects is still entered.
class PlacedOcclusionDouble : public OcclusionService {
 public:
  bool IsActive() override { return true; }
  bool IsBoxVisible(const Aabb& box, uint32_t) override {
    ++tests;
    return box.minY < 50.0f;  // what lies wholly above y = 50 is hidden
  }
  int tests = 0;
};

std::vector<std::string> g_placedTestPassCalls;
// Reports a hit for any ray, with an owner no test object has, so 4242 can come from nowhere but
// this pass.
static bool PlacedTest_PhysicalPass(const RayQuery& q, RayHit* hit) {
  g_placedTestPassCalls.push_back("pass");
  hit->distance = q.maxDistance * 0.5f;
  hit->ownerGuid = 4242;
  return true;
}

class PlacedObjectTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    ResetPlaced();
    Time_Init();
    // With a fixed step, frame time does not depend on the machine, and the tests can place
    // samples 0.01 apart, one per frame.
    Time_SetFixedStep(0.01f);
    g_placedTestPassCalls.clear();
  }
  void TearDown() override {
    EntityFrameworkTest::TearDown();
    // Runs after the base tear down, so that anything still left in the sets or the tree by then
    // is cleared as well.
    ResetPlaced();
    Time_SetFixedStep(0.0f);
  }
  static void ResetPlaced() {
    QueryTree_Free();
    QueryTree_Get()->dirty = false;
    EntitySet_Clear(EntitySets_Placed());
    EntitySet_Clear(EntitySets_Query());
    PlacedObject_SetPhysicalRayPass(nullptr);
    OcclusionService_Install(nullptr);
    // Zeroed planes cull nothing. Tests that walk the tree without setting a view rely on this to
    // reach their objects.
    const ViewPlane open[kViewPlaneCount] = {};
    View_SetPlanes(open);
  }
  PlacedTestObject* Make(Vec3 at, EntityGuid guid, float half = 0.5f) {
    auto* o = new PlacedTestObject(40, guid, at, half);
    made_.push_back(o);
    return o;
  }
  // Deletes an object in the middle of a test. It is taken off the fixture's list first, so it is
  // not handled again at tear down, and the flushing mark covers just this delete.
  void Destroy(PlacedTestObject* o) {
    Forget(o);
    PendingDestroy_Get()->flushing = true;
    delete o;
    PendingDestroy_Get()->flushing = false;
  }
  // Set and flag must agree; checking both catches an object that left one and not the other.
  static bool InQuerySet(PlacedObject* o) {
    return EntitySet_FindRuntimeAny(EntitySets_Query(), o->Core()->guid) == o &&
           (o->placedFlags & kPlacedInQuerySet) != 0;
  }
  static void NextFrame() { Time_EndFrame(); }
  // Returns the guid of the nearest hit, or 0 when the ray meets nothing. The mask of -1 has all
  // bits set, so it excludes no object.
  static uint32_t Cast(Vec3 o, Vec3 d, uint32_t ignore = 0) {
    RayQuery q{};
    q.origin = o;
    q.direction = Vec3_Normalized(d);
    q.maxDistance = kRayUnbounded;
    q.includeMask = -1;
    q.ignoreGuid = ignore;
    RayHit hit;
    // The hit is reset from the query, so the query's fields have to be filled in before this.
    RayHit_Reset(&hit, q);
    PlacedObject_QueryAll(&q, &hit);
    return hit.ownerGuid;
  }
  // A failed assertion here leaves this helper but not the test that called it.
  static void StartGame() { ASSERT_TRUE(NetGame_Begin(&PlacedObjectTest::Handler)); }
  static bool Handler(NetMessage*) { return true; }
};

TEST_F(PlacedObjectTest, ConstructionJoinsBothSets) {
  PlacedTestObject* o = Make(Vec3{1, 2, 3}, 500);
  EXPECT_EQ(o->placedFlags, kPlacedMoving | kPlacedEnabled | kPlacedInQuerySet);
  EXPECT_EQ(o->suppression, 0);
  ASSERT_NE(o->history, nullptr);
  EXPECT_EQ(o->history->capacity, 2u);
  EXPECT_EQ(o->positionFrame, -1);
  EXPECT_EQ(EntitySet_FindRuntimeAny(EntitySets_Placed(), 500), o);
  EXPECT_TRUE(InQuerySet(o));
  // Construction just marks the tree; nothing is built until a refresh.
  EXPECT_TRUE(QueryTree_Get()->dirty);
  float xyz[3];
  EXPECT_TRUE(static_cast<EntityCore*>(o)->GetPosition(xyz));
  EXPECT_FLOAT_EQ(xyz[2], 3.0f);
  Destroy(o);
  EXPECT_EQ(EntitySet_FindRuntimeAny(EntitySets_Placed(), 500), nullptr);
  EXPECT_EQ(EntitySet_FindRuntimeAny(EntitySets_Query(), 500), nullptr);
}

// The rows run in order on one object, each starting from the state the row before left, and the
// change count is a running total. An enabled object is a member while no suppression bit is set:
// with two bits set, clearing one keeps it out and clearing the second brings it back.
TEST_F(PlacedObjectTest, SuppressionMembershipTable) {
  PlacedTestObject* o = Make(Vec3{0, 0, 0}, 501);
  enum Op { SetQuery, ClearQuery, SetBit0, ClearBit0, SetBit2, ClearBit2, Disable, Enable, Disenable, Reenable };
  struct Row {
    const char* name;
    Op op;
    bool member;
    int changes;
  };
  const Row rows[] = {
      {"query suppression leaves", SetQuery, false, 1},
      {"a second bit changes nothing", SetBit0, false, 1},
      {"clearing one of two stays out", ClearQuery, false, 1},
      {"clearing the last rejoins", ClearBit0, true, 2},
      {"message suppression leaves", SetBit2, false, 3},
      {"and rejoins", ClearBit2, true, 4},
      {"disabled updates leave", Disable, false, 5},
      {"enabled updates rejoin", Enable, true, 6},
      {"not enabled: suppression keeps the set", Disenable, true, 6},
      {"enabled again, still a member", Reenable, true, 6},
  };
  for (const Row& r : rows) {
    // Cleared for each row, so the last check sees just what this row's call did.
    QueryTree_Get()->dirty = false;
    const bool before = InQuerySet(o);
    switch (r.op) {
      case SetQuery: PlacedObject_SetQuerySuppressed(o, true); break;
      case ClearQuery: PlacedObject_SetQuerySuppressed(o, false); break;
      case SetBit0: PlacedObject_SetSuppressed(o, 0, true); break;
      case ClearBit0: PlacedObject_SetSuppressed(o, 0, false); break;
      case SetBit2: PlacedObject_SetSuppressed(o, 2, true); break;
      case ClearBit2: PlacedObject_SetSuppressed(o, 2, false); break;
      case Disable: o->DisableUpdates(); break;
      case Enable: o->EnableUpdates(); break;
      case Disenable:
        o->placedFlags &= uint8_t(~kPlacedEnabled);
        // With the enabled flag off, the bit changes neither membership nor the change count.
        PlacedObject_SetQuerySuppressed(o, true);
        break;
      case Reenable:
        // The bit is lifted before the flag returns, so the object is enabled again with no
        // suppression left over.
        PlacedObject_SetQuerySuppressed(o, false);
        o->placedFlags |= kPlacedEnabled;
        break;
    }
    EXPECT_EQ(InQuerySet(o), r.member) << r.name;
    EXPECT_EQ(o->suppressionChanges, r.changes) << r.name;
    // The tree is dirtied exactly when membership changed; a needless mark would cost a rebuild.
    EXPECT_EQ(QueryTree_Get()->dirty, before != r.member) << r.name;
  }
  o->placedFlags |= kPlacedQueryVisible;
  o->DisableUpdates();
  EXPECT_EQ(o->placedFlags & kPlacedQueryVisible, 0);
  // The constant is a mask, so the comparison requires all its bits, not just one of them.
  EXPECT_EQ(o->suppression & kPlacedSuppressUpdates, kPlacedSuppressUpdates);
}

TEST_F(PlacedObjectTest, TreeBuildsOverTheLiveMembers) {
  QueryTree_Refresh();
  EXPECT_EQ(QueryTree_Get()->nodes, nullptr);
  Make(Vec3{0, 0, 0}, 510);
  Make(Vec3{1, 0, 0}, 511);
  PlacedTestObject* far = Make(Vec3{10, 0, 0}, 512);
  PlacedTestObject* doomed = Make(Vec3{3, 0, 0}, 513);
  EntityCore_SetPending(doomed, true);  // skipped by the build
  QueryTree_Refresh();
  BvhTree* t = QueryTree_Get();
  // Three live members make three leaves and two inner nodes.
  ASSERT_EQ(t->nodeCount, 5u);
  EXPECT_FALSE(t->dirty);
  // Split at x = 5: {0, 1} behind, {10} in front.
  EXPECT_EQ(t->nodes[0].firstChild, 1u);
  EXPECT_EQ(t->nodes[2].object, static_cast<void*>(far));
  EXPECT_FLOAT_EQ(t->nodes[1].bounds.maxX, 1.5f);
  EntityCore_SetPending(doomed, false);
  // Nothing is built while the level is cleared.
  QueryTree_SetDirty();
  EntityLevel_SetClearing(true);
  QueryTree_Refresh();
  // A dirty tree is dropped even though no new one may be built, so no old leaf outlives the
  // objects being cleared.
  EXPECT_EQ(QueryTree_Get()->nodes, nullptr);
  EntityLevel_SetClearing(false);
}

TEST_F(PlacedObjectTest, LeavingObjectKeepsItsLeafBoxUntilTheRebuild) {
  StartGame();
  PlacedTestObject* a = Make(Vec3{0, 0, 10}, 520);
  PlacedTestObject* b = Make(Vec3{0, 0, 20}, 521);
  QueryTree_Refresh();
  ASSERT_EQ(QueryTree_Get()->nodeCount, 3u);
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}), 520u);
  PlacedObject_SetQuerySuppressed(a, true);
  EXPECT_TRUE(QueryTree_Get()->dirty);
  // Same frame, no refresh yet: the leaf is there without its object.
  ASSERT_EQ(QueryTree_Get()->nodeCount, 3u);
  bool found = false;
  // Starts at 1 to pass over the root, which is no leaf here.
  for (uint32_t i = 1; i < 3; ++i) {
    const BvhNode& n = QueryTree_Get()->nodes[i];
    if (!n.object) {
      found = true;
      EXPECT_FLOAT_EQ(n.bounds.minZ, 9.5f);
      // Zero marks a leaf: node 0 is the root and cannot be a child.
      EXPECT_EQ(n.firstChild, 0u);
    }
  }
  EXPECT_TRUE(found);
  // The first ray already asked this object, so the counter has to restart.
  a->queries = 0;
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}), 521u);
  EXPECT_EQ(a->queries, 0);
  QueryTree_VisibilityWalk();
  EXPECT_EQ(a->syncs, 0);
  EXPECT_EQ(b->syncs, 1);
  QueryTree_Refresh();
  // One member is left, so its leaf is the root and the whole tree.
  EXPECT_EQ(QueryTree_Get()->nodeCount, 1u);
  // A destroyed member is unhooked the same way.
  Destroy(b);
  EXPECT_EQ(QueryTree_Get()->nodes[0].object, nullptr);
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}), 0u);
}

TEST_F(PlacedObjectTest, RefitsOncePerFrameAndRebuildsAfterAHundred) {
  Make(Vec3{0, 0, 0}, 530);
  Make(Vec3{1, 0, 0}, 531);
  PlacedTestObject* c = Make(Vec3{10, 0, 0}, 532);
  QueryTree_Refresh();
  BvhTree* t = QueryTree_Get();
  ASSERT_EQ(t->nodes[2].object, static_cast<void*>(c));
  // No dirty mark follows this move, so the refreshes below can pick it up only by refitting.
  c->Place(Vec3{-10, 0, 0});
  for (int f = 0; f < 100; ++f) {
    NextFrame();
    QueryTree_Refresh();
    QueryTree_Refresh();  // a second call in one frame does nothing
  }
  // 100 and not 200: the second refresh within a frame is not counted.
  EXPECT_EQ(t->refitCount, 100u);
  EXPECT_EQ(t->nodes[2].object, static_cast<void*>(c));
  EXPECT_FLOAT_EQ(t->nodes[0].bounds.minX, -10.5f);  // refitted in place
  NextFrame();
  // The count stands at the limit of 100, so this refresh rebuilds instead of refitting and the
  // count restarts. The centres are now -10, 0 and 1, which puts c behind the split and the other
  // two in front.
  QueryTree_Refresh();
  EXPECT_EQ(t->refitCount, 0u);
  EXPECT_NE(t->nodes[2].object, static_cast<void*>(c));  // rebuilt: 1 is in front now
  QueryTree_Free();
  EXPECT_EQ(t->nodes, nullptr);
  // Freeing drops the nodes but keeps the limit for the next build.
  EXPECT_EQ(t->refitLimit, 100u);
}

// Objects at x = +-2^k make a tree as deep as it has objects; the build must
// not be abandoned and every ray must still find its object.
TEST_F(PlacedObjectTest, DeepLayoutsStillBuildAndHit) {
  StartGame();
  for (float sign : {1.0f, -1.0f}) {
    std::vector<PlacedTestObject*> objects;
    for (int k = 0; k < 64; ++k)
      objects.push_back(Make(Vec3{sign * std::ldexp(1.0f, k), 0, 0}, EntityGuid(600 + k), 0.25f));
    QueryTree_Refresh();
    // A binary tree with 64 leaves has 2 * 64 - 1 = 127 nodes; fewer would mean that objects were
    // left out.
    ASSERT_EQ(QueryTree_Get()->nodeCount, 127u) << sign;
    // For large k the half size of 0.25 is lost to float rounding, which leaves a box with no
    // width in x. The ray runs exactly along that x and must still hit.
    for (int k = 0; k < 64; ++k)
      EXPECT_EQ(Cast(Vec3{sign * std::ldexp(1.0f, k), -10, 0}, Vec3{0, 1, 0}), EntityGuid(600 + k)) << k;
    // This ray passes through the whole row, so the nearest object, at distance 1, has to win over
    // the others.
    EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{sign, 0, 0}), 600u);
    QueryTree_VisibilityWalk();
    for (PlacedTestObject* o : objects) EXPECT_EQ(o->syncs, 1);
    // The second pass uses the same guids again, so the first set must be gone before it starts.
    for (PlacedTestObject* o : objects) Destroy(o);
    QueryTree_Refresh();
  }
}

TEST_F(PlacedObjectTest, QueryAllInAndOutsideAGame) {
  Make(Vec3{0, 0, 10}, 540);
  Make(Vec3{0, 0, 20}, 541);
  QueryTree_Refresh();
  EXPECT_FALSE(PlacedObject_QueryAll(nullptr, nullptr));
  // No game: the physical objects' pass, which is absent.
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}), 0u);
  PlacedObject_SetPhysicalRayPass(&PlacedTest_PhysicalPass);
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}), 4242u);
  EXPECT_EQ(g_placedTestPassCalls.size(), 1u);
  StartGame();
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}), 540u);
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}, 540), 541u);  // the shooter
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, -1}), 0u);
  // Still 1: during a game the physical pass is not asked, not even by the ray that hit nothing.
  EXPECT_EQ(g_placedTestPassCalls.size(), 1u);
}

TEST_F(PlacedObjectTest, VisibilityWalkCullsAndSpreadsOcclusionTests) {
  const float k = 0.70710678f;
  // Plane normals point out of the view, so a positive side is outside. For the object at (30, 0,
  // 10) the third plane gives 30k - 10k, about 14, which culls it; for the one at (0, 60, 100) the
  // fourth gives 60k - 100k, about -28, which keeps it.
  const ViewPlane planes[kViewPlaneCount] = {
      ViewPlane_Make(Vec3{0, 0, -1}, -1.0f), ViewPlane_Make(Vec3{-k, 0, -k}, 0.0f),
      ViewPlane_Make(Vec3{k, 0, -k}, 0.0f),  ViewPlane_Make(Vec3{0, k, -k}, 0.0f),
      ViewPlane_Make(Vec3{0, -k, -k}, 0.0f),
  };
  View_SetPlanes(planes);
  PlacedTestObject* ahead = Make(Vec3{0, 0, 10}, 550);
  PlacedTestObject* behind = Make(Vec3{0, 0, -10}, 551);
  PlacedTestObject* right = Make(Vec3{30, 0, 10}, 552);
  PlacedTestObject* high = Make(Vec3{0, 60, 100}, 553);   // in view, occluded
  PlacedTestObject* quiet = Make(Vec3{1, 0, 10}, 554);    // suppressed
  PlacedTestObject* doomed = Make(Vec3{-1, 0, 10}, 555);  // pending
  PlacedOcclusionDouble occlusion;
  OcclusionService_Install(&occlusion);
  QueryTree_Refresh();
  quiet->suppression = kPlacedSuppressBit0;  // not through the set: still a leaf
  // Set after the refresh, so both objects still have leaves and the walk itself has to pass over
  // them.
  EntityCore_SetPending(doomed, true);
  NextFrame();
  QueryTree_VisibilityWalk();
  EXPECT_EQ(ahead->syncs, 1);
  EXPECT_EQ(behind->syncs, 0);
  EXPECT_EQ(right->syncs, 0);
  EXPECT_EQ(high->syncs, 0);
  EXPECT_EQ(quiet->syncs, 0);
  EXPECT_EQ(doomed->syncs, 0);
  const uint32_t frame = FrameClock_Get().frameCounter;
  const BvhTree* t = QueryTree_Get();
  for (uint32_t i = 0; i < t->nodeCount; ++i) {
    const uint32_t until = t->nodes[i].visibleUntil;
    if (until != 0) {
      // A node found visible keeps that answer for 10 to 20 frames. The spread keeps nodes tested
      // together from all falling due in the same frame; zero means no answer is held.
      EXPECT_GE(until, frame + 10);
      EXPECT_LE(until, frame + 20);
    }
  }
  // Within their validity the visible nodes are not tested again.
  const int tests = occlusion.tests;
  NextFrame();
  QueryTree_VisibilityWalk();
  EXPECT_EQ(ahead->syncs, 2);
  // Some tests may remain in the second frame, since hidden nodes hold no answer, but there must
  // be fewer than in the first.
  EXPECT_LT(occlusion.tests - tests, tests);
  EntityCore_SetPending(doomed, false);
  // Without occlusion the hidden one shows once its node is re-tested.
  OcclusionService_Install(nullptr);
  // 21 frames outlast the longest validity of 20, so no earlier answer can decide this walk.
  for (int f = 0; f < 21; ++f) NextFrame();
  QueryTree_VisibilityWalk();
  EXPECT_EQ(high->syncs, 1);
}

// The first list's visibility stage runs the pass, which builds a dirty tree
// before walking it.
TEST_F(PlacedObjectTest, VisibilityStageRunsThePass) {
  Engine_RegisterStages();
  // Binding needs the stage to exist, so it comes after the stages are registered.
  ASSERT_TRUE(QueryTree_BindVisibilityPass());
  PlacedTestObject* o = Make(Vec3{0, 0, 10}, 570);
  StageList_Run(Engine_StageList(kStageListFirst));
  EXPECT_EQ(o->syncs, 1);
  EXPECT_FALSE(QueryTree_Get()->dirty);
  Engine_ClearStages();
}

// A body its samples move (a copy of another machine's soldier walking):
// the same frame's ray still finds the box the tree holds, and the next
// frame's refresh refits the leaf, so the ray finds the body where it now
// stands and no longer where it stood. A sample marks nothing dirty: the
// set did not change.
TEST_F(PlacedObjectTest, ASampledMoveIsFoundWhereItStandsAfterTheNextRefresh) {
  StartGame();
  PlacedTestObject* o = Make(Vec3{0, 0, 10}, 561);
  QueryTree_Refresh();
  ASSERT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}), 561u);
  float at = FrameClock_Get().gameTotal;
  // The history holds two samples, so by the third the starting place at x = 0 has been pushed out
  // and the body stands at x = 5 without blending.
  for (int i = 1; i <= 3; ++i) {
    PlacedObject_SetTransformSample(o, Vec3{5.0f, 0, 10}, Quat_Identity(), at + 0.01f * float(i));
    NextFrame();
  }
  EXPECT_FALSE(QueryTree_Get()->dirty);
  EXPECT_EQ(Cast(Vec3{5, 0, 0}, Vec3{0, 0, 1}), 0u) << "the tree keeps the box it was refitted with";
  QueryTree_Refresh();
  EXPECT_EQ(Cast(Vec3{5, 0, 0}, Vec3{0, 0, 1}), 561u);
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}), 0u);
}

TEST_F(PlacedObjectTest, TransformSamplesAndDirectPlacement) {
  PlacedTestObject* o = Make(Vec3{0, 0, 0}, 560);
  // Gives the history a known start to compare with. The moving flag is cleared next because
  // construction sets it.
  TransformHistory_Restart(o->history, Vec3{0, 0, 0}, Matrix3_Identity());
  o->placedFlags &= uint8_t(~kPlacedMoving);
  const float now = FrameClock_Get().gameTotal;
  PlacedObject_SetTransformSample(o, Vec3{1, 0, 0}, Quat_Identity(), now + 0.01f);
  // A sample that differs from the last one starts movement, and an equal one stops it. With the
  // always moving flag an equal sample counts as movement too, which gives the final M.
  EXPECT_EQ(o->movingCalls, "M");
  EXPECT_NE(o->placedFlags & kPlacedMoving, 0);
  PlacedObject_SetTransformSample(o, Vec3{1, 0, 0}, Quat_Identity(), now + 0.02f);
  EXPECT_EQ(o->movingCalls, "MS");
  o->placedFlags |= kPlacedAlwaysMoving;
  PlacedObject_SetTransformSample(o, Vec3{1, 0, 0}, Quat_Identity(), now + 0.03f);
  EXPECT_EQ(o->movingCalls, "MSM");

  // Sampled once per frame.
  NextFrame();
  const Vec3 first = o->GetPosition();
  // Changes a stored sample behind the object's back; the position must stay the same because this
  // frame's value is already cached.
  o->history->samples[0].position.x = 99.0f;
  EXPECT_EQ(o->GetPosition().x, first.x);
  Vec3 v;
  o->GetVelocity(&v);

  Matrix3 turn{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  o->SetTransform(Vec3{5, 6, 7}, turn);
  // Direct placement empties the history, so no old sample can pull the object back and the
  // velocity is zero.
  EXPECT_EQ(o->history->newest, -1);
  EXPECT_FLOAT_EQ(o->GetPosition().y, 6.0f);
  o->GetVelocity(&v);
  EXPECT_EQ(v.x, 0.0f);
  NextFrame();
  // In a new frame the empty history has nothing to give, so the placed transform must still hold.
  // Entry [0][2] is 1 for this quarter turn and 0 for no turn.
  EXPECT_NEAR(o->GetOrientation().m[0][2], 1.0f, 1e-5f);
  EXPECT_NEAR(o->GetPosition().z, 7.0f, 1e-5f);

  // Without a history the sample is the transform.
  TransformHistory_Free(o->history);
  // The history's contents and the history itself are released separately; the null pointer then
  // selects the path without a history.
  Heap_Free(o->history);
  o->history = nullptr;
  o->placedFlags &= uint8_t(~kPlacedAlwaysMoving);
  Quat q;
  Matrix3_ToQuat(&q, turn);
  PlacedObject_SetTransformSample(o, Vec3{8, 0, 0}, q, 1.0f);
  EXPECT_EQ(o->GetPosition().x, 8.0f);
  EXPECT_NEAR(o->GetOrientation().m[0][2], 1.0f, 1e-5f);
  // The position went from 5 to 8, yet without a history the object does not count as moving.
  EXPECT_EQ(o->placedFlags & kPlacedMoving, 0);
  o->GetVelocity(&v);
  EXPECT_EQ(v.x, 0.0f);
}

TEST(PlacedDefaultBounds, CharacterBoxesStayInverted) {
  EXPECT_EQ(kDefaultBoundsCharacter.minY, 0.0f);
  EXPECT_EQ(kDefaultBoundsCharacter.maxY, -1.8f);
  EXPECT_EQ(kDefaultBoundsCharacterBody.maxY, -1.8f);
  EXPECT_EQ(kDefaultBoundsGameObject.minY, -1.8f);
  EXPECT_EQ(kDefaultBoundsVehicle.minX, -4.3f);
  const BoxVolume* character = DefaultBounds_Get(kDefaultBoundsKindCharacter);
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->box.minY, 0.0f);   // not reordered by the box
  EXPECT_EQ(character->box.maxY, -1.8f);
  // So overlap tests with the character box fail for what lies inside the
  // body's span, which the game-object box finds.
  const Aabb chest{-0.1f, 0.1f, -1.0f, -0.8f, -0.1f, 0.1f};
  // An overlap needs the box's minY to be at most the chest's maxY, and 0 <= -0.8 fails. The point
  // at -0.9 fails against the same minY.
  EXPECT_FALSE(Aabb_Overlaps(character->box, chest));
  EXPECT_FALSE(Aabb_ContainsPoint(character->box, Vec3{0, -0.9f, 0}));
  EXPECT_TRUE(Aabb_Overlaps(DefaultBounds_Get(kDefaultBoundsKindGameObject)->box, chest));
  EXPECT_NE(DefaultBounds_Get(kDefaultBoundsKindVehicleB), nullptr);
  // The count is one past the last kind and yields null, not a neighbouring entry.
  EXPECT_EQ(DefaultBounds_Get(kDefaultBoundsKindCount), nullptr);
}
