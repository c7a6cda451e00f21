// The shoot-at-target task: the first aim, reloads, the pauses between
// shots, the sniper's count and the friendly-fire hold.
#include "ai/actors/tasks/tests/combat_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/curve.h"

namespace {

constexpr uint32_t kIdle = 0x60030;
constexpr uint32_t kBusy = 0x60050;

class ShootTaskTest : public CombatTasksTest {
 protected:
  BTShootAtTargetNode* Shoot(uint8_t finishWhenEmpty = 0) {
    auto* def = static_cast<BTShootAtTargetDef*>(BTDefNode_Create(1002, 1002));
    def->finishWhenEmpty = finishWhenEmpty;
    return static_cast<BTShootAtTargetNode*>(SoldierTask(1002, def));
  }
  // Runs the node until it has asked for a shot (at most 100 frames of dt);
  // false when none was asked for.
  bool RunToShot(BTNode* n, float dt, float* elapsed) {
    const size_t before = combat.actions.size();
    *elapsed = 0.0f;
    for (int i = 0; i < 100 && combat.actions.size() == before; ++i) {
      n->Update(dt);
      *elapsed += dt;
    }
    return combat.actions.size() > before;
  }
  // The weapon runs the requested action for a frame, then is idle again.
  void CompleteShot(BTNode* n) {
    combat.stateWord = kBusy;
    n->Update(0.0f);
    combat.stateWord = kIdle;
    n->Update(0.0f);
  }
};

TEST_F(ShootTaskTest, TheOutermostNodeRaisesTheWeaponAndWaitsForTheFirstAim) {
  character->stateFlags &= ~kCharStateWeaponRaised;
  BTShootAtTargetNode* outer = Shoot();
  ASSERT_TRUE(outer->Start());
  EXPECT_NE(character->stateFlags & kCharStateWeaponRaised, 0u);
  float elapsed = 0.0f;
  ASSERT_TRUE(RunToShot(outer, 0.05f, &elapsed));
  EXPECT_GT(elapsed, 0.3f);
  EXPECT_LT(elapsed, 0.45f);
  EXPECT_EQ(combat.actions.back(), 5u * 100 + 3);  // item 5, action 3

  BTShootAtTargetNode* nested = Shoot();
  ASSERT_TRUE(nested->Start());
  ASSERT_TRUE(RunToShot(nested, 0.05f, &elapsed));
  EXPECT_LT(elapsed, 0.15f);
  nested->Stop();
  EXPECT_NE(character->stateFlags & kCharStateWeaponRaised, 0u) << "the nested node found it raised";
  EXPECT_EQ(combat.stops, 1) << "the nested node was firing";
  outer->Stop();
  EXPECT_EQ(character->stateFlags & kCharStateWeaponRaised, 0u);
}

TEST_F(ShootTaskTest, AnEmptyMagazineFinishesOrReloadsThenWaitsTwoSecondsInModeZero) {
  combat.magazine = 0;
  BTShootAtTargetNode* finishing = Shoot(1);
  ASSERT_TRUE(finishing->Start());
  finishing->Update(0.1f);
  EXPECT_TRUE(Done(finishing) && !Failed(finishing));
  EXPECT_EQ(BTNode_FindChild(finishing, 1003, false), nullptr);

  struct Case {
    int32_t fireMode;
    float pause;
  } cases[] = {{0, 2.0f}, {1, 0.0f}};
  for (const Case& c : cases) {
    combat.magazine = 0;
    combat.fireMode = c.fireMode;
    combat.full = true;  // the reload child finishes as it starts
    BTShootAtTargetNode* n = Shoot();
    ASSERT_TRUE(n->Start());
    n->Update(0.1f);
    EXPECT_EQ(n->state, 2u);
    ASSERT_NE(BTNode_FindChild(n, 1003, false), nullptr);
    combat.magazine = 10;
    n->Update(0.1f);
    EXPECT_EQ(BTNode_FindChild(n, 1003, false), nullptr);
    EXPECT_EQ(n->state, 1u);
    EXPECT_FLOAT_EQ(n->aimDelay, c.pause) << c.fireMode;
    EXPECT_FALSE(Done(n));
  }
}

TEST_F(ShootTaskTest, ThePauseIsDrawnFromTheCurveAtTheDistanceOrFromTheFallbackRange) {
  Vec2Curve curve;
  const float nearKey[2] = {1.0f, 2.0f}, farKey[2] = {3.0f, 7.0f};
  ASSERT_TRUE(Vec2Curve_AddKey(&curve, nearKey, 0.0f));
  ASSERT_TRUE(Vec2Curve_AddKey(&curve, farKey, 1.0f));
  Vec2Curve_UpdateEndKeys(&curve);
  float atHalf[2] = {0, 0};
  Vec2Curve_Evaluate(&curve, atHalf, 0.5f);  // no target: 50 m over a scale of 100

  struct Case {
    const Vec2Curve* curve;
    float low, high;
  } cases[] = {{nullptr, 1.0f, 3.0f}, {&curve, atHalf[0], atHalf[1]}};
  for (const Case& c : cases) {
    soldier.fireTiming[0] = {c.curve, 100.0f, 1.0f, 3.0f};
    BTShootAtTargetNode* n = Shoot();
    character->stateFlags |= kCharStateWeaponRaised;
    ASSERT_TRUE(n->Start());
    float elapsed = 0.0f;
    ASSERT_TRUE(RunToShot(n, 0.01f, &elapsed));
    Random_Seed(99, 7);
    const float u = Random_Float01();
    Random_Seed(99, 7);
    CompleteShot(n);
    EXPECT_EQ(n->state, 1u);
    EXPECT_FLOAT_EQ(n->aimDelay, c.low + u * (c.high - c.low)) << (c.curve ? "curve" : "fallback");
  }
}

TEST_F(ShootTaskTest, ASniperShotCountsDownUnlessItsNamedTargetIsNoCharacter) {
  character->isSniper = 1;
  soldier.sniperShotDelay = 4.0f;
  struct Case {
    uint32_t sniperTarget;
    int32_t shotsAfter;
  } cases[] = {{kEntityGuidNone, 1}, {character->guid, 1}, {4242, 2}};
  for (const Case& c : cases) {
    soldier.sniperTargetId = c.sniperTarget;
    soldier.shotsLeft = soldier.sniperShotCount = 2;
    BTShootAtTargetNode* n = Shoot();
    ASSERT_TRUE(n->Start());
    float elapsed = 0.0f;
    ASSERT_TRUE(RunToShot(n, 0.05f, &elapsed));
    CompleteShot(n);
    EXPECT_EQ(soldier.shotsLeft, c.shotsAfter) << c.sniperTarget;
    EXPECT_EQ(soldier.sniperShotCount, c.shotsAfter) << c.sniperTarget;
    EXPECT_FLOAT_EQ(n->aimDelay, 4.0f);
  }
}

TEST(ShootLineOfFireTest, TheConeInFrontOfTheMuzzleUpToTheTargetAndTheRange) {
  const Vec3 muzzle{0, 0, 0};
  const Matrix3 frame = Matrix3_Identity();
  struct Case {
    Vec3 mate;
    float reachSq;
    bool blocks;
  } cases[] = {
      {{0, 0, 1}, 1e30f, true},        // 1 m in front
      {{0.05f, 0.05f, 1}, 1e30f, true}, // inside both cone limits
      {{0.2f, 0, 1}, 1e30f, false},    // beside the cone
      {{0, 0.2f, 1}, 1e30f, false},    // above it
      {{0, 0, -1}, 1e30f, false},      // behind
      {{0, 0, 8}, 25.0f, false},       // beyond a target 5 m away
      {{0, 0, 17}, 1e30f, false},      // beyond the 16 m range
      {{0, 0, 0}, 25.0f, true},        // at the muzzle: no direction, still in the way
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShootTask_InLineOfFire(muzzle, frame, c.mate, c.reachSq), c.blocks)
        << c.mate.x << " " << c.mate.y << " " << c.mate.z;
}

TEST_F(ShootTaskTest, AMateInTheLineOfFireHoldsTheShotAndStopsARunningOneOnce) {
  Character* foe = MakeCharacter(610);
  foe->faction = character->faction + 1;
  foe->position = Vec3{0, 0, 5};
  foe->health = 100.0f;
  character->stateFlags |= kCharStateWeaponRaised;
  Character* mate = Mate(611, Vec3{0, 0, 8});  // beyond the target
  BTShootAtTargetNode* n = Shoot();
  ASSERT_TRUE(n->Start());
  n->targetId = foe->guid;
  float elapsed = 0.0f;
  ASSERT_TRUE(RunToShot(n, 0.05f, &elapsed)) << "a mate beyond the target does not block";

  combat.stateWord = kBusy;
  mate->position = Vec3{0, 0, 1};  // steps into the line while the shot runs
  n->Update(0.0f);
  n->Update(0.0f);
  EXPECT_EQ(combat.stops, 1);
  combat.stateWord = kIdle;
  n->Update(0.0f);  // the shot is over
  const size_t shots = combat.actions.size();
  for (int i = 0; i < 40; ++i) n->Update(0.1f);
  EXPECT_EQ(combat.actions.size(), shots);
  EXPECT_EQ(n->state, 1u);
  EXPECT_FALSE(n->CanShoot());

  mate->position = Vec3{0, 0, 0};  // at the muzzle
  EXPECT_FALSE(n->CanShoot());
  mate->faction = foe->faction;  // not a mate any more
  EXPECT_TRUE(n->CanShoot());
}

// A shot the hit draw lets hit is aimed from the point the gun's bullets
// leave (below and ahead of the eyes), so that it passes through the
// target's eyes; without a firearm's muzzle the brain's muzzle bone, else
// the shooter's own eyes, are where it is aimed from.
TEST_F(ShootTaskTest, AHitIsAimedFromTheGunsMuzzleAtTheTargetsEyes) {
  Character* foe = MakeCharacter(630);
  foe->faction = character->faction + 1;
  foe->position = Vec3{0, -1.7f, 10};  // the fixture's eyes are the position
  foe->health = 100.0f;
  character->position = Vec3{0, 0, 0};
  character->stateFlags |= kCharStateWeaponRaised;
  soldier.CreateTargeting();
  ASSERT_NE(soldier.targeting, nullptr);
  AIKnownTarget record;
  record.entityId = foe->guid;
  soldier.targeting->currentTarget = &record;
  soldier.hitChance = 100.0f;

  struct Case {
    bool firearm, bone;
    Vec3 from;
  } cases[] = {
      {true, true, {0.1f, -1.5f, 0.7f}},  // the firearm's muzzle, over the bone
      {false, true, {0.2f, -1.4f, 0.5f}},  // the brain's muzzle bone
      {false, false, {0, 0, 0}},           // the shooter's eyes
  };
  for (const Case& k : cases) {
    combat.hasMuzzlePoint = k.firearm;
    combat.muzzlePoint = Vec3{0.1f, -1.5f, 0.7f};
    soldier.hasMuzzle = k.bone;
    soldier.muzzle = Vec3{0.2f, -1.4f, 0.5f};
    character->aimOffset = Vec3{0, 0, 1};
    BTShootAtTargetNode* n = Shoot();
    ASSERT_TRUE(n->Start());
    n->targetId = foe->guid;
    float elapsed = 0.0f;
    ASSERT_TRUE(RunToShot(n, 0.05f, &elapsed));
    const Vec3 expect = Vec3_Normalized(Vec3_Sub(foe->position, k.from));
    EXPECT_NEAR(character->aimOffset.x, expect.x, 1e-5f) << k.firearm << k.bone;
    EXPECT_NEAR(character->aimOffset.y, expect.y, 1e-5f) << k.firearm << k.bone;
    EXPECT_NEAR(character->aimOffset.z, expect.z, 1e-5f) << k.firearm << k.bone;
    n->Stop();
  }
  soldier.targeting->currentTarget = nullptr;
}

TEST_F(ShootTaskTest, NoWeaponOrADeadTargetFails) {
  BTShootAtTargetNode* n = Shoot();
  ASSERT_TRUE(n->Start());
  combat.currentItem = 0;
  n->Update(0.1f);
  EXPECT_TRUE(Done(n) && Failed(n));

  combat.currentItem = 5;
  Character* foe = MakeCharacter(620);
  foe->health = 0.0f;
  BTShootAtTargetNode* m = Shoot();
  ASSERT_TRUE(m->Start());
  m->targetId = foe->guid;
  m->Update(0.1f);
  EXPECT_TRUE(Done(m) && Failed(m));
}

TEST_F(ShootTaskTest, TheStateRecordKeepsTheTargetAndTheEmptyFlag) {
  BTShootAtTargetNode* n = Shoot();
  n->targetId = 321;
  n->finishWhenEmpty = 1;
  MemReadStream* s = MemReadStream_Create(256, true);
  n->Save(s);
  s->position = 0;
  BTShootAtTargetNode* back = Shoot();
  ASSERT_TRUE(back->Load(s));
  EXPECT_EQ(back->targetId, 321u);
  EXPECT_EQ(back->finishWhenEmpty, 1);
  delete s;
}

}  // namespace
