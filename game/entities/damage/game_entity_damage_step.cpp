// The service's damage step: an amount from a responsible entity (bleeding
// out, a stealth kill) goes through the full damage record rules of the
// entity (last stand, wounds, the result for the body, kill scoring).
#include "game/flow/services/damage_record.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/entities/game_entities_service.h"

bool GameEntitiesService::GameEntity_DamageStep(uint32_t entityGuid, float amount, uint32_t responsible) {
  GameEntity* e = GameEntityRegistry_Find(entityGuid);
  if (!e) return false;
  DamageRecord r;
  r.header[0] = responsible;
  r.header[1] = kEntityGuidNone;
  r.header[2] = e->guid;
  DamageRecord_SetFloat(&r.header[5], amount);
  DamageRecord_SetHitPoint(&r, e->GetWorldPosition());
  DamageRecord_SetHitPart(&r, -1);
  r.body[14] = r.body[15] = uint32_t(-1);
  DamageRecord_SetFloat(&r.tail, -1.0f);
  // The entity decided, whether or not it took the hit: the plain step
  // must not apply what the rules refused.
  e->ApplyDamageRecord(r, false, 1);
  return true;
}
