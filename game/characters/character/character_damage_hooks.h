// The Character's two damage steps that the game entity's damage step
// calls: whether the record may hurt this Character at all (same-side
// soldiers, the player during cutscenes) and the reactions after a hit has
// landed.
#pragma once

class Character;
struct DamageRecord;

bool Character_CanBeDamagedBy(Character* character, const DamageRecord& record);
void Character_OnHit(Character* character, const DamageRecord& record);
