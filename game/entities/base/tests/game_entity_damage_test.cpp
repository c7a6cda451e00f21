/*
 * Sends damage to test entities and checks what comes back: health, notices, result records,
 * scores and posted messages. Most tests build a DamageRecord with Hit and pass it to
 * GameEntity_ApplyDamage for a VictimEntity, whose TestVictim answers the step's questions about
 * posture, friends, last stand and wounds. The fixture installs doubles for the damage service and
 * the multiplayer answers. These, the game type and the network flag are global state, so TearDown
 * puts them back before the base fixture's own. The later tests use the same fixture for area
 * events, local-player properties, body directions and sounds, end-phase tagging and a statistic.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "game/flow/services/damage_record.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/variant.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "network/base/net_message.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/entities/base/game_entity_queries.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/profile/damage_filter.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {
// A Character as the damage step sees it.
class TestVictim : public DamageVictim {
 public:
  uint32_t PostureType() override { return posture; }
  // Friend id 1 is the default, and the ordinary attackers in these tests have other GUIDs, so a
  // hit is refused only where a test names friendId on purpose.
  bool RefusesDamageFrom(EntityGuid responsible) override { return responsible == friendId; }
  float LastStandTime() override { return lastStand; }
  // The changed posture stays, so the next hit on the same victim meets one that is already down.
  // The last-stand test depends on this between its three hits.
  void GoDown() override {
    posture = 3;
    ++downs;
  }
  // Gives a fixed place and ignores the amounts, so whether a victim is wounded depends on
  // `woundable` here and on the conditions the damage step checks itself.
  bool MayBeWounded(const DamageRecord&, float, float, Vec3* at) override {
    *at = Vec3{1, 2, 3};
    return woundable;
  }
  void Wound(const Vec3&) override {
    posture = 3;
    ++wounds;
  }
  Vec3 Position() override { return position; }
  bool DownMarked() override { return marked; }
  void SetDownMarked() override { marked = true; }
  uint32_t PlayerId() override { return playerId; }

  uint32_t posture = 2;
  EntityGuid friendId = 1;
  float lastStand = 0.0f;
  bool woundable = false;
  bool marked = false;
  int downs = 0, wounds = 0;
  Vec3 position{0, 0, 0};
  // 999 stands for no player; PlayerVictim replaces it where a test needs scoring.
  uint32_t playerId = 999;
};

// Keeps the kill notices the router hands on, with their target.
class NoticeHooks final : public NetDeliveryHooks {
 public:
  // Answers true for other message types too, without keeping them, so unrelated traffic does not
  // disturb the notice count. The payload is copied because the test reads it after the send has
  // returned.
  bool Keep(NetMessage* m) {
    if (m->type != kGameMsgShotSummary) return true;
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    notices.emplace_back(p, p + m->payloadLength);
    targets.push_back(m->target);
    destinations.push_back(m->destination);
    return true;
  }
  // The three ways of delivery share one recorder. A count of one notice therefore also shows that
  // it was not delivered a second time by another way.
  bool SendMessage(NetMessage* m) override { return Keep(m); }
  bool DeliverToDestination(NetMessage* m) override { return Keep(m); }
  bool DeliverToEntity(NetMessage* m) override { return Keep(m); }
  std::vector<std::vector<uint8_t>> notices;
  std::vector<uint32_t> targets;
  std::vector<uint32_t> destinations;
};

class VictimEntity : public GameEntity {
 public:
  VictimEntity(EntityGuid guid, bool character) : GameEntity(32769, guid), character_(character) {
    handle = PhysicsHandle_Create(kPhysicsBodyDynamic);
    // Both start at 100, so a hit of 500 is lethal to a fresh entity and one of 30 leaves 70.
    health = maxHealth = 100.0f;
    localFlags |= kPhysLocalDamageable;
  }
  // A null victim makes this a plain entity without posture, wounds or last stand; the set-health
  // and area tests use it that way.
  DamageVictim* GetDamageVictim() override { return character_ ? &victim : nullptr; }
  bool IsPlayerControlled() override { return player; }
  bool IsAiControlled() override { return !player; }
  // Keeps the amount as it was notified, so a friend's shot shows up here as a notice of 0.
  void OnDamaged(EntityGuid responsible, float amount, uint32_t) override {
    notified.push_back({responsible, amount});
  }
  void OnLethalDamage(const DamageRecord&) override { ++lethal; }
  // Copies every result in order. Tests use the number of results to tell a hit that was turned
  // away from one that went through and took nothing.
  void OnDamageRecordApplied(const DamageRecord& result) override { results.push_back(result); }

  TestVictim victim;
  bool player = false;
  int lethal = 0;
  std::vector<std::pair<EntityGuid, float>> notified;
  std::vector<DamageRecord> results;

 private:
  bool character_;
};

// The score records of the multiplayer rules, kept by player id.
class ScoreDouble : public GameMultiplayerAnswers {
 public:
  // Leaves `out` untouched when the player has no record.
  bool ScoreRecord_Get(uint32_t id, MpScoreRecord* out) override {
    for (const MpScoreRecord& r : records)
      if (r.playerId == id) {
        *out = r;
        return true;
      }
    return false;
  }
  // Replaces a record that exists and drops one for an unknown player, so a test must fill
  // `records` before the hit whose score it wants to see.
  void ScoreRecord_Put(const MpScoreRecord& record) override {
    for (MpScoreRecord& r : records)
      if (r.playerId == record.playerId) r = record;
  }
  void ScoreRecords_SetTeamTotal(uint8_t team, int32_t total) override {
    teamTotals.push_back({team, total});
    // The new total goes into every record, with team numbers above 1 using slot 1. This is how a
    // victim's record comes to hold the killer's team total.
    for (MpScoreRecord& r : records) r.teamTotals[team > 1 ? 1 : team] = total;
  }
  void EndGameStats_ReportKill(uint32_t killer, uint32_t victim, uint32_t) override { kills.push_back({killer, victim}); }
  const AttribSet* MatchSettings() override { return nullptr; }
  bool EndPhaseTimerExpired() override { return endPhase; }
  // The pointer leads into the vector and does not survive a push_back, so the tests look the
  // record up again for each check.
  MpScoreRecord* Find(uint32_t id) {
    for (MpScoreRecord& r : records)
      if (r.playerId == id) return &r;
    return nullptr;
  }
  std::vector<MpScoreRecord> records;
  std::vector<std::pair<uint8_t, int32_t>> teamTotals;
  std::vector<std::pair<uint32_t, uint32_t>> kills;
  bool endPhase = false;
};

class BulletCamDouble : public GameEntitiesDamage {
 public:
  // The damage step asks this before it takes health from a player; the test switches it between
  // two equal hits.
  bool BulletCam_SequencePlaying() override { return playing; }
  bool MultiDamageVolume_IsLethal(uint32_t guid) override { return guid == volumeId; }
  bool playing = false;
  uint32_t volumeId = 0;
};

class LocalPlayerDouble : public GamePlayerManager, public GamePlayerLocal {
 public:
  bool LocalPlayerObjectExists() override { return exists; }
  bool LocalPlayer_HeldValue(uint32_t, int32_t* value) override {
    // Without a held value the answer is false and `value` is not written. The 7 below differs
    // from the 4 that the property query gives in that case.
    if (!holds) return false;
    *value = 7;
    return true;
  }
  uint32_t LocalPlayerEntityId() override { return localId; }
  // 999 is refused first, because localId itself starts at 999 and an entity without an id would
  // otherwise count as the local player.
  bool IsLocalPlayerEntity(uint32_t id) override { return id != 999 && id == localId; }
  bool exists = true;
  bool holds = false;
  uint32_t localId = 999;
};

// Builds a record with the attacker in header word 0, no instigator in word 1, the victim in word
// 2, the damage kind in word 3 and the amount in word 5. Hit part -1 means none. A tail of -1
// means no distance yet, which lets the damage step measure it from the attacker.
DamageRecord Hit(EntityGuid attacker, EntityGuid victim, float amount, uint32_t kind = 0x1234u) {
  DamageRecord r;
  r.header[0] = attacker;
  r.header[1] = kEntityGuidNone;
  r.header[2] = victim;
  r.header[3] = kind;
  DamageRecord_SetFloat(&r.header[5], amount);
  DamageRecord_SetHitPart(&r, -1);
  DamageRecord_SetFloat(&r.tail, -1.0f);
  return r;
}

// The damage kind 0x4321 ("bullet") with its woundable bool.
bool LoadWoundableKind() {
  BlueprintWriterBlueprint kinds;
  kinds.key = 0x9643CB29u;
  kinds.name = "DamageType";
  BlueprintWriterProperty& k = kinds.properties.emplace_back();
  // The property and its set get the same key, the one a record names in header word 3. Hit's
  // default kind 0x1234 has no such entry and so is not woundable.
  k.key = k.set.key = 0x4321u;
  k.set.name = "bullet";
  k.set.entries.push_back(AttribWriterEntry::Make(0xC6546D48u, AttribWriterValue::Bool(true)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, true, {kinds});
  return LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* rd) { return Blueprint_HandleChunk(h, rd); });
}

float Amount(const DamageRecord& r) { return DamageRecord_Float(r.header[5]); }
int32_t IntOf(const VariantPtr& v) {
  const VariantInt* i = Variant_Cast<VariantInt>(v.value);
  // -1 marks a variant that is not an integer, which cannot be mistaken for the expected 4 or 7.
  return i ? i->payload : -1;
}
bool BoolOf(const VariantPtr& v) {
  const uint8_t* b = Variant_AsBool(&v);
  // A variant that is not a bool also reads as false, so the callers first assert that the query
  // answered at all.
  return b && *b;
}

class GameEntityDamageTest : public GameEntitiesTest {
 protected:
  void SetUp() override {
    GameEntitiesTest::SetUp();
    StartGame();
    // The installed pointers lead to members of this fixture, so TearDown has to take them out
    // before the fixture is destroyed.
    GameEntitiesDamage_Install(&service_);
    GameMultiplayerAnswers_Install(&scores_);
    // Tests start in a single-player campaign; those that need scoring or last stand go through
    // Online.
    GameType_Set(kGameTypeCampaign);
    GameType_SetSinglePlayer(true);
  }
  void TearDown() override {
    NetGame* game = NetGame_Get();
    // NetGame_Get may answer null here, but Online uses it unchecked and so may only be called
    // while a game is running.
    if (game) game->networked = false;
    GameType_Reset();
    GameMultiplayerAnswers_Install(nullptr);
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesDamage_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    GameCharactersGestures_Install(nullptr);
    GamePlayerManager_Install(nullptr);
    GamePlayerLocal_Install(nullptr);
    GamePlayerRecords_Install(nullptr);
    GamePlayerControllers_Install(nullptr);
    GamePlayerInputState_Install(nullptr);
    GamePlayerContextMove_Install(nullptr);
    GameEntitiesTest::TearDown();
  }
  // An online game of the given type: co-op (versus false) or versus.
  void Online(uint32_t type, bool versus) {
    NetGame_Get()->networked = true;
    GameType_SetSinglePlayer(false);
    // The type is set first and its flags are applied after it. The assertion then makes sure that
    // the game really is co-op or versus, since the expected results differ between the two.
    GameType_Set(type);
    GameType_ApplyFlags(type);
    ASSERT_EQ(GameType_IsAdversarial(), versus);
  }
  VictimEntity* Victim(EntityGuid guid, bool character = true) { return Keep(new VictimEntity(guid, character)); }
  // A player-controlled Character of a faction with a player id.
  VictimEntity* PlayerVictim(EntityGuid guid, uint32_t faction, uint32_t playerId) {
    VictimEntity* e = Victim(guid);
    e->player = true;
    e->faction = faction;
    e->victim.playerId = playerId;
    return e;
  }
  BulletCamDouble service_;
  ScoreDouble scores_;
};
}  // namespace

TEST_F(GameEntityDamageTest, SetHealthByMode) {
  struct Row {
    uint32_t mode;
    float value;
    float health;
  };
  // Each row starts at 150 of 200. Mode 0 sets the value itself, 30. Mode 1 takes it as a fraction
  // of the maximum, 0.5 x 200 = 100. Mode 2 adds it, 150 - 20 = 130. The unknown mode 9 leaves
  // 150.
  const Row rows[] = {{0, 30.0f, 30.0f}, {1, 0.5f, 100.0f}, {2, -20.0f, 130.0f}, {9, 5.0f, 150.0f}};
  EntityGuid guid = 9000;
  for (const Row& row : rows) {
    VictimEntity* e = Victim(guid++, false);
    e->maxHealth = 200.0f;
    e->health = 150.0f;
    GameEntitySetHealth q;
    q.mode = row.mode;
    q.value = row.value;
    q.attacker = 42;
    GameEntity_ApplySetHealth(e, q);
    EXPECT_FLOAT_EQ(e->health, row.health) << row.mode;
    // One result is expected for every row, so even the unknown mode that changes nothing reports
    // once.
    ASSERT_EQ(e->results.size(), 1u) << row.mode;
    EXPECT_EQ(e->results[0].header[0], 42u);
    EXPECT_EQ(DamageRecord_HitPart(e->results[0]), 4) << "a soldier's set-health hits part 4";
  }
}

// The damage step runs only for a running entity; while the entity is
// being destroyed (or the bullet camera holds the player) the result still
// goes out, with nothing taken.
TEST_F(GameEntityDamageTest, NothingForANonRunningEntityAndNoDamageWhileHeld) {
  VictimEntity* off = Victim(9100);
  // A state of 0 turns the hit away: the answer is false and no result goes out. The pending
  // entity below answers true and gets a result with amount 0.
  off->ownState = 0;
  EXPECT_FALSE(GameEntity_ApplyDamage(off, Hit(5, 9100, 10.0f), false, 1));
  EXPECT_TRUE(off->results.empty());
  EXPECT_EQ(off->health, 100.0f);

  VictimEntity* pending = Victim(9101);
  EntityCore_SetPending(pending, true);
  EXPECT_TRUE(GameEntity_ApplyDamage(pending, Hit(5, 9101, 10.0f), false, 1));
  EXPECT_EQ(pending->health, 100.0f);
  ASSERT_EQ(pending->results.size(), 1u);
  EXPECT_EQ(Amount(pending->results[0]), 0.0f);
  EntityCore_SetPending(pending, false);

  VictimEntity* player = Victim(9102);
  player->player = true;
  // The two hits on this player are equal and only the camera flag differs, so the fall from 100
  // to 90 belongs to the second hit alone.
  service_.playing = true;
  GameEntity_ApplyDamage(player, Hit(5, 9102, 10.0f), false, 1);
  EXPECT_EQ(player->health, 100.0f);
  service_.playing = false;
  GameEntity_ApplyDamage(player, Hit(5, 9102, 10.0f), false, 1);
  EXPECT_EQ(player->health, 90.0f);
  EXPECT_EQ(player->lastAttacker, 5u);
}

TEST_F(GameEntityDamageTest, PlainHitsFriendlyFireAndLethalHits) {
  VictimEntity* e = Victim(9200);
  DamageRecord r = Hit(5, 9200, 30.0f);
  r.header[1] = 6;  // the instigator is responsible
  GameEntity_ApplyDamage(e, r, false, 1);
  EXPECT_FLOAT_EQ(e->health, 70.0f);
  EXPECT_EQ(e->lastAttacker, 6u);
  ASSERT_EQ(e->notified.size(), 1u);
  EXPECT_EQ(e->notified[0].first, 6u);

  // A friend's shot hurts nothing but is still noted.
  GameEntity_ApplyDamage(e, Hit(e->victim.friendId, 9200, 30.0f), false, 1);
  EXPECT_FLOAT_EQ(e->health, 70.0f);
  EXPECT_EQ(e->notified.back().second, 0.0f);

  // Lethal: the whole health, OnLethalDamage, no notice, AI flag bit 2.
  const size_t notices = e->notified.size();
  // The hit asks for 500 but only 70 is left after the first one, so the result reports 70 as
  // taken.
  GameEntity_ApplyDamage(e, Hit(5, 9200, 500.0f), false, 1);
  EXPECT_EQ(e->health, 0.0f);
  EXPECT_EQ(e->lethal, 1);
  EXPECT_EQ(e->notified.size(), notices);
  EXPECT_TRUE(e->gameFlags & 0x4u);
  EXPECT_FLOAT_EQ(Amount(e->results.back()), 70.0f);
  EXPECT_EQ(DamageRecord_Float(e->results.back().field8[1]), 0.0f) << "health after the hit";

  // Forced and volume hits are lethal whatever their amount, also to a
  // friend.
  VictimEntity* forced = Victim(9201);
  // The `true` argument forces the kill: an amount of 1 takes the full 100.
  GameEntity_ApplyDamage(forced, Hit(5, 9201, 1.0f), true, 1);
  EXPECT_EQ(forced->health, 0.0f);
  VictimEntity* volume = Victim(9202);
  // The volume gets the friend's GUID, so one hit meets both rules and shows that a lethal volume
  // wins over the friend's refusal.
  service_.volumeId = volume->victim.friendId;
  GameEntity_ApplyDamage(volume, Hit(volume->victim.friendId, 9202, 1.0f), false, 1);
  EXPECT_EQ(volume->health, 0.0f);
}

// Online co-op: a player with a last-stand allowance goes down instead of
// dying; hit again while down it is marked and left at 0.1; a third time
// it dies. A wound needs the damage kind's woundable flag.
TEST_F(GameEntityDamageTest, LastStandDownMarkAndWounds) {
  Online(kGameTypeCoopCampaign, false);
  VictimEntity* p = Victim(9300);
  p->player = true;
  // A last-stand time above 0 is what gives this player the chance to go down; the other victims
  // keep 0 and die at once.
  p->victim.lastStand = 20.0f;
  GameEntity_ApplyDamage(p, Hit(5, 9300, 500.0f), false, 1);
  EXPECT_EQ(p->victim.downs, 1);
  // Going down costs no health: the 500 is not taken and the player stays at 100 until it is hit
  // again.
  EXPECT_EQ(p->health, 100.0f);
  GameEntity_ApplyDamage(p, Hit(5, 9300, 500.0f), false, 1);
  EXPECT_TRUE(p->victim.marked);
  EXPECT_NEAR(p->health, 0.1f, 1e-4f);
  ASSERT_FALSE(p->results.empty());
  EXPECT_EQ(p->results.back().header[0], p->lastAttacker) << "a down victim names its last attacker";
  EXPECT_EQ(p->results.back().header[1], kEntityGuidNone);
  GameEntity_ApplyDamage(p, Hit(5, 9300, 500.0f), false, 1);
  EXPECT_EQ(p->health, 0.0f);
  EXPECT_EQ(p->lethal, 1);

  VictimEntity* soldier = Victim(9301);
  // The victim agrees to be wounded and flag byte 5 is set, so only the missing entry for kind
  // 0x1234 stands in the way and the hit kills.
  soldier->victim.woundable = true;
  DamageRecord r = Hit(5, 9301, 500.0f);
  r.bytes[5] = 1;
  GameEntity_ApplyDamage(soldier, r, false, 1);
  EXPECT_EQ(soldier->victim.wounds, 0) << "a kind without its woundable flag kills";
  EXPECT_EQ(soldier->health, 0.0f);

  // A woundable kind leaves the soldier wounded with 5 health.
  ASSERT_TRUE(LoadWoundableKind());
  VictimEntity* wounded = Victim(9302);
  wounded->victim.woundable = true;
  DamageRecord w = Hit(5, 9302, 500.0f, 0x4321u);
  w.bytes[5] = 1;
  GameEntity_ApplyDamage(wounded, w, false, 1);
  EXPECT_EQ(wounded->victim.wounds, 1);
  EXPECT_FLOAT_EQ(wounded->health, 5.0f);
  // The same flag bit is set by a kill, but a wound does not call OnLethalDamage, so `lethal`
  // stays 0.
  EXPECT_TRUE(wounded->gameFlags & 0x4u);
  EXPECT_EQ(wounded->lethal, 0);
  // Flag byte 2 (or 0, or 4) keeps the wound away.
  VictimEntity* killed = Victim(9303);
  killed->victim.woundable = true;
  w.header[2] = 9303;
  // The record is the one that just wounded a soldier, with a new victim and this one byte
  // changed, so the byte alone turns the wound into a kill.
  w.bytes[2] = 1;
  GameEntity_ApplyDamage(killed, w, false, 1);
  EXPECT_EQ(killed->victim.wounds, 0);
  EXPECT_EQ(killed->health, 0.0f);
}

TEST_F(GameEntityDamageTest, TheResultGoesToTheBodyAsARawRecord) {
  DamageRecord r = Hit(5, 9400, 12.5f);
  // One value goes into each group of the record (field8, body, bytes), so a group left out of the
  // raw form would make the comparison fail.
  r.field8[0] = 0xABCDu;
  r.body[13] = 77;
  r.bytes[3] = 1;
  uint8_t raw[kDamageRecordWireSize];
  DamageRecord_WriteRaw(r, raw);
  DamageRecord back;
  ASSERT_TRUE(DamageRecord_Read(raw, sizeof raw, &back));
  EXPECT_TRUE(DamageRecord_Equal(r, back));
  EXPECT_EQ(back.body[13], 77u);
  EXPECT_EQ(back.bytes[3], 1);

  // The distance of a record that has none is measured from the attacker.
  VictimEntity* attacker = Victim(9401);
  // The victim stands at the origin and the attacker at (3, 4, 0), so the measured distance is the
  // square root of 9 + 16, which is 5.
  attacker->victim.position = Vec3{3, 4, 0};
  VictimEntity* e = Victim(9402);
  GameEntity_ApplyDamage(e, Hit(9401, 9402, 1.0f), false, 1);
  ASSERT_EQ(e->results.size(), 1u);
  EXPECT_FLOAT_EQ(DamageRecord_Float(e->results[0].tail), 5.0f);
}

TEST_F(GameEntityDamageTest, KillScoringInAVersusGame) {
  Online(4, true);
  VictimEntity* killer = Victim(9500);
  killer->player = true;
  killer->faction = kFactionAllied;
  killer->victim.playerId = 11;
  VictimEntity* victim = Victim(9501);
  victim->player = true;
  victim->faction = kFactionGerman;
  victim->victim.playerId = 12;
  MpScoreRecord k, v;
  k.playerId = 11;
  // Team 1 is the slot in which the kill must appear; the victim's record keeps its default team.
  k.team = 1;
  v.playerId = 12;
  scores_.records = {k, v};
  GameEntity_ApplyDamage(victim, Hit(9500, 9501, 500.0f), false, 1);
  EXPECT_EQ(scores_.Find(11)->score, 1);
  EXPECT_EQ(scores_.Find(11)->kills, 1);
  EXPECT_EQ(scores_.Find(11)->teamTotals[1], 1);
  EXPECT_EQ(scores_.Find(12)->deaths, 1);
  // One call with {1, 1} means that team 1's total was raised once, to 1, by this kill.
  ASSERT_EQ(scores_.teamTotals.size(), 1u);
  EXPECT_EQ(scores_.teamTotals[0], (std::pair<uint8_t, int32_t>{1, 1}));
  EXPECT_EQ(scores_.Find(12)->teamTotals[1], 1) << "the victim's death keeps its copy of the new team total";
  ASSERT_EQ(scores_.kills.size(), 1u);

  // A dead victim is not killed twice.
  GameEntity_ApplyDamage(victim, Hit(9500, 9501, 500.0f), false, 1);
  EXPECT_EQ(scores_.Find(11)->kills, 1);

  // A team kill costs the killer the rules' penalty (none here) and counts
  // the victim's death; a suicide counts a death only.
  VictimEntity* mate = Victim(9502);
  mate->player = true;
  mate->faction = kFactionAllied;
  mate->victim.playerId = 13;
  MpScoreRecord m;
  m.playerId = 13;
  scores_.records.push_back(m);
  // Killer and mate share a faction: the mate's death counts, while the killer stays at one kill.
  GameEntity_ApplyDamage(mate, Hit(9500, 9502, 500.0f), false, 1);
  EXPECT_EQ(scores_.Find(13)->deaths, 1);
  EXPECT_EQ(scores_.Find(11)->kills, 1);
  // Attacker and victim are the same entity, so this is the suicide case. The killer was not hit
  // before and still has its full health.
  GameEntity_ApplyDamage(killer, Hit(9500, 9500, 500.0f), false, 1);
  EXPECT_EQ(scores_.Find(11)->deaths, 1);
  // Only the first kill, the one of an enemy, was reported to the end-of-game statistics; the team
  // kill and the suicide were not.
  EXPECT_EQ(scores_.kills.size(), 1u);
}

// Hostile numbers in the scoring: a team-kill penalty of INT_MIN (whose
// magnitude does not fit 32 bits) empties the killer's score, and a
// distance raised to a huge exponent gives the largest points and best
// distance instead of an undefined conversion.
class HugeExponent : public ScoreDouble {
 public:
  // A distance of 50 raised to 1000 is far beyond what a float can hold, so the points have to be
  // limited before they become an integer.
  float Match_DistanceExponent() override { return 1000.0f; }
};

TEST_F(GameEntityDamageTest, HostileScoreNumbersAreClamped) {
  BlueprintWriterBlueprint rules;
  rules.key = 0x72ADFECFu;
  rules.name = "GameRules";
  BlueprintWriterProperty& p = rules.properties.emplace_back();
  p.key = p.set.key = kGameModeHashes[4];  // game type 4's settings entry, not its code
  p.set.name = "type4";
  // The magnitude of INT32_MIN is one more than INT32_MAX, so simply negating the penalty would
  // overflow.
  p.set.entries.push_back(AttribWriterEntry::Make(0x4D1DA5E0u, AttribWriterValue::Int(INT32_MIN)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, true, {rules});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* rd) { return Blueprint_HandleChunk(h, rd); }));

  Online(4, true);
  PlayerVictim(9600, kFactionAllied, 21);
  VictimEntity* mate = PlayerVictim(9601, kFactionAllied, 22);
  MpScoreRecord k, m;
  k.playerId = 21;
  // The score starts above 0, so the 0 expected after the team kill shows that the penalty emptied
  // it and did not wrap round to a gain.
  k.score = 40;
  m.playerId = 22;
  scores_.records = {k, m};
  GameEntity_ApplyDamage(mate, Hit(9600, 9601, 500.0f), false, 1);
  EXPECT_EQ(scores_.Find(21)->score, 0);
  EXPECT_EQ(scores_.Find(22)->deaths, 1);

  HugeExponent huge;
  GameMultiplayerAnswers_Install(&huge);
  Online(6, true);
  VictimEntity* enemy = PlayerVictim(9602, kFactionGerman, 23);
  MpScoreRecord e;
  e.playerId = 23;
  // `k` is the local copy and still has the score of 40, because the penalty changed the copy held
  // by scores_.
  huge.records = {k, e};
  DamageRecord r = Hit(9600, 9602, 500.0f);
  r.bytes[3] = 1;
  // The distance is given here, so it is not measured from the two entities, which both stand at
  // the origin.
  DamageRecord_SetFloat(&r.tail, 50.0f);
  GameEntity_ApplyDamage(enemy, r, false, 1);
  EXPECT_EQ(huge.Find(21)->bestDistance, INT32_MAX);
  EXPECT_EQ(huge.Find(21)->score, INT32_MAX);
  EXPECT_EQ(huge.Find(21)->kills, 1);
  // `huge` is a local and must not stay installed once the test returns.
  GameMultiplayerAnswers_Install(&scores_);
}

// While the entity sets are walked (the level being cleared) a hit takes
// nothing; the result still goes out with amount 0.
TEST_F(GameEntityDamageTest, NoDamageWhileTheSetsAreWalked) {
  VictimEntity* e = Victim(9700);
  EntityLevel_SetClearing(true);
  EXPECT_TRUE(GameEntity_ApplyDamage(e, Hit(5, 9700, 30.0f), false, 1));
  // Switched off before the checks, so that a failing ASSERT does not leave the whole level marked
  // as being cleared.
  EntityLevel_SetClearing(false);
  EXPECT_EQ(e->health, 100.0f);
  ASSERT_EQ(e->results.size(), 1u);
  EXPECT_EQ(Amount(e->results[0]), 0.0f);
  // Unlike a friend's shot, this hit is not noted: the entity still has no last attacker.
  EXPECT_EQ(e->lastAttacker, kEntityGuidNone);
}

// The sphere of a body's box (centre moved by the entity's transform,
// radius half the diagonal) takes the event; without a shape nothing does.
TEST_F(GameEntityDamageTest, AreaEventsHitTheBoundingSphere) {
  VictimEntity* e = Victim(9600, false);
  BoxVolume box;
  // The half sizes are 1, 2 and 2, so half the diagonal is the square root of 1 + 4 + 4, a radius
  // of 3. The centre moves with the teleport to x = 10.
  BoxVolume_ConstructFromMinMax(&box, -1.0f, 1.0f, -2.0f, 2.0f, -2.0f, 2.0f);
  PhysicsHandle_SetShape(e->handle, &box);
  PhysicsHandle_Teleport(e->handle, Vec3{10, 0, 0});
  Vec3 centre;
  float radius = 0.0f;
  ASSERT_TRUE(GameEntity_GetBoundingSphere(e, &centre, &radius));
  EXPECT_NEAR(centre.x, 10.0f, 1e-4f);
  EXPECT_NEAR(radius, 3.0f, 1e-4f);
  auto falloff = [](const void*, float distance, float* damage, float* impulse) {
    *damage = distance <= 1.0f ? 50.0f : 10.0f;  // an event at the centre is 1 away
    *impulse = 0.0f;
  };
  // An event exactly at the centre reaches the falloff with distance 1, which the function below 1
  // m inclusive answers with 50: 100 - 50 = 50.
  EXPECT_TRUE(GameEntity_HandleEvent(e, centre, 0, nullptr, falloff));
  EXPECT_FLOAT_EQ(e->health, 50.0f);
  ASSERT_EQ(e->results.size(), 1u);
  EXPECT_EQ(DamageRecord_Float(e->results[0].body[4]), -1.0f) << "an event at the centre pushes along -y";
  // The event at the origin is much farther than 1 from a centre at x = 10, so the falloff gives
  // 10 and health goes from 50 to 40.
  EXPECT_TRUE(GameEntity_HandleEvent(e, Vec3{0, 0, 0}, 0, nullptr, falloff));
  EXPECT_FLOAT_EQ(e->health, 40.0f);
  // The box lives on this test's stack and the entity outlives it, so the shape is taken off
  // first.
  PhysicsHandle_SetShape(e->handle, nullptr);

  VictimEntity* bare = Victim(9601, false);
  PhysicsHandle_Destroy(bare->handle);
  bare->handle = nullptr;
  EXPECT_FALSE(GameEntity_HandleEvent(bare, Vec3{0, 0, 0}, 0, nullptr, falloff));
  EXPECT_EQ(bare->health, 100.0f);
}

// An attachment node that records the events handed to it.
class EventNode : public AttachNode {
 public:
  EventNode(uint32_t kind, int32_t id, Vec3 at) : AttachNode(kind) {
    attachId = id;
    storedPosition = at;
  }
  // The node answers true, yet GameEntity_HandleEvent answers false for a redirected event,
  // because the entity itself took nothing.
  bool HandleEvent(const Vec3& position, uint32_t eventKey, const void* event) override {
    heard.push_back({position, eventKey, event});
    return true;
  }
  struct Heard {
    Vec3 position;
    uint32_t key;
    const void* event;
  };
  std::vector<Heard> heard;
};

// Events of a kind flagged for the attachment nodes go to the container
// node of the body's model nearest the event (of the ten ids, first on
// ties), through its own event operation; the entity takes nothing, with or
// without a node.
TEST_F(GameEntityDamageTest, FlaggedAreaEventsGoToTheNearestContainerNode) {
  BlueprintWriterBlueprint kinds;
  kinds.key = 0x9643CB29u;
  kinds.name = "DamageType";
  BlueprintWriterProperty& k = kinds.properties.emplace_back();
  k.key = k.set.key = 0x5150u;
  // This bool on kind 0x5150 is what sends its events to the nodes; kind 0, used at the end of the
  // test, has no entry.
  k.set.entries.push_back(AttribWriterEntry::Make(0xBFF10309u, AttribWriterValue::Bool(true)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, true, {kinds});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* rd) { return Blueprint_HandleChunk(h, rd); }));
  VictimEntity* e = Victim(9620, false);
  BoxVolume box;
  BoxVolume_ConstructFromMinMax(&box, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
  PhysicsHandle_SetShape(e->handle, &box);
  auto falloff = [](const void*, float, float* damage, float* impulse) {
    *damage = 30.0f;
    *impulse = 0.0f;
  };
  // The ten ids run from `first` to `first` + 9, so `first` + 9 is still accepted and `first` + 10
  // is not.
  const int32_t first = int32_t(0xC01A3A6Au);
  // No body: nothing at all.
  EXPECT_FALSE(GameEntity_HandleEvent(e, Vec3{0, 0, 0}, 0x5150u, nullptr, falloff));
  EXPECT_FLOAT_EQ(e->health, 100.0f);
  // The body has the same GUID as the entity, and that is the link through which the entity's
  // events reach the nodes of the body's model.
  GameEntityBody* body = Keep(new GameEntityBody(2, 9620));
  ModelInstance* model = ModelInstance_Construct(0);
  body->renderModel.modelInstance = model;
  // Two container nodes as near as each other (ids 2 and 5), a nearer one
  // of another kind, a nearer container node outside the ten ids, and a far
  // one (id 9).
  EventNode tieFirst(0x61391646u, first + 2, Vec3{3, 0, 0}), tieSecond(0x61391646u, first + 5, Vec3{-3, 0, 0});
  EventNode otherKind(0xEE278C4Bu, first + 1, Vec3{0.5f, 0, 0}), outside(0x61391646u, first + 10, Vec3{0, 0, 0});
  EventNode far(0x61391646u, first + 9, Vec3{50, 0, 0});
  // In the chain tieSecond comes before tieFirst. Both are 3 m from the origin, so tieFirst can
  // win only by its lower id, not by being met first.
  EventNode* chain[] = {&far, &outside, &otherKind, &tieSecond, &tieFirst};
  for (uint32_t i = 0; i + 1 < 5; ++i) chain[i]->nextSibling = chain[i + 1];
  model->nodes = chain[0];
  const int event = 7;
  EXPECT_FALSE(GameEntity_HandleEvent(e, Vec3{0, 0, 0}, 0x5150u, &event, falloff));
  ASSERT_EQ(tieFirst.heard.size(), 1u);
  EXPECT_EQ(tieFirst.heard[0].key, 0x5150u);
  EXPECT_EQ(tieFirst.heard[0].event, &event);
  EXPECT_TRUE(tieSecond.heard.empty() && otherKind.heard.empty() && outside.heard.empty() && far.heard.empty());
  // Elsewhere the nearest container node of the ten changes with the place.
  EXPECT_EQ(GameEntity_NearestEventNode(e, Vec3{40, 0, 0}), &far);
  // From x = -2 the node at -3 is 1 m away and tieFirst is 5 m away.
  EXPECT_EQ(GameEntity_NearestEventNode(e, Vec3{-2, 0, 0}), &tieSecond);
  EXPECT_FLOAT_EQ(e->health, 100.0f) << "the entity takes nothing of a redirected event";
  // An event of another kind hits the entity as before.
  EXPECT_TRUE(GameEntity_HandleEvent(e, Vec3{0, 0, 0}, 0, nullptr, falloff));
  EXPECT_FLOAT_EQ(e->health, 70.0f);
  // The nodes are locals, so they are unhooked before the model is deleted, and the body lets go
  // of the model before that too.
  model->nodes = nullptr;
  body->renderModel.modelInstance = nullptr;
  delete model;
  PhysicsHandle_SetShape(e->handle, nullptr);
}

TEST_F(GameEntityDamageTest, GamePropertiesOfTheLocalPlayer) {
  LocalPlayerDouble local;
  GamePlayerManager_Install(&local);
  GamePlayerLocal_Install(&local);
  VariantPtr v{};
  // The query refuses a true first argument even for a known property, and a key it does not know;
  // neither gives a value.
  EXPECT_FALSE(CorvaneGameProperties_Query(true, kGamePropertyLocalPlayerValue, &v));
  EXPECT_FALSE(CorvaneGameProperties_Query(false, 0x1234u, &v));
  ASSERT_TRUE(CorvaneGameProperties_Query(false, kGamePropertyLocalPlayerValue, &v));
  // A local player that exists but holds no value still gets an answer, the fallback 4.
  EXPECT_EQ(IntOf(v), 4);
  local.holds = true;
  ASSERT_TRUE(CorvaneGameProperties_Query(false, kGamePropertyLocalPlayerValue, &v));
  EXPECT_EQ(IntOf(v), 7);
  ASSERT_TRUE(CorvaneGameProperties_Query(false, kGamePropertyLocalPlayerDead, &v));
  EXPECT_FALSE(BoolOf(v)) << "no body of the local player";
  GameEntityBody* body = Keep(new GameEntityBody(2, 9700));
  local.localId = 9700;
  // Together with the 0 below this shows that the property follows the body's health, not merely
  // whether a body is found.
  body->health = 10.0f;
  ASSERT_TRUE(CorvaneGameProperties_Query(false, kGamePropertyLocalPlayerDead, &v));
  EXPECT_FALSE(BoolOf(v));
  body->health = 0.0f;
  ASSERT_TRUE(CorvaneGameProperties_Query(false, kGamePropertyLocalPlayerDead, &v));
  EXPECT_TRUE(BoolOf(v));
  // With no local player object the query itself fails, whereas a missing body still gives a value
  // of false.
  local.exists = false;
  EXPECT_FALSE(CorvaneGameProperties_Query(false, kGamePropertyLocalPlayerDead, &v));
  // The same variant is filled by each query in turn, so it is released once, after the last.
  VariantPtr_Release(&v);
}

namespace {
class HostileEntity : public VictimEntity {
 public:
  explicit HostileEntity(EntityGuid guid) : VictimEntity(guid, true) {}
  // Hostile exactly when asked with true, so the entity is tagged only if the state code asks with
  // that flag.
  bool IsHostileToLocalPlayer(bool flag) override { return flag; }
};

class SoundTable : public AudioAnswers {
 public:
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override { return hash == def.hash ? &def : nullptr; }
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3& at, float volume, uint32_t owner) override {
    *handle = 12;
    position = at;
    played.push_back({owner, volume});
  }
  AudioSoundDefinition def{0x50u, false};
  Vec3 position{0, 0, 0};
  std::vector<std::pair<uint32_t, float>> played;
};
}  // namespace

// The four diagonals around a body facing +z: ahead/behind by the forward
// axis, left/right by the cross term; a body turned to face +x turns them.
TEST_F(GameEntityDamageTest, QuadrantDirectionsAroundABody) {
  GameEntityBody* body = Keep(new GameEntityBody(2, 9800));
  body->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
  const Vec3 ahead = GameEntityBody_GetQuadrantDirection(body, Vec3{0, 0, 5});
  const Vec3 behind = GameEntityBody_GetQuadrantDirection(body, Vec3{0, 0, -5});
  // These two points lie mostly to the side but 1 m ahead, which keeps them clearly in a front
  // quadrant; they differ only in the sign of x.
  const Vec3 right = GameEntityBody_GetQuadrantDirection(body, Vec3{5, 0, 1});
  const Vec3 left = GameEntityBody_GetQuadrantDirection(body, Vec3{-5, 0, 1});
  for (const Vec3& v : {ahead, behind, right, left}) {
    EXPECT_NEAR(Vec3_Length(v), 1.0f, 1e-5f);
    EXPECT_EQ(v.y, 0.0f);
  }
  EXPECT_GT(ahead.z, 0.0f);
  EXPECT_LT(behind.z, 0.0f);
  EXPECT_NEAR(right.x, -left.x, 1e-5f);
  // Compares the signs with each other and not with a fixed side, so the test does not settle
  // which way x points for right.
  EXPECT_NE(right.x > 0.0f, left.x > 0.0f);
  Matrix3 turned;
  Matrix3_FromDirection(&turned, Vec3{1, 0, 0});
  body->SetTransform(Vec3{0, 0, 0}, turned);
  EXPECT_GT(GameEntityBody_GetQuadrantDirection(body, Vec3{5, 0, 0}).x, 0.0f) << "ahead is now +x";
}

TEST_F(GameEntityDamageTest, BodySoundsFromTheTable) {
  SoundTable audio;
  AudioAnswers_Install(&audio);
  GameEntityBody* body = Keep(new GameEntityBody(2, 9810));
  body->SetTransform(Vec3{1, 2, 3}, Matrix3_Identity());
  int32_t voice = -1;
  // Key 0 and a key without a definition are both refused before anything is played, so the list
  // stays empty.
  EXPECT_FALSE(GameEntityBody_PlaySound(body, 0, 1.0f, &voice, nullptr));
  EXPECT_FALSE(GameEntityBody_PlaySound(body, 0x51u, 1.0f, &voice, nullptr));
  EXPECT_TRUE(audio.played.empty());
  EXPECT_TRUE(GameEntityBody_PlaySound(body, 0x50u, 0.5f, &voice, nullptr));
  EXPECT_EQ(voice, 12);
  EXPECT_EQ(audio.position.z, 3.0f) << "at the body";
  const Vec3 at{7, 8, 9};
  EXPECT_TRUE(GameEntityBody_PlaySound(body, 0x50u, 0.5f, nullptr, &at));
  EXPECT_EQ(audio.position.x, 7.0f);
  ASSERT_EQ(audio.played.size(), 2u);
  EXPECT_EQ(audio.played[0], (std::pair<uint32_t, float>{9810u, 0.5f}));
  AudioAnswers_Install(nullptr);
}

// Game type 1's end phase tags the last hostiles: few enough remaining
// (above 0, at most the threshold of 5) once its timer has run out.
TEST_F(GameEntityDamageTest, TheEndPhaseTagsTheLastHostiles) {
  GameType_Set(1);
  struct Row {
    int32_t remaining;
    bool expired;
    bool tags;
  };
  // The limits are tried from both sides: 5 remaining still tags and 6 does not, 0 leaves nobody
  // to tag, and 3 does not tag while the timer runs.
  const Row rows[] = {{3, true, true}, {5, true, true}, {6, true, false}, {0, true, false}, {3, false, false}};
  for (const Row& r : rows) {
    GameEntity_SetRemainingHostileEnemies(r.remaining);
    scores_.endPhase = r.expired;
    EXPECT_EQ(GameEntity_EndPhaseTagsHostiles(), r.tags) << r.remaining << " " << r.expired;
  }
  // A hostile entity that is (re)enabled then is tagged.
  GameEntity_SetRemainingHostileEnemies(2);
  scores_.endPhase = true;
  HostileEntity* hostile = Keep(new HostileEntity(9820));
  VictimEntity* calm = Victim(9821);
  // InitialiseState is the step that does the tagging, so count and timer have to be set before
  // it.
  hostile->InitialiseState();
  calm->InitialiseState();
  EXPECT_EQ(hostile->tagged, 1);
  EXPECT_EQ(calm->tagged, 0);
  GameType_Set(4);
  // Three remaining with the timer run out would tag in game type 1, so the refusal comes from the
  // type alone.
  GameEntity_SetRemainingHostileEnemies(3);
  EXPECT_FALSE(GameEntity_EndPhaseTagsHostiles()) << "other game types";
  // The count is global and TearDown does not reset it, so it goes back to 0 here.
  GameEntity_SetRemainingHostileEnemies(0);
}

// The kill notice the killer gets, byte by byte: the victim, the record's
// header word, score (kill score x weapon multiplier x settings), distance,
// the two kind words, the weapon's icon, then the fourth and fifth flag
// bytes, 0, stealth, 0, vehicle explosion and two padding bytes.
TEST_F(GameEntityDamageTest, TheKillNoticePayloadByteByByte) {
  Online(4, true);
  BlueprintWriterBlueprint weapons;
  weapons.key = 0x2D6282F8u;
  weapons.name = "Weapon";
  BlueprintWriterProperty& rifle = weapons.properties.emplace_back();
  rifle.key = rifle.set.key = 0x777u;
  rifle.set.name = "rifle";
  // The weapon's multiplier of 2 and the soldier's kill score of 3 give the 6 expected at byte 8;
  // the match settings are null and change nothing.
  rifle.set.entries.push_back(AttribWriterEntry::Make(0x97E32DD3u, AttribWriterValue::Float(2.0f)));
  rifle.set.entries.push_back(AttribWriterEntry::Make(0x51DDE356u, AttribWriterValue::Int(9)));
  BlueprintWriterBlueprint soldiers;
  soldiers.key = 0xABC0u;
  soldiers.name = "Soldier";
  BlueprintWriterProperty& grunt = soldiers.properties.emplace_back();
  grunt.key = grunt.set.key = 0x11u;
  grunt.set.name = "grunt";
  grunt.set.entries.push_back(AttribWriterEntry::Make(0x06833E92u, AttribWriterValue::Float(3.0f)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, true, {weapons, soldiers});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* rd) { return Blueprint_HandleChunk(h, rd); }));

  PlayerVictim(9600, kFactionAllied, 21);
  NoticeHooks posted;
  NetDeliveryHooks_Install(&posted);
  VictimEntity* victim = Victim(9601);
  victim->faction = kFactionGerman;
  // The victim names its blueprint and entry here, and through them the kill score of 3 is found.
  victim->blueprintKey = 0xABC0u;
  victim->blueprintEntry = 0x11u;
  DamageRecord r = Hit(9600, 9601, 500.0f);
  // This word names the weapon's entry. Left at its default no weapon is found, and the last hit
  // of this test then sends no notice.
  r.field8[0] = 0x777u;
  r.header[4] = 0x55u;
  DamageRecord_SetFloat(&r.tail, 12.5f);
  r.bytes[3] = 1;
  r.bytes[4] = 1;
  ASSERT_TRUE(Blueprint_FindProperty(0x2D6282F8u, 0x777u));
  GameEntity_ApplyDamage(victim, r, false, 1);
  ASSERT_EQ(scores_.kills.size(), 1u) << "the kill was scored";
  ASSERT_EQ(posted.notices.size(), 1u);
  EXPECT_EQ(posted.targets[0], 9600u) << "to the killer";
  EXPECT_EQ(posted.destinations[0], 9600u) << "at the killer's entity, not an object destination";
  const std::vector<uint8_t>& got = posted.notices[0];
  ASSERT_EQ(got.size(), 36u);
  // All 36 bytes start at 0 and only the others are filled in, so the comparison also requires the
  // unused and padding bytes to be sent as 0.
  std::vector<uint8_t> want(36, 0);
  auto put = [&](uint32_t at, uint32_t w) { std::memcpy(&want[at], &w, 4); };
  auto putFloat = [&](uint32_t at, float f) { std::memcpy(&want[at], &f, 4); };
  put(0, 9601);
  put(4, 0x55u);
  putFloat(8, 6.0f);
  putFloat(12, 12.5f);
  put(16, 1);
  put(20, 1);
  put(24, 9);
  want[28] = 1;
  want[29] = 1;
  for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(got[i], want[i]) << "byte " << i;

  // Without a weapon blueprint (and of another kind) no notice is sent.
  VictimEntity* other = Victim(9602);
  other->faction = kFactionGerman;
  GameEntity_ApplyDamage(other, Hit(9600, 9602, 500.0f), false, 1);
  EXPECT_EQ(posted.notices.size(), 1u);
  // `posted` is a local, so it is uninstalled before the test returns.
  NetDeliveryHooks_Install(nullptr);
}

// A wound dealt by the local player to another faction counts statistic 54
// once; a wound by someone else, or of the player's own faction, does not.
TEST_F(GameEntityDamageTest, AWoundByTheLocalPlayerCountsStatistic54Once) {
  ASSERT_TRUE(LoadWoundableKind());
  LocalPlayerDouble local;
  local.localId = 9700;
  GamePlayerManager_Install(&local);
  GamePlayerLocal_Install(&local);
  VictimEntity* player = PlayerVictim(9700, kFactionAllied, 1);
  (void)player;
  struct Case {
    const char* what;
    EntityGuid guid;
    EntityGuid attacker;
    EntityGuid instigator;
    uint32_t faction;
    uint32_t counted;
  } cases[] = {
      {"the local player wounds a German", 9701, 9700, kEntityGuidNone, kFactionGerman, 1},
      {"attacker and instigator both the player: still once", 9704, 9700, 9700, kFactionGerman, 1},
      {"the player as instigator", 9705, 5, 9700, kFactionGerman, 1},
      {"another attacker", 9702, 5, kEntityGuidNone, kFactionGerman, 0},
      {"the player's own faction", 9703, 9700, kEntityGuidNone, kFactionAllied, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter would otherwise carry over, and a case that expects 0 would see the wound
    // counted by the case before it.
    Stats_Clear(Stats_GameKindBlock());
    VictimEntity* soldier = Victim(c.guid);
    soldier->faction = c.faction;
    soldier->victim.woundable = true;
    DamageRecord w = Hit(c.attacker, c.guid, 500.0f, 0x4321u);
    w.header[1] = c.instigator;
    w.bytes[5] = 1;
    GameEntity_ApplyDamage(soldier, w, false, 1);
    // The wound must happen in every case, also where nothing is counted, so a 0 below cannot come
    // from a hit that failed to wound.
    ASSERT_EQ(soldier->victim.wounds, 1);
    EXPECT_EQ(Stats_GameKindBlock().counters[54], c.counted);
  }
}
