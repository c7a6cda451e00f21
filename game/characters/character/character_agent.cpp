// The Character's agent and its brain.
#include "game/characters/character/character_agent.h"

#include <cmath>

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "ai/behaviour/core/bt_instance.h"
#include "game/characters/services/game_entities_squads.h"
#include "game/flow/services/ai_service.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"

namespace {
// Limits one component at a time and does not normalise, so (3, 1, 0) becomes (1, 1, 0) and its
// direction shifts.
float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }
Vec3 Clamped(const Vec3& v) { return Vec3{Clamp1(v.x), Clamp1(v.y), Clamp1(v.z)}; }
}  // namespace

// The frame mark starts one below the current counter, so it never equals the frame in which the
// agent was built.
CharacterAgent::CharacterAgent(Character* c)
    : PhysicalObjectBTOwner(c), createdFrame(FrameClock_Get().frameCounter - 1), character(c) {}

// Looks the body up anew on each call and refreshes both body and the base's gameObject, so
// neither should be relied on across calls. Both are null when no body is found.
GameObject* CharacterAgent::Resolve() {
  body = Character_FindBody(character);
  gameObject = body;
  return body;
}

Vec3 CharacterAgent::GetLookDirection() {
  // The look of the body's animation controller when it has a model, else
  // the stored facing.
  Resolve();
  if (body && body->animController && body->animController->model && body->animController->lookAim) {
    Vec3 look{0, 0, 0};
    LookAimCtrl_GetLookDir(body->animController->lookAim, &look);
    return look;
  }
  return character->facing;
}

void CharacterAgent::SetLookDirection(const Vec3& direction) { character->facing = Clamped(direction); }

// Stores a unit vector towards the point. When the point is the Character's own position the
// division is skipped and the facing becomes zero.
void CharacterAgent::LookAt(const Vec3& point) {
  Vec3 d = Vec3_Sub(point, character->GetWorldPosition());
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length != 0.0f) d = Vec3_Scale(d, 1.0f / length);
  character->facing = Clamped(d);
}

// Changes between two non-kinematic types, or to the same type, go to the base; only entering or
// leaving kinematic goes through the wrapper, as taking or releasing its flag 0. Without a wrapper
// such a change does nothing, and a dead Character does not release the flag.
void CharacterAgent::SetPhysicsType(uint32_t type) {
  const uint32_t old = GetPhysicsType();
  if (old == type || (old != kPhysicsBodyKinematic && type != kPhysicsBodyKinematic)) {
    PhysicalObjectBTOwner::SetPhysicsType(type);
    return;
  }
  CharPhysics* physics = character->physics;
  if (!physics) return;
  if (type == kPhysicsBodyKinematic) CharPhysics_AcquireFlag(physics, 0);
  else if (character->IsAlive()) CharPhysics_ReleaseFlag(physics, 0, false);
}

SquadRecord* CharacterAgent_GetSquad(CharacterAgent* agent) { return Character_GetSquad(agent->character); }

// The team's default squad is returned when the Character has no squad id, or when its id is that
// squad's own. Another id goes to the registry, whose answer is final: the default does not stand
// in for a failed lookup.
SquadRecord* Character_GetSquad(Character* character) {
  AiService* ai = AiService_Get();
  const uint32_t team = Character_GetTeam(character);
  const bool knownTeam =
      team == kFactionRussian || team == kFactionNeutral || team == kFactionAllied || team == kFactionGerman;
  SquadRecord* teamSquad = knownTeam ? ai->Squad_DefaultForTeam(team) : nullptr;
  const EntityGuid squadId = character->squadId;
  if (squadId == kEntityGuidNone) return teamSquad;
  if (teamSquad && ai->Squad_Id(teamSquad) == squadId) return teamSquad;
  return ai->SquadRegistry_Find(squadId);
}

// The Character owns its agent, and a repeated call deletes the previous one, so pointers to it
// must not be kept. The brain is handed to the caller and not stored here.
BTInstance* Character::CreateBehaviour() {
  CharacterAgent* agent = new CharacterAgent(this);
  delete behaviourOwner;
  behaviourOwner = agent;
  return AiService_Get()->AIActorBrain_Construct(agent);
}

void Character_SetSquad(Character* character, uint32_t squadId) {
  if (!character) return;
  character->squadId = squadId;
  // A soldier whose mind already runs joined its squad when it was enabled;
  // a squad given afterwards (a spawned soldier's) is joined now.
  if (!character->behaviour || !(character->behaviour->flags & kBTInstanceEnabled) || !character->IsAlive() ||
      character->IsPlayerControlled())
    return;
  GameEntitiesSquads* entities = GameEntitiesSquads_Get();
  SquadRecord* squad = Character_GetSquad(character);
  // The id was stored above because Character_GetSquad reads it. The membership test keeps a
  // repeated call from adding the same guid twice.
  if (squad && entities->Squad_Accepts(squad, character->guid) && !entities->Squad_HasMember(squad, character->guid))
    entities->Squad_AddMember(squad, character->guid);
}
