// Body pairs (refusals, one record per ordered pair, wide keys and the key
// index, pruning and removal), island joins, contact manifolds, impact events
// once per pair and frame, the contact effects on both bodies and the swept
// box axes of the box test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "foundation/tasks/task_system.h"
#include "foundation/time/clock.h"
#include "physics/bodies/touch_pools.h"
#include "physics/contacts/body_pairs.h"
#include "physics/contacts/body_touch.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/contacts/impact_events.h"
#include "physics/contacts/narrowphase_pair.h"
#include "physics/contacts/shared_effects.h"
#include "physics/solver/solver_workspace.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_job.h"
#include "platform/thread.h"

// Exercises the stages of body contact one at a time, on boxes made awake in a fresh world. Asking
// for a pair makes or refreshes one keyed record and files it on the island its moving bodies
// share; reported contact points then become solver rows and impact events, while contact effects
// change the bodies' own flags, lists and carriers. Gravity points toward +y, so a normal of -y
// means up. Tests that imitate a new step reset the island arena and clear the bodies' island
// pointers together. Tests that run jobs on several workers open a shared-effects phase first and
// end it only after the job has been waited for.
class ContactsFixture : public PhysicsWorldFixture {
 protected:
  PhysicsBody* Box(int32_t type, Vec3 at, Vec3 half = {0.5f, 0.5f, 0.5f}) {
    PhysicsHandle* h = MakeBody(type, at, half);
    EXPECT_TRUE(h && h->body);
    // Sleep is cleared on the flag itself; tests that need a sleeping body set it again.
    h->body->flags &= ~kBodyAsleep;
    return h->body;
  }
};

TEST_F(ContactsFixture, RefusedPairsTable) {
  PhysicsBody* a = Box(kPhysicsBodyDynamic, {0, 0, 0});
  PhysicsBody* b = Box(kPhysicsBodyDynamic, {0.5f, 0, 0});
  // Each case is one change to an accepted pair, given as a lambda without captures so that it
  // converts to a plain function pointer.
  struct Case {
    const char* name;
    void (*setup)(PhysicsBody* a, PhysicsBody* b);
  };
  const Case cases[] = {
      {"first disabled", [](PhysicsBody* a, PhysicsBody*) { a->flags |= kBodyDisabled; }},
      {"second disabled", [](PhysicsBody*, PhysicsBody* b) { b->flags |= kBodyDisabled; }},
      {"first ignores second", [](PhysicsBody* a, PhysicsBody* b) { a->ignoredBodyId = b->id; }},
      {"second ignores first", [](PhysicsBody* a, PhysicsBody* b) { b->ignoredBodyId = a->id; }},
      {"mask one way only",
       [](PhysicsBody* a, PhysicsBody* b) {
         // b's category 2 is in a's mask 2, but a's category 1 is not in b's mask 4. One failing
         // direction is enough to refuse the pair.
         a->collisionCategories = 1;
         a->collisionMask = 2;
         b->collisionCategories = 2;
         b->collisionMask = 4;
       }},
      {"boxes apart", [](PhysicsBody*, PhysicsBody* b) { b->box = PhysicsTest_Box({5, 5, 5}, {6, 6, 6}); }},
  };
  for (const Case& c : cases) {
    // The last case overwrites b's box, so it is kept here and put back after each case.
    const Aabb box = b->box;
    c.setup(a, b);
    // Both orders are asked, since a rule that looked at the first body only would pass one of
    // them.
    EXPECT_EQ(BodyPair_Get(a, b), nullptr) << c.name;
    EXPECT_EQ(BodyPair_Get(b, a), nullptr) << c.name;
    // Every setting a case may have changed is put back, so each refusal has a single cause.
    a->flags &= ~kBodyDisabled;
    b->flags &= ~kBodyDisabled;
    a->ignoredBodyId = b->ignoredBodyId = -1;
    a->collisionCategories = a->collisionMask = b->collisionCategories = b->collisionMask = 0xFFFFFFFFu;
    b->box = box;
  }
  EXPECT_EQ(BodyPairs_Count(), 0u);
  // With everything restored the pair is accepted, which shows that the refusals came from the
  // changes.
  ASSERT_NE(BodyPair_Get(a, b), nullptr);
}

TEST_F(ContactsFixture, SamePairTwiceIsOneRecordFiledOnce) {
  PhysicsBody* a = Box(kPhysicsBodyDynamic, {0, 0, 0});
  PhysicsBody* b = Box(kPhysicsBodyDynamic, {0.5f, 0, 0});
  PhysicsBody* floor = Box(kPhysicsBodyStatic, {0, 0.9f, 0}, {5, 0.5f, 5});
  BodyPairEntry* e1 = BodyPair_Get(a, b);
  BodyPairEntry* e2 = BodyPair_Get(a, b);
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(e1, e2);
  // -1 says that no impact has been reported for this pair yet.
  EXPECT_EQ(e1->impactFrame, -1);
  // Two unit masses give 1 * 1 / (1 + 1) = 0.5.
  EXPECT_FLOAT_EQ(e1->reducedMass, 0.5f);
  ASSERT_NE(a->island, nullptr);
  EXPECT_EQ(a->island, b->island);
  ASSERT_NE(BodyPair_Get(a, floor), nullptr);
  ASSERT_NE(BodyPair_Get(a, floor), nullptr);
  EXPECT_EQ(floor->island, nullptr) << "static bodies never join islands";
  // Against a static body the reduced mass is just the mass of the moving one, here 1.
  EXPECT_FLOAT_EQ(BodyPairs_Find(BodyPair_Key(a->id, floor->id))->entry.reducedMass, 1.0f);
  uint32_t filed = 0;
  uint64_t last = 0;
  Island_SortPairs(a->island);
  for (PhysicsIslandEntry* n = a->island->listA; n; n = n->next, ++filed) {
    EXPECT_GE(BodyPairIslandNode_From(n)->entry->key, last);
    last = BodyPairIslandNode_From(n)->entry->key;
  }
  // Four requests for two different pairs leave two entries: asking again in the same step files
  // nothing new.
  EXPECT_EQ(filed, 2u);
  EXPECT_EQ(BodyPairs_Count(), 2u);
}

// Many pairs filed in a scrambled order (and once more in order) come out
// of the island's sort each once, by ascending key, the list ending.
TEST_F(ContactsFixture, AnIslandsPairsAreSortedByKeyEachOnce) {
  std::vector<PhysicsBody*> row;
  // Boxes of width 1 placed 0.3 apart overlap at least their next three neighbours, at 0.3, 0.6
  // and 0.9. That gives no fewer than 13 + 12 + 11 = 36 pairs.
  for (int i = 0; i < 14; ++i) row.push_back(Box(kPhysicsBodyDynamic, {0.3f * float(i), 0, 0}));
  std::vector<std::pair<PhysicsBody*, PhysicsBody*>> pairs;
  for (size_t i = 0; i < row.size(); ++i)
    for (size_t j = i + 1; j < row.size(); ++j)
      if (row[j]->box.minX <= row[i]->box.maxX) pairs.push_back({row[i], row[j]});
  ASSERT_GT(pairs.size(), 30u);
  // A fixed seed repeats the same scrambled order on every run.
  std::mt19937 rng(7);
  std::shuffle(pairs.begin(), pairs.end(), rng);
  for (int round = 0; round < 2; ++round) {
    // A new step: new islands, every pair filed again.
    Physics_World()->stepCounter++;
    // The islands and their entries go with the arena, while the pair records stay and are filed
    // again. The body pointers must be cleared too, or they would refer to the emptied arena.
    PhysicsIsland_ResetArena();
    for (PhysicsBody* b : row) b->island = nullptr;
    for (const auto& [a, b] : pairs) ASSERT_NE(BodyPair_Get(a, b), nullptr);
    // Neighbouring boxes overlap all along the row, so the joins leave one island holding every
    // pair.
    PhysicsIsland* island = row[0]->island;
    ASSERT_NE(island, nullptr);
    Island_SortPairs(island);
    std::set<uint64_t> seen;
    uint64_t last = 0;
    for (PhysicsIslandEntry* n = island->listA; n; n = n->next) {
      const uint64_t key = BodyPairIslandNode_From(n)->entry->key;
      // The first key has nothing before it to be compared with.
      if (!seen.empty()) {
        EXPECT_GT(key, last);
      }
      last = key;
      // These are assertions so that a list looping back on itself ends the test at the first
      // repeated key and does not run forever.
      ASSERT_TRUE(seen.insert(key).second);
      ASSERT_LE(seen.size(), pairs.size());
    }
    EXPECT_EQ(seen.size(), pairs.size()) << "round " << round;
    // The second round files the same pairs by descending key, the reverse of what the sort must
    // give.
    std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
      return BodyPair_Key(x.first->id, x.second->id) > BodyPair_Key(y.first->id, y.second->id);
    });
  }
}

TEST_F(ContactsFixture, WideIdsGiveDistinctKeysInTheSameOrder) {
  // The 32-bit form first + 65536 * second overflows from 32768 and collides
  // from 65536 on.
  EXPECT_NE(BodyPair_Key(65536, 0), BodyPair_Key(0, 1));
  // In 32 bits the two would be equal: 65536 * 65536 is 2^32, which wraps to nothing.
  EXPECT_NE(BodyPair_Key(1, 32768), BodyPair_Key(1, 32768 + 65536));
  // The second id weighs more than the first: 40000 sorts before 40001 although 3 is greater than
  // 2.
  EXPECT_LT(BodyPair_Key(3, 40000), BodyPair_Key(2, 40001));
  EXPECT_LT(BodyPair_Key(1, 5), BodyPair_Key(2, 5));
  for (int32_t a : {0, 7, 100, 65535})
    for (int32_t b : {0, 1, 9, 30000}) EXPECT_EQ(BodyPair_Key(a, b) < BodyPair_Key(a + 1, b), true);
  std::set<uint64_t> keys;
  for (int32_t a : {1, 32767, 32768, 65536, 70000})
    for (int32_t b : {0, 1, 32768, 65536}) keys.insert(BodyPair_Key(a, b));
  // Five first ids times four second ids, with no two keys alike.
  EXPECT_EQ(keys.size(), 20u);
}

TEST_F(ContactsFixture, TheFirstPairIsFiledInTheKeyIndexOnce) {
  // The first pair makes the index; filed twice it chained to itself, so a
  // removed pair stayed findable and other keys of its bucket never ended.
  PhysicsBody* a = Box(kPhysicsBodyDynamic, {0, 0, 0});
  PhysicsBody* b = Box(kPhysicsBodyDynamic, {0.5f, 0, 0});
  const uint64_t key = BodyPair_Key(a->id, b->id);
  ASSERT_NE(BodyPair_Get(a, b), nullptr);
  ASSERT_EQ(BodyPairs_Count(), 1u);
  EXPECT_EQ(BodyPairs_Find(key)->hashNext, nullptr);
  // Removing through one body is enough to take the shared record out of the index.
  PhysicsBody_RemovePairs(a);
  EXPECT_EQ(BodyPairs_Count(), 0u);
  EXPECT_EQ(BodyPairs_Find(key), nullptr);
}

TEST_F(ContactsFixture, KeyIndexFindsEveryPairAndPrunesStale) {
  std::vector<PhysicsBody*> bodies;
  // All 60 boxes sit in the same place, so every pair overlaps and none is refused: 60 * 59 / 2 =
  // 1770 records.
  for (int i = 0; i < 60; ++i) bodies.push_back(Box(kPhysicsBodyDynamic, {0, 0, 0}));
  PhysicsWorld* w = Physics_World();
  // The step number is set by hand, since pruning compares it with the step in which a pair was
  // last asked for.
  w->stepCounter = 5;
  for (size_t i = 0; i < bodies.size(); ++i)
    for (size_t j = i + 1; j < bodies.size(); ++j) ASSERT_NE(BodyPair_Get(bodies[i], bodies[j]), nullptr);
  EXPECT_EQ(BodyPairs_Count(), 60u * 59u / 2u);
  for (size_t i = 0; i < bodies.size(); ++i)
    for (size_t j = i + 1; j < bodies.size(); ++j) {
      BodyPair* p = BodyPairs_Find(BodyPair_Key(bodies[i]->id, bodies[j]->id));
      ASSERT_NE(p, nullptr);
      // The record keeps the bodies in the order they were asked for, matching the order of ids in
      // the key.
      EXPECT_EQ(p->entry.first, bodies[i]);
      EXPECT_EQ(p->entry.second, bodies[j]);
    }
  // Only the first body's pairs are found again in step 6.
  PhysicsIsland_ResetArena();
  for (PhysicsBody* b : bodies) b->island = nullptr;
  w->stepCounter = 6;
  for (size_t j = 1; j < bodies.size(); ++j) BodyPair_Get(bodies[0], bodies[j]);
  BodyPairs_PruneStale(6);
  // Body 0 has 59 partners. The other 1711 records were last seen in step 5 and are dropped.
  EXPECT_EQ(BodyPairs_Count(), 59u);
  EXPECT_EQ(BodyPairs_Find(BodyPair_Key(bodies[1]->id, bodies[2]->id)), nullptr);
  EXPECT_NE(BodyPairs_Find(BodyPair_Key(bodies[0]->id, bodies[2]->id)), nullptr);
  // Both are put to sleep by hand to show that removing a pair wakes either side.
  bodies[3]->flags |= kBodyAsleep;
  bodies[0]->flags |= kBodyAsleep;
  PhysicsBody_RemovePairs(bodies[3]);
  // After pruning, body 3 had one pair left, the one with body 0, so a single record goes.
  EXPECT_EQ(BodyPairs_Count(), 58u);
  EXPECT_FALSE(bodies[3]->flags & kBodyAsleep);
  EXPECT_FALSE(bodies[0]->flags & kBodyAsleep) << "the partner wakes too";
  BodyPairs_FreeAll();
  EXPECT_EQ(BodyPairs_Count(), 0u);
  EXPECT_EQ(BodyPairs_Find(BodyPair_Key(bodies[0]->id, bodies[2]->id)), nullptr);
}

TEST(ContactManifoldTest, PointsMergeDirectionsSplitAndASixteenthPointStartsANewManifold) {
  ContactManifold* list = nullptr;
  const Vec4 up{0, -1, 0, 0};
  const Vec4 centre{0, 0, 0, 0};
  // The points lie a whole unit apart, far beyond the merge distance, so all 14 are stored.
  for (int i = 0; i < 14; ++i) ContactManifold_Store(&list, centre, Vec4{float(i), 0, 0, 0}, up, 0.1f * float(i));
  ContactManifold_Store(&list, centre, Vec4{3.0005f, 0, 0, 0}, up, 0.0f);  // within 0.001 of a stored point
  ASSERT_NE(list, nullptr);
  // The point at 3.0005 merged with the one at 3, so the count has not moved.
  EXPECT_EQ(list->pointCount, 14u);
  ContactManifold_Store(&list, centre, Vec4{14, 0, 0, 0}, up, 1.4f);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_EQ(list->pointCount, 15u);
  // The extent is the largest value passed so far; the merged point's 0 did not lower it.
  EXPECT_FLOAT_EQ(list->extent, 1.4f);
  ContactManifold_Store(&list, centre, Vec4{20, 0, 0, 0}, up, 0.0f);
  ASSERT_NE(list->next, nullptr);
  // The new manifold goes to the head of the list, so list now shows one point and an extent of
  // its own. The full one follows it.
  EXPECT_EQ(list->pointCount, 1u);
  EXPECT_FLOAT_EQ(list->extent, 0.0f);
  // The point is an old one, but the normal differs by 0.01 in z. Direction decides the manifold
  // before position can merge anything.
  ContactManifold_Store(&list, centre, Vec4{0, 0, 0, 0}, Vec4{0, -1, 0.01f, 0}, 0.0f);  // another direction
  uint32_t count = 0;
  for (ContactManifold* m = list; m; m = m->next) ++count;
  EXPECT_EQ(count, 3u);
  ContactManifold_FreeList(&list);
  EXPECT_EQ(list, nullptr);
}

TEST_F(ContactsFixture, ImpactEventsOncePerPairAndFrameAndOnlyWithTheFlag) {
  PhysicsBody* a = Box(kPhysicsBodyDynamic, {0, 0, 0});
  PhysicsBody* b = Box(kPhysicsBodyDynamic, {0, 0.9f, 0});
  BodyPairEntry* e = BodyPair_Get(a, b);
  ASSERT_NE(e, nullptr);
  const Vec4 pa[2] = {{0, 0.5f, 0, 0}, {0.2f, 0.5f, 0, 0}};
  const Vec4 pb[2] = {{0, 0.4f, 0, 0}, {0.2f, 0.4f, 0, 0}};
  const Vec4 n{0, -1, 0, 0};
  // Empties the pool first, so the counts below cover only this test's events.
  ImpactEvents_FreePool();
  Narrowphase_ReportContacts(e, a, b, pa, pb, 2, n, 0.1f);
  EXPECT_EQ(ImpactEvents_Count(), 0u) << "neither body reports impacts";
  // The flag on one of the two bodies is enough for the pair to report.
  b->flags |= 0x20000;
  a->linearVelocity = Vec4{0, 0.1f, 0, 0};
  Narrowphase_ReportContacts(e, a, b, pa, pb, 2, n, 0.1f);
  Narrowphase_ReportContacts(e, a, b, pa, pb, 2, n, 0.1f);
  // Two reports in the same step give one event, since the pair remembers the frame of its last
  // impact.
  ASSERT_EQ(ImpactEvents_Count(), 1u);
  const ImpactEvent* ev = ImpactEvents_Head();
  // The event point is the mean of all contact points on both bodies: y is (0.5 + 0.4) / 2 and x
  // is (0 + 0.2) / 2.
  EXPECT_FLOAT_EQ(ev->point.y, 0.45f);
  EXPECT_FLOAT_EQ(ev->point.x, 0.1f);
  // The event gives velocity per second: 0.1 per step at 90 steps a second is 9.
  EXPECT_NEAR(ev->relativeVelocity.y, 9.0f, 1e-4f);
  EXPECT_EQ(ev->firstBodyId, a->id);
  EXPECT_EQ(ev->secondBodyId, b->id);
  EXPECT_EQ(ev->extra, 0);
  ImpactEvents_FreePool();
  EXPECT_EQ(ImpactEvents_Head(), nullptr);
}

// The two carriers of the test below and the rider's moves between them.
PhysicsBody* g_contactsTestCarriers[2];
constexpr int kContactsTestSwitches = 2000;
// Runs as a job callback, once for each rider. Every round ends on carrier 0, so the outcome is
// known whatever the order of the workers: all riders on carrier 0 and none on carrier 1.
void ContactsTestSwitchCarriers(void* item, void*) {
  PhysicsBody* rider = static_cast<PhysicsBody*>(static_cast<PhysicsJobItem*>(item)->item);
  const Vec4 up{0, -1, 0, 0};
  for (int i = 0; i < kContactsTestSwitches; ++i) {
    Narrowphase_ApplyContactEffects(rider, g_contactsTestCarriers[1], up);
    Narrowphase_ApplyContactEffects(rider, g_contactsTestCarriers[0], up);
  }
}

TEST_F(ContactsFixture, RidersMovedBetweenCarriersOnManyWorkersKeepTheUseCountsRight) {
  // Island jobs on several workers link their bodies to the same frames.
  TaskSystem_Shutdown();
  // Set while the task system is down, so that the start below comes up with the new number of
  // threads.
  PlatThread_OverrideHardwareThreads(4);
  TaskSystem_Init();
  for (int k = 0; k < 2; ++k) {
    PhysicsBody* c = Box(kPhysicsBodyKinematic, {4.0f * float(k), 1, 0}, {1, 0.5f, 1});
    c->flags |= kBodyOwnsCarrier;
    // The frame is made from the body and hung on it; riders will point at this same frame.
    c->carrier = CarrierFrame_Create(c);
    g_contactsTestCarriers[k] = c;
  }
  constexpr uint32_t kRiders = 48;
  // Sized once and never grown, because the items link to each other by address.
  std::vector<PhysicsJobItem> items(kRiders);
  for (uint32_t i = 0; i < kRiders; ++i)
    items[i] = PhysicsJobItem{i + 1 < kRiders ? &items[i + 1] : nullptr,
                              Box(kPhysicsBodyDynamic, {float(i % 8) * 1.5f, 0, float(i / 8) * 1.5f}, {0.3f, 0.3f, 0.3f})};
  PhysicsJob* job = PhysicsJob_Create(kPhysicsJobItemList, &ContactsTestSwitchCarriers);
  ASSERT_NE(job, nullptr);
  // As the world step runs its island jobs.
  SharedEffects_BeginPhase();
  // The job follows the next pointers from the first item, and the last item's null ends the list.
  PhysicsJob_Submit(job, items.data());
  PhysicsJob_Wait(job);
  // Comes after the wait, when no worker can still be adding effects.
  SharedEffects_EndPhase();
  PhysicsJob_Destroy(job);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(1);
  TaskSystem_Init();
  // Dropped without another restart, so the running system keeps its single thread.
  PlatThread_OverrideHardwareThreads(0);
  for (const PhysicsJobItem& item : items)
    EXPECT_EQ(static_cast<PhysicsBody*>(item.item)->carrier, g_contactsTestCarriers[0]->carrier);
  // Each rider changed carrier 4000 times, 192000 moves over all 48. A single lost or doubled
  // count would show here.
  EXPECT_EQ(g_contactsTestCarriers[0]->carrier->useCount, kRiders);
  EXPECT_EQ(g_contactsTestCarriers[1]->carrier->useCount, 0u);
}

// Island jobs on several workers all touching one sleeping kinematic body
// that keeps a touched list: while the solves run it reads as it was, and
// afterwards it is awake, flagged and lists every toucher once, in the same
// order for any number of workers.
PhysicsBody* g_contactsTestShared;
std::atomic<uint32_t> g_contactsTestSharedChanged{0};
// Each rider touches the shared body 200 times and looks at it after every touch. Changes are
// counted in an atomic because several workers run this at once.
void ContactsTestTouchShared(void* item, void*) {
  PhysicsBody* rider = static_cast<PhysicsBody*>(static_cast<PhysicsJobItem*>(item)->item);
  for (int i = 0; i < 200; ++i) {
    Narrowphase_ApplyContactEffects(rider, g_contactsTestShared, Vec4{0, -1, 0, 0});
    // During the phase the effects on the shared body are only queued, so it must still look
    // asleep with an empty list.
    if (!(g_contactsTestShared->flags & kBodyAsleep) || g_contactsTestShared->touched)
      g_contactsTestSharedChanged.fetch_add(1);
  }
}

TEST_F(ContactsFixture, SharedKinematicTouchedFromManyWorkersGetsEveryEffectOnceInIdOrder) {
  std::vector<int32_t> firstOrder;
  // The same scene runs on four threads and then on one, and the resulting touched lists are
  // compared.
  for (uint32_t workers : {4u, 1u}) {
    SCOPED_TRACE(workers);
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(workers);
    TaskSystem_Init();
    g_contactsTestShared = Box(kPhysicsBodyKinematic, {0, 1, 0}, {8, 0.5f, 8});
    g_contactsTestShared->flags |= kBodyAsleep | kBodyKeepTouchedList;
    // A rest time above zero makes the reset to 0 visible after the wake.
    g_contactsTestShared->restTime = 2.0f;
    constexpr uint32_t kRiders = 32;
    std::vector<PhysicsJobItem> items(kRiders);
    for (uint32_t i = 0; i < kRiders; ++i)
      items[i] = PhysicsJobItem{i + 1 < kRiders ? &items[i + 1] : nullptr,
                                Box(kPhysicsBodyDynamic, {float(i % 8), 0, float(i / 8)}, {0.3f, 0.3f, 0.3f})};
    PhysicsJob* job = PhysicsJob_Create(kPhysicsJobItemList, &ContactsTestTouchShared);
    ASSERT_NE(job, nullptr);
    g_contactsTestSharedChanged = 0;
    // Gives back the chunks of earlier work, so the chunk count below measures this phase alone.
    TouchPools_Release();
    SharedEffects_BeginPhase();
    PhysicsJob_Submit(job, items.data());
    PhysicsJob_Wait(job);
    // The queued effects are applied here, on one thread, which is what makes their order
    // independent of the workers.
    SharedEffects_EndPhase();
    PhysicsJob_Destroy(job);
    EXPECT_EQ(g_contactsTestSharedChanged.load(), 0u) << "the shared body is only read while the jobs run";
    // 200 touches by each rider: a toucher already queued takes no new record.
    EXPECT_EQ(TouchPools_ChunkCount(), 1u);
    const PhysicsBody* k = g_contactsTestShared;
    EXPECT_FALSE(k->flags & kBodyAsleep) << "woken by the awake riders";
    EXPECT_EQ(k->restTime, 0.0f);
    const uint32_t want = kBodyKeptAwake | kBodyTouched | kBodyTouchNoted;
    EXPECT_EQ(k->flags & want, want);
    std::vector<int32_t> order;
    for (const TouchRecord* t = k->touched; t; t = t->next) order.push_back(t->bodyId);
    // 6400 touches by 32 riders must come down to 32 records.
    ASSERT_EQ(order.size(), kRiders) << "one record per toucher, none lost";
    // The list runs from the highest body id to the lowest.
    for (size_t i = 1; i < order.size(); ++i) EXPECT_GT(order[i - 1], order[i]);
    for (const PhysicsJobItem& item : items) {
      const PhysicsBody* rider = static_cast<const PhysicsBody*>(item.item);
      EXPECT_TRUE(rider->flags & kBodyKeptAwake) << "a partner resting under 0.75 s keeps it awake";
      EXPECT_TRUE(rider->flags & kBodyTouched);
    }
    // The queue on the body has to be empty again, or the next phase would apply the same effects
    // twice.
    EXPECT_EQ(k->queuedFlags | k->queuedState, 0u);
    EXPECT_EQ(k->queuedTouched, nullptr);
    // The ids repeat in the second world (freed and handed out again).
    if (firstOrder.empty())
      firstOrder = order;
    else
      EXPECT_EQ(order, firstOrder);
    // Frees the bodies so that the second round gets the same ids and its order can be compared
    // with the first.
    Physics_Reset();
  }
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
  TaskSystem_Init();
}

TEST_F(ContactsFixture, ContactEffectsWakeKeepAwakeSupportAndRide) {
  PhysicsBody* top = Box(kPhysicsBodyDynamic, {0, 0, 0});
  PhysicsBody* carrier = Box(kPhysicsBodyKinematic, {0, 1, 0});
  carrier->flags |= kBodyOwnsCarrier;
  carrier->carrier = CarrierFrame_Create(carrier);
  top->flags |= 0x8000;  // keeps a touched list
  // A free velocity of 2 toward +y heads straight into the carrier below.
  top->freeVelocity = Vec4{0, 2, 0, 0};
  // Gravity pulls toward +y; the normal from the carrier (below) to the top
  // box points up, -y.
  Narrowphase_ApplyContactEffects(top, carrier, Vec4{0, -1, 0, 0});
  EXPECT_EQ(top->flags & (kBodySupported | kBodySupportedByContact), kBodySupported | kBodySupportedByContact);
  EXPECT_EQ(top->freeVelocity.y, 0.0f) << "free velocity into the support is emptied";
  EXPECT_EQ(top->carrier, carrier->carrier);
  // Riding is counted once for each body; the second contact below must not raise it to 2.
  EXPECT_EQ(carrier->carrier->useCount, 1u);
  EXPECT_TRUE(top->flags & kBodyTouched);
  ASSERT_NE(top->touched, nullptr);
  EXPECT_EQ(top->touched->bodyId, carrier->id);
  Narrowphase_ApplyContactEffects(top, carrier, Vec4{0, -1, 0, 0});
  EXPECT_EQ(carrier->carrier->useCount, 1u);
  EXPECT_EQ(top->touched->next, nullptr) << "one touched record per body";
  // The support flags go to the dynamic body only, although both took part in the contact.
  EXPECT_FALSE(carrier->flags & kBodySupported) << "kinematic bodies are not supported";

  // Waking: a sleeping body touched by an awake one wakes, not by a resting one.
  PhysicsBody* sleeper = Box(kPhysicsBodyDynamic, {3, 0, 0});
  PhysicsBody* mover = Box(kPhysicsBodyDynamic, {3, 1, 0});
  sleeper->flags |= kBodyAsleep;
  // The mover is flagged at rest and has rested for 1 s, over the 0.75 s limit, so it neither
  // wakes its partner nor keeps it awake.
  mover->flags |= kBodyAtRest;
  mover->restTime = 1.0f;
  // The normal lies along x, across gravity, so support plays no part here.
  Narrowphase_ApplyContactEffects(sleeper, mover, Vec4{1, 0, 0, 0});
  EXPECT_TRUE(sleeper->flags & kBodyAsleep);
  EXPECT_FALSE(sleeper->flags & kBodyKeptAwake);
  mover->flags &= ~kBodyAtRest;
  // 0.1 s of rest is under 0.75 s, and without the rest flag the mover counts as awake.
  mover->restTime = 0.1f;
  Narrowphase_ApplyContactEffects(sleeper, mover, Vec4{1, 0, 0, 0});
  EXPECT_FALSE(sleeper->flags & kBodyAsleep);
  EXPECT_TRUE(sleeper->flags & kBodyKeptAwake) << "a partner resting under 0.75 s keeps it awake";
}

TEST_F(ContactsFixture, TwoSleepingBodiesKeepTheirContactWithoutATest) {
  PhysicsBody* a = Box(kPhysicsBodyDynamic, {0, 0, 0});
  PhysicsBody* b = Box(kPhysicsBodyDynamic, {0, 0.9f, 0});
  BodyPairEntry* e = BodyPair_Get(a, b);
  // Sleep is set after the pair was made, so the record exists when the test runs.
  a->flags |= kBodyAsleep;
  b->flags |= kBodyAsleep;
  SolverWorkspace* ws = SolverWorkspace_Acquire();
  // False keeps the contact as it is, and no rows are written for it; true, as below, reports the
  // bodies apart.
  EXPECT_FALSE(Narrowphase_TestPair(e, ws));
  EXPECT_EQ(ws->bodyContactCount, 0u);
  a->flags &= ~kBodyAsleep;
  // One awake body is enough for the test to run. Only the world box is moved, so the result comes
  // from the box check and not from the shapes.
  b->box = PhysicsTest_Box({4, 4, 4}, {5, 5, 5});
  EXPECT_TRUE(Narrowphase_TestPair(e, ws)) << "world boxes apart";
  SolverWorkspace_Release(ws);
}

TEST_F(ContactsFixture, BoxTestGivesRowsAlongTheAxisOfLeastDepth) {
  PhysicsBody* a = Box(kPhysicsBodyDynamic, {0, 0, 0});
  PhysicsBody* b = Box(kPhysicsBodyDynamic, {0.2f, 0.9f, 0.1f});
  float t = -1, depth = -1;
  Vec4 n;
  ASSERT_TRUE(Narrowphase_SweptBoxAxes(a, b, &t, &n, &depth));
  EXPECT_EQ(t, 0.0f);
  // The half heights add up to 1 and the centres are 0.9 apart in y, which leaves 0.1. The
  // overlaps in x and z are 0.8 and 0.9, so y is the least.
  EXPECT_NEAR(depth, 0.1f, 1e-5f);
  EXPECT_NEAR(n.y, -1.0f, 1e-5f) << "from the second box toward the first";
  // The rows the test hands the solver: one per point pair, r from each
  // body's centre, bias 0.4 x depth.
  BodyPairEntry* e = BodyPair_Get(a, b);
  SolverWorkspace* ws = SolverWorkspace_Acquire();
  // The pair has to carry the workspace, since that is where the report finds the place for its
  // rows.
  e->workspace = ws;
  SolverWorkspace_FindOrAddBody(ws, a, true);
  SolverWorkspace_FindOrAddBody(ws, b, true);
  const Vec4 pa[2] = {{0.2f, 0.5f, 0, 0}, {-0.3f, 0.5f, 0, 0}};
  const Vec4 pb[2] = {{0.2f, 0.4f, 0, 0}, {-0.3f, 0.4f, 0, 0}};
  Narrowphase_ReportContacts(e, a, b, pa, pb, 2, n, depth);
  ASSERT_EQ(ws->bodyContactCount, 2u);
  EXPECT_EQ(ws->bodyContacts[0].a->source, a);
  EXPECT_EQ(ws->bodyContacts[0].b->source, b);
  // a sits at the origin, so the arm equals the contact point itself.
  EXPECT_NEAR(ws->bodyContacts[1].rA.x, -0.3f, 1e-6f);
  // The point is taken relative to b's centre at y = 0.9, giving -0.5.
  EXPECT_NEAR(ws->bodyContacts[1].rB.y, 0.4f - 0.9f, 1e-6f);
  EXPECT_NEAR(ws->bodyContacts[0].bias, 0.04f, 1e-6f);
  // Turned off on the first body alone; the second still responds, and the count must stay at 2.
  a->options &= ~kBodyOptionResponse;
  Narrowphase_ReportContacts(e, a, b, pa, pb, 2, n, depth);
  EXPECT_EQ(ws->bodyContactCount, 2u) << "rows only when both bodies respond";
  SolverWorkspace_Release(ws);
  // Apart along x: no contact.
  b->centre = b->previousCentre = Vec4{1.2f, 0, 0, 0};
  // The centres are 1.2 apart and the half widths add up to 1, so a gap of 0.2 remains. The
  // previous centre was moved along, so there is no sweep that could meet the other box.
  EXPECT_FALSE(Narrowphase_SweptBoxAxes(a, b, &t, &n, &depth));
}

TEST_F(ContactsFixture, FastBoxIsCaughtByTheSweptAxes) {
  PhysicsBody* floor = Box(kPhysicsBodyStatic, {0, 0, 0}, {5, 0.5f, 5});
  PhysicsBody* fast = Box(kPhysicsBodyDynamic, {0, 0, 0}, {0.1f, 0.1f, 0.1f});
  // The sweep runs from the previous centre to the current one, 4 units in a single step. The
  // boxes overlap at neither end, so a test of the final position alone would miss the floor.
  fast->previousCentre = Vec4{0, -2, 0, 0};  // above the floor
  fast->centre = Vec4{0, 2, 0, 0};           // already below it
  float t = -1, depth = -1;
  Vec4 n;
  ASSERT_TRUE(Narrowphase_SweptBoxAxes(fast, floor, &t, &n, &depth));
  // Contact starts when the centres are 0.5 + 0.1 = 0.6 apart, at y = -0.6. That is 1.4 of the 4
  // units travelled, a time of 0.35.
  EXPECT_NEAR(t, 1.4f / 4.0f, 1e-5f);
  // The normal points back to the side the fast box came from, although its centre has already
  // passed the floor.
  EXPECT_NEAR(n.y, -1.0f, 1e-5f);
}
