// The asset animation part of a move on a writer-made model: fade links,
// the phase of a late start, release by fade kind, kept instances and the
// face clip started with the body clip.
#include <gtest/gtest.h>

#include "animation/assets/anim_asset.h"
#include "animation/face/face_anim_set.h"
#include "animation/face/face_data.h"
#include "animation/moves/move_anim_asset.h"
#include "animation/moves/move_manager.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/tests/anim_test_support.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "tools/anim_asset_writer.h"
#include "tools/face_chunk_writer.h"

class MoveAnimAssetTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AnimAsset_ClearAll();
    ASSERT_NE(AddSkeleton("walker", 3), nullptr);
    ASSERT_NE(AddTurnClip("walk", 3, 0.5f, 1.0f), nullptr);
    model_ = ModelInstance_Construct(Hash("walker"));
    ASSERT_NE(model_, nullptr);
    // A base layer, so the move's clip joins the root through a link.
    ASSERT_NE(Play(model_, "walk", 10, nullptr, 0, Hash("base")), nullptr);
    move_.manager = &manager_;
  }
  void TearDown() override {
    move_.manager = nullptr;
    delete model_;
    FaceAnimSet_ClearRegistry();
    ResourceRegistry_Clear(FaceRigTable_Get());
    ResourceRegistry_Clear(FaceClipTable_Get());
    ChunkDispatcher_Reset();
    AnimAsset_ClearAll();
    AnimTestBase::TearDown();
  }
  // Asset `id`: one clip playing "walk" (looping `loops` times when loop), fade kind and times as given.
  static void LoadAsset(uint32_t id, uint32_t blendKind, float blendTime, float fadeOut, bool loop,
                        uint32_t loops = 4) {
    AxatAssetSpec a;
    a.id = id;
    AxatClipSpec c;
    c.flags = kAssetClipFixed | (loop ? 1u : 0u);
    c.fixedAnimId = NameHash_Compute("walk");
    c.loopValue = loop ? loops : 0;
    c.blendKind = blendKind;
    c.blendTime = blendTime;
    c.fadeOutTime = fadeOut;
    a.clips = {c};
    ChunkBuilder b;
    AnimAssetWriter_Chunk(b, {a}, 3);
    ASSERT_TRUE(LoadBuilt(b, &AnimAssetList_Read));
  }
  AnimInstance* Instance(const AssetMoveAnim& p) { return AnimSet_FindInstance(&model_->animSet, p.instanceId); }

  ModelInstance* model_ = nullptr;
  MoveManager manager_{nullptr};
  EngineMove move_;
};

TEST_F(MoveAnimAssetTest, FadeKindOneWithoutFadeInStartsAtFullWeight) {
  LoadAsset(9, 1, 0.0f, 0.0f, false);
  AssetMoveAnim part;
  MoveAnim_Construct(&part, nullptr, 9, 5, 0);
  ASSERT_NE(part.asset, nullptr);
  ASSERT_TRUE(part.Start(model_, false));
  EXPECT_EQ(part.State(), uint32_t(kPartRunning));
  AnimInstance* inst = Instance(part);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(part.animHash, Hash("walk"));
  ASSERT_NE(inst->inLink, nullptr);
  EXPECT_TRUE(inst->inLink->IsA(kLinkFade));
  EXPECT_FLOAT_EQ(inst->inLink->fadeWeight, 1.0f);
  EXPECT_EQ(static_cast<FadeLink*>(inst->inLink)->stageWord & 0x500100u, 0x500100u);
  // The root-translation part of 0x1400050 stays (the instance drops the
  // channels its clip does not carry).
  EXPECT_EQ(inst->flags & 0x400010u, 0x400010u);

  // Part flags 8 and 0x10 keep the root channels out of the play flags.
  AssetMoveAnim quiet;
  MoveAnim_Construct(&quiet, nullptr, 9, 5, 0);
  quiet.flags |= kMoveAnimNoRootChannelsA | kMoveAnimNoRootChannelsB;
  part.Reset();
  ASSERT_TRUE(quiet.Start(model_, false));
  EXPECT_EQ(Instance(quiet)->flags & 0x1C00070u, 0u);
  // Without an asset the start fails.
  AssetMoveAnim none;
  MoveAnim_Construct(&none, nullptr, 1234, 5, 0);
  EXPECT_FALSE(none.Start(model_, false));
}

TEST_F(MoveAnimAssetTest, LateStartInALoopingClipSetsThePhase) {
  LoadAsset(9, 2, 0.2f, 0.0f, true);
  AssetMoveAnim part;
  MoveAnim_Construct(&part, nullptr, 9, 5, 0);
  part.elapsed = 2.5f;
  ASSERT_TRUE(part.Start(model_, false));
  AnimInstance* inst = Instance(part);
  ASSERT_NE(inst, nullptr);
  EXPECT_NEAR(inst->phase, 0.5f, 1e-5f);
  EXPECT_NE(inst->flags & kNodeLoop, 0u);
  EXPECT_TRUE(inst->inLink->IsA(kLinkPlaying));
}

TEST_F(MoveAnimAssetTest, StartFarPastALongLoopEndsAtTheClipsEnd) {
  // 1e8 loops of the one-second clip, started after all of them: the clip's
  // start phase is 1e8 cycles, dropped at once.
  LoadAsset(9, 2, 0.2f, 0.0f, true, 100000000u);
  AssetMoveAnim part;
  MoveAnim_Construct(&part, nullptr, 9, 5, 0);
  part.elapsed = 3e8f;
  ASSERT_TRUE(part.Start(model_, false));
  AnimInstance* inst = Instance(part);
  ASSERT_NE(inst, nullptr);
  EXPECT_FLOAT_EQ(inst->time, 1.0f);
}

TEST_F(MoveAnimAssetTest, ReleaseStopsOrFadesByKindAndResetKeepsWhenAsked) {
  const struct {
    uint32_t kind;
    float fadeOut;
    bool fades;
  } cases[] = {{0, 0.3f, false}, {2, 0.3f, true}, {2, 0.0f, false}};
  for (const auto& k : cases) {
    AnimAsset_ClearAll();
    LoadAsset(9, k.kind, 0.2f, k.fadeOut, true);
    AssetMoveAnim part;
    MoveAnim_Construct(&part, nullptr, 9, 5, 0);
    ASSERT_TRUE(part.Start(model_, false));
    part.Release();
    AnimInstance* inst = Instance(part);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->flags & kNodeLoop, 0u);
    if (k.fades) {
      ASSERT_TRUE(inst->inLink->IsA(kLinkFadeOut)) << k.kind;
      EXPECT_FLOAT_EQ(static_cast<FadeOutLink*>(inst->inLink)->fadeTime, 0.3f);
      EXPECT_NE(inst->flags & kNodeRemovableByStop, 0u);
    } else {
      EXPECT_NE(inst->flags & kNodeRemoveWhenFinished, 0u) << k.kind;
      EXPECT_EQ(inst->PendingState(), 3u) << k.kind;
    }
    const uint32_t released = inst->id;  // the instance is gone after the reset
    part.Reset();
    EXPECT_EQ(AnimSet_FindInstance(&model_->animSet, released), nullptr);
  }
  // Flag 4: the instance stays for its own fade-out.
  AssetMoveAnim kept;
  MoveAnim_Construct(&kept, nullptr, 9, 5, 0);
  kept.flags |= kMoveAnimKeepInstance;
  ASSERT_TRUE(kept.Start(model_, false));
  const uint32_t id = kept.instanceId;
  kept.Reset();
  EXPECT_NE(AnimSet_FindInstance(&model_->animSet, id), nullptr);
  EXPECT_EQ(kept.instanceId, 0u);
}

TEST_F(MoveAnimAssetTest, BodyClipStartsTheFaceClipOfTheSameName) {
  ChunkDispatcher_Reset();
  ASSERT_TRUE(FaceChunks_Install());
  ChunkBuilder b;
  b.FileHeader();
  FaceRigDesc rig;
  rig.channels = {{1, 0, {77}}};
  FaceWriter_Rig(b, 3, rig);
  FaceClipDesc clip;
  clip.duration = 1.0f;
  clip.tracks = {{1, {{0, 0.5f, 0}}, ~0u}};
  FaceWriter_Clip(b, Hash("walk"), clip);
  b.EndMarker();
  MemReadStream s(b.Bytes().data(), uint32_t(b.Bytes().size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  manager_.ownerGuid = 42;
  CharacterFaceAnimSet face(3, 42);
  ASSERT_TRUE(FaceAnimSet_Register(42, &face));

  LoadAsset(9, 1, 0.0f, 0.0f, false);
  AssetMoveAnim part;
  MoveAnim_Construct(&part, nullptr, 9, 5, 0);
  part.ownerMove = &move_;
  ASSERT_TRUE(part.Start(model_, false));
  ASSERT_NE(FaceAnimSet_FindInstance(&face, Hash("walk")), nullptr);
  // The face set plays it on the same model with the body clip.
  FaceAnimSet_Evaluate(&face, 0.1f, model_);
  EXPECT_FLOAT_EQ(face.weights[0], 0.5f);
  EXPECT_TRUE(part.Advance(0.1f));
  FaceAnimSet_ReleaseRig(&face, model_);
  FaceAnimSet_Unregister(42);
}
