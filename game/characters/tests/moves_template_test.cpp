// The animation-template move: its placement modes and blend times, its
// place in the controller's tree, and a template played on a body through
// the object-animation component's messages with a forwarded target.
#include "animation/assets/anim_asset.h"
#include "animation/assets/object_anim_component.h"
#include "animation/moves/move_anim_asset.h"
#include "game/characters/moves/anim_template_move.h"
#include "game/characters/tests/moves_test_support.h"
#include "physics/characters/char_physics.h"
#include "tools/anim_asset_writer.h"

namespace {
// Ids of the two assets SetUp loads: the first plays the 1 s walk clip and fades out over 0.25 s,
// the second plays a 3 s clip without a fade.
constexpr uint32_t kTemplateAsset = 41, kLongAsset = 42;

class MovesTemplateTest : public MovesModelTestBase {
 protected:
  // The base must run first: it builds object_, whose controller the move is constructed on, and
  // adds the walk clip that the first asset plays.
  void SetUp() override {
    MovesModelTestBase::SetUp();
    AnimAsset_ClearAll();
    AddClip("three", 3.0f);
    LoadAsset(kTemplateAsset, "walk", 0.25f);
    LoadAsset(kLongAsset, "three", 0.0f);
    move_ = new ActorAnimTemplateMove(Ctl(object_));
  }
  // The move is stopped while its assets are still loaded. The base goes last, since it deletes
  // the controller used in the first step.
  void TearDown() override {
    MoveManager_StopCurrent(Ctl(object_));
    AnimAsset_ClearAll();
    MovesModelTestBase::TearDown();
  }
  // One clip playing the animation, fading out over `fadeOut`.
  static void LoadAsset(uint32_t id, const char* anim, float fadeOut) {
    AxatAssetSpec a;
    a.id = id;
    AxatClipSpec c;
    // A fixed clip names its animation directly through fixedAnimId. blendKind 2 goes with a
    // fade-out time, 0 with no blend.
    c.flags = kAssetClipFixed;
    c.fixedAnimId = Hash(anim);
    c.blendKind = fadeOut > 0.0f ? 2 : 0;
    c.fadeOutTime = fadeOut;
    a.clips = {c};
    ChunkBuilder b;
    AnimAssetWriter_Chunk(b, {a}, 3);
    ASSERT_TRUE(LoadBuilt(b, &AnimAssetList_Read));
  }
  // Builds a start message with a target at (4, 0, -2) and the identity rotation. The target is
  // filled in even when useTarget is false, so a test can see it being ignored.
  NetMessage* TemplateStart(uint32_t asset, float fraction, bool useTarget, bool external) {
    AnimTemplateStartRequest r{};
    r.moveId = kAnimTemplateMoveId;
    r.assetId = asset;
    r.layer = kObjectAnimMainLayer;
    r.clipStart = fraction;
    r.position[0] = 4.0f;
    r.position[2] = -2.0f;
    r.rotation[3] = 1.0f;
    r.flagBit0 = external ? 1 : 0;
    r.flagBit2 = useTarget ? 1 : 0;
    return Message(kMoveMsgStart, kModelBody, &r, sizeof r);
  }

  ActorAnimTemplateMove* move_ = nullptr;
};
}  // namespace

TEST_F(MovesTemplateTest, BlendTimeIsTheTemplatesRestAtLeastTwoTenths) {
  EXPECT_FLOAT_EQ(AnimTemplateMove_BlendTime(1.0f, 0.9f), 0.2f);
  EXPECT_FLOAT_EQ(AnimTemplateMove_BlendTime(3.0f, 0.5f), 1.5f);
  const struct {
    uint32_t asset;
    float fraction, blend;
  } cases[] = {{kTemplateAsset, 0.9f, 0.2f}, {kLongAsset, 0.5f, 1.5f}};
  for (const auto& k : cases) {
    ASSERT_TRUE(object_->HandleMessage(TemplateStart(k.asset, k.fraction, true, false)));
    ASSERT_EQ(Ctl(object_)->current, move_);
    EXPECT_FLOAT_EQ(move_->targetRotationBlend.duration, k.blend);
    EXPECT_FLOAT_EQ(move_->targetPositionBlend.duration, k.blend);
    EXPECT_EQ(move_->targetPositionBlend.target.x, 4.0f);
    EXPECT_EQ(move_->flags & kMovePositionKindMask, kMovePositionModeBlend);
    EXPECT_EQ(move_->flags & kMoveRotationKindMask, kMoveRotationModeBlend);
    // The active blend is the move's own member, so it lives as long as the move does.
    EXPECT_EQ(move_->positionBlend, &move_->targetPositionBlend);
    EXPECT_EQ((move_->targetRotationBlend.flags >> kRotBlendModeShift) & 0xF, 3u);
    MoveManager_StopCurrent(Ctl(object_));
  }
}

TEST_F(MovesTemplateTest, PlacementModesByTheRequestsTargetBytes) {
  // A local lent to the fixture's body, which outlives it, so the pointer is reset at the end of
  // the test.
  CharPhysics physics;
  body.physics = &physics;
  // No target: position mode 1, the rotation mode and the blends untouched.
  move_->flags |= 0x400;  // a rotation mode left from before
  ASSERT_TRUE(object_->HandleMessage(TemplateStart(kTemplateAsset, 0.0f, false, false)));
  ASSERT_EQ(Ctl(object_)->current, move_);
  EXPECT_EQ(move_->flags & kMovePositionKindMask, 0x2000u);
  EXPECT_EQ(move_->flags & kMoveRotationKindMask, 0x400u);
  EXPECT_EQ(move_->positionBlend, nullptr);
  // Still the initial 0, which shows that the start left this blend alone although the message
  // carried a position.
  EXPECT_EQ(move_->targetPositionBlend.duration, 0.0f);
  EXPECT_EQ(physics.kinematicMask, 0);
  // The double starts this at -1, so 1 shows that the move set attach slot 0.
  EXPECT_EQ(body.slot0State, 1);
  // The template source keeps its clip on the model when released.
  ASSERT_NE(move_->templateSource, nullptr);
  EXPECT_NE(move_->templateSource->flags & kMoveAnimKeepInstance, 0u);
  MoveManager_StopCurrent(Ctl(object_));
  // An external target: rotation mode 1, position mode 2, no blends of its
  // own; the body stops simulating until the move ends.
  ASSERT_TRUE(object_->HandleMessage(TemplateStart(kTemplateAsset, 0.0f, true, true)));
  // 0x4200 is 0x4000 for position mode 2 plus 0x200 for rotation mode 1; the 0x400 that survived
  // the first start is replaced here.
  EXPECT_EQ(move_->flags & 0x1FE00u, 0x4200u);
  EXPECT_EQ(move_->positionBlend, nullptr);
  EXPECT_EQ(move_->rotationBlend, nullptr);
  EXPECT_EQ(physics.kinematicMask, 2);
  MoveManager_StopCurrent(Ctl(object_));
  EXPECT_EQ(physics.kinematicMask, 0);
  body.physics = nullptr;
}

// The template is accepted as a follow-up link, but nothing comes of it: Enter refuses a null
// request, and once the first move finishes no move is current.
TEST_F(MovesTemplateTest, FoundUnderTheEngineIdAndNeverAFollowUp) {
  EXPECT_EQ(MoveManager_FindMove(Ctl(object_), kAnimTemplateMoveId), move_);
  EXPECT_STREQ(move_->GetName(), "Corvane_Move_AnimTemplateAnim");
  EXPECT_FALSE(move_->Enter(nullptr));
  auto* first = new MovesTestMove(Ctl(object_), 0x3001);
  ASSERT_TRUE(EngineMove_AddFollowUp(first, move_));
  ASSERT_TRUE(object_->HandleMessage(Start(kModelBody, 0x3001)));
  Ctl(object_)->Update();  // finished at once; the template does not follow
  EXPECT_EQ(Ctl(object_)->current, nullptr);
  EXPECT_EQ(move_->templateSource, nullptr);
}

// No message is built by hand here: SetRequest on the component starts the move and later stops
// it, each time before it returns. ownerObject leads from the component to the object, and
// body.component from the move's body back to the component.
TEST_F(MovesTemplateTest, ComponentPlaysATemplateOnTheBodyWithAnExternalTarget) {
  auto* component = new ObjectAnimComponent();
  component->ownerObject = object_;
  component->instance = model_;
  body.component = component;
  AnimRequest request;
  request.startTime = GameClock_Time();
  request.assetId = kTemplateAsset;
  request.position = Vec3{7.0f, 0.0f, 1.0f};
  request.flags = kAnimRequestThroughMove | kAnimRequestTargetBits;
  AnimLayerList tags;
  AnimLayerList_Default(&tags);
  ObjectAnimComponent_SetRequest(component, tags, request);
  ASSERT_EQ(Ctl(object_)->current, move_);
  // The forwarded target became the controller's stored position.
  EXPECT_EQ(Ctl(object_)->motion.position.x, 7.0f);
  EXPECT_EQ(Ctl(object_)->motion.position.z, 1.0f);
  Ctl(object_)->Update();
  ASSERT_NE(move_->templateSource, nullptr);
  EXPECT_EQ(move_->templateSource->State(), kPartRunning);
  // A new request stops the move (message 187).
  request.assetId = kAnimAssetNone;
  request.startTime = GameClock_Time();
  request.flags = 0;
  ObjectAnimComponent_SetRequest(component, tags, request);
  EXPECT_EQ(Ctl(object_)->current, nullptr);
  // The body belongs to the fixture, so its pointer is cleared before the component is deleted.
  body.component = nullptr;
  delete component;
}

// Stopping the move must release the component's own row too, and the template's entry decides
// how: through a 0.25 s fade link for the first asset, at once for the second.
TEST_F(MovesTemplateTest, EndingTheMoveFadesTheComponentsRowsWithTheEntrysBlendOut) {
  auto* component = new ObjectAnimComponent();
  component->ownerObject = object_;
  component->instance = model_;
  body.component = component;
  // One row playing on the model.
  component->rowCount = 1;
  // Four parallel arrays with one element per row, so their length has to match rowCount.
  component->rowChanged = new uint8_t[1]();
  component->rows = new AnimRowState[1];
  component->rowQueries = new AssetQueryCache[1];
  component->rowInstanceIds = new uint32_t[1]();
  const uint32_t walk = Hash("walk");
  for (const bool withFade : {true, false}) {
    AnimInstance* row = AnimSet_PlayAnim(&model_->animSet, walk, kNodeFirstFreeId, 0x1000, walk, new BlendLink(),
                                         nullptr, model_);
    ASSERT_NE(row, nullptr);
    // The id ties the component's row to the instance playing on the model; it must be back at 0
    // once the move has stopped.
    component->rowInstanceIds[0] = row->id;
    // The template's entry fades out over 0.25 s (kind 2), or has no blend.
    ASSERT_TRUE(object_->HandleMessage(TemplateStart(withFade ? kTemplateAsset : kLongAsset, 0.0f, false, false)));
    Ctl(object_)->Update();  // plays the entry
    MoveManager_StopCurrent(Ctl(object_));
    EXPECT_EQ(component->rowInstanceIds[0], 0u);
    if (withFade) {
      // An ASSERT, because the cast below is only valid for a FadeOutLink.
      ASSERT_TRUE(row->inLink->IsA(kLinkFadeOut));
      EXPECT_FLOAT_EQ(static_cast<FadeOutLink*>(row->inLink)->fadeTime, 0.25f);
    } else {
      EXPECT_EQ(row->PendingState(), kPlayFinished);  // stopped at once
    }
  }
  body.component = nullptr;
  delete component;
}
