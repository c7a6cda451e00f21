// What the game asks of the effects of contacts: short-lived physics objects,
// material tables and effect events; the game entities library answers it. The
// null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesContacts {
 public:
  virtual ~GameEntitiesContacts() = default;
  // The effect-event hook's target: the game entity of the id, else the
  // character of the player-info record of the id, gets the event; false
  // when neither exists.
  virtual bool Entity_CharacterEvent(uint32_t /*entityId*/, uint32_t /*a*/, uint32_t /*b*/, float /*f*/) {
    return false;
  }
  // Creates, registers and starts a short-lived physics object at a
  // contact: position, velocity, normal, effect key, table key (the struck
  // material's physics-object value, else the default), decal surface (0 or
  // the struck material), source and target GUIDs, kind (4 hits, 3 ground
  // probes), bone hash (-1 none) and the alternative sound. Callers ignore
  // any result.
  virtual void TimedPhysObject_SpawnAt(const Vec3& /*position*/, const Vec3& /*velocity*/, const Vec3& /*normal*/,
                                       uint32_t /*effectKey*/, uint32_t /*tableKey*/, uint32_t /*decalSurface*/,
                                       uint32_t /*sourceGuid*/, uint32_t /*targetGuid*/, uint32_t /*kind*/,
                                       int32_t /*boneHash*/, bool /*alternativeSound*/) {}
  // The physics-object value of a material (0: none), and the game's
  // default value used in its place.
  virtual uint32_t Material_PhysObjectValue(uint32_t /*materialId*/) { return 0; }
  virtual uint32_t DefaultPhysObjectValue() { return 0; }
  // The footprint surface key of a material (0: none, the default surface).
  virtual int32_t Material_FootprintKey(uint32_t /*materialId*/) { return 0; }
};

GameEntitiesContacts* GameEntitiesContacts_Get();
void GameEntitiesContacts_Install(GameEntitiesContacts* service);
