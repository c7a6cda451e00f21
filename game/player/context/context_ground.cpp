// The ground probe weapons use to rest the body or a weapon on the ground:
// the ground point ahead of the body and a rotation that lies along it,
// never tilted more than 45 degrees.
#include <cmath>

#include "foundation/math/quat.h"
#include "game/player/context/context_move.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"

namespace {

constexpr float kGroundRayRise = 0.5f;
constexpr float kGroundRayLength = 0.75f;
constexpr float kTripodRadius = 0.15f;
constexpr float kTripodStep = 2.0943952f;  // 120 degrees
constexpr float kMaxTiltY = -0.70710677f;  // the normal's y at 45 degrees
constexpr uint32_t kGroundRayExclude = 2;

// A static ray straight down from `from`: the hit point and normal; false
// without a hit or with a normal that does not face up.
bool GroundRay(const ContextMoveState* s, const Vec3& from, Vec3* hitPoint, Vec3* normal) {
  RayQuery q{};
  q.origin = from;
  q.direction = Vec3{0, 1, 0};
  q.ignoreGuid = s->ownerId;
  q.maxDistance = kGroundRayLength;
  q.flags = 0;
  q.excludeMask = kGroundRayExclude;
  q.includeMask = -1;
  RayHit hit;
  RayQuery_CastStatic(q, &hit);
  if (Vec3_LengthSq(hit.normal) == 0.0f || !(hit.distance > 0.0f) || hit.normal.y >= 0.0f) return false;
  *hitPoint = Vec3{from.x, from.y + hit.distance, from.z};
  *normal = hit.normal;
  return true;
}

}  // namespace

bool ContextMove_ProbeGround(ContextMoveState* s, Vec3* point, Quat* rotation, int32_t mode, float* tilt,
                             float ahead) {
  if (tilt) *tilt = 0.0f;
  Vec3 S = Vec3_Add(s->probeOrigin, Vec3_Scale(s->facing, ahead));
  S.y -= kGroundRayRise;
  Vec3 N;
  if (!GroundRay(s, S, point, &N)) return false;
  if (mode != 1) {
    Vec3 hits[3], unused;
    Vec3 arm = Vec3_Scale(s->facing, kTripodRadius);
    for (int i = 0; i < 3; ++i) {
      if (!GroundRay(s, Vec3_Add(S, arm), &hits[i], &unused)) return false;
      arm = ContextMove_TurnY(arm, kTripodStep);
    }
    const float mean = (hits[0].y + hits[1].y + hits[2].y) / 3.0f;
    if (point->y > mean) {
      point->y = mean;
      Vec3 plane = Vec3_Cross(Vec3_Sub(hits[1], hits[0]), Vec3_Sub(hits[2], hits[0]));
      Vec3_Normalize(&plane);
      if (plane.y > 0.0f) plane = Vec3_Neg(plane);
      if (Vec3_LengthSq(plane) != 0.0f) N = plane;
    }
  }
  if (N.y > kMaxTiltY) {
    N.y = -std::sqrt(std::fmax(0.0f, 1.0f - N.y * N.y));
    Vec3_Normalize(&N);
  }
  Matrix3 frame;
  Matrix3_FromForwardUp(&frame, N, s->facing);
  Matrix3_ToQuat(rotation, frame);
  return true;
}
