// The static world collision read from "PHEN" chunks made by the writer and
// fed through the chunk dispatcher: triangles of quads and single records,
// the ray rules (back faces, double-sided normals, the strict distance, the
// second triangle), the gather into overlap caches (exact tests, shared
// edges, masks, the refresh rules), random rays against a brute-force
// answer, and hostile chunks that must leave the loaded data as it was.
#include "physics/world/world_collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/memory/heap.h"
#include "foundation/spatial/bvh4.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/random.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_tests.h"
#include "physics/geometry/triangle_box.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/physics_world.h"
#include "resources/chunk_dispatcher.h"
#include "resources/materials/material_table.h"
#include "tools/chunk_builder.h"
#include "tools/world_collision_writer.h"

class WorldCollisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    live_ = Heap_LiveBlocks();
  }
  void TearDown() override {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    EXPECT_EQ(Heap_LiveBlocks(), live_) << "world collision leaked";
    for (uint32_t id : materials_) MaterialFlags_Remove(id);
  }

  static void LoadFile(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
  }
  static void Load(const PhenWriterLevel& level) { LoadFile(PhenWriter_File(level)); }
  void SetMaterialFlags(uint32_t id, uint32_t flags) {
    // The material table's own blocks are not the collision's.
    const int64_t before = Heap_LiveBlocks();
    MaterialFlags_Set(id, flags);
    live_ += Heap_LiveBlocks() - before;
    materials_.push_back(id);
  }

  static RayQuery Query(Vec3 origin, Vec3 direction, float maxDistance = 1e30f) {
    RayQuery q{};
    q.origin = origin;
    q.direction = Vec3_Normalized(direction);
    q.maxDistance = maxDistance;
    q.includeMask = -1;
    return q;
  }
  static bool Cast(const RayQuery& q, RayHit* hit) {
    RayHit_Reset(hit, q);
    return WorldCollision_RayCast(q, hit);
  }

  // A unit square at height y in x, z 0..1 from corner index base; its
  // normal (B - A) x (C - A) points to -y (up).
  static void AddSquare(PhenWriterLevel* level, float y, float x0 = 0.0f) {
    uint32_t base = uint32_t(level->vertices.size());
    level->vertices.push_back({x0, y, 0});
    level->vertices.push_back({x0 + 1, y, 0});
    level->vertices.push_back({x0 + 1, y, 1});
    level->vertices.push_back({x0, y, 1});
    level->records.push_back(PhenWriterRecord{base, base + 1, base + 2, base + 3});
  }

  int64_t live_ = 0;
  std::vector<uint32_t> materials_;
};

namespace {

PhenWriterLevel WorldCollisionTestTriangle(uint8_t features, uint16_t flags = 0) {
  PhenWriterLevel level;
  level.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
  level.records.push_back(PhenWriterRecord{0, 1, 2, 0xFFFFFu, flags, 0, features});
  return level;
}

uint32_t WorldCollisionTestCount(const OverlapTriangleNode* n) {
  uint32_t c = 0;
  for (; n; n = n->next) ++c;
  return c;
}
uint32_t WorldCollisionTestCount(const OverlapEdgeNode* n) {
  uint32_t c = 0;
  for (; n; n = n->next) ++c;
  return c;
}
uint32_t WorldCollisionTestCount(const OverlapCornerNode* n) {
  uint32_t c = 0;
  for (; n; n = n->next) ++c;
  return c;
}

}  // namespace

TEST_F(WorldCollisionTest, RecordsGiveOneOrTwoTrianglesInOrder) {
  PhenWriterLevel level;
  AddSquare(&level, 0.0f);
  level.vertices.push_back({5, 0, 0});
  level.vertices.push_back({6, 0, 0});
  level.vertices.push_back({6, 0, 1});
  level.records.push_back(PhenWriterRecord{4, 5, 6});
  Load(level);
  const WorldCollision* w = WorldCollision_Get();
  ASSERT_EQ(w->recordCount, 2u);
  ASSERT_EQ(w->vertexCount, 7u);
  Vec4 v[3];
  ASSERT_TRUE(WorldCollision_GetTriangle(v, 1));  // C, D, A of the quad
  EXPECT_EQ(v[0].x, 1.0f);
  EXPECT_EQ(v[0].z, 1.0f);
  EXPECT_EQ(v[1].x, 0.0f);
  EXPECT_EQ(v[1].z, 1.0f);
  EXPECT_EQ(v[2].x, 0.0f);
  EXPECT_EQ(v[2].z, 0.0f);
  ASSERT_TRUE(WorldCollision_GetTriangle(v, 2));
  EXPECT_EQ(v[0].x, 5.0f);
  EXPECT_FALSE(WorldCollision_GetTriangle(v, 3)) << "a single triangle has no second";
  EXPECT_FALSE(WorldCollision_GetTriangle(v, 4)) << "past the records";
  Vec3 n;
  ASSERT_TRUE(WorldCollision_TriangleNormal(1, &n));
  EXPECT_FLOAT_EQ(n.y, -1.0f);
}

TEST_F(WorldCollisionTest, HighNibblesExtendCornerIndices) {
  PhenWriterLevel level;
  level.vertices.resize(0x10003, Vec3{0, 0, 0});
  level.vertices[0x10000] = {0, 0, 0};
  level.vertices[0x10001] = {1, 0, 0};
  level.vertices[0x10002] = {1, 0, 1};
  level.records.push_back(PhenWriterRecord{0x10000, 0x10001, 0x10002});
  Load(level);
  ASSERT_EQ(WorldCollision_Get()->recordCount, 1u);
  EXPECT_EQ(CollisionRecord_Corner(WorldCollision_Get()->records[0], 2), 0x10002u);
  RayHit hit;
  EXPECT_TRUE(Cast(Query({0.8f, -5, 0.3f}, {0, 1, 0}), &hit));
  EXPECT_FLOAT_EQ(hit.distance, 5.0f);
}

TEST_F(WorldCollisionTest, RayRulesForFacesAndDistances) {
  PhenWriterLevel level;
  AddSquare(&level, 0.0f);  // faces -y: a ray travelling +y meets its front
  level.records[0].materialId = 77;
  Load(level);
  RayHit hit;
  EXPECT_TRUE(Cast(Query({0.3f, -10, 0.6f}, {0, 1, 0}), &hit));
  EXPECT_FLOAT_EQ(hit.distance, 10.0f);
  EXPECT_FLOAT_EQ(hit.normal.y, -1.0f);
  EXPECT_EQ(hit.materialId, 77u);
  EXPECT_EQ(hit.ownerGuid, 0u);

  // From behind: ignored, unless the query asks for back faces.
  RayQuery back = Query({0.3f, 10, 0.6f}, {0, -1, 0});
  EXPECT_FALSE(Cast(back, &hit));
  EXPECT_EQ(hit.distance, 1e30f);
  back.flags = RayQueryFlags::DoubleSided;
  EXPECT_TRUE(Cast(back, &hit));
  EXPECT_FLOAT_EQ(hit.normal.y, -1.0f) << "only a double-sided surface turns its normal";

  // Strict: a hit at exactly the current distance does not count.
  RayQuery exact = Query({0.3f, -4, 0.6f}, {0, 1, 0}, 4.0f);
  EXPECT_FALSE(Cast(exact, &hit));
  exact.maxDistance = 4.0001f;
  EXPECT_TRUE(Cast(exact, &hit));

  // Behind the origin: no hit.
  EXPECT_FALSE(Cast(Query({0.3f, 1, 0.6f}, {0, 1, 0}), &hit));
  // The second triangle (C, D, A) answers with the first one's plane.
  EXPECT_TRUE(Cast(Query({0.2f, -1, 0.8f}, {0, 1, 0}), &hit));
  EXPECT_FLOAT_EQ(hit.normal.y, -1.0f);

  // Masks.
  RayQuery masked = Query({0.3f, -10, 0.6f}, {0, 1, 0});
  masked.includeMask = 0x2;
  EXPECT_FALSE(Cast(masked, &hit)) << "no shared bit with the include mask";
}

TEST_F(WorldCollisionTest, DoubleSidedSurfacesFaceTheRay) {
  SetMaterialFlags(0xABCD, 0x1 | 0x40);
  PhenWriterLevel level;
  AddSquare(&level, 0.0f);
  level.records[0].materialId = 0xABCD;
  level.records[0].surfaceFlags = 0x100;
  Load(level);
  RayHit hit;
  ASSERT_TRUE(Cast(Query({0.3f, 10, 0.6f}, {0, -1, 0}), &hit));
  EXPECT_FLOAT_EQ(hit.normal.y, 1.0f) << "turned toward the origin";
  EXPECT_EQ(hit.materialFlags, 0x141);
  RayQuery excluded = Query({0.3f, 10, 0.6f}, {0, -1, 0});
  excluded.excludeMask = 0x40;
  EXPECT_FALSE(Cast(excluded, &hit)) << "material flags count for the exclude mask";
  excluded.excludeMask = 0x100;
  EXPECT_FALSE(Cast(excluded, &hit)) << "record flags count for the exclude mask";
}

TEST_F(WorldCollisionTest, InRangeBackFaceEndsTheRecord) {
  // A folded quad: the ray meets (A, B, C) from behind at y = 0 and would
  // meet (C, D, A) from the front nearer, at y = -1.
  PhenWriterLevel level;
  level.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, -2, 2}};
  level.records.push_back(PhenWriterRecord{0, 1, 2, 3});
  Load(level);
  RayHit hit;
  // (C, D, A) faces +x/+y... find a ray that meets its front before the
  // first triangle's back.
  Vec4 v[3];
  ASSERT_TRUE(WorldCollision_GetTriangle(v, 1));
  RayQuery q = Query({1.5f, 5, 0.5f}, {0, -1, 0});
  uint8_t frontFirst = 0, frontSecond = 0;
  const float t1 = Ray_TriangleTest(q.origin, q.direction, {0, 0, 0}, {2, 0, 0}, {2, 0, 2}, &frontFirst);
  const float t2 = Ray_TriangleTest(q.origin, q.direction, {2, 0, 2}, {0, -2, 2}, {0, 0, 0}, &frontSecond);
  ASSERT_FLOAT_EQ(t1, 5.0f);
  ASSERT_FALSE(frontFirst);
  ASSERT_EQ(t2, kRayMiss);
  EXPECT_FALSE(Cast(q, &hit));
  // From below the fold the first triangle is in front and wins.
  EXPECT_TRUE(Cast(Query({1.5f, -5, 0.5f}, {0, 1, 0}), &hit));
  EXPECT_FLOAT_EQ(hit.distance, 5.0f);
  // A ray past the first triangle reaches the second.
  q = Query({0.2f, -10, 1.5f}, {0, 1, 0});
  q.flags = RayQueryFlags::DoubleSided;
  EXPECT_TRUE(Cast(q, &hit));
  EXPECT_LT(hit.distance, 10.0f);
}

TEST_F(WorldCollisionTest, NoRecordsNoHitsNoGather) {
  Load(PhenWriterLevel());
  RayHit hit;
  EXPECT_FALSE(Cast(Query({0, -1, 0}, {0, 1, 0}), &hit));
  OverlapCache cache;
  OverlapCache_Update(&cache, Aabb{-1, 1, -1, 1, -1, 1}, 0.0f);
  EXPECT_EQ(cache.triangles, nullptr);
  OverlapCache_Clear(&cache);
}

TEST_F(WorldCollisionTest, GatherSingleTriangleEdgeTwoIsCToA) {
  Load(WorldCollisionTestTriangle(kFeatureEdgeCD | kFeatureCornerA));
  OverlapCache cache;
  OverlapCache_Update(&cache, Aabb{-0.5f, 2, -0.5f, 0.5f, -0.5f, 2}, 0.0f);
  ASSERT_EQ(WorldCollisionTestCount(cache.triangles), 1u);
  EXPECT_EQ(cache.triangles->triangleId, 0u);
  EXPECT_EQ(cache.triangles->cachedAxis, -1);
  ASSERT_EQ(WorldCollisionTestCount(cache.edges), 1u);
  EXPECT_EQ(cache.edges->vertexA, 2u);
  EXPECT_EQ(cache.edges->vertexB, 0u);
  ASSERT_EQ(WorldCollisionTestCount(cache.corners), 1u);
  EXPECT_EQ(cache.corners->vertex, 0u);
  OverlapCache_Clear(&cache);

  // Triangles only.
  cache.flags = kOverlapCacheTrianglesOnly;
  OverlapCache_Update(&cache, Aabb{-0.5f, 2, -0.5f, 0.5f, -0.5f, 2}, 0.0f);
  EXPECT_EQ(WorldCollisionTestCount(cache.triangles), 1u);
  EXPECT_EQ(cache.edges, nullptr);
  EXPECT_EQ(cache.corners, nullptr);
  OverlapCache_Clear(&cache);
}

TEST_F(WorldCollisionTest, GatherIsExactAndSkipsMaskedRecords) {
  // The triangle (0,0,0) (1,0,0) (1,0,1): a box over the far corner of its
  // bounds (x < 0.3, z > 0.7) overlaps the bounds but not the triangle.
  Load(WorldCollisionTestTriangle(0xFF));
  OverlapCache cache;
  OverlapCache_Update(&cache, Aabb{0, 0.3f, -0.1f, 0.1f, 0.7f, 1.0f}, 0.0f);
  EXPECT_EQ(cache.triangles, nullptr);
  EXPECT_EQ(cache.corners, nullptr) << "a record without an overlapping triangle adds nothing";
  OverlapCache_Clear(&cache);

  // Marked edges are box-tested, marked corners are not.
  OverlapCache_Update(&cache, Aabb{0.9f, 1.1f, -0.1f, 0.1f, 0.4f, 0.6f}, 0.0f);
  EXPECT_EQ(WorldCollisionTestCount(cache.triangles), 1u);
  ASSERT_EQ(WorldCollisionTestCount(cache.edges), 1u);
  EXPECT_EQ(cache.edges->vertexA, 1u);  // B-C
  EXPECT_EQ(WorldCollisionTestCount(cache.corners), 3u);
  OverlapCache_Clear(&cache);

  WorldCollision_Free();
  Load(WorldCollisionTestTriangle(0, 0x4));
  OverlapCache_Init(&cache);  // exclude mask 4
  OverlapCache_Update(&cache, Aabb{0, 1, -1, 1, 0, 1}, 0.0f);
  EXPECT_EQ(cache.triangles, nullptr);
  OverlapCache_SetExcludeMask(&cache, 0);
  cache.materialFilter = 5;
  OverlapCache_Update(&cache, Aabb{0, 1, -1, 1, 0, 1}, 0.0f);
  EXPECT_EQ(cache.triangles, nullptr) << "another material";
  OverlapCache_Clear(&cache);
  cache.materialFilter = 0;
  OverlapCache_Update(&cache, Aabb{0, 1, -1, 1, 0, 1}, 0.0f);
  EXPECT_EQ(WorldCollisionTestCount(cache.triangles), 1u);
  OverlapCache_Clear(&cache);
}

TEST_F(WorldCollisionTest, SharedEdgeStoredOnce) {
  // Two triangles share the edge 0-2, listed as C-A by one and A-B by the
  // other (opposite order).
  PhenWriterLevel level;
  level.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  level.records.push_back(PhenWriterRecord{0, 1, 2, 0xFFFFFu, 0, 0, kFeatureEdgeCD});  // C-A = 2-0
  level.records.push_back(PhenWriterRecord{0, 2, 3, 0xFFFFFu, 0, 0, kFeatureEdgeAB});  // A-B = 0-2
  Load(level);
  OverlapCache cache;
  OverlapCache_Update(&cache, Aabb{-1, 2, -1, 1, -1, 2}, 0.0f);
  EXPECT_EQ(WorldCollisionTestCount(cache.triangles), 2u);
  EXPECT_EQ(WorldCollisionTestCount(cache.edges), 1u);
  OverlapCache_Clear(&cache);
}

TEST_F(WorldCollisionTest, CacheRefreshRules) {
  PhenWriterLevel level;
  AddSquare(&level, 0.0f);
  AddSquare(&level, 0.0f, 3.0f);
  Load(level);
  PhysicsWorld* world = Physics_World();
  const uint32_t queries = world->frameQueryCount;
  OverlapCache cache;
  OverlapCache_Update(&cache, Aabb{0.2f, 0.4f, -0.2f, 0.2f, 0.2f, 0.4f}, 0.5f);
  EXPECT_FLOAT_EQ(cache.box.minX, -0.3f);
  EXPECT_FLOAT_EQ(cache.box.maxZ, 0.9f);
  ASSERT_EQ(WorldCollisionTestCount(cache.triangles), 2u);
  EXPECT_EQ(world->frameQueryCount, queries + 1);
  OverlapTriangleNode* head = cache.triangles;

  // Inside the cached box (bounds equal included): nothing changes.
  OverlapCache_Update(&cache, cache.box, 0.5f);
  OverlapCache_Update(&cache, Aabb{0, 0.1f, 0, 0.1f, 0, 0.1f}, 0.5f);
  EXPECT_EQ(cache.triangles, head);
  EXPECT_EQ(world->frameQueryCount, queries + 1);

  // 300 units, or NaN: the old lists stay.
  const Aabb before = cache.box;
  OverlapCache_Update(&cache, Aabb{-150, 150, 0, 1, 0, 1}, 0.0f);
  OverlapCache_Update(&cache, Aabb{std::nanf(""), 1, 0, 1, 0, 1}, 0.0f);
  EXPECT_EQ(cache.triangles, head);
  EXPECT_EQ(cache.box.minX, before.minX);
  EXPECT_EQ(world->frameQueryCount, queries + 1);

  // A pinned node survives a refresh elsewhere; the others go.
  head->pin = 1;
  OverlapCache_Update(&cache, Aabb{3.2f, 3.4f, -0.2f, 0.2f, 0.2f, 0.4f}, 0.0f);
  EXPECT_EQ(world->frameQueryCount, queries + 2);
  EXPECT_EQ(WorldCollisionTestCount(cache.triangles), 3u);
  EXPECT_FALSE(cache.triangles == head) << "new nodes go to the head";
  OverlapCache_Clear(&cache);
  EXPECT_EQ(cache.triangles, nullptr);
  EXPECT_GT(cache.box.minX, cache.box.maxX) << "empty box after a clear";
}

TEST_F(WorldCollisionTest, RandomRaysMatchBruteForce) {
  PhenWriterLevel level = PhenWriter_Grid(24, 20, 1.0f, 0.0f);
  // Bumps: lift every third vertex so the triangles face many ways.
  for (size_t i = 0; i < level.vertices.size(); i += 3) level.vertices[i].y -= 0.7f;
  level.records[5].surfaceFlags = 0x1;
  Load(level);
  const WorldCollision* w = WorldCollision_Get();
  ASSERT_EQ(w->recordCount, 480u);
  Random_Seed(1234, 5678);
  auto frand = [](float lo, float hi) { return lo + (hi - lo) * float(Random_Next() % 10000) / 10000.0f; };
  int hits = 0;
  for (int i = 0; i < 400; ++i) {
    RayQuery q = Query({frand(-2, 26), frand(-6, -1), frand(-2, 22)}, {frand(-1, 1), 1.0f, frand(-1, 1)}, 40.0f);
    if (i % 3 == 0) q.flags = RayQueryFlags::DoubleSided;
    RayHit hit;
    const bool got = Cast(q, &hit);
    float best = q.maxDistance;
    for (uint32_t r = 0; r < w->recordCount; ++r) {
      const CollisionRecord& rec = w->records[r];
      const bool twoSided = (WorldCollision_SurfaceFlags(rec) & 1) || (q.flags & RayQueryFlags::DoubleSided);
      for (uint32_t t = 0; t < (CollisionRecord_IsQuad(rec) ? 2u : 1u); ++t) {
        Vec4 v[3];
        WorldCollision_GetTriangle(v, 2 * r + t);
        uint8_t front = 0;
        float d = Ray_TriangleTest(q.origin, q.direction, Vec4_XYZ(v[0]), Vec4_XYZ(v[1]), Vec4_XYZ(v[2]), &front);
        if (d >= 0 && d < best && (front || twoSided)) best = d;
      }
    }
    ASSERT_EQ(got, best < q.maxDistance) << "ray " << i;
    if (got) {
      ++hits;
      EXPECT_NEAR(hit.distance, best, 1e-4f) << "ray " << i;
    }
  }
  EXPECT_GT(hits, 100);
}

TEST_F(WorldCollisionTest, PhysicsResetFreesTheCollision) {
  Load(WorldCollisionTestTriangle(0));
  ASSERT_EQ(WorldCollision_Get()->recordCount, 1u);
  Physics_Init();
  Physics_Reset();
  EXPECT_EQ(WorldCollision_Get()->recordCount, 0u);
  EXPECT_EQ(WorldCollision_Get()->records, nullptr);
  Physics_Shutdown();
}

TEST_F(WorldCollisionTest, OtherVersionsAreSkipped) {
  ChunkBuilder b;
  b.FileHeader();
  PhenWriter_Chunk(b, WorldCollisionTestTriangle(0), 7);
  b.EndMarker();
  LoadFile(b.Take());
  EXPECT_EQ(WorldCollision_Get()->recordCount, 0u);
}

// ---- hostile chunks ----------------------------------------------------------

namespace {

// A level of six squares with its built tree, for corruption.
struct WorldCollisionHostile {
  PhenWriterLevel level;
  Bvh4 tree;
  WorldCollisionHostile() {
    for (int i = 0; i < 6; ++i) {
      uint32_t base = uint32_t(level.vertices.size());
      float x = float(i) * 2.0f;
      level.vertices.push_back({x, 0, 0});
      level.vertices.push_back({x + 1, 0, 0});
      level.vertices.push_back({x + 1, 0, 1});
      level.vertices.push_back({x, 0, 1});
      level.records.push_back(PhenWriterRecord{base, base + 1, base + 2, base + 3});
    }
    PhenWriter_BuildTree(&level, &tree, nullptr);
  }
  ~WorldCollisionHostile() { Bvh4_Free(&tree); }
  std::vector<uint8_t> File(uint32_t cutTo = ~0u) const {
    ChunkBuilder b;
    b.FileHeader();
    b.Begin("PHEN", 8, 0);
    PhenWriter_RawBody(b, level, tree);
    b.End();
    b.EndMarker();
    std::vector<uint8_t> bytes = b.Take();
    if (cutTo != ~0u) {
      // Cut the body and store the cut size, so the chunk itself is short.
      const uint32_t size = 16 + cutTo;
      for (int i = 0; i < 4; ++i) bytes[8 + 4 + i] = uint8_t(size >> (8 * i));
      bytes.resize(8 + size);
      bytes.insert(bytes.end(), 16, 0);
    }
    return bytes;
  }
};

}  // namespace

TEST_F(WorldCollisionTest, HostileChunksAreRefusedAndTheOldDataStays) {
  PhenWriterLevel good;
  AddSquare(&good, 3.0f);
  Load(good);
  ASSERT_EQ(WorldCollision_Get()->recordCount, 1u);
  const uint32_t refusedBefore = ChunkDispatcher_RefusedCount(ChunkTag("PHEN"));

  struct Case {
    const char* what;
    void (*spoil)(WorldCollisionHostile*);
  };
  const Case cases[] = {
      {"corner past the vertices", [](WorldCollisionHostile* h) { h->level.records[2].c = 24; }},
      {"corner D past the vertices", [](WorldCollisionHostile* h) { h->level.records[0].d = 0xFFFFEu; }},
      {"inner child past the nodes",
       [](WorldCollisionHostile* h) {
         // The builder's tree over six records has one root and children.
         ASSERT_GT(h->tree.nodeCount, 1u);
         h->tree.nodes[0].child[0] = 0;
         h->tree.nodes[0].child[0] = (h->tree.nodeCount + 3) << 8;
       }},
      {"leaf past the records",
       [](WorldCollisionHostile* h) {
         for (uint32_t j = 0; j < h->tree.nodeCount; ++j)
           for (uint32_t k = 0; k < 4; ++k)
             if (Bvh4_ChildKind(h->tree.nodes[j].child[k]) != 0) h->tree.nodes[j].child[k] = 3u | (5u << 8);
       }},
      {"node reached twice",
       [](WorldCollisionHostile* h) {
         ASSERT_GT(h->tree.nodeCount, 1u);
         for (uint32_t k = 0; k < 4; ++k) h->tree.nodes[0].child[k] = 1u << 8;
       }},
  };
  for (const Case& c : cases) {
    WorldCollisionHostile h;
    c.spoil(&h);
    LoadFile(h.File());
    EXPECT_EQ(WorldCollision_Get()->recordCount, 1u) << c.what;
    EXPECT_EQ(WorldCollision_Get()->vertices[0].y, 3.0f) << c.what;
  }
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("PHEN")), refusedBefore + 5);

  // Truncation anywhere in the body.
  WorldCollisionHostile whole;
  const uint32_t bodySize = uint32_t(whole.File().size()) - 8 - 16 - 16;
  for (uint32_t cut = 0; cut < bodySize; cut += (cut < 120 ? 1 : 37)) {
    LoadFile(whole.File(cut));
    ASSERT_EQ(WorldCollision_Get()->recordCount, 1u) << "cut at " << cut;
  }
  // Counts far past the chunk (their sizes overflow 32 bits).
  {
    ChunkBuilder b;
    b.FileHeader().Begin("PHEN", 8, 0).U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).Zeros(64).End().EndMarker();
    LoadFile(b.Take());
    EXPECT_EQ(WorldCollision_Get()->recordCount, 1u);
  }
  // And the sound form of the same data loads.
  LoadFile(whole.File());
  EXPECT_EQ(WorldCollision_Get()->recordCount, 6u);
}

TEST_F(WorldCollisionTest, TreeTooDeepForTheWalkIsRefused) {
  // A chain of 130 nodes: each pushes three empty inner children before its
  // next link, so a walk would hold far more than 128 pending nodes.
  PhenWriterLevel level;
  AddSquare(&level, 0.0f);
  const uint32_t count = 4 * 130;
  Bvh4 tree;
  tree.nodes = Bvh4_AllocNodes(count);
  tree.nodeCount = count;
  uint32_t next = 1;
  for (uint32_t j = 0; j < count && next + 3 < count; j = next - 1) {
    for (uint32_t k = 0; k < 4; ++k) {
      Bvh4Node_SetBox(&tree.nodes[j], k, Aabb{-10, 10, -10, 10, -10, 10});
      tree.nodes[j].child[k] = (next++) << 8;
    }
  }
  tree.nodes[count - 1].child[0] = 1u;  // a leaf of record 0 at the bottom
  ChunkBuilder b;
  b.FileHeader().Begin("PHEN", 8, 0);
  PhenWriter_RawBody(b, level, tree);
  b.End().EndMarker();
  LoadFile(b.Take());
  EXPECT_EQ(WorldCollision_Get()->recordCount, 0u);
  Bvh4_Free(&tree);

  // A chain that stays within the stack loads.
  const uint32_t shallow = 4 * 20 + 1;
  tree.nodes = Bvh4_AllocNodes(shallow);
  tree.nodeCount = shallow;
  next = 1;
  for (uint32_t j = 0; next + 3 < shallow; j = next - 1) {
    for (uint32_t k = 0; k < 4; ++k) {
      Bvh4Node_SetBox(&tree.nodes[j], k, Aabb{-10, 10, -10, 10, -10, 10});
      tree.nodes[j].child[k] = (next++) << 8;
    }
  }
  Bvh4Node_SetBox(&tree.nodes[shallow - 1], 0, Aabb{-10, 10, -10, 10, -10, 10});
  tree.nodes[shallow - 1].child[0] = 1u;
  ChunkBuilder ok;
  ok.FileHeader().Begin("PHEN", 8, 0);
  PhenWriter_RawBody(ok, level, tree);
  ok.End().EndMarker();
  LoadFile(ok.Take());
  ASSERT_EQ(WorldCollision_Get()->recordCount, 1u);
  RayHit hit;
  EXPECT_TRUE(Cast(Query({0.5f, -2, 0.5f}, {0, 1, 0}), &hit)) << "the leaf at the bottom is reached";
  Bvh4_Free(&tree);
}

// ---- triangle and segment box tests -----------------------------------------

TEST(TriangleBoxTest, SeparatingAxesAndTouching) {
  const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 0, 1};
  struct Case {
    Aabb box;
    bool overlaps;
  };
  const Case cases[] = {
      {{0.1f, 0.2f, -0.1f, 0.1f, 0.1f, 0.2f}, true},   // around a point inside
      {{0.6f, 1.0f, -0.1f, 0.1f, 0.6f, 1.0f}, false},  // beyond the hypotenuse (edge axis)
      {{0.1f, 0.2f, 0.0f, 0.1f, 0.1f, 0.2f}, true},    // touching the plane from below
      {{0.1f, 0.2f, 0.01f, 0.1f, 0.1f, 0.2f}, false},  // just off the plane
      {{1.0f, 2.0f, -1, 1, -1, 1}, true},              // touching corner B
      {{1.01f, 2.0f, -1, 1, -1, 1}, false},            // box axis x
      {{-5, 5, -5, 5, -5, 5}, true},                   // box holds the triangle
  };
  for (const Case& k : cases) EXPECT_EQ(Triangle_OverlapsBoxRaw(a, b, c, k.box), k.overlaps);

  const Aabb box{0, 1, 0, 1, 0, 1};
  EXPECT_TRUE(Segment_OverlapsBox({-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, box));
  EXPECT_TRUE(Segment_OverlapsBox({-1, 1, 0.5f}, {2, 1, 0.5f}, box)) << "along a face";
  EXPECT_FALSE(Segment_OverlapsBox({-1, 1.01f, 0.5f}, {2, 1.01f, 0.5f}, box));
  EXPECT_FALSE(Segment_OverlapsBox({-1, 0, 1.5f}, {1.2f, 2.2f, 1.5f}, box));
  // Diagonal past a corner: only a cross axis separates it.
  EXPECT_FALSE(Segment_OverlapsBox({1.5f, -1.6f, 0.5f}, {-1.6f, 1.5f, 0.5f}, box));
  EXPECT_TRUE(Segment_OverlapsBox({1.5f, -1.4f, 0.5f}, {-1.4f, 1.5f, 0.5f}, box));
}

TEST_F(WorldCollisionTest, TriangleAgainstOrientedBox) {
  Load(WorldCollisionTestTriangle(0));
  // A box turned 45 degrees about y, centred beyond the hypotenuse.
  const float s = std::sqrt(0.5f);
  Matrix3 rot{{{s, 0, s}, {0, 1, 0}, {-s, 0, s}}};
  const Aabb local{-0.2f, 0.2f, -0.2f, 0.2f, -0.2f, 0.2f};
  EXPECT_TRUE(Triangle_OverlapsOrientedBox(0, local, {0.7f, 0, 0.3f}, rot));
  EXPECT_FALSE(Triangle_OverlapsOrientedBox(0, local, {0.2f, 0, 0.9f}, rot));
  EXPECT_FALSE(Triangle_OverlapsOrientedBox(0, local, {0.25f, 0, 0.6f}, rot));
  EXPECT_TRUE(Triangle_OverlapsOrientedBox(0, local, {0.25f, 0, 0.6f}, Matrix3_Identity()));
  EXPECT_TRUE(Triangle_OverlapsOrientedBox(0, local, {1000.25f, 0, 0.6f}, Matrix3_Identity()) == false);
  EXPECT_FALSE(Triangle_OverlapsOrientedBox(3, local, {0.7f, 0, 0.3f}, rot)) << "no such triangle";
}
