// The game's answers to the Character's damage rules: the server's
// friendly-fire switch, the teams of player-info records and vehicles, what
// the soldier's brain knows and how alert it is, the squad mate nearest to
// a hit soldier, and the pickups a death drops.
#include "game/entities/damage/character_damage_rules.h"

#include "game/characters/services/game_entities_player_teams.h"
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "game/entities/ai_markup/squad_entity.h"
#include "game/entities/ai_markup/squad_records.h"
#include "animation/services/vehicle_service.h"
#include "foundation/math/matrix3.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_damage.h"
#include "game/entities/objects/pickup.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_server_settings.h"

namespace {
// The Character's brain as a soldier's brain; null for a vehicle's brain
// and for none.
AIActorBrain* SoldierBrain(BTInstance* brain) {
  return brain && brain->IsA(kAIActorBrainTypeId) ? static_cast<AIActorBrain*>(brain) : nullptr;
}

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
  // A record of any of the brain's senses for the id.
  bool Brain_KnowsTarget(BTInstance* brain, uint32_t id) override {
    AIActorBrain* b = SoldierBrain(brain);
    return b && b->targeting && id != kEntityGuidNone && AIKnowledge_FindTarget(b->targeting, id, false);
  }
  // The brain's alert state: 0 while the soldier is unaware.
  uint32_t Brain_AlertFlag(BTInstance* brain) override {
    AIActorBrain* b = SoldierBrain(brain);
    return b && b->alertState > 0 ? uint32_t(b->alertState) : 0;
  }
  // Among the squad's member records but the soldier's own, the one whose
  // recorded position lies nearest to the point.
  bool Squad_NearestMember(uint32_t squadId, uint32_t self, const Vec3& point, uint32_t* id,
                           float* distanceSquared) override {
    Squad* squad = squadId != kEntityGuidNone ? Squad_Find(squadId) : nullptr;
    if (!squad) return false;
    bool found = false;
    for (uint32_t i = 0; i < squad->memberCount; ++i) {
      const SquadMember* m = squad->members[i];
      if (!m || m->member == kEntityGuidNone || m->member == self) continue;
      const float d2 = Vec3_DistanceSq(m->position, point);
      if (!found || d2 < *distanceSquared) {
        *id = m->member;
        *distanceSquared = d2;
        found = true;
      }
    }
    return found;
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
