/*
 * Decides what one AI soldier faces and looks at, and gives its behaviour-tree nodes the
 * character, actor, move and grenade state they work with. Facing and look requests pass through
 * Accept, which weighs the request's code against the one stored for that channel; FacePoint alone
 * writes the facing goal directly. GetFacingTarget then combines that goal with the body's real
 * heading. The actor queries read the cached actor pointer without looking it up, so RefreshActor
 * is what brings it up to date from the agent. Queries whose object is missing answer a fallback
 * such as false or 0.
 */
#include "ai/actors/brains/ai_actor_brain.h"

#include <cmath>

#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/actors/system/ai_actors_base.h"
#include "ai/actors/tasks/ai_actor_tasks.h"
#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character_agent.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "entity/core/entity_core.h"
#include "entity/objects/game_object.h"
#include "foundation/streams/attrib_set.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/weapons/projectiles/projectile_body.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "foundation/math/angle.h"
#include "foundation/values/named_value_set.h"

namespace {
constexpr float kSpeedScalePerSpeed = 0.41666f;

float LengthSquared(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
// Divides by the length without a test, so the vector must not be zero; the callers here check
// LengthSquared first.
Vec3 Normalised(const Vec3& v) {
  const float l = std::sqrt(LengthSquared(v));
  return Vec3{v.x / l, v.y / l, v.z / l};
}
}  // namespace

AIActorBrain::AIActorBrain(BTOwner* owner, CharacterAgent* characterAgent)
    : BTInstance(owner), lookRange(40.0f * kPi), agent(characterAgent) {
  if (agent) character = agent->character;
  localValues = NamedValueSet_New();
}

bool AIActorBrain::CanOverride(uint32_t current, uint32_t requested) {
  if (requested == 1002) return true;
  // Has to stand before the next test: code 5 over a held 1000 is accepted here because 5 > 1,
  // while the list below would refuse it, 1000 not being among 0, 1, 5 and 6.
  if (current == 1000) return requested > 1;
  if (requested == 1000 || requested == 5 || requested == 6)
    return current == 0 || current == 1 || current == 5 || current == 6;
  return BTInstance::CanOverride(current, requested);
}

bool AIActorBrain::Accept(uint32_t* channelOwner, const BTCommandPriority& request) {
  // A forced request skips the comparison but still records its code, so later requests are judged
  // against that code. A refused one leaves the stored code as it was.
  if (!request.force && !CanOverride(*channelOwner, request.priority)) return false;
  *channelOwner = request.priority;
  return true;
}

void AIActorBrain::GetFacingTarget(Vec3* out) {
  *out = facingGoal;
  // The goal is already in the output, so both early returns answer it unchanged.
  if (!actor) return;
  const Vec3 forward = Matrix3_Column(actor->GetOrientation(), 2);
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  if (length <= 1e-4f) return;
  // The body turns about its up axis only: the rise or fall of the goal it
  // was asked to face is its look's, not its turn's. The facing answered is
  // the body's heading at the goal's pitch, so a turn towards a point above
  // or below the eyes ends once the heading is on it (a flat answer never
  // came within a few degrees of a pitched goal, and the turn never ended).
  const float goal = std::sqrt(LengthSquared(facingGoal));
  // The goal may have any length, since SetFacingGoal stores it as given, hence the division. The
  // clamp keeps rounding from pushing the value past 1, which would make the square root below
  // negative inside.
  const float rise = goal > 1e-6f ? std::fmax(-1.0f, std::fmin(1.0f, facingGoal.y / goal)) : 0.0f;
  // Scales the horizontal part so that the result has length 1. With a goal of (0, 0.6, 0.8) and a
  // forward of (1, 0, 0), rise is 0.6, across is 0.8 and the answer is (0.8, 0.6, 0).
  const float across = std::sqrt(1.0f - rise * rise) / length;
  *out = Vec3{forward.x * across, rise, forward.z * across};
}

void AIActorBrain::SetActorFacing(const Vec3& direction, const BTCommandPriority& request) {
  // The zero test comes first, so an empty direction is dropped before Accept can hand it the
  // channel.
  if (LengthSquared(direction) == 0.0f || !Accept(&facingOwner, request)) return;
  facingGoal = Normalised(direction);
}

void AIActorBrain::FacePoint(const Vec3& point, const BTCommandPriority& /*request*/) {
  const Vec3 from = GetActorPosition(0);
  const Vec3 d{point.x - from.x, point.y - from.y, point.z - from.z};
  // A point exactly at the actor's position gives no direction, and the old goal stays.
  if (LengthSquared(d) == 0.0f) return;
  facingGoal = Normalised(d);
}

void AIActorBrain::SetFacingGoal(const Vec3& direction, const BTCommandPriority& request) {
  if (LengthSquared(direction) == 0.0f || !Accept(&facingOwner, request)) return;
  facingGoal = direction;
  if (request.force) facing = direction;
}

void AIActorBrain::RequestLook(const Vec3& direction, const BTCommandPriority& request) {
  if (LengthSquared(direction) == 0.0f || !Accept(&lookOwner, request)) return;
  if (request.force) {
    // The body's horizontal plane: y is the vertical axis.
    const Vec3 flat{direction.x, 0.0f, direction.z};
    // A direction straight up or down has no horizontal part to normalise, so look and lookGoal
    // keep their values.
    if (LengthSquared(flat) == 0.0f) return;
    lookGoal = look = Normalised(flat);
    lookRequested = 1;
    return;
  }
  const float l2 = LengthSquared(direction);
  // Skips the square root when the squared length is already within 0.00001 of 1.
  look = std::fabs(l2 - 1.0f) > 0.00001f ? Normalised(direction) : direction;
  lookRequested = 1;
}

// Looks the character up by the owner's id on each call instead of using the cached pointer.
// Without an owner or a registered character it answers 2, which callers treat as not prone.
uint32_t AIActorBrain::PostureCode() {
  Character* c = owner ? CharacterRegistry_Find(owner->GetGuid()) : nullptr;
  return c ? c->postureType : 2;
}

float AIActorBrain::GetSpeedScale() {
  if (alertState == 0 && PostureCode() == 1) return 1.0f;
  if (!owner) return 2.5f;
  // The scale leaves its floor of 1 at a speed of about 2.4 and reaches its cap of 2.5 at about 6;
  // a speed of 4 gives about 1.67.
  const float scale = std::sqrt(LengthSquared(GetActorVelocity())) * kSpeedScalePerSpeed;
  return scale < 1.0f ? 1.0f : scale > 2.5f ? 2.5f : scale;
}

bool AIActorBrain_IsInsideTurningCircle(AIActorBrain* brain, const Vec3& point) {
  const Vec3 at = brain->GetActorPosition(0);
  const float speed = std::sqrt(LengthSquared(brain->GetActorVelocity()));
  // A speed of 6 with a lookRange of 3 gives a radius of 2. At rest, or with a lookRange of 0 or
  // less, the radius is 0 and the strict comparison below finds no point inside.
  const float radius = brain->lookRange > 0.0f ? speed / brain->lookRange : 0.0f;
  const Vec3 vertical =
      Vec3_Normalized(brain->PostureCode() == 1 ? Matrix3_Column(brain->GetActorOrientation(), 1) : Vec3{0, 1, 0});
  const Vec3 side = Vec3_Normalized(Vec3_Cross(brain->lookGoal, vertical));
  for (int i = 0; i < 2; ++i) {
    const float sign = i == 0 ? 1.0f : -1.0f;
    Vec3 d = Vec3_Sub(point, Vec3_Add(at, Vec3_Scale(side, sign * radius)));
    // Removes the part along the vertical, so a height difference does not count towards the
    // distance.
    d = Vec3_Sub(d, Vec3_Scale(vertical, Vec3_Dot(d, vertical)));
    if (LengthSquared(d) < radius * radius) return true;
  }
  return false;
}

// ---- the game tasks' share

uint32_t AIActorBrain::GetNodeSize(uint32_t runtimeType) {
  // Size 0 means the type is not a game task. The game tasks are asked first, as in CreateNodeAt,
  // so the memory reserved matches the class built in it.
  const uint32_t size = AIActorTasks_Size(runtimeType);
  return size ? size : BTInstance::GetNodeSize(runtimeType);
}

BTNode* AIActorBrain::CreateNodeAt(uint32_t runtimeType, void* memory) {
  // The engine's constructors build in place: no buffer, no task.
  if (!memory) return nullptr;
  BTNode* node = AIActorTasks_CreateAt(runtimeType, memory, this);
  if (!node) node = BTInstance::CreateNodeAt(runtimeType, memory);
  // The soldier's command node (111) and step aside (1030) keep ticking
  // once done.
  if (node && (runtimeType == 111 || runtimeType == 1030)) node->flags = kBTNodeTickOnDone;
  return node;
}

// Answers the brain's own filter member, not a copy: the next call refreshes the same object in
// place.
AIWaypointFilter* AIActorBrain::GetPathFilter() {
  pathFilter.character = character;
  pathFilter.anchorId = character ? character->anchorId : kEntityGuidNone;
  return &pathFilter;
}

Actor* AIActorBrain::RefreshActor() {
  // Without an agent the actor that was set by hand is kept.
  if (agent) {
    agent->Resolve();
    actor = agent->body;
  }
  return actor;
}

bool AIActorBrain::PostActionMessage(int32_t actionType, uint32_t arg, bool flag) {
  return actor && GamePlayerContextMove_Get()->Actor_PostActionMessage(actionType, actor, arg, nullptr, flag);
}

// A turret's mount and dismount are told by their moves' names; any other
// action type counts any running move.
bool AIActorBrain::IsMoveRunning(int32_t actionType) {
  if (!actor || !actor->moveController || !actor->moveController->current) return false;
  static const uint32_t kMount = NameHash_Compute("Corvane_Move_Mount");
  static const uint32_t kDismount = NameHash_Compute("Corvane_Move_Dismount");
  if (actionType == 20) return actor->moveController->current->moveId == kMount;
  if (actionType == 21) return actor->moveController->current->moveId == kDismount;
  return true;
}

bool AIActorBrain::ActorIsBusy() { return actor && (actor->reviveFlags[0] != 0 || actor->carrying != 0); }

uint32_t AIActorBrain::RunningCommandType() {
  GameObject* object = owner ? GameObject_FindByGuid(owner->GetGuid()) : nullptr;
  return object ? object->RunningCommandType() : 0;
}

uint32_t AIActorBrain::CurrentMoveId() {
  return actor && actor->moveController && actor->moveController->current ? actor->moveController->current->moveId
                                                                           : 0;
}

bool AIActorBrain::PostToOwner(uint16_t type, const void* payload, uint32_t size) {
  return character && PhysicalObject_Post(character, type, payload, size, false);
}

bool AIActorBrain::GrenadePosition(uint32_t grenadeId, Vec3* out) {
  EntityCore* grenade = grenadeId != kEntityGuidNone ? ProjectileRegistry_Find(grenadeId) : nullptr;
  float xyz[3] = {0, 0, 0};
  // The output is written only on success, so a caller's value survives a failed lookup.
  if (!grenade || !grenade->GetPosition(xyz)) return false;
  *out = Vec3{xyz[0], xyz[1], xyz[2]};
  return true;
}

bool AIActorBrain::GrenadeIsLive(uint32_t grenadeId) {
  if (grenadeId == kEntityGuidNone || !ProjectileRegistry_Find(grenadeId)) return false;
  // The grenade's body object tells it: its definition's property, with the
  // body's flag bit 1 as default; a grenade without its body is not live.
  const GenericProjectileBody* body = GenericProjectile_FindById(grenadeId);
  if (!body) return false;
  const bool flag = (body->bodyFlags & 0x2u) != 0;
  const AttribSet* set = body->def ? ProjectileDef_Set(body->def) : nullptr;
  // The flag also decides alone when the body has no definition or the definition has no set.
  return set ? AttribSet_GetBool(set, kGrenadeLiveProperty, flag) : flag;
}
