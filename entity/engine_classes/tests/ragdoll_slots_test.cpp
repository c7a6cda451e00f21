// The ragdoll slot table on a fake pool and camera: the three bounds of a
// spawn, the victim order, keepOwner and protection, the owner's notices
// and the per-frame step.
#include <set>
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/services/camera_service.h"
#include "entity/engine_classes/misc/ragdoll_slots.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/game_object.h"
#include "network/base/net_game.h"
#include "physics/ragdolls/ragdoll.h"

namespace {

class SlotOwner : public GameObject {
 public:
  // EntityCore is a virtual base, so the most derived class has to initialise it itself.
  explicit SlotOwner(EntityGuid id) : EntityCore(2, id), GameObject(id) {}
};

// Ragdolls are plain records: asleep unless a test wakes them; the box's
// minX carries the id so the camera can tell them apart.
class FakeRagdollPool : public RagdollSlotPool {
 public:
  int32_t Create(const RagdollDef*, ModelInstance*, const Vec3&, const Matrix3&, float) override {
    if (full) return -1;
    // The id is the index in items and is never reused, since Destroy only clears the live mark.
    // Growing the vector can move the records, so a pointer from Get must be fetched again after
    // another spawn.
    const int32_t id = int32_t(items.size());
    items.emplace_back();
    items.back().id = id;
    items.back().flags = kRagdollAsleep;
    items.back().box.minX = float(id);
    live.push_back(true);
    return id;
  }
  RagdollInstance* Get(int32_t id) override {
    // A destroyed id reads as null just like one that never existed.
    return id >= 0 && uint32_t(id) < items.size() && live[id] ? &items[id] : nullptr;
  }
  void Destroy(int32_t id) override { live[id] = false; }
  uint32_t CountAwake() override {
    uint32_t n = 0;
    for (uint32_t i = 0; i < items.size(); ++i) n += live[i] && !(items[i].flags & kRagdollAsleep);
    return n;
  }
  // Only noted down; the ragdoll itself doesn't move.
  void AddVelocity(RagdollInstance* r, const Vec3& v) override { added.push_back({r->id, v}); }
  struct Added {
    int32_t id;
    Vec3 velocity;
  };
  std::vector<RagdollInstance> items;
  std::vector<bool> live;
  std::vector<Added> added;
  bool full = false;
};

class FakeSlotCamera : public CameraService {
 public:
  bool Camera_DoesVisibilityTests() override { return true; }
  // The box's minX is turned back into the pool id, so a test makes ragdoll 7 visible by putting 7
  // in the set.
  bool Camera_IsBoxVisibleCached(uint32_t*, const Aabb& box) override { return visible.count(int32_t(box.minX)); }
  bool Camera_IsBoxInFrustum(const Aabb& box) override { return inFrustum.count(int32_t(box.minX)); }
  std::set<int32_t> visible, inFrustum;
};

// A controller that records the fades its components were given.
class SlotFadeController : public CharAnimCtrlBase {
 public:
  SlotFadeController() : CharAnimCtrlBase(nullptr) {}
  bool SetUpModel() override { return false; }
  void SetLocomotionCells(const AnimSetEntry*, const AnimSetEntry*, bool, float, float, float, bool) override {}
  void FadeAttachedComponents(float fade) override { fades.push_back(fade); }
  std::vector<float> fades;
};

constexpr EntityGuid kKeeper = 5000;

class RagdollSlotsTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    RagdollSlots_SetPool(&pool);
    CameraService_Install(&camera);
  }
  void TearDown() override {
    // The table is emptied while the pool is still installed, because its entries refer to
    // ragdolls in that pool.
    RagdollSlots_Clear();
    RagdollSlots_SetPool(nullptr);
    CameraService_Install(nullptr);
    EngineClassTest::TearDown();
  }
  SlotOwner* Owner(EntityGuid guid) {
    auto* o = new SlotOwner(guid);
    made_.push_back(o);
    return o;
  }
  // An entry whose owner has a live runtime object (unless ownerless).
  RagdollSlot* Spawn(EntityGuid owner, int32_t priority = 10, bool protectedEntry = false,
                     EntityGuid keep = kEntityGuidNone, bool ownerless = false) {
    // Creates the owner only if the guid has no live object yet, so a test can supply its own
    // entity first or spawn twice for one guid.
    if (!ownerless && !GameObject_FindByGuid(owner)) Owner(owner);
    // With no keep given, the owner itself is passed, so an ordinary spawn spares only entries of
    // that same owner.
    const int32_t h = RagdollSlots_Spawn(owner, keep == kEntityGuidNone ? owner : keep, priority, nullptr, nullptr,
                                         Vec3{0, 0, 0}, Matrix3_Identity(), Vec3{0, 0, 0}, 0.5f, protectedEntry);
    // Null when the spawn was refused, which the tests rely on to detect failure.
    return RagdollSlots_FindByHandle(h);
  }
  RagdollInstance* Ragdoll(const RagdollSlot* e) { return pool.Get(e->poolId); }
  // Looks up by handle because a freed slot is taken again: an old slot pointer could show a newer
  // entry, whereas handles only grow.
  static bool Alive(int32_t handle) { return RagdollSlots_FindByHandle(handle) != nullptr; }
  static uint32_t Fading() {
    uint32_t n = 0;
    // A negative timer means unmarked; zero and above counts as marked for fading.
    for (uint32_t i = 0; i < RagdollSlots_Count(); ++i) n += RagdollSlots_At(i)->fadeTimer >= 0.0f;
    return n;
  }
  FakeRagdollPool pool;
  FakeSlotCamera camera;
};

TEST_F(RagdollSlotsTest, FullTableDestroysTheLeastImportantAndMarksDownToNine) {
  std::vector<int32_t> handles;
  // The first ten spawns mark nothing. Each of the next five finds ten unmarked entries and marks
  // one, leaving nine plus the newcomer. Guid 107 gets the lowest priority, so index 7 is the
  // expected victim.
  for (EntityGuid g = 100; g < 115; ++g) handles.push_back(Spawn(g, g == 107 ? 1 : 10)->handle);
  // Spawning the 10th to 15th entries marked one each.
  EXPECT_EQ(Fading(), 5u);
  // Clears the marks by hand. Otherwise an entry that is already fading would be destroyed before
  // the one with the lowest priority.
  for (uint32_t i = 0; i < RagdollSlots_Count(); ++i) RagdollSlots_At(i)->fadeTimer = -1.0f;
  RagdollSlot* fresh = Spawn(200);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(RagdollSlots_Count(), 15u);
  EXPECT_FALSE(Alive(handles[7]));
  // Ragdolls were made in the same order as the entries, so handle index 7 is also pool id 7.
  EXPECT_FALSE(pool.live[7]);
  // 14 left before the new one: five marked so that nine stay unmarked.
  EXPECT_EQ(Fading(), 5u);
  EXPECT_EQ(fresh->handle, handles.back() + 1);
  EXPECT_EQ(fresh->slot, 7) << "the freed slot is taken next";
  EXPECT_EQ(fresh->flags, kRagdollSlotFadesItself);
  EXPECT_EQ(fresh->fadeDuration, 1.0f);
}

TEST_F(RagdollSlotsTest, EightSimulatedRagdollsLoseAnAwakeOne) {
  // Lower priority than the awake ones, so they would be the first to go if the simulation bound
  // didn't look only at awake ragdolls.
  std::vector<RagdollSlot*> asleep = {Spawn(100, 1), Spawn(101, 1)};
  std::vector<int32_t> awake;
  for (EntityGuid g = 110; g < 118; ++g) {
    RagdollSlot* e = Spawn(g);
    // The fake pool creates ragdolls asleep; clearing the flags wakes this one. After the loop
    // eight are awake, the number at which the next spawn must remove one.
    Ragdoll(e)->flags = 0;
    awake.push_back(e->handle);
  }
  const int32_t asleepA = asleep[0]->handle, asleepB = asleep[1]->handle;
  ASSERT_NE(Spawn(300), nullptr);
  EXPECT_TRUE(Alive(asleepA));
  EXPECT_TRUE(Alive(asleepB));
  uint32_t awakeLeft = 0;
  for (int32_t h : awake) awakeLeft += Alive(h);
  EXPECT_EQ(awakeLeft, 7u);
  // Eight minus the one removed; the new ragdoll is asleep and doesn't count.
  EXPECT_EQ(pool.CountAwake(), 7u);
}

TEST_F(RagdollSlotsTest, TenUnmarkedGetOneMarkedThatIsKept) {
  std::vector<int32_t> handles;
  // Index 4 has the lowest priority and is the one to be marked. Ten unmarked entries are allowed
  // to stand until another spawn comes.
  for (EntityGuid g = 100; g < 110; ++g) handles.push_back(Spawn(g, g == 104 ? 3 : 10)->handle);
  EXPECT_EQ(Fading(), 0u);
  ASSERT_NE(Spawn(200), nullptr);
  EXPECT_EQ(RagdollSlots_Count(), 11u);
  ASSERT_TRUE(Alive(handles[4]));
  // Marking starts the timer at the full fade length of one second and leaves the entry in the
  // table.
  EXPECT_EQ(RagdollSlots_FindByHandle(handles[4])->fadeTimer, 1.0f);
  EXPECT_EQ(Fading(), 1u);
}

TEST_F(RagdollSlotsTest, DestroyingTakesAFadingEntryMarkingAnUnmarkedOne) {
  std::vector<RagdollSlot*> e;
  for (EntityGuid g = 100; g < 115; ++g) e.push_back(Spawn(g));
  // Starts from a full table with no marks, so the two entries changed next are the only special
  // ones.
  for (RagdollSlot* s : e) s->fadeTimer = -1.0f;
  e[3]->fadeTimer = 0.5f;   // fading, ordinary priority
  e[9]->priority = 0;       // unmarked, the lowest priority
  const int32_t fading = e[3]->handle, lowest = e[9]->handle;
  // One spawn does both kinds of eviction. Destroying prefers the fading entry 3 although entry 9
  // has the lower priority; marking then picks among the unmarked ones and takes entry 9 first.
  ASSERT_NE(Spawn(200), nullptr);
  EXPECT_FALSE(Alive(fading));
  ASSERT_TRUE(Alive(lowest));
  EXPECT_GE(RagdollSlots_FindByHandle(lowest)->fadeTimer, 0.0f);
}

// Two candidates a (older in the list) and b (later) among entries owned by
// the spawner: which one an eviction takes.
struct VictimCase {
  const char* name;
  bool destroying;
  uint32_t flagsA, flagsB;  // protected bit; visible / in-frustum by the camera
  bool fadingA, fadingB;
  int32_t priorityA, priorityB;
  float ageA, ageB;
  // True when a is the expected victim, false when b is.
  bool victimA;
};

TEST_F(RagdollSlotsTest, VictimComparisonOrder) {
  constexpr uint32_t P = kRagdollSlotProtected, V = kRagdollSlotVisible, F = kRagdollSlotInFrustum;
  // In the early rows every later rule points to the other candidate, so only the named rule can
  // explain the result. In the first, a is protected but has the lower priority and the older
  // ragdoll, while b is visible and in the frustum, yet b is taken.
  const VictimCase cases[] = {
      {"protection first", true, P, V | F, false, false, 1, 10, 9, 1, false},
      {"visibility before frustum", true, V, F, true, false, 1, 10, 9, 1, false},
      {"frustum before fading", true, F, 0, true, false, 1, 10, 9, 1, false},
      {"destroying prefers fading", true, 0, 0, true, false, 10, 1, 1, 9, true},
      {"marking prefers unmarked", false, 0, 0, true, false, 1, 10, 9, 1, false},
      {"lower priority before age", true, 0, 0, false, false, 5, 10, 1, 9, true},
      {"older ragdoll", true, 0, 0, false, false, 10, 10, 9, 1, true},
      {"younger ragdoll", true, 0, 0, false, false, 10, 10, 1, 9, false},
      {"full tie keeps the later entry", true, 0, 0, false, false, 10, 10, 4, 4, false},
  };
  for (const VictimCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Pool ids keep growing from case to case, so the camera's sets are emptied with the table and
    // filled again with the new ids.
    RagdollSlots_Clear();
    camera.visible.clear();
    camera.inFrustum.clear();
    // The spawner's own entries fill the table up to the bound the
    // eviction guards: 8 awake ragdolls, or 10 unmarked ones. Their owner
    // has no runtime object, so a and b are the only candidates.
    const uint32_t own = c.destroying ? 6 : 9;
    for (uint32_t i = 0; i < own; ++i) {
      RagdollSlot* k = Spawn(kKeeper + 1 + i, 0, false, kKeeper);
      // Each is spawned under a guid of its own and then handed to the keeper, the guid later
      // passed as the one to spare.
      k->ownerGuid = kKeeper;
      Ragdoll(k)->flags = c.destroying ? 0 : kRagdollAsleep;
    }
    RagdollSlot* a = Spawn(100, c.priorityA, (c.flagsA & P) != 0, kKeeper);
    RagdollSlot* b = Spawn(101, c.priorityB, (c.flagsB & P) != 0, kKeeper);
    ASSERT_TRUE(a && b);
    for (RagdollSlot* s : {a, b}) Ragdoll(s)->flags = c.destroying ? 0 : kRagdollAsleep;
    Ragdoll(a)->age = c.ageA;
    Ragdoll(b)->age = c.ageB;
    // Set by hand for both: in the marking cases, spawning b already meets ten unmarked entries
    // and can mark a.
    a->fadeTimer = c.fadingA ? 0.5f : -1.0f;
    b->fadeTimer = c.fadingB ? 0.5f : -1.0f;
    // Visibility is given through the camera, not written into the slot; only protection was
    // passed at the spawn.
    for (const auto& [s, f] : {std::pair{a, c.flagsA}, std::pair{b, c.flagsB}}) {
      if (f & V) camera.visible.insert(s->poolId);
      if (f & F) camera.inFrustum.insert(s->poolId);
    }
    // Saved now, because the next spawn may free either slot.
    const int32_t ha = a->handle, hb = b->handle;
    ASSERT_NE(Spawn(kKeeper, 0, false, kKeeper, true), nullptr);
    if (c.destroying) {
      EXPECT_EQ(Alive(ha), !c.victimA);
      EXPECT_EQ(Alive(hb), c.victimA);
    } else {
      ASSERT_TRUE(Alive(ha) && Alive(hb));
      // An entry that was fading beforehand doesn't count as newly marked. In the row where a
      // fades already, a gives false and b must give true.
      EXPECT_EQ(RagdollSlots_FindByHandle(ha)->fadeTimer >= 0.0f && !c.fadingA, c.victimA);
      EXPECT_EQ(RagdollSlots_FindByHandle(hb)->fadeTimer >= 0.0f && !c.fadingB, !c.victimA);
    }
  }
}

TEST_F(RagdollSlotsTest, KeepOwnerAndProtectedEntriesSurvive) {
  std::vector<int32_t> kept;
  for (int i = 0; i < 3; ++i) {
    // Priority 0 would make these the first victims; only their ownership by the spawner protects
    // them.
    RagdollSlot* k = Spawn(kKeeper + 1 + i, 0, false, kKeeper);
    k->ownerGuid = kKeeper;
    kept.push_back(k->handle);
  }
  const int32_t shielded = Spawn(150, 0, true)->handle;
  // Eleven ordinary entries fill the table: 3 + 1 + 11 = 15, so the next spawn has to destroy one
  // of them.
  for (EntityGuid g = 100; g < 111; ++g) Spawn(g);
  ASSERT_EQ(RagdollSlots_Count(), 15u);
  ASSERT_NE(Spawn(kKeeper, 10, false, kKeeper, true), nullptr);
  for (int32_t h : kept) EXPECT_TRUE(Alive(h));
  EXPECT_TRUE(Alive(shielded));

}

TEST_F(RagdollSlotsTest, ProtectedGoesWhenNoUnprotectedCandidateExists) {
  const int32_t shielded = Spawn(150, 10, true)->handle;
  for (EntityGuid g = 100; g < 107; ++g) {
    RagdollSlot* e = Spawn(g);
    Ragdoll(e)->flags = 0;
    // An entry whose owner isn't live can't be evicted, so the protected one is the only candidate
    // left among eight awake ragdolls.
    e->ownerGuid = 900 + g;  // its owner has no runtime object
  }
  Ragdoll(RagdollSlots_FindByHandle(shielded))->flags = 0;
  ASSERT_EQ(pool.CountAwake(), 8u);
  ASSERT_NE(Spawn(300), nullptr);
  EXPECT_FALSE(Alive(shielded));
  // Once no candidate is left, a spawn that still needs an eviction fails.
  RagdollSlot* last = RagdollSlots_At(RagdollSlots_Count() - 1);
  // The newest entry loses its live owner too and is woken below, which brings the awake count
  // back to eight with nobody to evict.
  last->ownerGuid = 1300;
  Ragdoll(last)->flags = 0;
  EXPECT_EQ(Spawn(301), nullptr);
}

TEST_F(RagdollSlotsTest, InitialVelocityIsAddedUnlessExactlyZero) {
  Owner(100);
  // Called directly because the Spawn helper passes a zero velocity every time.
  RagdollSlots_Spawn(100, 100, 10, nullptr, nullptr, Vec3{0, 0, 0}, Matrix3_Identity(), Vec3{0, 0, 0}, 0.5f, false);
  EXPECT_TRUE(pool.added.empty());
  RagdollSlots_Spawn(100, 100, 10, nullptr, nullptr, Vec3{0, 0, 0}, Matrix3_Identity(), Vec3{0, -1e-6f, 0}, 0.5f,
                     false);
  ASSERT_EQ(pool.added.size(), 1u);
  // Id 1 is the second ragdoll: the comparison with zero has no tolerance, so even a millionth is
  // passed on.
  EXPECT_EQ(pool.added[0].id, 1);
  EXPECT_EQ(pool.added[0].velocity.y, -1e-6f);
}

TEST_F(RagdollSlotsTest, RefusedRagdollLeavesNoEntry) {
  const int32_t first = Spawn(100)->handle;
  pool.full = true;
  EXPECT_EQ(Spawn(101), nullptr);
  EXPECT_EQ(RagdollSlots_Count(), 1u);
  pool.full = false;
  EXPECT_EQ(Spawn(102)->handle, first + 2) << "handles only grow, the refused one used one";
}

TEST_F(RagdollSlotsTest, ReleaseNotifiesTheOwnerOnlyWhenAsked) {
  // Made before spawning, so the helper finds these entities and doesn't create plain owners for
  // them.
  MakeEntity(3, 100);
  MakeEntity(3, 101);
  RagdollSlot* told = Spawn(100);
  RagdollSlot* quiet = Spawn(101);
  told->flags |= kRagdollSlotNotifyOwner | kRagdollSlotDestroyOwner;
  // Both entries carry the same flags, so the second argument of the release is the only
  // difference between the two outcomes.
  quiet->flags |= kRagdollSlotNotifyOwner | kRagdollSlotDestroyOwner;
  const int32_t hq = quiet->handle;
  recorder.sent.clear();
  RagdollSlots_Release(hq, false);
  EXPECT_FALSE(Alive(hq));
  EXPECT_TRUE(recorder.sent.empty());
  EXPECT_FALSE(EntityCore_IsPending(GameObject_FindByGuid(101)));

  // With notices on, the owner gets message 2, and the destroy flag then removes the owner as
  // well.
  RagdollSlots_Release(told->handle, true);
  ASSERT_EQ(recorder.sent.size(), 1u);
  EXPECT_EQ(recorder.sent[0].type, 2);
  EXPECT_EQ(recorder.sent[0].destination, 100u);
  EXPECT_EQ(recorder.sent[0].target, NetGame_LocalPlayerId());
  EXPECT_EQ(GameObject_FindByGuid(100), nullptr) << "the owner asked to destroy itself";
  EXPECT_EQ(RagdollSlots_Count(), 0u);
}

TEST_F(RagdollSlotsTest, OwnerFollowsTheRootAndAFadeReleasesItself) {
  RagdollSlot* e = Spawn(100);
  // Static because the ragdoll record only points at these arrays and is still in the pool when
  // the test body has ended.
  static Vec4 positions[1] = {{1, 2, 3, 0}};
  static Vec4 rows[3] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}};
  RagdollInstance* r = Ragdoll(e);
  r->skeletonCount = 1;
  r->skeletonPositions = positions;
  r->skeletonRows = rows;
  e->fadeDuration = 0.2f;
  // One update takes 0.1 s off: 0.15 becomes 0.05, and 0.05 / 0.2 gives the 0.25 passed to the
  // controller. The second update would go below zero, so it releases the entry and sends no fade.
  e->fadeTimer = 0.15f;
  const int32_t h = e->handle;
  SlotFadeController controller;
  RagdollSlot_Update(e, &controller);
  GameObject* owner = GameObject_FindByGuid(100);
  EXPECT_EQ(owner->GetPosition().x, 1.0f);
  EXPECT_EQ(owner->GetPosition().z, 3.0f);
  EXPECT_NEAR(owner->GetOrientation().m[1][0], -1.0f, 1e-5f);
  EXPECT_NEAR(e->fadeTimer, 0.05f, 1e-6f);
  ASSERT_EQ(controller.fades.size(), 1u) << "the controller's components hear the fade";
  EXPECT_NEAR(controller.fades[0], 0.25f, 1e-5f) << "time left over the fade's length";
  RagdollSlot_Update(e, &controller);
  EXPECT_FALSE(Alive(h));
  EXPECT_EQ(controller.fades.size(), 1u) << "an ended fade releases the entry instead";

  // Without bit 5 a marked entry waits for its owner.
  RagdollSlot* held = Spawn(101);
  held->flags &= ~kRagdollSlotFadesItself;
  // Less than one update's worth, so the entry would be gone if the timer ran without the bit.
  held->fadeTimer = 0.05f;
  RagdollSlot_Update(held, &controller);
  EXPECT_EQ(held->fadeTimer, 0.05f);
  EXPECT_EQ(controller.fades.size(), 1u);
}

TEST_F(RagdollSlotsTest, SpawnerServiceIsTheTable) {
  EngineEntityService* s = EngineClasses_Service();
  Owner(100);
  RagdollSpawnArgs args;
  args.owner = args.creator = 100;
  // Must come out as the protected bit in the record's flags.
  args.flag26 = true;
  const int32_t id = s->RagdollSpawner_Create(args);
  RagdollSpawnRecord* rec = s->RagdollSpawner_Get(id);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->flags, kRagdollSlotFadesItself | kRagdollSlotProtected);
  // The owner search answers with the pool id, not the handle that Create returned, and with -1
  // for an owner without a ragdoll.
  EXPECT_EQ(s->RagdollList_FindOwner(100), rec->poolId);
  EXPECT_EQ(s->RagdollList_FindOwner(101), -1);
  s->RagdollSpawner_Release(id, false);
  EXPECT_EQ(s->RagdollSpawner_Get(id), nullptr);
}

}  // namespace
