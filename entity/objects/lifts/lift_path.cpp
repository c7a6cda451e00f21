/*
 * Moves a lift along a chain of splines, then replays the same stretch to fire its events and
 * sounds. Lift_Advance changes the spline, path time and direction; Lift_FirePathEvents takes the
 * places before and after that move, so the old values must be kept until it has run. Both pick
 * the following spline through LiftSpline_NextFromNode, which is what keeps the two walks on one
 * route. Nodes and splines come by GUID from the single installed service, and path events leave
 * through LiftPath_FireEvent.
 */
#include "entity/objects/lifts/lift_path.h"

#include "entity/core/entity_core.h"
#include "entity/scripts/message_scripts.h"

namespace {
LiftPathService g_liftPathNull;
LiftPathService* g_liftPath = &g_liftPathNull;
LiftEventObserver g_liftPathObserver = nullptr;

void LiftPathFireNode(EntityGuid nodeGuid, uint16_t key) {
  LiftNode* node = LiftNode_FindByGuid(nodeGuid);
  if (node) LiftPath_FireEvent(node->NodeEntity(), node->guid, key);
}

void LiftPathFireLift(Entity* lift, uint16_t key) {
  LiftPath_FireEvent(lift, lift ? lift->guid : kEntityGuidNone, key);
}

// The sound points passed on one segment of the walk.
void LiftPathPlaySounds(LiftSpline* c, float x, float e, bool backward) {
  // The stretch excludes its start and includes its end, so a point on a frame boundary plays
  // once: with length 10, a move from 0.2 to 0.5 covers 2 to 5 and plays a point at 5, which the
  // next move from 5 skips. A point exactly at the end where the lift enters is let in by the x
  // test.
  const float length = c->Length();
  const float from = length * x, to = length * e;
  if (backward) {
    for (uint32_t i = c->soundCount; i-- > 0;) {
      const LiftSoundPoint& p = c->sounds[i];
      if (!(p.flags & kLiftSoundBackward)) continue;
      if ((from > p.distance && p.distance >= to) || (p.distance == from && x == 1.0f)) Node_PlaySoundAt(c, i);
    }
  } else {
    for (uint32_t i = 0; i < c->soundCount; ++i) {
      const LiftSoundPoint& p = c->sounds[i];
      if (p.flags & kLiftSoundBackward) continue;
      if ((from < p.distance && p.distance <= to) || (p.distance == from && x == 0.0f)) Node_PlaySoundAt(c, i);
    }
  }
}
}  // namespace

// The null service stands in for a null pointer, so lookups can call g_liftPath without a check.
void LiftPathService_Install(LiftPathService* service) { g_liftPath = service ? service : &g_liftPathNull; }
LiftPathService* LiftPathService_Get() { return g_liftPath; }

LiftNode* LiftNode_FindByGuid(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  return g_liftPath->FindNode(guid);
}

LiftSpline* LiftSpline_FindByGuid(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  return g_liftPath->FindSpline(guid);
}

void Node_PlaySoundAt(LiftSpline* spline, uint32_t index) {
  if (spline && index < spline->soundCount) spline->PlaySoundAt(index);
}

LiftSpline* LiftSpline_NextFromNode(const LiftNode* node, bool reversed) {
  if (!node) return nullptr;
  if (!reversed) {
    for (uint32_t i = 0; i < node->splineCount && node->splines; ++i) {
      LiftSpline* s = LiftSpline_FindByGuid(node->splines[i]);
      if (s && s->IsRunning()) return s;
    }
    return nullptr;
  }
  if (EntityLevel_IsClearing()) return nullptr;
  // A node lists only outgoing splines, so finding one that ends here means scanning the whole
  // set.
  const uint32_t n = g_liftPath->SplineCount();
  for (uint32_t i = 0; i < n; ++i) {
    LiftSpline* s = g_liftPath->SplineAt(i);
    if (s && s->endNode == node->guid && s->IsRunning()) return s;
  }
  return nullptr;
}

void LiftSpline_EvaluateAt(LiftSpline* spline, float t, Vec3* position, Matrix3* rotation) {
  Quat q;
  Matrix3_ToQuat(&q, *rotation);
  // t is a fraction of the travel time, not of the length: with a travel time of 4, t 0.25 asks
  // for the position after 1 second.
  spline->Evaluate(spline->TimeToPosition(spline->TravelTime() * t), position, &q);
  Quat_ToMatrix3(q, rotation);
}

bool Lift_Advance(float dt, EntityGuid* s, float* t, bool* r, bool pingPong, Vec3* position, Matrix3* rotation,
                  EntityGuid target, EntityGuid* reachedNode, bool justStarted) {
  LiftSpline* spline = LiftSpline_FindByGuid(*s);
  if (!spline) return true;
  float travel = spline->TravelTime();
  // A spline that takes no time cannot be travelled: the lift is there.
  if (!(travel > 0.0f)) return true;
  float remaining = dt;
  bool arrived = false;
  uint32_t steps = 0;
  // Example: travel 2, t 0.9 and dt 0.5 give t 1.15, so 0.3 seconds are left over; on a next
  // spline with travel 3 they become t 0.1.
  while (remaining > 0.0f && !arrived) {
    if (++steps > kLiftAdvanceMaxSteps) break;  // the rest of the time is dropped
    *t += *r ? -remaining / travel : remaining / travel;
    EntityGuid node;
    // Landing exactly on 0 or 1 stays on this spline; the node is crossed by the next call.
    if (*t >= 0.0f && *t <= 1.0f) {
      remaining = 0.0f;
      break;
    } else if (*t > 1.0f) {
      remaining = (*t - 1.0f) * travel;
      *t = 1.0f;
      node = spline->endNode;
    } else if (*t < 0.0f) {
      remaining = -*t * travel;
      *t = 0.0f;
      node = spline->startNode;
    } else {  // not a number: stand at the start of the spline
      *t = 0.0f;
      arrived = true;
      break;
    }
    *reachedNode = node;
    LiftNode* n = LiftNode_FindByGuid(node);
    // A lift starting from a stop node crosses that node in its first step and would halt again
    // without justStarted. The exemption covers every node crossed in this call, but not the
    // target.
    if (!n || ((n->nodeFlags & kLiftNodeStop) && !justStarted) || node == target) {
      arrived = true;
      break;
    }
    LiftSpline* next = LiftSpline_NextFromNode(n, *r);
    // With no next spline, ping-pong flips only the direction; t stays at the end, so the leftover
    // time counts back from there.
    if (next) {
      const float nextTravel = next->TravelTime();
      if (!(nextTravel > 0.0f)) {
        arrived = true;  // the lift waits at the node
        break;
      }
      spline = next;
      travel = nextTravel;
      *t = *r ? 1.0f : 0.0f;
      *s = next->guid;
    } else if (pingPong) {
      *r = !*r;
    } else {
      arrived = true;
    }
  }
  LiftSpline_EvaluateAt(spline, *t, position, rotation);
  return arrived;
}

void Lift_FirePathEvents(Entity* lift, EntityGuid a, float x, bool ra, EntityGuid b, float y, bool rb, bool arrived) {
  LiftSpline* c = LiftSpline_FindByGuid(a);
  // Without the destination spline the walk below could never meet its last segment.
  if (!c || !LiftSpline_FindByGuid(b)) return;
  bool rc = ra;
  // Each spline is met at most once per direction on a walk that does not
  // repeat itself; a closed or turning chain ends within this many
  // segments.
  const uint32_t maxSegments = 2u * g_liftPath->SplineCount() + 4u;
  for (uint32_t segment = 0; segment < maxSegments; ++segment) {
    // The direction must match too. Going from 0.9 forward to 0.8 backward on one spline takes two
    // segments: 0.9 to 1 reaches the end node, then 1 to 0.8 leaves it.
    const bool last = c->guid == b && rc == rb;
    const float e = last ? y : (rc ? 0.0f : 1.0f);
    // A lift standing at the entry end would otherwise replay a sound point lying there on each
    // call.
    if (x != e) {
      if (rc) {
        if (x >= 1.0f && e < 1.0f) {
          LiftPathFireNode(c->endNode, kLiftEventLeftNode);
          LiftPathFireLift(lift, kLiftEventLeftNode);
        }
        LiftPathPlaySounds(c, x, e, true);
        if (x > 0.0f && e <= 0.0f) {
          LiftPathFireNode(c->startNode, kLiftEventReachedNode);
          if (arrived && last) LiftPathFireNode(c->startNode, kLiftEventStoppedHere);
          LiftPathFireLift(lift, kLiftEventReachedNode);
        }
      } else {
        if (x <= 0.0f && e > 0.0f) {
          LiftPathFireNode(c->startNode, kLiftEventLeftNode);
          LiftPathFireLift(lift, kLiftEventLeftNode);
        }
        LiftPathPlaySounds(c, x, e, false);
        if (x < 1.0f && e >= 1.0f) {
          LiftPathFireNode(c->endNode, kLiftEventReachedNode);
          if (arrived && last) LiftPathFireNode(c->endNode, kLiftEventStoppedHere);
          LiftPathFireLift(lift, kLiftEventReachedNode);
        }
      }
    }
    if (last) return;
    LiftSpline* next = LiftSpline_NextFromNode(LiftNode_FindByGuid(rc ? c->startNode : c->endNode), rc);
    if (next) {
      c = next;
      x = rc ? 1.0f : 0.0f;
    } else {
      // The end of the chain: the walk turns round on the same spline.
      rc = !rc;
      x = rc ? 1.0f : 0.0f;
    }
  }
}

void LiftPath_SetEventObserver(LiftEventObserver observer) { g_liftPathObserver = observer; }

void LiftPath_FireEvent(Entity* entity, EntityGuid guid, uint16_t key) {
  if (entity) Entity_FireEventLinks(entity, key);
  if (g_liftPathObserver) g_liftPathObserver(entity, guid, key);
}
