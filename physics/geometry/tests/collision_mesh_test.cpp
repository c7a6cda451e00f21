/*
 * Writes collision meshes to bytes from a description, loads them back, and checks ray hits,
 * flags, triangle output and the refusal of malformed streams. A test edits a CollisionMeshDesc,
 * Bytes turns it into a stream, LoadBytes reads that into a mesh the fixture keeps, and Cast
 * reduces a ray to one distance. Grids lie in the plane y = 0, so most rays run along y and their
 * expected distance is simply the height of the origin. The material flags lookup is shared by all
 * meshes, so it has to be cleared between tests.
 */
#include "physics/geometry/collision_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/math/matrix3.h"
#include "foundation/streams/memory_stream.h"
#include "physics/geometry/ray_query.h"
#include "tools/chunk_builder.h"
#include "tools/collision_mesh_writer.h"

// Loads a mesh from the writer's bytes; the mesh is owned by the fixture.
class CollisionMeshTest : public ::testing::Test {
 protected:
  // The lookup is not held by any mesh, so it would carry over into the next test if it were not
  // reset here.
  void TearDown() override {
    CollisionMesh_SetMaterialFlagsLookup(nullptr);
    for (CollisionMesh* m : meshes_) delete m;
  }
  static std::vector<uint8_t> Bytes(const CollisionMeshDesc& d) {
    ChunkBuilder b;
    CollisionMeshWriter_Write(b, d);
    return b.Take();
  }
  // Reads the bytes as one chunk body. The result comes back through ok, not as a null pointer, so
  // that tests can also inspect a mesh whose load was refused.
  CollisionMesh* LoadBytes(const std::vector<uint8_t>& bytes, bool* ok, uint32_t* version = nullptr) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    CollisionMesh* m = new CollisionMesh;
    // Stored before the load, so TearDown deletes the mesh whether or not the load succeeds.
    meshes_.push_back(m);
    *ok = CollisionMesh_Load(m, &s, version);
    return m;
  }
  CollisionMesh* Load(const CollisionMeshDesc& d) {
    bool ok = false;
    CollisionMesh* m = LoadBytes(Bytes(d), &ok);
    EXPECT_TRUE(ok);
    return m;
  }
  static RayQuery Ray(Vec3 origin, Vec3 direction, float maxDistance = 100.0f) {
    RayQuery q{};
    q.origin = origin;
    q.direction = Vec3_Normalized(direction);
    q.maxDistance = maxDistance;
    q.includeMask = -1;
    return q;
  }
  // The nearest hit of the ray, -1 for none.
  static float Cast(CollisionMesh* m, const RayQuery& q, RayHit* out = nullptr) {
    RayHit hit;
    RayHit_Reset(&hit, q);
    // Null position and rotation mean the mesh is not placed: the ray is already in mesh space.
    const bool any = m->RayCast(nullptr, nullptr, q, &hit);
    if (out) *out = hit;
    return any ? hit.distance : -1.0f;
  }
  // A 12 x 9 grid with bumpy heights; every fifth quad is a triangle.
  static CollisionMeshDesc Bumpy() {
    // The fixed seed gives the same mesh on each call. Vertices are flat x, y, z floats, so
    // starting at 1 and stepping by 3 changes heights only. The top 24 bits of the seed divided by
    // 2^24 lie in 0..1 (1 excluded), which scales to heights from -1 up to 1.
    CollisionMeshDesc d = CollisionMeshDesc_Grid(12, 9, 1.0f);
    uint32_t seed = 12345;
    for (size_t v = 1; v < d.vertices.size(); v += 3) {
      seed = seed * 1664525u + 1013904223u;
      d.vertices[v] = float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    }
    for (size_t q = 0; q < d.quads.size() / 4; q += 5) d.quads[4 * q + 3] = kCollisionMeshNoD;
    // Each quad gets its own material, 100 + q, so a hit's material tells which quad was struck
    // even after a load has reordered the quads.
    d.quadMaterials.resize(d.quads.size() / 4);
    for (size_t q = 0; q < d.quadMaterials.size(); ++q) d.quadMaterials[q] = uint32_t(100 + q);
    return d;
  }
  std::vector<CollisionMesh*> meshes_;
};

static uint32_t CollisionMeshTest_Flags(uint32_t material) { return material == 77 ? 0x20u : 0u; }

TEST_F(CollisionMeshTest, EdgeCasesOfRays) {
  // A flat grid is widened on y and hit from above and from below.
  CollisionMesh* flat = Load(CollisionMeshDesc_Grid(2, 2, 1.0f));
  EXPECT_FLOAT_EQ(flat->box.maxY, flat->box.minY + 0.001f);
  EXPECT_FLOAT_EQ(Cast(flat, Ray({0.5f, -3.0f, 0.5f}, {0, 1, 0})), 3.0f);
  EXPECT_FLOAT_EQ(Cast(flat, Ray({1.5f, 2.0f, 1.5f}, {0, -1, 0})), 2.0f);  // from behind
  EXPECT_EQ(Cast(flat, Ray({3.5f, -3.0f, 0.5f}, {0, 1, 0})), -1.0f);     // beside it
  EXPECT_EQ(Cast(flat, Ray({0.5f, -3.0f, 0.5f}, {0, 1, 0}, 2.5f)), -1.0f);  // too short

  // From inside the bounds: entry 0, the triangle still at its distance.
  CollisionMeshDesc box = CollisionMeshDesc_Grid(1, 1, 2.0f);
  // No quad uses this vertex. It only stretches the bounds down to y = -2, so the ray from y = -1
  // starts inside them and still has 1 to go to the grid.
  box.vertices.insert(box.vertices.end(), {0, -2, 0});
  CollisionMesh* inside = Load(box);
  EXPECT_FLOAT_EQ(Cast(inside, Ray({1.0f, -1.0f, 1.0f}, {0, 1, 0})), 1.0f);

  // A bent quad: the hit on CDA reports ABC's normal.
  CollisionMeshDesc bent;
  // A, B and C lie at y = 0 and D is pulled down to y = -1. The ray at x = 0.1, z = 0.8 is on D's
  // side of the diagonal AC, where the surface is at y = x - z = -0.7.
  bent.vertices = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, -1, 1};
  bent.quads = {0, 1, 2, 3};
  CollisionMesh* b = Load(bent);
  RayHit hit;
  ASSERT_GT(Cast(b, Ray({0.1f, -5.0f, 0.8f}, {0, 1, 0}), &hit), 0.0f);
  Vec3 n;
  CollisionMesh_QuadNormal(b, 0, &n);
  EXPECT_FLOAT_EQ(hit.normal.x, n.x);
  EXPECT_FLOAT_EQ(hit.normal.y, n.y);
  EXPECT_FLOAT_EQ(hit.normal.z, n.z);
  EXPECT_EQ(hit.partIndex, -1);
  EXPECT_EQ(hit.subObjectId, -1);

  // Placed with a position and a rotation (a quarter turn about z).
  const Matrix3 turn{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const Vec3 at{10, 0, 0};
  // The turn carries the grid's local x onto world y, so the grid spans y 0..2 and z 0..2 and the
  // ray at 0.5, 0.5 meets it after 10 - 5 = 5.
  RayQuery q = Ray({5.0f, 0.5f, 0.5f}, {1, 0, 0});  // the mesh lies in the plane x = 10
  RayHit placed;
  RayHit_Reset(&placed, q);
  ASSERT_TRUE(flat->RayCast(&at, &turn, q, &placed));
  EXPECT_FLOAT_EQ(placed.distance, 5.0f);
  EXPECT_NEAR(std::fabs(placed.normal.x), 1.0f, 1e-6f);
}

TEST_F(CollisionMeshTest, FlagsMaterialsAndExcludeMask) {
  CollisionMeshDesc d = CollisionMeshDesc_Grid(2, 1, 1.0f);
  d.defaultFlags = 0x2;
  d.defaultMaterial = 5;
  // Without per-quad arrays, each quad falls back to the default flags.
  CollisionMesh* plain = Load(d);
  EXPECT_EQ(CollisionMesh_QuadFlags(plain, 1), 0x2);
  RayQuery q = Ray({0.5f, -1.0f, 0.5f}, {0, 1, 0});
  q.excludeMask = 0x2;  // the default flags skip the whole mesh
  EXPECT_EQ(Cast(plain, q), -1.0f);

  d.defaultFlags = 0;
  d.quadFlags = {0x1, 0x8};
  d.quadMaterials = {77, 6};
  // Material 77 adds 0x20, so quad 0 ends up with 0x1 | 0x20 = 0x21, while material 6 adds nothing
  // to quad 1.
  CollisionMesh_SetMaterialFlagsLookup(&CollisionMeshTest_Flags);
  CollisionMesh* m = Load(d);
  EXPECT_EQ(CollisionMesh_QuadFlags(m, 0), 0x21);  // own flags OR the material's
  EXPECT_EQ(CollisionMesh_QuadFlags(m, 1), 0x8);
  RayHit hit;
  ASSERT_GT(Cast(m, Ray({1.5f, -1.0f, 0.5f}, {0, 1, 0}), &hit), 0.0f);
  EXPECT_EQ(hit.materialFlags, 0x8);
  EXPECT_EQ(hit.materialId, 6u);
  q.origin = Vec3{0.5f, -1.0f, 0.5f};
  q.excludeMask = 0x20;  // through the material's flag only
  EXPECT_EQ(Cast(m, q), -1.0f);
  q.excludeMask = 0;
  EXPECT_FLOAT_EQ(Cast(m, q), 1.0f);

  // Sphere-only and box-only rays stop at the shape's bounds.
  q.origin = Vec3{0.5f, -5.0f, 0.5f};
  // The grid is flat at y = 0 and the origin is at y = -5, so the box is entered at 5. A sphere
  // around the grid bulges below it and is reached sooner.
  q.flags = RayQueryFlags::BoxOnly;
  EXPECT_FLOAT_EQ(Cast(m, q), 5.0f);
  q.flags = RayQueryFlags::SphereOnly;
  EXPECT_LT(Cast(m, q), 5.0f);
}

TEST_F(CollisionMeshTest, TrianglesForThePhysics) {
  CollisionMeshDesc d = CollisionMeshDesc_Grid(3, 1, 1.0f);
  d.quads[4 * 1 + 3] = kCollisionMeshNoD;  // quad 1 is one triangle
  // Quad 0 gives two triangles, quad 1 gives one and quad 2 none, hence the count of 3 below.
  d.quadFlags = {0, 0, kCollisionMeshNoPhysics};
  CollisionMesh* m = Load(d);
  BoxTriangle tris[8];
  BoxTriangle* cursor = tris;
  const Vec3 at{0, 10, 0};
  EXPECT_EQ(m->GetTriangles(8, &cursor, at, nullptr), 3u);  // quad 2 stays out
  // The cursor moves past what was written, so several meshes can append to one array.
  EXPECT_EQ(cursor, tris + 3);
  EXPECT_FLOAT_EQ(tris[0].a.y, 10.0f);
  EXPECT_FLOAT_EQ(tris[1].a.x, tris[0].c.x);  // CDA starts at C
  EXPECT_FLOAT_EQ(tris[1].normal.y, tris[0].normal.y);
  EXPECT_FLOAT_EQ(std::fabs(tris[0].normal.y), 1.0f);
  // Room for one more: only the first triangle of the quad.
  cursor = tris;
  EXPECT_EQ(m->GetTriangles(1, &cursor, at, nullptr), 1u);
  EXPECT_EQ(m->GetTriangles(0, &cursor, at, nullptr), 0u);
}

TEST_F(CollisionMeshTest, BuiltAndStoredTreesGiveTheSameHits) {
  CollisionMeshDesc d = Bumpy();
  std::vector<CollisionMesh*> built;
  for (uint32_t v : {10u, 11u, 12u}) {
    // These versions go in without a stored tree, so the tree is built while loading.
    d.version = v;
    d.oldTreeNodes = v == 12 ? 5 : 0;
    built.push_back(Load(d));
  }
  // Version 13 carries the tree and the quads in leaf order as built.
  const CollisionMesh* src = built[0];
  CollisionMeshDesc s = d;
  s.version = 13;
  // Leaves name ranges of quads by position. The tree is therefore only valid together with the
  // quads and materials in the order of the mesh it was taken from.
  s.quads.assign(reinterpret_cast<const uint16_t*>(src->quads),
                 reinterpret_cast<const uint16_t*>(src->quads) + 4 * src->quadCount);
  s.quadMaterials.assign(src->quadMaterials, src->quadMaterials + src->quadCount);
  for (uint32_t j = 0; j < src->tree.nodeCount; ++j) {
    CollisionMeshTreeNode n;
    std::memcpy(n.rows, src->tree.nodes[j].rows, sizeof n.rows);
    std::memcpy(n.child, src->tree.nodes[j].child, sizeof n.child);
    s.treeNodes.push_back(n);
  }
  s.treeExtra = src->tree.extra;
  // With a single node the walk would have no inner levels to descend.
  ASSERT_GT(s.treeNodes.size(), 1u);
  built.push_back(Load(s));

  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  int hits = 0;
  for (int i = 0; i < 400; ++i) {
    // Braced initialisers are evaluated left to right, so the random numbers go to x, y and z in a
    // fixed order and a failing ray index can be reproduced. Targets lie within the grid's extent,
    // origins in a wider box around it.
    const Vec3 from{next() * 16 - 2, next() * 8 - 4, next() * 13 - 2};
    const Vec3 to{next() * 12, next() * 2 - 1, next() * 9};
    const RayQuery q = Ray(from, Vec3_Sub(to, from));
    // Brute force over every quad of the first mesh.
    float best = q.maxDistance;
    bool any = false;
    // The |= does not short-circuit, so each quad is tested, and best shrinks to the nearest hit
    // on the way.
    for (uint32_t k = 0; k < src->quadCount; ++k) any |= CollisionMesh_TestQuad(src, q.origin, q.direction, k, 0, &best);
    RayHit first;
    const float t0 = Cast(built[0], q, &first);
    // Compared exactly, not within a tolerance: the tree may only decide which quads are tested,
    // not change the distance.
    EXPECT_EQ(t0, any ? best : -1.0f) << i;
    for (size_t m = 1; m < built.size(); ++m) {
      RayHit other;
      EXPECT_EQ(Cast(built[m], q, &other), t0) << i << " mesh " << m;
      EXPECT_EQ(other.materialId, first.materialId) << i;
    }
    hits += any;
  }
  // Guards against a run in which nearly all rays miss and the comparisons above prove little.
  EXPECT_GT(hits, 100);
}

TEST_F(CollisionMeshTest, HostileStreamsAreRefused) {
  struct Case {
    const char* what;
    void (*edit)(CollisionMeshDesc*);
  };
  // Each edit spoils one thing in a valid version 13 mesh with two quads and six vertices. The
  // counts are chosen large enough to overflow: 0x40000000 vertices of 12 bytes make 3 * 2^32
  // bytes, which is 0 in 32 bits.
  const Case cases[] = {
      {"index A past the vertices", [](CollisionMeshDesc* d) { d->quads[0] = 9; }},
      {"index D past the vertices", [](CollisionMeshDesc* d) { d->quads[3] = 0xFFFE; }},
      {"vertex count past the data", [](CollisionMeshDesc* d) { d->vertexCountOverride = 0x40000000u; }},
      {"quad count past the data", [](CollisionMeshDesc* d) { d->quadCountOverride = 0x7FFFFFFFu; }},
      {"version 9", [](CollisionMeshDesc* d) { d->version = 9; }},
      {"version 14", [](CollisionMeshDesc* d) { d->version = 14; }},
      {"stored leaf past the quads",
       [](CollisionMeshDesc* d) {
         // The low 8 bits of a child word hold the leaf's quad count, the bits above them its
         // first quad. A count of 0 makes it an inner slot, and the upper bits then name a node.
         d->treeNodes[0].child[0] = 2u | (1u << 8);  // quads 1 and 2 of 2
       }},
      {"stored child past the nodes", [](CollisionMeshDesc* d) { d->treeNodes[0].child[1] = 5u << 8; }},
      {"stored child names its own node",
       [](CollisionMeshDesc* d) {
         // Copied before the root is edited, so node 1 starts with leaves only and its link to
         // itself is the sole loop.
         d->treeNodes.push_back(d->treeNodes[0]);
         d->treeNodes[1].child[1] = 1u << 8;
         d->treeNodes[0].child[1] = 1u << 8;
       }},
      {"stored node named twice",
       [](CollisionMeshDesc* d) {
         d->treeNodes.push_back(d->treeNodes[0]);
         d->treeNodes[0].child[0] = 1u << 8;
         d->treeNodes[0].child[1] = 1u << 8;
       }},
      {"stored tree too deep",
       [](CollisionMeshDesc* d) {
         // Taken by value before the loop, since the first pass edits node 0. Each pass links node
         // j to the node it then appends, which makes kCollisionMeshMaxTreeDepth + 1 links in one
         // chain.
         const CollisionMeshTreeNode plain = d->treeNodes[0];
         for (uint32_t j = 0; j <= kCollisionMeshMaxTreeDepth; ++j) {
           d->treeNodes[j].child[2] = (j + 1) << 8;
           d->treeNodes.push_back(plain);
         }
       }},
  };
  for (const Case& c : cases) {
    CollisionMeshDesc d = CollisionMeshDesc_Grid(2, 1, 1.0f);
    d.version = 13;
    CollisionMeshTreeNode root{};
    for (int k = 0; k < 4; ++k) {
      // Rows 0 to 2 are the minimum x, y, z and rows 3 to 5 the maximum, with one column per
      // child. Here that is x 0..2, y 0..1, z 0..1.
      root.rows[0][k] = root.rows[1][k] = root.rows[2][k] = 0.0f;
      root.rows[3][k] = 2.0f;
      root.rows[4][k] = root.rows[5][k] = 1.0f;
    }
    root.child[0] = 1u;              // quad 0
    root.child[1] = 1u | (1u << 8);  // quad 1
    d.treeNodes = {root};
    c.edit(&d);
    bool ok = true;
    uint32_t version = 0;
    CollisionMesh* m = LoadBytes(Bytes(d), &ok, &version);
    EXPECT_FALSE(ok) << c.what;
    // The version is reported even when it is the reason for the refusal.
    EXPECT_EQ(version, d.version) << c.what;
    EXPECT_EQ(m->quadCount, 0u) << c.what;
    EXPECT_EQ(m->tree.nodeCount, 0u) << c.what;
    // A refused mesh stays usable as an empty one: the ray misses.
    EXPECT_EQ(Cast(m, Ray({0.5f, -1.0f, 0.5f}, {0, 1, 0})), -1.0f) << c.what;
  }
  // The good stored tree of the table loads and hits.
  CollisionMeshDesc d = CollisionMeshDesc_Grid(2, 1, 1.0f);
  d.version = 13;
  CollisionMeshTreeNode root{};
  for (int k = 0; k < 4; ++k) {
    root.rows[3][k] = 2.0f;
    root.rows[4][k] = root.rows[5][k] = 1.0f;
  }
  // One leaf with two quads starting at quad 0. The other words stay 0, which marks an empty slot,
  // and the ray at x = 1.5 needs the leaf's second quad.
  root.child[0] = 2u;
  d.treeNodes = {root};
  EXPECT_FLOAT_EQ(Cast(Load(d), Ray({1.5f, -1.0f, 0.5f}, {0, 1, 0})), 1.0f);

  // Every truncation of every version is refused without harm.
  CollisionMeshDesc full = Bumpy();
  full.quadFlags.assign(full.quads.size() / 4, 0);
  // The optional parts are switched on so that cuts fall inside them too.
  full.skippedWords = full.extraWords = true;
  for (uint32_t v : {11u, 12u}) {
    full.version = v;
    const std::vector<uint8_t> bytes = Bytes(full);
    // A step of 7 shares no factor with 4, so the cuts fall at each offset within a 4-byte word.
    // The first cut leaves an empty stream.
    for (size_t n = 0; n < bytes.size(); n += 7) {
      bool ok = true;
      CollisionMesh* m = LoadBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n), &ok);
      EXPECT_FALSE(ok) << v << " cut at " << n;
      EXPECT_EQ(m->quadCount, 0u);
    }
    bool ok = false;
    // The uncut bytes have to load, which shows that the refusals above come from the cut alone.
    LoadBytes(bytes, &ok);
    EXPECT_TRUE(ok) << v;
  }
}
