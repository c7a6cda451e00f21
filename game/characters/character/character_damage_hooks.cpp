// The least answers of the Character's damage steps: every record may hurt
// the Character and a hit brings no reaction of its own.
#include "game/characters/character/character_damage_hooks.h"

bool Character_CanBeDamagedBy(Character* /*character*/, const DamageRecord& /*record*/) { return true; }
void Character_OnHit(Character* /*character*/, const DamageRecord& /*record*/) {}
