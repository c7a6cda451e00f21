// A delivered damage record applied to its target: the damage type's scale
// for the target's armour class, then the game entity's damage step or the
// container's damage.
//
//   DamageRecord r = ...;                 // decoded from 32855 / 32856
//   if (!DamageRecord_Apply(&r)) ...      // no pool or no such target
#pragma once
#include <cstdint>

#include "game/flow/services/damage_record.h"

// Blueprint type of damage types and of armour classes (and the entity
// property naming an entity's armour class).
constexpr uint32_t kDamageTypeBlueprint = 0x9643CB29u;
constexpr uint32_t kArmourClassBlueprint = 0x81D8F709u;

// The multiplier an armour class gives a damage type: 0 for an unknown type
// (or 0, or one without a set), else 1 unless the armour class names the
// type or one of the types it derives from; the nearest named one wins.
float DamageScale_Get(uint32_t armourClass, uint32_t damageType);
// The same for the armour class of a target: a game entity body's entity
// blueprint, else a container's armour class, else none.
float DamageScale_GetForTarget(uint32_t targetId, uint32_t damageType);
// Scales the record's amount for its target, then hands it to the game
// entity with the target id, else to the live container entity with it.
// False without a message pool or a target.
bool DamageRecord_Apply(DamageRecord* record);
