// CharacterAgent: what the AI sees of a Character. It stands on the
// engine's agent of physical objects and answers the look direction from
// the body's animation controller (else the Character's facing), stores
// looks into the facing, switches the body type through the character
// physics wrapper when the kinematic type is involved, and finds the body
// in the actor set.
//
//   BTInstance* brain = character->CreateBehaviour();   // installs the agent
//   CharacterAgent* a = static_cast<CharacterAgent*>(character->behaviourOwner);
#pragma once
#include "entity/objects/physical/bt_owner.h"

class Character;
struct Actor;
struct SquadRecord;

class CharacterAgent : public PhysicalObjectBTOwner {
 public:
  explicit CharacterAgent(Character* character);

  Vec3 GetLookDirection();
  void SetLookDirection(const Vec3& direction);
  void LookAt(const Vec3& point);
  void SetPhysicsType(uint32_t type) override;  // CharacterAgent_SetBodyType
  GameObject* Resolve() override;                // CharacterAgent_FindBody

  uint32_t createdFrame = 0;
  Character* character;
  Actor* body = nullptr;
};

SquadRecord* CharacterAgent_GetSquad(CharacterAgent* agent);
// The squad of the character's squad id, else the default squad of its
// team (russian, neutral, allied, german; none for another team).
SquadRecord* Character_GetSquad(Character* character);
// ---- spawners: the character's squad id; a living soldier whose brain is
// enabled joins that squad at once (an enabled brain joined at its start).
void Character_SetSquad(Character* character, uint32_t squadId);
