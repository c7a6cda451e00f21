// Render models on real model instances: making, replacing and clearing the
// instance by model hash, the tint, fade and render flags of the settings
// step, and the settings step handing the instance to the open render queue
// through the scene renderer's service.
#include <gtest/gtest.h>

#include <cstdint>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "entity/objects/services/render_model.h"
#include "foundation/text/name_hash.h"
#include "render/scene/queue/render_model_ops.h"
#include "render/scene/queue/render_queue.h"
#include "render/scene/render_scene.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/model_chunk_writer.h"

namespace {

class RenderModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelTables_ClearAll();
    SkinnedModelDesc m;
    m.name = "render model test";
    m.parents = {-1};
    m.locals.resize(1);
    ChunkBuilder b;
    ModelWriter_Hskn(b, m);
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
    RenderQueue_Reset();
  }
  void TearDown() override {
    RenderModel_Destruct(&model);
    RenderQueue_Reset();
    SceneRenderService_Install(nullptr);
    SceneService_Install(nullptr);
    RenderQueue_SetDrawer(nullptr);
    ModelTables_ClearAll();
  }
  const uint32_t hash = NameHash_Compute("render model test");
  RenderModel model;
};

TEST_F(RenderModelTest, SetModelMakesReplacesAndClearsTheInstance) {
  RenderModel_SetModel(&model, NameHash_Compute("no such model"), 0, 0, 0.0f);
  EXPECT_EQ(model.modelInstance, nullptr) << "a model the table lacks makes no instance";
  RenderModel_SetModel(&model, hash, 0, 0, 0.0f);
  ModelInstance* instance = RenderModel_Instance(&model);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->modelHashes[0], hash);
  EXPECT_EQ(model.animationId, 0u);
  // The same model again keeps the instance.
  RenderModel_SetModel(&model, hash, 0, 0, 0.0f);
  EXPECT_EQ(RenderModel_Instance(&model), instance);
  RenderModel_SetModel(&model, 0, 0, 0, 0.0f);
  EXPECT_EQ(model.modelInstance, nullptr);
  // A new instance takes over the lighting of the recorded lighting parent.
  ModelInstance parent;
  model.lightingParent = &parent;
  RenderModel_SetModel(&model, hash, 0, 0, 0.0f);
  ASSERT_NE(RenderModel_Instance(&model), nullptr);
  EXPECT_EQ(RenderModel_Instance(&model)->lightingParent, &parent);
  RenderModel_SetModel(&model, 0, 0, 0, 0.0f);
  model.lightingParent = nullptr;
  // Without an instance every operation does nothing.
  RenderModel_PlayAnimation(&model, 0, 0, 0.0f);
  RenderModel_SetAnimationEnd(&model, 0.5f);
  EXPECT_EQ(model.animationId, 0u);
  RenderModel_SetMesh(&model, ModelInstance_Construct(hash));
  EXPECT_NE(RenderModel_Instance(&model), nullptr);
}

TEST_F(RenderModelTest, SettingsGiveTintFadeAndRenderFlags) {
  struct FlagCase {
    uint32_t modelFlags, renderFlags;
  } flagCases[] = {{0x02, 0x40000000u}, {0x04, 0x20000000u}, {0x400, 0x8000000u},
                   {0x800, 0x10000000u}, {0x1000000, 0x1000000u}, {0x2000000, 0x2000000u},
                   {0x21, 0}};
  for (const FlagCase& c : flagCases) EXPECT_EQ(RenderModel_RenderFlags(c.modelFlags), c.renderFlags) << c.modelFlags;
  struct TintCase {
    uint32_t flags, packed;
    bool tinted;
    float r, g, b;
  } tintCases[] = {{0x80 | 0x01, 0x00FF0000u, true, 0.5f, 0.5f, 0.5f},
                   {0x01, 0x00FF3300u, true, 1.0f, 0.2f, 0.0f},
                   {0x21, 0x00FFFFFFu, true, 0.0f, 0.0f, 0.0f},
                   {0x20, 0x00FFFFFFu, false, 0, 0, 0}};
  for (const TintCase& c : tintCases) {
    float t[3] = {-1, -1, -1};
    EXPECT_EQ(RenderModel_Tint(c.flags, c.packed, t), c.tinted) << c.flags;
    if (!c.tinted) continue;
    EXPECT_FLOAT_EQ(t[0], c.r) << c.flags;
    EXPECT_FLOAT_EQ(t[1], c.g) << c.flags;
    EXPECT_FLOAT_EQ(t[2], c.b) << c.flags;
  }

  RenderModel_SetModel(&model, hash, 0, 0, 0.0f);
  ModelInstance* instance = RenderModel_Instance(&model);
  ASSERT_NE(instance, nullptr);
  model.flags = 0x01 | 0x2000;
  model.tintColour = 0x00FF3300u;
  model.fade = 0.5f;
  RenderModel_ApplySettingsWith(&model, -1, false);
  EXPECT_FLOAT_EQ(instance->renderValue, 1.0f) << "a detail object is left alone while details are off";
  RenderModel_ApplySettingsWith(&model, -1, true);
  EXPECT_FLOAT_EQ(instance->renderValue, 0.5f);
  EXPECT_FLOAT_EQ(instance->tint[0], 1.0f);
  EXPECT_FLOAT_EQ(instance->tint[1], 0.2f);
}

TEST_F(RenderModelTest, AppliedSettingsHandTheInstanceToTheOpenQueue) {
  RenderScene_Install();
  RenderModel_SetModel(&model, hash, 0, 0, 0.0f);
  ASSERT_NE(model.modelInstance, nullptr);
  // The game objects' call reaches the settings step through the service.
  RenderQueue_Begin();
  RenderModel_ApplySettings(&model, -1);
  ASSERT_EQ(RenderQueue_State()->count, 1u);
  const RenderQueueEntry* e = RenderQueue_Entry(0);
  EXPECT_EQ(e->kind, kQueueRigid) << "one bone: a rigid model";
  EXPECT_EQ(e->groupKey, hash);
  EXPECT_EQ(e->sortKey, uint32_t(kQueueRigid) << 16);
  RenderQueue_Flush();
  RenderQueue_FlushTransparent();
  // The root-pivot flag hands the pose an argument of -1 (and, without a
  // pivot in the pose, leaves the transform where it is).
  model.modelInstance->position = Vec3{1, 2, 3};
  for (uint32_t flags : {0u, 0x200u}) {
    model.flags = flags;
    RenderQueue_Begin();
    RenderModel_ApplySettings(&model, 4);
    ASSERT_EQ(RenderQueue_State()->count, 1u);
    EXPECT_EQ(RenderQueue_Entry(0)->argument, flags ? -1 : 4) << flags;
    EXPECT_EQ(model.modelInstance->position.y, 2.0f);
    RenderQueue_Flush();
    RenderQueue_FlushTransparent();
  }
  model.flags = 0;
  // A fading model goes with the blended entries, far to near.
  model.fade = 0.5f;
  RenderQueue_Begin();
  RenderModel_ApplySettings(&model, -1);
  ASSERT_EQ(RenderQueue_State()->count, 1u);
  EXPECT_EQ(RenderQueue_Entry(0)->groupKey, 0u);
  EXPECT_NE(RenderQueue_Entry(0)->sortKey & 0x80000000u, 0u);
  RenderQueue_Flush();
  RenderQueue_FlushTransparent();
  // With the queue closed nothing is recorded.
  RenderModel_ApplySettings(&model, -1);
  EXPECT_EQ(RenderQueue_State()->count, 0u);
}

}  // namespace
