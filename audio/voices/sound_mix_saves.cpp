// The mix-snapshot stack in saved games ("SMXG"): the saved-state services
// as they were before the audio, with the stack's three answered by the
// mixer and every other call passed on.
#include "audio/voices/sound_mix.h"
#include "resources/saves/saved_state_services.h"

namespace {

// Answers three calls from the mixer's stack and forwards the others to the object it was put in
// front of. It holds no state of its own beyond that link, so the stack is read and changed
// directly in the mixer.
class SoundMixSavedState : public SavedStateServices {
 public:
  // Not owned. The forwarding methods use it without a test, so other services have to be
  // installed before this layer is.
  SavedStateServices* next = nullptr;

  // Gives 0 for an empty entry and for an index past the end of the stack, so a caller can read on
  // without knowing the stack's size.
  uint32_t SoundMixStackEntry(uint32_t index) override { return SoundMix_StackEntry(index); }
  // Also puts the default snapshot back in entry 0, which SoundMixActivate could not do, as the
  // mixer refuses to activate the default.
  void SoundMixReset() override { SoundMix_ResetStack(); }
  // The result is dropped, so an id whose snapshot is not loaded is passed over silently. A timed
  // snapshot starts its full duration again, since no remaining time is handed in.
  void SoundMixActivate(uint32_t nameHash, float fadeSeconds) override { SoundMix_Activate(nameHash, fadeSeconds); }

  // From here on the calls are forwarded unchanged. A virtual method added to the base needs a
  // forward here as well, or the base's version would run in place of the one in next.
  void WriteProgress(ChunkWriter* writer) override { next->WriteProgress(writer); }
  bool ReadProgress(ChunkHeader* header, ChunkReader* reader) override { return next->ReadProgress(header, reader); }
  bool WriteFinal(MemoryStream* stream) override { return next->WriteFinal(stream); }
  bool HasPlayerInputState() override { return next->HasPlayerInputState(); }
  void ReadPlayerInput(ChunkReader* reader) override { next->ReadPlayerInput(reader); }
  void ReadRewards(ChunkReader* reader) override { next->ReadRewards(reader); }
  void SaveEntities(ChunkWriter* writer) override { next->SaveEntities(writer); }
  void LoadEntity(const ChunkHeader& header, ChunkReader* reader) override { next->LoadEntity(header, reader); }
  uint32_t DelayedMessageLowerCount() override { return next->DelayedMessageLowerCount(); }
  uint32_t DelayedMessageUpperCount() override { return next->DelayedMessageUpperCount(); }
  void WriteDelayedMessage(uint32_t slot, ChunkWriter* writer) override { next->WriteDelayedMessage(slot, writer); }
  bool ReadDelayedMessage(uint32_t index, ChunkReader* reader) override { return next->ReadDelayedMessage(index, reader); }
  bool DialogueLineActive(uint32_t slot) override { return next->DialogueLineActive(slot); }
  bool DialogueActive(uint32_t slot) override { return next->DialogueActive(slot); }
  void WriteDialogueLine(uint32_t slot, ChunkWriter* writer) override { next->WriteDialogueLine(slot, writer); }
  void WriteDialogue(uint32_t slot, ChunkWriter* writer) override { next->WriteDialogue(slot, writer); }
  void ReleaseDialogueLine(uint32_t slot) override { next->ReleaseDialogueLine(slot); }
  void ReleaseDialogue(uint32_t slot) override { next->ReleaseDialogue(slot); }
  bool RestoreDialogueLine(uint32_t slot, ChunkReader* reader) override { return next->RestoreDialogueLine(slot, reader); }
  bool RestoreDialogue(uint32_t slot, ChunkReader* reader) override { return next->RestoreDialogue(slot, reader); }
  void WriteMusicState(ChunkWriter* writer) override { next->WriteMusicState(writer); }
  void ReadMusicState(ChunkReader* reader) override { next->ReadMusicState(reader); }
  uint32_t SoundZoneCount() override { return next->SoundZoneCount(); }
  void WriteSoundZoneState(ChunkWriter* writer) override { next->WriteSoundZoneState(writer); }
  void SetSoundZoneState(uint32_t zone, uint32_t state) override { next->SetSoundZoneState(zone, state); }
  void WriteRegionState(ChunkWriter* writer) override { next->WriteRegionState(writer); }
  void RestoreRegionState(const ChunkHeader& header, ChunkReader* reader) override { next->RestoreRegionState(header, reader); }
  void ResetEntityManagerLevel() override { next->ResetEntityManagerLevel(); }
  void ClearMessageScripts() override { next->ClearMessageScripts(); }
  void DropDecalLevelObject() override { next->DropDecalLevelObject(); }
  void ResetInstancedSceneryAnims() override { next->ResetInstancedSceneryAnims(); }
  void ResetEffects() override { next->ResetEffects(); }
  void ResetRenderModelQueues() override { next->ResetRenderModelQueues(); }
  void StopAllDialogue() override { next->StopAllDialogue(); }
  void StopAllSoundEvents() override { next->StopAllSoundEvents(); }
  void StopAllMusic() override { next->StopAllMusic(); }
  void ClearScreenEffectMixes() override { next->ClearScreenEffectMixes(); }
  void ResetWorldStateModule() override { next->ResetWorldStateModule(); }
  void ResetAISystem() override { next->ResetAISystem(); }
  void StopAllCameraShakes() override { next->StopAllCameraShakes(); }
  void RestoreEffectLevelDefaults() override { next->RestoreEffectLevelDefaults(); }
  void RestoreGameLevelDefaults() override { next->RestoreGameLevelDefaults(); }
};
// Static, so the installed pointer stays good between calls; its address also serves to tell
// whether this layer is the one installed.
SoundMixSavedState g_savedState;

}  // namespace

// Calling this twice in a row is harmless: without the first test next would point to this object
// itself, and a forwarded call would recurse without end.
void SoundMix_InstallSavedState() {
  if (SavedStateServices_Get() == &g_savedState) return;
  // Set before installing, so that the link is ready when the first call arrives.
  g_savedState.next = SavedStateServices_Get();
  SavedStateServices_Install(&g_savedState);
}

// Puts the earlier services back if this layer is the one installed. If something else has been
// installed since, it stays and nothing changes.
void SoundMix_RemoveSavedState() {
  if (SavedStateServices_Get() != &g_savedState) return;
  SavedStateServices_Install(g_savedState.next);
}
