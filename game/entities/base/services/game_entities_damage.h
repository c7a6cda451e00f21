// What the game asks of the game entities' damage step and its questions; the
// game entities library answers it. The null default answers "absent" (see
// docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesDamage {
 public:
  virtual ~GameEntitiesDamage() = default;
  // The game entities' damage step (wounds, last stand, kill scoring):
  // true when it took the damage of `amount` from `responsible` for the
  // entity of the GUID. False (the default): the entity applies the plain
  // step itself (accepts, lowers its health, notes the hit).
  virtual bool GameEntity_DamageStep(uint32_t /*entityGuid*/, float /*amount*/, uint32_t /*responsible*/) {
    return false;
  }
  // The hit-part ray test of a body against its model's parts: true with
  // the hit part when the ray meets one. The default has no parts.
  virtual bool Body_RayTestHitParts(uint32_t /*bodyGuid*/, const Vec3& /*origin*/, const Vec3& /*direction*/,
                                    float /*length*/, int32_t* /*hitPart*/) {
    return false;
  }
  // ---- the damage step's questions: the responsible entity is a
  // multi-damage volume whose hits are always lethal (flag 4); the local
  // player's bullet-camera sequence is playing (a stage below its count).
  virtual bool MultiDamageVolume_IsLethal(uint32_t /*guid*/) { return false; }
  virtual bool BulletCam_SequencePlaying() { return false; }
};

GameEntitiesDamage* GameEntitiesDamage_Get();
void GameEntitiesDamage_Install(GameEntitiesDamage* service);
