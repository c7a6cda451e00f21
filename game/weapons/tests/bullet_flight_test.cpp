// Bullet flight: one ray for owners that are not player-controlled, 50-unit
// ballistic segments with drop and cross-wind for players, the rules that
// switch wind and drop, the speed floor, the range rules, the scoped
// preview and the range finder's alternating samples. A wall across +z at
// a chosen distance stands in for the world.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/services/game_entities_plane_probes.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/characters/services/game_entities_squads.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/weapons/firing/bullet_flight.h"
#include "physics/geometry/ray_query.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

float g_wallZ = 1e9f;  // the wall's distance along +z (far away: nothing hit)

// Works like a nearest-hit test: hit->distance comes in as the limit and is lowered only by a
// closer wall, while a miss leaves the whole record untouched. The parameter t equals a distance
// only for a unit direction. From z = 100 toward a wall at 120 a level ray gives t = 20, which
// fits in a 50-unit segment; from z = 50 it gives 70 and is dropped.
void WallCast(const RayQuery& q, RayHit* hit) {
  // Rays level with the wall or going away from it leave here, which also keeps the division below
  // from dividing by zero.
  if (q.direction.z <= 0.0f) return;
  const float t = (g_wallZ - q.origin.z) / q.direction.z;
  // A negative t means the wall lies behind the origin. A wall exactly at the limit counts as not
  // reached, because the comparison includes equality.
  if (t < 0.0f || t >= hit->distance) return;
  hit->distance = t;
  hit->worldHit = 1;
  hit->normal = Vec3{0, 0, -1};
}

class BulletFlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The wall is a global shared by all these tests, so it is moved out of reach again before
    // each one.
    g_wallZ = 1e9f;
    BulletFlight_SetRayCast(&WallCast);
  }
  void TearDown() override { BulletFlight_SetRayCast(nullptr); }
};

// Default rules have no wind but leave drop on, as the last row of the wind table below shows. A
// flight with these rules is therefore not straight on their account.
BulletFlightRules NoWind() { return BulletFlightRules{}; }
// Drop is off unless asked for, so that any vertical movement in a wind test could only come from
// the wind.
BulletFlightRules Wind(Vec3 w, bool drop = false) {
  BulletFlightRules r;
  r.wind = true;
  r.windVector = w;
  r.drop = drop;
  return r;
}

// Both sources are default-built and both rule sets are equal. What separates the two flights is
// how they are stepped: one step over the whole range with a null speed, against 50-unit steps
// that carry a speed along.
TEST_F(BulletFlightTest, AnAiBulletFliesOneStraightRayAndAPlayersDropsOverEighteenSegments) {
  g_wallZ = 900.0f;
  BulletFlightSource ai;
  Vec3 at{0, 0, 0}, dir{0, 0, 1};
  RayHit hit;
  const float range = Firearm_GetMaxRange(0);
  const float d = Bullet_StepWithRules(ai, NoWind(), &at, &dir, BulletFlight_NextStep(0, range, false), nullptr, &hit);
  EXPECT_FLOAT_EQ(d, 900.0f);
  EXPECT_TRUE(hit.worldHit);
  EXPECT_FLOAT_EQ(at.z, 900.0f);
  EXPECT_FLOAT_EQ(at.y, 0.0f);  // no drop on a straight ray
  // Range is left (900 of 1000) and so is energy, so it is the hit alone that ends this shot.
  EXPECT_TRUE(BulletFlight_ShotEnds(1, false, true, 1.0f, d, range));

  g_wallZ = 1e9f;
  BulletFlightSource player;  // no ammunition definition: gravity 10
  at = Vec3{0, 0, 0};
  dir = Vec3{0, 0, 1};
  // The speed is read and written by each step, so the same variable must be carried through the
  // loop for gravity to add up.
  float speed = 300.0f, travelled = 0.0f;
  int segments = 0;
  // The lengths add up exactly: 18 x 50 = 900. They are measured along the bent path, which is why
  // z ends a little short of 900. About 3 seconds at gravity 10 give a drop near 45, and the final
  // speed agrees with it: the root of 300 x 300 + 2 x 10 x 44.86 is about 301.49.
  while (travelled < 900.0f) {
    const float step = BulletFlight_NextStep(travelled, range, true);
    EXPECT_FLOAT_EQ(step, 50.0f);
    BulletFlightRules drop;
    travelled += Bullet_StepWithRules(player, drop, &at, &dir, step, &speed, &hit);
    ++segments;
  }
  EXPECT_EQ(segments, 18);
  EXPECT_NEAR(at.y, 44.86f, 0.05f);   // lower: y points down
  EXPECT_NEAR(at.z, 898.51f, 0.05f);
  EXPECT_NEAR(speed, 301.49f, 0.05f);
  EXPECT_NEAR(at.x, 0.0f, 1e-5f);
}

// A turret (body 2, 1.2 to 2 along +z) and its gunner (body 7, 1 to 1.5,
// in front of it and overlapping it) before a body 8 at 3 and a wall at 6.
// The turret's round passes over the gunner and the turret and goes on to
// what is behind; a round of anyone else stops on the gunner. A ray that
// starts inside a box meets it at once.
void GunnerCast(const RayQuery& q, RayHit* hit) {
  struct Box { uint32_t guid; float from, to; };
  const Box boxes[] = {{7, 1.0f, 1.5f}, {2, 1.2f, 2.0f}, {8, 3.0f, 3.5f}};
  for (const Box& b : boxes) {
    const float t = b.from > q.origin.z ? b.from - q.origin.z : 0.0f;
    if (q.ignoreGuid == b.guid || q.origin.z >= b.to || t >= hit->distance) continue;
    hit->distance = t;
    hit->ownerGuid = b.guid;
  }
  // The wall is tried only if no body was met, so a body always wins over it here.
  if (!hit->ownerGuid) WallCast(q, hit);
}

TEST_F(BulletFlightTest, ATurretsRoundPassesOverItsGunner) {
  BulletFlight_SetRayCast(&GunnerCast);
  g_wallZ = 6.0f;
  struct Case { const char* name; uint32_t owner, pass; float distance; uint32_t hit; bool world; };
  const Case cases[] = {
      {"another's round stops on the gunner", 9, kEntityGuidNone, 1.0f, 7, false},
      {"the turret's round without a gunner stops on him", 2, kEntityGuidNone, 1.0f, 7, false},
      {"the turret's round goes on to the body behind", 2, 7, 3.0f, 8, false},
      {"nothing within the range but the two", 2, 7, 2.5f, 0, false},
  };
  for (const Case& c : cases) {
    BulletFlightSource src;
    src.ownerGuid = c.owner;
    src.passGuid = c.pass;
    Vec3 at{0, 0, 0}, dir{0, 0, 1};
    RayHit hit;
    // Where a hit is expected, the step of 10 is generous and the hit must shorten it. Where none
    // is expected, the step is itself the distance: 2.5 ends beyond the turret's back at 2 but
    // short of body 8 at 3.
    const float step = c.hit || c.world ? 10.0f : c.distance;
    const float d = Bullet_StepWithRules(src, NoWind(), &at, &dir, step, nullptr, &hit);
    EXPECT_NEAR(d, c.distance, 1e-4f) << c.name;
    EXPECT_EQ(hit.ownerGuid, c.hit) << c.name;
    EXPECT_EQ(hit.worldHit != 0, c.world) << c.name;
    // The position and the returned distance cover the whole way from the start, including the
    // part flown through bodies that were passed over, not just the stretch after the last of
    // them.
    EXPECT_NEAR(at.z, c.distance, 1e-4f) << c.name;
  }
}

TEST_F(BulletFlightTest, OnlyTheCrossWindActsAndTheDefinitionChoosesItsFactor) {
  BulletFlightSource noDefinition;          // factor 1, gravity 10
  // Differs from noDefinition only in the flag set below. With a definition its own wind factor
  // counts, and that is zero by default; without one a factor of 1 is used.
  BulletFlightSource windless;              // a definition without the wind property
  windless.hasAmmoDefinition = true;
  BulletFlightSource rising;                // a definition whose gravity is negative
  rising.hasAmmoDefinition = true;
  rising.windFactor = 2.0f;
  rising.gravity = -10.0f;
  struct Case {
    const char* what;
    BulletFlightSource source;
    BulletFlightRules rules;
    float driftX;  // sign of the sideways drift (0: none)
    // Positive y is down, so 1 means falling and -1 rising.
    float dropY;   // sign of the vertical change
  } cases[] = {
      {"along the path", noDefinition, Wind({0, 0, 8}), 0, 0},
      {"vertical", noDefinition, Wind({0, 8, 0}), 0, 0},
      {"across", noDefinition, Wind({8, 0, 0}), 1, 0},
      {"across, against", noDefinition, Wind({-8, 0, 0}), -1, 0},
      {"no wind property", windless, Wind({8, 0, 0}), 0, 0},
      {"factor 2, rising", rising, Wind({8, 0, 0}, true), 1, -1},
      {"no definition drops", noDefinition, BulletFlightRules{}, 0, 1},
  };
  for (const Case& c : cases) {
    Vec3 at{0, 0, 0}, dir{0, 0, 1};
    float speed = 300.0f;
    // Four segments, 200 units in all, let drift and drop grow well past the 0.01 threshold below.
    // The hit record may be null when the caller has no use for it.
    for (int i = 0; i < 4; ++i) Bullet_StepWithRules(c.source, c.rules, &at, &dir, 50.0f, &speed, nullptr);
    // Signed drift: 0 none, else its product with the expected sign is positive.
    EXPECT_NEAR(c.driftX == 0 ? at.x : 0.0f, 0.0f, 1e-5f) << c.what;
    EXPECT_GT(c.driftX == 0 ? 1.0f : at.x * c.driftX, 0.01f) << c.what;
    EXPECT_NEAR(c.dropY == 0 ? at.y : 0.0f, 0.0f, 1e-5f) << c.what;
    EXPECT_GT(c.dropY == 0 ? 1.0f : at.y * c.dropY, 0.01f) << c.what;
  }
  // Twice the factor, twice the drift.
  Vec3 a{0, 0, 0}, b{0, 0, 0}, da{0, 0, 1}, db{0, 0, 1};
  float sa = 300.0f, sb = 300.0f;
  // Copies of windless keep hasAmmoDefinition set, so the factor is the one difference between the
  // two flights.
  BulletFlightSource one = windless, two = windless;
  one.windFactor = 1.0f;
  two.windFactor = 2.0f;
  Bullet_StepWithRules(one, Wind({8, 0, 0}), &a, &da, 50.0f, &sa, nullptr);
  Bullet_StepWithRules(two, Wind({8, 0, 0}), &b, &db, 50.0f, &sb, nullptr);
  EXPECT_NEAR(b.x, 2.0f * a.x, 1e-4f);
}

TEST_F(BulletFlightTest, ASpeedOfZeroOrNotANumberFliesAtTheFloor) {
  // NaN and infinity both answer false to a plain "less than the floor" comparison, so they need
  // handling of their own. Otherwise they would spread into the position and direction, and from
  // there into every later segment.
  for (float start : {0.0f, -5.0f, NAN, INFINITY}) {
    Vec3 at{0, 0, 0}, dir{0, 0, 1};
    float speed = start;
    const float d = Bullet_StepWithRules(BulletFlightSource{}, BulletFlightRules{}, &at, &dir, 50.0f, &speed, nullptr);
    EXPECT_FLOAT_EQ(d, 50.0f) << start;
    EXPECT_TRUE(std::isfinite(speed) && speed >= 25.0f) << start;
    EXPECT_TRUE(std::isfinite(at.y) && std::isfinite(dir.y)) << start;
  }
  // The speed scales with the third argument over the second: 300 x 50 / 100 = 150. The next line
  // would give 3 and is raised to the floor of 25. A zero divisor in the last one leaves the speed
  // as it was.
  EXPECT_FLOAT_EQ(BulletFlight_SpeedAfterPass(300.0f, 100.0f, 50.0f), 150.0f);
  EXPECT_FLOAT_EQ(BulletFlight_SpeedAfterPass(300.0f, 100.0f, 1.0f), 25.0f);
  EXPECT_FLOAT_EQ(BulletFlight_SpeedAfterPass(300.0f, 0.0f, 0.0f), 300.0f);
}

TEST_F(BulletFlightTest, RangesAndTheEndOfAShot) {
  EXPECT_FLOAT_EQ(Firearm_GetMaxRange(0), 1000.0f);
  EXPECT_FLOAT_EQ(Firearm_GetMaxRange(2), 500.0f);
  // A player's last segment is cut to what is left, 1000 - 980 = 20, so the path never overshoots
  // the range. The other kind takes the whole remainder at once, 500 - 100 = 400.
  EXPECT_FLOAT_EQ(BulletFlight_NextStep(980.0f, 1000.0f, true), 20.0f);
  EXPECT_FLOAT_EQ(BulletFlight_NextStep(100.0f, 500.0f, false), 400.0f);
  // Each row that ends the shot has exactly one reason to do so, so a broken rule shows up in its
  // own row. Reaching the range exactly already counts as the end.
  struct Case {
    uint32_t points;
    bool player, hit;
    float energy, travelled;
    bool ends;
  } cases[] = {
      {20, true, false, 1, 10, true},    // the path is full
      {3, true, true, 1, 10, false},     // a player's bullet flies on after a hit it passes
      {3, false, true, 1, 10, true},     // any other stops at its hit
      {3, true, false, 0, 10, true},     // spent
      {3, true, false, 1, 1000, true},   // its range, along the segments
      {3, true, false, 1, kEntityGuidNone, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BulletFlight_ShotEnds(c.points, c.player, c.hit, c.energy, c.travelled, 1000.0f), c.ends)
        << c.points << c.player << c.hit << c.energy << c.travelled;
}

TEST_F(BulletFlightTest, ThePreviewEndsAtItsHitAndTheRangeFinderAlternates) {
  g_wallZ = 120.0f;
  TrajectoryPreview p = BulletFlight_Preview(BulletFlightSource{}, Vec3{0, 0, 0}, Vec3{0, 0, 1}, 300.0f, 1000.0f);
  EXPECT_TRUE(p.hit);
  // The sum adds up the segments, here 50 + 50 + 20, with the last one shortened by the wall. It
  // follows the curved path, hence the tolerance.
  EXPECT_NEAR(p.sum, 120.0f, 0.01f);
  EXPECT_NEAR(p.point.z, 120.0f, 0.01f);
  g_wallZ = 1e9f;
  p = BulletFlight_Preview(BulletFlightSource{}, Vec3{0, 0, 0}, Vec3{0, 0, 1}, 300.0f, 1000.0f);
  EXPECT_FALSE(p.hit);
  EXPECT_FLOAT_EQ(p.sum, 1000.0f);
  // With no range there is nothing to fly: no hit and a sum of zero, which the range finder below
  // treats as having no preview.
  p = BulletFlight_Preview(BulletFlightSource{}, Vec3{0, 0, 0}, Vec3{0, 0, 1}, 300.0f, 0.0f);
  EXPECT_FALSE(p.hit);
  EXPECT_FLOAT_EQ(p.sum, 0.0f);

  g_wallZ = 130.0f;
  RangeFinderTurn turn;
  turn.interval = 0.5f;
  float sample = 0.0f;
  const Vec3 eye{0, 0, 0}, ahead{0, 0, 1};
  ASSERT_TRUE(BulletFlight_RangeSample(&turn, 3, 1.0f, 150.0f, 1000.0f, kEntityGuidNone, eye, ahead, &sample));
  EXPECT_FLOAT_EQ(sample, 150.0f);  // the ballistic distance
  ASSERT_TRUE(BulletFlight_RangeSample(&turn, 3, 1.0f, 150.0f, 1000.0f, kEntityGuidNone, eye, ahead, &sample));
  EXPECT_FLOAT_EQ(sample, 130.0f);  // then the straight one
  // The caller has to record the sample time. Both samples above were taken at time 1.0 and the
  // second was not refused, so the call does not store it. From here 1.2 is too early, as only 0.2
  // of the 0.5 interval has passed.
  turn.lastSampleTime = 1.0f;
  EXPECT_FALSE(BulletFlight_RangeSample(&turn, 3, 1.2f, 150.0f, 1000.0f, kEntityGuidNone, eye, ahead, &sample));
  EXPECT_EQ(turn.toggle, 0);  // not its turn yet: the toggle stays
  // The turn is due and belongs to the ballistic distance, but that is 0, so no sample comes out.
  // The toggle still moves on, so a missing preview cannot block the straight sample that follows.
  EXPECT_FALSE(BulletFlight_RangeSample(&turn, 3, 2.0f, 0.0f, 1000.0f, 999, eye, ahead, &sample));  // no preview
  EXPECT_EQ(turn.toggle, 1);
  EXPECT_FALSE(BulletFlight_RangeSample(&turn, 1, 3.0f, 150.0f, 1000.0f, 999, eye, ahead, &sample));  // not aiming
  // Puts the toggle back on the ballistic turn, so that the 130 below can only come from the
  // aiming mode and not from the alternation.
  turn.toggle = 0;
  ASSERT_TRUE(BulletFlight_RangeSample(&turn, 4, 3.0f, 150.0f, 1000.0f, kEntityGuidNone, eye, ahead, &sample));
  EXPECT_FLOAT_EQ(sample, 130.0f);  // the other aiming mode always casts
}

// ---- the rules from the settings, the game kind and the difficulty

constexpr uint32_t kDifficulties = 0x7001u;
constexpr uint32_t kWindOn = 0x10u, kWindOff = 0x11u;

struct RulesSettings : GameMultiplayerAnswers {
  int32_t windStrength = -1;
  bool drop = true;
  const AttribSet* difficulty = nullptr;
  const AttribSet* Difficulty_GetWeaponBlueprint() override { return difficulty; }
  int32_t ServerSettings_WindStrength() override { return windStrength; }
  bool ServerSettings_BulletDrop() override { return drop; }
};
struct WindAffector : GameEntitiesAreas {
  // Gives a fixed, recognisable wind, so the check on windVector.x shows that the rules took their
  // vector from this service.
  bool WindAffector_Current(Vec3* wind) override {
    *wind = Vec3{3, 0, 0};
    return true;
  }
};

TEST(BulletFlightRules, WindStrengthDifficultyAndTheGameKindSwitchWindAndDrop) {
  BlueprintWriterBlueprint bp;
  bp.key = kDifficulties;
  // The first property stays without entries and the second sets both switches to false. The table
  // thus shows that an absent entry means wind and gravity are modelled.
  BlueprintWriterProperty on, off;
  on.key = on.set.key = kWindOn;
  off.key = off.set.key = kWindOff;
  off.set.entries = {AttribWriterEntry::Make(kDifficultyModelWind, AttribWriterValue::Bool(false)),
                     AttribWriterEntry::Make(kDifficultyModelGravity, AttribWriterValue::Bool(false))};
  bp.properties = {on, off};
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {bp});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  RulesSettings settings;
  GameMultiplayerAnswers_Install(&settings);
  WindAffector wind;
  GameEntitiesAreas_Install(&wind);
  const AttribSet* modelled = Blueprint_FindProperty(kDifficulties, kWindOn);
  const AttribSet* unmodelled = Blueprint_FindProperty(kDifficulties, kWindOff);
  ASSERT_TRUE(modelled && unmodelled);
  // Wind needs a non-zero strength and a difficulty that models it, except in the adversarial
  // network game, where the difficulty is not asked. Drop needs the server's setting and is
  // refused only by a difficulty that turns gravity off; with no difficulty at all it stays on.
  struct Case {
    const char* what;
    int32_t strength;
    bool bulletDrop, singlePlayer, adversarial;
    const AttribSet* difficulty;
    bool wind, drop;
  } cases[] = {
      {"the level's wind, modelled", -1, true, true, false, modelled, true, true},
      {"wind strength 0 even in single player", 0, true, true, false, modelled, false, true},
      {"no difficulty blueprint", -1, true, true, false, nullptr, false, true},
      {"difficulty without wind or gravity", -1, true, true, false, unmodelled, false, false},
      {"an adversarial network game always has wind", 2, true, false, true, unmodelled, true, false},
      {"bullet drop off", -1, false, true, false, modelled, true, false},
  };
  for (const Case& c : cases) {
    settings.windStrength = c.strength;
    settings.drop = c.bulletDrop;
    settings.difficulty = c.difficulty;
    GameType_SetSinglePlayer(c.singlePlayer);
    GameType_ApplyFlags(c.adversarial ? 4 : 0);
    const BulletFlightRules r = BulletFlight_CurrentRules();
    EXPECT_EQ(r.wind, c.wind) << c.what;
    EXPECT_EQ(r.drop, c.drop) << c.what;
    // The vector is checked only when wind is on; without wind its content is left open.
    if (r.wind) {
      EXPECT_FLOAT_EQ(r.windVector.x, 3.0f) << c.what;
    }
  }
  GameType_Reset();
  GameEntitiesPlaneProbes_Install(nullptr);
  GameEntitiesGhosts_Install(nullptr);
  GameEntitiesPlayerInfo_Install(nullptr);
  GameEntitiesPlayerTeams_Install(nullptr);
  GameEntitiesNetPlayers_Install(nullptr);
  GameEntitiesContacts_Install(nullptr);
  GameEntitiesDamage_Install(nullptr);
  GameEntitiesPhysObjects_Install(nullptr);
  GameEntitiesPickups_Install(nullptr);
  GameEntitiesTraps_Install(nullptr);
  GameEntitiesAreas_Install(nullptr);
  GameEntitiesAirlocks_Install(nullptr);
  GameEntitiesTriggers_Install(nullptr);
  GameEntitiesSquads_Install(nullptr);
  // The installed settings object lives on this test's stack and still holds a pointer to a loaded
  // property set, so it is taken out before the blueprints are released and before the test
  // returns.
  GameMultiplayerAnswers_Install(nullptr);
  Blueprints_ReleaseAll();
}

}  // namespace
