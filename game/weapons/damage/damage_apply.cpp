// Damage records applied: the armour scale and the hand-over to the target.
#include "game/weapons/damage/damage_apply.h"

#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/object_services.h"
#include "foundation/streams/attrib_set.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/weapons/combat_trace.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"

float DamageScale_Get(uint32_t armourClass, uint32_t damageType) {
  const AttribSet* type = damageType ? Blueprint_FindProperty(kDamageTypeBlueprint, damageType) : nullptr;
  // An unknown type scales the damage to nothing, while a missing armour class below leaves it
  // unchanged.
  if (!type) return 0.0f;
  const AttribSet* armour = armourClass ? Blueprint_FindProperty(kArmourClassBlueprint, armourClass) : nullptr;
  if (!armour) return 1.0f;
  uint32_t depth = 0;
  // Walks from the type itself up through its parents and stops at the first one the armour names.
  // If armour gives 0.25 for the parent and 0.5 for the grandparent, the result is 0.25. The depth
  // limit ends the walk even if the parents form a loop.
  for (const AttribSet* s = type; s && depth < kAttribMaxChainDepth; s = s->parent, ++depth) {
    AttribValue v{};
    v.type = kAttribType_Int;
    if (!AttribSet_Find(armour, s->key, &v)) continue;
    float scale = 1.0f;
    // The value's own type decides how it is read; a string is freed and counts as 1.
    switch (v.type) {
      case kAttribType_Float: scale = v.f; break;
      case kAttribType_Int: scale = float(v.i); break;
      case kAttribType_Bool: scale = v.b ? 1.0f : 0.0f; break;
      case kAttribType_String: AttribValue_FreeString(&v); break;
      default: break;
    }
    return scale;
  }
  return 1.0f;
}

float DamageScale_GetForTarget(uint32_t targetId, uint32_t damageType) {
  uint32_t armourClass = 0;
  // An id with a registered body is not tried as a container, even if its entity is not found; the
  // class then stays 0 and a known type scales by 1.
  if (GameEntityBodyRegistry_Find(targetId)) {
    if (const Entity* e = Entity_FindByGuid(targetId))
      armourClass = AttribSet_GetHash(Blueprint_FindProperty(e->blueprintKey, e->blueprintEntry),
                                      kArmourClassBlueprint, 0);
  } else if (RuntimeObject* c = Container_FindByGuid(targetId, false)) {
    armourClass = ContainerService_Get()->ArmourClass(c);
  }
  return DamageScale_Get(armourClass, damageType);
}

bool DamageRecord_Apply(DamageRecord* record) {
  if (!record) return false;
  const uint32_t target = DamageRecord_Target(*record);
  // Scales the caller's record in place, before the pool and target are checked, so the amount is
  // changed even when this returns false. Applying one record twice scales it twice: 100 at 0.5
  // becomes 50, then 25.
  DamageRecord_SetAmount(record,
                         DamageRecord_Amount(*record) * DamageScale_GetForTarget(target, DamageRecord_DamageType(*record)));
  const NetGame* game = NetGame_Get();
  if (!game || !game->pool) return false;
  if (GameEntity* e = GameEntityRegistry_Find(target)) {
    CombatTrace_ApplyDamage(e, *record);
    return true;
  }
  if (Entity* c = ContainerEntity_FindByGuid(target, true)) {
    ContainerService_Get()->ApplyDamage(c, *record);
    return true;
  }
  return false;
}
