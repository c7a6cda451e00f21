// What the checkpoint walk needs of the subsystems whose state it saves and
// restores: the game's progress, player input and rewards chunks, the entity
// set and its "ENTI" chunks, the delayed-message store, the dialogue slots,
// the music player, the mix-snapshot stack, the sound zones, the region
// table's "ATIG" state, and the resets that precede a restore.
//
// One object serves them all: the program installs one that forwards each
// call to its owner; tests install a recording double. The default answers
// "absent": nothing is written, counts are 0, readers refuse their chunk,
// resets do nothing.
//
//   class GameSaves : public SavedStateServices { ... };
//   static GameSaves saves;
//   SavedStateServices_Install(&saves);
#pragma once
#include <cstdint>

class ChunkReader;
class MemoryStream;
using ChunkWriter = ChunkReader;
struct ChunkHeader;

class SavedStateServices {
 public:
  virtual ~SavedStateServices() = default;

  // ---- the game ("cpnf", "inpt", "rwrd") -------------------------------------
  // Writes the game's progress chunk "cpnf".
  virtual void WriteProgress(ChunkWriter* /*writer*/) {}
  // Reads a "cpnf" chunk whose tag is in header->words[0]: the reader reads
  // the rest of its header itself. False for a chunk it does not know.
  virtual bool ReadProgress(ChunkHeader* /*header*/, ChunkReader* /*reader*/) { return false; }
  // Writes "inpt" and "rwrd" on the memory stream; false when that fails.
  virtual bool WriteFinal(MemoryStream* /*stream*/) { return true; }
  // Whether a player controller with an input state exists, and its reader
  // of an "inpt" body.
  virtual bool HasPlayerInputState() { return false; }
  virtual void ReadPlayerInput(ChunkReader* /*reader*/) {}
  // Reads an "rwrd" body.
  virtual void ReadRewards(ChunkReader* /*reader*/) {}

  // ---- entities ("ENTI") ------------------------------------------------------
  // Walks the entity set under its iteration guard and writes one "ENTI"
  // chunk (EntityChunk_Save) for every entity not removed or pending
  // destruction that is saved.
  virtual void SaveEntities(ChunkWriter* /*writer*/) {}
  // Reads one "ENTI" chunk; the header is read (24 bytes). The default hands
  // it to the resource layer's entity-chunk reader (EntityChunk_Load).
  virtual void LoadEntity(const ChunkHeader& header, ChunkReader* reader);

  // ---- delayed messages ("SMGM") ---------------------------------------------
  // Messages in the lower list (from slot 0 up) and the upper list (from
  // slot 99 down) of the 100-slot store.
  virtual uint32_t DelayedMessageLowerCount() { return 0; }
  virtual uint32_t DelayedMessageUpperCount() { return 0; }
  // DelayedMessage_Write of slot 0..99.
  virtual void WriteDelayedMessage(uint32_t /*slot*/, ChunkWriter* /*writer*/) {}
  // DelayedMessage_Read of the index-th saved message into the store; false
  // when the record is refused.
  virtual bool ReadDelayedMessage(uint32_t /*index*/, ChunkReader* /*reader*/) { return false; }

  // ---- dialogue ("DLIG") -------------------------------------------------------
  // Six line slots and four dialogue slots; a slot counts when its instance
  // exists and is active.
  virtual bool DialogueLineActive(uint32_t /*slot*/) { return false; }
  virtual bool DialogueActive(uint32_t /*slot*/) { return false; }
  virtual void WriteDialogueLine(uint32_t /*slot*/, ChunkWriter* /*writer*/) {}
  virtual void WriteDialogue(uint32_t /*slot*/, ChunkWriter* /*writer*/) {}
  // Frees the instance a slot holds (nothing when empty).
  virtual void ReleaseDialogueLine(uint32_t /*slot*/) {}
  virtual void ReleaseDialogue(uint32_t /*slot*/) {}
  // Makes a new instance in the (empty) slot and reads it; false when the
  // record is refused (the slot may keep the new instance).
  virtual bool RestoreDialogueLine(uint32_t /*slot*/, ChunkReader* /*reader*/) { return false; }
  virtual bool RestoreDialogue(uint32_t /*slot*/, ChunkReader* /*reader*/) { return false; }

  // ---- music ("DYMG") and sound mix ("SMXG") ----------------------------------
  virtual void WriteMusicState(ChunkWriter* /*writer*/) {}
  virtual void ReadMusicState(ChunkReader* /*reader*/) {}
  // Entry i (0..9) of the active mix-snapshot stack, 0 when empty.
  virtual uint32_t SoundMixStackEntry(uint32_t /*index*/) { return 0; }
  virtual void SoundMixReset() {}
  // Pushes a snapshot; fade -1 = the snapshot's own fade.
  virtual void SoundMixActivate(uint32_t /*nameHash*/, float /*fadeSeconds*/) {}

  // ---- sound zones ("SBIG") and the region table ("ATIG") --------------------
  // Sound zones of the level, their "SBIG" writer and the state store.
  virtual uint32_t SoundZoneCount() { return 0; }
  virtual void WriteSoundZoneState(ChunkWriter* /*writer*/) {}
  virtual void SetSoundZoneState(uint32_t /*zone*/, uint32_t /*state*/) {}
  // AtrtTable_SaveState / AtrtTable_RestoreState.
  virtual void WriteRegionState(ChunkWriter* /*writer*/) {}
  virtual void RestoreRegionState(const ChunkHeader& /*header*/, ChunkReader* /*reader*/) {}

  // ---- the resets before a restore, in the order they are called -------------
  virtual void ResetEntityManagerLevel() {}    // EntityManager_ResetLevel
  virtual void ClearMessageScripts() {}        // MessageScripts_Clear
  virtual void DropDecalLevelObject() {}       // the decal service's per-level object
  virtual void ResetInstancedSceneryAnims() {} // 16 animated-instance slots, two counters
  virtual void ResetEffects() {}               // Effects_Reset
  virtual void ResetRenderModelQueues() {}     // RenderModel_ResetQueues
  virtual void StopAllDialogue() {}            // Dialogue_StopAll
  virtual void StopAllSoundEvents() {}         // SoundEvents_StopAll
  virtual void StopAllMusic() {}               // Music_StopAll
  // SoundMixReset (above) follows StopAllMusic.
  virtual void ClearScreenEffectMixes() {}     // FSFXPresetMix_ClearEntries of every active mix
  virtual void ResetWorldStateModule() {}      // WorldStateModule level reset
  virtual void ResetAISystem() {}              // AISystem level reset
  virtual void StopAllCameraShakes() {}        // CameraShake_StopAll (called twice)
  // Per-level defaults: the effect service's colour word 0xFF000000 and
  // counters 4 and 0; the game's mode word 3 and two entity references 999.
  virtual void RestoreEffectLevelDefaults() {}
  virtual void RestoreGameLevelDefaults() {}
};

// Installs the services (null restores the absent default).
void SavedStateServices_Install(SavedStateServices* services);
SavedStateServices* SavedStateServices_Get();
