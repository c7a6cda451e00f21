// The characters' drops become the game's pickups: a dropped weapon or item
// lies awake where it left the hand, a dog tag rests where it fell, and the
// tag learns who dealt the fatal hit.
#include "game/characters/character/character_methods.h"
#include "game/entities/objects/pickup.h"

namespace {

class PickupDrops final : public CharacterMethodsService {
 public:
  uint32_t Pickup_SpawnMoving(const CharacterPickupSpawn& s) override {
    // A drop without an id of its own would take the "none" GUID.
    if (s.id == kEntityGuidNone) return kEntityGuidNone;
    const bool awake = s.kind != 0;  // a dog tag lies still
    CorvanePickupObject* p = CorvanePickupObject_Spawn(s.id, s.position, s.orientation, s.velocity, s.spin,
                                                       s.definition, s.quantity, s.team, false, awake, s.ownerId);
    return p ? p->guid : kEntityGuidNone;
  }
  void Pickup_SetKiller(uint32_t pickupId, uint32_t killerPlayerId) override {
    if (CorvanePickupObject* p = CorvanePickupObjectRegistry_Find(pickupId)) p->killerPlayerId = killerPlayerId;
  }
};
PickupDrops g_pickupDrops;

}  // namespace

void PickupDrops_Install() { CharacterMethodsService_Install(&g_pickupDrops); }
