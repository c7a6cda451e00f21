// The game's damage rules of the Characters: the server's friendly-fire
// switch and the team of a Character's player-info record.
#include <gtest/gtest.h>

#include "animation/services/game_entity_service.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/entities/damage/character_damage_rules.h"
#include "game/flow/services/mp_service.h"

namespace {
struct ServerSettings : public MpService {
  bool ServerSettings_FriendlyFire() override { return friendlyFire; }
  bool friendlyFire = false;
};
struct PlayerTeams : public GameEntityService {
  bool PlayerInfo_TeamIndex(uint32_t playerInfoId, uint32_t* team) override {
    if (playerInfoId != 1000) return false;
    *team = 1;
    return true;
  }
};
}  // namespace

TEST_F(CharactersTest, TheGamesDamageRulesAnswerFromTheServerAndThePlayerRecords) {
  ServerSettings server;
  PlayerTeams teams;
  MpService_Install(&server);
  GameEntityService_Install(&teams);
  CharacterDamageRules* rules = GameEntities_CharacterDamageRules();
  EXPECT_FALSE(rules->FriendlyFire());
  server.friendlyFire = true;
  EXPECT_TRUE(rules->FriendlyFire());
  Character* player = MakeCharacter(9600);
  player->playerInfoId = 1000;
  Character* soldier = MakeCharacter(9601);
  uint32_t team = 0;
  EXPECT_TRUE(rules->PlayerInfo_Team(9600, &team));
  EXPECT_EQ(team, 1u);
  EXPECT_FALSE(rules->PlayerInfo_Team(soldier->guid, &team)) << "a soldier has no player record";
  EXPECT_FALSE(rules->PlayerInfo_Team(9602, &team)) << "no such Character";
  GameEntityService_Install(nullptr);
  MpService_Install(nullptr);
}
