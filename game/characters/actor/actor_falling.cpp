/*
 * Decides frame by frame whether a body is falling and turns the height it fell into damage. World
 * y grows downwards, so a fall distance is the current y minus fallStartHeight.
 * Actor_TrackAirborne compares the airborne flag before and after Actor_UpdateAirborne: the rising
 * edge requests the fall move, the falling edge goes through Actor_OnLanded to
 * Actor_ApplyFallDamage, which sends a damage record from the body to itself. The steps share
 * fallTime, fallStartHeight and the flag word.
 */
#include "game/characters/actor/actor_falling.h"

#include <cmath>

#include "animation/moves/move_request.h"
#include "animation/services/camera_service.h"
#include "game/flow/services/damage_record.h"
#include "animation/services/game_player_local.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/stance_moves.h"
#include "game/flow/services/game_player_context_move.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/touch_pools.h"
#include "physics/characters/char_physics.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {

constexpr uint32_t kVoiceScream = 6;

bool FallIsLocalPlayer(const Actor* a) {
  return GamePlayerLocal_Get()->IsLocalPlayerEntity(a->playerId) && !(a->flags & kActorFlagNetworkDriven);
}

void FallSetAirborne(Actor* a, bool on) {
  a->flags = on ? (a->flags | kActorFlagAirborne) : (a->flags & ~kActorFlagAirborne);
}

// The direction towards the ground the body last touched: the opposite of
// the most upward contact normal of its physics body (contact normals point
// away from the surface), straight down (0, 1, 0) without a contact.
Vec3 FallGroundNormal(const Actor* a) {
  const PhysicsBody* b = a->charPhysics && a->charPhysics->handle ? a->charPhysics->handle->body : nullptr;
  const TouchPoint* best = nullptr;
  // With y pointing down, the most upward normal has the smallest y: of (0, -1, 0) and (1, 0, 0)
  // the first wins and is returned negated as (0, 1, 0).
  for (const TouchPoint* t = b ? b->touchPoints : nullptr; t; t = t->next)
    if (!best || t->normal.y < best->normal.y) best = t;
  if (!best) return Vec3{0, 1, 0};
  const Vec3 n{-best->normal.x, -best->normal.y, -best->normal.z};
  const float l = Vec3_Length(n);
  return l > 1e-6f && std::isfinite(l) ? Vec3_Scale(n, 1.0f / l) : Vec3{0, 1, 0};
}

}  // namespace

Vec3 Actor_GroundNormal(const Actor* actor) { return FallGroundNormal(actor); }

void Actor_UpdateAirborne(Actor* a, GameMove* move) {
  const float dt = GameClock_Step();
  const Vec3 position = a->GetPosition();
  Vec3 velocity;
  a->GetVelocity(&velocity);
  if (a->flags & kActorFlagSupportMask) {
    a->fallTime = 0.0f;
    FallSetAirborne(a, false);
  } else {
    // A body hanging still under the free camera keeps its fall time and flag, so
    // Actor_TrackAirborne sees no edge.
    if (CameraService_Get()->FreeCameraActive() && Vec3_LengthSq(velocity) < 1e-5f) return;
    float d = 0.0f;
    bool retake = false;
    const bool vault = Actor_IsCurrentMoveState1(a);
    if (!vault || !move || (move->flags & kMoveClearVelocityAtSnap)) {
      // A move that owns the position gives a speed of 0, which never passes the threshold, so the
      // fall counter restarts from 0 once the move ends.
      const bool owned = move && ((move->flags & kMoveClearVelocityAtSnap) ||
                                  (move->flags & kMovePositionKindMask) == kMovePositionModeBlend);
      // With a physics body, the speed away from the ground it touched.
      d = owned ? 0.0f : a->charPhysics ? Vec3_Dot(velocity, FallGroundNormal(a)) : velocity.y;
    } else {
      const Vec3 n = FallGroundNormal(a);
      const Vec3 origin = Vec3_Sub(position, Vec3_Scale(n, 0.1f));
      const float free = GamePlayerContextMove_Get()->ContextMove_RayTest(origin, n, 0.1f, a->guid, a->collisionGroup);
      if (free > 0.2f) {
        d = dt * n.y;
        // Starting at 0.2 makes the first added step exceed kFallAirborneTime, so a body with
        // nothing under it is airborne without the usual delay.
        a->fallTime = 0.2f;
      } else {
        a->fallTime = 0.0f;
      }
      retake = true;
    }
    const float threshold = a->stance == kStanceProne ? 0.1f : 0.0f;
    if (d > threshold) {
      // The start height is taken on the first falling frame. In the ray-tested case it is taken
      // again each frame, so the height counts from where that state ended.
      if (a->fallTime == 0.0f || retake) a->fallStartHeight = position.y;
      FallSetAirborne(a, false);
      a->fallTime += dt;
      // The comparison is strict: with steps of 0.03 the body is still grounded at 0.18 and
      // airborne at 0.21.
      FallSetAirborne(a, a->fallTime > kFallAirborneTime);
      if (a->fallTime > a->fallScreamDelay && a->voiceLine != kVoiceScream && a->voiceLine > kVoiceScream &&
          !a->voiceMuted)
        Actor_PlayVoice(a, kVoiceScream);
    } else {
      FallSetAirborne(a, false);
      a->fallTime = 0.0f;
    }
  }
  // A fall far out of the world is damaged in flight, once.
  if ((a->flags & kActorFlagAirborne) && FallIsLocalPlayer(a) && !a->fallDamagedInFlight &&
      position.y - a->fallStartHeight > kFallInFlightDistance) {
    // Set before the damage goes out and cleared once the body is no longer airborne, so one
    // flight is charged here once. A fall from y = 20 is charged past y = 120.
    a->fallDamagedInFlight = 1;
    Actor_ForwardFallDamage(a, position.y - a->fallStartHeight);
  }
  if (!(a->flags & kActorFlagAirborne)) a->fallDamagedInFlight = 0;
}

void Actor_TrackAirborne(Actor* a) {
  // Must be read before the update, which rewrites the flag; the two edges below depend on the old
  // value.
  const bool wasAirborne = (a->flags & kActorFlagAirborne) != 0;
  Actor_UpdateAirborne(a, Actor_GetCurrentMove(a));
  const bool airborne = (a->flags & kActorFlagAirborne) != 0;
  if (airborne && !wasAirborne) Actor_RequestFallMove(a);
  if (!airborne && wasAirborne) Actor_OnLanded(a);
}

void Actor_RequestFallMove(Actor* a) {
  if (!Actor_IsPlayerControlled(a) || (a->flags & kActorFlagNetworkDriven)) return;
  const MoveRequest r{NameHash_Compute("Corvane_Move_Fall"), 1, 0};
  NetMessage* m = MoveMessage_Make(kMoveMsgStart, a->guid, &r);
  if (!m) return;
  m->destination = m->target = a->guid;
  NetMessage_Route(m, true, true);
}

void Actor_OnLanded(Actor* a) {
  const Vec3& position = a->GetPosition();
  // The update clears fallTime on landing but leaves fallStartHeight, so the height is still known
  // here.
  float distance = position.y - a->fallStartHeight;
  // A distance past the last level already selects that level, so the ray is spared. Otherwise a
  // gap to the ground of less than 1 is added: 4.0 fallen with 0.3 left counts as 4.3.
  if (Actor_IsPlayerControlled(a) && distance < Actor_FeedbackTable().levels[4].threshold) {
    const float f =
        GamePlayerContextMove_Get()->ContextMove_RayTest(position, Vec3{0, 1, 0}, 1.0f, a->guid, a->collisionGroup);
    if (f < 1.0f) distance += f;
  }
  Actor_ForwardFallDamage(a, distance);
}

void Actor_ForwardFallDamage(Actor* a, float distance) { Actor_ApplyFallDamage(a, distance); }

void Actor_ApplyFallDamage(Actor* a, float distance) {
  const ActorFeedbackTable& table = Actor_FeedbackTable();
  float damage = 0.0f;
  uint32_t shake = 0;
  // A later match overwrites an earlier one, so the thresholds must ascend for the highest
  // exceeded level to win. Strength is a percentage of maxHealth: 40 on a body of 150 gives 60
  // damage.
  for (const ActorFeedbackLevel& level : table.levels)
    if (distance > level.threshold) {
      damage = level.strength * a->maxHealth * 0.01f;
      shake = level.nameHash;
    }
  if (damage >= a->health && a->health > 0.0f) {
    // Set before the record is sent: this is the same bit as kActorFlagSelfHitFalls, by which the
    // death reaction recognises a self-inflicted hit as a fall.
    a->flags |= kActorFlagFallKilled;
    AudioVoices* audio = AudioVoices_Get();
    if (const AudioSoundDefinition* d = audio->FindDefinition(kFallDeathSound)) {
      int32_t handle = -1;
      audio->Play(d, &handle, a->GetPosition(), 1.0f, a->guid);
    }
  }
  // Other bodies get at most the flag and the death sound above; no damage record is sent for
  // them.
  if (!Actor_IsPlayerControlled(a) || damage <= 0.0f) return;
  DamageRecord r;
  r.header[0] = a->guid;  // attacker
  r.header[1] = 999;      // source: the attacker itself
  r.header[2] = a->guid;  // victim
  r.header[3] = kFallDamageType;
  r.header[4] = 0;
  DamageRecord_SetFloat(&r.header[5], damage);
  DamageRecord_SetHitPoint(&r, a->GetPosition());
  DamageRecord_SetReactionStrength(&r, 1.0f);
  DamageRecord_SetHitPart(&r, -1);
  DamageRecord_SetImpulseStrength(&r, 0.0f);  // a fall pushes nothing
  GameWeaponsDamageRecords_Get()->DamageRecord_Send(r, a->guid, a->guid, 0.0f);
  if (shake) CameraService_Get()->CameraShake_StartAt(shake, a->GetPosition());
}
