// The game's chunks inside a checkpoint (save slot 1): the level-progress
// chunk "cpnf" (level id, two level-state words, the level statistics, the
// player start records) and the reward chunk "rwrd" (the achievement
// state), and the two ways a slot-1 image is read: header only (which level
// the checkpoint belongs to, for the front end) and in full during a
// checkpoint restore.
//
//   CheckpointChunk_Write(&writer);                  // from the saved-state walk
//   if (CheckpointSlot_ReadHeader(request, true)) ... // request->savedLevel set
//
// The saved-state walk reaches these chunks through the SavedStateServices
// the game installs (CheckpointSlot_InstallSavedState). Main thread only.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
class MemoryStream;
class ProfileRequest;

constexpr uint32_t kCheckpointChunkVersion = 5;
constexpr uint32_t kRewardChunkVersion = 0;

void CheckpointChunk_Write(ChunkWriter* writer);
void RewardChunk_Write(ChunkWriter* writer);
// Writes "rwrd" at the end of a memory stream; false when it did not fit.
bool RewardChunk_WriteTo(MemoryStream* stream);

// Reads a "cpnf" chunk whose tag has been read (the reader reads the rest of
// its header). False when the chunk is refused (its reserved word is not 0:
// error detail 4); applied tells whether the level's state was restored.
bool CheckpointChunk_Read(ChunkReader* reader, uint32_t& levelOut, bool headerOnly, bool& applied);
// Reads a slot-1 image from the request's buffer: false for an empty slot, a
// wrong magic or a refused chunk.
bool CheckpointSlot_ReadHeader(ProfileRequest* request, bool headerOnly);
// The slot-1 request's apply: only in game with a level in progress.
bool CheckpointSlot_Apply(ProfileRequest* request);

// Set by the checkpoint logic when a restore must belong to the profile's
// currentLevel; cleared when it does not.
void Checkpoint_SetExpectLevel(bool expect);
bool Checkpoint_ExpectLevel();

// Installs the game's saved-state services ("cpnf", "rwrd") in front of the
// ones installed before (the entity framework's), which receive every other
// call; false puts those back.
void CheckpointSlot_InstallSavedState(bool install);
