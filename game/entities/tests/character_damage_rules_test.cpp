// The game's damage rules of the Characters: the server's friendly-fire
// switch and the team of a Character's player-info record.
#include <gtest/gtest.h>

#include "animation/services/game_entities_plane_probes.h"
#include "game/cameras/services/game_entities_x_ray.h"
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
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/entities/damage/character_damage_rules.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {
// Server settings whose switch the test can flip while they are installed.
struct ServerSettings : public GameMultiplayerAnswers {
  bool ServerSettings_FriendlyFire() override { return friendlyFire; }
  bool friendlyFire = false;
};
// Knows a single record, 1000, on team 1. For other ids it answers false and leaves the caller's
// team unwritten.
struct PlayerTeams : public GameEntitiesPlayerTeams {
  bool PlayerInfo_TeamIndex(uint32_t playerInfoId, uint32_t* team) override {
    if (playerInfoId != 1000) return false;
    *team = 1;
    return true;
  }
};
}  // namespace

// Asks the rules for friendly fire and for teams through installed answers, covering a Character
// with a record, one without and a GUID that has no Character.
TEST_F(CharactersTest, TheGamesDamageRulesAnswerFromTheServerAndThePlayerRecords) {
  ServerSettings server;
  PlayerTeams teams;
  GameMultiplayerAnswers_Install(&server);
  GameEntitiesPlayerTeams_Install(&teams);
  CharacterDamageRules* rules = GameEntities_CharacterDamageRules();
  EXPECT_FALSE(rules->FriendlyFire());
  // Flipped after the rules were fetched and asked once, which shows that they read the switch on
  // each call and keep no copy.
  server.friendlyFire = true;
  EXPECT_TRUE(rules->FriendlyFire());
  Character* player = MakeCharacter(9600);
  // This links the two lookups: the rules go from GUID 9600 to the Character, from its
  // playerInfoId to record 1000, and from there to team 1. The second Character gets no such id
  // and so has no team.
  player->playerInfoId = 1000;
  Character* soldier = MakeCharacter(9601);
  uint32_t team = 0;
  EXPECT_TRUE(rules->PlayerInfo_Team(9600, &team));
  EXPECT_EQ(team, 1u);
  EXPECT_FALSE(rules->PlayerInfo_Team(soldier->guid, &team)) << "a soldier has no player record";
  EXPECT_FALSE(rules->PlayerInfo_Team(9602, &team)) << "no such Character";
  GameEntitySeams_Reset();
  // The settings object is a local, so its pointer is withdrawn before the test returns.
  GameMultiplayerAnswers_Install(nullptr);
}
