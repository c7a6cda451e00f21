/*
 * Writes and reads the game's own chunks of a checkpoint image and plugs them into the saved-state
 * walk. On saving, the installed services object writes "cpnf" as the progress chunk and adds
 * "inpt" and "rwrd" at the end. On loading, a request's buffer is checked for its magic, then its
 * "cpnf" chunk is read here or another first chunk goes to the saved-state module. The values
 * carry no names, so the write and read functions must keep the same field order. The expect-level
 * flag and the services object are shared by all callers.
 */
#include "game/flow/profile/checkpoint_slot.h"

#include "animation/services/game_player_local.h"
#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/text_util.h"
#include "game/flow/checkpoint.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_glue.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "resources/saves/saved_state.h"
#include "resources/saves/saved_state_services.h"
#include "resources/services/audio_service.h"

namespace {

// While set, a "cpnf" chunk of another level than the profile's current one is left unapplied. The
// reader clears it on such a mismatch, or when a full read meets another chunk version; a matching
// level leaves it set.
bool g_checkpointExpectLevel = false;

// The game's part of the saved-state walk: "cpnf" at the start, "rwrd" at
// the end. Everything else belongs to the services installed before the
// game's (the entity framework's delayed messages and resets among them):
// they are kept and every other call is passed on to them.
class CheckpointSavedState : public SavedStateServices {
 public:
  // Null until installation. The forwarding methods use it without a check, so the object may only
  // be called while it is installed.
  SavedStateServices* next = nullptr;

  void WriteProgress(ChunkWriter* writer) override { CheckpointChunk_Write(writer); }
  // The walk wants the full read, so headerOnly is false. The level and the applied flag are
  // dropped: a chunk that was readable but not applied still returns true here.
  bool ReadProgress(ChunkHeader* /*header*/, ChunkReader* reader) override {
    uint32_t level = 0;
    bool applied = false;
    return CheckpointChunk_Read(reader, level, false, applied);
  }
  // "inpt" is the player's controller's, "rwrd" follows it.
  bool WriteFinal(MemoryStream* stream) override {
    // The && chain fixes the order in the stream and stops at the first part that fails, so "rwrd"
    // is not written after a failed "inpt".
    return next->WriteFinal(stream) && InputStateChunk_Write(stream) && RewardChunk_WriteTo(stream);
  }
  void ReadRewards(ChunkReader* reader) override { GameMultiplayerStats_Get()->Achievements_ReadState(reader); }

  // "inpt" goes to the local player's controller when there is one.
  bool HasPlayerInputState() override {
    // Must ask the same question as ReadPlayerInput, so that the answer and the reader of "inpt"
    // come from the same side.
    return GamePlayerControllers_Get()->LocalControllerExists() || next->HasPlayerInputState();
  }
  void ReadPlayerInput(ChunkReader* reader) override {
    if (!GamePlayerControllers_Get()->LocalControllerExists()) {
      next->ReadPlayerInput(reader);
    } else if (!GamePlayerInputState_Get()->ReadInputStateBody(reader)) {
      // A refused input state is only logged. The method has no result, so the refusal does not
      // reach the caller as a failure.
      Console_Print(u"Checkpoint: the player's input state (\"inpt\") was refused; skipped");
    }
  }
  void SaveEntities(ChunkWriter* writer) override { next->SaveEntities(writer); }
  void LoadEntity(const ChunkHeader& header, ChunkReader* reader) override { next->LoadEntity(header, reader); }
  uint32_t DelayedMessageLowerCount() override { return next->DelayedMessageLowerCount(); }
  uint32_t DelayedMessageUpperCount() override { return next->DelayedMessageUpperCount(); }
  void WriteDelayedMessage(uint32_t slot, ChunkWriter* writer) override { next->WriteDelayedMessage(slot, writer); }
  bool ReadDelayedMessage(uint32_t index, ChunkReader* reader) override {
    return next->ReadDelayedMessage(index, reader);
  }
  // The dialogue's slots are the audio's when it is there.
  static DialogueService* Dialogue() {
    // Looked up again on each call, so the slots move to the audio's service as soon as it reports
    // itself present.
    DialogueService* d = DialogueService_Get();
    return d->Present() ? d : nullptr;
  }
  bool DialogueLineActive(uint32_t slot) override {
    // In the SavedSlot calls the first argument selects the kind of slot: false for a dialogue
    // line, true for a whole dialogue. The write, release and restore methods below must pass the
    // same value for the same kind.
    return Dialogue() ? Dialogue()->SavedSlotActive(false, slot) : next->DialogueLineActive(slot);
  }
  bool DialogueActive(uint32_t slot) override {
    return Dialogue() ? Dialogue()->SavedSlotActive(true, slot) : next->DialogueActive(slot);
  }
  void WriteDialogueLine(uint32_t slot, ChunkWriter* writer) override {
    if (Dialogue()) Dialogue()->WriteSavedSlot(false, slot, writer);
    else next->WriteDialogueLine(slot, writer);
  }
  void WriteDialogue(uint32_t slot, ChunkWriter* writer) override {
    if (Dialogue()) Dialogue()->WriteSavedSlot(true, slot, writer);
    else next->WriteDialogue(slot, writer);
  }
  void ReleaseDialogueLine(uint32_t slot) override {
    if (Dialogue()) Dialogue()->ReleaseSavedSlot(false, slot);
    else next->ReleaseDialogueLine(slot);
  }
  void ReleaseDialogue(uint32_t slot) override {
    if (Dialogue()) Dialogue()->ReleaseSavedSlot(true, slot);
    else next->ReleaseDialogue(slot);
  }
  bool RestoreDialogueLine(uint32_t slot, ChunkReader* reader) override {
    return Dialogue() ? Dialogue()->RestoreSavedSlot(false, slot, reader) : next->RestoreDialogueLine(slot, reader);
  }
  bool RestoreDialogue(uint32_t slot, ChunkReader* reader) override {
    return Dialogue() ? Dialogue()->RestoreSavedSlot(true, slot, reader) : next->RestoreDialogue(slot, reader);
  }
  // The music's state is the audio's when it is there.
  void WriteMusicState(ChunkWriter* writer) override {
    if (MusicService_Get()->Present()) MusicService_Get()->WriteSaved(writer);
    else next->WriteMusicState(writer);
  }
  void ReadMusicState(ChunkReader* reader) override {
    if (MusicService_Get()->Present()) MusicService_Get()->ReadSaved(reader);
    else next->ReadMusicState(reader);
  }
  uint32_t SoundMixStackEntry(uint32_t index) override { return next->SoundMixStackEntry(index); }
  void SoundMixReset() override { next->SoundMixReset(); }
  void SoundMixActivate(uint32_t nameHash, float fadeSeconds) override {
    next->SoundMixActivate(nameHash, fadeSeconds);
  }
  uint32_t SoundZoneCount() override { return next->SoundZoneCount(); }
  void WriteSoundZoneState(ChunkWriter* writer) override { next->WriteSoundZoneState(writer); }
  void SetSoundZoneState(uint32_t zone, uint32_t state) override { next->SetSoundZoneState(zone, state); }
  void WriteRegionState(ChunkWriter* writer) override { next->WriteRegionState(writer); }
  void RestoreRegionState(const ChunkHeader& header, ChunkReader* reader) override {
    next->RestoreRegionState(header, reader);
  }
  void ResetEntityManagerLevel() override { next->ResetEntityManagerLevel(); }
  void ClearMessageScripts() override { next->ClearMessageScripts(); }
  void DropDecalLevelObject() override { next->DropDecalLevelObject(); }
  void ResetInstancedSceneryAnims() override { next->ResetInstancedSceneryAnims(); }
  void ResetEffects() override { next->ResetEffects(); }
  void ResetRenderModelQueues() override { next->ResetRenderModelQueues(); }
  void StopAllDialogue() override {
    if (Dialogue()) Dialogue()->StopAllDialogue();
    else next->StopAllDialogue();
  }
  void StopAllSoundEvents() override {
    if (Dialogue()) Dialogue()->StopAllDialogue();
    else next->StopAllSoundEvents();
  }
  void StopAllMusic() override {
    if (MusicService_Get()->Present()) MusicService_Get()->StopAll();
    else next->StopAllMusic();
  }
  void ClearScreenEffectMixes() override { next->ClearScreenEffectMixes(); }
  void ResetWorldStateModule() override { next->ResetWorldStateModule(); }
  void ResetAISystem() override { next->ResetAISystem(); }
  void StopAllCameraShakes() override { next->StopAllCameraShakes(); }
  void RestoreEffectLevelDefaults() override { next->RestoreEffectLevelDefaults(); }
  void RestoreGameLevelDefaults() override { next->RestoreGameLevelDefaults(); }
};

CheckpointSavedState g_checkpointSavedState;

// Compares five bytes without regard to ASCII case, so "ORVEX" and "orvex" both pass. The caller
// reads eight bytes; the last three are not compared.
bool CheckpointSlot_MagicOk(const uint8_t* bytes) {
  for (uint32_t i = 0; i < 5; ++i) {
    if (Char_ToLowerAscii(char(bytes[i])) != "orvex"[i]) return false;
  }
  return true;
}

// The level records the local player keeps win over the stored counters.
void CheckpointSlot_KeepPlayerRecords(StatsBlock& level) {
  uint32_t first = 0, second = 0, fourth = 0;
  float third = 0.0f;
  if (!GamePlayerLocal_Get()->LocalPlayer_LevelRecords(&first, &second, &third, &fourth)) return;
  // Zero means the player has no record for that value, and the stored one stays. With first = 12
  // and second = 0, counter 6 becomes 12 and counter 42 keeps what the checkpoint held.
  if (first != 0) level.counters[6] = first;
  if (second != 0) level.counters[42] = second;
  if (third > 0.0f) level.values[1] = third;
  if (fourth != 0) level.counters[34] = fourth;
}

}  // namespace

void Checkpoint_SetExpectLevel(bool expect) { g_checkpointExpectLevel = expect; }
bool Checkpoint_ExpectLevel() { return g_checkpointExpectLevel; }

void CheckpointSlot_InstallSavedState(bool install) {
  CheckpointSavedState& own = g_checkpointSavedState;
  const bool installed = SavedStateServices_Get() == &own;
  if (install) {
    // Installing twice must do nothing: next would otherwise point at this object itself and every
    // forwarded call would recurse without end.
    if (installed) return;
    // Taken before the install call, because this object can be called as soon as it is installed
    // and needs next by then.
    own.next = SavedStateServices_Get();
    SavedStateServices_Install(&own);
  } else if (installed) {
    // The services found at installation come back.
    SavedStateServices_Install(own.next);
    // Reached only while this object is the installed one. If other services were put in front of
    // it, removal does nothing and next stays valid for the calls they may forward.
    own.next = nullptr;
  }
}

// The body is two zero words, the level id, the two level words, the statistics block and the
// start records. A change to this layout needs the same change in CheckpointChunk_Read and a new
// kCheckpointChunkVersion, as the reader applies only that version.
void CheckpointChunk_Write(ChunkWriter* w) {
  ChunkWriter_BeginChunk(w, ChunkTag("cpnf"), kCheckpointChunkVersion, 0);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);  // reserved u64
  ChunkWriter_WriteU32(w, Level_CurrentId());
  uint32_t a = 0, b = 0;
  FrontEndService_Get()->ObjectInfo_LevelWords(&a, &b);
  ChunkWriter_WriteU32(w, a);
  ChunkWriter_WriteU32(w, b);
  // The key passed here must equal the one given to Stats_ReadBlock on loading; both sides take it
  // from GameFlow_StartupKey.
  Stats_WriteBlock(Stats_LevelBlock(), GameFlow_StartupKey(), *w);
  StartRecords_Write(w);
  ChunkWriter_EndChunk(w);
}

void RewardChunk_Write(ChunkWriter* w) {
  ChunkWriter_BeginChunk(w, ChunkTag("rwrd"), kRewardChunkVersion, 0);
  GameMultiplayerStats_Get()->Achievements_WriteState(w);
  ChunkWriter_EndChunk(w);
}

bool RewardChunk_WriteTo(MemoryStream* stream) {
  MemoryStreamWriter writer(stream);
  RewardChunk_Write(&writer);
  // RewardChunk_Write returns nothing, so failure is taken from the writer's state once the chunk
  // has been closed.
  return writer.state != kChunkFailed;
}

// True means the chunk was not refused, not that it was restored. A level mismatch under the
// expect flag, a header-only read and another version all return true with applied false.
bool CheckpointChunk_Read(ChunkReader* r, uint32_t& levelOut, bool headerOnly, bool& applied) {
  applied = false;
  uint32_t hdr[4] = {};
  // A reader already inside the chunk has its header behind it; reading another would eat the
  // first words of the body.
  if (r->state != kChunkInside && !ChunkReader_ReadHeader(r, hdr, kChunkDefaultHeaderSize)) {
    Console_PrintfNarrow("Checkpoint: the \"cpnf\" chunk has a broken header");
    return false;
  }
  const uint32_t version = hdr[2];
  ProfileStoreState& store = ProfileStore_Get();
  // Chunks up to version 4 have no reserved words, and their body starts with the level id.
  if (version > 4) {
    // Starts at 1 so that words the read did not fill cannot pass for the zeros required here.
    uint32_t reserved[2] = {1, 1};
    if (!ChunkReader_ReadChecked(r, reserved, 8) || reserved[0] != 0 || reserved[1] != 0) {
      Console_PrintfNarrow("Checkpoint: the \"cpnf\" chunk is refused (reserved word not 0)");
      store.errorDetail = kProfileErrorChunkRefused;
      return false;
    }
  }
  uint32_t level = 0;
  ChunkReader_ReadU32(r, &level);
  // Handed out before the checks below, so the caller learns the level even when nothing is
  // applied.
  levelOut = level;
  Profile& profile = Profile_Get();
  // Comes before the header-only exit, so a header-only read can clear the flag too.
  if (g_checkpointExpectLevel && level != profile.progress.currentLevel) {
    g_checkpointExpectLevel = false;
    return true;
  }
  if (headerOnly) {
    // Another version is only noted in the error detail; the level id read above remains usable.
    if (version != kCheckpointChunkVersion) store.errorDetail = kProfileErrorChunkVersion;
    return true;
  }
  // The rest of the body is read only in the current layout. A version 3 chunk, for example,
  // yields its level id but no level words, statistics or start records.
  if (version != kCheckpointChunkVersion) {
    g_checkpointExpectLevel = false;
    return true;
  }
  uint32_t a = 0, b = 0;
  ChunkReader_ReadU32(r, &a);
  ChunkReader_ReadU32(r, &b);
  FrontEndService_Get()->ObjectInfo_SetLevelWords(a, b);
  const uint32_t type = GameType_Current();
  const bool campaign = type == 0 || type == 14;
  // The profile's level moves only for types 0 and 14, in a single-player or adversarial game, and
  // only to a nonzero level that differs from the current one.
  if (level != 0 && campaign && (GameType_IsSinglePlayer() || GameType_IsAdversarial()) &&
      level != profile.progress.currentLevel) {
    ProfileProgress_SetLevel(profile.progress, level, false);
  }
  StatsBlock& block = Stats_LevelBlock();
  Stats_ReadBlock(block, GameFlow_StartupKey(), *r);
  // Must follow Stats_ReadBlock, which would otherwise overwrite the player's records with the
  // stored counters.
  CheckpointSlot_KeepPlayerRecords(block);
  StartRecords_Read(r, false);
  applied = true;
  return true;
}

bool CheckpointSlot_ReadHeader(ProfileRequest* request, bool headerOnly) {
  MemoryStream* buffer = request ? request->OwnBuffer() : nullptr;
  // Eight bytes are the least that can hold the magic read below.
  if (!buffer || !buffer->Data() || buffer->Size() < 8) return false;
  buffer->BeginRead();
  // A zero first byte marks an empty slot. It returns false without a message, unlike a wrong
  // magic.
  if (buffer->Data()[0] == 0) return false;
  MemoryStreamReader r(buffer);
  uint8_t magic[8] = {};
  if (r.Read(8, magic) != 8 || !CheckpointSlot_MagicOk(magic)) {
    Console_PrintfNarrow("Checkpoint: the saved checkpoint does not start with a saved-game header");
    SavedState_ClearRestoring();
    return false;
  }
  // Only peeked, so that SavedState_RestoreChunk still finds the tag in the stream; the "cpnf"
  // path consumes it itself with ChunkReader_ReadTag.
  const uint32_t tag = r.PeekU32();
  if (tag == 0) return false;
  // An image that starts with another chunk leaves request->savedLevel as it was here.
  if (tag != ChunkTag("cpnf")) return SavedState_RestoreChunk(&r);
  if (!ChunkReader_ReadTag(&r)) return false;
  bool applied = false;
  if (!CheckpointChunk_Read(&r, request->savedLevel, headerOnly, applied)) return false;
  // The reader must be inside a chunk before it can skip to the chunk's end.
  if (r.state != kChunkInside) {
    uint32_t hdr[4];
    if (!ChunkReader_ReadHeader(&r, hdr, kChunkDefaultHeaderSize)) return false;
  }
  // Passes over whatever the early returns left unread. After a header-only read that is
  // everything behind the level id.
  return ChunkReader_SkipToEnd(&r);
}

bool CheckpointSlot_Apply(ProfileRequest* request) {
  // Checked before the buffer is touched, since the full read changes the profile's level and the
  // level statistics in place.
  if (GameFlow_Vars().mode.current != kTopModeInGame || GameFlow_Vars().state.current < 0) return false;
  if (!CheckpointSlot_ReadHeader(request, false)) return false;
  Checkpoint_ContinueIfSaved();
  return true;
}
