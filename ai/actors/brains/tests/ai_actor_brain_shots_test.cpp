// Where a soldier's shots go: the warning shots beyond the miss range, the
// hit chance, the object miss and its cooldown, the fallback beside a prone
// or standing body, and the surface facing test.
#include <cmath>

#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/hearing_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/cone.h"
#include "foundation/time/random.h"
#include "foundation/streams/memory_stream.h"
#include "game/characters/character/character.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

namespace {

// The world of a miss as the test lays it out: the objects near the aim
// point, whether rays reach them, and the surfaces.
class ShotBrain : public AIActorBrain {
 public:
  using AIActorBrain::AIActorBrain;
  uint32_t CollectMissObjects(const Aabb&, const Vec3&, uint32_t* owners, Vec3* positions, uint32_t max) override {
    ++objectSearches;
    uint32_t n = 0;
    for (; n < objectCount && n < max; ++n) owners[n] = 800 + n, positions[n] = objects[n];
    return n;
  }
  bool ShotReachesEntity(const Vec3&, const Vec3&, uint32_t) override { return reaches; }
  uint32_t CollectMissSurfaces(const Aabb& box, const Vec3& aim, const Vec3& muzzle, Vec3* points,
                               uint32_t max) override {
    ++surfaceSearches;
    return AIActorBrain::CollectMissSurfaces(box, aim, muzzle, points, max);
  }
  int objectSearches = 0;
  int surfaceSearches = 0;
  uint32_t objectCount = 0;
  Vec3 objects[8];
  bool reaches = true;
};

class AIActorBrainShotsTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    Random_Seed(12345, 678);
    self = Soldier(500);
    Place(self, Vec3{0, 0, 0});
    agent = new CharacterAgent(self);
    brain = new ShotBrain(agent, agent);
    brain->character = self;
    brain->CreateTargeting();
    ASSERT_NE(brain->targeting, nullptr);
    target = Soldier(600);
    ASSERT_TRUE(AIActorBrain_AddHeardTarget(brain, 600, Vec3{0, 0, 100}, 2, 0));
    brain->targeting->currentTarget = brain->targeting->hearing->Find(600, 2);
    ASSERT_NE(brain->targeting->currentTarget, nullptr);
    // Every miss asks for objects and finds none unless a test lays some.
    brain->objectMissChance = 100.0f;
    brain->objectMissChanceSuppressing = 100.0f;
    brain->surfaceMissChance = 0.0f;
  }
  void TearDown() override {
    delete brain;
    delete agent;
    AIActorBrainFixture::TearDown();
  }
  void TargetAt(float z) { Place(target, Vec3{0, 0, z}); }
  // Fires n shots; the number that missed.
  int Misses(int n) {
    const int before = brain->objectSearches;
    Vec3 d;
    for (int i = 0; i < n; ++i) brain->GetShotDirection(Vec3{0, -1.5f, 0}, &d);
    return brain->objectSearches - before;
  }

  Character* self = nullptr;
  Character* target = nullptr;
  CharacterAgent* agent = nullptr;
  ShotBrain* brain = nullptr;
};

TEST_F(AIActorBrainShotsTest, WarningShotsMissBeyondTheMissRangeUntilTheFirstShotWithinIt) {
  brain->hitChance = 100.0f;
  TargetAt(100.0f);
  EXPECT_EQ(Misses(5), 5);
  EXPECT_EQ(brain->warningShots, 3);
  TargetAt(29.0f);
  EXPECT_EQ(Misses(1), 0);
  EXPECT_EQ(brain->warningShots, 0);
  // Back at 100 m the rule is gone for good.
  TargetAt(100.0f);
  EXPECT_EQ(Misses(5), 0);
}

TEST_F(AIActorBrainShotsTest, TheHitChanceDecidesAndSuppressingAlwaysMisses) {
  TargetAt(10.0f);
  struct Row {
    float chance;
    uint8_t suppressing;
    int misses;
  };
  for (const Row& r : {Row{0.0f, 0, 20}, Row{100.0f, 0, 0}, Row{100.0f, 1, 20}}) {
    brain->hitChance = r.chance;
    brain->suppressing = r.suppressing;
    brain->missCooldown = 0.0f;
    EXPECT_EQ(Misses(20), r.misses) << r.chance << " " << int(r.suppressing);
  }
  // A hit leaves the muzzle for the eyes (not from the feet, nor from the
  // eyes of the shooter beside it).
  brain->suppressing = 0;
  Vec3 d;
  const Vec3 muzzle{0.25f, -1.4f, 0.3f};
  brain->GetShotDirection(muzzle, &d);
  const Vec3 expect = Vec3_Normalized(Vec3_Sub(brain->EyesOf(target), muzzle));
  EXPECT_NEAR(d.x, expect.x, 1e-5f);
  EXPECT_NEAR(d.y, expect.y, 1e-5f);
  EXPECT_NEAR(d.z, expect.z, 1e-5f);
}

// A target standing in the open, 8 m and 16 m away: each shot leaves the
// muzzle, spread by the sample rifle's resting cone (0.25 degrees), and a
// shot the hit chance lets hit meets his head, while a miss passes well
// clear of it. So hits per 100 shots come out at the hit chance.
TEST_F(AIActorBrainShotsTest, AStandingTargetIsHitAsOftenAsTheHitChanceSays) {
  const Vec3 muzzle{0.25f, -1.4f, 0.3f};
  const float spread = 0.25f * 0.017453292f;
  const float headRadius = 0.12f;
  for (float chance : {50.0f, 80.0f}) {
    for (float range : {8.0f, 16.0f}) {
      TargetAt(range);
      brain->hitChance = chance;
      brain->missCooldown = 0.0f;
      const Vec3 eyes = brain->EyesOf(target);
      int hits = 0;
      for (int i = 0; i < 400; ++i) {
        Vec3 d;
        brain->GetShotDirection(muzzle, &d);
        float u = 0.0f, v = 0.0f;
        Random_PointInDisc(&u, &v, nullptr);
        Vec3_SpreadInCone(&d, d, u, v, spread);
        const Vec3 to = Vec3_Sub(eyes, muzzle);
        const float passes = Vec3_Length(Vec3_Sub(to, Vec3_Scale(d, Vec3_Dot(to, d))));
        if (passes < headRadius)
          ++hits;
        else
          EXPECT_GT(passes, 0.5f) << range;
      }
      EXPECT_NEAR(hits / 4.0f, chance, 8.0f) << "at " << range << " m";
    }
  }
}

TEST_F(AIActorBrainShotsTest, ASuppressingObjectMissWaitsForItsCooldown) {
  TargetAt(10.0f);
  brain->suppressing = 1;
  brain->objectCount = 1;
  brain->objects[0] = Vec3{1, -1, 11};
  Vec3 aim = brain->EyesOf(target);
  brain->PickMissPoint(target, Vec3{0, -1.5f, 0}, &aim);
  EXPECT_EQ(aim.x, 1.0f);
  EXPECT_EQ(aim.z, 11.0f);
  EXPECT_EQ(brain->missCooldown, 10.0f);
  // Within the cooldown no object is looked for.
  const int searches = brain->objectSearches;
  brain->Update(4.0f);
  aim = brain->EyesOf(target);
  brain->PickMissPoint(target, Vec3{0, -1.5f, 0}, &aim);
  EXPECT_EQ(brain->objectSearches, searches);
  EXPECT_NE(aim.x, 1.0f);
  brain->Update(6.5f);
  aim = brain->EyesOf(target);
  brain->PickMissPoint(target, Vec3{0, -1.5f, 0}, &aim);
  EXPECT_EQ(brain->objectSearches, searches + 1);
  EXPECT_EQ(aim.x, 1.0f);
  // A blocked ray keeps the fallback and starts no cooldown.
  brain->missCooldown = 0.0f;
  brain->reaches = false;
  aim = brain->EyesOf(target);
  brain->PickMissPoint(target, Vec3{0, -1.5f, 0}, &aim);
  EXPECT_NE(aim.x, 1.0f);
  EXPECT_EQ(brain->missCooldown, 0.0f);
}

TEST_F(AIActorBrainShotsTest, TheFallbackPassesBesideTheBody) {
  TargetAt(10.0f);
  const Vec3 muzzle{0, -1.5f, 0};
  // Prone: 0.8 m lower and at most 0.4 m aside in x and z.
  target->postureType = 1;
  const Vec3 eyes = brain->EyesOf(target);
  for (int i = 0; i < 50; ++i) {
    Vec3 aim = eyes;
    brain->PickMissPoint(target, muzzle, &aim);
    EXPECT_FLOAT_EQ(aim.y, eyes.y + 0.8f);
    EXPECT_LE(std::fabs(aim.x - eyes.x), 0.4f);
    EXPECT_LE(std::fabs(aim.z - eyes.z), 0.4f);
  }
  // Standing: 1 m from the body target point, across the line of fire, on
  // the lower half circle (y grows downward: at or below the point's
  // height means y >= its y).
  target->postureType = 2;
  const Vec3 body = brain->BodyTargetOf(target);
  const Vec3 line = Vec3_Normalized(Vec3_Sub(body, muzzle));
  for (int i = 0; i < 50; ++i) {
    Vec3 aim = eyes;
    brain->PickMissPoint(target, muzzle, &aim);
    const Vec3 off = Vec3_Sub(aim, body);
    EXPECT_NEAR(Vec3_Length(off), 1.0f, 1e-4f);
    EXPECT_NEAR(Vec3_Dot(off, line), 0.0f, 1e-4f);
  }
}

TEST_F(AIActorBrainShotsTest, ShotsAtANonCharacterAimAtItsPositionElseAlongTheAim) {
  self->aimOffset = Vec3{0, 0, 2};
  // No such entity: the character's aim direction.
  brain->targeting->currentTarget->entityId = 4242;
  Vec3 d;
  brain->GetShotDirection(Vec3{0, 0, 0}, &d);
  EXPECT_EQ(d.z, 1.0f);
  // No targeting record at all: the same.
  brain->targeting->currentTarget = nullptr;
  d = Vec3{0, 0, 0};
  brain->GetShotDirection(Vec3{0, 0, 0}, &d);
  EXPECT_EQ(d.z, 1.0f);
}

// The AI service answers the weapons' shot question only for actor brains:
// another instance (a vehicle's, a plain tree's) gets no answer, not a cast.
TEST_F(AIActorBrainShotsTest, TheServicePlacesShotsOnlyForActorBrains) {
  TargetAt(10.0f);
  Vec3 d{0, 0, 0};
  EXPECT_TRUE(AIActors_Service()->AIActorBrain_GetShotDirection(brain, Vec3{0, -1.5f, 0}, &d));
  EXPECT_NEAR(Vec3_Length(d), 1.0f, 1e-4f);
  BTInstance plain(nullptr);
  EXPECT_FALSE(plain.IsA(kAIActorBrainTypeId));
  EXPECT_FALSE(AIActors_Service()->AIActorBrain_GetShotDirection(&plain, Vec3{0, 0, 0}, &d));
  EXPECT_EQ(AIActors_Service()->AIActorBrain_GetTargetId(&plain), kEntityGuidNone);
  EXPECT_FALSE(AIActors_Service()->AIActorBrain_GetShotDirection(nullptr, Vec3{0, 0, 0}, &d));
}

TEST_F(AIActorBrainShotsTest, ASurfaceMissTakesAMarkedWallOnlyWhenItFacesTheShooter) {
  TargetAt(10.0f);
  brain->objectMissChance = 0.0f;
  brain->objectMissChanceSuppressing = 0.0f;
  brain->surfaceMissChance = 100.0f;
  const Vec3 muzzle{0, -1.5f, 0};
  struct Row {
    bool facing;
    uint16_t flags;
    bool taken;
  };
  for (const Row& r : {Row{true, 0x1000, true}, Row{false, 0x1000, false}, Row{true, 0, false}}) {
    // A wall 1 m behind the target: its first triangle's normal towards
    // the shooter (-z) or away from him.
    PhenWriterLevel level;
    level.vertices = {{-5, -5, 11}, {5, -5, 11}, {5, 5, 11}, {-5, 5, 11}};
    PhenWriterRecord w;
    if (r.facing)
      w.a = 0, w.b = 3, w.c = 2, w.d = 1;
    else
      w.a = 0, w.b = 1, w.c = 2, w.d = 3;
    w.surfaceFlags = r.flags;
    level.records.push_back(w);
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    for (int guard = 0; Chunk_Dispatch(&s, -1) && guard < 10; ++guard) {
    }
    ASSERT_EQ(WorldCollision_Get()->recordCount, 1u);
    const Vec3 eyes = brain->EyesOf(target);
    Vec3 aim = eyes;
    brain->PickMissPoint(target, muzzle, &aim);
    if (r.taken) {
      EXPECT_NEAR(aim.z, 11.0f, 1e-4f);
      EXPECT_NEAR(aim.x, eyes.x, 1e-4f);
      EXPECT_NEAR(aim.y, eyes.y, 1e-4f);
    } else {
      EXPECT_NEAR(Vec3_Length(Vec3_Sub(aim, brain->BodyTargetOf(target))), 1.0f, 1e-4f) << r.facing;
    }
    EXPECT_EQ(brain->missCooldown, 0.0f);
  }
  WorldCollision_Free();
  ChunkDispatcher_Reset();
}

}  // namespace
