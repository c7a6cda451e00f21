// The instanced scenery on writer-made "INST" chunks: the three versions,
// every refused index and count (the old scenery stays), full lists, the
// draw distance, sway and pushers, rays against a brute-force loop, decal
// groups and the same lists with 1, 2 and 8 workers.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/task_system.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/space_free.h"
#include "platform/thread.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/instances/half.h"
#include "render/scene/instances/instances.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "tools/instances_writer.h"

namespace {

// Enters the body by hand with its full size because no chunk header precedes it. The version
// travels as an argument, so a test can pair a body with whatever version it likes.
bool Read(const std::vector<uint8_t>& body, uint32_t version) {
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  return Instances_ReadChunk(&s, version);
}

// Takes the writer by value, so the caller's copy stays as it was and can be loaded again, as the
// sway test does for each row. The version is copied out before the body is made.
bool Load(InstancesWriter w) {
  const uint32_t v = w.version;
  return Read(InstancesWriter_Body(w), v);
}

InstancesWriterInstance At(float x, float y, float z, uint32_t type = 0) {
  InstancesWriterInstance i;
  i.position[0] = x, i.position[1] = y, i.position[2] = z;
  i.type = type;
  return i;
}

// A single unit quad facing up (y) at height 0 in the instance's frame.
InstancesWriterCollision Quad(uint16_t flags = 0) {
  // Corners are flat x, y, z triples. The index order 0, 3, 2, 1 sets the facing: edge 0 to 3 is
  // (0, 0, 2), edge 0 to 2 is (2, 0, 2), and their cross product (0, 4, 0) points up. The fourth
  // index makes the face a quad; 0x77 is the material id that the back-face test expects in a hit.
  InstancesWriterCollision c;
  c.vertices = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1};
  c.triangles = {{0, 3, 2, 1, 0x77u, flags}};
  return c;
}

// The scenery is module state and not a member here, so each test starts from a fresh init and
// ends with a shutdown. The detail switch is turned on at the start because a test may leave it
// off.
class InstancesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Instances_Init();
    Instances_SetDetailSwitch(true);
  }
  void TearDown() override {
    Instances_Shutdown();
    ShadowCasters_Reset();  // the sun shadow state is the module's, not the test's
  }
  // Culling has a begin half and a finish half; the lists and sway offsets are read after both
  // have run.
  static void Frame(const InstancesView& v) {
    Instances_BeginFrameWith(v);
    Instances_FinishCulling();
  }
  // Copies the entries, so a result outlives the next frame's rebuild. A null list becomes an
  // empty vector. An entry holds the instance index in its upper 32 bits and the distance key,
  // distance times 128, in the lower 32.
  static std::vector<uint64_t> List(uint32_t type, uint32_t list = 0) {
    uint32_t n = 0;
    const uint64_t* e = Instances_List(type, list, &n);
    return e ? std::vector<uint64_t>(e, e + n) : std::vector<uint64_t>{};
  }
};

// Truncation is why 65535 gives 0x7BFF, the largest finite half, where rounding to nearest would
// give infinity. The tiny negative rows fix the sign rule: -1.5 x 2^-25 becomes minus zero
// (0x8000), while the smaller -2^-26 becomes plain zero.
TEST(HalfTest, ConversionsTruncateAndKeepSpecialValues) {
  struct Row {
    float in;
    uint16_t out;
  } rows[] = {
      {1.0f, 0x3C00}, {-2.0f, 0xC000}, {0.5f, 0x3800}, {65504.0f, 0x7BFF}, {65535.0f, 0x7BFF},
      {1e6f, 0x7C00}, {-1e6f, 0xFC00}, {std::ldexp(1.0f, -24), 0x0001}, {std::ldexp(1.0f, -26), 0x0000},
      {-std::ldexp(1.0f, -26), 0x0000}, {-std::ldexp(1.5f, -25), 0x8000},
      {1.0f + std::ldexp(1.0f, -11), 0x3C00},  // truncated, not rounded up
  };
  for (const Row& r : rows) EXPECT_EQ(Half_FromFloat(r.in), r.out) << r.in;
  // NaN compares unequal to itself, so it is tested by kind and not by a row in the table.
  EXPECT_TRUE(std::isnan(Half_ToFloat(Half_FromFloat(std::nanf("")))));
  // Each half value is exactly representable as a float, so the round trip must give back the same
  // bits. The list takes in the smallest and largest subnormals, 0x0001 and 0x03FF, and the
  // largest finite value, 0x7BFF.
  for (uint32_t h : {0x0001u, 0x03FFu, 0x3C00u, 0x7BFFu, 0xC000u}) EXPECT_EQ(Half_FromFloat(Half_ToFloat(uint16_t(h))), h);
  EXPECT_EQ(Half_Negate(0x3C00), 0xBC00);
}

TEST_F(InstancesTest, VersionsReadTheirSetsAndCollision) {
  struct Row {
    uint32_t version;
    uint32_t activeWithDetailOff;
    bool collision;
  } rows[] = {{0, 0, false}, {1, 0, true}, {2, 1, true}};
  // The same writer content is stored under each version. Version 0 gives no collision although a
  // quad was supplied, and turning detail off selects set 1 in version 2 alone.
  for (const Row& r : rows) {
    InstancesWriter w;
    w.version = r.version;
    w.types = {{}};
    w.collision = {Quad()};
    w.sets[0].instances = {At(0, 0, 5), At(3, 0, 5), At(6, 0, 5)};
    w.sets[1].instances = {At(0, 0, 5)};
    Instances_SetDetailSwitch(true);
    ASSERT_TRUE(Load(w)) << r.version;
    // Three is the size of set 0; set 1 holds one instance, so the count also shows which set is
    // active.
    EXPECT_EQ(Instances_InstanceCount(), 3u);
    // The detail switch picks the set when the shadow culling begins; one
    // set stays active whatever it says.
    Instances_SetDetailSwitch(false);
    Instances_BeginShadowCulling(InstancesView{});
    EXPECT_EQ(Instances_ActiveSet(), r.activeWithDetailOff) << r.version;
    Instances_SetDetailSwitch(true);
    Instances_BeginShadowCulling(InstancesView{});
    EXPECT_EQ(Instances_ActiveSet(), 0u);
    // In a frame the shadow frame handler feeds the graphics settings' switch.
    GraphicsOptions_Get()->detailObjects = false;
    // The changed option reaches the scenery through this call, so it has to come before the
    // shadow culling begins. The same order is needed below, after the options are reset.
    ShadowCascades_Begin();
    Instances_BeginShadowCulling(InstancesView{});
    EXPECT_EQ(Instances_ActiveSet(), r.activeWithDetailOff) << r.version;
    GraphicsOptions_Reset();
    ShadowCascades_Begin();
    Instances_BeginShadowCulling(InstancesView{});
    EXPECT_EQ(Instances_ActiveSet(), 0u);
    // Starts five units above the instance at (0, 0, 5) and points straight down, so a loaded quad
    // is met at distance 5, well inside the limit of 50.
    RayQuery q{};
    q.origin = Vec3{0, 5, 5};
    q.direction = Vec3{0, -1, 0};
    q.maxDistance = 50.0f;
    q.includeMask = -1;
    RayHit hit;
    RayHit_Reset(&hit, q);
    EXPECT_EQ(Instances_RayCastScenery(q, &hit), r.collision) << r.version;
  }
}

TEST_F(InstancesTest, BadChunksAreRefusedWholeAndTheOldSceneryStays) {
  InstancesWriter good;
  good.types = {{}};
  // Two instances here against three in each spoiled chunk: a count that is still 2 after a
  // refusal proves that the new data did not replace the old.
  good.sets[0].instances = {At(0, 0, 5), At(2, 0, 5)};
  ASSERT_TRUE(Load(good));
  // Each row breaks one thing in a chunk that is otherwise valid. A tree's child word holds a
  // count in its low byte and an index above it: (7 << 8) | 1 is a leaf of one instance starting
  // at 7, where the set has only 0 to 2. With a zero low byte, 9 << 8 names node 9. Vertex index 4
  // is the first one past the quad's four.
  struct Row {
    const char* what;
    void (*spoil)(InstancesWriter*);
  } rows[] = {
      {"type index", [](InstancesWriter* w) { w->sets[1].instances[0].type = 5; }},
      {"part range", [](InstancesWriter* w) { w->types[0].partCount = 2; }},
      {"tree leaf past the set", [](InstancesWriter* w) { w->sets[0].tree[0].child[1] = (7u << 8) | 1; }},
      {"instance listed twice", [](InstancesWriter* w) { w->sets[0].tree[0].child[1] = w->sets[0].tree[0].child[0]; }},
      {"tree child node past the tree", [](InstancesWriter* w) { w->sets[0].tree[0].child[2] = 9u << 8; }},
      {"triangle vertex", [](InstancesWriter* w) { w->collision[0].triangles[0].b = 4; }},
      {"quad fourth vertex", [](InstancesWriter* w) { w->collision[0].triangles[0].d = 9; }},
      {"collision leaf", [](InstancesWriter* w) { w->collision[0].tree[0].child[0] = (1u << 8) | 1; }},
      {"instance count past the bytes", [](InstancesWriter* w) { w->storedFirstCount = 1000000; }},
      {"version", [](InstancesWriter* w) { w->version = 3; }},
  };
  for (const Row& r : rows) {
    InstancesWriter w;
    w.types = {{}};
    w.partMaterials = {1};
    w.types[0].partCount = 1;
    w.collision = {Quad()};
    w.sets[0].instances = {At(0, 0, 5), At(1, 0, 5), At(2, 0, 5)};
    w.sets[1].instances = {At(0, 0, 5)};
    // The trees are built before the spoiling because several rows overwrite child words, which
    // have to exist by then.
    InstancesWriter_BuildTrees(&w);
    r.spoil(&w);
    // Read after the spoiling, since the version row changes this very field.
    const uint32_t v = w.version;
    EXPECT_FALSE(Read(InstancesWriter_Body(w), v)) << r.what;
    EXPECT_EQ(Instances_InstanceCount(), 2u) << r.what;
  }
  // A body cut anywhere is refused too.
  good.version = 2;
  const std::vector<uint8_t> body = InstancesWriter_Body(good);
  // Cuts run from the empty body upwards in steps of 7 and stay below the full size, so the
  // complete, valid body is not among them.
  for (size_t cut = 0; cut < body.size(); cut += 7) {
    EXPECT_FALSE(Read(std::vector<uint8_t>(body.begin(), body.begin() + cut), 2)) << cut;
    EXPECT_EQ(Instances_InstanceCount(), 2u);
  }
}

TEST_F(InstancesTest, ListsKeepTheirCapacityAndTheDrawDistanceEdge) {
  InstancesWriter w;
  // In each type the first number is the list capacity and the fifth the draw distance. Type 0 has
  // room for 2 of its 5 instances, which leaves 3 dropped; type 1 has room to spare, so distance
  // alone decides there.
  w.types = {{2, 0, 0, 0, 100.0f, 1.0f}, {8, 0, 0, 0, 10.0f, 1.0f}};
  for (int i = 0; i < 5; ++i) w.sets[0].instances.push_back(At(float(i), 0, 5));
  w.sets[0].instances.push_back(At(0, 0, 10.0f, 1));   // exactly at the draw distance
  w.sets[0].instances.push_back(At(0, 0, 10.01f, 1));  // a little beyond
  ASSERT_TRUE(Load(w));
  InstancesView v;
  Frame(v);
  EXPECT_EQ(List(0).size(), 2u);
  EXPECT_EQ(Instances_DroppedCount(), 3u);
  const std::vector<uint64_t> far = List(1);
  ASSERT_EQ(far.size(), 1u);
  // Instance 5 is the one exactly at 10, so the limit is inclusive. Its key is 10 x 128 = 1280.
  EXPECT_EQ(far[0] >> 32, 5u);
  EXPECT_EQ(int32_t(uint32_t(far[0])), 1280);
  // The lists are sorted near to far; the distance scale counts.
  v.lodScale = 0.5f;
  // A scale of 0.5 brings the instance at 10.01 well inside the limit of 10, so both of type 1 are
  // listed.
  Frame(v);
  EXPECT_EQ(List(1).size(), 2u);
  // A capacity past what could ever be listed reserves nothing beyond the
  // type's instances.
  InstancesWriter huge;
  // Taken literally, this capacity would ask for about 32 GiB of 8-byte entries per list, and the
  // two capacities added in 32 bits would wrap.
  huge.types = {{0xFFFFFFFFu, 0, 0, 0, 100.0f, 1.0f}, {0xFFFFFFFFu, 0, 0, 0, 100.0f, 1.0f}};
  // A position of NaN or past the key's range is never listed.
  huge.sets[0].instances = {At(0, 0, 3), At(0, 0, 4, 1), At(0, 0, 2), At(std::nanf(""), 0, 0), At(3e38f, 0, 0)};
  ASSERT_TRUE(Load(huge));
  Frame(InstancesView{});
  const std::vector<uint64_t> near = List(0);
  ASSERT_EQ(near.size(), 2u);
  // Instance 2 at distance 2 comes before instance 0 at distance 3, so the order follows the key
  // and not the index. Instance 1 belongs to the other type.
  EXPECT_EQ(near[0] >> 32, 2u);
  EXPECT_EQ(near[1] >> 32, 0u);
  // Entries left out for an unusable position do not count as dropped; that number is for full
  // lists.
  EXPECT_EQ(Instances_DroppedCount(), 0u);
}

TEST_F(InstancesTest, SwayStopsBeyondFortyMetresAndPushersReachOnePointTwo) {
  InstancesWriter w;
  w.types = {{8, 0, 0, kSceneryTypeSways, 200.0f, 1.0f}};
  w.sets[0].instances = {At(0, 0, 39.0f), At(0, 0, 41.0f)};
  ASSERT_TRUE(Load(w));
  InstancesView v;
  v.frameTime = 0.1f;
  // Each pusher stands 0.6 in front of its instance (39 - 38.4 and 41 - 40.4), so both would be
  // pushed equally and only the distance from the view tells them apart.
  Instances_AddPusher(Vec3{0, 0, 38.4f}, 1.0f);
  Instances_AddPusher(Vec3{0, 0, 40.4f}, 1.0f);
  Frame(v);
  EXPECT_GT(Vec3_Length(Instances_SwayOffset(0)), 0.0f);
  EXPECT_EQ(Vec3_Length(Instances_SwayOffset(1)), 0.0f);
  Instances_Draw();  // clears the pushers
  // From rest with stiffness 1 and dt 0.1 the offset is 0.01 x the force.
  struct Row {
    float distance;
    float offset;
  } rows[] = {{1.2f, 0.0f}, {0.6f, 0.05f}};
  // At 1.2 the push has faded to nothing. At 0.6 an offset of 0.05 means a force of 5, from 0.01 x
  // 5.
  for (const Row& r : rows) {
    // Loading again puts the instance back at rest, which the expected offsets rely on; otherwise
    // the first row's motion would carry into the second.
    ASSERT_TRUE(Load(w));
    Instances_AddPusher(Vec3{0, 0, 39.0f - r.distance}, 1.0f);
    Instances_AnimateSway(0, 0.1f);
    // The pusher sits at a smaller z and the same x, so the instance moves towards +z and x stays
    // exactly zero.
    const Vec3 o = Instances_SwayOffset(0);
    EXPECT_NEAR(o.z, r.offset, 1e-5f) << r.distance;
    EXPECT_EQ(o.x, 0.0f);
    Instances_Draw();
  }
  // The sway rotation turns the up axis (-y of the matrix) towards +z.
  const SceneryInstance* in = Instances_Get(0);
  // Reads the state left by the last row, the one with a push. If the rows were swapped, the sway
  // stored in the fourth column would be zero here.
  EXPECT_GT(std::fabs(Half_ToFloat(in->rows[0][3])), 0.0f);
}

TEST_F(InstancesTest, RaysMatchABruteForceLoopOverInstancesAndTriangles) {
  InstancesWriter w;
  w.types = {{64, 0, 0, 0, 500.0f, 1.0f}};
  InstancesWriterCollision c;
  uint32_t seed = 12345;
  // A linear congruential generator that wraps modulo 2^32. The top 24 bits divided by 2^24 give a
  // value from 0 up to but not including 1, exact in a float. From seed 12345 the first state is
  // 87628868, which gives about 0.0204.
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  for (int i = 0; i < 12; ++i) c.vertices.insert(c.vertices.end(), {rnd() * 4 - 2, rnd() * 4 - 2, rnd() * 4 - 2});
  // Neighbouring triangles share a vertex, and the modulo brings the last one round: t = 5 uses
  // 10, 11 and 0. The fourth index 0xFFFF marks a plain triangle with no second half.
  for (uint16_t t = 0; t < 6; ++t) c.triangles.push_back({uint16_t(t * 2), uint16_t(t * 2 + 1), uint16_t((t * 2 + 2) % 12), 0xFFFF, t, 0});
  w.collision = {c};
  for (int i = 0; i < 40; ++i) {
    InstancesWriterInstance in = At(rnd() * 40 - 20, rnd() * 40 - 20, rnd() * 40 - 20);
    const float a = rnd() * 6.28f, s = 0.5f + rnd();
    // A turn about y by a with uniform scale s between 0.5 and 1.5.
    const float m[9] = {std::cos(a) * s, 0, std::sin(a) * s, 0, s, 0, -std::sin(a) * s, 0, std::cos(a) * s};
    std::memcpy(in.matrix, m, sizeof m);
    // Vertices lie within 2 on each axis, so at most 2 x sqrt(3), about 3.46, from the origin
    // before scaling. A radius of 4 x s therefore encloses the whole mesh; a smaller one could
    // cull instances that the brute-force loop still hits.
    in.radius = 4.0f * s;
    w.sets[0].instances.push_back(in);
  }
  ASSERT_TRUE(Load(w));
  // Builds positions from the stored half-precision rows and not from the writer's floats, so the
  // reference loop sees the same rounded matrices as the loaded scenery.
  auto world = [](const SceneryInstance& in, const Vec3& v) {
    Vec3 r{in.position[0], in.position[1], in.position[2]};
    for (int k = 0; k < 3; ++k) {
      const float add = Half_ToFloat(in.rows[k][0]) * v.x + Half_ToFloat(in.rows[k][1]) * v.y + Half_ToFloat(in.rows[k][2]) * v.z;
      (&r.x)[k] += add;
    }
    return r;
  };
  int hits = 0;
  for (int ray = 0; ray < 300; ++ray) {
    RayQuery q{};
    q.origin = Vec3{rnd() * 60 - 30, rnd() * 60 - 30, rnd() * 60 - 30};
    // Most rays aim near an instance, so that they hit something.
    const SceneryInstance* aim = Instances_Get(uint32_t(rnd() * 39.9f));
    // Aims within one unit of the instance's position on each axis; 39.9 keeps the chosen index
    // within 0 to 39.
    const Vec3 target{aim->position[0] + rnd() * 2 - 1, aim->position[1] + rnd() * 2 - 1, aim->position[2] + rnd() * 2 - 1};
    q.direction = Vec3_Normalized(Vec3_Sub(target, q.origin));
    q.maxDistance = 80.0f;
    q.includeMask = -1;
    q.flags = (ray % 2) ? uint32_t(RayQueryFlags::DoubleSided) : 0u;
    // Starts at the ray's limit, and the loop accepts only smaller distances, so an unchanged
    // value means that nothing was hit.
    float best = q.maxDistance;
    for (uint32_t i = 0; i < Instances_InstanceCount(); ++i) {
      for (const InstancesWriterTriangle& t : c.triangles) {
        auto vert = [&](uint16_t k) { return world(*Instances_Get(i), Vec3{c.vertices[k * 3], c.vertices[k * 3 + 1], c.vertices[k * 3 + 2]}); };
        bool front = false;
        float d = 0;
        if (Triangle_RayIntersect(q.origin, q.direction, vert(t.a), vert(t.b), vert(t.c), &front, &d) && d >= 0 &&
            d < best && (front || q.flags))
          best = d;
      }
    }
    RayHit hit;
    RayHit_Reset(&hit, q);
    const bool found = Instances_RayCastScenery(q, &hit);
    EXPECT_EQ(found, best < q.maxDistance) << ray;
    if (found) {
      EXPECT_NEAR(hit.distance, best, 1e-3f) << ray;
    }
    hits += found ? 1 : 0;
  }
  // Keeps the comparison from passing on misses alone: more than a fifth of the 300 rays must hit.
  EXPECT_GT(hits, 60);
}

TEST_F(InstancesTest, BackFacesCountWhenDoubleSidedOrAsked) {
  struct Row {
    uint16_t triangleFlags;
    uint32_t queryFlags;
    bool hit;
  } rows[] = {{0, 0, false}, {kSceneryTriangleDoubleSided, 0, true}, {0, RayQueryFlags::DoubleSided, true}};
  for (const Row& r : rows) {
    InstancesWriter w;
    w.types = {{}};
    w.collision = {Quad(r.triangleFlags)};
    w.sets[0].instances = {At(0, 0, 0)};
    ASSERT_TRUE(Load(w));
    RayQuery q{};
    // x and z differ so that the ray misses the diagonal x = z, where the quad's two triangles
    // meet, and lands inside one of them.
    q.origin = Vec3{0.2f, -3, 0.3f};  // from below: the quad faces up
    q.direction = Vec3{0, 1, 0};
    q.maxDistance = 10.0f;
    q.includeMask = -1;
    q.flags = r.queryFlags;
    RayHit hit;
    RayHit_Reset(&hit, q);
    EXPECT_EQ(Instances_RayCastScenery(q, &hit), r.hit) << r.triangleFlags << " " << r.queryFlags;
    if (r.hit) {
      EXPECT_NEAR(hit.distance, 3.0f, 1e-5f);
      EXPECT_EQ(hit.materialId, 0x77u);
      // A back-face hit still reports the quad's own upward normal unless the caller asks for one
      // that faces the ray.
      EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
      // Asked for a normal facing the ray, the back face's turns round.
      RayHit_Reset(&hit, q);
      hit.normalFacesRay = 1;
      ASSERT_TRUE(Instances_RayCastScenery(q, &hit));
      EXPECT_NEAR(hit.normal.y, -1.0f, 1e-5f);
    }
    // Masks: an include mask sharing no bit, or an exclude bit, skip it.
    q.flags = RayQueryFlags::DoubleSided;
    // The query is double-sided at this point, so facing cannot be the cause of the miss; the mask
    // has to be.
    q.includeMask = 4;
    RayHit_Reset(&hit, q);
    EXPECT_FALSE(Instances_RayCastScenery(q, &hit));
  }
}

TEST_F(InstancesTest, DecalGroupsShareAnInstanceAndReplaceByRing) {
  InstancesWriter w;
  w.types = {{}};
  w.collision = {Quad()};
  for (int i = 0; i < 17; ++i) w.sets[0].instances.push_back(At(float(i) * 3, 0, 0));
  ASSERT_TRUE(Load(w));
  // A decal fades in over 1, begins to fade out at age 10 and takes 2 to vanish. With start 16
  // that gives half alpha at 16.5 and at 27, and death after 28.
  const InstanceDecalDefinition def{10.0f, 1.0f, 2.0f, 1, 1, 1};
  InstanceDecals_SetDefinitions(&def, 1);
  for (int k = 0; k < 17; ++k) {
    InstanceDecals_SetRequest(InstanceDecalRequest{}, float(k));
    Instances_AddDecal(0);
  }
  const InstanceDecalGroup* g0 = InstanceDecals_Group(0);
  EXPECT_EQ(g0->instance, 0);
  // The count stops at 16 although 17 decals were added, all to the one group that instance 0
  // owns.
  EXPECT_EQ(g0->count, 16u);
  EXPECT_EQ(InstanceDecals_Record(0, 0)->start, 16.0f);  // the 17th took the oldest slot
  // An instance of -1 marks a group not yet in use, which shows that the overflow above did not
  // open a second one.
  EXPECT_EQ(InstanceDecals_Group(1)->instance, -1);
  // No new request is set here, so these decals all reuse the last one and its start of 16.
  // Instances 1 to 15 take groups 1 to 15, and instance 16 needs the one after.
  for (uint32_t i = 1; i < 17; ++i) Instances_AddDecal(i);
  EXPECT_EQ(InstanceDecals_Group(0)->instance, 16);  // the ring came round to group 0
  EXPECT_EQ(InstanceDecals_Group(1)->instance, 1);
  // Fade in, live, fade out, dead.
  InstanceDecals_Update(16.5f);
  EXPECT_NEAR(InstanceDecals_Record(1, 0)->alpha, 0.5f, 1e-5f);
  InstanceDecals_Update(27.0f);
  EXPECT_NEAR(InstanceDecals_Record(1, 0)->alpha, 0.5f, 1e-5f);
  InstanceDecals_Update(28.5f);
  EXPECT_EQ(InstanceDecals_Group(1)->live[0], 0);
}

TEST_F(InstancesTest, TexturePrioritiesFollowDistanceAndFacing) {
  InstancesWriter w;
  w.types = {{8, 1, 0, 0, 100.0f, 1.0f}, {8, 1, 1, 0, 100.0f, 1.0f}, {8, 1, 2, 0, 100.0f, 1.0f}};
  w.partMaterials = {10, 11, 12};
  // One instance per type: ahead at 15, behind at 15, and at the view itself. Ahead gives 2 x 0.75
  // x 10000 = 15000, behind gives 0, and zero distance gives the full 20000.
  w.sets[0].instances = {At(0, 0, 15, 0), At(0, 0, -15, 1), At(0, 0, 0, 2)};
  ASSERT_TRUE(Load(w));
  Frame(InstancesView{});
  EXPECT_NEAR(Instances_TypePriority(0), 2.0f * 0.75f * 10000.0f, 1.0f);
  EXPECT_NEAR(Instances_TypePriority(1), 0.0f, 1e-3f);
  EXPECT_EQ(Instances_TypePriority(2), 20000.0f);
  // Static so that the lambda below can reach it without a capture and still convert to a plain
  // function pointer. It outlives the test, hence the clear.
  static std::vector<uint32_t> asked;
  asked.clear();
  // Packs material and priority into one number; priorities here stay at or below 20000, so they
  // cannot spill into the material's digits. Material 11, with priority 0, must not be asked for
  // at all.
  Instances_SetTextureRequester([](uint32_t material, uint32_t priority, bool) { asked.push_back(material * 100000 + priority); });
  Instances_RequestTextures();
  Instances_SetTextureRequester(nullptr);
  EXPECT_EQ(asked, (std::vector<uint32_t>{10 * 100000 + 15000, 12 * 100000 + 20000}));
}

// ---- the same results on 1, 2 and 8 workers.

struct FrameResult {
  std::vector<std::vector<uint64_t>> lists;
  std::vector<float> priorities;
  std::vector<float> nears;
  std::vector<uint8_t> masks;
  // Floats are compared exactly, with no tolerance: how the work is divided must not change even
  // the last bit of a sum.
  bool operator==(const FrameResult& o) const {
    return lists == o.lists && priorities == o.priorities && nears == o.nears && masks == o.masks;
  }
};

// One frame's lists on `workers` workers over `count` instances; the jobs
// the frame posted to the workers in *posted.
FrameResult RunOnWorkers(uint32_t workers, int count = 3000, uint64_t* posted = nullptr) {
  // The thread count is replaced while the task system is down, so that the init which follows
  // picks it up. The count includes the calling thread, hence workers + 1.
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(workers + 1);
  TaskSystem_Init();
  Instances_Init();
  InstancesWriter w;
  // Capacities of 4000 exceed the 3000 instances, so nothing is dropped and the lists can be
  // compared whole.
  w.types = {{4000, 0, 0, kSceneryTypeSways, 60.0f, 1.0f}, {4000, 0, 0, 0, 90.0f, 1.0f}};
  for (int i = 0; i < count; ++i) {
    // Lays the instances out as a grid, with the types alternating. For i = 2999, x = 59 x 2 - 60
    // = 58, y = 49 % 5 = 4 and z = 9 x 8 - 20 = 52.
    InstancesWriterInstance in = At(float(i % 60) * 2 - 60, float((i / 60) % 5), float(i / 300) * 8 - 20, i % 2);
    in.radius = 0.3f;
    w.sets[0].instances.push_back(in);
  }
  Load(w);
  std::vector<ShadowCasterItem> items;
  for (int i = 0; i < 200; ++i) {
    const float x = float(i % 20) * 10 - 100, z = float(i / 20) * 10 - 30;
    items.push_back({Aabb{x, x + 2, 0, 3, z, z + 2}, uint32_t(i % 7 == 0), 0});
  }
  ShadowView view;
  view.position = Vec3{0, 2, 0};
  view.tanX = view.tanY = 1.0f;
  ShadowLight_SetDirection(Vec3{0.3f, -1, 0.5f}, 1.0f, 1.0f, 200.0f);
  // The cascade masks are read back from this same array further down, so it must stay alive and
  // must not be resized until the cascades have finished.
  ShadowCasters_SetEnvironmentItems(items.data(), uint32_t(items.size()));
  ShadowCascades_BeginWith(view);
  InstancesView iv;
  iv.position = view.position;
  iv.frameTime = 0.03f;
  Instances_AddPusher(Vec3{0, 2, 3}, 2.0f);
  // The counter is a running total; taking the difference around the two culling calls leaves out
  // jobs from the setup above.
  const uint64_t jobsBefore = TaskSystem_Counters().jobs;
  Instances_BeginFrameWith(iv);
  Instances_FinishCulling();
  if (posted) *posted = TaskSystem_Counters().jobs - jobsBefore;
  // The cascades began before the scenery's culling and are closed after it, so their near values
  // and the casters' masks are read only from here on.
  ShadowCascades_Finish();
  FrameResult r;
  for (uint32_t t = 0; t < 2; ++t) {
    for (uint32_t l = 0; l < kInstanceListCount; ++l) {
      uint32_t n = 0;
      const uint64_t* e = Instances_List(t, l, &n);
      r.lists.emplace_back(e, e + n);
    }
    r.priorities.push_back(Instances_TypePriority(t));
  }
  for (uint32_t i = 0; i < uint32_t(count); ++i) {
    const Vec3 o = Instances_SwayOffset(i);
    // Sway offsets are appended to the priorities, so the equality check covers them without a
    // field of their own.
    r.priorities.insert(r.priorities.end(), {o.x, o.y, o.z});
  }
  for (uint32_t j = 0; j < kShadowCascadeCount; ++j) r.nears.push_back(ShadowCascades_Get(j)->nearValue);
  for (const ShadowCasterItem& it : items) r.masks.push_back(it.cascadeMask);
  // The casters are this frame's: the sun and the items go with it.
  ShadowCasters_SetEnvironmentItems(nullptr, 0);
  ShadowCasters_Reset();
  Instances_Shutdown();
  // The later tests run their jobs inline again.
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(1);
  TaskSystem_Init();
  PlatThread_OverrideHardwareThreads(0);
  return r;
}

// Uses no fixture, because each run does its own init and shutdown under its own worker count.
TEST(InstancesWorkersTest, ListsMasksNearBoundsAndPrioritiesMatchOnOneTwoAndEightWorkers) {
  const FrameResult one = RunOnWorkers(1);
  size_t listed = 0;
  for (const auto& l : one.lists) listed += l.size();
  // Without a minimum, runs that all listed nothing would compare equal and pass.
  EXPECT_GT(listed, 1000u);
  EXPECT_LT(one.nears[0], 1e29f);
  EXPECT_TRUE(one == RunOnWorkers(2));
  uint64_t posted = 0;
  EXPECT_TRUE(one == RunOnWorkers(8, 3000, &posted));
  EXPECT_GE(posted, 1u);  // the gather, then its loops of several chunks
  // Forty instances sit in a few leaves: the gather and its one-chunk loops
  // run where they are submitted, with the lists one worker makes.
  const FrameResult few = RunOnWorkers(1, 40);
  EXPECT_TRUE(few == RunOnWorkers(8, 40, &posted));
  EXPECT_EQ(posted, 0u);
  EXPECT_FALSE(std::all_of(few.lists.begin(), few.lists.end(), [](const auto& l) { return l.empty(); }));
}

}  // namespace
