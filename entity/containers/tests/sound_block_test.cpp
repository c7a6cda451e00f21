#include "entity/containers/blocks/sound_block.h"
#include "leaf_block_test_support.h"
#include "entity/containers/blocks/block_service.h"

namespace {

class SoundBlockTest : public LeafBlockTest {
 protected:
  SoundBlock* BuildSound(uint32_t soundFlags) {
    auto* d = Define<SoundDefinition>(kBlockType_Sound, 910);
    d->soundKey = kLeafSoundHash;
    d->soundFlags = soundFlags;
    auto* b = static_cast<SoundBlock*>(BuildLeaf(910));
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(b->TypeId(), kBlockType_Sound);
    return b;
  }
  LeafRecordingAudio audio_;
};

// Each row: the sound flags, then a switch sequence with the number of
// voices started and stopped after each step (the first step is the start
// timer's frame).
struct SoundSwitchCase {
  uint32_t soundFlags;
  uint32_t playsAfterTimer;
  bool switches[3];
  uint32_t plays[3];
  uint32_t stops[3];
};

TEST_F(SoundBlockTest, TheEnabledSwitchStartsRestartsOrSilencesAsTheFlagsSay) {
  const SoundSwitchCase cases[] = {
      // plain: the timer starts it, switching changes nothing
      {0, 1, {false, true, true}, {1, 1, 1}, {0, 0, 0}},
      // follows and restarts: only a switch on starts, each one restarts
      {kSoundDefFollowsEnabled | kSoundDefRestarts, 0, {false, true, true}, {0, 1, 2}, {0, 0, 1}},
      // inverted: switching off starts it
      {kSoundDefFollowsEnabled | kSoundDefRestarts | kSoundDefInverted, 0, {true, false, false}, {0, 1, 2}, {0, 0, 1}},
  };
  for (const SoundSwitchCase& c : cases) {
    SCOPED_TRACE(c.soundFlags);
    Restart();
    LeafRecordingAudio audio_;
    SoundBlock* b = BuildSound(c.soundFlags);
    Frame();
    EXPECT_EQ(audio_.plays.size(), c.playsAfterTimer);
    for (int i = 0; i < 3; ++i) {
      b->SetEnabled(c.switches[i]);
      EXPECT_EQ(audio_.plays.size(), c.plays[i]) << "step " << i;
      EXPECT_EQ(audio_.stops.size(), c.stops[i]) << "step " << i;
    }
    for (const LeafRecordingAudio::Stop& s : audio_.stops) {
      EXPECT_FLOAT_EQ(s.fade, kSoundStopFade);
      EXPECT_EQ(s.flags, 1u);  // with the release sound
    }
  }
}

TEST_F(SoundBlockTest, PlaysAtTheBlockForItsObjectAndFollowsSwitchAndMoves) {
  SoundBlock* b = BuildSound(kSoundDefFollowsEnabled);
  Frame();
  ASSERT_EQ(audio_.plays.size(), 1u);
  const LeafRecordingAudio::Voice& v = audio_.voices[b->voice];
  EXPECT_FLOAT_EQ(v.position.y, 2.0f);
  EXPECT_EQ(v.owner, kLeafGuid);
  EXPECT_FLOAT_EQ(v.volume, 1.0f);
  // The start applies the switch; following it without restarting, the
  // voice goes quiet and back.
  b->SetEnabled(false);
  b->SetEnabled(true);
  EXPECT_EQ(audio_.volumes, (std::vector<float>{1.0f, 0.0f, 1.0f}));
  // A carried block moves its voice on notify, an uncarried one only on MoveTo.
  b->SetTransformNotify(Vec3{5, 5, 5}, Matrix3_Identity(), false);
  EXPECT_EQ(audio_.moves, 0);
  b->MoveTo(Vec3{6, 6, 6}, Matrix3_Identity());
  b->Carry();
  b->SetTransformNotify(Vec3{7, 7, 7}, Matrix3_Identity(), false);
  EXPECT_EQ(audio_.moves, 2);
  EXPECT_FLOAT_EQ(audio_.voices[b->voice].position.x, 7.0f);
}

TEST_F(SoundBlockTest, AFinishedVoiceOrAudioGoingOffHidesTheBlock) {
  for (bool audioOff : {false, true}) {
    SCOPED_TRACE(audioOff);
    Restart();
    LeafRecordingAudio audio_;
    SoundBlock* b = BuildSound(0);
    Frame();
    ASSERT_NE(b->voice, -1);
    const int32_t voice = b->voice;
    Frame();
    EXPECT_FALSE(b->flags & kBlockHidden);
    if (audioOff) {
      audio_.audioOff = true;
    } else {
      audio_.voices[voice].playing = false;
    }
    Frame();
    EXPECT_EQ(b->voice, -1);
    EXPECT_EQ(audio_.detached, (std::vector<int32_t>{voice}));
    EXPECT_TRUE(b->flags & kBlockHidden);
  }
}

TEST_F(SoundBlockTest, DestroyFadesAnAudibleVoiceAndLetsASilentOneUseItsOwnFade) {
  SoundBlock* b = BuildSound(0);
  Frame();
  b->Destroy(0);
  ASSERT_EQ(audio_.stops.size(), 1u);
  EXPECT_FLOAT_EQ(audio_.stops[0].fade, kSoundStopFade);
  EXPECT_EQ(audio_.stops[0].flags, 1u);

  SoundBlock_Play(b, false);
  audio_.voices[b->voice].volume = 0.0f;
  b->Destroy(0);
  ASSERT_EQ(audio_.stops.size(), 2u);
  EXPECT_FLOAT_EQ(audio_.stops[1].fade, -1.0f);
  EXPECT_EQ(audio_.stops[1].flags, 0u);
}

TEST_F(SoundBlockTest, AMissingSoundLeavesTheBlockWithoutAVoice) {
  auto* d = Define<SoundDefinition>(kBlockType_Sound, 910);
  d->soundKey = 0x1234u;  // not in the audio system
  auto* b = static_cast<SoundBlock*>(BuildLeaf(910));
  ASSERT_NE(b, nullptr);
  Frame();
  Frame();
  EXPECT_EQ(b->voice, -1);
  EXPECT_TRUE(audio_.plays.empty());
  EXPECT_FALSE(b->flags & kBlockHidden);
}

// A one-shot sound made while a snapshot applies or the object rebuilds
// starts hidden and is not played again; one without the option plays.
TEST_F(SoundBlockTest, TheRestoreRuleHidesOneShotSoundsMadeDuringARestore) {
  struct Case {
    bool snapshot, rebuild;
    uint32_t soundFlags;
    bool hidden;
  };
  const Case cases[] = {{true, false, kSoundDefRestoreHidden, true},
                        {false, true, kSoundDefRestoreHidden, true},
                        {true, false, 0, false},
                        {false, false, kSoundDefRestoreHidden, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.snapshot << c.rebuild << c.soundFlags);
    Restart();
    LeafRecordingAudio audio_;
    ContainerRestore_SetSnapshotApplying(c.snapshot);
    ContainerBlocks_SetRebuilding(c.rebuild);
    SoundBlock* b = BuildSound(c.soundFlags);
    ContainerRestore_SetSnapshotApplying(false);
    ContainerBlocks_SetRebuilding(false);
    Frame();
    EXPECT_EQ((b->flags & kBlockHidden) != 0, c.hidden);
    EXPECT_EQ(audio_.plays.empty(), c.hidden);
  }
}

}  // namespace
