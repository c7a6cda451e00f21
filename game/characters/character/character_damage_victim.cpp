// The Character as the victim of the game entities' damage step.
#include "game/characters/character/character_damage_victim.h"

#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/character/character_posture.h"

namespace {
constexpr uint32_t kPostureIncapacitated = 3;
}  // namespace

uint32_t CharacterDamageVictim::PostureType() { return character->postureType; }

// Friendly fire is decided before the damage step (AcceptsDamageRecord).
bool CharacterDamageVictim::RefusesDamageFrom(EntityGuid /*responsible*/) { return false; }

float CharacterDamageVictim::LastStandTime() {
  return character->IsAiControlled() ? character->tuning3 : character->incapacitatedTime;
}

void CharacterDamageVictim::GoDown() { Character_SetPosture(character, kPostureIncapacitated); }

// A soldier's wound needs its wound tuning (chance, interval, the place it
// lies down), which the Character's blueprint does not carry yet: no wound.
bool CharacterDamageVictim::MayBeWounded(const DamageRecord& /*record*/, float /*roll*/, float /*sinceLastWound*/,
                                         Vec3* /*woundPosition*/) {
  return false;
}

void CharacterDamageVictim::Wound(const Vec3& /*woundPosition*/) { Character_SetPosture(character, kPostureIncapacitated); }

Vec3 CharacterDamageVictim::Position() { return character->GetWorldPosition(); }
bool CharacterDamageVictim::DownMarked() { return (character->stateFlags & kCharStateDownMarked) != 0; }
void CharacterDamageVictim::SetDownMarked() { character->stateFlags |= kCharStateDownMarked; }
uint32_t CharacterDamageVictim::PlayerId() { return character->playerInfoId; }

// The player's Character keeps no physics: its body's stands for it.
bool CharacterDamageVictim::InWorldByBody() {
  const Actor* body = Character_FindBody(character);
  return body && body->physicsHandle;
}

DamageVictim* Character::GetDamageVictim() { return &damageVictim; }

bool Character::ApplyDamageRecord(const DamageRecord& record, bool forced, uint32_t extra) {
  Character_ApplyDamage(this, record, forced ? 1 : 0, int32_t(extra));
  return true;
}

bool Character::AcceptsDamageRecord(const DamageRecord& record, bool /*forced*/, uint32_t /*extra*/) {
  return !Character_IsDamageIgnored(this) && Character_CanBeDamagedBy(this, record);
}

void Character::OnDamageRecordApplied(const DamageRecord& result) { Character_OnHit(this, result); }
