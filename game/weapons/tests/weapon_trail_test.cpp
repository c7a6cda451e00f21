// The bullet-trail pool: the server setting, the oldest trail given up when
// all 100 run, one or two slots per shot, the adversarial travel and the
// wait of the part after a ricochet.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "foundation/spatial/spline.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/firing/bullet_trail.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"

namespace {

// Effects stay alive until a test ends them; every spawn, path, placement
// and queued command is kept.
struct TrailPoolEffects : RenderEffectsAnswers {
  uint32_t nextId = 100;
  std::set<uint32_t> alive;
  std::vector<uint32_t> templates, pathed;
  std::vector<Vec3> spawnedAt, placedAt;
  std::vector<std::pair<uint32_t, uint32_t>> commands;  // id, command
  uint32_t Spawn(const Vec3& p, const Matrix3&, uint32_t templateId, uint32_t, uint32_t) override {
    templates.push_back(templateId);
    spawnedAt.push_back(p);
    alive.insert(nextId);
    return nextId++;
  }
  bool FindEffect(uint32_t id) override { return alive.count(id) != 0; }
  void SetEffectPath(uint32_t id, const Spline*) override { pathed.push_back(id); }
  void SetEffectPosition(uint32_t, const Vec3& p) override { placedAt.push_back(p); }
  bool QueueCommand(uint32_t id, uint32_t command) override {
    commands.push_back({id, command});
    return true;
  }
};
struct TrailPoolSetting : GameMultiplayerAnswers {
  bool on = true;
  bool ServerSettings_BulletTrails() override { return on; }
};

class BulletTrailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderEffectsAnswers_Install(&effects);
    GameMultiplayerAnswers_Install(&setting);
    GameType_ApplyFlags(3);  // co-operative
    BulletTrails_Init();
  }
  void TearDown() override {
    GameType_ApplyFlags(3);
    BulletTrails_Init();
    GameMultiplayerAnswers_Install(nullptr);
    RenderEffectsAnswers_Install(nullptr);
  }
  // A straight shot along x through points 0, 10, 20 ..., ricocheting at
  // point `ricochet` (the count: none).
  static ShotTrace Shot(uint32_t points, uint32_t ricochet, float speed = 100.0f) {
    ShotTrace t;
    t.count = points;
    t.trailCode = ricochet;
    for (uint32_t i = 0; i < points; ++i) t.points[i][0] = float(i * 10);
    t.direction[0] = 1.0f;
    t.trailEffect = 5;
    t.trailEffect2 = 9;
    t.speed = speed;
    return t;
  }
  uint32_t SlotsInUse() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < kBulletTrailSlots; ++i) n += BulletTrails_Slot(i).effectId != 0;
    return n;
  }
  TrailPoolEffects effects;
  TrailPoolSetting setting;
};

TEST_F(BulletTrailsTest, OffTakesNoSlotAndARicochetTakesTwo) {
  setting.on = false;
  EXPECT_EQ(BulletTrail_Spawn(Shot(3, 3)), 0u);
  EXPECT_EQ(SlotsInUse(), 0u);
  setting.on = true;
  EXPECT_EQ(BulletTrail_Spawn(Shot(3, 3)), 1u);
  EXPECT_EQ(SlotsInUse(), 1u);
  EXPECT_EQ(BulletTrail_Spawn(Shot(4, 1)), 2u);
  EXPECT_EQ(SlotsInUse(), 3u);
  // The second part starts at the ricochet point with its own template;
  // outside adversarial games every part lies on its whole path.
  EXPECT_EQ(effects.templates, (std::vector<uint32_t>{5, 5, 9}));
  EXPECT_FLOAT_EQ(effects.spawnedAt[2].x, 10.0f);
  EXPECT_EQ(effects.pathed.size(), 3u);
  EXPECT_NEAR(Spline_TotalLength(BulletTrails_Slot(1).spline), 10.0f, 1e-3f) << "muzzle to the ricochet";
  EXPECT_NEAR(Spline_TotalLength(BulletTrails_Slot(2).spline), 20.0f, 1e-3f) << "the ricochet point on";
}

TEST_F(BulletTrailsTest, TheTrailAfterAllHundredReplacesTheOldest) {
  for (uint32_t i = 0; i < kBulletTrailSlots; ++i) {
    BulletTrail_Spawn(Shot(2, 2));
    BulletTrails_Update(0.01f, 0.01f);  // the earlier trails are older
  }
  ASSERT_EQ(SlotsInUse(), kBulletTrailSlots);
  const uint32_t oldestId = BulletTrails_Slot(0).effectId;
  EXPECT_EQ(BulletTrail_Spawn(Shot(2, 2)), 1u);
  ASSERT_EQ(effects.commands.size(), 1u);
  EXPECT_EQ(effects.commands[0], (std::pair<uint32_t, uint32_t>{oldestId, 4u})) << "told to stop";
  EXPECT_NE(BulletTrails_Slot(0).effectId, oldestId);
  EXPECT_FLOAT_EQ(BulletTrails_Slot(0).elapsed, 0.0f);
  // An effect that ended frees its slot for the next trail.
  effects.alive.erase(BulletTrails_Slot(5).effectId);
  effects.commands.clear();
  BulletTrail_Spawn(Shot(2, 2));
  EXPECT_TRUE(effects.commands.empty());
  EXPECT_EQ(BulletTrails_Slot(5).effectId, effects.nextId - 1);
}

TEST_F(BulletTrailsTest, InAdversarialGamesThePartAfterARicochetWaitsForTheBullet) {
  GameType_ApplyFlags(4);
  // 10 units to the ricochet at 100 units a second: 0.1 s.
  EXPECT_EQ(BulletTrail_Spawn(Shot(4, 1)), 2u);
  EXPECT_EQ(effects.templates, (std::vector<uint32_t>{5})) << "the second part waits";
  EXPECT_TRUE(effects.pathed.empty()) << "adversarial trails travel without a path";
  EXPECT_NEAR(BulletTrails_Slot(1).elapsed, -0.1f, 1e-5f);
  BulletTrails_Update(0.06f, 0.0f);  // paused: the wait does not run
  EXPECT_EQ(effects.templates.size(), 1u);
  ASSERT_FALSE(effects.placedAt.empty());
  EXPECT_NEAR(effects.placedAt.back().x, 6.0f, 1e-3f) << "the first part travels at the muzzle velocity";
  BulletTrails_Update(0.06f, 0.06f);
  EXPECT_EQ(effects.templates.size(), 1u);
  BulletTrails_Update(0.06f, 0.06f);
  ASSERT_EQ(effects.templates, (std::vector<uint32_t>{5, 9}));
  EXPECT_FLOAT_EQ(effects.spawnedAt[1].x, 10.0f);
  EXPECT_NEAR(effects.placedAt.back().x, 12.0f, 0.1f) << "placed where the bullet is by now";
  // The first part reached its end on the way: it is ended once.
  BulletTrails_Update(0.06f, 0.06f);
  uint32_t ends = 0;
  for (const auto& c : effects.commands) ends += c.first == BulletTrails_Slot(0).effectId && c.second == 2;
  EXPECT_GE(ends, 1u);
}

TEST_F(BulletTrailsTest, WithEverySlotWaitingNothingIsSpawned) {
  GameType_ApplyFlags(4);
  for (uint32_t i = 0; i < kBulletTrailSlots / 2; ++i) BulletTrail_Spawn(Shot(4, 1, 1.0f));
  // The first parts end, their second parts keep waiting 10 s.
  effects.alive.clear();
  BulletTrails_ReleaseFinished();
  for (uint32_t i = 0; i < kBulletTrailSlots / 2; ++i) BulletTrail_Spawn(Shot(4, 1, 1.0f));
  effects.alive.clear();
  BulletTrails_ReleaseFinished();
  ASSERT_EQ(SlotsInUse(), kBulletTrailSlots);
  EXPECT_EQ(BulletTrails_FindSlot(), -1);
  const size_t spawned = effects.templates.size();
  effects.commands.clear();
  EXPECT_EQ(BulletTrail_Spawn(Shot(3, 3)), 0u);
  EXPECT_EQ(effects.templates.size(), spawned);
  EXPECT_TRUE(effects.commands.empty());
}

}  // namespace
