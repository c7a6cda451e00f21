// Checkpoints: the running level's saved-state chunks in a fixed 3 MiB
// memory buffer that ends in a checksum, taken on request as soon as the
// situation allows it and restored through the restart path of the in-game
// state machine (states 9, 10, then 4 or 5, 6, 7, 8). A second 1.5 MiB
// buffer holds the level as it was at its start and serves restarts from
// the start. Both begin with the chunk file magic "Orvex   ".
//
//   Console "Corvane.Checkpoint.Save"    -> saved on the first allowed frame
//   Console "Corvane.Checkpoint.Load"    -> message 32866, reason 1
//   Checkpoint_Save();                   // false: buffer cleared, no notice
//
// The restart and co-operative requests go out as network messages 32866
// and 32867 through the network game's pool; without a network game (or
// with an empty pool) they do nothing. The game-message handler of the
// multiplayer rules turns them into restarts and partner answers; it
// accepts them only from a member of this game.
//
// Main thread only.
#pragma once
#include <cstdint>
#include "game/flow/game_message_kinds.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
class MemoryStream;

constexpr uint32_t kCheckpointBufferSize = 0x300000;
constexpr uint32_t kLevelStartBufferSize = 0x180000;
// A buffer must hold more than this to count as a checkpoint to continue.
constexpr uint32_t kCheckpointMinContinueBytes = 24;
constexpr uint16_t kCheckpointRestartMessage = kGameMsgRestart;
constexpr uint16_t kCheckpointCoopMessage = kGameMsgCoopAnswer;
constexpr uint16_t kLevelEndMessage = kGameMsgLevelEnd;

// Position, facing and the player-info record's value of one player at the
// moment of the checkpoint (stored as 7 little-endian 32-bit words).
struct PlayerStartRecord {
  float position[3];
  float facing[3];
  uint32_t value;
};
constexpr uint32_t kPlayerStartRecordBytes = 28;

struct CheckpointVars {
  bool exists = false;            // "FrontEnd.InGame.Pause.DoesCheckpointSaveExist"
  uint8_t saveRequested = 0;      // a save waits for an allowed moment
  uint8_t savedNotice = 0;        // a save succeeded (not single-player type 14)
  uint32_t objectiveCount = 1;
  uint32_t objectivesCompleted = 0;
};
CheckpointVars& Checkpoint_Vars();

// The two buffers (created on first use, living until the program ends;
// null when out of memory).
MemoryStream* Checkpoint_Buffer();
MemoryStream* LevelStart_Buffer();

// The checksum of a buffer of `capacity` bytes: the byte hash of its first
// capacity - 4 bytes combined with kByteHashXor; stored in its last 4 bytes.
uint32_t Checkpoint_Checksum(const uint8_t* data, uint32_t capacity);
// Whether the last 4 bytes of the checkpoint buffer hold its checksum.
bool Checkpoint_ChecksumValid();

bool Checkpoint_Save();
void Checkpoint_ClearBuffer();
bool Checkpoint_CanSave();
// Why a checkpoint cannot be taken now ("a vehicle seat is occupied", ...);
// null when it can.
const char* Checkpoint_WhyNoSave();
void Checkpoint_CaptureProgress();
void Checkpoint_RequestRestart(int32_t reason);
void Checkpoint_ContinueIfSaved();
void Checkpoint_UpdateExists();
// Whether the checkpoint buffer holds enough to be continued (> 24 bytes).
bool Checkpoint_CanContinue();
void CoopRequest_Send(uint8_t answer, uint8_t kind);
// The co-operative partner's answer: kinds 0 and 2 of message 32867 set
// PartnerRequestAnswer (used by the game-message handler).
void CoopRequest_Apply(uint8_t kind, uint8_t answer);
void StartRecords_Write(ChunkWriter* writer);
// False when the stream ends early or the count exceeds what is left (28
// bytes a record): the records are then left empty (or, skipping, untouched).
bool StartRecords_Read(ChunkReader* reader, bool skip);
uint32_t StartRecords_Count();
const PlayerStartRecord* StartRecords_At(uint32_t index);
void Checkpoint_RegisterConsoleNames();

// The game flow's steps around checkpoints: the deferred save of the
// playing and end states, the per-level values at the start of a game, the
// header check of a checkpoint to continue, the level-start buffer written
// at the intro, and the restore of state 10.
void Checkpoint_LateWork();
void Checkpoint_ResetLevelValues();
void Checkpoint_CheckHeader();
void LevelStart_Write();
bool SaveGame_RestoreBuffer(bool fromCheckpoint);
// At level teardown: a checkpoint whose save was noticed is cleared.
void Checkpoint_AtTeardown();
// Back to the start values, both buffers emptied (tests).
void Checkpoint_Reset();
