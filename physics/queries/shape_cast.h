// Shape casts: a box, sphere or capsule moved from a start along a motion
// through the static world triangles and the physics bodies, stopped 0.005
// short of the first contact and, unless told otherwise, slid along the
// contact surface for the rest of the motion (at most ten passes). Nothing
// is moved; the cast only answers where the shape can go.
//
//   ShapeCastQuery q;                       // zeroed: box, no flags
//   q.start = feet; q.motion = step; q.halfExtents = {0.3f, 0.9f, 0.3f, 0};
//   q.rotation[0] = {1, 0, 0, 0}; ...       // the shape's axes in world space
//   q.flags = kShapeCastWorld | kShapeCastStatic;
//   ShapeCastResult r;
//   Physics_ShapeCast(&r, q);               // r.position: where it got to
//
// Must not run while the physics step runs.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct OverlapCache;

// Query flags.
constexpr uint16_t kShapeCastSinglePass = 0x01;
constexpr uint16_t kShapeCastStatic = 0x02;
constexpr uint16_t kShapeCastKinematic = 0x04;
constexpr uint16_t kShapeCastKeyframed = 0x08;
constexpr uint16_t kShapeCastWorld = 0x10;
constexpr uint16_t kShapeCastDynamic = 0x20;
// Use excludeMask as it stands; when clear, surface flag 0x4 is added.
constexpr uint16_t kShapeCastKeepExcludeMask = 0x40;
// A contact counts only when its normal faces against the motion.
constexpr uint16_t kShapeCastOneSided = 0x80;
constexpr uint16_t kShapeCastAnyBodies = kShapeCastStatic | kShapeCastKinematic | kShapeCastKeyframed | kShapeCastDynamic;

constexpr uint32_t kShapeCastMaxPasses = 10;
// Surface flag that stops a vertical cast and turns a wall slide upward.
constexpr uint32_t kSurfaceStopsVerticalCast = 0x10;

struct alignas(16) ShapeCastQuery {
  Vec4 start{0, 0, 0, 0};         // the shape's reference point
  Vec4 motion{0, 0, 0, 0};        // the whole displacement wanted
  Vec4 halfExtents{0, 0, 0, 0};   // along the shape's own axes
  Vec4 centreOffset{0, 0, 0, 0};  // reference point + offset = centre
  Vec4 rotation[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  // axes in world space
  uint32_t shapeKind = 0;          // 0 box, 1 sphere, 2 capsule
  int32_t ignoreBodyA = -1;
  int32_t ignoreBodyB = -1;
  uint16_t excludeMask = 0;
  uint16_t flags = 0;
  uint32_t categories = 0xFFFFFFFFu;    // against a body's collides-with mask
  uint32_t collidesWith = 0xFFFFFFFFu;  // against a body's categories
  OverlapCache* cache = nullptr;        // the single-pass form's gathered cache
};

struct ShapeCastResult {
  Vec4 moved;
  Vec4 position;
  Vec4 normal;  // of the last contact; zero when there was none
  int32_t bodyId;
  uint32_t surfaceFlags;  // of the last pass's contact, 0 when it met nothing
};

struct SweepResult {
  float distance;
  Vec4 position;
  Vec4 normal;
};

// The multi-pass cast with its own overlap cache.
ShapeCastResult* Physics_ShapeCast(ShapeCastResult* result, const ShapeCastQuery& query);
// One pass against the query's cache (not refreshed here) and the bodies
// around the cache's box; box triangles within 0.17 of parallel to gravity
// are left out.
SweepResult* Physics_SweepOnce(SweepResult* result, const ShapeCastQuery& query);

// New rows = transpose(M) rows with M the rotation of the Euler angles, in
// place and in out->rows; out->translation keeps the local pivot fixed
// (old rows applied to pivot minus new rows applied to pivot).
struct RotationAboutPivot {
  Vec4 rows[3];
  Vec4 translation;
};
void Rotation_ApplyEulerAboutPivot(RotationAboutPivot* out, Vec4 rows[3], const Vec3& angles, const Vec3& pivot);

// Installs the swept stop of the transform histories on the cast.
void ShapeCast_InstallTransformSweep();
