// Animation event effects: footstep keys by intensity, the 15 m limit of
// particles and debris, and shakes at any distance.
#include <gtest/gtest.h>

#include <vector>

#include "animation/character/anim_event_effects.h"
#include "animation/services/camera_service.h"
#include "animation/tests/char_extras_support.h"
#include "resources/services/render_service.h"

class EventFxTestCamera : public CameraService {
 public:
  bool CurrentCameraTransform(Vec3* p, Matrix3* r) override {
    *p = eye;
    *r = Matrix3_Identity();
    return true;
  }
  void CameraShake_StartAt(uint32_t bp, const Vec3&) override { shakes.push_back(bp); }
  Vec3 eye{0, 0, 0};
  std::vector<uint32_t> shakes;
};

class EventFxTestEffects : public EffectService {
 public:
  bool CanStartEffect() override { return true; }
  uint32_t Spawn(const Vec3&, const Matrix3&, uint32_t templateId, uint32_t kind, uint32_t) override {
    spawned.push_back(templateId);
    kinds.push_back(kind);
    return 1;
  }
  std::vector<uint32_t> spawned, kinds;
};

class AnimEventEffectsTest : public CharRagdollTest {
 protected:
  void SetUp() override {
    CharRagdollTest::SetUp();
    CameraService_Install(&camera);
    EffectService_Set(&effects);
  }
  void TearDown() override {
    EffectService_Set(nullptr);
    CameraService_Install(nullptr);
    CharRagdollTest::TearDown();
  }
  EventFxTestCamera camera;
  EventFxTestEffects effects;
};

TEST_F(AnimEventEffectsTest, FootstepKeysFollowTheIntensity) {
  EXPECT_EQ(CharAnim_StepIntensity(1), 2);  // unknown actor
  actor.stance = 1;
  EXPECT_EQ(CharAnim_StepIntensity(4242), 0);
  EXPECT_EQ(CharAnim_EventKey(0, 0), 0xBEC2FEC1u);
  actor.stance = 0;
  EXPECT_EQ(CharAnim_StepIntensity(4242), 1);
  actor.stance = 2;
  actor.speedLevel = 3;
  EXPECT_EQ(CharAnim_StepIntensity(4242), 4);
  EXPECT_EQ(CharAnim_EventKey(0, 4), 0x1EA0801Du);
  actor.speedLevel = 1;
  EXPECT_EQ(CharAnim_StepIntensity(4242), 2);
  EXPECT_EQ(CharAnim_EventKey(1, 2), 0x61EB7483u);
  EXPECT_EQ(CharAnim_EventKey(6, 2), 0u);
  EXPECT_EQ(CharAnim_EventKey(28, 2), 0xA3441B6Fu);
}

TEST_F(AnimEventEffectsTest, EffectsNearShakesAtAnyDistance) {
  const uint32_t pfx = NameHash_Continue(NameHash_Compute("pfx"), ".01");
  // The owner's blueprint names the event entry; the table holds its effect and shake.
  BlueprintWriterBlueprint table;
  table.key = kAnimEventTable;
  BlueprintWriterProperty& p = table.properties.emplace_back();
  p.key = p.set.key = Hash("stepfx");
  p.set.entries = {HashEntry(pfx, Hash("dust")), HashEntry(109399814, Hash("thump"))};
  actor.blueprintKey = Hash("fxsoldier");
  actor.nameKey = Hash("fxsoldier.main");
  BlueprintWriterBlueprint owner;
  owner.key = actor.blueprintKey;
  BlueprintWriterProperty& o = owner.properties.emplace_back();
  o.key = o.set.key = actor.nameKey;
  o.set.entries = {HashEntry(0x1EA0801D, Hash("stepfx"))};
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {table, owner});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  ModelInstance model;
  actor.rendered = &model;
  actor.speedLevel = 3;
  Actor* a = reinterpret_cast<Actor*>(&actor);
  CharAnim_FireEvents(a, 1u);  // sprint footstep, camera at the actor
  ASSERT_EQ(effects.spawned.size(), 1u);
  EXPECT_EQ(effects.spawned[0], Hash("dust"));
  EXPECT_EQ(effects.kinds[0], 15u);
  EXPECT_EQ(camera.shakes.size(), 1u);
  camera.eye = Vec3{20, 0, 0};  // 20 m away: only the shake
  CharAnim_FireEvents(a, 1u);
  EXPECT_EQ(effects.spawned.size(), 1u);
  EXPECT_EQ(camera.shakes.size(), 2u);
  CharAnim_FireEvents(a, 1u << 6);  // a bit without a key
  EXPECT_EQ(camera.shakes.size(), 2u);
  actor.rendered = nullptr;  // no model: nothing
  CharAnim_FireEvents(a, 1u);
  EXPECT_EQ(camera.shakes.size(), 2u);
}
