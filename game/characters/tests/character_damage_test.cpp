// Character damage and death: the situation filter, friendly fire, the
// death notices and voice lines, the settle phase and the flag drop; the
// hit-part groups and the damage record's copy and finiteness.
#include <cmath>
#include <cstring>
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/services/camera_service.h"
#include "game/flow/services/damage_record.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "resources/tests/model_test_support.h"

namespace {
constexpr uint32_t kDmgTestExplosive = 0x0E000001u;
constexpr uint32_t kDmgTestBullet = 0x0E000002u;

struct DamageRulesDouble : public CharacterDamageRules {
  bool PlayerInfo_Team(uint32_t id, uint32_t* team) override {
    for (auto& p : teams)
      if (p.first == id) return *team = p.second, true;
    return false;
  }
  bool Vehicle_Team(uint32_t id, uint32_t* team) override {
    if (id != vehicleId) return false;
    *team = vehicleTeam;
    return true;
  }
  bool Tank_HatchOpen(uint32_t id, bool* open) override {
    if (id != tankId) return false;
    *open = hatchOpen;
    return true;
  }
  bool Character_PlayDialogueLine(Character* c, uint32_t line, bool) override {
    lines.push_back({c->guid, line});
    return true;
  }
  uint32_t Entity_FreshDynamicId() override { return 4242; }
  void Pickup_Spawn(uint32_t id, const Vec3& p, uint32_t definition, int32_t, uint32_t team, uint32_t owner) override {
    spawned.push_back({id, definition, team, owner});
    at = p;
  }
  void Character_DropDogTag(Character* c, uint32_t attacker) override { tags.push_back({c->guid, attacker}); }
  std::vector<std::pair<uint32_t, uint32_t>> tags;
  std::vector<std::pair<uint32_t, uint32_t>> teams;
  uint32_t vehicleId = 999, vehicleTeam = 0, tankId = 999;
  bool hatchOpen = false;
  std::vector<std::pair<uint32_t, uint32_t>> lines;
  struct Spawn {
    uint32_t id, definition, team, owner;
  };
  std::vector<Spawn> spawned;
  Vec3 at{0, 0, 0};
};
struct CutsceneCamera : public CameraService {
  bool Cutscene_Playing() override { return playing; }
  bool playing = false;
};
struct NoticeCount : public NetDeliveryHooks {
  bool SendMessage(NetMessage* m) override {
    types.push_back(m->type);
    return true;
  }
  int Count(uint16_t t) const {
    int n = 0;
    for (uint16_t x : types) n += x == t;
    return n;
  }
  std::vector<uint16_t> types;
};

class CharacterDamageTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    CharacterDamageRules_Install(&rules_);
    CameraService_Install(&camera_);
    NetDeliveryHooks_Install(&notices_);
    BlueprintWriterBlueprint types;
    types.key = kDamageTypeCategory;
    BlueprintWriterProperty& e = types.properties.emplace_back();
    e.key = e.set.key = kDmgTestExplosive;
    e.set.entries.push_back(AttribWriterEntry::Make(kDamageTypeIsExplosive, AttribWriterValue::Bool(true)));
    BlueprintWriterProperty& b = types.properties.emplace_back();
    b.key = b.set.key = kDmgTestBullet;
    b.set.entries.push_back(AttribWriterEntry::Make(kDamageTypeIsBullet, AttribWriterValue::Bool(true)));
    ChunkBuilder cb;
    BlueprintWriter_WriteChunk(cb, 3, false, {types});
    ASSERT_TRUE(LoadBuilt(cb, &Blueprint_HandleChunk));
  }
  void TearDown() override {
    CharacterDamageRules_Install(nullptr);
    CameraService_Install(nullptr);
    Blueprints_ReleaseAll();
    GameType_Reset();
    CharactersTest::TearDown();
  }
  Character* Soldier(EntityGuid guid, uint32_t team) {
    Character* c = MakeCharacter(guid);
    c->faction = team;
    return c;
  }
  static DamageRecord Dmg(uint32_t attacker, uint32_t type, float amount, Vec3 direction = {0, 0, 1}) {
    DamageRecord r;
    r.header[0] = attacker;
    r.header[1] = 999;
    r.header[3] = type;
    DamageRecord_SetAmount(&r, amount);
    DamageRecord_SetDirection(&r, direction);
    DamageRecord_SetHitPart(&r, -1);
    return r;
  }
  DamageRulesDouble rules_;
  CutsceneCamera camera_;
  NoticeCount notices_;
};
}  // namespace

TEST_F(CharacterDamageTest, ThePlayerTakesNothingDuringACutscene) {
  Character* player = MakeCharacter(9700);
  player->stateFlags |= kCharStatePlayer;
  camera_.playing = true;
  Character_ApplyDamage(player, Dmg(9701, 0, 30.0f), 0, 0);
  EXPECT_EQ(player->health, 100.0f);
  camera_.playing = false;
  Character_ApplyDamage(player, Dmg(9701, 0, 30.0f), 0, 0);
  EXPECT_EQ(player->health, 70.0f);
}

// A tank's seat 0: a closed hatch keeps explosions out, an open one lets
// them in unless the blast travels up (y < 0, the world's y points down);
// the type 0xee9a8f4c passes from below too.
TEST_F(CharacterDamageTest, TankHatchRules) {
  Character* c = Soldier(9710, 1);
  c->seatFlags = 1;
  c->parentGuid = rules_.tankId = 9711;
  struct Row {
    bool open;
    uint32_t type;
    float y;
    bool allowed;
  } rows[] = {{false, kDmgTestExplosive, 1.0f, false}, {false, kDmgTestBullet, 1.0f, true},
              {true, kDmgTestExplosive, 1.0f, true},   {true, kDmgTestExplosive, -1.0f, false},
              {true, kDamageTypeFromBelowAllowed, -1.0f, true}};
  for (const Row& row : rows) {
    rules_.hatchOpen = row.open;
    EXPECT_EQ(Character_AllowsVehicleDamage(c, Dmg(5, row.type, 1.0f, {0, row.y, 0}),
                                            DamageType_Bool(row.type, kDamageTypeIsExplosive) || row.type == kDamageTypeFromBelowAllowed),
              row.allowed)
        << row.open << " " << row.type << " " << row.y;
  }
  rules_.hatchOpen = false;
  Character_ApplyDamage(c, Dmg(5, kDmgTestExplosive, 10.0f), 0, 0);
  EXPECT_EQ(c->health, 100.0f);
  // The vehicle itself may always hurt its passenger.
  Character_ApplyDamage(c, Dmg(9711, kDmgTestExplosive, 10.0f), 0, 0);
  EXPECT_EQ(c->health, 90.0f);
  // Any other seat keeps out every explosion.
  c->seatFlags = 4;
  Character_ApplyDamage(c, Dmg(5, kDmgTestExplosive, 10.0f), 0, 0);
  EXPECT_EQ(c->health, 90.0f);
}

TEST_F(CharacterDamageTest, FriendlyFireRules) {
  Character* a = Soldier(9720, 1);
  Character* b = Soldier(9721, 1);
  Character* foe = Soldier(9722, 2);
  EXPECT_FALSE(Character_CanBeDamagedBy(a, Dmg(b->guid, 0, 1.0f)));
  EXPECT_TRUE(Character_CanBeDamagedBy(a, Dmg(foe->guid, 0, 1.0f)));
  EXPECT_TRUE(Character_CanBeDamagedBy(a, Dmg(a->guid, 0, 1.0f)));  // self
  // A vehicle of the own team hurts only by collision or its explosion.
  rules_.vehicleId = 9723;
  rules_.vehicleTeam = 1;
  EXPECT_FALSE(Character_CanBeDamagedBy(a, Dmg(9723, kDmgTestBullet, 1.0f)));
  EXPECT_TRUE(Character_CanBeDamagedBy(a, Dmg(9723, kDamageTypeCollision, 1.0f)));
  EXPECT_TRUE(Character_CanBeDamagedBy(a, Dmg(9723, kDamageTypeVehicleExplosion, 1.0f)));
  // Players of one team in a team game, by their player-info records.
  Character* p1 = Soldier(9724, 1);
  Character* p2 = Soldier(9725, 2);
  p1->stateFlags |= kCharStatePlayer;
  p2->stateFlags |= kCharStatePlayer;
  rules_.teams = {{9724, 0}, {9725, 0}};
  GameType_SetSinglePlayer(false);
  GameType_Set(4);
  EXPECT_FALSE(Character_CanBeDamagedBy(p1, Dmg(p2->guid, 0, 1.0f)));
  rules_.teams = {{9724, 0}, {9725, 1}};
  EXPECT_TRUE(Character_CanBeDamagedBy(p1, Dmg(p2->guid, 0, 1.0f)));
}

// A stealth kill sends the death notice twice and no line; a bullet kill
// voices line 38 and sends no notice; a blast kill announces itself.
TEST_F(CharacterDamageTest, DeathNoticesLinesAndSettling) {
  Character* stealth = Soldier(9730, 1);
  DamageRecord r = Dmg(7, kDamageTypeStealthKill, 200.0f);
  r.bytes[kDamageByteSilentKill] = 1;
  Character_ApplyDamage(stealth, r, 0, 0);
  EXPECT_EQ(notices_.Count(kCharDeathNoticeType), 2);
  EXPECT_TRUE(rules_.lines.empty());
  EXPECT_TRUE(stealth->deathAnnounced);

  notices_.types.clear();
  Character* shot = Soldier(9731, 1);
  Character_ApplyDamage(shot, Dmg(7, kDmgTestBullet, 200.0f), 0, 0);
  EXPECT_EQ(notices_.Count(kCharDeathNoticeType), 0);
  ASSERT_EQ(rules_.lines.size(), 1u);
  EXPECT_EQ(rules_.lines[0].second, 38u);

  Character* blast = Soldier(9732, 1);
  Character_ApplyDamage(blast, Dmg(7, kDmgTestExplosive, 200.0f), 0, 0);
  EXPECT_TRUE(blast->deathAnnounced);
  EXPECT_EQ(notices_.Count(kCharDeathNoticeType), 1);

  // A hurt soldier says line 37.
  rules_.lines.clear();
  Character* hurt = Soldier(9733, 1);
  Character_ApplyDamage(hurt, Dmg(7, kDmgTestBullet, 10.0f), 0, 0);
  ASSERT_EQ(rules_.lines.size(), 1u);
  EXPECT_EQ(rules_.lines[0].second, 37u);
  EXPECT_EQ(hurt->lastDialogueLine, 37u);
}

TEST_F(CharacterDamageTest, AFlagCarrierDropsTheFlagWhereItDies) {
  Character* c = Soldier(9740, 1);
  c->modeFlags |= kCharModeCarriesFlag;
  c->SetWorldPosition(Vec3{3, 0, 4});
  GameType_SetSinglePlayer(false);
  GameType_Set(8);
  rules_.teams = {{9740, 1}};
  Character_ApplyDamage(c, Dmg(7, kDmgTestBullet, 200.0f), 0, 0);
  ASSERT_EQ(rules_.spawned.size(), 1u);
  EXPECT_EQ(rules_.spawned[0].id, 4242u);
  EXPECT_EQ(rules_.spawned[0].definition, kFlagPickupDefinition);
  EXPECT_EQ(rules_.spawned[0].team, 0u);  // the other team's flag goes back
  EXPECT_EQ(rules_.spawned[0].owner, 9740u);
  EXPECT_EQ(rules_.at.x, 3.0f);
  EXPECT_EQ(c->modeFlags & kCharModeCarriesFlag, 0u);
}

// A player's tag drops once, at the hit that kills him, and only in the
// Tag Harvest types; a soldier of no player drops none.
TEST_F(CharacterDamageTest, APlayersTagDropsOnceAtTheKillingHit) {
  GameType_SetSinglePlayer(false);
  struct Case {
    uint32_t type;
    bool player;
    size_t drops;
  };
  const Case cases[] = {{9, true, 1}, {10, true, 1}, {4, true, 0}, {9, false, 0}};
  for (const Case& k : cases) {
    rules_.tags.clear();
    GameType_Set(k.type);
    Character* c = Soldier(9745 + uint32_t(&k - cases), 1);
    c->playerInfoId = k.player ? 5u : kEntityGuidNone;
    Character_ApplyDamage(c, Dmg(7, kDmgTestBullet, 30.0f), 0, 0);
    EXPECT_TRUE(rules_.tags.empty()) << "a wound drops nothing, type " << k.type;
    Character_ApplyDamage(c, Dmg(7, kDmgTestBullet, 200.0f), 0, 0);
    Character_ApplyDamage(c, Dmg(8, kDmgTestBullet, 200.0f), 0, 0);  // the body hit again
    ASSERT_EQ(rules_.tags.size(), k.drops) << "type " << k.type << " player " << k.player;
    if (k.drops) {
      EXPECT_EQ(rules_.tags[0].second, 7u) << "the killer's id";
    }
  }
}

// The dropped flag's team in game type 8: the carrier's team (or the
// other one) from its player-info entity; without a team there, from the
// side of its record in the game's player list (1 for side 0, else 0);
// 4 with neither. Other types take the rules' default flag team.
TEST_F(CharacterDamageTest, TheDroppedFlagsTeamFollowsTheCarriersTeamThenItsSide) {
  struct ListSides : public GameMultiplayerAnswers {
    bool PlayerList_Side(uint32_t id, uint8_t* side) override {
      if (id != 40 || !has) return false;
      *side = value;
      return true;
    }
    bool has = false;
    uint8_t value = 0;
  } sides;
  GameMultiplayerAnswers_Install(&sides);
  struct Row {
    uint32_t type;
    int32_t infoTeam;  // -1: no player-info entity
    bool sameTeam;
    int32_t side;  // -1: no record in the list
    uint32_t flag;
  };
  const Row rows[] = {
      {8, 1, false, -1, 0}, {8, 0, false, 1, 1}, {8, 1, true, 0, 1},  // the entity's team wins
      {8, 4, false, 0, 1},  {8, 4, true, 1, 0},  {8, -1, false, 0, 1}, {8, -1, false, 4, 0},
      {8, -1, false, -1, 4}, {4, 1, false, 0, 4},  // not type 8: the rules' default (4)
  };
  GameType_SetSinglePlayer(false);
  uint32_t guid = 9745;
  for (const Row& r : rows) {
    GameType_Set(r.type);
    Character* c = Soldier(guid, 1);
    c->playerInfoId = 40;
    c->modeFlags |= kCharModeCarriesFlag;
    rules_.teams.clear();
    if (r.infoTeam >= 0) rules_.teams = {{guid, uint32_t(r.infoTeam)}};
    sides.has = r.side >= 0;
    sides.value = uint8_t(r.side);
    rules_.spawned.clear();
    Character_DropCarriedFlag(c, r.sameTeam);
    ASSERT_EQ(rules_.spawned.size(), 1u);
    EXPECT_EQ(rules_.spawned[0].team, r.flag) << r.type << " " << r.infoTeam << " " << r.sameTeam << " " << r.side;
    EXPECT_EQ(c->modeFlags & kCharModeCarriesFlag, 0u);
    ++guid;
  }
  GameMultiplayerAnswers_Install(nullptr);
}

TEST_F(CharacterDamageTest, RecordsWithNonFiniteValuesAreDropped) {
  Character* c = Soldier(9750, 1);
  DamageRecord r = Dmg(7, kDmgTestBullet, NAN);
  EXPECT_FALSE(DamageRecord_IsFinite(r));
  Character_ApplyDamage(c, r, 0, 0);
  EXPECT_EQ(c->health, 100.0f);
  r = Dmg(7, kDmgTestBullet, 10.0f, {INFINITY, 0, 0});
  EXPECT_FALSE(DamageRecord_IsFinite(r));
  Character_ApplyDamage(c, r, 0, 0);
  EXPECT_EQ(c->health, 100.0f);
  EXPECT_TRUE(DamageRecord_IsFinite(Dmg(7, kDmgTestBullet, 10.0f)));
}

TEST(DamageRecordTest, CopyTakesEveryField) {
  DamageRecord a;
  for (uint32_t i = 0; i < 6; ++i) a.header[i] = 100 + i;
  a.field8[0] = 7;
  a.field8[1] = 8;
  for (uint32_t i = 0; i < 16; ++i) a.body[i] = 200 + i;
  for (uint32_t i = 0; i < 6; ++i) a.bytes[i] = uint8_t(i + 1);
  a.tail = 99;
  DamageRecord b;
  EXPECT_EQ(DamageRecord_Copy(&b, &a), &b);
  EXPECT_EQ(std::memcmp(b.header, a.header, sizeof a.header), 0);
  EXPECT_EQ(std::memcmp(b.field8, a.field8, sizeof a.field8), 0);
  EXPECT_EQ(std::memcmp(b.body, a.body, sizeof a.body), 0);
  EXPECT_EQ(std::memcmp(b.bytes, a.bytes, sizeof a.bytes), 0);
  EXPECT_EQ(b.tail, 99u);
}

TEST(HitPartTest, GroupsAndRegionsAreIndependentTables) {
  struct Row {
    int32_t part;
    int32_t group;
    uint32_t region;
  } rows[] = {{77, 8, 0x0030CDE0u}, {78, 13, 0u},          {33, 12, 0x0032A025u}, {200, 13, 0u},
              {-1, 13, 0u},         {18, 0, 0x0032A025u},  {1, 11, 0x0696D5F3u},  {61, 7, 0x002DD197u},
              {62, 3, 0x0032A025u}, {29, 4, 0x002DD197u}};
  for (const Row& r : rows) {
    EXPECT_EQ(HitPart_GetGroup(r.part), r.group) << r.part;
    EXPECT_EQ(HitPart_GetRegion(r.part), r.region) << r.part;
  }
  for (int32_t p = 0; p <= 77; ++p) EXPECT_NE(HitPart_GetGroup(p), 10) << p;
}

// Damage that reaches the entity's own way in (a weapon's record, the
// entities' damage step) goes through the Character's damage step: the
// player in a cutscene takes nothing that way either.
TEST_F(CharacterDamageTest, TheEntityWayInIsTheCharactersDamageStep) {
  Character* player = MakeCharacter(9740);
  player->stateFlags |= kCharStatePlayer;
  camera_.playing = true;
  EXPECT_TRUE(player->ApplyDamageRecord(Dmg(9741, 0, 30.0f), false, 1));
  EXPECT_EQ(player->health, 100.0f);
  camera_.playing = false;
  player->ApplyDamageRecord(Dmg(9741, kDmgTestBullet, 30.0f), false, 1);
  EXPECT_EQ(player->health, 70.0f);
  Character* soldier = Soldier(9742, 1);
  soldier->ApplyDamageRecord(Dmg(7, kDmgTestBullet, 10.0f), false, 1);
  ASSERT_EQ(rules_.lines.size(), 1u) << "the Character's own outcome: a soldier's hurt line";
  EXPECT_EQ(rules_.lines[0].second, 37u);
}

// The player's Character hands its physics to the body it controls: it
// stands in the world by its body and a hit hurts it; without that body it
// is out of the world and a hit changes nothing.
TEST_F(CharacterDamageTest, ThePlayersCharacterIsHurtThroughItsBodysPhysics) {
  Character* player = MakeCharacter(9745);
  Character_BecomePlayer(player, 9746);
  ASSERT_EQ(player->handle, nullptr) << "the player's Character keeps no physics";
  player->ApplyDamageRecord(Dmg(9747, kDmgTestBullet, 30.0f), false, 1);
  EXPECT_EQ(player->health, 100.0f) << "no body: not in the world";
  Actor* body = Keep(new Actor(9745));
  ASSERT_NE(body->physicsHandle, nullptr);
  player->ApplyDamageRecord(Dmg(9747, kDmgTestBullet, 30.0f), false, 1);
  EXPECT_EQ(player->health, 70.0f);
}

namespace {
// The messages delivered as the program routes them, so the Character's
// body hears what its Character sends.
class CharacterDeathTest : public CharactersTest {
 protected:
  static DamageRecord Lethal(uint32_t target, float amount) {
    DamageRecord r;
    r.header[0] = 9799;
    r.header[1] = 999;
    r.header[2] = target;
    DamageRecord_SetAmount(&r, amount);
    DamageRecord_SetDirection(&r, Vec3{0, 0, 1});
    DamageRecord_SetHitPart(&r, -1);
    return r;
  }
};
}  // namespace

// The death reaches the body in the frame it happens: the Character's sync
// tells the body its health is 0 before the hit's message arrives, so the
// body dies of the hit; a wound that does not kill leaves the body alive.
TEST_F(CharacterDeathTest, TheBodyDiesWithItsCharacter) {
  Character* c = MakeCharacter(9752);
  c->faction = 1;
  GameEntity_SendState(c, kEntityGuidNone, true);
  Actor* body = ActorRegistry_Find(9752);
  ASSERT_NE(body, nullptr);
  Keep(body);
  ASSERT_FALSE(Actor_IsDead(body));
  c->ApplyDamageRecord(Lethal(9752, 30.0f), false, 1);
  EXPECT_EQ(c->health, 70.0f);
  EXPECT_FALSE(Actor_IsDead(body)) << "a wound does not kill the body";
  c->ApplyDamageRecord(Lethal(9752, 500.0f), false, 1);
  ASSERT_FALSE(c->IsAlive());
  EXPECT_EQ(body->GetHealth(), 0.0f);
  EXPECT_TRUE(Actor_IsDead(body));
  EXPECT_TRUE(body->bodyFlags & kBodyFlagDead) << "the hit's message marked it dead";
}
