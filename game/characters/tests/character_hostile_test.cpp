// Who counts as hostile to the local player: the Character's answer (a
// running, armed soldier of another team than the local player's body), the
// Actor body's answers, and game type 1's end phase that tags by them.
#include <vector>

#include "animation/services/game_player_local.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/entities/base/game_entity_queries.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"

namespace {
constexpr uint32_t kRifle = 31;
constexpr uint32_t kMountedGun = 57;
int g_holder[2];
WeaponHolder* FakeHolder(int i) { return reinterpret_cast<WeaponHolder*>(&g_holder[i]); }

struct LocalPlayer : public GamePlayerLocal {
  uint32_t LocalPlayerEntityId() override { return local; }
  uint32_t LocalPlayer_BodyId() override { return body; }
  bool LocalPlayerObjectExists() override { return local != kEntityGuidNone; }
  uint32_t local = kEntityGuidNone;
  uint32_t body = kEntityGuidNone;
};

// The weapon in hand: `inHand` for the first holder, nothing for others.
struct HandWeapons : public GameWeaponsSlots {
  uint32_t WeaponSlot_CurrentItem(WeaponHolder* h, uint32_t group) override {
    return h == FakeHolder(0) && group == kWeaponGroupWeapon ? inHand : 0;
  }
  uint32_t inHand = 0;
};

// One turret (id 700) whose gun is in the second holder.
struct Turrets : public VehicleService {
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override {
    return id == 700 ? reinterpret_cast<TurretBody*>(&g_holder[1]) : nullptr;
  }
  uint32_t Turret_WeaponItem(TurretBody*, WeaponHolder** holder) override {
    *holder = FakeHolder(1);
    return kMountedGun;
  }
};

struct EndPhase : public GameMultiplayerAnswers {
  bool EndPhaseTimerExpired() override { return true; }
};

struct TagMarkers : public HudAnswers {
  bool LocalPlayer_HasMarkerList() override { return true; }
  void TagMarker_Add(uint32_t guid, uint32_t owner, bool, bool) override { tagged.push_back({guid, owner}); }
  std::vector<std::pair<uint32_t, uint32_t>> tagged;
};

class CharacterHostileTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    GameType_Reset();
    GamePlayerLocal_Install(&player_);
    GameWeaponsSlots_Install(&weapons_);
    VehicleService_Install(&turrets_);
  }
  void TearDown() override {
    for (Character* c : characters_) c->weaponHolder = nullptr;
    for (Actor* a : actors_) a->weaponHolder = nullptr;
    GamePlayerLocal_Install(nullptr);
    GameWeaponsSlots_Install(nullptr);
    VehicleService_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
    HudAnswers_Install(nullptr);
    GameEntity_SetRemainingHostileEnemies(0);
    GameType_Reset();
    CharactersTest::TearDown();
  }
  Character* Soldier(EntityGuid guid, uint32_t faction) {
    Character* c = MakeCharacter(guid);
    c->faction = faction;
    c->weaponHolder = FakeHolder(0);
    characters_.push_back(c);
    return c;
  }
  Actor* Body(EntityGuid guid, uint32_t faction) {
    Actor* a = Keep(new Actor(guid));
    a->faction = faction;
    a->health = 100.0f;
    a->weaponHolder = FakeHolder(0);
    actors_.push_back(a);
    return a;
  }
  LocalPlayer player_;
  HandWeapons weapons_;
  Turrets turrets_;
  std::vector<Character*> characters_;
  std::vector<Actor*> actors_;
};

// The local player: none; an id that names no body; his body under his
// own id (allied or german); a network player (id 1000) controlling the
// german body.
enum class LocalBody { None, IdOnly, Allied, German, NetworkGerman };
}  // namespace

// The Character's answer, asked as every game entity is asked: false for
// the player's own Character, one that does not run, or one with no weapon
// (in hand or on his turret); else whether the local player's body is of
// another team, true while the local player has none.
TEST_F(CharacterHostileTest, ARunningArmedSoldierOfAnotherTeamIsHostile) {
  struct Row {
    const char* what;
    bool player;
    bool running;
    uint32_t inHand;
    EntityGuid turret;
    LocalBody local;
    bool hostile;
  };
  const Row rows[] = {
      {"armed, no local player", false, true, kRifle, kEntityGuidNone, LocalBody::None, true},
      {"armed, local player without a body", false, true, kRifle, kEntityGuidNone, LocalBody::IdOnly, true},
      {"armed, local body of another team", false, true, kRifle, kEntityGuidNone, LocalBody::Allied, true},
      {"armed, local body of his team", false, true, kRifle, kEntityGuidNone, LocalBody::German, false},
      {"armed, network player's body of his team", false, true, kRifle, kEntityGuidNone, LocalBody::NetworkGerman,
       false},
      {"unarmed", false, true, 0, kEntityGuidNone, LocalBody::Allied, false},
      {"not running", false, false, kRifle, kEntityGuidNone, LocalBody::Allied, false},
      {"the player's Character", true, true, kRifle, kEntityGuidNone, LocalBody::None, false},
      {"on his turret, nothing in hand", false, true, 0, 700, LocalBody::Allied, true},
      {"on a turret that is gone", false, true, kRifle, 701, LocalBody::Allied, false},
  };
  Body(50, kFactionAllied);
  Body(51, kFactionGerman);
  EntityGuid guid = 100;
  for (const Row& r : rows) {
    Character* c = Soldier(guid++, kFactionGerman);
    if (r.player) c->stateFlags |= kCharStatePlayer;
    if (!r.running) c->ownState = 0;
    c->turretId = r.turret;
    weapons_.inHand = r.inHand;
    player_.local = r.local == LocalBody::None            ? kEntityGuidNone
                    : r.local == LocalBody::IdOnly        ? 60
                    : r.local == LocalBody::Allied        ? 50
                    : r.local == LocalBody::NetworkGerman ? 1000
                                                          : 51;
    player_.body = r.local == LocalBody::NetworkGerman ? 51 : kEntityGuidNone;
    GameEntity* entity = c;
    EXPECT_EQ(entity->IsHostileToLocalPlayer(true), r.hostile) << r.what;
    EXPECT_EQ(entity->IsHostileToLocalPlayer(false), r.hostile) << r.what << ": the flag changes nothing";
  }
}

// The Actor body answers the same questions for the HUD and the match
// rules: a dead soldier is a target only when a living one is not asked for,
// and in game type 1 only an AI body is an opponent.
TEST_F(CharacterHostileTest, ABodyAnswersAsATargetAndAsAnOpponent) {
  GameType_Set(1);
  weapons_.inHand = kRifle;
  player_.local = 50;
  Body(50, kFactionAllied)->flags |= kActorFlagPlayerBody;
  Actor* enemy = Body(200, kFactionGerman);
  enemy->flags |= kActorFlagAIBody;
  GameEntityBody* body = enemy;
  EXPECT_TRUE(body->IsHostileAi());
  EXPECT_TRUE(body->IsHostileToLocalPlayer(true));
  enemy->health = 0.0f;
  EXPECT_FALSE(body->IsHostileToLocalPlayer(true)) << "dead, a living one asked for";
  EXPECT_TRUE(body->IsHostileToLocalPlayer(false));
  enemy->health = 100.0f;
  Actor* friendly = Body(201, kFactionAllied);
  friendly->flags |= kActorFlagAIBody;
  EXPECT_FALSE(static_cast<GameEntityBody*>(friendly)->IsHostileToLocalPlayer(true)) << "the player's team";
  enemy->flags &= ~kActorFlagAIBody;
  EXPECT_FALSE(body->IsHostileAi()) << "not an AI body";
}

// Game type 1's end phase (few enemies left, its timer out) tags the body
// of every hostile soldier as it becomes active, and no other body.
TEST_F(CharacterHostileTest, TheEndPhaseTagsTheHostileSoldiersBodies) {
  EndPhase rules;
  TagMarkers hud;
  GameMultiplayerAnswers_Install(&rules);
  HudAnswers_Install(&hud);
  GameType_Set(1);
  GameEntity_SetRemainingHostileEnemies(2);
  weapons_.inHand = kRifle;
  player_.local = 50;
  Body(50, kFactionAllied)->flags |= kActorFlagPlayerBody;
  Actor* enemy = Body(300, kFactionGerman);
  Actor* friendly = Body(301, kFactionAllied);
  Actor* unarmed = Body(302, kFactionGerman);
  unarmed->weaponHolder = FakeHolder(1);
  for (Actor* a : {enemy, friendly, unarmed}) {
    a->flags |= kActorFlagAIBody;
    GameEntityBody_ActivateTags(a);
  }
  ASSERT_EQ(hud.tagged.size(), 1u);
  EXPECT_EQ(hud.tagged[0], (std::pair<uint32_t, uint32_t>{300u, kEntityGuidNone}));
  EXPECT_NE(enemy->bodyFlags & kBodyFlagTagged, 0u);
  EXPECT_EQ(friendly->bodyFlags & kBodyFlagTagged, 0u);
}
