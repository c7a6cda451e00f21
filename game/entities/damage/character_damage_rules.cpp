// The game's answers to the Character's damage rules: the server's
// friendly-fire switch, the teams of player-info records and vehicles, and
// the pickups a death drops.
#include "game/entities/damage/character_damage_rules.h"

#include "game/characters/services/game_entities_player_teams.h"
#include "animation/services/vehicle_service.h"
#include "foundation/math/matrix3.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_damage.h"
#include "game/entities/objects/pickup.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_server_settings.h"

namespace {
class GameCharacterDamageRules : public CharacterDamageRules {
 public:
  bool FriendlyFire() override { return GameMultiplayerServerSettings_Get()->ServerSettings_FriendlyFire(); }
  bool PlayerInfo_Team(uint32_t characterId, uint32_t* team) override {
    const Character* c = CharacterRegistry_Find(characterId);
    if (!c || c->playerInfoId == kEntityGuidNone) return false;
    return GameEntitiesPlayerTeams_Get()->PlayerInfo_TeamIndex(c->playerInfoId, team);
  }
  bool Vehicle_Team(uint32_t vehicleId, uint32_t* team) override {
    return VehicleService_Get()->Vehicle_Team(vehicleId, team);
  }
  void Pickup_Spawn(uint32_t id, const Vec3& position, uint32_t definition, int32_t quantity, uint32_t team,
                    uint32_t ownerId) override {
    CorvanePickupObject_Spawn(id, position, Matrix3_Identity(), Vec3{0, 0, 0}, Vec3{0, 0, 0}, definition, quantity,
                              team, false, true, ownerId);
  }
};
GameCharacterDamageRules g_rules;
}  // namespace

CharacterDamageRules* GameEntities_CharacterDamageRules() { return &g_rules; }
