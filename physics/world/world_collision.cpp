/*
 * Reads, checks and queries the level's fixed collision geometry, held in one global
 * WorldCollision. A chunk is read into a draft, its corner indices and tree are checked there, and
 * only then does it take the global's place, so the queries can follow corner and child indices
 * without testing them again. The ray casts and the box gather share WorldCollisionWalk, which
 * takes one callback to choose child slots and another for the records of the leaves reached.
 * Nothing here locks, so a load or WorldCollision_Free must not overlap a query. Triangle ids are
 * positions in the loaded records and do not outlast them.
 */
#include "physics/world/world_collision.h"

#include <cstring>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_tests.h"
#include "physics/geometry/triangle_box.h"
#include "physics/world/overlap_cache.h"
#include "resources/chunk_body.h"
#include "resources/chunk_dispatcher.h"
#include "resources/materials/material_table.h"

namespace {

// Owns its arrays. The struct keeps its address across loads, but the array pointers inside it
// change, so they must not be kept past a load or a free.
WorldCollision g_worldCollision;
ChunkFunctionHandler g_worldCollisionHandler(&WorldCollision_HandleChunk);

// The data of one chunk while it is read and checked, before it replaces
// the loaded collision.
struct WorldCollisionDraft {
  WorldCollision data;
  // Runs on every early return of WorldCollision_Load, so a refused chunk leaves nothing behind.
  // After a successful load the draft has been emptied and these calls get null pointers.
  ~WorldCollisionDraft() {
    AlignedFree(data.records);
    AlignedFree(data.features);
    AlignedFree(data.vertices);
    Bvh4_Free(&data.tree);
  }
};

// The constant false lets a caller report and fail in one return statement.
bool WorldCollisionRefuse(const char* why) {
  Console_PrintfNarrow("World collision: %s; the chunk is refused", why);
  return false;
}

inline Vec3 WorldCollisionVertex(const WorldCollision& w, uint32_t index) { return Vec4_XYZ(w.vertices[index]); }

// The tree's checks beyond Bvh4_Read's: every leaf range lies within the
// records, every node is the child of at most one slot (so a walk visits it
// at most once), and a walk that passes every box never holds more than
// kBvh4QueryStack pending nodes.
bool WorldCollisionCheckTree(const Bvh4& tree, uint32_t recordCount) {
  const uint32_t n = tree.nodeCount;
  // No nodes means nothing to check, and need[0] below must not be read; the walk visits nothing
  // for such a tree.
  if (n == 0) return true;
  // need[j] is the largest number of stack entries that walking the subtree of j adds, counted
  // from the moment j itself has been popped. A node with leaves only needs 0.
  uint32_t* need = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), n));
  uint8_t* parents = static_cast<uint8_t*>(Heap_Alloc(n));
  if (!need || !parents) {
    Heap_Free(need);
    Heap_Free(parents);
    return WorldCollisionRefuse("no memory to check the tree");
  }
  std::memset(parents, 0, n);
  bool ok = true;
  const char* why = "";
  // Inner children lie after their node (Bvh4_Read checked it), so a pass
  // from the last node knows every child's need before its parent's.
  for (uint32_t j = n; ok && j-- > 0;) {
    const Bvh4Node& node = tree.nodes[j];
    uint32_t pushed = 0, peak = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t word = node.child[k];
      const uint32_t kind = Bvh4_ChildKind(word), index = Bvh4_ChildIndex(word);
      if (kind != 0) {
        // The sum is taken in 64 bits so that a huge index cannot wrap round to a small one and
        // pass. For a leaf, kind is the number of records and index the first of them.
        if (uint64_t(index) + kind > recordCount) {
          ok = false;
          why = "a tree leaf names records past the record count";
        }
        continue;
      }
      // Index 0 marks an empty slot; it can never mean the root, which is no node's child.
      if (index == 0) continue;
      // The order matters: index is held below n before parents[index] is read. Requiring index >
      // j rules out cycles and guarantees that need[index] is already computed.
      if (index >= n || index <= j || parents[index] != 0) {
        ok = false;
        why = "a tree node is reached twice or lies outside the tree";
        break;
      }
      parents[index] = 1;
      // Pushed children pop last first: the i-th pushed one runs with i
      // entries below it.
      if (pushed + need[index] > peak) peak = pushed + need[index];
      ++pushed;
    }
    // The pushed count can exceed the peak: four inner children that need nothing themselves peak
    // at 3 + 0, yet all four lie on the stack at once, so the need is 4.
    need[j] = pushed > peak ? pushed : peak;
  }
  if (ok && (need[0] > kBvh4QueryStack)) {
    ok = false;
    why = "the tree is too deep for its walk";
  }
  Heap_Free(need);
  Heap_Free(parents);
  return ok ? true : WorldCollisionRefuse(why);
}

// Depth-first walks of the tree from node 0 with a stack of at most
// kBvh4QueryStack nodes (the loader made sure a walk never needs more).
// Children of a node are taken in slot order; a leaf's records are visited
// in index order, inner children pushed, so later slots pop first.
template <class Test, class Visit>
void WorldCollisionWalk(const WorldCollision& w, Test test, Visit visit) {
  if (!w.tree.nodes || w.tree.nodeCount == 0) return;
  uint32_t stack[kBvh4QueryStack];
  uint32_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Bvh4Node* node = &w.tree.nodes[stack[--top]];
    // Bit k of the mask admits slot k. The mask is taken once per node, so when a visit shortens a
    // ray, the remaining slots of this node still pass and the visitor has to apply the current
    // limit itself.
    const uint32_t mask = test(node);
    for (uint32_t k = 0; k < 4; ++k) {
      if (!(mask & (1u << k))) continue;
      const uint32_t word = node->child[k];
      const uint32_t kind = Bvh4_ChildKind(word), index = Bvh4_ChildIndex(word);
      if (kind != 0) {
        for (uint32_t i = 0; i < kind; ++i) visit(index + i);
      } else if (index != 0 && top < kBvh4QueryStack) {
        stack[top++] = index;
      }
    }
  }
}

}  // namespace

const WorldCollision* WorldCollision_Get() { return &g_worldCollision; }

uint32_t WorldCollision_SurfaceFlags(const CollisionRecord& record) {
  return uint32_t(record.surfaceFlags) | MaterialFlags_Get(record.materialId);
}

bool WorldCollision_Load(ChunkReader* s) {
  // Stream order is fixed: counts, records, feature bytes, vertices, tree. Each read continues
  // where the last one ended.
  const uint32_t recordCount = ChunkBody_U32(s);
  const uint32_t vertexCount = ChunkBody_U32(s);
  if (!ChunkBody_Ok(s)) return WorldCollisionRefuse("the chunk ends inside its counts");
  // 17 bytes per record (16 and its feature byte) and 12 per vertex, in 64 bits so that large
  // counts cannot wrap. 100 records and 50 vertices need 1700 + 600 = 2300 bytes. Testing this
  // before allocating keeps a bad count from requesting memory the chunk could never fill.
  const uint64_t arrays = uint64_t(recordCount) * (sizeof(CollisionRecord) + 1) + uint64_t(vertexCount) * 12;
  if (arrays > ChunkReader_BytesAvailable(s)) return WorldCollisionRefuse("the records and vertices run past the chunk");

  WorldCollisionDraft draft;
  WorldCollision& d = draft.data;
  if (recordCount != 0) {
    d.records = static_cast<CollisionRecord*>(AlignedAlloc(uint64_t(recordCount) * sizeof(CollisionRecord), 16));
    d.features = static_cast<uint8_t*>(AlignedAlloc(recordCount, 16));
    if (!d.records || !d.features) return WorldCollisionRefuse("no memory for the records");
    if (!ChunkReader_ReadChecked(s, d.records, recordCount * uint32_t(sizeof(CollisionRecord))) ||
        !ChunkReader_ReadChecked(s, d.features, recordCount))
      return WorldCollisionRefuse("the records are cut short");
  }
  if (vertexCount != 0) {
    d.vertices = static_cast<Vec4*>(AlignedAlloc(uint64_t(vertexCount) * sizeof(Vec4), 16));
    // The stream holds three floats per vertex but queries use Vec4, so the vertices pass through
    // a temporary block. The draft does not own it, so each path out of this scope frees it by
    // hand.
    float* packed = static_cast<float*>(Heap_AllocArray(12, vertexCount));
    if (!d.vertices || !packed) {
      Heap_Free(packed);
      return WorldCollisionRefuse("no memory for the vertices");
    }
    const bool read = ChunkReader_ReadChecked(s, packed, vertexCount * 12u);
    for (uint32_t i = 0; read && i < vertexCount; ++i)
      d.vertices[i] = Vec4{packed[3 * i], packed[3 * i + 1], packed[3 * i + 2], 0.0f};
    Heap_Free(packed);
    if (!read) return WorldCollisionRefuse("the vertices are cut short");
  }
  d.recordCount = recordCount;
  d.vertexCount = vertexCount;
  // The queries use corner indices unchecked, so every one is verified here. Only corner D may
  // hold the no-corner value; in A, B or C it is compared with the vertex count like any other
  // index.
  for (uint32_t r = 0; r < recordCount; ++r) {
    const CollisionRecord& rec = d.records[r];
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t corner = CollisionRecord_Corner(rec, k);
      if (k == 3 && corner == kWorldCollisionNoCorner) continue;
      if (corner >= vertexCount) return WorldCollisionRefuse("a record names a vertex past the vertex count");
    }
  }
  if (!Bvh4_Read(&d.tree, s) || !ChunkBody_Ok(s)) return WorldCollisionRefuse("its box tree cannot be read");
  // The check has already reported its reason, hence the plain false.
  if (!WorldCollisionCheckTree(d.tree, recordCount)) return false;

  // The old arrays must go before the assignment overwrites the only pointers to them. Nothing
  // after this point can fail.
  WorldCollision_Free();
  // For a moment the draft and the global point at the same arrays; unless the draft is cleared
  // next, its destructor would free the live data.
  g_worldCollision = d;
  d = WorldCollision();  // the draft no longer owns the arrays
  return true;
}

bool WorldCollision_HandleChunk(const ChunkHeader& header, ChunkReader* stream) {
  // A skipped version counts as success and leaves the loaded collision in place; false is kept
  // for a refused chunk.
  if (header.Version() != kWorldCollisionVersion) return true;  // skipped
  return WorldCollision_Load(stream);
}

bool WorldCollision_Install() { return ChunkDispatcher_Install(ChunkTag("PHEN"), &g_worldCollisionHandler); }

void WorldCollision_Free() {
  WorldCollision& w = g_worldCollision;
  AlignedFree(w.records);
  AlignedFree(w.features);
  AlignedFree(w.vertices);
  Bvh4_Free(&w.tree);
  // Back to null pointers and zero counts, so a repeated call has nothing left to free and the
  // queries find no records.
  w = WorldCollision();
}

namespace {

// The ray rule of one record against the limit: the first triangle counts
// when 0 <= d < limit and it faces the ray or is two-sided; a back face in
// range ends the record; only when the first missed or lay at or beyond the
// limit is the second tested by the same rule. Answers the triangle id, or
// -1 with nothing counted.
int64_t WorldCollisionRayRecord(const WorldCollision& w, uint32_t r, const RayQuery& query, const Vec4& origin,
                                const Vec4& direction, float limit, float* outDistance, uint32_t* outFlags) {
  const CollisionRecord& rec = w.records[r];
  const uint32_t flags = WorldCollision_SurfaceFlags(rec);
  // One shared bit with the exclude mask rejects the record. An include mask of -1 turns that
  // filter off; otherwise one shared bit is enough: flags 0x5 pass include 0x4 but not 0x2.
  if (flags & query.excludeMask) return -1;
  if (query.includeMask != -1 && (flags & uint32_t(query.includeMask)) == 0) return -1;
  const bool twoSided = (flags & kSurfaceDoubleSided) != 0 || (query.flags & RayQueryFlags::DoubleSided) != 0;
  const Vec4& a = w.vertices[CollisionRecord_Corner(rec, 0)];
  const Vec4& c = w.vertices[CollisionRecord_Corner(rec, 2)];
  uint8_t front = 0;
  float t = Ray_TriangleTestSimd(origin, direction, a, w.vertices[CollisionRecord_Corner(rec, 1)], c, &front);
  if (t >= 0.0f && t < limit) {
    if (!front && !twoSided) return -1;
    *outDistance = t;
    *outFlags = flags;
    // Signed 64-bit ids keep -1 apart from every real id. Record 7 answers 14 for its first
    // triangle and 15 for its second.
    return int64_t(2) * r;
  }
  if (!CollisionRecord_IsQuad(rec)) return -1;
  // C, D, A keeps the winding of A, B, C across the shared diagonal, so front means the same side
  // for both triangles.
  t = Ray_TriangleTestSimd(origin, direction, c, w.vertices[CollisionRecord_Corner(rec, 3)], a, &front);
  if (t >= 0.0f && t < limit && (front || twoSided)) {
    *outDistance = t;
    *outFlags = flags;
    return int64_t(2) * r + 1;
  }
  return -1;
}

}  // namespace

bool WorldCollision_RayCast(const RayQuery& query, RayHit* hit) {
  const WorldCollision& w = g_worldCollision;
  // hit->distance is an input as well as a result: the caller must set it to the farthest distance
  // of interest before the call.
  if (w.recordCount == 0 || !hit) return false;
  const Vec4 origin = Vec4_FromVec3(query.origin);
  const Vec4 direction = Vec4_FromVec3(query.direction);
  const Bvh4Ray ray = Bvh4Ray_Make(query.origin, query.direction, hit->distance);
  int64_t best = -1;
  uint32_t bestFlags = 0;
  // Both callbacks read hit->distance afresh, so each hit narrows the boxes and triangles still to
  // come. The comparison is strict, so of two hits at the same distance the one visited first
  // stays.
  WorldCollisionWalk(
      w, [&](const Bvh4Node* node) { return Bvh4Node_TestRay(node, ray, hit->distance); },
      [&](uint32_t r) {
        float d = 0.0f;
        uint32_t flags = 0;
        if (WorldCollisionRayRecord(w, r, query, origin, direction, hit->distance, &d, &flags) < 0) return;
        hit->distance = d;
        best = r;
        bestFlags = flags;
      });
  if (best < 0) return false;
  // The normal is worked out once, for the winning record, rather than for every hit the walk
  // passes through.
  const CollisionRecord& rec = w.records[best];
  const Vec3 a = WorldCollisionVertex(w, CollisionRecord_Corner(rec, 0));
  Vec3 normal = Vec3_Normalized(Vec3_Cross(Vec3_Sub(WorldCollisionVertex(w, CollisionRecord_Corner(rec, 1)), a),
                                           Vec3_Sub(WorldCollisionVertex(w, CollisionRecord_Corner(rec, 2)), a)));
  // Only the surface's own flag turns the normal. A back face accepted through the query's
  // DoubleSided flag keeps the normal of its plane, pointing along the ray.
  if ((bestFlags & kSurfaceDoubleSided) && Vec3_Dot(normal, query.direction) > 0.0f) normal = Vec3_Neg(normal);
  hit->normal = normal;
  // Only the low 16 bits of the combined flags reach the hit.
  hit->materialFlags = uint16_t(bestFlags);
  hit->materialId = rec.materialId;
  return true;
}

void RayCastAllCollector_Offer(RayCastAllCollector* c, float distance, uint32_t triangleId) {
  // Without this, a capacity of 0 would count as full and the next test would read before the
  // first entry.
  if (c->capacity == 0) return;
  if (c->count == c->capacity) {
    // Written as a negated less-than so that a NaN distance is dropped too once the list is full.
    if (!(distance < c->candidates[c->count - 1].distance)) return;
    --c->count;
  }
  // Halve the range down to the first entry farther than the new one.
  uint32_t lo = 0, hi = c->count;
  // Example: offering 3 to distances 1, 3, 3, 5 tries index 2 (3 <= 3, lo = 3), then index 3 (5 >
  // 3, hi = 3), and inserts at 3, behind its equals.
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (c->candidates[mid].distance <= distance) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // Shifts from the end so that no entry is overwritten before it is moved. The count is below the
  // capacity here, so the slot at count exists.
  for (uint32_t i = c->count; i > lo; --i) c->candidates[i] = c->candidates[i - 1];
  c->candidates[lo] = RayTriangleCandidate{distance, triangleId};
  ++c->count;
}

void WorldCollision_RayCastAll(RayCastAllCollector* collector) {
  const WorldCollision& w = g_worldCollision;
  // The count is not cleared here: hits join whatever the collector already holds, so the caller
  // sets it to 0 for a fresh cast.
  if (w.recordCount == 0 || !collector || !collector->query) return;
  const RayQuery& query = *collector->query;
  const Vec4 origin = Vec4_FromVec3(query.origin);
  const Vec4 direction = Vec4_FromVec3(query.direction);
  // The limit stays fixed even when the collector is full, because hits come in tree order and a
  // nearer one may still follow.
  const float limit = query.maxDistance;
  const Bvh4Ray ray = Bvh4Ray_Make(query.origin, query.direction, limit);
  WorldCollisionWalk(
      w, [&](const Bvh4Node* node) { return Bvh4Node_TestRay(node, ray, limit); },
      [&](uint32_t r) {
        float d = 0.0f;
        uint32_t flags = 0;
        // A record answers with one triangle at most, so a quad never fills two entries.
        const int64_t triangle = WorldCollisionRayRecord(w, r, query, origin, direction, limit, &d, &flags);
        if (triangle >= 0) RayCastAllCollector_Offer(collector, d, uint32_t(triangle));
      });
}

uint32_t WorldCollision_TriangleMaterial(uint32_t triangleId) {
  const WorldCollision& w = g_worldCollision;
  const uint32_t r = triangleId >> 1;
  return w.records && r < w.recordCount ? w.records[r].materialId : 0;
}

bool WorldCollision_GetTriangle(Vec4* out3, uint32_t triangleId) {
  const WorldCollision& w = g_worldCollision;
  const uint32_t r = triangleId >> 1;
  // The range test comes first, since the quad test reads the record. Id 15 is the second triangle
  // of record 7 and is valid only if that record has a corner D.
  if (r >= w.recordCount || ((triangleId & 1u) && !CollisionRecord_IsQuad(w.records[r]))) {
    out3[0] = out3[1] = out3[2] = Vec4{0, 0, 0, 0};
    return false;
  }
  const CollisionRecord& rec = w.records[r];
  if (triangleId & 1u) {
    out3[0] = w.vertices[CollisionRecord_Corner(rec, 2)];
    out3[1] = w.vertices[CollisionRecord_Corner(rec, 3)];
    out3[2] = w.vertices[CollisionRecord_Corner(rec, 0)];
  } else {
    out3[0] = w.vertices[CollisionRecord_Corner(rec, 0)];
    out3[1] = w.vertices[CollisionRecord_Corner(rec, 1)];
    out3[2] = w.vertices[CollisionRecord_Corner(rec, 2)];
  }
  return true;
}

// Clearing the low bit turns id 15 into 14, so an odd id of a single-triangle record also gets a
// normal instead of failing.
bool WorldCollision_TriangleNormal(uint32_t triangleId, Vec3* out) {
  Vec4 v[3];
  // The first triangle's plane stands for both triangles of a record.
  if (!WorldCollision_GetTriangle(v, triangleId & ~1u)) {
    *out = Vec3{0, 0, 0};
    return false;
  }
  const Vec3 a = Vec4_XYZ(v[0]);
  *out = Vec3_Normalized(Vec3_Cross(Vec3_Sub(Vec4_XYZ(v[1]), a), Vec3_Sub(Vec4_XYZ(v[2]), a)));
  return true;
}

void WorldCollision_GatherBox(const Aabb& box, OverlapCache* cache) {
  const WorldCollision& w = g_worldCollision;
  if (w.recordCount == 0) return;
  WorldCollisionWalk(
      w, [&box](const Bvh4Node* node) { return Bvh4Node_TestBox(node, box); },
      [&](uint32_t r) {
        const CollisionRecord& rec = w.records[r];
        const uint32_t exclude = cache->excludeMask;
        if ((rec.surfaceFlags & exclude) || (MaterialFlags_Get(rec.materialId) & exclude)) return;
        // A filter of 0 accepts every material.
        if (cache->materialFilter != 0 && cache->materialFilter != rec.materialId) return;
        const bool quad = CollisionRecord_IsQuad(rec);
        // The overlap result is kept apart from the insertion: a triangle the cache already holds
        // is not added again, but still lets the record's edges and corners be gathered.
        const bool first = Triangle_OverlapsBoxById(2 * r, box);
        if (first && !OverlapCache_HasTriangle(cache, 2 * r)) OverlapCache_AddTriangle(cache, 2 * r);
        const bool second = quad && Triangle_OverlapsBoxById(2 * r + 1, box);
        if (second && !OverlapCache_HasTriangle(cache, 2 * r + 1)) OverlapCache_AddTriangle(cache, 2 * r + 1);
        if (!first && !second) return;
        const uint8_t features = w.features[r];
        if ((cache->flags & kOverlapCacheTrianglesOnly) || features == 0) return;
        const uint32_t corners[4] = {CollisionRecord_Corner(rec, 0), CollisionRecord_Corner(rec, 1),
                                     CollisionRecord_Corner(rec, 2), CollisionRecord_Corner(rec, 3)};
        // A single triangle has the no-corner value in corners[3]; three sides keep it from being
        // used as a vertex index.
        const uint32_t sides = quad ? 4 : 3;
        for (uint32_t e = 0; e < sides; ++e) {
          if (!(features & (kFeatureEdgeAB << e))) continue;
          // The last side wraps to A: side 3 of a quad is D-A, while side 2 of a single triangle
          // is C-A under the same bit 0x04 that marks C-D in a quad.
          const uint32_t va = corners[e], vb = corners[(e + 1) % sides];
          if (!Segment_OverlapsBox(WorldCollisionVertex(w, va), WorldCollisionVertex(w, vb), box)) continue;
          if (!OverlapCache_HasEdge(cache, va, vb)) OverlapCache_AddEdge(cache, va, vb);
        }
        // Corners get no box test of their own: a marked corner is added as soon as one of the
        // record's triangles overlaps, even if the corner lies outside the box.
        for (uint32_t k = 0; k < sides; ++k) {
          if (!(features & (kFeatureCornerA << k))) continue;
          if (!OverlapCache_HasCorner(cache, corners[k])) OverlapCache_AddCorner(cache, corners[k]);
        }
      });
}

bool Triangle_OverlapsBoxById(uint32_t triangleId, const Aabb& box) {
  Vec4 v[3];
  // Stops here for an unknown id, whose zeroed vertices would otherwise be tested as a point at
  // the world origin.
  if (!WorldCollision_GetTriangle(v, triangleId)) return false;
  return Triangle_OverlapsBoxRaw(Vec4_XYZ(v[0]), Vec4_XYZ(v[1]), Vec4_XYZ(v[2]), box);
}

bool Triangle_OverlapsOrientedBox(uint32_t triangleId, const Aabb& localBox, const Vec3& position,
                                  const Matrix3& rotation) {
  Vec4 v[3];
  if (!WorldCollision_GetTriangle(v, triangleId)) return false;
  const Vec3 a = Vec4_XYZ(v[0]), b = Vec4_XYZ(v[1]), c = Vec4_XYZ(v[2]);
  const Vec3 centroid = Vec3_Scale(Vec3_Add(Vec3_Add(a, b), c), 1.0f / 3.0f);
  // Into the box's frame (local = rotation^T x world): the vertices and the
  // frame's origin both relative to the centroid, so large coordinates
  // cancel before the rotation.
  const Vec3 origin = Vec3_MulMatrix3(Vec3_Sub(position, centroid), rotation);
  // Subtracting the rotated origin cancels the centroid again, leaving the vertex relative to
  // position. Unrotated, with centroid 5000, vertex 5001 and position 4998 on one axis: 1 - (-2) =
  // 3, which is 5001 - 4998.
  const Vec3 la = Vec3_Sub(Vec3_MulMatrix3(Vec3_Sub(a, centroid), rotation), origin);
  const Vec3 lb = Vec3_Sub(Vec3_MulMatrix3(Vec3_Sub(b, centroid), rotation), origin);
  const Vec3 lc = Vec3_Sub(Vec3_MulMatrix3(Vec3_Sub(c, centroid), rotation), origin);
  return Triangle_OverlapsBoxRaw(la, lb, lc, localBox);
}
