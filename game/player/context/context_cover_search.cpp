// The cover-wall search: thin casts fanned round the body's facing find a
// wall it can put its back to; the spot test checks that the wall spans the
// body at two heights (sliding the spot along the wall once when it does
// not quite); the target setter puts the body's feet on the ground; and the
// path test keeps cover moves out of airlocks that forbid them.
#include <cmath>

#include "animation/services/game_entities_phys_objects.h"
#include "game/player/services/game_entities_airlocks.h"
#include "entity/objects/physical/physics_object.h"
#include "entity/objects/services/object_services.h"
#include "foundation/math/quat.h"
#include "game/player/context/context_move.h"
#include "physics/bodies/physics_body.h"
#include "physics/queries/shape_cast.h"

namespace {

constexpr float kCoverPi = 3.14159265f;
constexpr uint16_t kCoverCastMask = 0x904;
constexpr int32_t kMaxCoverSearchSteps = 64;

struct CoverCastHit {
  Vec3 moved{0, 0, 0};
  Vec3 contact{0, 0, 0};
  Vec3 normal{0, 0, 0};
  int32_t bodyId = -1;
  uint32_t surfaceFlags = 0;
};

// The search's thin cast from O raised by H / 2 along a motion.
CoverCastHit CoverThinCast(const ContextMoveState* s, const Vec3& motion) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  ShapeCastQuery q;
  q.start = Vec4_FromVec3(Vec3{s->probeOrigin.x, s->probeOrigin.y - t.CoverHeight / 2, s->probeOrigin.z});
  q.motion = Vec4_FromVec3(motion);
  q.halfExtents = Vec4{0.001f, 0.001f, 0.001f, 0.0f};
  q.ignoreBodyA = s->ignoreBodyId;
  q.excludeMask = kCoverCastMask;
  q.flags = kShapeCastSinglePass | kShapeCastStatic | kShapeCastKinematic | kShapeCastWorld;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  CoverCastHit h;
  h.moved = Vec4_XYZ(r.moved);
  h.contact = Vec4_XYZ(r.position);
  h.normal = Vec4_XYZ(r.normal);
  h.bodyId = r.bodyId;
  h.surfaceFlags = r.surfaceFlags;
  return h;
}

// A contact the cover probes pass through: a level surface flagged 0x4000,
// a body without a record, an object or container with its cover marking,
// or any other body.
bool CoverMarked(const CoverCastHit& h) {
  if (h.bodyId == -1) return Vec3_LengthSq(h.normal) != 0.0f && (h.surfaceFlags & kProbeIgnoreB);
  const PhysicsBody* body = Physics_GetBody(h.bodyId);
  if (!body) return true;
  uint8_t markings[3] = {0, 0, 0};
  if (GameEntitiesPhysObjects_Get()->PhysObject_ContextMarkings(body->owner, markings) ||
      PhysicsObjectRegistry_Find(body->owner)) {
    return markings[1] != 0;
  }
  if (RuntimeObject* container = Container_FindByGuid(body->owner, true)) {
    if (ContainerService* cs = ContainerService_Get()) cs->ContextMarkings(container, markings);
    return markings[1] != 0;
  }
  return true;
}

float CoverRay(const ContextMoveState* s, const Vec3& from, float length, const Vec3& d, Vec3* normal = nullptr) {
  return ContextMove_RayTest(from, length, d, s->probeFlags, s->ignoreBodyId, 0.0f, false, normal);
}

// The span of the probe box across its width, halved: the body's side offset.
float ProbeBoxSideCentre() {
  const ContextBox& b = ContextProbeBox_Get();
  return (b.minX + b.maxX) / 2;
}

// The placement sweep: the body's box standing in front of the wall.
bool PlacementFree(const ContextMoveState* s, const Vec3& spot, const Vec3& n) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const ContextBox& pb = ContextProbeBox_Get();
  const float L = t.CoverProbeLength, H = t.CoverHeight, m = t.ProbeMargin;
  const ContextBox box{-L / 2, L / 2, H / 2 + pb.minY, H / 2 - m, pb.minZ - pb.maxZ, -0.01f};
  Matrix3 basis;
  Matrix3_FromDirection(&basis, Vec3_Neg(n));
  return ContextMove_SweepBox(box, spot, basis, 0, s->ignoreBodyId, true, true, true, false);
}

}  // namespace

Vec3 ContextMove_TurnY(const Vec3& v, float angle) {
  Quat q;
  Quat_FromEuler(&q, Vec3{0.0f, angle, 0.0f});
  Vec3 out;
  Quat_RotateVec3(q, &out, v);
  return out;
}

bool ContextMove_FindCoverWall(ContextMoveState* s) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float H = t.CoverHeight, W = t.BodyDepth;
  // The step count comes from data: a bad value must not cost a frame of casts.
  int32_t n = t.CoverSearchSteps;
  if (n < 0) n = 0;
  if (n > kMaxCoverSearchSteps) n = kMaxCoverSearchSteps;
  s->requestedAction = 0;
  float best = 999.0f;
  Vec3 h = s->facing;
  for (int32_t i = -1; i < n && s->requestedAction != kContextEnterCover; ++i) {
    if (i == 0) h = ContextMove_TurnY(s->facing, -kCoverPi / float(n));
    else if (i >= 1) h = ContextMove_TurnY(h, (i & 1) ? float(i) * 2 * kCoverPi / float(n) : -float(i) * 2 * kCoverPi / float(n));
    const float reach = Vec3_Dot(h, s->facing) > t.CoverSearchHalfCos ? t.CoverSearchFar : t.CoverSearchNear;
    const CoverCastHit hit = CoverThinCast(s, Vec3_Scale(h, reach));
    const Vec3 nw = hit.normal;
    if (Vec3_LengthSq(nw) == 0.0f || CoverMarked(hit) ||
        !ContextMove_TestTransitionPath(s->probeOrigin, hit.contact, nw, true) || std::fabs(nw.y) >= t.WallTiltSin)
      continue;
    // The ground at the wall's foot, W out from the contact.
    Vec3 groundNormal{0, 0, 0};
    const float I = CoverRay(s, Vec3_Add(hit.contact, Vec3_Scale(nw, W)), H, Vec3{0, 1, 0}, &groundNormal);
    Vec3 slope{0, 0, 0};
    if (I >= H / 4 && I <= 3 * H / 4) {
      Matrix3 wall;
      Matrix3_FromDirection(&wall, nw);
      slope = Vec3_PerpendicularComponent(Matrix3_Column(wall, 0), groundNormal);
    }
    Vec3 spot, normal;
    float travelled;
    if (Vec3_LengthSq(slope) != 0.0f && Vec3_Dot(slope, nw) < t.CoverWallCos) {
      spot = hit.contact;
      spot.y = hit.contact.y + I - H / 2;
      travelled = Vec3_Length(hit.moved);
      if (!ContextMove_TestCoverSpot(s, &spot, nw, true) || travelled >= best) continue;
      normal = nw;
    } else {
      // A glancing approach: one retry turned 22.5 degrees towards the wall.
      const float facing = Vec3_Dot(h, nw);
      if (!(facing > -0.707106f && facing < 0.0f)) continue;
      const Vec3 turned = ContextMove_TurnY(h, Vec3_Cross(nw, h).y > 0.0f ? 0.3926991f : -0.3926991f);
      const CoverCastHit retry = CoverThinCast(s, Vec3_Scale(turned, reach));
      if (Vec3_LengthSq(retry.normal) == 0.0f || std::fabs(retry.normal.y) >= t.WallTiltSin) continue;
      spot = retry.contact;
      travelled = Vec3_Length(retry.moved);
      if (!ContextMove_TestCoverSpot(s, &spot, retry.normal, true) || travelled >= best) continue;
      normal = retry.normal;
    }
    if (!PlacementFree(s, spot, normal)) continue;
    s->requestedPosition = spot;
    s->requestedDirection = normal;
    s->requestedAction = kContextEnterCover;
    best = travelled;
    const Vec3 side = ContextMove_TurnY(normal, -kCoverPi / 2);
    Vec3 p = spot;
    p.y += H / 2;
    p = Vec3_Add(p, Vec3_Scale(normal, W));
    p = Vec3_Add(p, Vec3_Scale(side, ProbeBoxSideCentre()));
    s->requestedPosition = p;
    ContextMove_SetCoverTarget(s, &s->requestedPosition, s->requestedDirection);
    if (s->requestedAction == kContextEnterCover) {
      if (i == -1) s->secondaryPrompt = kContextEnterCover;
      return true;
    }
  }
  return false;
}

bool ContextMove_TestCoverSpot(ContextMoveState* s, Vec3* spot, const Vec3& n, bool adjust) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float L = t.CoverProbeLength, H = t.CoverHeight, m = t.ProbeMargin;
  Matrix3 basis;
  Matrix3_FromDirection(&basis, n);
  const Vec3 T = Matrix3_Column(basis, 0);
  // The end slabs: m wide at either end of the span, straddling the face,
  // H/3 below the spot and 0.8 H higher. The first free one ends the search.
  int freeEnd = -1;
  for (int k = 0; k < 2 && freeEnd < 0; ++k) {
    for (int j = 0; j < 2; ++j) {
      const float x0 = -L / 2 + float(j) * (L - m);
      const float y0 = H / 3 - 0.8f * float(k) * H;
      const ContextBox slab{x0, x0 + m, y0, y0 + m, -m, m};
      if (ContextMove_SweepBox(slab, *spot, basis, s->probeFlags, s->ignoreBodyId, true, false, true, false)) {
        freeEnd = j;
        break;
      }
    }
  }
  if (freeEnd >= 0) {
    if (!adjust) return false;
    const Vec3 dir = freeEnd == 0 ? T : Vec3_Neg(T);
    Vec3 p = Vec3_Sub(Vec3_Sub(*spot, Vec3_Scale(dir, L / 2)), Vec3_Scale(n, m / 2));
    p.y = spot->y + H / 3 + m;
    float d1 = CoverRay(s, p, L + m, dir);
    p.y -= H - m;
    float d2 = CoverRay(s, p, L + m, dir);
    if (d1 == 999.0f) d1 = 0.0f;
    if (d2 == 999.0f) d2 = 0.0f;
    *spot = Vec3_Add(*spot, Vec3_Scale(dir, d1 > d2 ? d1 : d2));
    return ContextMove_TestCoverSpot(s, spot, n, false);
  }
  // The wall spans the body: look along it towards the end farther from the
  // body for anything within half the span.
  const Vec3 plusEnd = Vec3_Add(*spot, Vec3_Scale(T, L / 2));
  const Vec3 minusEnd = Vec3_Sub(*spot, Vec3_Scale(T, L / 2));
  const Vec3 dir = Vec3_DistanceSq(plusEnd, s->probeOrigin) < Vec3_DistanceSq(minusEnd, s->probeOrigin) ? Vec3_Neg(T) : T;
  const Vec3 from = Vec3_Add(Vec3_Sub(*spot, Vec3_Scale(dir, m)), Vec3_Scale(n, 0.02f));
  const float d = CoverRay(s, from, L / 2, dir);
  if (d == 999.0f) return true;
  if (!adjust) return false;
  *spot = Vec3_Sub(*spot, Vec3_Scale(dir, d - m));
  return ContextMove_TestCoverSpot(s, spot, n, false);
}

void ContextMove_SetCoverTarget(ContextMoveState* s, Vec3* point, const Vec3& direction) {
  const ContextMoveTuning& t = ContextMove_Tuning();
  const float H = t.CoverHeight, m = t.ProbeMargin;
  Matrix3 basis;
  Matrix3_FromDirection(&basis, direction);
  // The point is at the feet: the cube round it must touch ground.
  const ContextBox cube{-m, m, -m, m, -m, m};
  if (ContextMove_SweepBox(cube, *point, basis, s->probeFlags, s->ignoreBodyId, true, false, true, false)) {
    s->requestedAction = 0;
    return;
  }
  const ContextBox& b = ContextProbeBox_Get();
  ShapeCastQuery q;
  q.start = Vec4_FromVec3(Vec3{point->x, point->y - H / 2, point->z});
  q.motion = Vec4{0.0f, H, 0.0f, 0.0f};
  q.halfExtents = Vec4{(b.maxX - b.minX) / 2, (b.maxY - b.minY) / 2, (b.maxZ - b.minZ) / 2, 0.0f};
  q.centreOffset = Vec4_FromVec3(
      Matrix3_MulVec3(basis, Vec3{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2}));
  for (int k = 0; k < 3; ++k) q.rotation[k] = Vec4_FromVec3(Matrix3_Column(basis, k));
  q.ignoreBodyA = s->ignoreBodyId;
  q.excludeMask = kCoverCastMask;
  q.flags = kShapeCastSinglePass | kShapeCastStatic | kShapeCastWorld;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  const float M = Vec3_Length(Vec4_XYZ(r.moved));
  if (M == 0.0f || std::fabs(M - H) < 1e-5f || (r.surfaceFlags & kProbeIgnoreC)) {
    s->requestedAction = 0;
    return;
  }
  point->y = point->y - H / 2 + M;
}

bool ContextMove_TestTransitionPath(const Vec3& from, const Vec3& to, const Vec3& direction, bool offsetSideways) {
  if (Vec3_LengthSq(direction) == 0.0f) return true;
  GameEntitiesAirlocks* entities = GameEntitiesAirlocks_Get();
  const ContextMoveTuning& t = ContextMove_Tuning();
  const ContextBox& b = ContextProbeBox_Get();
  const uint32_t count = entities->Airlock_Count();
  for (uint32_t i = 0; i < count; ++i) {
    AirlockView v;
    if (!entities->Airlock_Get(i, &v) || v.disabled) continue;
    if (!v.keepOut) {
      if (!entities->Airlock_Contains(i, from)) continue;
      Vec3 q = to;
      if (offsetSideways) {
        Vec3 side = ContextMove_TurnY(direction, -kCoverPi / 2);
        if (Vec3_Dot(side, v.inward) < 0.0f) side = Vec3_Neg(side);
        q = Vec3_Add(to, Vec3_Scale(side, (b.minX + b.maxX) / 2));
      }
      if (entities->Airlock_SignedDistance(i, q) > -0.5f &&
          Vec3_Dot(Vec3_Normalized(Vec3_Sub(to, from)), v.inward) > 0.0f)
        return false;
      continue;
    }
    if (!v.hasVolume) continue;
    // The body's box at the target, turned to the direction, as world bounds.
    Matrix3 basis;
    Matrix3_FromDirection(&basis, direction);
    const Vec3 at = Vec3_Add(to, Vec3_Scale(direction, t.BodyDepth + 0.01f));
    const Vec3 centre =
        Vec3_Add(at, Matrix3_MulVec3(basis, Vec3{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2}));
    const Vec3 half{(b.maxX - b.minX) / 2, (b.maxY - b.minY) / 2, (b.maxZ - b.minZ) / 2};
    Vec3 extent{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const Vec3 axis = Vec3_Scale(Matrix3_Column(basis, k), Vec3_Get(half, k));
      extent = Vec3_Add(extent, Vec3{std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z)});
    }
    if (entities->Airlock_IntersectsBox(i, Vec3_Sub(centre, extent), Vec3_Add(centre, extent)) &&
        !entities->Airlock_Contains(i, from))
      return false;
  }
  return true;
}
