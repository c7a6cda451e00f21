/*
 * Moves a Character between its four postures and runs what hangs on them: lying wounded, being
 * revived, regaining health and the soldiers' duck. Character_SetPosture is the hub: it picks a
 * table row, starts a soldier's stance move and sets the physics mode and box, and reset, revive
 * and duck all go through it. When a soldier falls it also stores in stateFlags which sides have
 * room, and the side point getters read those bits later. A revive spans many frames:
 * Character_StartRevive sets reviver and timer, then Character_UpdateRevive counts down, tells the
 * reviver, waits and raises the Character. The update functions take their time step from the game
 * clock, so each call advances the timers by one step.
 */
#include "game/characters/character/character_posture.h"

#include <cmath>

#include "animation/services/camera_service.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_update.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/box_shapes.h"
#include "physics/characters/char_physics.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"
#include "resources/blueprint.h"

namespace {
void PostToSelf(Character* c, uint32_t type) {
  if (NetMessage* m = NetMessage_Alloc(type, 0, c->classId, nullptr)) {
    m->destination = kNetDestLocalObject;
    m->target = c->guid;
    NetMessage_Route(m, true, true);
  }
}
// The category key stands in when the Character carries no blueprint key of its own (0).
const AttribSet* OwnEntry(Character* c) {
  return Blueprint_FindProperty(c->blueprintKey ? c->blueprintKey : kCharacterBlueprintCategory, c->blueprintEntry);
}

// One row of the posture table: the box of the player's Character and of a
// soldier, the soldier's transition action and the player's physics kind.
struct PostureRow {
  uint32_t playerBox, soldierBox, action;
  int32_t playerKind;
};
// Character_SetPosture indexes this table with the posture value, so the row order must stay
// crouch 0, prone 1, stand 2, incapacitated 3.
constexpr PostureRow kPostureRows[4] = {
    {0x49FB7D25u, 0x6908B903u, 10, 2},  // crouch: "Corvane_Move_ToCrouch"
    {0xF159DCE1u, 0xF159DCE1u, 8, 0},   // prone: "Corvane_Move_ToProne"
    {0xD1FC336Fu, 0x33E5E679u, 9, 2},   // stand: "Corvane_Move_ToStand"
    {0xF159DCE1u, 0xF159DCE1u, 18, 0},  // incapacitated: "Corvane_Move_ToIncapacitated"
};

void SetStateBit(Character* c, uint32_t bit, bool on) {
  if (on) c->stateFlags |= bit;
  else c->stateFlags &= ~bit;
}

// The offset has no height, so the resulting point lies level with the Character's own position
// until LocalToWorld turns it.
Vec3 SideOffset(bool sideA) {
  float x = 0.0f, z = 0.0f;
  GamePlayerContextMove_Get()->ContextMove_TakedownOffset(sideA, &x, &z);
  return Vec3{x, 0.0f, z};
}

Vec3 LocalToWorld(Character* c, const Vec3& offset) {
  return Vec3_Add(Matrix3_MulVec3(c->GetOrientation(), offset), c->GetWorldPosition());
}

// Straight down (y points down) from 0.1 above the point: ground within
// 0.15 of the probe's start, level collision or instanced scenery.
bool GroundBelow(const Vec3& point) {
  // With the start 0.1 above the point and a reach of 0.15, ground counts from 0.1 above to 0.05
  // below it: a floor 0.04 lower is hit at 0.14 and passes, one 0.06 lower is hit at 0.16 and
  // fails.
  RayQuery q{};
  q.origin = Vec3{point.x, point.y - kProneGroundProbeLift, point.z};
  q.direction = Vec3{0.0f, 1.0f, 0.0f};
  q.maxDistance = 1.0f;
  q.includeMask = -1;
  RayHit hit;
  RayHit_Reset(&hit, q);
  bool found = WorldCollision_RayCast(q, &hit);
  // The instance cast stands left of the || so that it runs even when the level was already hit;
  // swapped, it would be skipped.
  found = Instances_RayCast(q, &hit) || found;
  return found && hit.distance <= kProneGroundProbeReach;
}

// The far point getters pass the same vector as near and out, so near must be read in full before
// out is written.
void SideFarPoint(Character* c, const Vec3& near, Vec3* out) {
  Vec3 dir = Vec3_Sub(near, c->GetWorldPosition());
  Vec3_Normalize(&dir);
  *out = Vec3_Add(near, Vec3_Scale(dir, kProneSideReach));
}
}  // namespace

void Character_SetPosture(Character* c, uint32_t type, const Vec3* point, bool noTransition) {
  // Cleared before the early return, so any call, even one for the current posture, cancels a duck
  // that is waiting to stand up again. Character_UpdateDuck depends on this order.
  c->reactionLatch = 0;
  // The range check also guards the table index: callers hand in values from records and level
  // logic unchecked.
  if (type == c->postureType || type > 3) return;
  const PostureRow& row = kPostureRows[type];
  const bool player = Character_IsPlayer(c);
  const BoxShapeEntry* box = BoxShapeBlueprint_Get(player ? row.playerBox : row.soldierBox);
  if (!player) {
    if (type == kCharPostureIncapacitated) {
      // Both bits are written on each fall, set or cleared, so an answer from an earlier fall
      // elsewhere does not linger.
      SetStateBit(c, kCharStateRoomSideA, Character_HasRoomToLie(c, SideOffset(true)));
      SetStateBit(c, kCharStateRoomSideB, Character_HasRoomToLie(c, SideOffset(false)));
    }
    Actor* body = Character_FindBody(c);
    if (type == 2 && body && body->prevStance == 1 && Actor_IsCurrentMoveState8To10(body)) {
      // Standing up from prone while the stance move runs: at once.
      Actor_SetStance(body, 2, true);
    } else if (!noTransition) {
      GamePlayerContextMove_Get()->Actor_PostActionMessage(int32_t(row.action), body, kEntityGuidNone, point, true);
    }
  }
  if (c->physics) {
    CharPhysics_SetMode(c->physics, int32_t(type));
    // Only the player's kind varies: 2 for crouch and stand, 0 for the two lying postures.
    // Soldiers pass 0.
    if (box && box->shape) CharPhysics_SetShape(c->physics, box->shape, player ? row.playerKind : 0);
  }
  c->postureType = type;
}

bool Character_HasRoomToLie(Character* c, const Vec3& localOffset) {
  const Vec3 from = c->GetWorldPosition();
  const Vec3 target = LocalToWorld(c, localOffset);
  Vec3 dir = Vec3_Sub(target, from);
  const float length = Vec3_Normalize(&dir);
  RayQuery q{};
  q.origin = from;
  q.direction = dir;
  // The ray covers the way to the side point and 1.5 more: an offset 2 long is tested over 3.5.
  q.maxDistance = length + kProneSideReach;
  q.ignoreGuid = c->guid;
  q.flags = RayQueryFlags::BoxOnly;
  q.excludeMask = 8;
  q.includeMask = -1;
  RayHit hit;
  RayHit_Reset(&hit, q);
  RayQuery_Cast(q, &hit);
  // Either kind of hit, level or another entity, rules the side out; the ground probes run only on
  // a clear ray.
  if (hit.worldHit || hit.ownerGuid) return false;
  if (!GroundBelow(target)) return false;
  return GroundBelow(Vec3_Add(target, Vec3_Scale(dir, kProneSideReach)));
}

// The room bit dates from the last fall, but the point is computed from the present position and
// facing.
void Character_GetProneSidePointA(Character* c, Vec3* out) {
  *out = (c->stateFlags & kCharStateRoomSideA) ? LocalToWorld(c, SideOffset(true)) : Vec3{0, 0, 0};
}

void Character_GetProneSidePointB(Character* c, Vec3* out) {
  *out = (c->stateFlags & kCharStateRoomSideB) ? LocalToWorld(c, SideOffset(false)) : Vec3{0, 0, 0};
}

void Character_GetProneSideFarPointA(Character* c, Vec3* out) {
  Character_GetProneSidePointA(c, out);
  // Without room the near point is the zero vector, and stepping on from it would give a point
  // unrelated to the Character, so it is left at zero.
  if (c->stateFlags & kCharStateRoomSideA) SideFarPoint(c, *out, out);
}

void Character_GetProneSideFarPointB(Character* c, Vec3* out) {
  Character_GetProneSidePointB(c, out);
  if (c->stateFlags & kCharStateRoomSideB) SideFarPoint(c, *out, out);
}

void Character_RestorePhysicsClass(Character* c) {
  if (!Character_IsPlayer(c) || !c->physics || !c->physics->handle || !c->physics->handle->body) return;
  c->physics->handle->body->collisionCategories = kPlayerBodyCategory;
}

void Character_ResetPosture(Character* c) {
  // Health is refilled in any posture; the rest applies only to a Character that lies
  // incapacitated.
  c->health = c->maxHealth;
  if (c->postureType != kCharPostureIncapacitated) return;
  Character_SetPosture(c, 0);
  c->lastPostureTime = GameClock_Time();
  if (Character_IsPlayer(c)) Character_RestorePhysicsClass(c);
  else c->stateFlags &= ~kCharStateBleedGuard;
}

bool Character_IsDamageIgnored(Character* c) {
  if (!Character_IsPlayer(c)) return false;
  if (c->reviveDelay > 0.0f) return true;
  // Time left alone does not protect: mode bit 20 must be set too, and Character_UpdateRevive
  // clears it once the Character is up.
  if (c->postureType == kCharPostureIncapacitated && (c->modeFlags & (1u << 20)) && c->incapacitatedLeft > 0.0f)
    return true;
  CameraService* camera = CameraService_Get();
  if (!camera->BulletCam_ShotRunning() || Game_IsAdversarial()) return false;
  return Game_IsLocalPlayerEntity(c->guid) || camera->BulletCam_ShotInvolvesPartner();
}

void Character_UpdateHealthOverTime(Character* c) {
  if (c->health <= 0.0f) return;
  const float dt = GameClock_Step();
  const float amount = c->healthOverTime[1], period = c->healthOverTime[2];
  c->healthOverTimeTimer += dt;
  // The amount is spread over the period: 50 over 5 seconds at a step of 0.1 gives 1 per call. A
  // period of 0 applies the whole amount at once, and the check at the end closes the effect in
  // the same call.
  const float step = period > 0.0f ? amount / period * dt : amount;
  if (c->healthOverTime[0] == 0.0f) {
    c->health += step;
    if (c->health > c->maxHealth) {
      c->health = c->maxHealth;
      c->healthOverTimeLatch[0] = 0;
      c->healthOverTimeTimer = 0.0f;
    }
  } else if (c->healthOverTimeLatch[1]) {
    c->health = std::fmin(c->maxHealth, c->health + amount);
    c->healthOverTimeLatch[1] = 0;
  } else {
    c->health -= step;
    if (c->health < c->healthOverTimeStart) c->healthOverTimeLatch[0] = 0;
  }
  if (c->healthOverTimeTimer >= period) {
    c->healthOverTimeLatch[0] = 0;
    c->healthOverTimeTimer = 0.0f;
  }
}

uint32_t Character_LifeState(const Character* c) {
  return c->postureType == kCharPostureIncapacitated ? kCharLifeDowned : 0;
}

void Character_StartRevive(Character* c, uint32_t reviverId, bool useFirst, float sendTime) {
  c->reviverId = reviverId;
  c->reviveTimer = useFirst ? c->tuning6 : c->resuscitationTime;
  // Makes up for the message's travel time, by at most one second: sent at 12.0 and handled at
  // 12.3, a timer of 8 starts at 7.7. A sendTime of 0 means no correction.
  if (sendTime > 0.0f) c->reviveTimer -= std::fmax(0.0f, std::fmin(1.0f, GameClock_Time() - sendTime));
}

void Character_EnterIncapacitated(Character* c) {
  const AttribSet* entry = OwnEntry(c);
  // Health is set anew, not reduced, and the revive delay makes Character_IsDamageIgnored shield
  // the player's Character while it is above zero.
  c->health = AttribSet_GetFloat(entry, 0xB2973869u, 50.0f);
  c->reviveDelay = AttribSet_GetFloat(entry, 0xF9F0D1D7u, 5.0f);
  if (c->stateFlags & kCharStateKeepPhysics) PostToSelf(c, kGameMsgPlayerControlReturn);
}

void Character_SetIncapacitatedTime(Character* c) {
  c->incapacitatedLeft = Character_IsPlayer(c) ? c->incapacitatedTime : c->tuning3;
}

void Character_UpdateRevive(Character* c) {
  // The reviver is forgotten as soon as the timer ends, so the second test keeps the function
  // running through the stand-up delay.
  if (c->reviverId == kEntityGuidNone && c->reviveRepost <= 0.0f) return;
  const float dt = GameClock_Step();
  if (c->reviveTimer > 0.0f) {
    c->reviveTimer -= dt;
    if (c->reviveTimer <= 0.0f) {
      if (NetMessage* m = NetMessage_Alloc(kGameMsgReviveDone, 0, c->classId, nullptr)) {
        m->destination = kNetDestLocalObject;
        m->target = c->reviverId;
        NetMessage_Route(m, true, true);
      }
      c->reviverId = kEntityGuidNone;
      c->reviveRepost = kReviveStandUpDelay;
    }
    return;
  }
  // Second stage, from the frame after the reviver was told: 0.6 seconds later the Character gets
  // full health and crouches.
  if (c->reviveRepost > 0.0f) {
    c->reviveRepost -= dt;
    if (c->reviveRepost > 0.0f) return;
    c->health = c->maxHealth;
    Character_SetPosture(c, 0);
    c->lastPostureTime = GameClock_Time();
    if (Character_IsPlayer(c)) {
      Character_RestorePhysicsClass(c);
      PostToSelf(c, kGameMsgReviveGetUp);
      c->modeFlags &= ~(1u << 20);
      // A fresh revive delay keeps the player's Character from taking damage just after it gets
      // up.
      c->reviveDelay = c->tuning7;
    } else {
      c->stateFlags &= ~(1u << 8);
      c->modeFlags &= ~(1u << 20);
    }
  }
}

void Character_UpdateRegeneration(Character* c) {
  const float dt = GameClock_Step();
  // Any loss since the last call restarts the wait. With the defaults, a Character hit down to 60
  // stays there for 5 seconds, then gains 1 per second.
  if (c->health < c->lastHealth) {
    c->regenTimer = 0.0f;
  } else {
    c->regenTimer += dt;
    const AttribSet* ai = GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint();
    const float delay = ai ? AttribSet_GetFloat(ai, 0xBB5D2BFBu, kRegenDelayDefault) : kRegenDelayDefault;
    const float rate = ai ? AttribSet_GetFloat(ai, 0x46384C09u, kRegenRateDefault) : kRegenRateDefault;
    if (c->regenTimer >= delay) c->health = std::fmin(c->maxHealth, c->health + rate * dt);
  }
  // Taken after the gain, so the next call compares against the regenerated value.
  c->lastHealth = c->health;
}

void Character_UpdateDuck(Character* c) {
  if (Character_IsPlayer(c)) return;
  const float dt = GameClock_Step();
  if (c->noiseLevel != 0 && c->postureType == 2 && c->coverHoldLeft > 0.0f) {
    c->coverRetryLeft -= dt;
    if (c->coverRetryLeft < 0.0f) {
      Character_SetPosture(c, 0);
      c->coverWaitLeft = c->coverWait;
      // Must follow Character_SetPosture, which clears the latch; set earlier, the soldier would
      // never stand up again from here.
      c->reactionLatch = 1;
    }
  }
  c->coverHoldLeft -= dt;
  c->coverWaitLeft -= dt;
  // The latch tells a duck made here from a crouch ordered elsewhere, which this timer must not
  // end.
  if (c->reactionLatch && c->coverWaitLeft < 0.0f) {
    Character_SetPosture(c, 2);
    c->reactionLatch = 0;
  }
}
