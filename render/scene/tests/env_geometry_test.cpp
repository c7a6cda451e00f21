// The environment passes over writer-made item lists on the device
// stand-in: the category ranges of a mixed list, the tree of a short list,
// the visibility job and the releases that wait for it, the opaque, water
// and transparent passes with their binds, the shadow draws and the
// streaming priorities, and a point light's gather of the scenery it reaches.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/tasks/task_system.h"
#include "foundation/streams/memory_stream.h"
#include "physics/geometry/view.h"
#include "platform/thread.h"
#include "render/core/materials/materials.h"
#include "render/core/resources/environment_geometry.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/environment/env_geometry.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lighting/scene_passes.h"
#include "render/scene/meshes/world_passes.h"
#include "render/scene/lights/light.h"
#include "render/scene/scene_switches.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "resources/materials/material_table.h"
#include "tools/render_data_writer.h"

namespace env_geometry_test {

// Material ids of the fixture.
enum : uint32_t {
  // The ids run from 101 to 110, so the 0x7777 used below names none of them.
  kPlain = 101, kMasked, kDecal, kBlendedDecal, kWater, kBlendedWater, kGlass, kRefracting, kHiddenPlain,
  kNoShadow,
};

// Material_GetOrCreate returns null for an id already in the table and hands the record over
// through its second argument. The fields are overwritten either way, so a test can call this
// again to redefine one of the fixture's materials.
void MakeMaterial(uint32_t id, uint32_t blend, uint32_t flags, int32_t slot3, uint32_t surface, uint32_t drawKind = 0) {
  MaterialRecord* existing = nullptr;
  MaterialRecord* m = Material_GetOrCreate(id, &existing);
  if (!m) m = existing;
  ASSERT_NE(m, nullptr);
  m->blendMode = blend;
  m->flags = flags;
  m->textureIndex[3] = slot3;
  m->wordD = surface;
  m->wordC = drawKind;
}

// Makes a one-triangle item with a unit box. The box lists minimum and maximum per axis, so
// Item(id, 4) spans x 4 to 5, y 0 to 1 and z 10 to 11, ahead of the fixture's camera.
EnvironmentWriterRange Item(uint32_t material, float x, float z = 10.0f, uint32_t vertexBuffer = 0,
                            uint32_t indexBuffer = 0) {
  EnvironmentWriterRange r;
  r.vertexBuffer = vertexBuffer;
  r.indexBuffer = indexBuffer;
  r.indexCount = 3;
  r.material = material;
  const float box[6] = {x, x + 1, 0, 1, z, z + 1};
  for (int k = 0; k < 6; ++k) r.box[k] = box[k];
  return r;
}

// The camera at the origin looking along +z with a 90-degree view.
void FrontPlanes() {
  // The side planes lean 45 degrees and s keeps their normals at unit length. The normals point
  // out of the view: for the second one, (0, 0, 10) gives -7.07 and is inside, while (-20, 0, 10)
  // gives +7.07 and is outside.
  const float s = std::sqrt(0.5f);
  const Vec3 normals[5] = {{0, 0, -1}, {-s, 0, -s}, {s, 0, -s}, {0, s, -s}, {0, -s, -s}};
  ViewPlane planes[5];
  for (int i = 0; i < 5; ++i) planes[i] = ViewPlane_Make(normals[i], i == 0 ? -0.1f : 0.0f);
  View_SetPlanes(planes);
}

// Items reach the environment passes as they do in the game, through a body that is written, read
// back and loaded. Tests then either run the visibility job or write the visibility marks by hand,
// and look at the recorded calls and the pass statistics.
class EnvGeometryTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    Materials_Init();
    // Released before the fixture adds its own materials, because the range test counts on there
    // being no default material.
    Materials_Release(true);
    // Tests turn single switches off and leave them so. Setting the whole array here gives the
    // next test a full set again.
    for (uint8_t& s : RenderSwitches) s = 1;
    EnvGeometry_Install();
    EnvGeometry_CreateVisibilityJob();
    // The arguments after the id sort an item into its category: a nonzero blend is see-through,
    // flag 1 makes a decal, a texture in slot 3 makes a masked material and surface 1 makes water.
    MakeMaterial(kPlain, 0, 0, -1, 0);
    MakeMaterial(kMasked, 0, 0, 5, 0);
    MakeMaterial(kDecal, 0, 1, -1, 0);
    MakeMaterial(kBlendedDecal, 2, 1, -1, 0);
    MakeMaterial(kWater, 0, 0, -1, 1);
    MakeMaterial(kBlendedWater, 2, 0, -1, 1);
    MakeMaterial(kGlass, 2, 0, -1, 0);
    MakeMaterial(kRefracting, 1, 0x10, -1, 0);
    // The last argument limits where an item is drawn: 2 keeps it out of the colour passes and 1
    // keeps it from casting shadows.
    MakeMaterial(kHiddenPlain, 0, 0, -1, 0, 2);
    MakeMaterial(kNoShadow, 0, 0, -1, 0, 1);
    FrontPlanes();
    ScenePasses_SetRecording(true);
    ScenePasses_ClearCalls();
  }
  void TearDown() override {
    // The geometry goes first, while the listener and the job still exist, because releasing a
    // list has to wait for a job that may be walking it.
    EnvironmentGeometry_Release();
    EnvGeometry_DestroyVisibilityJob();
    EnvironmentGeometry_SetListener(nullptr);
    ScenePasses_SetRecording(false);
    ScenePasses_ClearCalls();
    const ViewPlane open[5] = {};
    // The view planes are global, so the fixture's camera is cleared away for whatever runs next.
    View_SetPlanes(open);
    WorldMesh_Release();
    Materials_Release(true);
    Materials_Shutdown();
    RenderTest::TearDown();
  }
  // A load replaces the list from an earlier load, so one test can call this several times. It
  // returns whether the load succeeded, and callers assert on it.
  bool Load(const std::vector<EnvironmentWriterRange>& ranges, uint32_t indexBuffers = 1) {
    EnvironmentWriter e;
    e.vertexCounts = {4, 4};
    e.indices.assign(indexBuffers, {0, 1, 2, 2, 1, 3});
    e.ranges = ranges;
    std::vector<uint8_t> body = EnvironmentWriter_Body(e);
    // The stream reads straight from body, a local of this function, so body has to outlive the
    // load call below.
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    return EnvironmentGeometry_Load(8, 1, &s, uint32_t(body.size()));
  }
  // Starts the job and waits, so the marks can be read as soon as this returns. A second start
  // with the same frame number on an unchanged list does nothing, so pass a new number to have it
  // walked again.
  void Visibility(uint32_t frame = 7) {
    EnvGeometry_StartVisibilityOnFrame(frame);
    EnvGeometry_WaitVisibility();
  }
  // Turns each recorded call into its name and, if the argument is not negative, a space and the
  // number, such as "WorldMesh_DrawRange 1" or plain "WorldMesh_EndPass".
  std::vector<std::string> Calls() {
    uint32_t n = 0;
    const ScenePassCall* c = ScenePasses_Calls(&n);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < n; ++i)
      out.push_back(std::string(c[i].name) + (c[i].argument >= 0 ? " " + std::to_string(c[i].argument) : ""));
    return out;
  }
  // List positions of the items drawn by the latest pass. The next pass replaces them, even with
  // an empty list.
  std::vector<uint32_t> Drawn() { return EnvGeometry_LastPassStats()->items; }
};

// The list runs in the order plain, masked, decal, water, transparent. Items 1, 3, 9 and 11 have
// no material and are counted with the category before them.
TEST_F(EnvGeometryTest, RangesOfAMixedList) {
  // 0x7777 names no material, and no default material exists: such items
  // join the last category begun.
  ASSERT_TRUE(Load({Item(kPlain, 0), Item(0x7777, 1), Item(kMasked, 2), Item(0x7777, 3), Item(kDecal, 4),
                    Item(kBlendedDecal, 5), Item(kDecal, 6), Item(kWater, 7), Item(kBlendedWater, 8),
                    Item(0x7777, 9), Item(kGlass, 10), Item(0x7777, 11)}));
  EnvGeometry_ComputeRanges();
  const EnvGeometryRanges* r = EnvGeometry_Ranges();
  EXPECT_TRUE(r->rangesComputed);
  // A start is the first item and an end is one past the last, so each end is start plus count:
  // masked 2 + 2 = 4, decals 4 + 3 = 7, water 7 + 3 = 10, transparent 10 + 2 = 12.
  EXPECT_EQ(r->plainCount, 2);
  EXPECT_EQ(r->maskedStart, 2);
  EXPECT_EQ(r->maskedCount, 2);
  EXPECT_EQ(r->maskedEnd, 4);
  EXPECT_EQ(r->decalStart, 4);
  EXPECT_EQ(r->decalCount, 3);
  EXPECT_EQ(r->decalEnd, 7);
  // Marks the first blended decal and nothing more: item 6, behind it, is an unblended one again.
  EXPECT_EQ(r->firstBlendedDecal, 5);
  EXPECT_EQ(r->waterStart, 7);
  EXPECT_EQ(r->waterCount, 3);
  EXPECT_EQ(r->waterEnd, 10);
  EXPECT_EQ(r->transparentStart, 10);
  EXPECT_EQ(r->transparentCount, 2);
  EXPECT_EQ(r->transparentEnd, 12);
  // A list of plain items only leaves the other starts at -1.
  ASSERT_TRUE(Load({Item(kPlain, 0), Item(kPlain, 1)}));
  // The ranges are computed anew after a load, and r still points at the same object, so it shows
  // the new values.
  EnvGeometry_ComputeRanges();
  EXPECT_EQ(r->plainCount, 2);
  EXPECT_EQ(r->maskedStart, -1);
  EXPECT_EQ(r->maskedEnd, -1);
  EXPECT_EQ(r->transparentEnd, -1);
}

TEST_F(EnvGeometryTest, AShortListIsOneNode) {
  ASSERT_TRUE(Load({Item(kPlain, 0), Item(kPlain, 4), Item(kPlain, 8)}));
  const Bvh4* t = EnvGeometry_Tree();
  ASSERT_EQ(t->nodeCount, 1u);
  for (uint32_t k = 0; k < 3; ++k) {
    // A leaf child keeps its leaf number above the low byte, which is 1 here, so the three
    // children read 1, 257 and 513. The fourth slot holds 0 for no child.
    EXPECT_EQ(t->nodes[0].child[k], 1u + k * 256u);
    EXPECT_EQ(EnvGeometry_LeafItem(k), k);
    EXPECT_FLOAT_EQ(Bvh4Node_GetBox(&t->nodes[0], k).minX, float(k * 4));
  }
  EXPECT_EQ(t->nodes[0].child[3], 0u);
  const Aabb empty = Bvh4Node_GetBox(&t->nodes[0], 3);
  // The unused slot has an inverted box, its minimum above its maximum, so no overlap test can hit
  // it.
  EXPECT_GT(empty.minX, empty.maxX);
  EXPECT_EQ(t->nodes[0].stamp[0], 0u);
}

TEST_F(EnvGeometryTest, TheJobMarksWhatIsInViewOncePerFrame) {
  // Sixteen items ahead in view and sixteen far behind: a leaf's items are
  // marked together, and the two halves of the list share no leaf.
  std::vector<EnvironmentWriterRange> items;
  // Two rows of eight at z 30 and 32, with x from -8 to 7. The view is about 30 units wide to
  // either side there, so they are well inside.
  for (int i = 0; i < 16; ++i) items.push_back(Item(kPlain, float(i % 8) * 2 - 8, 30.0f + float(i / 8) * 2));
  for (int i = 0; i < 16; ++i) items.push_back(Item(kPlain, float(i % 8) * 2 - 8, -500.0f - float(i / 8) * 2));
  ASSERT_TRUE(Load(items));
  Visibility();
  const uint8_t* v = EnvGeometry_Visible();
  for (int i = 0; i < 32; ++i) EXPECT_EQ(v[i], i < 16 ? 255 : 0) << i;
  // The same frame number submits nothing again.
  EnvGeometry_StartVisibilityOnFrame(7);
  // Nothing pending shows that the call did not start a second job for frame 7.
  EXPECT_FALSE(EnvGeometry_VisibilityPending());
  // A box that is not finite is empty: never in view, however near.
  EnvironmentWriterRange broken = Item(kPlain, 0);
  // The broken item shares its place with item 0, which is in view, so the NaN in its maximum x is
  // the one reason for it to stay unmarked.
  broken.box[1] = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(Load({Item(kPlain, 0), broken, Item(kPlain, 2)}));
  // A new frame number, so that the job does run over the new list.
  Visibility(8);
  EXPECT_EQ(EnvGeometry_Visible()[0], 255);
  EXPECT_EQ(EnvGeometry_Visible()[1], 0);
  EXPECT_EQ(EnvGeometry_Visible()[2], 255);
}

// The job reads the item list from a worker thread. A release that did not wait would free the
// list under it, so each of the three ways to lose a list is tried with a job just started.
TEST_F(EnvGeometryTest, EveryReleaseWaitsForThePendingJob) {
  // The task system is shut down and started again under the override so that it has workers, and
  // a job can still be pending when the start call returns.
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(3);
  TaskSystem_Init();
  std::vector<EnvironmentWriterRange> items;
  // Long enough to be handed to a worker. A short list is walked inside the start call and would
  // never be pending.
  for (int i = 0; i < 4000; ++i) items.push_back(Item(kPlain, float(i % 200) - 100, float(i / 200) + 1));
  for (int path = 0; path < 3; ++path) {
    ASSERT_TRUE(Load(items));
    EnvGeometry_StartVisibilityOnFrame(uint32_t(path + 1));
    ASSERT_TRUE(EnvGeometry_VisibilityPending());
    if (path == 0) {
      EnvironmentGeometry_Release();  // level unload
    } else if (path == 1) {
      ASSERT_TRUE(Load({Item(kPlain, 0)}));  // a load over the old list
    } else {
      EnvGeometry_Release();  // shutdown
    }
    EXPECT_FALSE(EnvGeometry_VisibilityPending()) << path;
    // The load on path 1 leaves its single new item; the other two paths leave none. In each case
    // the ranges of the old list are gone, to be computed again later.
    EXPECT_EQ(EnvGeometry_ItemCount(), path == 1 ? 1u : 0u);
    EXPECT_EQ(EnvGeometry_Ranges()->plainCount, 0);
    EXPECT_FALSE(EnvGeometry_Ranges()->rangesComputed);
  }
  // The last path shut the module down, so the array of marks is gone as well.
  EXPECT_EQ(EnvGeometry_Visible(), nullptr);
  TaskSystem_Shutdown();
  // The override has to be in place while the task system starts, so it is set to 1 before the
  // start and to 0 afterwards.
  PlatThread_OverrideHardwareThreads(1);
  TaskSystem_Init();
  PlatThread_OverrideHardwareThreads(0);
}

TEST_F(EnvGeometryTest, AFewItemsAreWalkedWhereSubmittedAndALongListOnTheWorkers) {
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(8);
  TaskSystem_Init();
  // Thirty-two items, half ahead in view: the walk is not posted, and its
  // marks are there at once.
  std::vector<EnvironmentWriterRange> items;
  for (int i = 0; i < 32; ++i) items.push_back(Item(kPlain, float(i % 8) * 2 - 8, i < 16 ? 30.0f : -500.0f));
  ASSERT_TRUE(Load(items));
  // The counter keeps growing, so a reading taken just before the walk is subtracted. Zero means
  // the walk ran on the calling thread, one means it was posted as a job.
  uint64_t jobs = TaskSystem_Counters().jobs;
  Visibility(1);
  EXPECT_EQ(TaskSystem_Counters().jobs - jobs, 0u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(EnvGeometry_Visible()[i], i < 16 ? 255 : 0) << i;
  // Four thousand items are walked by a worker, with the same marks.
  items.clear();
  for (int i = 0; i < 4000; ++i) items.push_back(Item(kPlain, float(i % 200) - 100, i < 2000 ? 30.0f : -500.0f));
  ASSERT_TRUE(Load(items));
  jobs = TaskSystem_Counters().jobs;
  Visibility(2);
  EXPECT_EQ(TaskSystem_Counters().jobs - jobs, 1u);
  uint32_t marked = 0;
  for (int i = 0; i < 4000; ++i) marked += EnvGeometry_Visible()[i] == 255 ? 1 : 0;
  // Just some of the first 2000 must be marked: their x runs from -100 to 99 while the view at z
  // 30 reaches about 30 to either side. The second half lies far behind, and none of it may be
  // marked.
  EXPECT_GT(marked, 0u);
  for (int i = 2000; i < 4000; ++i) EXPECT_EQ(EnvGeometry_Visible()[i], 0) << i;
  // Released while the task system still runs, before the shutdown below.
  EnvGeometry_Release();
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(1);
  TaskSystem_Init();
  PlatThread_OverrideHardwareThreads(0);
}

// Items 0, 1, 4, 5 and 6 remain. Item 2 is kept out of colour passes by its material, item 3 is
// marked as not visible and item 7 belongs to the transparent pass.
TEST_F(EnvGeometryTest, TheOpaquePassDrawsVisiblePlainMaskedAndDecalItems) {
  ASSERT_TRUE(Load({Item(kPlain, 0), Item(kPlain, 1, 10, 1), Item(kHiddenPlain, 2), Item(kPlain, 3, -10),
                    Item(kMasked, 4), Item(kMasked, 5), Item(kDecal, 6), Item(kGlass, 7)},
                   2));
  uint8_t* v = EnvGeometry_Visible();
  // The marks are written by hand in place of a job, which makes the pass depend on exactly these
  // values.
  for (uint32_t i = 0; i < 8; ++i) v[i] = i == 3 ? 0 : 255;
  ScenePasses_ClearCalls();
  // No ranges were computed after the load, so the pass works them out itself. Plain items go
  // through WorldMesh_DrawRange, masked ones and decals through WorldMesh_DrawRangeLit.
  EnvGeometry_OpaquePass();
  const std::vector<std::string> expected = {"WorldMesh_BeginPass 0",    "WorldMesh_DrawRange 0",
                                             "WorldMesh_DrawRange 1",    "WorldMesh_DrawRangeLit 4",
                                             "WorldMesh_DrawRangeLit 5", "WorldMesh_DrawRangeLit 6",
                                             "WorldMesh_EndPass"};
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{0, 1, 4, 5, 6}));
  const EnvPassStats* s = EnvGeometry_LastPassStats();
  EXPECT_EQ(s->indexBinds, 1u);
  EXPECT_EQ(s->vertexBinds, 3u);  // 0, then 1 for item 1, then 0 again
  EXPECT_EQ(s->materialLookups, 4u);  // plain, hidden, masked, decal (item 1 shares item 0's)
  EXPECT_EQ(Draws().size(), 5u);
  // With the environment switched off the pass returns before it begins, so not even the begin
  // call is recorded.
  RenderSwitches[kSwitchEnvironment] = 0;
  ScenePasses_ClearCalls();
  EnvGeometry_OpaquePass();
  EXPECT_TRUE(Calls().empty());
}

TEST_F(EnvGeometryTest, TheTransparentPassBeginsOnlyForAVisibleItem) {
  // At z -10 both see-through items are behind the camera. The pass must not begin for them, and
  // the plain item in view does not count.
  ASSERT_TRUE(Load({Item(kPlain, 0), Item(kGlass, 1, -10), Item(kRefracting, 2, -10)}));
  Visibility();
  ScenePasses_ClearCalls();
  EnvGeometry_TransparentPass();
  EXPECT_EQ(ScenePasses_CountOf("WorldMesh_BeginPass"), 0u);
  EXPECT_FALSE(EnvGeometry_Ranges()->refractionVisible);

  ASSERT_TRUE(Load({Item(kPlain, 0), Item(kGlass, 1), Item(kRefracting, 2)}));
  Visibility();
  ScenePasses_ClearCalls();
  EnvGeometry_TransparentPass();
  const std::vector<std::string> expected = {"WorldMesh_BeginPass 1", "WorldMesh_DrawRangeLit 1", "WorldMesh_DrawRangeLit 2",
                                             "WorldMesh_EndPass"};
  EXPECT_EQ(Calls(), expected);
  // Set because a refracting item is in view; with that item behind the camera, above, it stayed
  // false.
  EXPECT_TRUE(EnvGeometry_Ranges()->refractionVisible);
}

TEST_F(EnvGeometryTest, TheWaterPassSkipsHiddenWaterAndUnbindsItsTextures) {
  // Redefines the fixture's material with draw kind 2. SetUp makes it afresh for the next test.
  MakeMaterial(kBlendedWater, 2, 0, -1, 1, 2);  // never drawn in colour passes
  ASSERT_TRUE(Load({Item(kPlain, 0), Item(kWater, 1), Item(kBlendedWater, 2), Item(kWater, 3)}));
  uint8_t* v = EnvGeometry_Visible();
  for (uint32_t i = 0; i < 4; ++i) v[i] = i == 3 ? 0 : 255;
  ScenePasses_ClearCalls();
  EnvGeometry_DrawWater();
  // One of three water items is left: item 2 is ruled out by its draw kind and item 3 by its
  // visibility mark.
  const std::vector<std::string> expected = {"Water_BeginPass", "Water_DrawRange 1"};
  EXPECT_EQ(Calls(), expected);
  // A texture still bound for reading cannot serve as a render target, so the slot must be empty
  // once the pass is over.
  EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(0, 0), nullptr);
  RenderSwitches[kSwitchWater] = 0;
  ScenePasses_ClearCalls();
  EnvGeometry_DrawWater();
  EXPECT_TRUE(Calls().empty());
}

// Each gathered item carries a mask with one bit per cube face, and a face draws the items whose
// bit is set. The return value tells whether one of the items drawn had its item flag set.
TEST_F(EnvGeometryTest, LightFaceShadowsDrawTheFaceAndReportTheItemFlag) {
  EnvironmentWriterRange flagged = Item(kPlain, 1);
  flagged.itemFlag = 1;
  ASSERT_TRUE(Load({Item(kPlain, 0), flagged, Item(kMasked, 2), Item(kGlass, 3)}));
  EnvGeometry_ComputeRanges();
  Light light{};
  LightDrawEntry e{};
  e.light = &light;
  e.envCount = 5;
  e.envItems[0] = {0, 0x01};
  e.envItems[1] = {1, 0x02};
  e.envItems[2] = {2, 0x03};
  e.envItems[3] = {3, 0x03};   // transparent: never a shadow caster
  e.envItems[4] = {900, 0x03};  // past the list: skipped
  // The cursor stands at the last gathered item, yet the draw below still begins with the first.
  e.envCursor = 4;
  ScenePasses_ClearCalls();
  // Face 0 is bit 0x01, held by items 0 and 2 among the valid casters. The flagged item 1 is not
  // on this face, hence false.
  EXPECT_FALSE(EnvGeometry_DrawLightShadowFaces(&e, 0));
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{0, 2}));
  // The masked item alone shows up in the recording; the plain one is drawn too, as the list of
  // drawn items proves.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"WorldMesh_DrawCasterRange 2"}));
  // Face 1 is bit 0x02, held by items 1 and 2, and item 1 has the flag.
  EXPECT_TRUE(EnvGeometry_DrawLightShadowFaces(&e, 1));
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{1, 2}));
  // Face 5 would need bit 0x20, which no item has, so nothing is drawn and the result is false.
  EXPECT_FALSE(EnvGeometry_DrawLightShadowFaces(&e, 5));
  EXPECT_TRUE(Drawn().empty());
  // Draws the casters once without regard to their faces; the transparent item and the one past
  // the list are still left out.
  EnvGeometry_DrawLightShadow(&e);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(EnvGeometryTest, CascadeShadowsDrawTheRowsCasters) {
  ASSERT_TRUE(Load({Item(kPlain, 0), Item(kNoShadow, 1), Item(kPlain, 2), Item(kMasked, 3), Item(kMasked, 4)}));
  EnvGeometry_ComputeRanges();
  ShadowCasterItem* c = EnvGeometry_Casters();
  // Bit n puts an item in cascade n. Cascade 0 has items 0, 1 and 3, less item 1 whose material
  // casts no shadow; cascade 1 has items 2, 3 and 4.
  const uint8_t masks[5] = {0x1, 0x1, 0x2, 0x3, 0x2};
  for (int i = 0; i < 5; ++i) c[i].cascadeMask = masks[i];
  EnvGeometry_DrawCascadeShadow(0);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{0, 3}));
  const uint32_t before = uint32_t(Draws().size());
  EnvGeometry_DrawCascadeShadow(1);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{2, 3, 4}));
  // The plain caster draws depth only; the masked ones through the
  // alpha-tested pair, a pixel program of their own.
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), before + 3);
  EXPECT_EQ(d[before].shaders[0], 0u);
  EXPECT_NE(d[before + 1].shaders[0], 0u);
  EXPECT_NE(d[before + 1].shaders[1], d[before].shaders[1]);
  EXPECT_EQ(d[before + 2].shaders[0], d[before + 1].shaders[0]);
  // The highest bit of a 32-bit mask, set for no item here, so the pass draws nothing.
  EnvGeometry_DrawCascadeShadow(31);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(EnvGeometryTest, StreamingPrioritiesByDistanceAndFacing) {
  EnvStreamingView view;
  view.forward = Vec3{0, 0, 1};
  const float radius = 10.0f;
  struct Row {
    float box[6];
    uint32_t priority;
  } rows[] = {
      {{-1, 1, -1, 1, -1, 1}, 50000},     // around the camera
      {{-1, 1, -1, 1, 10, 12}, 0},        // its nearest point exactly at the distance
      {{-1, 1, -1, 1, 5, 6}, 15000},      // ahead at half the distance: 10000 x 2 x 0.75
      {{-1, 1, -1, 1, -6, -5}, 0},        // behind: no facing
      {{5, 6, -1, 1, -1, 1}, 7500},       // beside: 10000 x 1 x 0.75
      {{-1, 1, -1, 1, 11, 12}, 0},        // past the distance
  };
  for (const Row& r : rows) {
    EnvDrawItem item{};
    for (int k = 0; k < 6; ++k) item.box[k] = r.box[k];
    EXPECT_EQ(EnvGeometry_ItemPriority(item, view, radius), r.priority) << r.box[4];
  }
}

// Without a loaded list the passes, the job and the streaming update must return early and touch
// nothing.
TEST_F(EnvGeometryTest, NoItemsNoWork) {
  ScenePasses_ClearCalls();
  EnvGeometry_StartVisibilityOnFrame(3);
  EXPECT_FALSE(EnvGeometry_VisibilityPending());
  EnvGeometry_OpaquePass();
  EnvGeometry_TransparentPass();
  EnvGeometry_DrawCascadeShadow(0);
  EnvGeometry_UpdateStreaming(30.0f);
  EXPECT_TRUE(Calls().empty());
}

// A point light's scenery gather over the environment tree: the items its
// range reaches whose material casts shadows, with their cube faces.
TEST_F(EnvGeometryTest, APointLightGathersTheSceneryItsRangeReaches) {
  // From the light at (0.5, 0.5, 8), item 0 is 2 units away, item 1 about 2.5, item 3 about 3.2
  // and item 2 nearly 50, against a radius of 5. Item 1 is therefore in range and drops out for
  // its material alone.
  ASSERT_TRUE(Load({Item(kPlain, 0), Item(kNoShadow, 2), Item(kPlain, 50), Item(kPlain, -3)}));
  Light l{};
  Light_InitDefaults(&l);
  l.position = Vec3{0.5f, 0.5f, 8.0f};
  l.radius = 5.0f;
  // Scenery is the one kind asked for, which is why no model may be gathered.
  l.interaction.flags = kInteractScenery;
  LightDrawEntry e{};
  LightDrawEntry_Init(&e, &l, 1.0f, 1.0f);
  LightDraw_Lists()->points = nullptr;
  LightInteraction_GatherPoint(&e);
  std::vector<uint32_t> items;
  for (uint32_t i = 0; i < e.envCount; ++i) items.push_back(e.envItems[i].item);
  // The tree does not promise to return items in list order, so they are sorted before the
  // comparison.
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<uint32_t>{0, 3})) << "item 1 casts no shadow, item 2 is out of range";
  // Bit 4 is the +z face. Item 3 lies mostly to the side, but its far end at 2.5 across and 3
  // ahead still reaches into that face.
  for (uint32_t i = 0; i < e.envCount; ++i) EXPECT_NE(e.envItems[i].faceMask & 0x10u, 0u) << "ahead along +z";
  EXPECT_EQ(e.modelCount, 0u);
}

}  // namespace env_geometry_test
