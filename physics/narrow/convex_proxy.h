// Convex proxies and Minkowski portal refinement: overlap, penetration
// depth and time of impact of two convex shapes (bodies, world or mesh
// triangles, ragdoll bones, shape-cast queries), each at a start and an end
// position. The difference shape is B - A; normals point from B toward A
// (from the obstacle toward the moving shape).
//
//   ConvexProxy a, b;
//   ConvexProxy_FromQuery(&a, halfExtents, rows, kShapeKindSphere, start, end);
//   ConvexProxy_FromBody(&b, body, body->centre, body->centre);
//   Vec4 n;
//   float value;
//   if (ConvexProxy_SweepBisect(a, b, &n, &value)) ... // value 1: touching at the start
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct PhysicsBody;

// Body shape kinds and query shape kinds.
constexpr uint32_t kShapeKindBox = 0;
constexpr uint32_t kShapeKindSphere = 1;
constexpr uint32_t kShapeKindCapsule = 2;
constexpr uint32_t kShapeKindMesh = 3;

enum ConvexProxyKind : uint32_t {
  kConvexProxyNone = 0,
  kConvexProxyBody = 1,
  kConvexProxyTriangle = 2,
  kConvexProxyBone = 3,
  kConvexProxyQuery = 4,
};

// A ragdoll bone: a sphere, or with `capsule` a segment of half length
// `length` along the unit axis, with radius.
struct ConvexProxyBone {
  Vec4 centre;
  Vec4 axis;
  float radius;
  float length;
  uint8_t capsule;
};

// A shape-cast query's shape: half extents along its rows and its kind.
struct ConvexProxyShape {
  Vec4 halfExtents;
  Vec4 rows[3];
  uint32_t shapeKind;
};

struct ConvexProxy {
  Vec4 start;
  Vec4 end;  // the position after the motion
  uint32_t kind;
  const PhysicsBody* body;
  Vec4 triangle[3];
  ConvexProxyBone bone;
  ConvexProxyShape shape;
};

// The MPR bounds: portal discovery tries, refinements and the tolerance.
constexpr uint32_t kMprDiscoveryTries = 31;
constexpr uint32_t kMprRefinements = 20;
constexpr float kMprTolerance = 0.000001f;

void ConvexProxy_FromBody(ConvexProxy* out, const PhysicsBody* body, const Vec4& start, const Vec4& end);
void ConvexProxy_FromTriangle(ConvexProxy* out, const Vec4& a, const Vec4& b, const Vec4& c);
void ConvexProxy_FromBone(ConvexProxy* out, const ConvexProxyBone& bone);
void ConvexProxy_FromQuery(ConvexProxy* out, const Vec4& halfExtents, const Vec4 rows[3], uint32_t shapeKind,
                           const Vec4& start, const Vec4& end);

// The point of the proxy least far along d (at its start when useStart,
// else its end); written to *out and returned.
Vec4 ConvexProxy_Support(const ConvexProxy& proxy, Vec4* out, const Vec4& d, bool useStart);
// A box body's largest half extent times its axis; zero for others.
Vec4 ConvexProxy_LongAxis(const ConvexProxy& proxy);
// centre B - centre A, moved toward the nearer part of a long box's length;
// (0.01, 0, 0) when zero.
Vec4 ConvexProxy_InitialDirection(Vec4* out, const ConvexProxy& a, const ConvexProxy& b, bool useStart);

// At the ends: 1 when the shapes overlap, with the portal normal and the
// depth along it; 0 when not.
int32_t Mpr_Penetration(const ConvexProxy& a, const ConvexProxy& b, Vec4* normal, float* depth);
// Whether the shapes meet anywhere along their motions (from start to end).
bool Mpr_SweptOverlap(const ConvexProxy& a, const ConvexProxy& b, Vec4* normal);
// Time of impact: *fraction is the part of the motion left after contact
// (1 - time), *depth the swept depth along the normal.
bool Mpr_SweepTime(const ConvexProxy& a, const ConvexProxy& b, Vec4* normal, float* fraction, float* depth);
// Bisects A's motion (7 halvings) for the first touching fraction: *value
// = 1 - the last free fraction (1: touching at the start). False when the
// shapes never meet.
bool ConvexProxy_SweepBisect(const ConvexProxy& a, const ConvexProxy& b, Vec4* normal, float* value);

// origin = centre - rotation * (shape's local centre), stored in the body;
// the centre for a body without a shape instance.
Vec4 PhysicsBody_GetOrigin(PhysicsBody* body);
