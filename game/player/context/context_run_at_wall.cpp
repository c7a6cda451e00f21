// The run-at-wall test the movement step uses to slow the body before
// walls: the body's own box is swept along the wanted direction, sliding
// on what it meets; blocked straight ahead it stops, turned aside by more
// than 45 degrees (or up a steep slope) it walks.
#include <cmath>

#include "game/characters/actor/actor.h"
#include "game/player/context/context_hooks.h"
#include "game/player/context/context_move.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "physics/geometry/box_volume.h"
#include "physics/queries/shape_cast.h"

namespace {

constexpr uint16_t kRunAtWallMask = 0x904;

// May return null: the character's own handle wins, and the actor's plain one is used only when
// that is missing.
PhysicsHandle* BodyHandle(Actor* a) {
  if (a->charPhysics && a->charPhysics->handle) return a->charPhysics->handle;
  return a->physicsHandle;
}

}  // namespace

// Returns 0 to stop, 1 to walk, or wantedSpeed unchanged. out is written only once the sweep has
// hit something and the slide has passed both the stop tests and the turn test.
uint32_t ContextMove_TestRunAtWall(ContextMoveState* s, const Vec3& d, uint32_t wantedSpeed, float reach, Vec3* out) {
  Actor* a = s->owner;
  PhysicsHandle* handle = a ? BodyHandle(a) : nullptr;
  if (!handle) return 0;
  const ContextMoveTuning& t = ContextMove_Tuning();
  ShapeCastQuery q;
  q.start = Vec4_FromVec3(Vec3{s->probeOrigin.x, s->probeOrigin.y - t.ProbeMargin, s->probeOrigin.z});
  q.motion = Vec4_FromVec3(Vec3_Scale(d, reach));
  const Matrix3& rotation = a->GetOrientation();
  if (handle->shape) {
    const Aabb& b = handle->shape->box;
    // The box need not be centred on the body: minY 0 and maxY 2 give a half extent of 1 and a
    // centre 1 along y, which must be turned by the body's rotation.
    q.halfExtents = Vec4{(b.maxX - b.minX) / 2, (b.maxY - b.minY) / 2, (b.maxZ - b.minZ) / 2, 0.0f};
    q.centreOffset = Vec4_FromVec3(
        Matrix3_MulVec3(rotation, Vec3{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2}));
  }
  for (int k = 0; k < 3; ++k) q.rotation[k] = Vec4_FromVec3(Matrix3_Column(rotation, k));
  q.ignoreBodyA = s->ignoreBodyId;
  q.excludeMask = kRunAtWallMask;
  q.flags = kShapeCastStatic | kShapeCastKinematic | kShapeCastWorld | kShapeCastOneSided;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  // A zero normal counts as no contact, so the speed stands and out stays untouched.
  if (Vec3_LengthSq(Vec4_XYZ(r.normal)) == 0.0f) return wantedSpeed;
  const Vec3 moved = Vec4_XYZ(r.moved);
  const float X = Vec3_Length(moved);
  // Also keeps the division by X below away from zero.
  if (X < 1e-4f) return 0;
  const Vec3 unit = Vec3_Scale(moved, 1.0f / X);
  if (Vec3_Dot(d, unit) >= 0.7f && X < 0.01f) return 0;
  const Vec3 h = ContextMove_Flat(moved);
  const float c = Vec3_Dot(d, h);
  if (c < 0.1f) return 0;
  // For unit vectors 0.7 is the cosine of about 45.6 degrees, so a slide 60 degrees aside (0.5)
  // walks.
  if (c < 0.7f) return 1;
  if (out) *out = unit;
  // The clamp keeps rounding from pushing asin out of its domain, which would give NaN. A move of
  // 3 in height and 4 across has X = 5 and a cosine of 0.8 to hold against MaxSlopeCos.
  const float climb = std::asin(std::fmax(-1.0f, std::fmin(1.0f, -moved.y / X)));
  if (std::cos(climb) >= t.MaxSlopeCos && (wantedSpeed != 3 || c >= 0.7f)) return wantedSpeed;
  return 1;
}

uint32_t ContextMove_TestRunAtWall(Actor* body, const Vec3& direction, uint32_t wantedSpeed, float reach, Vec3* slide,
                                   bool* slid) {
  if (slid) *slid = false;
  ContextMoveState* s = ContextMove_Of(body);
  if (!s) return wantedSpeed;
  Vec3 out{0, 0, 0};
  const uint32_t speed = ContextMove_TestRunAtWall(s, direction, wantedSpeed, reach, &out);
  // Zero marks no slide, since the test above writes only unit vectors. A slope too steep to run
  // still reports its slide.
  if (Vec3_LengthSq(out) != 0.0f) {
    if (slide) *slide = out;
    if (slid) *slid = true;
  }
  return speed;
}
