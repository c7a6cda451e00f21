// The spawn scores on worlds made by hand, with a fixed seed.
#include <gtest/gtest.h>

#include <set>

#include "entity/engine_classes/nodes/start_point.h"
#include "foundation/time/random.h"
#include "game/characters/character/character.h"
#include "game/multiplayer/messages/tests/mp_messages_test_support.h"
#include "game/multiplayer/messages/spawn_choice.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"

namespace {

SpawnPoint Point(float x, float z, int32_t slot = 0, int32_t teamPlusOne = 0) {
  SpawnPoint p;
  p.position = Vec3{x, 0, z};
  p.coopSlot = slot;
  p.teamPlusOne = teamPlusOne;
  p.hasBlueprint = true;
  return p;
}
SpawnActor Enemy(Vec3 at, Vec3 facing, uint32_t id, uint32_t team = 1) {
  SpawnActor a;
  a.position = at;
  a.facing = facing;
  a.characterId = id;
  a.team = team;
  return a;
}

class SpawnChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = *Random_Global();
    Random_Seed(12345, 678);
  }
  void TearDown() override { *Random_Global() = saved; }
  Random saved;
};

TEST_F(SpawnChoiceTest, CoopPrefersTheOwnSlotUnlessSomebodyStandsThere) {
  SpawnWorld w;
  w.points = {Point(0, 0, 0), Point(10, 0, 1)};
  EXPECT_EQ(SpawnScore_Coop(w, 1, 999), 1);
  EXPECT_EQ(SpawnScore_Coop(w, 0, 999), 0);
  // Another player 0.3 m from the own point; the player's own character
  // there does not count.
  w.actors = {Enemy(Vec3{10, 0, 0.3f}, Vec3{0, 0, 1}, 7)};
  EXPECT_EQ(SpawnScore_Coop(w, 1, 999), 0);
  EXPECT_EQ(SpawnScore_Coop(w, 1, 7), 1);
  // Equal scores: the first in order.
  w.actors.clear();
  w.points = {Point(0, 0, 1), Point(5, 0, 1)};
  EXPECT_EQ(SpawnScore_Coop(w, 1, 999), 0);
  EXPECT_EQ(SpawnScore_Coop(SpawnWorld{}, 0, 999), -1);
}

TEST_F(SpawnChoiceTest, FreeForAllShortensPointsTheEnemyLooksAt) {
  SpawnWorld w;
  w.adversarial = true;
  w.points = {Point(0, 10), Point(0, -10)};
  // The enemy's lowered position is the origin; it looks along +z.
  w.actors = {Enemy(Vec3{0, 1.5f, 0}, Vec3{0, 0, 2}, 7)};
  std::vector<float> scores;
  SpawnScore_FreeForAll(w, 99, &scores);
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_NEAR(scores[0], -27.5f, 1e-3f);
  EXPECT_NEAR(scores[1], 10.0f, 1e-3f);
  // A trap by the far point costs 500 there.
  w.traps = {Vec3{0, 0, -11}};
  SpawnScore_FreeForAll(w, 99, &scores);
  EXPECT_NEAR(scores[1], -490.0f, 1e-3f);
  // The new character itself is no threat.
  w.traps.clear();
  SpawnScore_FreeForAll(w, 7, &scores);
  EXPECT_FLOAT_EQ(scores[0], 999.0f);
}

TEST_F(SpawnChoiceTest, FreeForAllPicksAmongTheSixSafestAndRepeats) {
  SpawnWorld w;
  w.adversarial = true;
  // Eight points at growing distances from the enemy behind them.
  for (int i = 0; i < 8; ++i) w.points.push_back(Point(0, float(-10 - 10 * i)));
  w.actors = {Enemy(Vec3{0, 1.5f, 0}, Vec3{0, 0, 1}, 7)};
  std::set<int32_t> picked;
  std::vector<int32_t> first;
  for (int n = 0; n < 200; ++n) {
    const int32_t i = SpawnScore_FreeForAll(w, 99);
    picked.insert(i);
    if (n < 10) first.push_back(i);
  }
  // The two nearest (indexes 0 and 1) are never taken; the six others are.
  EXPECT_EQ(picked, (std::set<int32_t>{2, 3, 4, 5, 6, 7}));
  Random_Seed(12345, 678);
  for (int n = 0; n < 10; ++n) EXPECT_EQ(SpawnScore_FreeForAll(w, 99), first[size_t(n)]);
  // Three candidates: any of the three.
  w.points.resize(3);
  picked.clear();
  for (int n = 0; n < 100; ++n) picked.insert(SpawnScore_FreeForAll(w, 99));
  EXPECT_EQ(picked, (std::set<int32_t>{0, 1, 2}));
}

TEST_F(SpawnChoiceTest, TeamSideTakesTheFirstHalfOfItsFreePointsOrNone) {
  SpawnWorld w;
  for (int i = 0; i < 8; ++i) w.points.push_back(Point(float(i * 5), 0, 0, 1));
  std::set<int32_t> picked;
  for (int n = 0; n < 200; ++n) picked.insert(SpawnScore_TeamSide(w, 0, 999, 8));
  EXPECT_EQ(picked, (std::set<int32_t>{0, 1, 2, 3, 4}));
  // A crowded point gives its place in the list to the next.
  w.actors = {Enemy(Vec3{0, 0, 0.1f}, Vec3{0, 0, 1}, 7)};
  picked.clear();
  for (int n = 0; n < 200; ++n) picked.insert(SpawnScore_TeamSide(w, 0, 999, 8));
  EXPECT_EQ(picked, (std::set<int32_t>{1, 2, 3, 4, 5}));
  // No point of the team: index 0, and no number drawn.
  const Random before = *Random_Global();
  EXPECT_EQ(SpawnScore_TeamSide(w, 2, 999, 8), 0);
  EXPECT_EQ(Random_Global()->s0, before.s0);
  EXPECT_EQ(Random_Global()->s1, before.s1);
}

TEST_F(SpawnChoiceTest, TeamScoresFriendsUpAndEnemiesDown) {
  SpawnWorld w;
  w.adversarial = true;
  w.gameType = 8;
  // Team 0's point near a friend, a point near an enemy, and team 1's.
  w.points = {Point(0, 0, 0, 1), Point(100, 0, 0, 1), Point(50, 0, 0, 2)};
  w.actors = {Enemy(Vec3{0, 0, 10}, Vec3{1, 0, 0}, 5, 0), Enemy(Vec3{100, 0, 10}, Vec3{1, 0, 0}, 6, 1)};
  std::vector<float> scores;
  // The flag types take the best point: by the friend.
  EXPECT_EQ(SpawnScore_Team(w, 0, 999, &scores), 0);
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_NEAR(scores[0], (1.0f - 10 * 0.02f) * 50.0f, 1e-3f);
  EXPECT_NEAR(scores[1], -(0.9f * 0.9f * 75.0f), 1e-3f);
  // Team 4 without the flag types: one of the (two) candidates.
  w.gameType = 4;
  std::set<int32_t> picked;
  for (int n = 0; n < 100; ++n) picked.insert(SpawnScore_Team(w, 0, 999));
  EXPECT_EQ(picked, (std::set<int32_t>{0, 1}));
  // A team-mate just spawned on a point: the draw leaves it to him (two
  // soldiers on one point stand inside each other); the player's own
  // character there does not count, and with every point taken one of
  // them still is.
  w.points = {Point(0, 0, 0, 1), Point(3, 0, 0, 1), Point(6, 0, 0, 1)};
  w.actors = {Enemy(Vec3{0, 0, 0.1f}, Vec3{0, 0, 1}, 5, 0)};
  picked.clear();
  for (int n = 0; n < 100; ++n) picked.insert(SpawnScore_Team(w, 0, 999));
  EXPECT_EQ(picked, (std::set<int32_t>{1, 2}));
  picked.clear();
  for (int n = 0; n < 100; ++n) picked.insert(SpawnScore_Team(w, 0, 5));
  EXPECT_EQ(picked, (std::set<int32_t>{0, 1, 2}));
  w.actors = {Enemy(Vec3{0, 0, 0.1f}, Vec3{0, 0, 1}, 5, 0), Enemy(Vec3{3, 0, 0.1f}, Vec3{0, 0, 1}, 6, 0),
              Enemy(Vec3{6, 0, 0.1f}, Vec3{0, 0, 1}, 7, 1)};
  picked.clear();
  for (int n = 0; n < 100; ++n) picked.insert(SpawnScore_Team(w, 0, 999));
  EXPECT_EQ(picked, (std::set<int32_t>{0, 1, 2}));
}

TEST(SpawnSortTest, StableDescending) {
  float scores[] = {1, 5, 3, 5, 1};
  int32_t idx[] = {0, 1, 2, 3, 4};
  SpawnChoice_SortDescending(scores, idx, 5);
  const int32_t want[] = {1, 3, 2, 0, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(idx[i], want[i]);
  SpawnWorld w;
  EXPECT_EQ(SpawnScore_DefaultIndex(w), -1);
  w.points = {Point(0, 0, 1), Point(1, 0, 0)};
  EXPECT_EQ(SpawnScore_DefaultIndex(w), 1);
}

}  // namespace

// The world a spawn scores is the level's: a player's character spawned in
// this frame has no body yet and counts where it was placed, so a second
// spawn of the frame sees it on its start point; a dead one and a player
// without a character count for nothing; a one-flag point's mark goes with it.
TEST_F(MpMessagesTest, GatherCountsACharacterSpawnedThisFrameAtItsOwnPlace) {
  Character* fresh = static_cast<Character*>(Character_Create(7001));
  Character* dead = static_cast<Character*>(Character_Create(7002));
  ASSERT_NE(fresh, nullptr);
  ASSERT_NE(dead, nullptr);
  fresh->SetTransform(Vec3{4, 0, -6}, Matrix3_Identity(), false);
  fresh->health = 100.0f;
  dead->health = 0.0f;
  ASSERT_EQ(Character_FindBody(fresh), nullptr) << "no body before its announcement";
  Player(1001, 7001);
  Player(1002, 7002);
  Player(1003);
  SpawnWorld w;
  SpawnWorld_Gather(&w);
  ASSERT_EQ(w.actors.size(), 1u);
  EXPECT_EQ(w.actors[0].characterId, 7001u);
  EXPECT_FLOAT_EQ(w.actors[0].position.x, 4.0f);
  EXPECT_FLOAT_EQ(w.actors[0].position.z, -6.0f);
  EXPECT_FLOAT_EQ(w.actors[0].facing.z, 1.0f);
  EXPECT_FALSE(w.actors[0].flagged23);
  // A one-flag point's mark is what the team rule leaves out.
  fresh->modeFlags |= kCharModeMarkedLive;
  SpawnWorld_Gather(&w);
  ASSERT_EQ(w.actors.size(), 1u);
  EXPECT_TRUE(w.actors[0].flagged23);
  delete fresh;
  delete dead;
}

// A co-op soldier starts as the entry and in the posture its start point's
// blueprint names; a point without a blueprint takes the level's fallback
// soldier, and a point that names none leaves the character as it is (0).
TEST_F(MpMessagesTest, GatherReadsEachStartPointsSoldier) {
  constexpr uint32_t kSoldierEntry = 0x0585A9F5u, kPosture = 0xCACDB730u;
  BlueprintWriterBlueprint points;
  points.key = 0x5000u;
  points.name = "points";
  BlueprintWriterProperty& named = points.properties.emplace_back();
  named.key = named.set.key = 0x5001u;
  named.set.entries = {AttribWriterEntry::Make(kSoldierEntry, AttribWriterValue::Hash(0x7777u)),
                       AttribWriterEntry::Make(kPosture, AttribWriterValue::Int(0))};
  BlueprintWriterProperty& bare = points.properties.emplace_back();
  bare.key = bare.set.key = 0x5002u;
  BlueprintWriterBlueprint fallback;
  fallback.key = 0xA328FE6Eu;
  fallback.name = "fallback";
  BlueprintWriterProperty& soldier = fallback.properties.emplace_back();
  soldier.key = soldier.set.key = 0x002E06D1u;
  soldier.set.entries = {AttribWriterEntry::Make(kSoldierEntry, AttribWriterValue::Hash(0x8888u))};
  ChunkBuilder chunk;
  BlueprintWriter_WriteChunk(chunk, 3, false, {points, fallback});
  ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  const uint32_t entries[3] = {0x5001u, 0x5002u, 0};
  std::vector<StartPointEntity*> made;
  for (uint32_t i = 0; i < 3; ++i) {
    auto* p = static_cast<StartPointEntity*>(StartPointEntity_Create(8700 + i));
    ASSERT_NE(p, nullptr);
    p->ownState = p->inheritedState = 1;
    p->blueprintKey = entries[i] ? points.key : 0;
    p->blueprintEntry = entries[i];
    made.push_back(p);
  }
  SpawnWorld w;
  SpawnWorld_Gather(&w);
  ASSERT_EQ(w.points.size(), 3u);
  struct Want { uint32_t entry, posture; };
  const Want want[3] = {{0x7777u, 0}, {0, 2}, {0x8888u, 2}};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(w.points[i].characterEntry, want[i].entry) << "point " << i;
    EXPECT_EQ(w.points[i].posture, want[i].posture) << "point " << i;
  }
  for (StartPointEntity* p : made) delete p;
  Blueprints_ReleaseAll();
}
