// The occlusion buffer on writer-made "OCMH" payloads: the reader's two
// index forms and its refusals, walls that hide boxes only from their front,
// clipping at the near plane, the level choice, the exact face test of tree
// leaves, the module's job and the debug view's mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/task_system.h"
#include "game/cameras/view/camera.h"
#include "physics/geometry/view.h"
#include "platform/thread.h"
#include "render/scene/visibility/occlusion.h"
#include "resources/chunk_dispatcher.h"
#include "tools/occluder_writer.h"
#include "game/cameras/tests/camera_snapshot.h"

namespace {

bool Read(OccluderSet* set, const OccluderMeshDesc& m) {
  const std::vector<uint8_t> body = OccluderWriter_Body(m);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  return Occluders_ReadChunk(set, &s, m.version);
}

// Camera-space (x, y) at depth z of a view, as a world point.
OccluderPoint World(const OcclusionView& v, float x, float y, float z) {
  const Vec3 p = Vec3_Add(v.position, Vec3_Add(Vec3_Scale(v.right, x), Vec3_Add(Vec3_Scale(v.up, y), Vec3_Scale(v.forward, z))));
  return OccluderPoint{p.x, p.y, p.z};
}

// A square wall at camera depth z, half size h, wound to face the view
// (front) or away from it.
void AddWall(OccluderMeshDesc* m, const OcclusionView& v, float z, float h, bool front = true) {
  OccluderPoint a = World(v, -h, -h, z), b = World(v, -h, h, z), c = World(v, h, h, z), d = World(v, h, -h, z);
  if (front) OccluderWriter_AddQuad(m, a, b, c, d);
  else OccluderWriter_AddQuad(m, d, c, b, a);
}

Aabb Cube(Vec3 c, float h) { return Aabb{c.x - h, c.x + h, c.y - h, c.y + h, c.z - h, c.z + h}; }

class OcclusionBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { buffer = OcclusionBuffer_Construct(); }
  void TearDown() override { OcclusionBuffer_Destroy(buffer); }
  // Draws the mesh as seen from `view` (the front view unless given).
  void Draw(const OccluderMeshDesc& m, const OcclusionView& view) {
    ASSERT_TRUE(Read(&set, m));
    OcclusionBuffer_BeginFrame(buffer, view);
    OcclusionBuffer_RasterOccluders(buffer, &set);
  }
  OcclusionBuffer* buffer = nullptr;
  OccluderSet set;
  OcclusionView front;  // at the origin looking along +z, 90 degrees wide
};

TEST(OccluderReaderTest, ReadsBothIndexFormsAndRefusesBadPayloadsKeepingTheSet) {
  OccluderMeshDesc v1;
  OccluderWriter_AddQuad(&v1, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1});
  OccluderWriter_AddTriangle(&v1, {0, 0, 2}, {0, 1, 2}, {1, 1, 2});
  OccluderSet set;
  ASSERT_TRUE(Read(&set, v1));
  EXPECT_EQ(set.vertexCount, 7u);
  EXPECT_EQ(set.slotCount, 8u);
  EXPECT_EQ(set.slots, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 0xFFFF}));
  EXPECT_FLOAT_EQ(set.positions[4 * 6 + 0], 1.0f);
  EXPECT_FLOAT_EQ(set.positions[4 * 6 + 3], 0.0f);

  // Version 0: triangles of u32 indices become groups ending in 0xFFFF; an
  // index count that is no multiple of 3 keeps I x 4 / 3 slots.
  OccluderMeshDesc v0;
  v0.version = 0;
  v0.positions = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
  v0.indices = {0, 1, 2, 3};
  ASSERT_TRUE(Read(&set, v0));
  EXPECT_EQ(set.slotCount, 5u);
  EXPECT_EQ(set.slots, (std::vector<uint16_t>{0, 1, 2, 0xFFFF, 3}));

  struct Bad {
    const char* what;
    OccluderMeshDesc mesh;
  };
  std::vector<Bad> bad;
  bad.push_back({"vertices past the chunk", v1});
  bad.back().mesh.vertexCountOverride = 1000;
  bad.push_back({"indices past the chunk", v1});
  bad.back().mesh.indexCountOverride = 100;
  bad.push_back({"a slot past the vertices", v1});
  bad.back().mesh.indices[5] = 7;
  bad.push_back({"a quad's fourth slot past the vertices", v1});
  bad.back().mesh.indices[3] = 200;
  bad.push_back({"a version-0 index past the vertices", v0});
  bad.back().mesh.indices[1] = 4;
  for (const Bad& b : bad) {
    EXPECT_FALSE(Read(&set, b.mesh)) << b.what;
    EXPECT_EQ(set.slotCount, 5u) << b.what;  // the version-0 set stays
  }
  OccluderSet_Clear(&set);
  EXPECT_EQ(set.vertexCount, 0u);
  EXPECT_TRUE(set.positions.empty());
}

TEST_F(OcclusionBufferTest, AWallHidesBoxesBehindItOnlyFromItsFront) {
  OccluderMeshDesc m;
  AddWall(&m, front, 10.0f, 5.0f);
  Draw(m, front);
  EXPECT_FALSE(buffer->empty);
  // The wall's centre holds 1 / 10; the corners of the screen hold nothing.
  EXPECT_NEAR(OcclusionBuffer_At(buffer, 0, 128, 72), 0.1f, 1e-5f);
  EXPECT_EQ(OcclusionBuffer_At(buffer, 0, 2, 2), 0.0f);
  EXPECT_FALSE(OcclusionBuffer_IsBoxVisible(buffer, Cube({0, 0, 20}, 1.0f), false));
  EXPECT_FALSE(OcclusionBuffer_IsBoxVisible(buffer, Cube({0, 0, 20}, 1.0f), true));
  EXPECT_TRUE(OcclusionBuffer_IsBoxVisible(buffer, Cube({0, 0, 8}, 1.0f), false));    // in front of it
  EXPECT_TRUE(OcclusionBuffer_IsBoxVisible(buffer, Cube({12, 0, 20}, 1.0f), false));  // beside it
  EXPECT_TRUE(OcclusionBuffer_IsBoxVisible(buffer, Cube({0, 0, 20}, 12.0f), false));  // larger than it

  // The same wall wound the other way draws nothing and hides nothing...
  OccluderMeshDesc back;
  AddWall(&back, front, 10.0f, 5.0f, false);
  Draw(back, front);
  EXPECT_TRUE(buffer->empty);
  EXPECT_TRUE(OcclusionBuffer_IsBoxVisible(buffer, Cube({0, 0, 20}, 1.0f), true));
  // ...until it is seen from its other side.
  OcclusionView behind;
  behind.position = {0, 0, 20};
  behind.right = {-1, 0, 0};
  behind.forward = {0, 0, -1};
  Draw(back, behind);
  EXPECT_FALSE(OcclusionBuffer_IsBoxVisible(buffer, Cube({0, 0, 0}, 1.0f), false));
  // Behind the camera a box would project into the wall (mirrored, with a
  // negative depth): the near rule keeps it visible.
  EXPECT_TRUE(OcclusionBuffer_IsBoxVisible(buffer, Cube({0, 0, 40}, 1.0f), false));
}

TEST_F(OcclusionBufferTest, TrianglesAndQuadsBothDrawAndTheNearestOccluderWins) {
  OccluderMeshDesc m;
  AddWall(&m, front, 10.0f, 5.0f);
  AddWall(&m, front, 5.0f, 1.0f);
  // A lone triangle over the right half of the screen only.
  OccluderWriter_AddTriangle(&m, World(front, 6, -3, 8), World(front, 6, 3, 8), World(front, 9, 3, 8));
  Draw(m, front);
  EXPECT_NEAR(OcclusionBuffer_At(buffer, 0, 128, 72), 0.2f, 1e-5f);   // the nearer wall
  EXPECT_NEAR(OcclusionBuffer_At(buffer, 0, 80, 100), 0.1f, 1e-5f);   // both triangles of the far one
  EXPECT_NEAR(OcclusionBuffer_At(buffer, 0, 180, 40), 0.1f, 1e-5f);
  EXPECT_NEAR(OcclusionBuffer_At(buffer, 0, 240, 88), 0.125f, 1e-5f);  // the triangle (x 6..9 at depth 8)
  // Coarser levels keep the farthest value of each 2 x 2 block.
  EXPECT_NEAR(OcclusionBuffer_At(buffer, 1, 32, 18), 0.1f, 1e-5f);
  EXPECT_EQ(OcclusionBuffer_At(buffer, 3, 0, 0), 0.0f);
}

// The raster pixel by pixel, every edge evaluated afresh at each pixel:
// what the block raster must reproduce bit for bit.
int64_t PlainEdge(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py) {
  return int64_t(by - ay) * int64_t(px - ax) - int64_t(bx - ax) * int64_t(py - ay);
}
void PlainRaster(float* level, int32_t width, int32_t height, const OccluderVertex& p0, const OccluderVertex& p1,
                 const OccluderVertex& p2) {
  if (!(int64_t(p1.x - p0.x) * int64_t(p2.y - p1.y) < int64_t(p1.y - p0.y) * int64_t(p2.x - p1.x))) return;
  const int32_t minX = std::min({p0.x, p1.x, p2.x}), maxX = std::max({p0.x, p1.x, p2.x});
  const int32_t minY = std::min({p0.y, p1.y, p2.y}), maxY = std::max({p0.y, p1.y, p2.y});
  const int32_t x0 = (minX < 0 ? 0 : minX) & ~3;
  const int64_t raised = (int64_t(maxX) + 3) & ~int64_t(3);
  const int32_t x1 = raised > width - 4 ? width - 4 : int32_t(raised);
  const int32_t y0 = minY < 0 ? 0 : minY, y1 = maxY > height - 1 ? height - 1 : maxY;
  const double area = double(PlainEdge(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y));
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1 + 3 && x0 <= x1; ++x) {
      const int64_t e0 = PlainEdge(p0.x, p0.y, p1.x, p1.y, x, y), e1 = PlainEdge(p1.x, p1.y, p2.x, p2.y, x, y),
                    e2 = PlainEdge(p2.x, p2.y, p0.x, p0.y, x, y);
      if (e0 < 0 || e1 < 0 || e2 < 0) continue;
      const float v = float((double(e1) * p0.invDepth + double(e2) * p1.invDepth + double(e0) * p2.invDepth) / area);
      float& at = level[int64_t(y) * width + x];
      if (v > at) at = v;
    }
}

// Random triangles of every size and place (slivers, screen-filling ones,
// corners far outside the buffer, both windings), drawn over each other:
// level 0 matches the plain raster's bit for bit after every triangle.
TEST_F(OcclusionBufferTest, TheBlockRasterDrawsWhatThePlainRasterDraws) {
  std::mt19937 rng(160);
  const int32_t w = buffer->width, h = buffer->height;
  std::vector<float> plain(size_t(w) * size_t(h), 0.0f);
  OcclusionBuffer_BeginFrame(buffer, front);
  auto corner = [&](int32_t spread) {
    OccluderVertex v;
    v.x = int32_t(rng() % uint32_t(w + 2 * spread)) - spread;
    v.y = int32_t(rng() % uint32_t(h + 2 * spread)) - spread;
    v.fx = float(v.x);
    v.fy = float(v.y);
    v.invDepth = 0.01f + float(rng() % 1000) / 1000.0f;
    return v;
  };
  for (int t = 0; t < 3000; ++t) {
    const int32_t spread = t % 5 == 0 ? 4000 : t % 3 == 0 ? 40 : 2;
    OccluderVertex a = corner(spread), b = corner(spread), c = corner(spread);
    if (t % 7 == 0) {  // a small one
      b.x = a.x + int32_t(rng() % 9) - 4, b.y = a.y + int32_t(rng() % 9) - 4;
      c.x = a.x + int32_t(rng() % 9) - 4, c.y = a.y + int32_t(rng() % 9) - 4;
    }
    PlainRaster(plain.data(), w, h, a, b, c);
    OcclusionBuffer_RasterTriangle(buffer, a, b, c);
    ASSERT_EQ(std::memcmp(plain.data(), buffer->levels[0], plain.size() * sizeof(float)), 0) << "triangle " << t;
  }
  EXPECT_FALSE(buffer->empty);
}

TEST_F(OcclusionBufferTest, APolygonPartlyBehindTheCameraIsClippedAndStillHides) {
  // A wall turned so that its right edge lies 4 units behind the camera.
  OccluderMeshDesc m;
  OccluderWriter_AddQuad(&m, {-5, -5, 20}, {-5, 5, 20}, {7, 5, -4}, {7, -5, -4});
  Draw(m, front);
  EXPECT_EQ(set.clipCodes[2], kOccluderClipNear);
  EXPECT_FALSE(buffer->empty);
  // Behind the visible part (the wall is at depth 14 there).
  EXPECT_FALSE(OcclusionBuffer_IsBoxVisible(buffer, Cube({-2, 0, 18}, 0.5f), false));
  // In front of it.
  EXPECT_TRUE(OcclusionBuffer_IsBoxVisible(buffer, Cube({-2, 0, 10}, 0.5f), false));
}

TEST_F(OcclusionBufferTest, PolygonsWhollyOutsideOneEdgeOrBehindAreSkipped) {
  OccluderMeshDesc m;
  AddWall(&m, front, 10.0f, 5.0f);
  for (OccluderPoint& p : m.positions) p.x += 40.0f;  // right of the screen
  AddWall(&m, front, -10.0f, 5.0f);                   // behind the camera
  Draw(m, front);
  EXPECT_EQ(set.clipCodes[0], kOccluderClipRight);
  EXPECT_TRUE(buffer->empty);
}

TEST_F(OcclusionBufferTest, ThePreciseFaceTestHidesALeafTheRectangleCannotProve) {
  // The camera is rolled by 45 degrees: the box shows as a diamond, and so
  // does the occluder in front of it, which leaves the corners of the box's
  // screen rectangle uncovered.
  OcclusionView rolled;
  const float c = std::sqrt(0.5f);
  rolled.right = {c, c, 0};
  rolled.up = {-c, c, 0};
  OccluderMeshDesc m;
  const float r = 2.2f;
  OccluderWriter_AddQuad(&m, World(rolled, -r, 0, 10), World(rolled, 0, r, 10), World(rolled, r, 0, 10),
                         World(rolled, 0, -r, 10));
  Draw(m, rolled);
  const Aabb leaf = Cube({0, 0, 20}, 2.0f);
  EXPECT_TRUE(OcclusionBuffer_IsBoxVisible(buffer, leaf, false));
  EXPECT_FALSE(OcclusionBuffer_IsBoxVisible(buffer, leaf, true));
  // A leaf that shows beside the diamond stays visible under the face test.
  EXPECT_TRUE(OcclusionBuffer_IsBoxVisible(buffer, Cube({3.5f, 0, 20}, 2.0f), true));
}

TEST_F(OcclusionBufferTest, BoxesUnderThreePixelsUseLevelZeroAndTheRectangleOnly) {
  // A wall with a one-pixel slit: a tiny box behind the slit is tested on
  // level 0 and found visible through it; a wide one is hidden on a coarse
  // level only if every pixel there is covered, which the slit prevents.
  OccluderMeshDesc m;
  AddWall(&m, front, 10.0f, 5.0f);
  Draw(m, front);
  const int32_t x = 128, y = 72;
  buffer->levels[0][y * buffer->width + x] = 0.0f;
  OcclusionBuffer_BuildLevels(buffer);
  const Aabb tiny = Cube({0.01f, 0.01f, 60}, 0.01f);
  EXPECT_TRUE(OcclusionBuffer_IsBoxVisible(buffer, tiny, true));
  EXPECT_FALSE(OcclusionBuffer_IsBoxVisible(buffer, Cube({-2.0f, -2.0f, 60}, 0.01f), true));
  EXPECT_TRUE(OcclusionBuffer_IsBoxVisible(buffer, Cube({0, 0, 30}, 2.0f), false));
}

TEST_F(OcclusionBufferTest, TheDebugMappingFollowsNearestAndAverageDepth) {
  OccluderMeshDesc m;
  AddWall(&m, front, 10.0f, 5.0f);
  Draw(m, front);
  const OcclusionDebugMapping map = Occlusion_DebugMapping(buffer, 10);
  EXPECT_EQ(map.alpha, 255u);
  EXPECT_EQ(Occlusion_DebugMapping(buffer, 3).alpha, 78u);
  EXPECT_NEAR(map.nearestDepth, 10.0f, 1e-3f);
  EXPECT_NEAR(map.averageDepth, 10.0f, 1e-3f);
  // (depth - nearest) x 64 / (average - nearest + 3), shown inverted.
  EXPECT_EQ(Occlusion_DebugGrey(map, 13.0f), 255 - 64);
  EXPECT_EQ(Occlusion_DebugGrey(map, 10.0f), 255);
}

// The module as the program runs it: the chunk handler, the job through its
// stages, the installed test behind Visibility_IsBoxVisible and the switch.
class OcclusionModuleTest : public ::testing::Test {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  void SetUp() override {
    Console_Init();
    TaskSystem_Init();
    Occlusion_Init();
    Occlusion_InstallChunkHandler();
    Camera_Select(0);
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_SetOrientation(Matrix3_Identity());
    Camera_SetFovX(1.5707964f, 1.0f);
  }
  void TearDown() override {
    Occlusion_Release();
    ChunkDispatcher_Reset();
    TaskSystem_Shutdown();
    Console_Shutdown();
  }
  static bool Dispatch(const OccluderMeshDesc& m) {
    const std::vector<uint8_t> body = OccluderWriter_Body(m);
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    ChunkHeader h{};
    h.words[0] = ChunkTag("OCMH");
    h.words[2] = m.version;
    h.headerSize = 16;
    return ChunkDispatcher_Handler(ChunkTag("OCMH"))->HandleChunk(h, &s);
  }
  static void Frame() {
    Occlusion_SubmitJob();
    Occlusion_WaitJob();
  }
};

TEST_F(OcclusionModuleTest, TheFrameStagesFillTheBufferThatTheServiceAnswersFrom) {
  const Aabb hidden = Cube({0, 0, 20}, 1.0f);
  // No "OCMH" chunk: no buffer, nothing is ever hidden.
  Frame();
  EXPECT_EQ(Occlusion_Buffer(), nullptr);
  EXPECT_FALSE(Visibility_IsOcclusionActive());
  EXPECT_TRUE(Visibility_IsBoxVisible(hidden, 0));

  OccluderMeshDesc m;
  AddWall(&m, OcclusionView{}, 10.0f, 5.0f);
  ASSERT_TRUE(Dispatch(m));
  Frame();
  ASSERT_NE(Occlusion_Buffer(), nullptr);
  EXPECT_TRUE(Visibility_IsOcclusionActive());
  EXPECT_FALSE(Visibility_IsBoxVisible(hidden, 0));
  EXPECT_FALSE(Visibility_IsBoxVisible(hidden, 1));

  // A further chunk refills the set; a refused one keeps it.
  OccluderMeshDesc bad = m;
  bad.indices[0] = 99;
  EXPECT_FALSE(Dispatch(bad));
  EXPECT_EQ(Occlusion_Set()->vertexCount, 4u);

  // The camera turned away: the next frame draws nothing.
  Camera_SetOrientation(Matrix3{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}});
  Frame();
  EXPECT_TRUE(Visibility_IsBoxVisible(hidden, 0));
  Camera_SetOrientation(Matrix3_Identity());
  Frame();
  EXPECT_FALSE(Visibility_IsBoxVisible(hidden, 0));

  // "Visibility.RenderEverything": no job, every box visible.
  uint8_t ok = 0;
  Console_Execute(u"Visibility.RenderEverything 1", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_TRUE(*Occlusion_RenderEverythingSwitch());
  Frame();
  EXPECT_FALSE(Visibility_IsOcclusionActive());
  EXPECT_TRUE(Visibility_IsBoxVisible(hidden, 0));
  Console_Execute(u"Visibility.RenderEverything 0", 0, 0, &ok, nullptr, kConsoleSourceProgram);

  // The debug opacity takes only 0 to 10.
  Console_Execute(u"Visibility.DebugRenderOpacity 10", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  Console_Execute(u"Visibility.DebugRenderOpacity 25", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_EQ(*Occlusion_DebugOpacity(), 10);
  Console_Execute(u"Visibility.DebugRenderOpacity 0", 0, 0, &ok, nullptr, kConsoleSourceProgram);

  // Engine reset frees the set and the buffer.
  Occlusion_FreeLevel();
  EXPECT_EQ(Occlusion_Set(), nullptr);
  EXPECT_EQ(Occlusion_Buffer(), nullptr);
  EXPECT_TRUE(Visibility_IsBoxVisible(hidden, 0));
}


// A frame whose view and occluder set are the ones the buffer was drawn
// from keeps the buffer; its answers are those of a buffer drawn afresh,
// and a moved camera or a new set draws again.
TEST_F(OcclusionModuleTest, AnUnchangedViewKeepsTheBufferAndItsAnswers) {
  OccluderMeshDesc m;
  AddWall(&m, OcclusionView{}, 10.0f, 5.0f);
  ASSERT_TRUE(Dispatch(m));
  std::vector<Aabb> boxes;
  for (int x = -6; x <= 6; x += 2)
    for (int z = 5; z <= 30; z += 5) boxes.push_back(Cube({float(x), 0.5f * float(x), float(z)}, 0.6f));
  auto answers = [&boxes]() {
    std::vector<int> out;
    for (const Aabb& b : boxes) out.push_back(int(Visibility_IsBoxVisible(b, 0)) * 2 + int(Visibility_IsBoxVisible(b, 1)));
    return out;
  };
  Frame();
  const uint64_t drawn = Occlusion_Rebuilds();
  const std::vector<int> fresh = answers();
  EXPECT_NE(std::count(fresh.begin(), fresh.end(), 0), 0);  // the wall hides some
  EXPECT_NE(std::count(fresh.begin(), fresh.end(), 3), 0);  // and not all
  // With workers, a kept buffer's frame posts nothing (its job is a few
  // comparisons, run where it is submitted), nor does the drawing of a few
  // polygons; a drawing of many is posted.
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(4);
  TaskSystem_Init();
  const uint64_t posted = TaskSystem_Counters().jobs;
  for (int f = 0; f < 3; f++) {
    Frame();
    EXPECT_EQ(answers(), fresh);
  }
  EXPECT_EQ(Occlusion_Rebuilds(), drawn);
  EXPECT_EQ(TaskSystem_Counters().jobs, posted);
  // Moved a little and back: two drawings, the same answers again.
  Camera_SetPosition(Vec3{0.5f, 0, 0}, true);
  Frame();
  EXPECT_EQ(Occlusion_Rebuilds(), drawn + 1);
  EXPECT_EQ(TaskSystem_Counters().jobs, posted);
  // The same wall among forty more behind it: drawn on a worker, with the
  // answers of the one wall (the others lie behind it, past the boxes).
  OccluderMeshDesc many = m;
  for (int i = 0; i < 40; ++i) AddWall(&many, OcclusionView{}, 40.0f + float(i), 4.0f);
  ASSERT_TRUE(Dispatch(many));
  Camera_SetPosition(Vec3{0, 0, 0}, true);
  Frame();
  EXPECT_EQ(TaskSystem_Counters().jobs, posted + 1);
  EXPECT_EQ(answers(), fresh);
  ASSERT_TRUE(Dispatch(m));
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
  TaskSystem_Init();
  Camera_SetPosition(Vec3{0, 0, 0}, true);
  Frame();
  EXPECT_EQ(Occlusion_Rebuilds(), drawn + 3);
  EXPECT_EQ(answers(), fresh);
  // A new set under the same view is drawn: a wall further away hides less.
  OccluderMeshDesc far;
  AddWall(&far, OcclusionView{}, 25.0f, 5.0f);
  ASSERT_TRUE(Dispatch(far));
  Frame();
  EXPECT_EQ(Occlusion_Rebuilds(), drawn + 4);
  EXPECT_NE(answers(), fresh);
}

}  // namespace
