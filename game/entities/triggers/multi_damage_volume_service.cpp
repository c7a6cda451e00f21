// The damage step's question about a responsible entity: a live game
// damage volume with the lethal flag.
#include "game/entities/game_entities_service.h"
#include "game/entities/triggers/multi_damage_volume.h"

bool GameEntitiesService::MultiDamageVolume_IsLethal(uint32_t guid) {
  const CorvaneMultiDamageVolume* v = MultiDamageVolumeRegistry_Find(guid);
  return v && (v->flags & kMultiDamageVolumeLethal) != 0;
}
