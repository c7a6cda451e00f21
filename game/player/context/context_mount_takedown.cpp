// The two partner tests of the context movement's evaluation: mounting a
// free turret ahead of the body (action 20) and the paired takedown of a
// soldier within reach (action 22). Both mark their test as done for the
// frame and leave the partner's id on the actor for the commit.
#include <cmath>

#include "animation/services/vehicle_service.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_body.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/moves/stance_moves.h"
#include "game/player/context/context_move.h"
#include "physics/bodies/physics_handle.h"
#include "physics/queries/shape_cast.h"
#include "resources/blueprint.h"

namespace {

// Both tests walk possible partners in registry order and take the first that passes, using
// ContextMove_CastBox to sweep a box through the world while ignoring the two bodies involved. A
// success writes the action, its position and direction to the ContextMoveState record and the
// partner's id to the actor. The takedown also picks an animation key, by trying the places the
// owner would have to stand relative to the victim. World y grows downward, so a smaller y is
// higher.
constexpr uint32_t kPartnerCastMask = 0x904;
constexpr uint16_t kPartnerCastFlags =
    kShapeCastSinglePass | kShapeCastStatic | kShapeCastKinematic | kShapeCastKeyframed | kShapeCastWorld;
// Every category but 8 (the mount path passes through what carries it).
constexpr uint32_t kMountPathCategories = ~8u;
constexpr uint32_t kMountTurretScan = 64;
constexpr uint32_t kTakedownListKey = 0xfa0690c2u;
constexpr uint32_t kTakedownOffsetKeys[3] = {0x4488fec4u, 0x4488fec5u, 0x4488fec6u};
constexpr uint32_t kTakedownMaxEntries = 16;
constexpr uint32_t kTakedownAlternateTable = 0x1000;

// -1 stands for an actor without a physics body.
int32_t PartnerBodyId(const Actor* a) { return a && a->physicsHandle ? a->physicsHandle->bodyId : -1; }

// A cast that met nothing is recognised by its zero normal.
bool PartnerCastTouched(const ShapeCastResult& r) { return Vec3_LengthSq(Vec4_XYZ(r.normal)) != 0.0f; }

// The takedown animation keys of a numbered list.
class TakedownListReader : public AttribListVisitor {
 public:
  bool Item(uint32_t /*index*/, NameHash /*key*/, const AttribValue& value) override {
    // Entries past the sixteenth are refused, so keys cannot overflow; the list order is kept and
    // decides ties later.
    if (count >= kTakedownMaxEntries) return false;
    keys[count++] = value.hash;
    return true;
  }
  uint32_t keys[kTakedownMaxEntries] = {};
  uint32_t count = 0;
};

// The list of the body's animation table (the alternative table while
// the body's animations ask for it); false without a provider, key or list.
bool TakedownReadList(Actor* a, TakedownListReader* list) {
  if (!a->moveController || !a->moveController->body) return false;
  MoveBody* body = a->moveController->body;
  uint32_t normal = 0, alternate = 0;
  if (!body->WeaponAnimKeys(&normal, &alternate)) return false;
  const uint32_t tableKey = (body->FlagWord() & kTakedownAlternateTable) ? alternate : normal;
  const AttribSet* table = tableKey ? Blueprint_FindProperty(kMoveAnimTableClass, tableKey) : nullptr;
  if (!table) return false;
  AttribSet_ReadNumberedList(table, kTakedownListKey, list);
  return list->count > 0;
}

// Room to rise for the takedown: a standing body has it; the stance tests
// leave the record's probe and action as they found them.
bool TakedownRoomToRise(ContextMoveState* s) {
  Actor* a = s->owner;
  if (a->stance == kStanceStand) return true;
  // The stance tests may write both the probe direction and activeAction, so the direction is set
  // again and the action cleared before the takedown test goes on.
  const Vec3 direction = s->probeDirection;
  const bool room = a->stance == kStanceProne ? ContextMove_TestStanceBox(s, true) : ContextMove_TestStand(s);
  ContextMove_SetProbeDirection(s, direction);
  s->activeAction = 0;
  return room;
}

}  // namespace

// Box limits are relative to start and need not be centred on it. A box from -1.8 to 0 in y
// becomes a half extent of 0.9 and a centre offset of -0.9, which is rotated with the box. Callers
// add the result's moved vector to start to find where the box stopped.
ShapeCastResult ContextMove_CastBox(const ContextBox& box, const Matrix3& rotation, const Vec3& start,
                                    const Vec3& motion, int32_t ignoreA, int32_t ignoreB, uint32_t categories) {
  ShapeCastQuery q;
  q.start = Vec4_FromVec3(start);
  q.motion = Vec4_FromVec3(motion);
  q.halfExtents = Vec4{(box.maxX - box.minX) / 2, (box.maxY - box.minY) / 2, (box.maxZ - box.minZ) / 2, 0.0f};
  q.centreOffset = Vec4_FromVec3(
      Matrix3_MulVec3(rotation, Vec3{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2}));
  for (int k = 0; k < 3; ++k) q.rotation[k] = Vec4_FromVec3(Matrix3_Column(rotation, k));
  q.ignoreBodyA = ignoreA;
  q.ignoreBodyB = ignoreB;
  q.excludeMask = kPartnerCastMask;
  q.flags = kPartnerCastFlags;
  q.categories = categories;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  return r;
}

// ---- mount a turret -----------------------------------------------------------------------------

void ContextMove_TestMount(ContextMoveState* s) {
  Actor* owner = s->owner;
  s->activeAction = 0;
  if (!owner) return;
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float m = t.ProbeMargin;
  VehicleService* vehicles = VehicleService_Get();
  uint32_t ids[kMountTurretScan];
  const uint32_t count = vehicles->Turret_LiveIds(ids, kMountTurretScan);
  ContextBox standing;
  const bool haveStanding = ContextMove_GetShapeBox(kContextStandingBoxKey, &standing);
  const Vec3 P = owner->GetPosition();
  // The second bound keeps the loop inside ids should the count be larger than the buffer.
  for (uint32_t i = 0; i < count && i < kMountTurretScan; ++i) {
    TurretBody* turret = vehicles->TurretBodyRegistry_Find(ids[i]);
    if (!turret || !(vehicles->Turret_Health(turret) > 0.0f) || vehicles->Turret_UserId(turret) != kEntityGuidNone)
      continue;
    const Matrix3 R = vehicles->Turret_Orientation(turret);
    const Vec3 F = Matrix3_Column(R, 2);
    // Distance and angles are taken to a point 0.5 ahead of the turret along its forward axis,
    // which is why the reach below is also extended by 0.5.
    Vec3 v = Vec3_Sub(Vec3_Add(vehicles->Turret_Position(turret), Vec3_Scale(F, 0.5f)), P);
    const float D = Vec3_Normalize(&v);
    // The direction to the turret must agree with the turret's forward, which puts the body behind
    // it, and with the body's own facing.
    if (!(D <= t.MountReach + 0.5f) || !(Vec3_Dot(v, F) > t.MountBehindCos) ||
        !(Vec3_Dot(v, s->facing) > t.MountFacingCos))
      continue;
    const int32_t turretBody = vehicles->Turret_PhysicsBodyId(turret);
    const ContextBox cube{-2 * m, 2 * m, -2 * m, 2 * m, -2 * m, 2 * m};
    // The cube is raised by 3 margins and reaches 2 down, so its underside stays one margin above
    // the body's position: with a margin of 0.05 it clears that level by 0.05. The sweep ends 0.5
    // short of the aimed point.
    const ShapeCastResult path = ContextMove_CastBox(cube, Matrix3_Identity(), Vec3{P.x, P.y - 3 * m, P.z},
                                                     Vec3_Scale(v, D - 0.5f), s->ignoreBodyId, turretBody,
                                                     kMountPathCategories);
    if (PartnerCastTouched(path)) continue;
    if (haveStanding) {
      // The user's standing room at the seat; the turret's own body and the
      // user's are passed through.
      const ShapeCastResult seat = ContextMove_CastBox(standing, R, vehicles->Turret_SeatPoint(turret),
                                                       Vec3_Scale(F, 0.01f), s->ignoreBodyId, turretBody, 0xFFFFFFFFu);
      // The sweep is only 0.01 long, so no movement at all means the seat is blocked; the scan
      // then ends without an offer.
      if (Vec3_LengthSq(Vec4_XYZ(seat.moved)) == 0.0f) break;
    }
    s->activeAction = kContextMount;
    s->actionPosition = vehicles->Turret_MountPosition(turret);
    s->actionDirection = F;
    s->stateFlags |= kStateMountDone;
    owner->mountId = vehicles->Turret_Guid(turret);
    return;
  }
  // Reached when no turret was accepted. Clearing mountId keeps an earlier turret from staying on
  // the actor.
  s->stateFlags |= kStateMountDone;
  s->activeAction = 0;
  owner->mountId = kEntityGuidNone;
}

// ---- the paired takedown ------------------------------------------------------------------------

void ContextMove_TestTakedown(ContextMoveState* s) {
  Actor* owner = s->owner;
  s->activeAction = 0;
  if (!owner) return;
  TakedownListReader list;
  if (!TakedownReadList(owner, &list)) return;
  owner->takedownVictimId = kEntityGuidNone;
  // Returning here or for want of a list leaves the done bit clear, so another pass in the same
  // frame can try again.
  if (!TakedownRoomToRise(s)) return;
  ContextBox standing;
  if (!ContextMove_GetShapeBox(kContextStandingBoxKey, &standing) || !owner->physicsHandle) {
    s->stateFlags |= kStateTakedownDone;
    return;
  }
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float m = t.ProbeMargin;
  const Vec3 o = owner->GetPosition();
  const Matrix3 ownerRotation = PhysicsHandle_GetOrientation(owner->physicsHandle);
  EntitySetListWalk walk(ActorRegistry(), true);
  while (void* entry = walk.Next()) {
    // The walk hands out void pointers, so the cast goes through RuntimeObject first; each further
    // step can then adjust for the class layout.
    Actor* c = static_cast<Actor*>(static_cast<GameObject*>(static_cast<RuntimeObject*>(entry)));
    if (c == owner || !Actor_IsAIBody(c)) continue;
    Vec3 vp = c->GetPosition();
    // Compared squared: 4.0 is a distance of 2.
    if (Vec3_LengthSq(Vec3_Sub(vp, o)) > 4.0f) continue;
    const float down = ContextMove_RayTest(vp, 1.0f, Vec3{0, 1, 0}, s->probeFlags, s->ignoreBodyId, 0.0f, false, nullptr);
    if (down <= 1.0f) vp.y += down;
    // The victim is first dropped to ground within 1.0 below, then held to at most 0.1 above the
    // owner. With the owner at y 0, a victim at -0.6 and ground 0.3 lower, -0.6 becomes -0.3 and
    // then -0.1.
    if (vp.y < o.y - 0.1f) vp.y = o.y - 0.1f;
    if (!(Vec3_Dot(ContextMove_Flat(Vec3_Sub(vp, o)), s->probeDirection) > 0.5f)) continue;
    Vec3 forward = ContextMove_Flat(Matrix3_Column(c->GetOrientation(), 2));
    // A forward axis with no horizontal part cannot give a basis, so a fixed direction stands in.
    if (Vec3_LengthSq(forward) == 0.0f) forward = Vec3{0, 0, 1};
    Matrix3 basis;
    Matrix3_FromDirection(&basis, forward);
    const int32_t victimBody = PartnerBodyId(c);
    // The nearest reachable candidate, else the nearest one reached within 1.0.
    int32_t reached = -1, near = -1;
    float reachedDistance = 0.0f, nearDistance = 0.0f;
    Vec3 reachedPoint{0, 0, 0}, nearEnd{0, 0, 0}, nearOffset{0, 0, 0};
    for (uint32_t k = 0; k < list.count; ++k) {
      const AttribSet* offsets = Blueprint_FindProperty(kContextMovesClass, list.keys[k]);
      if (!offsets) continue;
      const Vec3 local{AttribSet_GetFloat(offsets, kTakedownOffsetKeys[0], 0.0f),
                       AttribSet_GetFloat(offsets, kTakedownOffsetKeys[1], 0.0f),
                       AttribSet_GetFloat(offsets, kTakedownOffsetKeys[2], 0.0f)};
      const Vec3 offset = Matrix3_MulVec3(basis, local);
      // The offset turns with the victim's heading, so this is where the owner would stand for
      // this animation.
      const Vec3 candidate = Vec3_Add(vp, offset);
      const Vec3 start{o.x, o.y - m, o.z};
      const ShapeCastResult r = ContextMove_CastBox(standing, ownerRotation, start, Vec3_Sub(candidate, start),
                                                    s->ignoreBodyId, victimBody, 0xFFFFFFFFu);
      const Vec3 end = Vec3_Add(start, Vec4_XYZ(r.moved));
      // How far the standing box stopped from that place. With a margin of 0.05, a shortfall of 0
      // counts as reached, 0.4 as near, and 1.2 drops the key.
      const float shortfall = Vec3_Length(Vec3_Sub(end, candidate));
      const float distance = Vec3_Length(Vec3_Sub(candidate, o));
      if (shortfall <= m) {
        // The strict comparison keeps the earlier key when two places are equally far.
        if (reached < 0 || distance < reachedDistance) {
          reached = int32_t(k);
          reachedDistance = distance;
          reachedPoint = candidate;
        }
      } else if (shortfall <= 1.0f && (near < 0 || distance < nearDistance)) {
        near = int32_t(k);
        nearDistance = distance;
        nearEnd = end;
        nearOffset = offset;
      }
    }
    // No animation fits this victim, so the walk goes on to the next one.
    if (reached < 0 && near < 0) continue;
    s->actionDirection = forward;
    Vec3 target;
    // A place that was fully reached wins even if a near one is closer to the owner.
    if (reached >= 0) {
      s->actionPosition = vp;
      s->actionKey = list.keys[reached];
      target = reachedPoint;
    } else {
      // The action moves to suit where the box stopped: its end, lowered by the margin the sweep
      // was raised by, minus the offset. With the victim at x 2 and an offset of -1, the goal is
      // 1; a stop at 0.7 puts the action at 1.7 instead of 2.
      s->actionPosition = Vec3_Sub(Vec3{nearEnd.x, nearEnd.y + m, nearEnd.z}, nearOffset);
      s->actionKey = list.keys[near];
      target = nearEnd;
    }
    // This victim settles the test either way: a blocked path gives no offer, and no other victim
    // is tried this frame.
    if (ContextMove_TestTransitionPath(s->probeOrigin, target, s->bodyDirection, false)) {
      owner->takedownVictimId = c->guid;
      s->activeAction = kContextTakedown;
    } else {
      s->activeAction = 0;
    }
    s->stateFlags |= kStateTakedownDone;
    return;
  }
  // The walk ended without a usable victim; takedownVictimId was already cleared above.
  s->activeAction = 0;
  s->stateFlags |= kStateTakedownDone;
}
