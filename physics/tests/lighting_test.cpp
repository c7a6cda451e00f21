#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "physics/lighting/ambient_probes.h"
#include "physics/lighting/lighting.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

// ---- ambient probes ------------------------------------------------------------------

// Builds an implicit k-d tree in heap order over the points (node 0 unused),
// the split axis cycling with the depth and stored in y's low bits.
class LightingProbeTreeBuilder {
 public:
  explicit LightingProbeTreeBuilder(std::vector<AmbientProbe> points) : points_(std::move(points)) {
    nodes.resize(points_.size() + 1);
    std::memset(nodes.data(), 0, sizeof(AmbientProbe));
    Place(1, 0, uint32_t(points_.size()), 0);
  }
  std::vector<AmbientProbe> nodes;

 private:
  uint32_t Size(uint32_t k) const {
    const uint32_t n = uint32_t(nodes.size());
    return k >= n ? 0 : 1 + Size(2 * k) + Size(2 * k + 1);
  }
  void Place(uint32_t k, uint32_t first, uint32_t end, uint32_t depth) {
    if (first >= end) return;
    const uint32_t axis = depth % 3;
    auto key = [axis](const AmbientProbe& p) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); };
    std::sort(points_.begin() + first, points_.begin() + end,
              [&key](const AmbientProbe& a, const AmbientProbe& b) { return key(a) < key(b); });
    const uint32_t left = Size(2 * k);
    AmbientProbe p = points_[first + left];
    uint32_t bits;
    std::memcpy(&bits, &p.y, 4);
    bits = (bits & ~3u) | axis;
    std::memcpy(&p.y, &bits, 4);
    nodes[k] = p;
    Place(2 * k, first, first + left, depth + 1);
    Place(2 * k + 1, first + left + 1, end, depth + 1);
  }
  std::vector<AmbientProbe> points_;
};

static float LightingTest_Random(uint32_t* seed) {
  *seed = *seed * 1664525u + 1013904223u;
  return float(*seed >> 8) / float(1u << 24);
}

TEST(AmbientProbes, SingleProbeNoTreeAndTheSixNearest) {
  AmbientProbe one[2] = {};
  one[1].x = 3.0f;
  for (int i = 0; i < 12; ++i) one[1].sh.v[i] = 0.1f * float(i) + 0.37f;
  AmbientProbeTree tree;
  ASSERT_TRUE(AmbientProbeTree_Set(&tree, one, 2));
  LightSh sh;
  AmbientProbeTree_Sample(&tree, &sh, Vec3{-7.0f, 2.0f, 11.0f});
  for (int i = 0; i < 12; ++i) EXPECT_EQ(sh.v[i], one[1].sh.v[i]) << i;

  AmbientProbeTree none;
  AmbientProbeTree_Sample(&none, &sh, Vec3{1, 2, 3});
  for (int i = 0; i < 12; ++i) EXPECT_EQ(sh.v[i], (i == 2 || i == 6 || i == 10) ? -1.0f : 0.0f) << i;
  AmbientProbes_SetLevelTree(nullptr);
  AmbientProbes_Sample(&sh, Vec3{1, 2, 3});
  EXPECT_EQ(sh.v[6], -1.5f);  // the renderer's lookup scales by 1.5

  uint32_t seed = 7;
  std::vector<AmbientProbe> points(200);
  for (AmbientProbe& p : points) {
    p.x = LightingTest_Random(&seed) * 50;
    p.y = LightingTest_Random(&seed) * 10;
    p.z = LightingTest_Random(&seed) * 50;
    for (float& v : p.sh.v) v = LightingTest_Random(&seed);
  }
  LightingProbeTreeBuilder built(points);
  ASSERT_TRUE(AmbientProbeTree_Set(&tree, built.nodes.data(), uint32_t(built.nodes.size())));
  AmbientProbes_SetLevelTree(&tree);
  for (int q = 0; q < 100; ++q) {
    const Vec3 at{LightingTest_Random(&seed) * 60 - 5, LightingTest_Random(&seed) * 14 - 2,
                  LightingTest_Random(&seed) * 60 - 5};
    std::vector<std::pair<float, uint32_t>> all;
    for (uint32_t k = 1; k < built.nodes.size(); ++k) {
      const AmbientProbe& p = built.nodes[k];
      const float d2 = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y) + (p.z - at.z) * (p.z - at.z);
      all.push_back({d2, k});
    }
    std::sort(all.begin(), all.end());
    float expect[12] = {}, wsum = 0;
    for (int i = 0; i < 6; ++i) wsum += 1.0f / (all[i].first + 0.001f);
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 12; ++j)
        expect[j] += (1.0f / (all[i].first + 0.001f)) / wsum * built.nodes[all[i].second].sh.v[j];
    AmbientProbes_Sample(&sh, at);
    for (int j = 0; j < 12; ++j) EXPECT_NEAR(sh.v[j], 1.5f * expect[j], 1e-4f) << q << " " << j;
  }
  AmbientProbes_SetLevelTree(nullptr);
}

TEST(AmbientProbes, SplitAxisThreeIsRefusedOnlyWhereItSplits) {
  AmbientProbe nodes[6] = {};
  auto setAxis = [](AmbientProbe* p, uint32_t axis) {
    uint32_t bits;
    std::memcpy(&bits, &p->y, 4);
    bits = (bits & ~3u) | axis;
    std::memcpy(&p->y, &bits, 4);
  };
  for (AmbientProbe& p : nodes) p.y = 1.0f;
  setAxis(&nodes[5], 3);  // a leaf: its y bits carry no axis
  AmbientProbeTree tree;
  EXPECT_TRUE(AmbientProbeTree_Set(&tree, nodes, 6));
  setAxis(&nodes[2], 3);  // node 2 has the children 4 and 5
  EXPECT_FALSE(AmbientProbeTree_Set(&tree, nodes, 6));
  EXPECT_EQ(tree.count, 0u);
  LightSh sh;
  AmbientProbeTree_Sample(&tree, &sh, Vec3{0, 0, 0});
  EXPECT_EQ(sh.v[2], -1.0f);
}

// ---- lights and the sun ----------------------------------------------------------------

// Records evaluations; every light reaches inside its volume with a colour
// scaled by `gain`.
class LightingTestServices : public LightingServices {
 public:
  bool Evaluate(const Light& light, const Vec3& position, float rgb[3]) override {
    ++evaluations;
    if (!LightingServices::Evaluate(light, position, rgb)) return false;
    for (int c = 0; c < 3; ++c) rgb[c] *= gain;
    return true;
  }
  void ReleaseLight(Light*) override { ++released; }
  int evaluations = 0;
  int released = 0;
  float gain = 1.0f;
};

class LightingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Lighting_SetServices(&services);
    Lighting_Init();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
  }
  void TearDown() override {
    Lighting_Shutdown();
    Lighting_SetServices(nullptr);
    WorldCollision_Free();
    ChunkDispatcher_Reset();
  }
  static Light* AddLight(Vec3 position, float half, float r, uint32_t flags = kLightOn) {
    Light* l = Lighting_CreateLight();
    if (!l) return nullptr;
    l->flags = flags;
    l->r = r;
    l->g = 2 * r;
    l->b = 0;
    l->position = position;
    l->volume = Aabb{position.x - half, position.x + half, position.y - half,
                     position.y + half, position.z - half, position.z + half};
    return l;
  }
  static void NextFrame() {
    Lighting_BeginFrame();
    LightTree_Update();
  }
  static uint32_t Leaves() {
    const BvhTree& b = Lighting_Tree()->bvh;
    uint32_t n = 0;
    for (uint32_t k = 0; k < b.nodeCount; ++k) n += b.nodes[k].firstChild == 0 && b.nodes[k].object;
    return n;
  }
  static void LoadCeiling(float y) {
    PhenWriterLevel level = PhenWriter_Grid(8, 8, 4.0f, y);
    for (PhenWriterRecord& r : level.records) r.surfaceFlags |= 0x1;  // seen from below too
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
  }
  LightingTestServices services;
};

TEST_F(LightingTest, LightsInsideTheirBoxesOnlyAndNotWhileDirty) {
  ASSERT_NE(AddLight(Vec3{0, 0, 0}, 2.0f, 0.5f), nullptr);
  ASSERT_NE(AddLight(Vec3{10, 0, 0}, 2.0f, 1.0f), nullptr);
  LightSh sh;
  Lighting_GatherLights(&sh, Vec3{1, 0, 0});  // dirty: nothing yet
  EXPECT_EQ(sh.v[0], 0.0f);
  NextFrame();
  ASSERT_FALSE(Lighting_TreeDirty());
  EXPECT_EQ(Leaves(), 2u);

  // At (1, 0, 0) only the first light reaches; it lies along -x.
  Lighting_GatherLights(&sh, Vec3{1, 0, 0});
  EXPECT_FLOAT_EQ(sh.v[0], 0.5f * 4.0f / 17.0f);
  EXPECT_FLOAT_EQ(sh.v[1], -0.5f * 8.0f / 17.0f);
  EXPECT_FLOAT_EQ(sh.v[4], 1.0f * 4.0f / 17.0f);  // green = 2r
  EXPECT_FLOAT_EQ(sh.v[2], 0.0f);
  EXPECT_FLOAT_EQ(sh.v[8], 0.0f);

  // Outside the root box: no evaluation at all.
  services.evaluations = 0;
  Lighting_GatherLights(&sh, Vec3{0, 50, 0});
  EXPECT_EQ(sh.v[0], 0.0f);
  EXPECT_EQ(services.evaluations, 0);

  // No light can be made while the tree is up to date this frame.
  EXPECT_EQ(Lighting_CreateLight(), nullptr);
  Lighting_BeginFrame();
  Light* third = AddLight(Vec3{1, 0, 0}, 1.0f, 1.0f, kLightOn | kLightReversedAxis);
  ASSERT_NE(third, nullptr);
  third->axis = Vec3{0, 0, 1};
  Lighting_GatherLights(&sh, Vec3{1, 0, 0});  // dirty until the next update
  EXPECT_EQ(sh.v[0], 0.0f);
  LightTree_Update();
  EXPECT_EQ(services.released, 2);  // the cleared tree's leaves
  Lighting_GatherLights(&sh, Vec3{1, 0, 0});
  EXPECT_FLOAT_EQ(sh.v[0], 1.5f * 4.0f / 17.0f);
  EXPECT_FLOAT_EQ(sh.v[3], -1.0f * 8.0f / 17.0f);  // along the reversed axis
}

TEST_F(LightingTest, WhichLightsEnterTheTreeAndTheSun) {
  Light* dimSpot = AddLight(Vec3{0, 0, 0}, 1, 0.1f, kLightOn | kLightSpotBrightness);
  dimSpot->spotFactor = 0.01f;  // 0.3 x 0.01 < 0.01
  Light* dimTextured = AddLight(Vec3{0, 0, 0}, 1, 0.001f);
  dimTextured->hasProjectedTexture = 1;
  AddLight(Vec3{0, 0, 0}, 1, 0.001f);                           // too dim
  AddLight(Vec3{0, 0, 0}, 1, 1.0f, 0);                           // off
  Light* sun = AddLight(Vec3{0, 0, 0}, 1, 1.0f, kLightOn | kLightDirectional);
  Light* second = AddLight(Vec3{0, 0, 0}, 1, 1.0f, kLightOn | kLightDirectional);
  for (int i = 0; i < 20; ++i) AddLight(Vec3{float(i) * 3, 0, 0}, 1, 1.0f);  // a second block
  NextFrame();
  EXPECT_EQ(Leaves(), 21u);  // the textured one and the twenty
  // The first directional light met is the sun; the second stays out.
  EXPECT_EQ(Lighting_Sun(), sun);
  (void)second;

  // Refitted for 100 frames, rebuilt on the 101st.
  const BvhNode* before = Lighting_Tree()->bvh.nodes;
  for (int f = 0; f < 100; ++f) NextFrame();
  EXPECT_EQ(Lighting_Tree()->bvh.refitCount, 100u);
  EXPECT_EQ(Lighting_Tree()->bvh.nodes, before);
  NextFrame();
  EXPECT_EQ(Lighting_Tree()->bvh.refitCount, 0u);
  Lighting_DestroyLight(const_cast<Light*>(Lighting_Sun()));
  EXPECT_EQ(Lighting_Sun(), nullptr);
  EXPECT_TRUE(Lighting_TreeDirty());
}

TEST_F(LightingTest, TheSunIsTestedOncePerObjectUntilTheBitsAreCleared) {
  Light* sun = AddLight(Vec3{0, 0, 0}, 1, 1.0f, kLightOn | kLightDirectional);
  sun->axis = Vec3{0, 1, 0};  // shining down (+y); the sun is toward -y
  NextFrame();
  ASSERT_EQ(Lighting_Sun(), sun);
  LitObject obj{};
  obj.position = Vec3{3, 0, 3};
  LightSh sh;
  LitObject_ComputeLighting(&obj, &sh);  // nothing in the way
  EXPECT_EQ(obj.flags & (kLitSunTested | kLitSunVisible | kLitAmbientComputed),
            kLitSunTested | kLitSunVisible | kLitAmbientComputed);
  EXPECT_FLOAT_EQ(sh.v[0], 4.0f / 17.0f);
  EXPECT_FLOAT_EQ(sh.v[2], -8.0f / 17.0f - 1.5f);  // sun from -y, plus the empty ambient's y

  LoadCeiling(-5.0f);  // a roof above the object
  LitObject_ComputeLighting(&obj, &sh);
  EXPECT_TRUE(obj.flags & kLitSunVisible);  // not tested again
  obj.flags &= ~kLitSunTested;
  LitObject_ComputeLighting(&obj, &sh);
  EXPECT_EQ(obj.flags & (kLitSunTested | kLitSunVisible), kLitSunTested);
  EXPECT_FLOAT_EQ(sh.v[0], 0.0f);

  // The shader constants: ambient alone, lights and sun alone, their sum.
  obj.flags &= ~(kLitSunTested | kLitAmbientComputed);
  WorldCollision_Free();
  LitObject_UpdateShaderLighting(&obj, true);
  const LightingConstants& c = Lighting_Constants();
  EXPECT_FLOAT_EQ(c.ambient[0][2], -1.5f);
  EXPECT_FLOAT_EQ(c.lightsAndSun[1][0], 8.0f / 17.0f);  // green 2
  EXPECT_FLOAT_EQ(c.sum[2][1], -1.5f - 16.0f / 17.0f);  // y term of green
  LitObject_UpdateShaderLighting(&obj, false);
  EXPECT_FLOAT_EQ(c.lightsAndSun[1][0], 0.0f);
  EXPECT_FLOAT_EQ(c.sum[0][1], 0.0f);
}
