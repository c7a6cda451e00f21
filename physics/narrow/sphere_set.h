// Spheres and capsules against the static world triangles: a shape as a
// chain of one to four spheres, swept against the triangles of an overlap
// cache. Only the convex edges and corners the cache holds give edge or
// corner normals; elsewhere the face normal stays, so shapes slide over
// the inner edges of a flat floor.
//
//   SphereSet set;
//   SphereSet_FromShape(&set, halfExtents, centre, rows, true);   // capsule
//   Vec4 n;
//   uint32_t tri;
//   uint8_t edge;
//   float d = SphereSet_SweepWorld(set, u, length, cache, &n, &tri, &edge);
//   // d: the distance free of the triangles, 0.005 short of the contact
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct OverlapCache;
struct OverlapEdgeNode;
struct PhysicsBody;

constexpr uint32_t kSphereSetMaxSpheres = 4;
constexpr uint32_t kWorldContactMaxRecords = 8;
// The distance a world sweep stops short of its contact.
constexpr float kSphereSweepBackOff = 0.005f;

struct SphereSet {
  float radius;
  uint32_t count;  // 1 to 4
  Vec4 centres[kSphereSetMaxSpheres];
};

// One contact of SphereSet_ContactsWorld.
struct WorldContactRecord {
  Vec4 normal;
  uint16_t surfaceFlags;
  uint32_t triangleId;
  uint8_t edgeContact;
};

// A sphere (radius = the largest half extent) or, with capsule, a chain of
// 2 to 4 spheres along the axis of the largest half extent (rows: the axes
// in world space).
void SphereSet_FromShape(SphereSet* out, const Vec4& halfExtents, const Vec4& centre, const Vec4 rows[3],
                         bool capsule);
// By the body's shape kind: sphere, capsule, or for any other kind the
// inner sphere of half the smallest half extent.
void SphereSet_FromBody(SphereSet* out, const PhysicsBody* body);

// One sphere of radius r at c moving along unit u (up to length) against
// triangle ABC with unit normal n. True on a hit: *time along u (negative
// when the sphere already lies in the plane), *normal, *edgeContact = 1
// for an edge or corner contact, *edgeNode = the cached convex edge that
// gave the normal (null otherwise). *front = 1 unless the motion does not
// run against the face.
bool Sweep_SphereTriangle(const Vec4& c, const Vec4& u, float r, const Vec4& a, const Vec4& b, const Vec4& cc,
                          const Vec4& n, const OverlapCache* cache, float length, uint8_t* front, float* time,
                          uint8_t* edgeContact, Vec4* normal, const OverlapEdgeNode** edgeNode);
// A sphere of radius r at c moving by `motion` against segment ab: true
// with the contact point on the segment and the fraction of the motion.
bool Sweep_SphereSegment(float r, const Vec4& c, const Vec4& motion, const Vec4& a, const Vec4& b, Vec4* point,
                         float* fraction);

// The distance the set can move along unit u (at most length) through the
// cache's triangles, 0.005 short of the nearest contact (length when
// nothing is met; 0 when a sphere starts embedded).
float SphereSet_SweepWorld(const SphereSet& set, const Vec4& u, float length, const OverlapCache* cache,
                           Vec4* normal, uint32_t* triangleId, uint8_t* edgeContact);
// The same walk filling up to 8 contact records: the nearest hit, and on a
// convex edge every other cached triangle sharing that edge.
float SphereSet_ContactsWorld(const SphereSet& set, const Vec4& u, float length, const OverlapCache* cache,
                              WorldContactRecord* records, uint32_t* count);
