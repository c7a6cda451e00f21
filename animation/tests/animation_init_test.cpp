// The program's animation start-up: once its second-initialisation step has
// run, walking the update list flushes the queued move managers and updates
// every registered face set.
#include <gtest/gtest.h>

#include "animation/animation_init.h"
#include "animation/face/face_anim_set.h"
#include "animation/tests/move_test_support.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/updates/engine_messages.h"

// Replaces the face update with a counter, so the test sees only whether the update list reached
// it.
class AnimInitTestFace : public FaceAnimSet {
 public:
  AnimInitTestFace() : FaceAnimSet(1, "FacialAnimation", 128) {}
  void Update(float) override { ++updates; }
  int updates = 0;
};

class AnimationInitTest : public MoveTestBase {
 protected:
  // Undoes the global registrations the test made, before the base class tears down the move side.
  void TearDown() override {
    FaceAnimSet_ClearRegistry();
    EngineMessageHandlers_Unregister(kFaceUpdateMessage);
    Engine_ClearStages();
    MoveTestBase::TearDown();
  }
};

TEST_F(AnimationInitTest, TheUpdateListRunsMovesAndFaces) {
  Engine_RegisterUpdateStages();
  Animation_InitSecond();
  StageList* update = Engine_StageList(kStageListUpdate);

  MoveTestObject* o = MakeObject(740);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 131);
  a->handOver = a;
  ASSERT_TRUE(MoveManager_StartMove(m, a, nullptr));
  MoveManager_SetBatchMode(true);
  // In batch mode this only queues the manager. The single update counted after the list has run
  // shows that the move did not already advance here.
  m->Update();
  AnimInitTestFace face;
  ASSERT_TRUE(FaceAnimSet_Register(55, &face));

  StageList_Run(update);
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(MoveManager_DeferredCount(), 0u);
  EXPECT_EQ(face.updates, 1);
  // The face lives on the stack, so it must leave the registry before the test returns; TearDown
  // runs only after it is destroyed.
  FaceAnimSet_Unregister(55);
}
