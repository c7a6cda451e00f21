// The characters' drops become the game's pickups: a dropped weapon or item
// lies awake where it left the hand, a dog tag rests where it fell, and the
// tag learns who dealt the fatal hit. The dying player's record gives the
// tag its team, and the tags in the player's hand are banked.
#include "game/entities/game_character_methods.h"
#include "app/console.h"
#include "game/entities/objects/physics_object.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/players/player_record.h"
#include "game/flow/services/game_multiplayer_stats.h"

uint32_t GameCharacterMethods::Pickup_SpawnMoving(const CharacterPickupSpawn& s) {
  // A drop without an id of its own would take the "none" GUID.
  if (s.id == kEntityGuidNone) return kEntityGuidNone;
  const bool awake = s.kind != 0;  // a dog tag lies still
  CorvanePickupObject* p = CorvanePickupObject_Spawn(s.id, s.position, s.orientation, s.velocity, s.spin,
                                                     s.definition, s.quantity, s.team, false, awake, s.ownerId);
  if (p && !awake && PhysicsObjects_IsTracing())
    Console_PrintfNarrow("Corvane.TraceObjects: tag %u of player %u dropped at %.2f %.2f %.2f, holding %d, team %u",
                         p->guid, s.ownerId, double(s.position.x), double(s.position.y), double(s.position.z),
                         p->quantity, s.team);
  return p ? p->guid : kEntityGuidNone;
}

void GameCharacterMethods::Pickup_SetKiller(uint32_t pickupId, uint32_t killerPlayerId) {
  if (CorvanePickupObject* p = CorvanePickupObjectRegistry_Find(pickupId)) p->killerPlayerId = killerPlayerId;
}

bool GameCharacterMethods::PlayerInfo_BankCarriedTags(uint32_t playerInfoId, uint32_t* taken, uint32_t* team) {
  const PlayerRecord* r = PlayerRecordTable_Find(playerInfoId);
  if (!r) return false;
  uint32_t n = 0;
  if (!GameMultiplayerStats_Get()->MultiplayerScore_BankTags(playerInfoId, &n)) n = 0;
  *taken = n;
  *team = r->team;
  return true;
}
