/*
 * Checks saving and restoring against a test double that plays both sides: it feeds the writer
 * from preset fields and records what a restore hands back. The fixture installs one double,
 * `saves`, as the source for writing, and a restore swaps a second double in for the length of the
 * call. Written bytes are compared with those SavedStateWriter_Build makes from the same
 * description, so the double's fields and its `state` have to agree. Refusal tests take such
 * bytes, or build chunks by hand, then damage one thing and look at the result and the recorded
 * calls. Streams belong to the fixture, which destroys them at the end of a test.
 */
#include "resources/saves/saved_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_dispatcher.h"
#include "resources/saves/saved_state_chunks.h"
#include "resources/saves/saved_state_services.h"
#include "tools/chunk_builder.h"
#include "tools/saved_state_writer.h"

namespace {

// Starts from 0 and does not report a failed read; a caller that must tell failure from a stored 0
// looks at r->state afterwards, as RestoreDialogueLine does.
uint32_t SavedWord(ChunkReader* r) {
  uint32_t w = 0;
  ChunkReader_ReadChecked(r, &w, 4);
  return w;
}

// Writes what `state` describes in the stand-in record formats of
// SavedStateWriter, and records every call and everything restored.
class RecordingSaves : public SavedStateServices {
 public:
  // When this double is the target of a restore, hasZones and zones stand for the loaded level and
  // set the count that SoundZoneCount reports.
  SavedStateWriterInput state;
  // lower[i] is slot i and upper[i] is slot 99 - i, so upper grows downward from slot 99.
  std::vector<uint32_t> lower, upper;  // delayed messages by list
  uint32_t lineSlots[6] = {};          // 0 = empty
  uint32_t dialogueSlots[4] = {};
  bool knowsProgress = true;
  // Makes WriteFinal fail before it writes anything, to test a failure that has nothing to do with
  // space.
  bool finalFails = false;

  std::vector<std::string> calls;
  std::vector<uint32_t> writtenMessageSlots;
  std::vector<uint32_t> restoredMessages, restoredEntities, restoredZones, restoredRegion, activated;
  std::vector<uint8_t> restoredMusic;
  uint32_t restoredProgress = 0, restoredInput = 0, restoredRewards = 0;
  // A test sets this to true before restoring. Call can only clear it, so it is still true at the
  // end only if the restoring flag was set at each Call.
  bool restoringDuringReset = false;

  // The reset hooks report through here so that the restoring flag is sampled each time.
  // ReadProgress and the release methods push to `calls` directly and are not sampled.
  void Call(const std::string& c) {
    calls.push_back(c);
    if (!SavedState_IsRestoring()) restoringDuringReset = false;
  }

  void WriteProgress(ChunkWriter* w) override {
    if (!state.progress) return;
    ChunkWriter_BeginChunk(w, ChunkTag("cpnf"), 0, 0);
    ChunkWriter_WriteU32(w, state.progressWord);
    ChunkWriter_EndChunk(w);
  }
  // Records the call before it can refuse, so a refused chunk still shows in `calls`.
  bool ReadProgress(ChunkHeader* h, ChunkReader* r) override {
    calls.push_back("cpnf");
    if (!knowsProgress) return false;
    // The 16 header bytes are still unread at this point. Taking the value first would record a
    // header word as the progress.
    if (!ChunkReader_ReadHeader(r, h->words, 16)) return false;
    restoredProgress = SavedWord(r);
    return true;
  }
  // Receives the stream instead of a chunk writer, so it puts its own writer on it. That writer's
  // state is the only sign that a chunk did not fit, hence the check at the end.
  bool WriteFinal(MemoryStream* ms) override {
    if (finalFails) return false;
    MemoryStreamWriter w(ms);
    if (state.input) {
      ChunkWriter_BeginChunk(&w, ChunkTag("inpt"), 0, 0);
      ChunkWriter_WriteU32(&w, state.inputWord);
      ChunkWriter_EndChunk(&w);
    }
    if (state.rewards) {
      ChunkWriter_BeginChunk(&w, ChunkTag("rwrd"), 0, 0);
      ChunkWriter_WriteU32(&w, state.rewardWord);
      ChunkWriter_EndChunk(&w);
    }
    return w.state != kChunkFailed;
  }
  bool HasPlayerInputState() override { return true; }
  void ReadPlayerInput(ChunkReader* r) override { restoredInput = SavedWord(r); }
  void ReadRewards(ChunkReader* r) override { restoredRewards = SavedWord(r); }

  void SaveEntities(ChunkWriter* w) override {
    // Two extra words lengthen the header from 16 to 24 bytes, the size LoadEntity expects.
    const uint32_t extra[2] = {0, 0};
    for (uint32_t e : state.entities) {
      ChunkWriter_BeginChunk(w, ChunkTag("ENTI"), 0, 0, extra, 2);
      ChunkWriter_WriteU32(w, e);
      ChunkWriter_EndChunk(w);
    }
  }
  void LoadEntity(const ChunkHeader& h, ChunkReader* r) override {
    EXPECT_EQ(h.headerSize, 24u);
    restoredEntities.push_back(SavedWord(r));
  }

  uint32_t DelayedMessageLowerCount() override { return uint32_t(lower.size()); }
  uint32_t DelayedMessageUpperCount() override { return uint32_t(upper.size()); }
  // Valid slots are those below lower.size() and those counted down from 99. With three lower
  // messages, slot 2 gives lower[2] and slot 98 gives upper[1].
  void WriteDelayedMessage(uint32_t slot, ChunkWriter* w) override {
    writtenMessageSlots.push_back(slot);
    ChunkWriter_WriteU32(w, slot < lower.size() ? lower[slot] : upper[99 - slot]);
  }
  // Ignores the slot and keeps the order of reading. The word is recorded before the state is
  // checked, so a failed read adds an entry too.
  bool ReadDelayedMessage(uint32_t, ChunkReader* r) override {
    restoredMessages.push_back(SavedWord(r));
    return r->state != kChunkFailed;
  }

  bool DialogueLineActive(uint32_t s) override { return lineSlots[s] != 0; }
  bool DialogueActive(uint32_t s) override { return dialogueSlots[s] != 0; }
  // The leading 0 is the record's own version, which RestoreDialogueLine checks before it takes
  // the slot's word.
  void WriteDialogueLine(uint32_t s, ChunkWriter* w) override {
    ChunkWriter_WriteU32(w, 0);
    ChunkWriter_WriteU32(w, lineSlots[s]);
  }
  void WriteDialogue(uint32_t s, ChunkWriter* w) override {
    ChunkWriter_WriteU32(w, 0);
    ChunkWriter_WriteU32(w, dialogueSlots[s]);
  }
  // Clears the slot as well as recording the call, so a slot that is released and then not
  // restored reads as empty.
  void ReleaseDialogueLine(uint32_t s) override {
    calls.push_back("releaseLine" + std::to_string(s));
    lineSlots[s] = 0;
  }
  void ReleaseDialogue(uint32_t s) override {
    calls.push_back("releaseDialogue" + std::to_string(s));
    dialogueSlots[s] = 0;
  }
  // A record version other than 0 is refused before the slot is touched.
  bool RestoreDialogueLine(uint32_t s, ChunkReader* r) override {
    if (SavedWord(r) != 0) return false;
    lineSlots[s] = SavedWord(r);
    return r->state != kChunkFailed;
  }
  bool RestoreDialogue(uint32_t s, ChunkReader* r) override {
    if (SavedWord(r) != 0) return false;
    dialogueSlots[s] = SavedWord(r);
    return r->state != kChunkFailed;
  }

  // Writes bare bytes with no chunk around them, unlike WriteProgress. With no music the chunk
  // therefore has a header and nothing else, which is the 16-byte "DYMG" of the smallest
  // checkpoint.
  void WriteMusicState(ChunkWriter* w) override {
    if (!state.music.empty()) w->Write(uint32_t(state.music.size()), state.music.data());
  }
  // No length is stored in the data, so the bytes left in the chunk are the size.
  void ReadMusicState(ChunkReader* r) override {
    restoredMusic.resize(ChunkReader_BytesLeft(r));
    if (!restoredMusic.empty()) ChunkReader_ReadChecked(r, restoredMusic.data(), uint32_t(restoredMusic.size()));
  }
  uint32_t SoundMixStackEntry(uint32_t i) override { return state.mix[i]; }
  // Appears twice in the calls of a full restore: once among the resets, and again when the mix
  // chunk is loaded.
  void SoundMixReset() override { Call("SoundMix_Reset"); }
  void SoundMixActivate(uint32_t hash, float fade) override {
    EXPECT_EQ(fade, -1.0f);
    activated.push_back(hash);
  }

  // Reports 0 when hasZones is off, even if zones has entries.
  uint32_t SoundZoneCount() override { return state.hasZones ? uint32_t(state.zones.size()) : 0; }
  // The count comes before the states so that a reader can compare it with the loaded level before
  // applying them.
  void WriteSoundZoneState(ChunkWriter* w) override {
    if (!state.hasZones) return;
    ChunkWriter_BeginChunk(w, ChunkTag("SBIG"), 0, 0);
    ChunkWriter_WriteU32(w, uint32_t(state.zones.size()));
    for (uint32_t z : state.zones) ChunkWriter_WriteU32(w, z);
    ChunkWriter_EndChunk(w);
  }
  // Requires zones in the order 0, 1, 2 with no gaps: the index has to equal the number already
  // recorded.
  void SetSoundZoneState(uint32_t zone, uint32_t s) override {
    EXPECT_EQ(zone, restoredZones.size());
    restoredZones.push_back(s);
  }
  void WriteRegionState(ChunkWriter* w) override {
    if (!state.hasRegion) return;
    ChunkWriter_BeginChunk(w, ChunkTag("ATIG"), 0, 0);
    for (uint32_t x : state.region) ChunkWriter_WriteU32(w, x);
    ChunkWriter_EndChunk(w);
  }
  // The words carry no count, so reading goes on while a whole word is left in the chunk.
  void RestoreRegionState(const ChunkHeader&, ChunkReader* r) override {
    while (ChunkReader_BytesLeft(r) >= 4) restoredRegion.push_back(SavedWord(r));
  }

  // The hooks from here on do nothing but record their name; the round trip compares the sequence
  // with kSavedResetOrder.
  void ResetEntityManagerLevel() override { Call("EntityManager_ResetLevel"); }
  void ClearMessageScripts() override { Call("MessageScripts_Clear"); }
  void DropDecalLevelObject() override { Call("Decals_DropLevel"); }
  void ResetInstancedSceneryAnims() override { Call("InstancedScenery_ResetAnims"); }
  void ResetEffects() override { Call("Effects_Reset"); }
  void ResetRenderModelQueues() override { Call("RenderModel_ResetQueues"); }
  void StopAllDialogue() override { Call("Dialogue_StopAll"); }
  void StopAllSoundEvents() override { Call("SoundEvents_StopAll"); }
  void StopAllMusic() override { Call("Music_StopAll"); }
  void ClearScreenEffectMixes() override { Call("FSFXPresetMix_ClearEntries"); }
  void ResetWorldStateModule() override { Call("WorldStateModule_Reset"); }
  void ResetAISystem() override { Call("AISystem_Reset"); }
  void StopAllCameraShakes() override { Call("CameraShake_StopAll"); }
  void RestoreEffectLevelDefaults() override { Call("Effects_LevelDefaults"); }
  void RestoreGameLevelDefaults() override { Call("Game_LevelDefaults"); }
};

// The calls a restore makes before it reads its first chunk. The comparison is exact, and
// CameraShake_StopAll is listed twice because it is called twice in a row.
const std::vector<std::string> kSavedResetOrder = {
    "EntityManager_ResetLevel", "MessageScripts_Clear", "Decals_DropLevel", "InstancedScenery_ResetAnims",
    "Effects_Reset", "RenderModel_ResetQueues", "Dialogue_StopAll", "SoundEvents_StopAll", "Music_StopAll",
    "SoundMix_Reset", "FSFXPresetMix_ClearEntries", "WorldStateModule_Reset", "AISystem_Reset",
    "CameraShake_StopAll", "CameraShake_StopAll", "Effects_LevelDefaults", "Game_LevelDefaults"};

// A full state: every chunk kind, dialogue in slots 1 and 4, messages in
// both lists.
void SavedFillState(RecordingSaves* s) {
  // The double writes messages from lower and upper while the expected bytes come from
  // state.messages. The latter must therefore list lower first, then upper in the order slot 99,
  // slot 98. Lines and dialogues are paired the same way below, in rising slot order.
  s->lower = {101, 102, 103};
  s->upper = {199, 198};
  s->state.messages = {101, 102, 103, 199, 198};
  s->state.entities = {1000, 1001, 1002};
  s->state.music = {4, 1, 2, 3, 9, 9, 9, 9};
  s->state.hasZones = true;
  s->state.zones = {7, 8, 9};
  s->lineSlots[1] = 0x10;
  s->lineSlots[4] = 0x14;
  s->state.lines = {0x10, 0x14};
  s->dialogueSlots[2] = 0x22;
  s->state.dialogues = {0x22};
  s->state.mix[0] = 0xAAAA;
  // Neither this entry nor the ones left at 0 may be activated on restore; 0xAAAA and 0xBBBB are
  // the two that should be.
  s->state.mix[3] = kSoundMixNoSound;
  s->state.mix[9] = 0xBBBB;
  s->state.hasRegion = true;
  s->state.region = {3, 1, 2, 3};
}

std::vector<uint8_t> SavedBytes(const MemoryStream* ms) { return std::vector<uint8_t>(ms->Data(), ms->Data() + ms->Size()); }

// Loads bytes into a fresh memory stream.
MemoryStream* SavedStreamOf(const std::vector<uint8_t>& bytes, uint32_t capacity = 0) {
  // The 64 spare bytes also give an empty input a stream with some capacity.
  MemoryStream* ms = MemoryStream_Create(capacity ? capacity : uint32_t(bytes.size()) + 64);
  ms->BeginWrite(false);
  if (!bytes.empty()) ms->Write(bytes.data(), uint32_t(bytes.size()));
  return ms;
}

class SavedStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Swallows log output, since many of these tests provoke failures on purpose.
    LogHook_Install([](const char*) {});
    SavedStateServices_Install(&saves);
  }
  void TearDown() override {
    SavedStateServices_Install(nullptr);
    LogHook_Install(nullptr);
    for (MemoryStream* ms : streams) MemoryStream_Destroy(ms);
  }
  // Takes ownership: TearDown destroys the stream, also when an ASSERT leaves the test early.
  MemoryStream* Keep(MemoryStream* ms) {
    streams.push_back(ms);
    return ms;
  }
  // Restores bytes into a fresh double.
  bool RestoreInto(RecordingSaves* target, const std::vector<uint8_t>& bytes) {
    // The target is usually a local of the test, so it must not stay installed. The result is held
    // in `ok` so that `saves` can be put back before returning.
    SavedStateServices_Install(target);
    const bool ok = SavedState_Restore(Keep(SavedStreamOf(bytes)));
    SavedStateServices_Install(&saves);
    return ok;
  }
  RecordingSaves saves;
  std::vector<MemoryStream*> streams;
};

TEST_F(SavedStateTest, WritesTheChunksInOrderByteForByte) {
  SavedFillState(&saves);
  MemoryStream* ms = Keep(MemoryStream_Create(4096));
  ASSERT_TRUE(SavedState_Write(ms));
  EXPECT_EQ(SavedBytes(ms), SavedStateWriter_Build(saves.state));
  // Lower slots are written upward from 0 and upper slots downward from 99.
  EXPECT_EQ(saves.writtenMessageSlots, (std::vector<uint32_t>{0, 1, 2, 99, 98}));
}

TEST_F(SavedStateTest, GoldenOfTheSmallestCheckpoint) {
  // Nothing to save: no "cpnf", "SMGM", "ENTI", "SBIG", "ATIG", "inpt" or
  // "rwrd"; the music, dialogue and mix chunks are always there.
  SavedStateServices_Install(nullptr);
  // The result is 120 bytes: 8 of file header, 16 for "DYMG", 24 for "DLIG", 56 for "SMXG" and 16
  // for the end marker.
  MemoryStream* ms = Keep(MemoryStream_Create(256));
  ASSERT_TRUE(SavedState_Write(ms));
  // The word after a tag is the chunk size with its 16-byte header included. "DLIG" is 24 because
  // two zero counts follow its header, and "SMXG" is 56 because ten words do.
  std::vector<uint8_t> golden = {'O', 'r', 'v', 'e', 'x', ' ', ' ', ' ',
                                 'D', 'Y', 'M', 'G', 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 'D', 'L', 'I', 'G', 24, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0,
                                 'S', 'M', 'X', 'G', 56, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  golden.resize(golden.size() + 40 + 16, 0);  // ten zero keys, the end marker
  EXPECT_EQ(SavedBytes(ms), golden);
}

TEST_F(SavedStateTest, RoundTripRestoresEveryChunkAfterTheResets) {
  SavedFillState(&saves);
  MemoryStream* ms = Keep(MemoryStream_Create(4096));
  ASSERT_TRUE(SavedState_Write(ms));
  RecordingSaves back;
  back.state.hasZones = true;
  back.state.zones = {0, 0, 0};  // the loaded level has three zones
  // Has to start as true, because the double only ever clears it.
  back.restoringDuringReset = true;
  EXPECT_FALSE(SavedState_IsRestoring());
  ASSERT_TRUE(RestoreInto(&back, SavedBytes(ms)));
  EXPECT_FALSE(SavedState_IsRestoring());
  EXPECT_TRUE(back.restoringDuringReset) << "the restoring flag is set while the resets run";

  std::vector<std::string> expected = kSavedResetOrder;
  expected.push_back("cpnf");
  // Two saved lines release slots 1 and 0, and one saved dialogue releases slot 0. The releases
  // happen although these slots of `back` were empty from the start.
  for (const char* c : {"releaseLine1", "releaseLine0", "releaseDialogue0", "SoundMix_Reset"}) expected.push_back(c);
  EXPECT_EQ(back.calls, expected);

  EXPECT_EQ(back.restoredProgress, saves.state.progressWord);
  EXPECT_EQ(back.restoredMessages, saves.state.messages);
  EXPECT_EQ(back.restoredEntities, saves.state.entities);
  EXPECT_EQ(back.restoredMusic, saves.state.music);
  EXPECT_EQ(back.restoredZones, saves.state.zones);
  // Lines from slots 1 and 4 come back in slots 1 and 0: the first record
  // read goes to the last slot of the count.
  EXPECT_EQ(back.lineSlots[1], 0x10u);
  EXPECT_EQ(back.lineSlots[0], 0x14u);
  EXPECT_EQ(back.dialogueSlots[0], 0x22u);
  EXPECT_EQ(back.activated, (std::vector<uint32_t>{0xAAAA, 0xBBBB})) << "0 and the no-sound hash are not pushed";
  EXPECT_EQ(back.restoredRegion, saves.state.region);
  EXPECT_EQ(back.restoredInput, saves.state.inputWord);
  EXPECT_EQ(back.restoredRewards, saves.state.rewardWord);
}

TEST_F(SavedStateTest, HeaderIsFiveLettersWithoutCase) {
  SavedStateWriterInput in;
  std::vector<uint8_t> good = SavedStateWriter_Build(in);
  // Changes the case of the five letters and replaces the three bytes after them, which are not
  // compared.
  std::memcpy(good.data(), "oRvEx!?#", 8);
  RecordingSaves a;
  EXPECT_TRUE(RestoreInto(&a, good));

  std::vector<uint8_t> bad = good;
  // Index 4 is the last letter that counts, so this catches a comparison that stops too early.
  bad[4] = 'z';
  RecordingSaves b;
  EXPECT_FALSE(RestoreInto(&b, bad));
  EXPECT_TRUE(b.calls.empty()) << "nothing is reset without a header";
  RecordingSaves c;
  // Six bytes hold the five letters but not the whole 8-byte header, and that is refused too.
  EXPECT_FALSE(RestoreInto(&c, std::vector<uint8_t>(good.begin(), good.begin() + 6)));
  EXPECT_TRUE(c.calls.empty());
}

TEST_F(SavedStateTest, TruncatedStatesFail) {
  SavedFillState(&saves);
  const std::vector<uint8_t> whole = SavedStateWriter_Build(saves.state);
  // Every cut before the end marker's tag loses at least the marker.
  for (size_t len = 8; len + 16 <= whole.size(); ++len) {
    // A cut that falls exactly between two chunks must fail as well: running out of data is not a
    // valid end, only the marker is. A fresh double for each length keeps results apart.
    RecordingSaves r;
    EXPECT_FALSE(RestoreInto(&r, std::vector<uint8_t>(whole.begin(), whole.begin() + len))) << "cut at " << len;
  }
  // The uncut bytes succeed with the same kind of double, so the failures above come from the
  // cuts.
  RecordingSaves r;
  EXPECT_TRUE(RestoreInto(&r, whole));
}

TEST_F(SavedStateTest, WalkStopsAtUnknownOrRefusedChunks) {
  SavedStateWriterInput in;
  // A nonzero key makes it visible whether the walk got as far as the mix chunk.
  in.mix[0] = 0x77;
  std::vector<uint8_t> whole = SavedStateWriter_Build(in);
  // An unknown chunk just before "SMXG": the chunks before it stay applied,
  // the ones after are not read.
  ChunkBuilder junk;
  junk.Begin("XXXX", 0, 0).U32(5).End();
  const uint8_t smxg[4] = {'S', 'M', 'X', 'G'};
  auto at = std::search(whole.begin(), whole.end(), smxg, smxg + 4);
  ASSERT_NE(at, whole.end());
  // Splices the unknown chunk in at the tag, so the chunks on either side stay intact and only the
  // unknown tag can stop the walk.
  std::vector<uint8_t> withJunk(whole.begin(), at);
  withJunk.insert(withJunk.end(), junk.Bytes().begin(), junk.Bytes().end());
  withJunk.insert(withJunk.end(), at, whole.end());
  RecordingSaves r;
  EXPECT_FALSE(RestoreInto(&r, withJunk));
  EXPECT_EQ(r.restoredProgress, in.progressWord);
  EXPECT_TRUE(r.activated.empty());
  EXPECT_EQ(r.restoredRewards, 0u);

  RecordingSaves refusing;
  refusing.knowsProgress = false;
  EXPECT_FALSE(RestoreInto(&refusing, whole));
  EXPECT_TRUE(refusing.activated.empty()) << "a refused \"cpnf\" ends the walk";
}

TEST_F(SavedStateTest, DialogueCountsAboveTheSlotsAreRefused) {
  // The first row fills the slots exactly, 6 lines and 4 dialogues; the next two go one over in
  // one count. The last checks that a huge count is refused and not looped over.
  struct Case {
    uint32_t lines, dialogues;
    bool ok;
  } cases[] = {{6, 4, true}, {7, 0, false}, {0, 5, false}, {0xFFFFFFFF, 0, false}};
  for (const Case& c : cases) {
    ChunkBuilder b;
    b.FileHeader().Begin("DLIG", 2, 0).U32(c.lines);
    // Writes at most 8 records, since the count may be 0xFFFFFFFF. The values 1, 2, 3 and so on
    // show which record ended up in which slot.
    for (uint32_t i = 0; i < c.lines && i < 8; ++i) b.U32(0).U32(i + 1);
    b.U32(c.dialogues);
    for (uint32_t i = 0; i < c.dialogues && i < 8; ++i) b.U32(0).U32(i + 1);
    b.End().EndMarker();
    RecordingSaves r;
    // Fills the slots with a value no record uses, so a slot the restore did not write stands out.
    for (uint32_t& s : r.lineSlots) s = 0xDEAD;
    EXPECT_EQ(RestoreInto(&r, b.Bytes()), c.ok) << c.lines << " " << c.dialogues;
    if (c.ok) {
      // Records fill the slots from the last down: with six lines the first record goes to slot 5
      // and the sixth to slot 0.
      EXPECT_EQ(r.lineSlots[5], 1u);
      EXPECT_EQ(r.lineSlots[0], 6u);
      EXPECT_EQ(r.dialogueSlots[3], 1u);
    }
  }
  // Another version, and a record whose own version is not 0.
  ChunkBuilder v3;
  // Valid apart from the version 3 in the header, where the cases above use 2.
  v3.FileHeader().Begin("DLIG", 3, 0).U32(0).U32(0).End().EndMarker();
  RecordingSaves r3;
  EXPECT_FALSE(RestoreInto(&r3, v3.Bytes()));
  ChunkBuilder badRecord;
  // One line whose record version is 1 and whose value is 5, followed by zero dialogues.
  badRecord.FileHeader().Begin("DLIG", 2, 0).U32(1).U32(1).U32(5).U32(0).End().EndMarker();
  RecordingSaves r4;
  EXPECT_FALSE(RestoreInto(&r4, badRecord.Bytes()));
}

TEST_F(SavedStateTest, MessageCountsAreBounded) {
  ChunkBuilder b;
  // 101 is one more than slots 0 to 99 can hold. The words for it are all present, so the refusal
  // comes from the count and not from missing data, and it comes before any message is read.
  b.FileHeader().Begin("SMGM", 2, 0).U32(101);
  for (int i = 0; i < 101; ++i) b.U32(i);
  b.End().EndMarker();
  RecordingSaves r;
  EXPECT_FALSE(RestoreInto(&r, b.Bytes()));
  EXPECT_TRUE(r.restoredMessages.empty());
}

TEST_F(SavedStateTest, SoundZoneStateOfAnotherLevelIsIgnored) {
  SavedStateWriterInput in;
  in.hasZones = true;
  in.zones = {1, 2};
  RecordingSaves r;
  r.state.hasZones = true;
  r.state.zones = {0, 0, 0};  // three zones loaded
  // Two saved zones do not match three loaded ones. The chunk is skipped without failing the
  // restore, so the rest of the state still loads.
  EXPECT_TRUE(RestoreInto(&r, SavedStateWriter_Build(in)));
  EXPECT_TRUE(r.restoredZones.empty());
}

TEST_F(SavedStateTest, ACheckpointThatDoesNotFitIsNotSaved) {
  SavedFillState(&saves);
  const uint32_t size = uint32_t(SavedStateWriter_Build(saves.state).size());
  // A stream of exactly the needed size must do; one byte less fails below.
  MemoryStream* exact = Keep(MemoryStream_Create(size));
  EXPECT_TRUE(SavedState_Write(exact));
  // Cuts inside the entity chunks, inside the final writer's chunks and in
  // the end marker.
  for (uint32_t capacity : {size / 3, size - 30, size - 1}) {
    MemoryStream* small = Keep(MemoryStream_Create(capacity));
    EXPECT_FALSE(SavedState_Write(small)) << capacity;
  }
  // There is room enough now, so the failure can only come from the final writer's result.
  saves.finalFails = true;
  EXPECT_FALSE(SavedState_Write(Keep(MemoryStream_Create(4096))));
}

TEST_F(SavedStateTest, NoMessagesNoChunkAndSoundMixIsTenWords) {
  MemoryStream* ms = Keep(MemoryStream_Create(1024));
  MemoryStreamWriter w(ms);
  DelayedMessages_Save(&w);
  EXPECT_EQ(ms->Size(), 0u);
  SoundMixState_Save(&w);
  // 16 bytes of header plus ten 4-byte words. The total also relies on the empty message save
  // having left the stream untouched.
  EXPECT_EQ(ms->Size(), 56u);
}

}  // namespace
