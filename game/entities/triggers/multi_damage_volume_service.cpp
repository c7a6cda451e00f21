// What earlier subsystems ask of the damage volumes, zones and the
// sudden-death entity: whether a responsible entity is a live lethal damage
// volume, the one sudden-death entity, and a zone's words.
#include "game/entities/game_entities_service.h"
#include "game/entities/triggers/controlled_zone.h"
#include "game/entities/triggers/multi_damage_volume.h"
#include "game/entities/world/sudden_death.h"

bool GameEntitiesService::MultiDamageVolume_IsLethal(uint32_t guid) {
  const CorvaneMultiDamageVolume* v = MultiDamageVolumeRegistry_Find(guid);
  return v && (v->flags & kMultiDamageVolumeLethal) != 0;
}

Entity* GameEntitiesService::SuddenDeathEntity_Find() { return SuddenDeathEntity_Get(); }

bool GameEntitiesService::ControlledZone_Get(uint32_t guid, Vec3* position, bool* selectable, bool* teamFlag,
                                             uint32_t* linkedZone) {
  const ControlledZone* z = ControlledZone_Find(guid);
  if (!z) return false;
  if (position) *position = z->zone.position;
  if (selectable) *selectable = z->selectable != 0;
  if (teamFlag) *teamFlag = z->teamFlag != 0;
  if (linkedZone) *linkedZone = z->linkedZone;
  return true;
}
