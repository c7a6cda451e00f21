// Dialogue lines with a device: where a line's voice stands, what its
// type lets it do and the lip sync it puts on its speaker's face.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "audio/data/dialogue_tables.h"
#include "audio/events/dialogue_service.h"
#include "audio/events/sound_events.h"
#include "animation/face/face_anim_set.h"
#include "animation/face/face_data.h"
#include "audio/tests/audio_test_support.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/face_chunk_writer.h"
#include "foundation/containers/resource_registry.h"
#include "network/base/net_game.h"

namespace {
// This flag and the position below are what the hook answers with. They outlive a single test, so
// SetUp sets both again.
bool g_speakerThere = true;
Vec3 g_speakerAt{};
// Answers for guid 6000 alone, the speaker these tests pass to Dialogue_PlayLine. On false, out is
// left untouched, so a caller has to look at the result before it uses the position.
bool SpeakerAt(uint32_t guid, Vec3* out) {
  if (guid != 6000 || !g_speakerThere) return false;
  *out = g_speakerAt;
  return true;
}
bool NoHandler(NetMessage*) { return false; }

class DialogueVoiceTest : public DeviceFixture {
 protected:
  // The hook goes in only after the device and the net game are up. A failed assertion here ends
  // SetUp at once, and gtest then skips the test body.
  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_TRUE(AudioDevice_Init());
    ASSERT_TRUE(NetGame_Begin(&NoHandler));
    ResourceRegistry_SetCurrentContext(0);
    SoundEvent_SetSpeakerPositionHook(&SpeakerAt);
    g_speakerThere = true;
    g_speakerAt = Vec3{4.0f, 0.0f, 3.0f};
  }
  // The tests fill global tables and registries, so each is emptied here before the next test
  // fills it again. The base fixture was set up first and therefore goes last.
  void TearDown() override {
    FaceAnimSet_ClearRegistry();
    ResourceRegistry_Clear(FaceClipTable_Get());
    ChunkDispatcher_Reset();
    SoundEvent_StopAll();
    SoundEvent_SetSpeakerPositionHook(nullptr);
    DialogueTables_Clear();
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
    NetGame_End();
    DeviceFixture::TearDown();
  }
  // A line of a type with the flags, its voice a resident wave.
  static DialogueLine* AddLine(uint32_t flags) {
    // The record holds raw 32-bit words, so floats are stored by their bit patterns. Words 2 and 3
    // come back as the voice's minDistance 5 and maxDistance 40; word 5 takes the flags under
    // test.
    DialogueSettingsRecord t;
    t.nameHash = DialogueDefaultId();
    t.words[1] = std::bit_cast<uint32_t>(1.0f);
    t.words[2] = std::bit_cast<uint32_t>(5.0f);
    t.words[3] = std::bit_cast<uint32_t>(40.0f);
    t.words[5] = flags;
    EXPECT_TRUE(DialogueLineType_AddRecord(t));
    DialogueLineRecord r;
    r.nameHash = NameHash_Compute("spoken");
    r.soundId = DialogueDefaultId();
    // EXPECT is used instead of ASSERT because this helper returns a value, and gtest's fatal
    // assertions need a void function. Callers check the returned line for null themselves.
    EXPECT_TRUE(DialogueLine_AddRecord(r));
    DialogueLine* line = DialogueLine_Find(r.nameHash);
    if (line) line->streamId = AddWave("spoken wave", WavWriter_PcmFile(1, 48000, 48000, 0.5f));
    return line;
  }
};

// The cases pin down single bits: 0x10 turns muffling on and 0x08 turns obstruction tests on. Bit
// 0x01 takes the placement away and both tests with it: 0x39 is 0x38 plus that bit, and all three
// results turn false.
TEST_F(DialogueVoiceTest, ALineTypeDecidesWhereItsVoiceStandsAndWhatItMayDo) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool positional, obstruction, muffling;
  };
  const Case cases[] = {
      {"placed, obstructed, muffled", 0x38, true, true, true},
      {"placed, muffled only", 0x10, true, false, true},
      {"placed, obstructed only", 0x08, true, true, false},
      {"not placed: no tests at all", 0x39, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogueLine* line = AddLine(c.flags);
    ASSERT_NE(line, nullptr);
    Dialogue_PlayLine(line, line->id, 6000, kSpeakerNone, 0, 100, 0);
    // The player and its voice are looked up after one update has run on the started line.
    SoundEvent_Update();
    DialoguePlayer* p = DialoguePlayer_Slot(0);
    ASSERT_NE(p, nullptr);
    DeviceVoice* v = AudioDevice_GetVoice(p->voice);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->IsPlaying());
    EXPECT_EQ(v->positional, c.positional);
    EXPECT_EQ(v->obstructionTests, c.obstruction);
    EXPECT_EQ(v->distanceMuffling, c.muffling);
    if (c.positional) {
      // A placed voice has position mode 0 and stands where the hook put the speaker, at x 4 and z
      // 3. An unplaced one has mode 1, and its position and distances are not checked.
      EXPECT_EQ(v->positionMode, 0u);
      EXPECT_FLOAT_EQ(v->position.x, 4.0f);
      EXPECT_FLOAT_EQ(v->position.z, 3.0f);
      EXPECT_FLOAT_EQ(v->minDistance, 5.0f);
      EXPECT_FLOAT_EQ(v->maxDistance, 40.0f);
    } else {
      EXPECT_EQ(v->positionMode, 1u);
    }
    // Every case adds the same type, line and wave names again, so the sound is stopped and the
    // tables emptied before the next flags go in.
    SoundEvent_StopAll();
    DialogueTables_Clear();
    WaveData_ClearTable();
  }
}

TEST_F(DialogueVoiceTest, APlacedLineFollowsItsSpeakerAndEndsWhenHeIsGone) {
  DialogueLine* line = AddLine(0x38);
  ASSERT_NE(line, nullptr);
  Dialogue_PlayLine(line, line->id, 6000, kSpeakerNone, 0, 100, 0);
  SoundEvent_Update();
  DialoguePlayer* p = DialoguePlayer_Slot(0);
  ASSERT_NE(p, nullptr);
  // The handle is kept, not the voice pointer, because an update may end the voice. It is looked
  // up again after each update.
  const int32_t handle = p->voice;
  ASSERT_NE(AudioDevice_GetVoice(handle), nullptr);
  // Only the hook's answer changes here and no dialogue call is made, so the new position can
  // reach the voice only if the update asks the hook again.
  g_speakerAt = Vec3{-7.0f, 1.0f, 2.0f};
  SoundEvent_Update();
  DeviceVoice* v = AudioDevice_GetVoice(handle);
  ASSERT_NE(v, nullptr);
  EXPECT_FLOAT_EQ(v->position.x, -7.0f);
  EXPECT_FLOAT_EQ(v->position.y, 1.0f);
  // From now on the hook returns false. Either a voice that no longer exists or one that has
  // stopped playing counts as ended.
  g_speakerThere = false;
  SoundEvent_Update();
  v = AudioDevice_GetVoice(handle);
  EXPECT_TRUE(v == nullptr || !v->IsPlaying()) << "a speaker gone takes his line's voice with him";
  EXPECT_FALSE(SoundEvent_SpeakerPlaying(6000));
}

// Here the hook refuses from the start, so the line never has a place to stand. Both outcomes
// pass: no player in slot 0, or a player whose voice is -1.
TEST_F(DialogueVoiceTest, APlacedLineWithoutASpeakerPositionHasNoVoice) {
  g_speakerThere = false;
  DialogueLine* line = AddLine(0x38);
  ASSERT_NE(line, nullptr);
  Dialogue_PlayLine(line, line->id, 6000, kSpeakerNone, 0, 100, 0);
  SoundEvent_Update();
  const DialoguePlayer* p = DialoguePlayer_Slot(0);
  EXPECT_TRUE(p == nullptr || p->voice == -1);
}

// A line with a lip sync clip moves its speaker's face while its voice
// plays, bound to that voice; the line's end takes the clip off the face.
TEST_F(DialogueVoiceTest, ALineMovesItsSpeakersFaceWhileItPlays) {
  ChunkDispatcher_Reset();
  ASSERT_TRUE(FaceChunks_Install());
  // The clip has id 300 in the file and lasts two seconds, with its keys at 0 and 2.0.
  FaceClipDesc clip;
  clip.duration = 2.0f;
  clip.tracks = {{1, {{0, 0.5f, 0}, {2.0f, 0.5f, 0}}, ~0u}};
  ChunkBuilder file;
  file.FileHeader();
  FaceWriter_Clip(file, 300, clip);
  file.EndMarker();
  // The clip takes the same path as a resource file: the header is read first, then chunks are
  // dispatched until the call returns false. The stream points into the builder's bytes, so the
  // builder has to outlive it.
  MemReadStream s(file.Bytes().data(), uint32_t(file.Bytes().size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  // The face is registered under guid 6000, the same guid that the line is played with. That
  // shared number is what ties the line to this face.
  CharacterFaceAnimSet face(7, 6000);
  ASSERT_TRUE(FaceAnimSet_Register(6000, &face));
  DialogueLine* line = AddLine(0x38);
  ASSERT_NE(line, nullptr);
  // The id must match the clip loaded above and be set before the line is played.
  line->lipSyncId = 300;
  Dialogue_PlayLine(line, line->id, 6000, kSpeakerNone, 0, 100, 0);
  for (int i = 0; i < 4; ++i) {
    SoundEvent_Update();
    AudioDevice_Update();
    Render(1);
  }
  const DialoguePlayer* p = DialoguePlayer_Slot(0);
  ASSERT_NE(p, nullptr);
  const FaceAnimInstance* sync = FaceAnimSet_FindInstance(&face, 300);
  ASSERT_NE(sync, nullptr) << "the line's start puts the clip on the face";
  // The clip's instance carries the voice handle of the line's player and the line's stream id,
  // and it does not loop.
  EXPECT_EQ(sync->voiceHandle, p->voice);
  EXPECT_EQ(sync->soundParam, line->streamId);
  EXPECT_FALSE(sync->looping);
  SoundEvent_StopAll();
  EXPECT_EQ(FaceAnimSet_FindInstance(&face, 300), nullptr) << "the line's stop takes it off";
}
}  // namespace
