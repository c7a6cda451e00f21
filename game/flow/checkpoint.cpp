/*
 * Saves the running level into a memory buffer sealed with a checksum, and asks for restarts by
 * network message. A save begins as a mere flag: Checkpoint_LateWork polls it, asks
 * Checkpoint_WhyNoSave, captures objectives and player records, and then calls Checkpoint_Save.
 * SaveGame_RestoreBuffer later feeds either the checkpoint or the level-start buffer back. The
 * functions share g_checkpoint and g_checkpointVars without any locking.
 */
#include "game/flow/checkpoint.h"
#include "game/flow/services/frontend_service.h"

#include <cstring>

#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/vehicle_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/containers/array.h"
#include "foundation/streams/byte_hash.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/text_util.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/gui_service.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/saves/saved_state.h"

// The profile's operation queue: request 1 stores the checkpoint.
void ProfileOp_RequestByKey(uint32_t key);

namespace {

// The buffers stay null until first asked for, and code that merely inspects them tests the
// pointers directly. The records are refilled by Checkpoint_CaptureProgress or StartRecords_Read
// and emptied at a level reset.
struct CheckpointState {
  MemoryStream* buffer = nullptr;
  MemoryStream* levelStart = nullptr;
  Array<PlayerStartRecord> records;
  GameMessageBox waitBox;
};

CheckpointState g_checkpoint;
CheckpointVars g_checkpointVars;

constexpr uint32_t kCheckpointConfirmKey = 0x902DC4CB;
constexpr uint32_t kCheckpointNoPlayer = kEntityGuidNone;

// Writes byte by byte, so the stored form does not depend on the machine's byte order or on
// alignment: 0x01020304 becomes 04 03 02 01.
void CheckpointPutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t CheckpointGetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Copies the bits instead of converting the number, so 1.0f gives 0x3F800000 and reading it back
// restores the exact float.
uint32_t CheckpointFloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

float CheckpointBitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Has to run after the last change to the buffer, because the checksum covers everything before
// its own 4 bytes, including the unused part.
void CheckpointStoreChecksum(MemoryStream* ms) {
  CheckpointPutU32(ms->data + ms->capacity - 4, Checkpoint_Checksum(ms->data, ms->capacity));
}

// Sends a message from this machine's pool; false (nothing sent) without a
// network game or a free message.
bool CheckpointSend(uint16_t type, const void* payload, uint32_t length, uint32_t destination, uint32_t target) {
  if (!NetGame_Get()) return false;
  NetMessage* m = NetMessage_Alloc(type, length, 0, payload);
  if (!m) return false;
  m->destination = destination;
  m->target = target;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
  return true;
}

// Why the player keeps a checkpoint from being taken; null when it does not.
const char* CheckpointPlayerForbidsSave(const PlayerInfoView& p) {
  if (!p.characterExists) return "a player has no character";
  // Written as a negated comparison so that a NaN health also counts as dead.
  if (!(p.health > 0.0f)) return "a player is dead";
  if (p.characterState == 3) return "a player's character is in state 3";
  if (!p.hasController) return "a player has no controller";
  // Only bits 4 to 7 select the mode, and they are compared as one number: flags 0x83 give 0x80
  // and block the save, while 0x93 gives 0x90 and does not.
  const uint32_t group = p.controllerFlags & 0xF0;
  if (group == 0x10 || group == 0x80) return "a player's controller is in a mode that forbids saving";
  if (p.bodyExists && (p.bodyForbidsSave || (p.bodyFlags & 0x40000) != 0)) return "a player's move forbids saving";
  return nullptr;
}

// The reason last printed for the waiting save request (printed once).
const char* g_checkpointWaitShown = nullptr;

// The box's callback takes no arguments, so the restart reason is fixed here.
void CheckpointConfirmRestart() { Checkpoint_RequestRestart(1); }

// ---- console names ----------------------------------------------------------

bool CheckpointCmdLoad(bool help) {
  if (!help) Checkpoint_RequestRestart(1);
  return true;
}

// Only raises the request. Checkpoint_LateWork takes the checkpoint on a later pass, once nothing
// forbids it, so the command returning true does not mean that a save exists.
bool CheckpointCmdSave(bool help) {
  if (!help) g_checkpointVars.saveRequested = 1;
  return true;
}

// The number passed is ignored, but leaving it out makes the command fail.
bool CheckpointCmdSubtitlesPop(uint32_t, bool noArgument, bool help) {
  if (help || noArgument) return false;
  Console_Print(GameFlow_Vars().subtitleText);
  return true;
}

bool CheckpointCmdRestartPressed(bool help) {
  if (help) return false;
  // This box is shared with the quit and restart confirmations of the core commands. Each field
  // they use is therefore set again here, and onClose is cleared so that no handler of an earlier
  // use can remain.
  GameMessageBox& box = GameFlow_Vars().confirmBox;
  box.textKey = kCheckpointConfirmKey;
  box.value = 0;
  box.style = 8;
  box.buttons = 256;
  box.onConfirm = &CheckpointConfirmRestart;
  box.onClose = nullptr;
  GuiService* gui = GuiService_Get();
  if (gui->MessageBox_Push(&box)) {
    box.shownAtMs = EngineClock_NowMs();
    box.shown = 0;
    gui->MessageBox_Show(&box);
  }
  return true;
}

bool CheckpointCmdSkipLevel(bool help) {
  if (help) return false;
  // The record is zeroed first, so every byte other than the success flag goes out as 0.
  uint8_t record[kLevelEndRecordSize] = {};
  record[0] = 1;  // success
  CheckpointSend(kLevelEndMessage, record, sizeof(record), kNetDestSystem, 0);
  return true;
}

bool CheckpointCmdContinuing(bool help) {
  if (help) return false;
  Console_PrintfNarrow("%s", GameFlow_Vars().loadCheckpointAtStart ? "1" : "0");
  return true;
}

// Warm-up runs while its time is left.
bool CheckpointCmdIsWarmup(bool help) {
  if (help) return false;
  Console_PrintfNarrow("%s", GameFlow_Vars().warmupTimeLeft > 0.0f ? "1" : "0");
  return true;
}

void CheckpointRegisterNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}

}  // namespace

CheckpointVars& Checkpoint_Vars() { return g_checkpointVars; }

// The pointer is stored before Checkpoint_ClearBuffer is called, since that function comes back
// here when it finds no buffer; the other order would recurse. Clearing also gives a new buffer a
// matching checksum from the start.
MemoryStream* Checkpoint_Buffer() {
  if (!g_checkpoint.buffer) {
    g_checkpoint.buffer = MemoryStream_Create(kCheckpointBufferSize);
    if (g_checkpoint.buffer) Checkpoint_ClearBuffer();
  }
  return g_checkpoint.buffer;
}

// No checksum is kept for this buffer, so the level's start state may use its whole capacity.
MemoryStream* LevelStart_Buffer() {
  if (!g_checkpoint.levelStart) g_checkpoint.levelStart = MemoryStream_Create(kLevelStartBufferSize);
  return g_checkpoint.levelStart;
}

uint32_t Checkpoint_Checksum(const uint8_t* data, uint32_t capacity) {
  // Without this test a capacity below 4 would wrap the subtraction: 2 - 4 becomes 0xFFFFFFFE
  // bytes to hash. For the checkpoint buffer of 0x300000 bytes the hash covers the first 0x2FFFFC.
  if (capacity < 4) return kByteHashXor ^ kByteHashSeed;
  return ByteHash_Compute(data, capacity - 4) ^ kByteHashXor;
}

// A cleared buffer passes too, because clearing stores a fresh checksum. To learn whether there is
// a checkpoint at all, use Checkpoint_CanContinue.
bool Checkpoint_ChecksumValid() {
  MemoryStream* ms = Checkpoint_Buffer();
  if (!ms) return false;
  return CheckpointGetU32(ms->data + ms->capacity - 4) == Checkpoint_Checksum(ms->data, ms->capacity);
}

void Checkpoint_ClearBuffer() {
  MemoryStream* ms = g_checkpoint.buffer ? g_checkpoint.buffer : Checkpoint_Buffer();
  if (!ms) return;
  ms->BeginWrite(false);
  // The whole buffer is zeroed, not just rewound, because the checksum runs over the unused tail
  // as well and old bytes would otherwise be part of it.
  std::memset(ms->data, 0, ms->capacity);
  CheckpointStoreChecksum(ms);
}

// The previous checkpoint is gone as soon as this starts, whether or not the new one succeeds. On
// failure the buffer is cleared again, so a half-written state cannot be continued. At 0x300000
// bytes of capacity, a state may take up to 0x2FFFFC.
bool Checkpoint_Save() {
  MemoryStream* ms = Checkpoint_Buffer();
  if (!ms) return false;
  Checkpoint_ClearBuffer();
  if (!SavedState_Write(ms)) {
    Checkpoint_ClearBuffer();
    return false;
  }
  // The checksum needs the last 4 bytes: a state that leaves less room is
  // no checkpoint and must not stay behind as one.
  if (ms->SpaceLeft() < 4 || ms->BytesWritten() > ms->capacity - 4) {
    Console_PrintfNarrow("Checkpoint: the saved state leaves no room for its checksum; checkpoint not taken");
    Checkpoint_ClearBuffer();
    return false;
  }
  // Checkpoint_AtTeardown clears the buffer when this notice is set. A single-player save in game
  // type 14 does not set it, so that save alone does not cause the checkpoint to be dropped at
  // teardown.
  if (!(GameType_IsSinglePlayer() && GameType_Current() == 14)) g_checkpointVars.savedNotice = 1;
  CheckpointStoreChecksum(ms);
  return true;
}

// Returns the first obstacle found, as a string literal. Checkpoint_LateWork compares these
// pointers, not the text, to tell whether the reason changed, so a reason built in a temporary
// buffer would break its print-once rule.
const char* Checkpoint_WhyNoSave() {
  if (GameFlow_Vars().levelEndPending) return "the level is ending";
  GameEntitiesPlayerInfo* entities = GameEntitiesPlayerInfo_Get();
  if (VehicleService_Get()->Vehicles_AnySeatOccupied()) return "a vehicle seat is occupied";
  if (GamePlayerManager_Get()->BulletCameraShotsQueued()) return "a bullet-camera shot is queued";
  if (CameraService_Get()->Cutscene_Playing()) return "a cutscene plays";
  const uint32_t count = entities->PlayerInfo_Count();
  for (uint32_t i = 0; i < count; ++i) {
    PlayerInfoView p;
    // A player whose info cannot be read does not hold the save back.
    if (!entities->PlayerInfo_Get(i, &p)) continue;
    if (const char* why = CheckpointPlayerForbidsSave(p)) return why;
  }
  return nullptr;
}

bool Checkpoint_CanSave() { return Checkpoint_WhyNoSave() == nullptr; }

void Checkpoint_CaptureProgress() {
  CheckpointVars& c = g_checkpointVars;
  c.objectiveCount = 0;
  c.objectivesCompleted = 0;
  EngineEntityService* engine = EngineEntityService_Get();
  // While removals are deferred the objectives are not walked, and both counts stay at 0. The
  // player records below are still captured.
  if (!engine->EntitySet_RemovalDeferred()) {
    const uint32_t n = engine->Objectives_Count();
    for (uint32_t i = 0; i < n; ++i) {
      ObjectiveView o;
      if (!engine->Objective_Get(i, &o) || o.removed) continue;
      // State 2 counts as completed and towards the total, even when hidden; state 1 counts only
      // towards the total, and only if shown and enabled. One objective in state 2, one visible
      // and enabled in state 1 and one hidden in state 1 give a count of 2 with 1 completed.
      if (o.state == 2) {
        ++c.objectiveCount;
        ++c.objectivesCompleted;
      } else if (o.shown && o.enabled && o.state == 1) {
        ++c.objectiveCount;
      }
    }
  }
  GameEntitiesPlayerInfo* entities = GameEntitiesPlayerInfo_Get();
  const uint32_t players = entities->PlayerInfo_Count();
  g_checkpoint.records.count = 0;
  Array_Reserve(g_checkpoint.records, players);
  for (uint32_t i = 0; i < players; ++i) {
    PlayerInfoView p;
    // Players without a character leave no gap, so a record's index need not be the player's
    // index: if player 0 has none, player 1 gets record 0.
    if (!entities->PlayerInfo_Get(i, &p) || !p.characterExists) continue;
    PlayerStartRecord r;
    std::memcpy(r.position, p.position, sizeof(r.position));
    std::memcpy(r.facing, p.facing, sizeof(r.facing));
    r.value = p.value;
    Array_Append(g_checkpoint.records, r);
  }
}

// Only asks for a restart; nothing is restored here. The message goes out first, then open boxes
// are closed, and outside single player a waiting notice follows. Closing has to come before that
// notice, or it would be closed as well.
void Checkpoint_RequestRestart(int32_t reason) {
  // The message carries the reason as one byte, so only 0 to 255 arrive unchanged. The callers
  // here pass 1 for the checkpoint commands and 0 for Core.Restart.
  const uint8_t reasonByte = uint8_t(reason);
  GameEntitiesPlayerInfo* entities = GameEntitiesPlayerInfo_Get();
  // The restart goes to every machine of the game (this one included): the
  // partner's entity id as target, 0 when there is none.
  CheckpointSend(kCheckpointRestartMessage, &reasonByte, 1, kNetDestEveryone, entities->Game_GetPartnerPlayerId());
  GuiService* gui = GuiService_Get();
  gui->MessageBox_CloseAll();
  if (!GameType_IsSinglePlayer()) {
    // The box below is the fallback for when the front end does not show its own waiting screen.
    if (FrontEndService_Get()->RestartWait_Show(reason)) return;
    GameMessageBox& box = g_checkpoint.waitBox;
    // Clears whatever an earlier restart left in the box, callbacks included.
    box = GameMessageBox{};
    box.value = reason;
    box.style = 1;
    if (gui->MessageBox_Push(&box)) {
      box.shownAtMs = EngineClock_NowMs();
      gui->MessageBox_Show(&box);
    }
  }
}

// Mind the order: this function takes the answer first, whereas the payload and CoopRequest_Apply
// put the kind first. The answer is also applied locally at once, even if nothing could be sent.
void CoopRequest_Send(uint8_t answer, uint8_t kind) {
  const uint8_t payload[2] = {kind, answer};
  CheckpointSend(kCheckpointCoopMessage, payload, 2, kNetDestEveryone, 0);
  if (kind == 0 || kind == 2) GameFlow_Vars().partnerRequestAnswer = answer;
}

void CoopRequest_Apply(uint8_t kind, uint8_t answer) {
  if (kind == 0 || kind == 2) GameFlow_Vars().partnerRequestAnswer = answer;
}

bool Checkpoint_CanContinue() {
  // Reads the pointer directly, so that merely asking does not allocate the 3 MiB buffer. Exactly
  // 24 bytes written is still not enough; 25 is.
  MemoryStream* ms = g_checkpoint.buffer;
  return ms && ms->BytesWritten() > kCheckpointMinContinueBytes;
}

void Checkpoint_ContinueIfSaved() {
  bool saved = Checkpoint_CanContinue();
  // A machine that is not the host may have no checkpoint in its own buffer, so it goes by what
  // the local player's info reports.
  if (!saved && !GameFlow_Vars().host) {
    uint8_t exists = 0;
    saved = GameEntitiesPlayerInfo_Get()->LocalPlayerCheckpointExists(&exists) && exists != 0;
  }
  if (saved) Checkpoint_RequestRestart(1);
}

void Checkpoint_UpdateExists() {
  if (GameFlow_Vars().host) {
    g_checkpointVars.exists = g_checkpoint.buffer && g_checkpoint.buffer->BytesWritten() != 0;
    return;
  }
  uint8_t exists = 0;
  // If the query fails, the value from the last successful update stays.
  if (GameEntitiesPlayerInfo_Get()->LocalPlayerCheckpointExists(&exists)) g_checkpointVars.exists = exists != 0;
}

// Layout: a 4-byte count, then per record the position at offset 0, the facing at 12 and the value
// at 24. Two records take 4 + 2 * 28 = 60 bytes. StartRecords_Read relies on exactly this order.
void StartRecords_Write(ChunkWriter* writer) {
  uint8_t word[4];
  CheckpointPutU32(word, g_checkpoint.records.count);
  writer->Write(4, word);
  for (uint32_t i = 0; i < g_checkpoint.records.count; ++i) {
    const PlayerStartRecord& r = g_checkpoint.records[i];
    uint8_t bytes[kPlayerStartRecordBytes];
    for (uint32_t k = 0; k < 3; ++k) CheckpointPutU32(bytes + 4 * k, CheckpointFloatBits(r.position[k]));
    for (uint32_t k = 0; k < 3; ++k) CheckpointPutU32(bytes + 12 + 4 * k, CheckpointFloatBits(r.facing[k]));
    CheckpointPutU32(bytes + 24, r.value);
    writer->Write(kPlayerStartRecordBytes, bytes);
  }
}

// With skip set, the bytes are consumed but the held records stay as they are, which moves the
// reader past the block.
bool StartRecords_Read(ChunkReader* reader, bool skip) {
  uint8_t word[4];
  if (reader->Read(4, word) != 4) return false;
  const uint32_t n = CheckpointGetU32(word);
  // The count comes from the stream: never more records than bytes left.
  if (uint64_t(n) * kPlayerStartRecordBytes > ChunkReader_BytesAvailable(reader)) {
    Console_PrintfNarrow("Checkpoint: %u start records do not fit in the chunk; none read", n);
    if (!skip) g_checkpoint.records.count = 0;
    return false;
  }
  if (!skip) {
    g_checkpoint.records.count = 0;
    if (!Array_Reserve(g_checkpoint.records, n)) return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t bytes[kPlayerStartRecordBytes];
    if (reader->Read(kPlayerStartRecordBytes, bytes) != kPlayerStartRecordBytes) {
      // Records already appended are dropped, so a truncated stream does not leave a partial list.
      if (!skip) g_checkpoint.records.count = 0;
      return false;
    }
    if (skip) continue;
    PlayerStartRecord r;
    for (uint32_t k = 0; k < 3; ++k) r.position[k] = CheckpointBitsFloat(CheckpointGetU32(bytes + 4 * k));
    for (uint32_t k = 0; k < 3; ++k) r.facing[k] = CheckpointBitsFloat(CheckpointGetU32(bytes + 12 + 4 * k));
    r.value = CheckpointGetU32(bytes + 24);
    Array_Append(g_checkpoint.records, r);
  }
  return true;
}

uint32_t StartRecords_Count() { return g_checkpoint.records.count; }

// The pointer leads into the array itself and is good only until the records are next captured,
// read or reset. An index past the end gives null.
const PlayerStartRecord* StartRecords_At(uint32_t index) {
  return index < g_checkpoint.records.count ? &g_checkpoint.records[index] : nullptr;
}

void Checkpoint_RegisterConsoleNames() {
  GameFlowVars& v = GameFlow_Vars();
  CheckpointRegisterNoArg(u"Corvane.Checkpoint.Load", &CheckpointCmdLoad);
  CheckpointRegisterNoArg(u"Corvane.Checkpoint.Save", &CheckpointCmdSave);
  Console_RegisterNewCommand(u"Corvane.HUD.SubtitlesPopFn",
                             ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Corvane.HUD.SubtitlesPopFn",
                                                        &CheckpointCmdSubtitlesPop));
  // The flag is a byte holding 0 or 1, the console's bool form.
  Console_RegisterVariable(u"Corvane.HUD.ShowSubtitles", kConsoleVarBool,
                           ConsoleVarDesc_Bool(reinterpret_cast<bool*>(&v.showSubtitles)));
  CheckpointRegisterNoArg(u"Corvane.Checkpoint.OnCheckpointRestartPressed", &CheckpointCmdRestartPressed);
  CheckpointRegisterNoArg(u"Corvane.Cheat.SkipLevel", &CheckpointCmdSkipLevel);
  CheckpointRegisterNoArg(u"Corvane.Game.ContinuingFromCheckpoint", &CheckpointCmdContinuing);
  CheckpointRegisterNoArg(u"Corvane.MP.IsWarmup", &CheckpointCmdIsWarmup);
  // Bound by address to the static g_checkpointVars. Checkpoint_Reset assigns into that same
  // object, so the binding outlives a reset.
  Console_RegisterVariable(u"FrontEnd.InGame.Pause.DoesCheckpointSaveExist", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_checkpointVars.exists));
  ConsoleVariable* warmup = Console_RegisterVariable(u"Corvane.MP.WarmupTime", kConsoleVarFloat,
                                                     ConsoleVarDesc_Float(&v.warmupTimeLeft, 0.0f, 60.0f));
  warmup->readOnly = 1;
}

// Meant to be called repeatedly, with at most one action a call. A deferred restart goes before a
// save and returns at once, leaving any save request pending for a later call.
void Checkpoint_LateWork() {
  GameFlowVars& v = GameFlow_Vars();
  CheckpointVars& c = g_checkpointVars;
  if (v.deferredCheckpointRestart) {
    v.gameStartTime = 1e30f;
    Checkpoint_RequestRestart(1);
    v.deferredCheckpointRestart = 0;
    return;
  }
  if (!c.saveRequested) {
    // Forgets the last reason, so that the next request prints its reason again even if it is the
    // same one.
    g_checkpointWaitShown = nullptr;
    return;
  }
  if (const char* why = Checkpoint_WhyNoSave()) {
    // The request waits for a moment that allows it; the console hears why
    // once for each reason that holds it back.
    if (why != g_checkpointWaitShown)
      Console_PrintfNarrow("Checkpoint: the save waits until it is allowed: %s", why);
    g_checkpointWaitShown = why;
    return;
  }
  g_checkpointWaitShown = nullptr;
  // Comes before the save, so the counts and start records already describe this moment when
  // SavedState_Write runs.
  Checkpoint_CaptureProgress();
  const bool saved = Checkpoint_Save();
  if (GameFlow_Vars().trace)
    Console_PrintfNarrow("Game flow: checkpoint %s (objectives %u, completed %u)", saved ? "taken" : "not taken",
                         c.objectiveCount, c.objectivesCompleted);
  if (saved && GameType_IsSinglePlayer()) ProfileOp_RequestByKey(1);
  // Cleared after a failed save too: a request waits as long as needed for permission, but it gets
  // a single attempt. The profile is asked to store the result only in single player and only on
  // success.
  c.saveRequested = 0;
}

void Checkpoint_ResetLevelValues() {
  // One objective is assumed until the first capture replaces the number, the same start value as
  // in CheckpointVars.
  g_checkpointVars.objectiveCount = 1;
  g_checkpointVars.objectivesCompleted = 0;
  g_checkpoint.records.count = 0;
}

void Checkpoint_CheckHeader() {
  MemoryStream* ms = Checkpoint_Buffer();
  GameFlowVars& v = GameFlow_Vars();
  if (!ms) {
    v.loadCheckpointAtStart = 0;
    return;
  }
  ms->BeginRead();
  char magic[8] = {};
  const bool read = ms->Read(magic, 8) == 8;
  bool ok = read;
  // Letter case is ignored and only the first five of the 8 bytes are compared, so "ORVEX"
  // followed by any three bytes passes. A short read has already set ok to false, which skips the
  // loop.
  for (uint32_t i = 0; ok && i < 5; ++i) ok = Char_ToLowerAscii(magic[i]) == "orvex"[i];
  if (!ok) {
    Console_PrintfNarrow("Checkpoint: the saved checkpoint has no file header; the level starts from its start");
    v.loadCheckpointAtStart = 0;
  }
  // Rewinds past the header just read, so that the next reader starts at byte 0 again.
  ms->BeginRead();
}

void LevelStart_Write() {
  MemoryStream* ms = LevelStart_Buffer();
  if (!ms) return;
  // A partial state is no start state: a failed write leaves the buffer
  // empty, so a restart from the start is refused instead of restoring half
  // a level.
  if (!SavedState_Write(ms)) ms->BeginWrite(false);
}

// False covers a missing buffer, an empty one and a failed restore alike. The emptiness test is
// what makes the cleared buffer of a failed LevelStart_Write count as no start state.
bool SaveGame_RestoreBuffer(bool fromCheckpoint) {
  MemoryStream* ms = fromCheckpoint ? Checkpoint_Buffer() : LevelStart_Buffer();
  if (!ms || ms->BytesWritten() == 0) return false;
  return SavedState_Restore(ms);
}

void Checkpoint_AtTeardown() {
  if (g_checkpointVars.savedNotice) Checkpoint_ClearBuffer();
  g_checkpointVars.savedNotice = 0;
}

void Checkpoint_Reset() {
  g_checkpointVars = CheckpointVars{};
  g_checkpointWaitShown = nullptr;
  g_checkpoint.records.count = 0;
  g_checkpoint.waitBox = GameMessageBox{};
  // Only existing buffers are emptied, so a reset does not allocate any. They stay allocated for
  // reuse.
  if (g_checkpoint.buffer) Checkpoint_ClearBuffer();
  if (g_checkpoint.levelStart) g_checkpoint.levelStart->BeginWrite(false);
}
