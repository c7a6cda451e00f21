#include <gtest/gtest.h>

#include "render/effects/base/effect_instance.h"
#include "tools/effect_chunk_writer.h"

namespace {

class EffectBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmpl = EffectTemplateWriter_AddToStore(kHash, 2.0f, {7, 8});
    Fx_SetEnabled(true);
  }
  void TearDown() override {
    Fx_ClearDirectEffects();
    Fx_ClearAssets();
    Fx_ResetRenderLists();
  }
  uint32_t Start(EffectInstance* fx, uint32_t hash, uint32_t kind) {
    EffectInstance_Construct(fx, kind);
    return EffectInstance_Start(fx, Vec3{1, 2, 3}, Matrix3_Identity(), hash, kind, 42);
  }
  static constexpr uint32_t kHash = 0x1234;
  EffectTemplate* tmpl = nullptr;
};

TEST_F(EffectBaseTest, StartRefusesWhenOffFullOrWithoutTemplate) {
  auto* fx = new EffectInstance;
  EXPECT_EQ(fx->colour, 255);
  const uint32_t id = Start(fx, kHash, 0);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Fx_FindDirectEffect(id), fx);
  EXPECT_EQ(fx->emitters.size(), 2u);
  EXPECT_EQ(fx->state, kEffectActive);

  EffectInstance missing;
  EXPECT_EQ(Start(&missing, 0x9999, 0), 0u);
  EXPECT_EQ(missing.state, kEffectEnded);

  Fx_SetEnabled(false);
  EffectInstance off;
  EXPECT_EQ(Start(&off, kHash, 0), 0u);
  Fx_SetEnabled(true);

  while (Fx_DirectEffectCount() < 1024) Start(new EffectInstance, kHash, 0);
  EffectInstance full;
  EXPECT_EQ(Start(&full, kHash, 0), 0u);
  EXPECT_FALSE(Fx_CanStartEffect());
}

// The phase runs at frame time / duration; an ended effect dies out once its
// particles are gone and is freed unless its kind makes it restartable.
TEST_F(EffectBaseTest, EndingDiesOutThenHeldOrFreed) {
  auto* plain = new EffectInstance;
  auto* restartable = new EffectInstance;
  uint32_t plainId = Start(plain, kHash, 0);
  uint32_t heldId = Start(restartable, kHash, kEffectKindRestartable);
  Fx_UpdateDirectEffects(0.5f);
  EXPECT_FLOAT_EQ(plain->phase, 0.25f);

  plain->emitters[0]->particles.push_back(EffectParticle{});
  Fx_QueueEnd(plainId, false);
  Fx_QueueEnd(heldId, false);
  Fx_UpdateDirectEffects(0.1f);
  EXPECT_EQ(Fx_FindDirectEffect(plainId), plain) << "particles still live";
  EXPECT_EQ(plain->state, kEffectEnding);
  plain->emitters[0]->particles.clear();
  Fx_UpdateDirectEffects(0.1f);
  EXPECT_EQ(Fx_FindDirectEffect(plainId), nullptr);
  EXPECT_EQ(restartable->state, kEffectHeld);

  Fx_QueueRestart(heldId);
  EXPECT_EQ(restartable->state, kEffectActive);
  EXPECT_EQ(restartable->phase, 0.0f);
  Fx_QueueRemove(&heldId);
  EXPECT_EQ(heldId, 0u);
  EXPECT_EQ(Fx_DirectEffectCount(), 0u);
}

// A live effect moves with its emitters; the id of one that is gone is
// cleared.
TEST_F(EffectBaseTest, SetPositionMovesALiveEffectAndForgetsAGoneOne) {
  auto* fx = new EffectInstance;
  uint32_t id = Start(fx, kHash, 0);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(Fx_SetEffectPosition(&id, Vec3{4, 5, 6}));
  EXPECT_EQ(fx->position.y, 5.0f);
  for (EffectEmitter* e : fx->emitters) EXPECT_EQ(e->position.z, 6.0f);
  uint32_t copy = id;
  Fx_QueueRemove(&copy);
  EXPECT_FALSE(Fx_SetEffectPosition(&id, Vec3{0, 0, 0}));
  EXPECT_EQ(id, 0u);
}

TEST_F(EffectBaseTest, RenderListTakesVisibleEmittersAndDropsWhenFull) {
  auto* fx = new EffectInstance;
  Start(fx, kHash, 0);
  EffectRenderList* list = Fx_RenderListFor(0);
  Fx_UpdateDirectEffects(0.01f);
  EXPECT_EQ(list->count.load(), 2u);
  fx->colour = 0;
  Fx_UpdateDirectEffects(0.01f);
  EXPECT_EQ(list->count.load(), 2u) << "colour 0 keeps emitters out";

  list->count.store(kEffectRenderListCapacity - 1);
  EXPECT_TRUE(EffectRenderList_Add(list, fx->emitters[0]));
  EXPECT_FALSE(EffectRenderList_Add(list, fx->emitters[0]));
  EXPECT_EQ(list->count.load(), kEffectRenderListCapacity);
}

TEST_F(EffectBaseTest, SetPhaseScalesEmittersByTheTemplateDuration) {
  auto* fx = new EffectInstance;
  Start(fx, kHash, 0);
  fx->SetPhase(0.4f);
  EXPECT_FLOAT_EQ(fx->phase, 0.4f);
  EXPECT_FLOAT_EQ(fx->emitters[1]->phase, 0.8f);
}

// Each live instance counts one use of its template, given back when it is
// destroyed; after the stores were cleared nothing of the old record is
// touched.
TEST_F(EffectBaseTest, InstancesCountTheirTemplateUses) {
  auto* a = new EffectInstance;
  auto* b = new EffectInstance;
  uint32_t ida = Start(a, kHash, 0);
  Start(b, kHash, 0);
  EXPECT_EQ(tmpl->referenceCount, 2);
  Fx_QueueRemove(&ida);
  EXPECT_EQ(tmpl->referenceCount, 1);
  Fx_ClearAssets();
  Fx_ClearDirectEffects();  // b's template is gone: its destroy must not touch it
  EXPECT_EQ(Fx_DirectEffectCount(), 0u);
}

}  // namespace
