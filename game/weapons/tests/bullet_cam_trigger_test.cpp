// The bullet camera's trigger on a player's shot: the candidate kept at a
// kill of a body with a rule key, the rules' shortest distance, the bodies
// scoring around it, the player manager's verdict, the key replaced by the
// victim's for the kill count, the start's arguments and the HUD's values;
// and what else decides a kill: weak spots, a tank's hatch, armour, and
// the statistics of a scoped kill.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/flow/services/damage_record.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "foundation/text/name_hash.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/damage/bullet_path.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/firing/bullet_damage.h"
#include "game/weapons/firing/bullet_flight.h"
#include "physics/geometry/ray_query.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/player_seams.h"

namespace bullet_cam_trigger_test {

constexpr uint32_t kVictim = 7200, kShooter = 7100;
// kRules is the key BulletCamKey gives for every body. kOneKillRules is just named as a
// replacement in the victim's blueprint; LoadRules writes no rule set under it.
constexpr uint32_t kRules = 0x0B0C0001u, kVictimBlueprint = 0x0B0C0002u, kOneKillRules = 0x0B0C0003u;

// Bodies down +z, each half a unit thick; a second one 5 units behind
// the first when asked (the bullet passes through the first).
bool g_secondBody = false;
// The part id every hit reports. WeakSpot compares it with weakPart, and the hatch test sets it to
// kTankHatchPart.
int32_t g_subPart = -1;
constexpr uint32_t kSecondVictim = 7201;
// Keeps a body only if it is nearer than the distance already in hit, so the caller's starting
// distance acts as the ray's limit. From z 0 the first body gives t = 120 and the second, at 125,
// is then turned down.
void TriggerCast(const RayQuery& q, RayHit* hit) {
  const struct {
    float z;
    uint32_t guid;
  } bodies[2] = {{120.0f, kVictim}, {125.0f, kSecondVictim}};
  for (uint32_t i = 0; i < (g_secondBody ? 2u : 1u); ++i) {
    // Rays that do not go forward are dropped first, which also keeps the division below from a
    // zero. A ray that starts at or beyond a body's plane misses it, so one continuing from 120.5
    // finds the second body at t = 4.5.
    if (!(q.direction.z > 0.0f) || q.origin.z >= bodies[i].z || q.ignoreGuid == bodies[i].guid) continue;
    const float t = (bodies[i].z - q.origin.z) / q.direction.z;
    if (t >= hit->distance) continue;
    hit->distance = t;
    hit->ownerGuid = bodies[i].guid;
    hit->worldHit = 0;
    hit->normal = Vec3{0, 0, -1};
    hit->materialFlags = 1;  // passed through
    hit->subObjectId = g_subPart;
  }
}

// Characters: each with a hit-part record (one entry, leaving half a unit
// on), killed by the server's one-shot kills.
class TriggerTargets : public BulletTargets {
 public:
  TriggerTargets() {
    for (int i = 0; i < 2; ++i) {
      records[i].firstEntry = &entry;
      records[i].exitPoint[2] = i == 0 ? 120.5f : 125.5f;
    }
  }
  // With vehicles set, no body has a hit-part record, so hits take the path for things that are
  // not characters.
  const HitPartRecord* HitPartRecordOf(uint32_t guid) override {
    if (vehicles) return nullptr;
    return guid == kVictim ? &records[0] : guid == kSecondVictim ? &records[1] : nullptr;
  }
  bool vehicles = false;  // the bodies are no characters
  bool Kill(uint32_t) override { return true; }
  HitPartRecord records[2];
  // One entry for every set of targets: a fresh set assigned over the
  // fixture's keeps its records pointing at live memory.
  static inline BulletHitEntry entry;
  // A constant: no shot wears it down, so each Fire meets a body with the full 40, and a test can
  // fire several times at the same victim.
  float Health(uint32_t) override { return 40.0f; }
  float Score(uint32_t) override { return 10.0f; }
  uint32_t BulletCamKey(uint32_t) override { return kRules; }
  // Only the first victim has a blueprint, so only it can name a one-kill replacement key. The
  // lookup relies on LoadRules having loaded the chunk.
  const AttribSet* Blueprint(uint32_t guid) override {
    return guid == kVictim ? Blueprint_FindProperty(kVictimBlueprint, kVictimBlueprint) : nullptr;
  }
  // Gives the far side of the body, 120.5 for the first, not the plane at 120 where the ray meets
  // it. The tests use that difference to tell which point was kept.
  bool Position(uint32_t guid, Vec3* out) override {
    *out = Vec3{0, 0, guid == kVictim ? 120.5f : 125.5f};
    return true;
  }
  // The point is written even when the answer is false; hasRayHit decides whether it counts.
  bool LastRayHit(uint32_t, Vec3* out) override {
    *out = rayHit;
    return hasRayHit;
  }
  bool SweepHits(uint32_t, const Vec3&) override { return sweepHits; }
  float ArmourScale(uint32_t, uint32_t) override { return armour; }
  bool WeakSpot(uint32_t, int32_t subPart) override { return subPart == weakPart; }
  bool IsTank(uint32_t) override { return tank; }
  bool IsVehicle(uint32_t) override { return vehicle; }
  bool vehicle = false;
  // Shares the flag with IsTank, so a tank in these tests is always an intact one.
  bool TankIntact(uint32_t) override { return tank; }
  int32_t MovementLevel(uint32_t) override { return movement; }
  uint32_t PlayerId(uint32_t) override { return 1003; }
  bool ControlQueryB(uint32_t) override { return true; }
  bool CountsForMode(uint32_t) override { return countsForMode; }
  bool countsForMode = false;
  // The return value says whether there is a block at all; the threshold is written in either
  // case.
  bool ContainerBlockThreshold(uint32_t, int32_t, float* out) override {
    *out = blockThreshold;
    return container;
  }
  bool container = false;
  float blockThreshold = 0.0f;
  float armour = 1.0f;
  // Differs from g_subPart's default of -1, so no hit is a weak spot until a test sets both to the
  // same part.
  int32_t weakPart = -2;
  bool tank = false;
  int32_t movement = 0;
  // Reports characters only, and keeps the radius and the ignored body so a test can check that
  // they came from the rules and the candidate.
  void CountNearby(const Vec3&, float radius, uint32_t ignore, bool, uint32_t* characters, uint32_t* vehicles,
                   float* sum) override {
    askedRadius = radius;
    askedIgnore = ignore;
    *characters = nearbyCharacters;
    *vehicles = 0;
    *sum = nearbySum;
  }
  Vec3 rayHit{0, 0, 0};
  bool hasRayHit = false, sweepHits = false;
  uint32_t nearbyCharacters = 0;
  float nearbySum = 0.0f;
  float askedRadius = -1.0f;
  uint32_t askedIgnore = 0;
};

class TriggerRules : public GameMultiplayerAnswers {
 public:
  // Records the question before answering, so a test can tell a shot that was refused here from
  // one that never got this far.
  bool PlayerManager_ShouldStartBulletCam(uint32_t, float score, uint32_t target, bool flag) override {
    asked.push_back({score, target, flag});
    return allow;
  }
  bool ServerSettings_BulletCam() override { return bulletCam; }
  bool ServerSettings_OneShotKills() override { return true; }
  void Mode_RaiseKillCount() override { ++modeKills; }
  // A single raised kill is enough, so modeKills must be back at 0 before a shot that is to be
  // counted afresh.
  bool Mode_KillCountReached() override { return modeKills >= 1; }
  int32_t modeKills = 0;
  float PlayerManager_BulletCamRamp() override { return ramp; }
  bool PlayerManager_StartBulletCam(uint32_t, uint32_t sourceBody, const BulletPathEvent* path, uint32_t count,
                                    uint32_t shooterId, uint32_t shotTag, uint32_t ruleKey, float score,
                                    bool shared) override {
    // The braces fill Start in the order its fields are declared; a new field placed before shared
    // would shift the values.
    Start s{sourceBody, count, shooterId, shotTag, ruleKey, score, shared};
    // Entry 0 is skipped, as in FirstEntityEntry. One entry with both the target bit and its
    // detail is enough to mark the start, and later entries cannot clear it.
    for (uint32_t i = 1; i < count; ++i)
      s.targetMarked = s.targetMarked || ((path[i].flags & kBulletPathTargetBit) && path[i].detail);
    started.push_back(s);
    return true;
  }
  struct Ask {
    float score;
    uint32_t target;
    bool flag;
  };
  struct Start {
    uint32_t sourceBody, count, shooterId, shotTag, ruleKey;
    float score;
    bool shared;
    bool targetMarked = false;
  };
  std::vector<Ask> asked;
  std::vector<Start> started;
  bool allow = true, bulletCam = true;
  float ramp = 1.0f;
};

// One object serves both player interfaces, so SetUp installs it twice.
class TriggerPlayer : public GamePlayerManager, public GamePlayerLocal {
 public:
  bool LocalPlayerManagerExists() override { return true; }
  // Differs from kShooter, so the HUD check on shownPlayer proves that this id was used and not
  // the shooter's guid.
  uint32_t LocalPlayerEntityId() override { return 1000; }
};

class TriggerHud : public HudAnswers {
 public:
  void LastShot_SetHit(int32_t kind, float, float) override { kinds.push_back(kind); }
  void LastShot_SetKillCount(uint32_t kills) override { killCount = int32_t(kills); }
  // Fills in the tagger whether or not the body is tagged; the return value is what counts.
  bool TagTable_Find(uint32_t, uint8_t* flag, uint32_t* tagger) override {
    *flag = 0;
    *tagger = 1004;
    return tagged;
  }
  void LastShot_SetVictim(uint32_t playerId, uint32_t tagger) override {
    victimPlayer = playerId;
    victimTagger = tagger;
  }
  // A negative age means that no marker is shown.
  bool Marker_ShownAge(uint32_t, float* age) override {
    *age = markerAge;
    return markerAge >= 0.0f;
  }
  void LastShot_SetVehicleVictim() override { ++vehicleVictims; }
  int32_t vehicleVictims = 0;
  bool tagged = false;
  uint32_t victimPlayer = 0, victimTagger = 0;
  float markerAge = -1.0f;
  void LastShot_SetShot(uint32_t playerId, uint32_t, float score) override {
    shownPlayer = playerId;
    shownScore = score;
  }
  std::vector<int32_t> kinds;
  // -1 can't come from a real count, so it shows that the HUD was never told.
  int32_t killCount = -1;
  uint32_t shownPlayer = 0;
  float shownScore = -1.0f;
};

// The first entity entry of the path (the count when none).
uint32_t FirstEntityEntry(const BulletShot& shot) {
  uint32_t i = 1;
  while (i < shot.count && BulletPathEvent_Kind(shot.path[i]) != kBulletPathEntityEntry) ++i;
  // A result equal to count is one past the last entry and must not be used as an index.
  return i;
}

AttribWriterEntry FloatEntry(uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); }

class BulletCamTriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BulletFlight_SetRayCast(&TriggerCast);
    BulletTargets_Install(&targets);
    GameMultiplayerAnswers_Install(&rules);
    GamePlayerManager_Install(&player);
    GamePlayerLocal_Install(&player);
    HudAnswers_Install(&hud);
    // From here on the shooter meets every condition for the camera: player-controlled, scoped,
    // local and weapon class 0. Tests switch off one at a time.
    s.ownerGuid = s.ownerId = s.sourceBody = kShooter;
    s.playerControlled = s.scoped = s.bulletCamEnabled = s.localPlayer = true;
    s.weaponClass = 0;
    s.damage = 50.0f;
    s.penetration = 200.0f;
    s.muzzleVelocity = 300.0f;
    // Needs more than 16 bits: cut to 16 it would read 0x0203, and the check on the started
    // camera's tag would fail.
    s.shotTag = 0x10203u;
  }
  // The services hold pointers to the fixture's members, so they are cleared before the members
  // go. g_secondBody and g_subPart outlive the fixture and would carry over into the next test.
  void TearDown() override {
    BulletFlight_SetRayCast(nullptr);
    g_secondBody = false;
    g_subPart = -1;
    BulletTargets_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
    PlayerSeams_Reset();
    HudAnswers_Install(nullptr);
    Blueprints_ReleaseAll();
  }
  // The rule set (its shortest distance, radius, flags) and the victim's
  // blueprint naming the one-kill replacement when asked.
  void LoadRules(float minDistance, float checkRadius = 0.0f, bool needsNearby = false, bool replaceOneKill = false) {
    BlueprintWriterBlueprint cam;
    cam.key = kBulletCamRuleClass;
    // r refers into the vector, so adding another property while it is in use could leave it
    // dangling.
    BlueprintWriterProperty& r = cam.properties.emplace_back();
    r.key = r.set.key = kRules;
    r.set.entries = {FloatEntry(kBulletCamShotMinDistance, minDistance), FloatEntry(kBulletCamCheckRadius, checkRadius),
                     AttribWriterEntry::Make(kBulletCamNeedsNearbyKills, AttribWriterValue::Bool(needsNearby))};
    BlueprintWriterBlueprint victim;
    victim.key = kVictimBlueprint;
    BlueprintWriterProperty& v = victim.properties.emplace_back();
    // Blueprint and property share one key, which is why TriggerTargets::Blueprint passes
    // kVictimBlueprint twice.
    v.key = v.set.key = kVictimBlueprint;
    // Without the replacement the victim's set stays empty, and the rule key has nothing to be
    // replaced by.
    if (replaceOneKill)
      v.set.entries = {AttribWriterEntry::Make(kBulletCamKillKeys[0], AttribWriterValue::Hash(kOneKillRules))};
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {cam, victim});
    // ASSERT_TRUE returns from this function only, so after a failed load the test itself still
    // runs on.
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* rd) { return Blueprint_HandleChunk(h, rd); }));
  }
  // The shot starts at the origin along +z, so a body's z is also its distance. The 123 is the
  // score that the HUD is later expected to show. The result says whether the camera started; many
  // tests ignore it and read the recorders.
  bool Fire(BulletShot* shot) {
    Bullet_Simulate(s, Vec3{0, 0, 0}, Vec3{0, 0, 1}, shot);
    return BulletShot_DecideBulletCam(s, shot, 123.0f);
  }
  TriggerTargets targets;
  TriggerRules rules;
  TriggerPlayer player;
  TriggerHud hud;
  BulletShooter s;
};

TEST_F(BulletCamTriggerTest, AScopedRifleKillBeyondTheShortestDistanceStartsTheBulletCamera) {
  LoadRules(100.0f);
  BulletShot shot;
  EXPECT_TRUE(Fire(&shot));
  const uint32_t at = FirstEntityEntry(shot);
  // The path is indexed with this value next, so a shot without an entity entry has to stop the
  // test here.
  ASSERT_LT(at, shot.count);
  const BulletPathEvent& hit = shot.path[at];
  EXPECT_TRUE(hit.flags & kBulletPathTargetBit);
  ASSERT_NE(hit.detail, nullptr) << "the candidate's entry keeps the hit in detail";
  EXPECT_FLOAT_EQ(hit.detail->point[2], 120.5f) << "the ray met the body at its position: that point";
  EXPECT_EQ(shot.candidateGuid, kVictim);
  // With a single kill, this is the shortest distance from the rules, not the 120 to the body.
  EXPECT_FLOAT_EQ(shot.candidateBest, 100.0f);
  ASSERT_EQ(rules.asked.size(), 1u);
  EXPECT_EQ(rules.asked[0].target, kVictim);
  EXPECT_FALSE(rules.asked[0].flag);
  // 10 x the distance factor at 120 (28) x the multi-kill term 1.
  EXPECT_NEAR(rules.asked[0].score, 280.0f, 0.1f);
  ASSERT_EQ(rules.started.size(), 1u);
  const TriggerRules::Start& st = rules.started[0];
  EXPECT_EQ(st.ruleKey, kRules);
  EXPECT_EQ(st.shooterId, kShooter);
  EXPECT_EQ(st.sourceBody, kShooter);
  EXPECT_EQ(st.shotTag, 0x10203u) << "the whole tag, not the records' 16 bits";
  EXPECT_EQ(st.count, shot.count);
  EXPECT_TRUE(st.targetMarked);
  EXPECT_FALSE(st.shared);
  // The HUD: the kill and its shot shown with the score as scored (the
  // HUD rounds it to the step once).
  EXPECT_EQ(hud.kinds, std::vector<int32_t>{-1});
  EXPECT_EQ(hud.killCount, 1);
  EXPECT_EQ(hud.shownPlayer, 1000u) << "the local player's id";
  EXPECT_NEAR(hud.shownScore, 123.0f, 0.5f);
}

// Each row breaks one condition. The first six are stopped before the manager is asked; the last
// three are asked about and still don't start, which is what the asked column separates.
TEST_F(BulletCamTriggerTest, NoStartOutsideItsConditions) {
  struct Row {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so a row can change only the
    // three objects it is handed.
    void (*change)(BulletShooter*, TriggerRules*, TriggerTargets*);
    float minDistance;
    bool asked;
  } rows[] = {
      {"bullet camera off", [](BulletShooter* s, TriggerRules*, TriggerTargets*) { s->bulletCamEnabled = false; },
       100.0f, false},
      {"not scoped", [](BulletShooter* s, TriggerRules*, TriggerTargets*) { s->scoped = false; }, 100.0f, false},
      {"a pistol", [](BulletShooter* s, TriggerRules*, TriggerTargets*) { s->weaponClass = 1; }, 100.0f, false},
      {"an AI's shot", [](BulletShooter* s, TriggerRules*, TriggerTargets*) { s->playerControlled = false; }, 100.0f,
       false},
      {"too close", [](BulletShooter*, TriggerRules*, TriggerTargets*) {}, 130.0f, false},
      {"a body not seen", [](BulletShooter*, TriggerRules*, TriggerTargets* t) {
         // The ray met something 0.3 to the side of the body's position and the sweep finds
         // nothing, so the body counts as not seen. The next test has the same point with a sweep
         // that hits.
         t->hasRayHit = true;
         t->rayHit = Vec3{0.3f, 0, 120.0f};
       }, 100.0f, false},
      {"the manager says no", [](BulletShooter*, TriggerRules* r, TriggerTargets*) { r->allow = false; }, 100.0f,
       true},
      {"server setting off", [](BulletShooter*, TriggerRules* r, TriggerTargets*) { r->bulletCam = false; }, 100.0f,
       true},
      {"another machine's shooter", [](BulletShooter* s, TriggerRules*, TriggerTargets*) { s->localPlayer = false; },
       100.0f, true},
  };
  for (const Row& row : rows) {
    // Each row loads the same keys again, and the 'too close' row needs 130 in place of 100, so
    // the previous set is released first.
    Blueprints_ReleaseAll();
    LoadRules(row.minDistance);
    // Assigned in place, so the address installed in SetUp stays valid while the records and
    // switches return to their defaults.
    rules = TriggerRules{};
    targets.hasRayHit = false;
    // Undoes what earlier rows switched off, so that each row tests its own change alone.
    s.bulletCamEnabled = s.scoped = s.playerControlled = s.localPlayer = true;
    s.weaponClass = 0;
    row.change(&s, &rules, &targets);
    BulletShot shot;
    Fire(&shot);
    EXPECT_TRUE(rules.started.empty()) << row.name;
    EXPECT_EQ(!rules.asked.empty(), row.asked) << row.name;
  }
}

TEST_F(BulletCamTriggerTest, ASweptBoxThatMeetsTheBodyTakesTheRayPoint) {
  LoadRules(100.0f);
  targets.hasRayHit = targets.sweepHits = true;
  targets.rayHit = Vec3{0.3f, 0, 120.0f};
  BulletShot shot;
  EXPECT_TRUE(Fire(&shot));
  const uint32_t at = FirstEntityEntry(shot);
  ASSERT_LT(at, shot.count);
  ASSERT_NE(shot.path[at].detail, nullptr);
  // The x of 0.3 comes from LastRayHit; the body's own position would have given 0.
  EXPECT_FLOAT_EQ(shot.path[at].detail->point[0], 0.3f);
  EXPECT_EQ(rules.started.size(), 1u);
}

TEST_F(BulletCamTriggerTest, NearbyBodiesAddTheirKillsAndScoreAndTheVictimReplacesTheKey) {
  // Two kills in a line: the second is scored (a key was pending), so the
  // first victim's one-kill key replaces the rules.
  LoadRules(100.0f, 15.0f, true, true);
  g_secondBody = true;
  // The rules need kills nearby, so these two bodies let the shot pass that condition, and they
  // stay set for the single shot further down.
  targets.nearbyCharacters = 2;
  targets.nearbySum = 30.0f;
  BulletShot shot;
  EXPECT_TRUE(Fire(&shot));
  EXPECT_EQ(shot.scoredKills, 1u);
  EXPECT_EQ(shot.candidateGuid, kSecondVictim) << "the furthest body taken";
  EXPECT_FLOAT_EQ(targets.askedRadius, 15.0f);
  // The candidate is already among the bullet's own kills, so it is left out of the search around
  // it.
  EXPECT_EQ(targets.askedIgnore, kSecondVictim);
  // Two bodies killed in the line and two counted nearby.
  EXPECT_EQ(shot.kills, 4u);
  ASSERT_EQ(rules.asked.size(), 1u);
  EXPECT_EQ(rules.asked[0].target, kVictim) << "the first killed";
  // The two kills' score with the multi-kill term 1.5, and the bodies around.
  EXPECT_NEAR(rules.asked[0].score, shot.scoreSum * 1.5f + 30.0f, 0.01f);
  ASSERT_EQ(rules.started.size(), 1u);
  EXPECT_EQ(rules.started[0].ruleKey, kOneKillRules);

  // One kill scores none: the key stays.
  rules = TriggerRules{};
  g_secondBody = false;
  BulletShot single;
  EXPECT_TRUE(Fire(&single));
  EXPECT_EQ(single.scoredKills, 0u);
  ASSERT_EQ(rules.started.size(), 1u);
  EXPECT_EQ(rules.started[0].ruleKey, kRules);

  // A rule that needs kills around the candidate, and none there.
  rules = TriggerRules{};
  targets.nearbyCharacters = 0;
  targets.nearbySum = 0.0f;
  BulletShot alone;
  // The rule fails before the manager is consulted, so nothing is asked and nothing starts.
  EXPECT_FALSE(Fire(&alone));
  EXPECT_TRUE(rules.asked.empty());
  EXPECT_TRUE(rules.started.empty());
}

TEST_F(BulletCamTriggerTest, TheDamageRecordCarriesTheCandidateAndScopeBytes) {
  LoadRules(100.0f);
  // Static, because the observer is a plain function pointer and a lambda with captures would not
  // convert to one. It keeps its contents between runs, hence the clear.
  static std::vector<DamageRecord> seen;
  seen.clear();
  Bullet_SetRecordObserver([](uint32_t kind, const void* record, float, uint32_t) {
    // The observer is handed records as untyped pointers, so the kind must be checked before the
    // cast.
    if (kind == kDamageFamilyDamage) seen.push_back(*static_cast<const DamageRecord*>(record));
  });
  BulletShot shot;
  Fire(&shot);
  Bullet_SetRecordObserver(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(DamageRecord_Flag(seen[0], kDamageByteAnnounce)) << "the bullet-camera byte";
  EXPECT_TRUE(DamageRecord_Flag(seen[0], kDamageByteDetail2)) << "the scoped byte";
  EXPECT_FALSE(DamageRecord_Flag(seen[0], kDamageByteEvent)) << "no headshot";
}

// ---- what decides the kill

bool TriggerRoute(NetMessage*) { return true; }
std::vector<DamageRecord> g_damage;
// Appends to a global, so a test must clear g_damage before it installs this observer.
void KeepDamage(uint32_t kind, const void* record, float, uint32_t) {
  if (kind == kDamageFamilyDamage) g_damage.push_back(*static_cast<const DamageRecord*>(record));
}

TEST_F(BulletCamTriggerTest, AWeakSpotStopsTheBulletAndKillsThroughAnyHealth) {
  LoadRules(100.0f);
  Bullet_SetRecordObserver(&KeepDamage);
  g_damage.clear();
  // The second body stands ready to be hit, so a single damage record proves that the bullet went
  // no further.
  g_secondBody = true;
  g_subPart = 7;
  targets.vehicles = true;
  targets.weakPart = 7;
  targets.armour = 0.1f;  // 1023 x 0.1 still reaches the health of 40
  targets.tank = true;
  ASSERT_TRUE(NetGame_Begin(&TriggerRoute));
  // Empties the queue so that the count below holds only what this shot sent.
  DelayedMessages_Reset();
  BulletShot shot;
  Fire(&shot);
  Bullet_SetRecordObserver(nullptr);
  ASSERT_EQ(g_damage.size(), 1u) << "the bullet stops in the weak spot";
  EXPECT_EQ(DamageRecord_Amount(g_damage[0]), kInstantKillDamage);
  EXPECT_EQ(DamageRecord_DamageType(g_damage[0]), kDamageTypeWeakSpotScoped);
  EXPECT_EQ(shot.kills, 1u);
  uint32_t tankEvents = 0;
  for (uint32_t i = 0; DelayedMessages_At(i); ++i) {
    uint32_t hash = 0;
    // The event's hash is read from the first four bytes of the payload. For other message types
    // it stays 0 and adds nothing.
    if (DelayedMessages_At(i)->type == kMsgStatEvent) std::memcpy(&hash, DelayedMessages_At(i)->payload, 4);
    tankEvents += hash == kStatEventTankWeakSpot;
  }
  EXPECT_EQ(tankEvents, 1u);
  DelayedMessages_Reset();
  NetGame_End();
}

TEST_F(BulletCamTriggerTest, ArmourDecidesTheKillAndATanksHatchKillsWithoutIt) {
  LoadRules(100.0f);
  // 1023 x 0.01 does not reach the health of 40 (one-shot kills are on).
  targets.armour = 0.01f;
  BulletShot armoured;
  Fire(&armoured);
  EXPECT_EQ(armoured.kills, 0u);
  EXPECT_TRUE(rules.started.empty()) << "no kill, no candidate";
  // The hatch of an intact tank: killed whatever the armour.
  g_subPart = int32_t(kTankHatchPart);
  targets.vehicles = targets.tank = true;
  BulletShot hatch;
  Fire(&hatch);
  EXPECT_EQ(hatch.kills, 1u);
  // The entry is the last thing on the path: its index plus one equals the count.
  EXPECT_EQ(hatch.count, FirstEntityEntry(hatch) + 1) << "stopped at the hatch without an exit";
}

TEST_F(BulletCamTriggerTest, AScopedKillCountsItsStatisticsAndTheHudNamesTheVictim) {
  LoadRules(100.0f);
  targets.movement = 2;
  hud.tagged = true;
  // The level's block outlasts a single test, so the counters are read first and compared by their
  // difference.
  const uint32_t moving = Stats_LevelBlock().counters[kStatsMovingKills];
  const uint32_t tagged = Stats_LevelBlock().counters[kStatsTaggedKills];
  BulletShot shot;
  Fire(&shot);
  EXPECT_EQ(Stats_LevelBlock().counters[kStatsMovingKills], moving + 1);
  EXPECT_EQ(Stats_LevelBlock().counters[kStatsTaggedKills], tagged + 1);
  EXPECT_EQ(hud.victimPlayer, 1003u);
  EXPECT_EQ(hud.victimTagger, 1004u);
  EXPECT_EQ(hud.vehicleVictims, 0);
  // Unscoped: none of them.
  s.scoped = false;
  BulletShot plain;
  Fire(&plain);
  // Compared with the same starting value as before, so the unscoped kill added nothing.
  EXPECT_EQ(Stats_LevelBlock().counters[kStatsMovingKills], moving + 1);
  // A vehicle hit: the summary's victim, the HUD's vehicle flag, no player.
  targets.vehicle = true;
  // Cleared because the scoped shot left 1003 here, and the check below must show that this shot
  // names no player.
  hud.victimPlayer = 0;
  BulletShot onVehicle;
  Fire(&onVehicle);
  EXPECT_EQ(onVehicle.victim, kVictim);
  EXPECT_EQ(hud.vehicleVictims, 1);
  EXPECT_EQ(hud.victimPlayer, 0u);
  targets.vehicle = false;
}

TEST_F(BulletCamTriggerTest, AContainerBlockTheDamageBreaksIsATargetAndAFreshMarkerSharesTheShot) {
  LoadRules(100.0f);
  // A container's block: no kill (armour), but the damage breaks the block.
  targets.vehicles = true;
  // 1023 x 0 is 0, short of the health of 40, so no kill can make the candidate and the block
  // alone has to.
  targets.armour = 0.0f;
  targets.container = true;
  targets.blockThreshold = 0.0f;
  BulletShot block;
  Fire(&block);
  EXPECT_EQ(block.kills, 0u);
  EXPECT_EQ(block.candidateKey, kRules);
  EXPECT_EQ(block.candidateGuid, kVictim);
  EXPECT_TRUE(block.path[FirstEntityEntry(block)].flags & kBulletPathTargetBit);
  // The only change from the shot before, so the missing key is down to the block holding.
  targets.blockThreshold = 1e6f;
  BulletShot holds;
  Fire(&holds);
  EXPECT_EQ(holds.candidateKey, 0u) << "a block that holds is no target";

  // Co-operative play: a body marked on the HUD within the tag window.
  targets = TriggerTargets{};
  GameType_SetSinglePlayer(false);
  GameType_Set(1);
  struct Row {
    float age;
    bool shared;
  } rows[] = {{4.0f, true}, {12.0f, false}, {-1.0f, false}};
  // A marker of age 4 falls inside the window and one of 12 outside it; -1 is TriggerHud's answer
  // for no marker.
  for (const Row& row : rows) {
    hud.markerAge = row.age;
    BulletShot shot;
    Fire(&shot);
    EXPECT_EQ(shot.bulletCamPriority, row.shared) << "marker age " << row.age;
  }
  // The game type is global state and would reach later tests.
  GameType_Reset();
}

TEST_F(BulletCamTriggerTest, InGameTypeOneTheModesKillsShareTheShot) {
  LoadRules(100.0f);
  targets.countsForMode = true;
  GameType_SetSinglePlayer(false);
  // Both types raise the mode's count, but only type 1 turns that into a shared shot.
  for (uint32_t type : {1u, 0u}) {
    GameType_Set(type);
    // Also returns modeKills to 0; otherwise the second round would begin with the count already
    // reached.
    rules = TriggerRules{};
    BulletShot shot;
    Fire(&shot);
    EXPECT_EQ(rules.modeKills, 1) << "the kill raised the mode's count";
    EXPECT_EQ(shot.bulletCamPriority, type == 1) << "game type " << type;
    ASSERT_EQ(rules.started.size(), 1u);
    // The shot's bulletCamPriority arrives at the camera's start as its shared flag.
    EXPECT_EQ(rules.started[0].shared, type == 1);
  }
  GameType_Reset();
}

}  // namespace bullet_cam_trigger_test
