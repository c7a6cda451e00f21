// The corona pool and its tree: ids by blocks of 16, clones without owner,
// the build's splits (midpoint, median for equal centroids, given up past
// 31 levels), refits once a frame, the cull's frustum, occlusion and
// re-check frames, the hidden flag and owner links, and the level's corona
// list from writer-made "CRNA" chunks. Then the light-shaft entries on the
// same tree: their world boxes, the shown flag, owners and flares, and the
// cone meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/containers/id_pool.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "physics/geometry/view.h"
#include "render/core/device/render_device.h"
#include "render/scene/scene_switches.h"
#include "render/scene/visibility/coronas.h"
#include "render/scene/visibility/light_shafts.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "resources/tests/model_test_support.h"
#include "tools/model_chunk_writer.h"

namespace {

// The corona batcher as the cull sees it.
class RecordingCoronas : public RenderEffectsAnswers {
 public:
  void Corona_BeginFrame() override { ++frames; }
  void Corona_Queue(VisRecord* entry, uint32_t viewMask) override {
    queued.push_back(entry);
    masks.push_back(viewMask);
  }
  void Corona_FlushBatch(uint32_t batch) override { flushed.push_back(batch); }
  void LightShaft_BeginFrame() override { ++shaftFrames; }
  void LightShaft_Draw(LightShaftObject* entry) override { shafts.push_back(entry); }
  void LensFlare_Submit(const AnamorphicFlare* flare, const Vec3& position) override {
    flares.push_back(flare);
    flarePositions.push_back(position);
  }
  int frames = 0, shaftFrames = 0;
  std::vector<LightShaftObject*> shafts;
  std::vector<const AnamorphicFlare*> flares;
  std::vector<Vec3> flarePositions;
  std::vector<VisRecord*> queued;
  std::vector<uint32_t> masks;
  std::vector<uint32_t> flushed;
};

class CountingOwner : public VisTintListener {
 public:
  void ApplyTint(void* record) override { seen.push_back(record); }
  std::vector<void*> seen;
};

// An occlusion buffer stand-in: boxes whose minimum x lies beyond `wallX`
// are hidden; every test is counted.
class WallOcclusion : public OcclusionService {
 public:
  bool IsActive() override { return active; }
  bool IsBoxVisible(const Aabb& box, uint32_t flags) override {
    ++tests;
    if (flags) ++preciseTests;
    return !(box.minX > wallX);
  }
  bool active = true;
  float wallX = 1e30f;
  int tests = 0, preciseTests = 0;
};

class CoronasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Coronas_ReleaseAll();
    RenderEffectsAnswers_Install(&effects);
    RenderSwitches[kSwitchCoronas] = 1;
    const ViewPlane open[kViewPlaneCount] = {};
    View_SetPlanes(open);
    Time_Init();
    Time_EndFrame();
  }
  void TearDown() override {
    OcclusionService_Install(nullptr);
    Coronas_ReleaseAll();
    RenderEffectsAnswers_Install(nullptr);
  }
  static int32_t At(float x, float y, float z, float size = 0.5f, int32_t texture = 3) {
    const int32_t id = Visibility_AllocObject();
    VisibilityObject* c = Coronas_Get(id);
    c->position = Vec3{x, y, z};
    c->scale = size;
    c->textureSlot = texture;
    return id;
  }
  static VisibilityObject* Get(int32_t id) { return Coronas_Get(id); }
  static const std::vector<VisTreeNode>& Nodes() { return CoronaTree_Get()->nodes; }
  static void NextFrame() { Time_EndFrame(); }
  RecordingCoronas effects;
};

TEST_F(CoronasTest, IdsComeFromBlocksOf16AndClonesCarryNoOwner) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 17; ++i) ids.push_back(Visibility_AllocObject());
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(ids[15], 15);
  EXPECT_EQ(ids[16], 16);  // a second block, base 16, first in the chain
  EXPECT_EQ(Coronas_Pool()->head->base, 16);
  EXPECT_EQ(Get(-1), nullptr);
  EXPECT_EQ(Get(17), nullptr);
  EXPECT_EQ(Get(40), nullptr);

  // Removing sets the id to -1 and marks the tree; -1 does nothing.
  CoronaTree_Get()->rebuild = false;
  int32_t gone = ids[3];
  Visibility_RemoveObject(&gone);
  EXPECT_EQ(gone, -1);
  EXPECT_EQ(Get(ids[3]), nullptr);
  EXPECT_TRUE(CoronaTree_Get()->rebuild);
  Visibility_RemoveObject(&gone);
  // The freed id is handed out again, by the newest block first: 17.
  EXPECT_EQ(Visibility_AllocObject(), 17);

  CountingOwner owner;
  VisibilityObject* source = Get(ids[0]);
  source->position = Vec3{1, 2, 3};
  source->direction = Vec3{0, 1, 0};
  source->flags = kCoronaDirectional;
  source->scale = 2.0f;
  source->textureSlot = 9;
  source->value = 0.25f;
  source->colour[2] = 200.0f;
  source->tintListener = &owner;
  const int32_t copy = Visibility_CloneObject(ids[0]);
  const VisibilityObject* c = Get(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->position.z, 3.0f);
  EXPECT_EQ(c->direction.y, 1.0f);
  EXPECT_EQ(c->flags, uint32_t(kCoronaDirectional));
  EXPECT_EQ(c->scale, 2.0f);
  EXPECT_EQ(c->textureSlot, 9);
  EXPECT_EQ(c->value, 0.25f);
  EXPECT_EQ(c->colour[2], 200.0f);
  EXPECT_EQ(c->tintListener, nullptr);
  // A clone of nothing is a new, cleared entry.
  const int32_t blank = Visibility_CloneObject(999);
  ASSERT_NE(Get(blank), nullptr);
  EXPECT_EQ(Get(blank)->scale, 0.0f);
}

TEST_F(CoronasTest, TheBuildSplitsAtTheMiddleAndFallsBackToTheMedian) {
  CoronaTree_Build();
  EXPECT_TRUE(Nodes().empty());  // an empty pool gives no tree

  const int32_t a = At(-5, 0, 0);
  CoronaTree_Build();
  ASSERT_EQ(Nodes().size(), 1u);
  EXPECT_EQ(Nodes()[0].object, Get(a));  // a single leaf root

  const int32_t b = At(5, 0, 0);
  CoronaTree_Build();
  ASSERT_EQ(Nodes().size(), 3u);
  EXPECT_EQ(Nodes()[0].firstChild, 1u);
  EXPECT_EQ(Nodes()[0].object, nullptr);
  EXPECT_EQ(Nodes()[1].object, Get(a));  // the back group: at or below the split
  EXPECT_EQ(Nodes()[2].object, Get(b));  // the front group
  EXPECT_FLOAT_EQ(Nodes()[0].box.minX, -5.5f);
  EXPECT_FLOAT_EQ(Nodes()[0].box.maxX, 5.5f);

  // Five coronas in one place: no centroid lies beyond the split, so each
  // range is halved at its median; every entry still ends in a leaf.
  Coronas_ReleaseAll();
  for (int i = 0; i < 5; ++i) At(1, 1, 1);
  CoronaTree_Build();
  ASSERT_EQ(Nodes().size(), 9u);
  int leaves = 0;
  for (const VisTreeNode& n : Nodes()) leaves += n.object ? 1 : 0;
  EXPECT_EQ(leaves, 5);

  // The split axis: the longest extent, ties to the later axis.
  struct AxisRow {
    Aabb box;
    int axis;
  } rows[] = {{{0, 3, 0, 2, 0, 1}, 0}, {{0, 2, 0, 3, 0, 1}, 1}, {{0, 1, 0, 1, 0, 1}, 2}, {{0, 2, 0, 2, 0, 1}, 1},
              {{0, 2, 0, 1, 0, 2}, 2}};
  for (const AxisRow& r : rows) EXPECT_EQ(VisTree_SplitAxis(r.box), r.axis);
}

TEST_F(CoronasTest, ABuildDeeperThan31LevelsLeavesTheTreeEmptyAndDrawsNothing) {
  // Coronas at 0, -1, -2, -4, ... : the front group (beyond the middle) is
  // all but the farthest two, so each level leaves one more range waiting
  // on the stack.
  At(0, 0, 0, 0.01f);
  for (int k = 0; k < 70; ++k) At(-std::ldexp(1.0f, k), 0, 0, 0.01f);
  CoronaTree_Build();
  EXPECT_TRUE(Nodes().empty());
  Coronas_RenderFrame();
  EXPECT_TRUE(effects.queued.empty());
  EXPECT_EQ(effects.frames, 1);
  EXPECT_EQ(effects.flushed, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(CoronasTest, ThePassRefitsOncePerFrameAndRebuildsAfterChangesAndEvery100Refits) {
  const int32_t a = At(0, 0, 0);
  Coronas_RenderFrame();
  ASSERT_EQ(Nodes().size(), 1u);
  // Moved entries are followed by the refit of the next frame, once.
  Get(a)->position.x = 7.0f;
  Coronas_RenderFrame();
  EXPECT_FLOAT_EQ(Nodes()[0].box.minX, -0.5f);  // same frame: nothing
  NextFrame();
  Coronas_RenderFrame();
  Coronas_RenderFrame();
  EXPECT_FLOAT_EQ(Nodes()[0].box.minX, 6.5f);
  EXPECT_EQ(CoronaTree_Get()->refitsSinceRebuild, 1u);

  // Removing and reallocating in one frame still rebuilds on the next pass.
  int32_t gone = a;
  Visibility_RemoveObject(&gone);
  const int32_t again = At(3, 0, 0);
  EXPECT_EQ(again, a);
  Coronas_RenderFrame();
  EXPECT_EQ(CoronaTree_Get()->refitsSinceRebuild, 0u);
  EXPECT_FLOAT_EQ(Nodes()[0].box.minX, 2.5f);

  // The 101st frame rebuilds instead of refitting.
  for (int i = 0; i < 100; ++i) {
    NextFrame();
    Coronas_RenderFrame();
  }
  EXPECT_EQ(CoronaTree_Get()->refitsSinceRebuild, 100u);
  NextFrame();
  Coronas_RenderFrame();
  EXPECT_EQ(CoronaTree_Get()->refitsSinceRebuild, 0u);

  // The module's switch off: nothing at all.
  RenderSwitches[kSwitchCoronas] = 0;
  effects.frames = 0;
  Coronas_RenderFrame();
  EXPECT_EQ(effects.frames, 0);
}

TEST_F(CoronasTest, TheCullQueuesVisibleCoronasAndSpacesOcclusionTests) {
  CountingOwner owner;
  const int32_t near = At(-3, 0, 0), far = At(3, 0, 0), hidden = At(-6, 0, 0), outside = At(30, 0, 0);
  Get(near)->tintListener = &owner;
  Get(hidden)->flags = kCoronaHidden;
  Get(hidden)->tintListener = &owner;
  Get(far)->textureSlot = 5;
  // The frustum keeps x below 20 (plane 1: x <= 20).
  ViewPlane planes[kViewPlaneCount] = {};
  planes[1] = ViewPlane_Make(Vec3{1, 0, 0}, 20.0f);
  View_SetPlanes(planes);
  WallOcclusion wall;
  wall.wallX = 1.0f;  // the corona at x = 3 is behind the wall
  OcclusionService_Install(&wall);

  Coronas_RenderFrame();
  ASSERT_EQ(effects.queued.size(), 1u);
  EXPECT_EQ(effects.queued[0], Get(near));
  EXPECT_EQ(effects.masks[0], 1u << (uint32_t(Camera_CurrentIndex()) & 31u));
  EXPECT_EQ(owner.seen, (std::vector<void*>{Get(near)}));  // the hidden one tells nobody
  EXPECT_GT(wall.preciseTests, 0);
  // Nodes found visible are not tested again for 10 to 20 frames; the one
  // found occluded is tested again next frame.
  const uint32_t frame = FrameClock_Get().frameCounter;
  for (const VisTreeNode& n : Nodes()) {
    if (n.object == Get(far) || n.object == Get(outside)) {
      EXPECT_EQ(n.nextCheckFrame, 0u);
    } else if (n.nextCheckFrame != 0) {
      EXPECT_GE(n.nextCheckFrame, frame + 10);
      EXPECT_LE(n.nextCheckFrame, frame + 20);
    }
  }
  NextFrame();
  wall.tests = 0;
  effects.queued.clear();
  Coronas_RenderFrame();
  EXPECT_EQ(effects.queued.size(), 1u);
  EXPECT_EQ(wall.tests, 1);  // only the occluded leaf

  // Without occlusion (no buffer, or "Visibility.RenderEverything") every
  // node in the frustum is seen and stamped once its frame has passed.
  wall.active = false;
  for (int i = 0; i < 21; ++i) NextFrame();
  effects.queued.clear();
  Coronas_RenderFrame();
  EXPECT_EQ(effects.queued.size(), 2u);
  for (const VisTreeNode& n : Nodes())
    if (n.object != Get(outside)) {
      EXPECT_GT(n.nextCheckFrame, FrameClock_Get().frameCounter);
    }
}

TEST_F(CoronasTest, AnEntryWithANonFinitePositionOrSizeStaysOutOfTheTree) {
  ViewPlane planes[kViewPlaneCount] = {};
  planes[1] = ViewPlane_Make(Vec3{1, 0, 0}, 20.0f);  // x <= 20
  View_SetPlanes(planes);
  std::vector<int32_t> ids;
  for (int i = 0; i < 100; ++i) ids.push_back(At(float(i) * 0.5f, float(i % 7), 0));
  auto queuedIds = [&] {
    effects.queued.clear();
    NextFrame();
    Coronas_RenderFrame();
    std::vector<int32_t> out;
    for (int32_t id : ids)
      for (VisRecord* q : effects.queued)
        if (q == Get(id)) out.push_back(id);
    return out;
  };
  CoronaTree_Build();
  const std::vector<int32_t> before = queuedIds();
  ASSERT_GT(before.size(), 40u);  // x from 0 to 20 and the box touching the plane
  ASSERT_EQ(before[10], ids[10]);
  const float nan = std::nanf("");
  std::vector<int32_t> expected = before;
  expected.erase(expected.begin() + 10);
  struct Case {
    const char* what;
    Vec3 position;
    float size;
  };
  for (const Case& c : {Case{"NaN position", Vec3{nan, 0, 0}, 0.5f}, Case{"infinite size", Vec3{5, 0, 0}, INFINITY}}) {
    Get(ids[10])->position = c.position;
    Get(ids[10])->scale = c.size;
    CoronaTree_Build();
    EXPECT_EQ(queuedIds(), expected) << c.what;
    // The same value met by the next frame's refit of a sound tree.
    Get(ids[10])->position = Vec3{5, 0, 0};
    Get(ids[10])->scale = 0.5f;
    CoronaTree_Build();
    Get(ids[10])->position = c.position;
    Get(ids[10])->scale = c.size;
    std::vector<int32_t> refit = queuedIds();
    refit.erase(std::remove(refit.begin(), refit.end(), ids[10]), refit.end());
    EXPECT_EQ(refit, expected) << c.what << " (refit: the others culled as before)";
    for (const VisTreeNode& n : Nodes()) EXPECT_TRUE(std::isfinite(n.box.minX) && std::isfinite(n.box.maxZ)) << c.what;
    Get(ids[10])->position = Vec3{5, 0, 0};
    Get(ids[10])->scale = 0.5f;
  }
}

class TestTextureList : public TextureFlagTarget {
 public:
  uint32_t FileTextureCount() override { return 2; }
  int32_t FileTextureSlot(uint32_t i) override { return int32_t(40 + i); }
  void OrTextureFlags(int32_t, uint32_t) override {}
};

TEST_F(CoronasTest, TheLevelListRegistersItsCoronasAndClearsThem) {
  TestTextureList textures;
  ChunkDispatcher_SetTextureFlagTarget(&textures);
  LevelCoronas_Install();
  Coronas_Clear();
  CoronaDesc lit, dark;
  const float colour[3] = {255, 128, 0}, position[3] = {1, 2, 3}, axis[3] = {0, 1, 0};
  std::memcpy(&lit.words[0], colour, 12);
  const float size = 1.5f, shape = 0.75f;
  std::memcpy(&lit.words[3], &size, 4);
  lit.words[4] = 1;  // texture list entry 1: slot 41
  std::memcpy(&lit.words[5], &shape, 4);
  std::memcpy(&lit.words[6], position, 12);
  std::memcpy(&lit.words[9], axis, 12);
  lit.words[12] = 0x7;  // directional, no distance fade, no near fade
  dark.words[4] = 0xFFFFFFFFu;
  ChunkBuilder b;
  ModelWriter_Crna(b, 4, {lit, dark});
  ASSERT_TRUE(LoadBuilt(b, &CoronaChunk_Load));
  ASSERT_EQ(Coronas_Count(), 2u);
  LevelCorona r;
  std::memcpy(&r, Coronas_At(0)->words, sizeof r);
  ASSERT_NE(r.coronaId, -1);
  const VisibilityObject* c = Get(r.coronaId);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->textureSlot, 41);
  EXPECT_EQ(c->scale, 1.5f);
  EXPECT_EQ(c->value, 0.75f);
  EXPECT_EQ(c->colour[0], 255.0f);
  EXPECT_EQ(c->position.z, 3.0f);
  EXPECT_EQ(c->direction.y, 1.0f);
  EXPECT_EQ(c->flags, uint32_t(kCoronaDirectional | kCoronaNoDistanceFade | kCoronaNoNearFade));
  std::memcpy(&r, Coronas_At(1)->words, sizeof r);
  EXPECT_EQ(r.coronaId, -1);  // texture -1: not registered

  // A record whose texture goes away gives its corona back.
  LevelCorona changed;
  std::memcpy(&changed, Coronas_At(0)->words, sizeof changed);
  const int32_t id = changed.coronaId;
  changed.textureKey = -1;
  LevelCorona_Apply(&changed);
  EXPECT_EQ(changed.coronaId, -1);
  EXPECT_EQ(Get(id), nullptr);
  const LevelCorona d = LevelCorona_Defaults();
  EXPECT_EQ(d.flags, 0x80000001u);
  EXPECT_EQ(d.coronaId, -1);
  EXPECT_EQ(d.axis[2], 1.0f);

  // Clearing the list removes the coronas it registered.
  ASSERT_TRUE(LoadBuilt(b, &CoronaChunk_Load));
  std::memcpy(&r, Coronas_At(2)->words, sizeof r);
  ASSERT_NE(Get(r.coronaId), nullptr);
  LevelCoronas_Clear();
  EXPECT_EQ(Coronas_Count(), 0u);
  EXPECT_EQ(Get(r.coronaId), nullptr);
  Corona_SetRegister(nullptr);
  ChunkDispatcher_SetTextureFlagTarget(nullptr);
}

// ---- light shafts ---------------------------------------------------------------------

class LightShaftsTest : public CoronasTest {
 protected:
  void SetUp() override {
    CoronasTest::SetUp();
    LightShafts_EmptyPool();
    RenderSwitches[kSwitchLightShafts] = 1;
  }
  void TearDown() override {
    LightShafts_FreePool();
    CoronasTest::TearDown();
  }
  // A shaft as its owners make one: defaults, its id, the pool marked.
  static LightShaftObject* Shaft(Vec3 position) {
    const int32_t id = LightShaft_AllocObject();
    LightShaftObject* s = LightShaft_GetObject(id);
    LightShaftObject_SetDefaults(s);
    s->id = id;
    LightShafts_MarkChanged();
    s->position = position;
    VisObject_UpdateBounds(s);
    return s;
  }
};

TEST_F(LightShaftsTest, TheWorldBoxEnclosesTheTurnedConeWithItsGlow) {
  LightShaftObject* s = Shaft(Vec3{10, 0, 0});
  // Defaults: the glow radius 3 widens the near end, the far end is 2.5 at 10.
  EXPECT_EQ(s->farRadius, 2.5f);
  EXPECT_EQ(s->fadeOutStart, 150.0f);
  EXPECT_EQ(s->flare.values[0], 100.0f);
  EXPECT_FLOAT_EQ(s->bounds.minX, 7.0f);
  EXPECT_FLOAT_EQ(s->bounds.maxX, 13.0f);
  EXPECT_FLOAT_EQ(s->bounds.minZ, 0.0f);
  EXPECT_FLOAT_EQ(s->bounds.maxZ, 10.0f);
  // A glow longer than the shaft reaches to the glow length.
  s->glowHeight = 14.0f;
  VisObject_UpdateBounds(s);
  EXPECT_FLOAT_EQ(s->bounds.maxZ, 14.0f);
  // Turned by 45 degrees about z: the box enclosing the turned local box
  // (half width 3 x sqrt 2), not the local box turned.
  const float c = std::sqrt(0.5f);
  s->rotation = Matrix3{{{c, -c, 0}, {c, c, 0}, {0, 0, 1}}};
  VisObject_UpdateBounds(s);
  EXPECT_NEAR(s->bounds.maxX - s->bounds.minX, 6.0f * std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(s->bounds.minX, 10.0f - 3.0f * std::sqrt(2.0f), 1e-4f);
  // Pointing along +x (local z turned onto x).
  s->rotation = Matrix3{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  VisObject_UpdateBounds(s);
  EXPECT_FLOAT_EQ(s->bounds.minX, 10.0f);
  EXPECT_FLOAT_EQ(s->bounds.maxX, 24.0f);
}

TEST_F(LightShaftsTest, VisibleShaftsDrawWithTheirFlaresUnlessNotShown) {
  CountingOwner owner;
  LightShaftObject* lit = Shaft(Vec3{0, 0, 0});
  LightShaftObject* dark = Shaft(Vec3{20, 0, 0});
  dark->enabled = false;
  dark->ownerLink = &owner;
  lit->ownerLink = &owner;
  lit->flare.enabled = 1;
  lit->flare.offset = Vec3{0, 1, 0};
  LightShafts_RenderFrame();
  EXPECT_EQ(effects.shaftFrames, 1);
  EXPECT_EQ(LightShaftTree_Get()->objectCount, 2u);  // the dark one costs culling...
  ASSERT_EQ(effects.shafts.size(), 1u);               // ...but draws nothing
  EXPECT_EQ(effects.shafts[0], lit);
  EXPECT_EQ(owner.seen, (std::vector<void*>{lit}));
  ASSERT_EQ(effects.flares.size(), 1u);
  EXPECT_EQ(effects.flares[0], &lit->flare);
  EXPECT_EQ(effects.flarePositions[0].y, 1.0f);

  // Removing frees the id and rebuilds the tree on the next pass.
  const int32_t id = dark->id;
  LightShaft_RemoveObject(dark);
  EXPECT_EQ(LightShaft_GetObject(id), nullptr);
  EXPECT_TRUE(LightShafts_VisibilityStale());
  LightShaft_RemoveObject(nullptr);
  NextFrame();
  LightShafts_RenderFrame();
  EXPECT_EQ(LightShaftTree_Get()->objectCount, 1u);
  EXPECT_FALSE(LightShafts_VisibilityStale());

  // Reset: the entries go with their blocks.
  const int32_t litId = lit->id;
  LightShafts_EmptyPool();
  EXPECT_EQ(LightShaft_GetObject(litId), nullptr);
  EXPECT_TRUE(LightShaftTree_Get()->nodes.empty());
}

TEST(LightShaftConeTest, BandsAreJoinedStripsWithOddRingsTurnedByHalfASegment) {
  std::vector<float> v;
  LightShaft_BuildConeMesh(16, 2, &v);
  ASSERT_EQ(v.size(), 72u * kLightShaftConeVertexFloats);
  auto at = [&](uint32_t i, uint32_t f) { return v[i * kLightShaftConeVertexFloats + f]; };
  // Band 0 starts with ring 0 at angle 0 twice, then ring 1 half a segment on.
  EXPECT_FLOAT_EQ(at(0, 1), 1.0f);
  EXPECT_FLOAT_EQ(at(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(at(2, 0), std::sin(3.14159265f / 16));
  EXPECT_FLOAT_EQ(at(2, 3), 1.0f / 32);
  EXPECT_FLOAT_EQ(at(2, 4), 0.5f);
  EXPECT_FLOAT_EQ(at(2, 5), 0.5f);
  // It ends with ring 1 closing the circle, written twice.
  EXPECT_FLOAT_EQ(at(34, 3), 1.0f + 1.0f / 32);
  EXPECT_FLOAT_EQ(at(35, 3), at(34, 3));
  // Band 1 (odd): ring 1 turned back by half a segment, ring 2 at the
  // whole angles.
  EXPECT_FLOAT_EQ(at(36, 0), std::sin(-3.14159265f / 16));
  EXPECT_FLOAT_EQ(at(36, 4), 0.5f);
  EXPECT_FLOAT_EQ(at(38, 0), 0.0f);
  EXPECT_FLOAT_EQ(at(38, 4), 1.0f);
  EXPECT_FLOAT_EQ(at(38, 6), 1.0f);
  for (float f : v) EXPECT_TRUE(std::isfinite(f));
  LightShaft_BuildConeMesh(32, 16, &v);
  EXPECT_EQ(v.size(), 16u * 2 * 34 * kLightShaftConeVertexFloats);
}

}  // namespace
