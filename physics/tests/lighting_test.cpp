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
#include "render/scene/lights/light_volume.h"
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

class LightingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LightSystem_Init();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
  }
  void TearDown() override {
    LightView_Set(nullptr);
    LightSystem_Shutdown();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
  }
  // A point light of colour (r, 2r, 0).
  static Light* AddLight(Vec3 position, float radius, float r, uint32_t flags = kLightBitEnabled) {
    Light* l = Light_Create();
    if (!l) return nullptr;
    l->flags = flags;
    l->colour[0] = r;
    l->colour[1] = 2 * r;
    l->colour[2] = 0;
    l->position = position;
    l->radius = radius;
    return l;
  }
  static void NextFrame() {
    LightSystem_Unlock();
    LightTree_Update();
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
};

TEST_F(LightingTest, PooledLightsReachTheirRangeOnlyAndNotWhileTheSetChanged) {
  ASSERT_NE(AddLight(Vec3{0, 0, 0}, 2.0f, 0.5f), nullptr);
  ASSERT_NE(AddLight(Vec3{10, 0, 0}, 2.0f, 1.0f), nullptr);
  LightSh sh;
  Lighting_SampleAtPoint(&sh, Vec3{1, 0, 0});  // changed: nothing yet
  EXPECT_EQ(sh.v[0], 0.0f);
  NextFrame();
  ASSERT_FALSE(LightSetChanged());
  EXPECT_EQ(Light_Tree()->bvh.objectCount, 2u);

  // At (1, 0, 0) only the first light reaches, at half strength, along -x.
  Lighting_SampleAtPoint(&sh, Vec3{1, 0, 0});
  EXPECT_FLOAT_EQ(sh.v[0], 0.25f * 4.0f / 17.0f);
  EXPECT_FLOAT_EQ(sh.v[1], -0.25f * 8.0f / 17.0f);
  EXPECT_FLOAT_EQ(sh.v[4], 0.5f * 4.0f / 17.0f);  // green = 2r
  EXPECT_FLOAT_EQ(sh.v[2], 0.0f);
  EXPECT_FLOAT_EQ(sh.v[8], 0.0f);
  Lighting_SampleAtPoint(&sh, Vec3{0, 50, 0});  // outside the root box
  EXPECT_EQ(sh.v[0], 0.0f);

  // No light can be made while the frame draws; after the unlock an
  // orthographic one arrives along its reversed forward axis.
  EXPECT_EQ(Light_Create(), nullptr);
  LightSystem_Unlock();
  Light* third = AddLight(Vec3{1, 0, 0.5f}, 4.0f, 1.0f, kLightBitEnabled | kLightBitOrthographic);
  ASSERT_NE(third, nullptr);
  Lighting_SampleAtPoint(&sh, Vec3{1, 0, 0});  // changed until the next update
  EXPECT_EQ(sh.v[0], 0.0f);
  LightTree_Update();
  Lighting_SampleAtPoint(&sh, Vec3{1, 0, 0});
  const float a = 1.0f - 0.5f / 4.0f;
  EXPECT_FLOAT_EQ(sh.v[0], (0.25f + a) * 4.0f / 17.0f);
  EXPECT_FLOAT_EQ(sh.v[3], -a * 8.0f / 17.0f);  // -forward = -z
  LightSh one;
  LightSh_Clear(&one);
  EXPECT_FLOAT_EQ(Lighting_AccumulateLight(&one, third, Vec3{1, 0, 0}), 0.0f);  // blue 0
}

TEST_F(LightingTest, TheCameraLightIsTheSunAndStaysOutOfTheTree) {
  AddLight(Vec3{0, 0, 0}, 1, 0.001f);  // too dim
  AddLight(Vec3{0, 0, 0}, 1, 1.0f, 0);  // off
  AddLight(Vec3{0, 0, 0}, 1, 1.0f, kLightBitEnabled | kLightBitCameraBox);
  Light* sun = AddLight(Vec3{0, 0, 0}, 1, 1.0f, kLightBitEnabled | kLightBitCameraBox);
  for (int i = 0; i < 20; ++i) AddLight(Vec3{float(i) * 3, 0, 0}, 1, 1.0f);  // a second chunk
  NextFrame();
  EXPECT_EQ(Light_Tree()->bvh.objectCount, 20u);
  EXPECT_EQ(Lighting_Sun(), sun);  // the first camera light of the walk (newest first)
  LightSystem_Unlock();
  Light_Release(sun);
  EXPECT_EQ(Lighting_Sun(), nullptr);
  EXPECT_TRUE(LightSetChanged());
}

TEST_F(LightingTest, TheSunIsTestedOncePerObjectUntilTheBitsAreCleared) {
  Light* sun = AddLight(Vec3{0, 0, 0}, 1, 1.0f, kLightBitEnabled | kLightBitCameraBox);
  Matrix3_SetColumn(&sun->orientation, 2, Vec3{0, 1, 0});  // shining along +y; the sun is toward -y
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

namespace {
// The view's two box tests, counted: the cached one stores frame 1000, the
// one that reads answers hidden for a light holding frame 7.
struct LightingVisibilityCalls {
  int stored = 0;
  int read = 0;
};
LightingVisibilityCalls g_visibilityCalls;
bool LightingStoringBoxTest(const Aabb&, int32_t* next) {
  ++g_visibilityCalls.stored;
  *next = 1000;
  return true;
}
bool LightingReadingBoxTest(const Aabb&, int32_t next) {
  ++g_visibilityCalls.read;
  return next != 7;
}
}  // namespace

// A draw's lighting reads the lights' visibility and leaves it as it was
// (their cached test draws from the generator the game shares); the
// game's own lighting of a point keeps the cached test.
TEST_F(LightingTest, ADrawsLightingLeavesTheLightsVisibilityAsItWas) {
  Light* l = AddLight(Vec3{0, 0, 0}, 2.0f, 0.5f);
  ASSERT_NE(l, nullptr);
  NextFrame();
  LightView view;
  view.boxVisible = &LightingStoringBoxTest;
  view.boxVisibleNow = &LightingReadingBoxTest;
  LightView_Set(&view);
  g_visibilityCalls = {};
  LitObject obj{};
  obj.position = Vec3{1, 0, 0};  // half strength, from -x
  const LightingConstants& c = Lighting_Constants();
  struct Case {
    int32_t next;
    uint8_t boundsValid;
    float red;
  } cases[] = {{7, 1, 0.0f}, {3, 1, 0.25f * 4.0f / 17.0f}, {3, 0, 0.25f * 4.0f / 17.0f}};
  for (const Case& k : cases) {
    l->nextVisibilityCheck = k.next;
    l->boundsValid = k.boundsValid;
    LitObject_UpdateShaderLighting(&obj, true);
    EXPECT_FLOAT_EQ(c.lightsAndSun[0][0], k.red) << k.next;
    EXPECT_EQ(l->nextVisibilityCheck, k.next);
    EXPECT_EQ(l->boundsValid, k.boundsValid) << "the bounds are worked out on a copy";
  }
  EXPECT_EQ(g_visibilityCalls.read, 3);
  EXPECT_EQ(g_visibilityCalls.stored, 0);

  LightSh sh;
  LitObject_ComputeLighting(&obj, &sh);
  EXPECT_FLOAT_EQ(sh.v[0], 0.25f * 4.0f / 17.0f);
  EXPECT_EQ(g_visibilityCalls.stored, 1);
  EXPECT_EQ(l->nextVisibilityCheck, 1000);
}
