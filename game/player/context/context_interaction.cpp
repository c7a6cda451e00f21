// The interaction tests of the context movement: whether the body can
// revive its incapacitated co-operative partner (near, in front and in
// sight).
#include <cmath>

#include "game/characters/actor/actor.h"
#include "game/player/context/context_hooks.h"
#include "game/player/context/context_move.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"

namespace {

constexpr uint32_t kReviveSightExclude = 8;

// Nothing static stops the ray before an entity, and the first entity met,
// if any, is the partner.
bool ReviveInSight(const Vec3& eye, const Vec3& target, uint32_t ownerGuid, uint32_t partnerGuid) {
  Vec3 d = Vec3_Sub(target, eye);
  const float length = Vec3_Normalize(&d);
  RayQuery q{};
  q.origin = eye;
  q.direction = d;
  q.ignoreGuid = ownerGuid;
  q.maxDistance = length;
  q.flags = 0;
  q.excludeMask = kReviveSightExclude;
  q.includeMask = -1;
  RayHit hit;
  RayQuery_Cast(q, &hit);
  return !hit.worldHit && (hit.ownerGuid == 0 || hit.ownerGuid == partnerGuid);
}

}  // namespace

namespace {

// The revive test of `self`, whose record is s.
bool ReviveTest(Actor* self, ContextMoveState* s, Actor* partner, bool ignoreFacing) {
  s->activeAction = 0;
  if (!self || !partner) return false;
  const Vec3 o = self->GetPosition(), t = partner->GetPosition();
  if (std::fabs(t.y - o.y) > 1.0f) return false;
  Vec3 across{t.x - o.x, 0.0f, t.z - o.z};
  const float distanceSq = Vec3_LengthSq(across);
  if (distanceSq > 4.0f) return false;
  if (!ignoreFacing && distanceSq > 1e-5f && Vec3_Dot(Vec3_Normalized(across), s->facing) < 0.5f) return false;
  if (!ReviveInSight(Vec3{o.x, o.y - 0.7f, o.z}, Vec3{t.x, t.y - 0.5f, t.z}, self->guid, partner->guid)) return false;
  s->activeAction = kContextRevive;
  return true;
}

}  // namespace

bool ContextMove_TestRevive(ContextMoveState* s, Actor* partner, bool ignoreFacing) {
  return ReviveTest(s->owner, s, partner, ignoreFacing);
}

bool ContextMove_TestRevive(Actor* body, Actor* target, bool reviving) {
  ContextMoveState* s = ContextMove_Of(body);
  if (!s || !target) return false;
  ContextMoveState_Refresh(s);
  return ReviveTest(body, s, target, reviving);
}
