// The level's static collision: one global set of records, each a quad (two
// triangles sharing the diagonal C-A) or a single triangle, with surface
// flags, a material id and a feature byte marking convex edges and corners,
// indexed by a 4-wide box tree whose leaves name ranges of records. Loaded
// from the level's "PHEN" chunk; rays are cast against it and the triangles,
// edges and corners near a box are gathered into an OverlapCache.
//
//   WorldCollision_Install();                    // the "PHEN" handler, start-up
//   ...a level file loads...
//   RayHit hit;
//   RayHit_Reset(&hit, query);
//   if (WorldCollision_RayCast(query, &hit)) ... // nearer than hit.distance
//   OverlapCache_Update(&cache, box, margin);    // gathers through GatherBox
//   WorldCollision_Free();                       // Physics_Reset
//
// "PHEN" body (version 8, after the 16-byte header), little-endian:
//   u32 record count R, u32 vertex count V,
//   R records of 16 bytes (CollisionRecord), R feature bytes,
//   V vertices of three f32, a Bvh4 stream (bvh4.h).
// Every corner index must name a vertex, every inner child a node, every
// leaf range lie within the records, and a full walk of the tree must fit
// its 128-entry stack; a chunk that breaks any of these, or whose arrays run
// past the chunk, is refused and the loaded collision stays as it was.
//
// Triangle ids: 2r for record r's first triangle (A, B, C), 2r + 1 for its
// second (C, D, A), which exists only when D is not 0xFFFFF. A triangle's
// surface flags are the record's OR its material's flags (material table);
// bit 0x1 makes it double-sided.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "foundation/spatial/bvh4.h"

class ChunkReader;
struct ChunkHeader;
struct OverlapCache;
struct RayQuery;
struct RayHit;

// The one version of the chunk that is loaded.
constexpr uint32_t kWorldCollisionVersion = 8;
// Corner index D of a single-triangle record (low 0xFFFF, nibble 0xF).
constexpr uint32_t kWorldCollisionNoCorner = 0xFFFFFu;
// Feature byte bits: edges A-B, B-C, C-D (C-A for a single triangle), D-A,
// then corners A, B, C, D.
constexpr uint8_t kFeatureEdgeAB = 0x01;
constexpr uint8_t kFeatureEdgeBC = 0x02;
constexpr uint8_t kFeatureEdgeCD = 0x04;
constexpr uint8_t kFeatureEdgeDA = 0x08;
constexpr uint8_t kFeatureCornerA = 0x10;
// Surface flag of a double-sided triangle.
constexpr uint32_t kSurfaceDoubleSided = 0x1;

// One record as stored: four 16-bit corner indices, their high nibbles
// (bits 0-3 A, 4-7 B, 8-11 C, 12-15 D), surface flags and material id.
struct CollisionRecord {
  uint16_t indexA;
  uint16_t indexB;
  uint16_t indexC;
  uint16_t indexD;
  uint16_t high;
  uint16_t surfaceFlags;
  uint32_t materialId;
};
static_assert(sizeof(CollisionRecord) == 16);

struct WorldCollision {
  uint32_t recordCount = 0;
  uint32_t vertexCount = 0;
  CollisionRecord* records = nullptr;  // 16-byte aligned heap blocks
  uint8_t* features = nullptr;
  Vec4* vertices = nullptr;            // (x, y, z, 0)
  Bvh4 tree;
};

// The loaded collision (counts 0 until a chunk is loaded).
const WorldCollision* WorldCollision_Get();

// Corner k (0 = A .. 3 = D) of a record as a 20-bit vertex index.
inline uint32_t CollisionRecord_Corner(const CollisionRecord& r, uint32_t k) {
  const uint16_t low = k == 0 ? r.indexA : k == 1 ? r.indexB : k == 2 ? r.indexC : r.indexD;
  return (uint32_t((r.high >> (4 * k)) & 0xFu) << 16) | low;
}
inline bool CollisionRecord_IsQuad(const CollisionRecord& r) {
  return CollisionRecord_Corner(r, 3) != kWorldCollisionNoCorner;
}
// The record's flags OR its material's flags.
uint32_t WorldCollision_SurfaceFlags(const CollisionRecord& record);

// Reads the body of a version-8 "PHEN" chunk, replacing the loaded data
// only when the whole chunk is sound. False (reported) when refused.
bool WorldCollision_Load(ChunkReader* stream);
// The dispatcher's handler: version 8 goes to WorldCollision_Load, other
// versions are skipped.
bool WorldCollision_HandleChunk(const ChunkHeader& header, ChunkReader* stream);
// Installs the handler of "PHEN" with the chunk dispatcher.
bool WorldCollision_Install();
// Frees records, feature bytes, vertices and tree; counts 0.
void WorldCollision_Free();

// The nearest triangle hit with 0 <= distance < hit->distance: lowers
// hit->distance and writes the normal (the plane of the record's first
// triangle, turned toward the ray for a double-sided surface), the surface
// flags and the material id. A back face counts only for a double-sided
// surface or a query with DoubleSided. False when nothing nearer was hit.
bool WorldCollision_RayCast(const RayQuery& query, RayHit* hit);
// The bounded, sorted triangle candidates of a multi-hit cast: at most
// capacity (distance, triangle id) pairs, nearest first.
struct RayTriangleCandidate {
  float distance;
  uint32_t triangleId;
};
struct RayCastAllCollector {
  const RayQuery* query;
  RayTriangleCandidate* candidates;  // capacity entries
  uint32_t count;
  uint32_t capacity;
};
// Offers a hit: when full, one not nearer than the last entry is dropped and
// otherwise the last entry makes room; the pair goes to its sorted place
// (after entries of the same distance).
void RayCastAllCollector_Offer(RayCastAllCollector* collector, float distance, uint32_t triangleId);
// Every triangle hit up to the query's maxDistance (the same walk and tests
// as WorldCollision_RayCast, against the fixed maximum), offered to the
// collector.
void WorldCollision_RayCastAll(RayCastAllCollector* collector);
// The material id of a static-world triangle (0 for an id outside the
// loaded data).
uint32_t WorldCollision_TriangleMaterial(uint32_t triangleId);
// The three vertices of a triangle in order; false (zero vertices) for an
// id outside the loaded data (a stale id of an old level).
bool WorldCollision_GetTriangle(Vec4* out3, uint32_t triangleId);
// The unit normal (B - A) x (C - A) of the first triangle of the record
// that holds the triangle; false (zero) for an id outside the data.
bool WorldCollision_TriangleNormal(uint32_t triangleId, Vec3* out);
// Walks the tree and adds the records overlapping box to the cache: the
// triangles that overlap it exactly, then (unless the cache gathers
// triangles only) the marked edges that overlap it and the marked corners,
// each once. Records excluded by the cache's mask or material filter add
// nothing.
void WorldCollision_GatherBox(const Aabb& box, OverlapCache* cache);

// A world triangle against an axis-aligned box (touching counts); false for
// an id outside the data.
bool Triangle_OverlapsBoxById(uint32_t triangleId, const Aabb& box);
// A world triangle against the box localBox of the frame (position,
// rotation; world = rotation x local + position), tested in the box's frame
// relative to the triangle's centroid.
bool Triangle_OverlapsOrientedBox(uint32_t triangleId, const Aabb& localBox, const Vec3& position,
                                  const Matrix3& rotation);
