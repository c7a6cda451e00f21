// What the game entities' damage step asks of a Character that is hit: its
// posture, its last-stand allowance and going down, the wound test and the
// player id of its score record. Every Character holds one (damageVictim).
//
//   if (DamageVictim* v = entity->GetDamageVictim()) v->PostureType() ...
#pragma once
#include "game/entities/base/game_entity_damage.h"

class Character;

class CharacterDamageVictim : public DamageVictim {
 public:
  explicit CharacterDamageVictim(Character* c) : character(c) {}
  uint32_t PostureType() override;
  bool RefusesDamageFrom(EntityGuid responsible) override;
  float LastStandTime() override;
  void GoDown() override;
  bool MayBeWounded(const DamageRecord& record, float roll, float sinceLastWound, Vec3* woundPosition) override;
  void Wound(const Vec3& woundPosition) override;
  Vec3 Position() override;
  bool DownMarked() override;
  void SetDownMarked() override;
  uint32_t PlayerId() override;
  bool InWorldByBody() override;

  Character* character;
};

// The player-controlled Character's mark of a second lethal hit while down.
constexpr uint32_t kCharStateDownMarked = 0x100000u;
