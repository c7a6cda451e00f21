/*
 * Supplies the engine's message-type table with records that allocate, default and decode the
 * parameter blocks of the game's messages. CorvaneMessageTypes_Register wraps each row of the
 * table below in a GameMessageTypeInfo and replaces the record of type 121 with one that delegates
 * to the engine's. InitParams has to run before ReadParams: it makes the block and writes the
 * defaults, and a reader then overwrites just the fields its stored version carries. The readers
 * share GameBlock, which advances the chunk stream while it fills the payload.
 */
#include "game/entities/messages/game_message_types.h"

#include <cstring>

#include "entity/messages/message_types.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "game/flow/game_message_kinds.h"
#include "resources/entities/entity_chunk.h"

namespace {

// The reader of one stored block over the initialised payload. Every read
// is bounded by the stored block: a field past its end is left as it was.
struct GameBlock {
  ChunkReader* reader;
  uint8_t* payload;
  uint32_t size;

  bool U32(uint32_t* v) { return ChunkReader_ReadChecked(reader, v, 4); }
  // The offset is tested before the read, so a word outside the payload takes no bytes from the
  // stream either.
  void Word(uint32_t at) {
    uint32_t v;
    if (at + 4 <= size && U32(&v)) std::memcpy(payload + at, &v, 4);
  }
  // Any nonzero stored byte becomes 1, so the payload never receives another value through here.
  void Flag(uint32_t at) {
    uint8_t v;
    if (at < size && ChunkReader_ReadChecked(reader, &v, 1)) payload[at] = v ? 1 : 0;
  }
  void Pad(uint32_t n) {
    const uint32_t left = ChunkReader_BytesLeft(reader);
    ChunkReader_SkipChecked(reader, n < left ? n : left);
  }
  // Has no size test, unlike Word: the callers write offset 0 of blocks that hold at least 4
  // bytes.
  void Set(uint32_t at, uint32_t v) { std::memcpy(payload + at, &v, 4); }
  uint32_t Get(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, payload + at, 4);
    return v;
  }
};

using BlockRead = void (*)(GameBlock& b, uint32_t version);

// ---- the readers, by the shape of the stored form --------------------------

void ReadNothing(GameBlock&, uint32_t) {}
// A version other than 0 reads nothing and leaves the default in place.
void ReadWordV0(GameBlock& b, uint32_t v) {
  if (v == 0) b.Word(0);
}
void ReadWordAny(GameBlock& b, uint32_t) { b.Word(0); }
void ReadWordsV0(GameBlock& b, uint32_t v) {
  if (v != 0) return;
  for (uint32_t at = 0; at < b.size; at += 4) b.Word(at);
}
void ReadWordsAny(GameBlock& b, uint32_t) {
  for (uint32_t at = 0; at < b.size; at += 4) b.Word(at);
}
// The word, then from version 1 the flag (padding 3 for version 1 exactly).
void ReadWordThenFlag(GameBlock& b, uint32_t v) {
  b.Word(0);
  if (v >= 1) {
    b.Flag(4);
    if (v == 1) b.Pad(3);
  }
}
// Stored sizes after the version word: version 0 nothing, version 1 12 bytes (1 + 3 + 4 + 4),
// version 2 16 bytes, version 3 10 bytes because the padding is gone. A later version keeps the
// defaults.
void Read32774(GameBlock& b, uint32_t v) {
  if (v > 3) return;
  if (v >= 1) {
    b.Flag(0);
    if (v < 3) b.Pad(3);
    b.Word(4);
    b.Word(8);
  }
  if (v >= 2) {
    b.Flag(12);
    if (v < 3) b.Pad(3);
  }
}
void Read32776(GameBlock& b, uint32_t v) {
  if (v > 2) return;
  b.Flag(0);
  if (v < 2) b.Pad(3);
  b.Word(4);
}
void Read32781(GameBlock& b, uint32_t v) {
  if (v > 1) return;
  b.Word(0);
  b.Word(4);
  // Five flags land at 8 to 12; version 0 pads them to 8 stored bytes.
  for (uint32_t i = 0; i < 5; ++i) b.Flag(8 + i);
  if (v == 0) b.Pad(3);
}
void Read32792(GameBlock& b, uint32_t v) {
  if (v == 0) return;
  b.Flag(0);
  if (v == 1) b.Pad(3);
}
void Read32797(GameBlock& b, uint32_t v) {
  if (v > 10) return;
  uint32_t kind;
  if (!b.U32(&kind)) return;
  // Renumbering runs in steps, and S must come last because it tests the result of P or Q. Kind 33
  // at version 2 becomes 36 through P, then 46 through S; with S first it would end at 36. Version
  // 9 takes Q alone and version 10 is stored as is.
  if (v <= 2) kind = GameMessageKind_RemapP(kind);
  else if (v <= 9) kind = GameMessageKind_RemapQ(kind);
  if (v <= 8) kind = GameMessageKind_RemapS(kind);
  b.Set(0, kind);
  if (v <= 4) {
    // The oldest forms: flag A, X and Y only when A is set, then flag B.
    if (v == 0) return;
    b.Flag(4);
    if (v == 4) b.Pad(3);
    // X and Y are absent from the stream when flag A is clear, so reading them regardless would
    // consume the bytes of flag B.
    if (b.payload[4]) {
      b.Word(8);
      b.Word(12);
    }
    if (v >= 2) b.Flag(5);
    return;
  }
  b.Flag(4);
  b.Flag(5);
  if (v >= 7) b.Flag(6);
  // Version 7 stores this byte, so it has to be consumed, but its value is discarded.
  if (v == 7) b.payload[6] = 0;
  if (v == 5) b.Pad(2);
  b.Word(8);
  b.Word(12);
}
void Read32798(GameBlock& b, uint32_t v) {
  if (v > 2) return;
  uint32_t kind;
  if (!b.U32(&kind)) return;
  // Unlike type 32797, no version here goes through S.
  if (v == 0) kind = GameMessageKind_RemapP(kind);
  else if (v == 1) kind = GameMessageKind_RemapQ(kind);
  b.Set(0, kind);
}
// A count n and n words, of which the first three fill the block; the
// count is bounded by what the stored block holds.
void ReadCountedWords(GameBlock& b, uint32_t) {
  uint32_t n;
  if (!b.U32(&n)) return;
  // Example: a count of 5 with 12 bytes left is cut to 3. The count only steers the loop; the word
  // at 0 keeps what InitBlock wrote.
  const uint32_t left = ChunkReader_BytesLeft(b.reader) / 4;
  if (n > left) n = left;
  for (uint32_t i = 0; i < n; ++i) {
    if (i < 3) b.Word(4 + 4 * i);
    else b.Pad(4);
  }
}
void Read32809(GameBlock& b, uint32_t v) {
  b.Word(0);
  b.Word(4);
  if (v >= 1) b.Flag(8);
}
void Read32811(GameBlock& b, uint32_t v) {
  b.Word(0);
  b.Word(4);
  b.Flag(8);
  if (v == 0) b.Pad(3);
}
// Count, A, B, C, then up to 15 entries of three words. A stored count
// above 15 keeps 15 entries and skips the others; the old fixed room of 20
// entries is skipped only as far as it reaches past the entries read.
void Read32812(GameBlock& b, uint32_t v) {
  uint32_t count = 0;
  if (v < 3) {
    if (!b.U32(&count)) return;
    // Only the payload gets the clamped count. The local one stays as stored, since the loop and
    // the final skip need the true number of entries in the stream.
    b.Set(0, count < kGameMessage32812Entries ? count : kGameMessage32812Entries);
  }
  if (v >= 1) b.Word(4);
  // From version 3 on there is neither count nor entries, so the count at 0 keeps its default.
  if (v >= 3) {
    b.Word(8);
    b.Word(12);
    return;
  }
  const uint64_t storedEntries = count;
  for (uint64_t i = 0; i < storedEntries; ++i) {
    // Ends the loop for a count larger than the stored data. The last kept entry, 14, starts at
    // 184 and ends at 196, the size of the block.
    if (ChunkReader_BytesLeft(b.reader) < 12) return;
    if (i < kGameMessage32812Entries) {
      for (uint32_t w = 0; w < 3; ++w) b.Word(uint32_t(16 + 12 * i + 4 * w));
    } else {
      b.Pad(12);
    }
  }
  // With a count of 17, 15 entries are kept, 2 skipped in the loop and 3 * 12 = 36 bytes here. The
  // test against 20 also keeps the subtraction from wrapping.
  if (v < 2 && count < 20) b.Pad(12 * (20 - count));
}

struct GameMessageRow {
  uint32_t id;
  uint32_t size;
  BlockRead read;
  // Defaults: up to 16 bytes; the rest of the block is zero.
  uint8_t defaults[16];
};


// Spells a word as bytes, low byte first: 999 (0x3E7) gives E7 03 00 00, which a little-endian
// machine copies back as 999.
#define ORVEX_W(v) uint8_t((v) & 0xFF), uint8_t(((v) >> 8) & 0xFF), uint8_t(((v) >> 16) & 0xFF), uint8_t((v) >> 24)
constexpr uint32_t kFive = 0x40A00000u;  // 5.0f
// Defaults also stand in for fields that an older version did not store: kGameMsgAIAlertState at
// version 0 has no flag, so the byte at 4 stays 1.
const GameMessageRow kGameMessageRows[] = {
    {kGameMsgCheckpointRequest, 1, &ReadNothing, {}}, {kGameMsgScriptRelay32770, 1, &ReadNothing, {}},
    {kGameMsgScriptRelay32771, 1, &ReadNothing, {}}, {kGameMsgScriptOnly32772, 1, &ReadNothing, {}},
    {kGameMsgScriptOnly32773, 1, &ReadNothing, {}}, {kGameMsgLevelEnd, 16, &Read32774, {1}},
    {kGameMsgSquadMembership, 8, &Read32776, {1, 0, 0, 0, ORVEX_W(999)}},
    {kGameMsgAIMakeAware, 16, &ReadWordsV0, {ORVEX_W(0), ORVEX_W(1), ORVEX_W(999), ORVEX_W(0)}},
    {kGameMsgAIForget, 12, &ReadWordsV0, {ORVEX_W(0), ORVEX_W(1), ORVEX_W(999)}},
    {kGameMsgAITargetFilter, 16, &ReadWordsV0, {ORVEX_W(1), ORVEX_W(3), ORVEX_W(0), ORVEX_W(999)}},
    {kGameMsgAIAlertState, 8, &ReadWordThenFlag, {ORVEX_W(0), 1}},
    {kGameMsgStance, 16, &Read32781, {ORVEX_W(4), ORVEX_W(4)}},
    {kGameMsgSquadManTurret, 4, &ReadWordV0, {ORVEX_W(999)}}, {kGameMsgSquadLeaveTurret, 1, &ReadNothing, {}},
    {kGameMsgTurretRelease, 1, &ReadNothing, {}}, {kGameMsgTakeItem, 1, &ReadNothing, {}},
    {kGameMsgStowItem, 1, &ReadNothing, {}}, {kGameMsgAIControlPlayer, 4, &ReadWordV0, {ORVEX_W(999)}},
    {kGameMsgPlayerControlReturn, 1, &ReadNothing, {}}, {kGameMsgVehicleDrive, 1, &ReadNothing, {}},
    {kGameMsgVehicleHalt, 1, &Read32792, {0}}, {kGameMsgVehicleReleaseOccupants, 4, &ReadWordV0, {}},
    {kGameMsgSquadRoleLimit, 8, &ReadWordsV0, {ORVEX_W(0), ORVEX_W(1)}},
    {kGameMsgTakeAnchor, 4, &ReadWordV0, {ORVEX_W(999)}}, {kGameMsgLeaveAnchor, 1, &ReadNothing, {}},
    {kGameMsgHudPromptShow, 16, &Read32797, {ORVEX_W(62)}}, {kGameMsgHudPromptRetire, 4, &Read32798, {ORVEX_W(62)}},
    {kGameMsgAIShootAtMarker, 8, &ReadWordThenFlag, {ORVEX_W(999), 1}}, {kGameMsgScriptOnly32800, 1, &ReadNothing, {}},
    {kGameMsgEmerge, 1, &ReadNothing, {}}, {kGameMsgUnemerge, 1, &ReadNothing, {}},
    {kGameMsgVehicleStopNode, 4, &ReadWordV0, {ORVEX_W(999)}},
    {kGameMsgSetHealth, 16, &ReadWordsAny, {ORVEX_W(0), ORVEX_W(0), ORVEX_W(0), ORVEX_W(999)}},
    {kGameMsgTagRequest, 1, &ReadNothing, {}}, {kGameMsgVehicleMaxSpeed, 8, &ReadWordThenFlag, {ORVEX_W(kFive), 0}},
    {kGameMsgBlockActions, 16, &ReadCountedWords, {ORVEX_W(3)}},
    {kGameMsgUnblockActions, 16, &ReadCountedWords, {ORVEX_W(3)}}, {kGameMsgLookAt, 12, &Read32809, {ORVEX_W(999)}},
    {kGameMsgClearLookAt, 1, &ReadNothing, {}}, {kGameMsgGrantItem, 12, &Read32811, {ORVEX_W(0), ORVEX_W(0xFFFFFFFFu)}},
    {kGameMsgScriptEntries, 196, &Read32812, {}}, {kGameMsgStatistic36, 1, &ReadNothing, {}},
    {kGameMsgVehiclePreferredSpline, 4, &ReadWordV0, {ORVEX_W(999)}}, {kGameMsgVehicleHaltNow, 1, &ReadNothing, {}},
    {kGameMsgVehicleHaltLater, 1, &ReadNothing, {}}, {kGameMsgScriptOnly32817, 1, &ReadNothing, {}},
    {kGameMsgScriptValue, 4, &ReadWordV0, {}}, {kGameMsgHeartRateRest, 1, &ReadNothing, {}},
    {kGameMsgScriptWord32820, 4, &ReadWordAny, {}},
};
#undef ORVEX_W
static_assert(sizeof(kGameMessageRows) / sizeof(kGameMessageRows[0]) == kGameMessageTypeCount);

// Allocates the block when the entry has none (zero-filled) and writes the
// defaults of the first bytes.
bool InitBlock(MessageScriptEntry* m, uint32_t size, const uint8_t* defaults, uint32_t defaultBytes) {
  // A block that already exists is kept, with its length and any bytes past the defaults
  // unchanged. False means the allocation failed and payload is still null.
  if (!m->payload) {
    m->payload = Heap_Alloc(size);
    if (!m->payload) return false;
    std::memset(m->payload, 0, size);
    m->length = uint16_t(size);
  }
  std::memcpy(m->payload, defaults, defaultBytes < size ? defaultBytes : size);
  return true;
}

// Keeps a reference to its row, so the row must outlive the record; the static table does.
class GameMessageTypeInfo : public MessageTypeInfo {
 public:
  explicit GameMessageTypeInfo(const GameMessageRow& row) : MessageTypeInfo(row.id, nullptr), row_(row) {}
  uint32_t ParamSize(const MessageScriptEntry*) override { return row_.size; }
  void InitParams(MessageScriptEntry* m) override { InitBlock(m, row_.size, row_.defaults, sizeof row_.defaults); }
  void ReadParams(ChunkReader* reader, MessageScriptEntry* m) override {
    // GameBlock checks offsets against row_.size, not m->length, so a shorter block has to be
    // refused here. This also covers a failed InitParams.
    if (!m->payload || m->length < row_.size) return;
    uint32_t version;
    if (!ChunkReader_ReadChecked(reader, &version, 4)) return;
    GameBlock b{reader, static_cast<uint8_t*>(m->payload), row_.size};
    row_.read(b, version);
  }

 private:
  const GameMessageRow& row_;
};

// Type 121: the engine's block (its own reader), then the game's word at
// 20 and flag at 24, versioned by a game version word before or after the
// engine's block.
constexpr uint32_t k121Word = 20;
constexpr uint32_t k121Flag = 24;
// Owns the engine's record, which may be null; the engine's part is then skipped both in defaults
// and in reading.
class GameMessage121Info : public MessageTypeInfo {
 public:
  GameMessage121Info() : MessageTypeInfo(121, nullptr), engine_(MessageTypes_CreateEngineRecord(121)) {}
  ~GameMessage121Info() override { delete engine_; }
  uint32_t ParamSize(const MessageScriptEntry*) override { return kGameMessage121Size; }
  void InitParams(MessageScriptEntry* m) override {
    static const uint8_t kNone[1] = {0};
    // Allocates all 28 bytes with no defaults before the engine's record runs. The game's two
    // fields are set after it, so their defaults hold whatever it wrote there.
    if (!InitBlock(m, kGameMessage121Size, kNone, 0)) return;
    if (engine_) engine_->InitParams(m);
    auto* p = static_cast<uint8_t*>(m->payload);
    std::memset(p + k121Word, 0, 4);
    p[k121Flag] = 1;
  }
  void ReadParams(ChunkReader* reader, MessageScriptEntry* m) override {
    if (!m->payload || m->length < kGameMessage121Size) return;
    GameBlock b{reader, static_cast<uint8_t*>(m->payload), kGameMessage121Size};
    uint32_t version = 0;
    // A first word of 1001 or more is the game version and is consumed. A smaller one is only
    // peeked at, because it belongs to the engine's block.
    if (ChunkReader_BytesLeft(reader) >= 4 && reader->PeekU32() >= 1001) b.U32(&version);
    if (engine_) engine_->ReadParams(reader, m);
    // Still 0 when no version came first, so it is read from where the engine's reader stopped. A
    // trailing 1000 then loads the word at 20 and leaves the flag at 1.
    if (version < 1000 && !b.U32(&version)) return;
    if (version >= 1000) b.Word(k121Word);
    if (version >= 1002) b.Flag(k121Flag);
    if (version == 1002 || version == 1003) b.Pad(3);
  }

 private:
  MessageTypeInfo* engine_;
};

}  // namespace

// Above 8 this equals RemapQ of kind + 1: 40 becomes 43 here, while RemapQ turns 40 into 42.
uint32_t GameMessageKind_RemapP(uint32_t kind) {
  if (kind <= 8) return kind;
  const uint32_t first = kind + 1;
  return first + 1 + (first < 60 ? 1 : 0);
}
uint32_t GameMessageKind_RemapQ(uint32_t kind) { return kind > 8 ? kind + 1 + (kind < 60 ? 1 : 0) : kind; }
uint32_t GameMessageKind_RemapS(uint32_t kind) { return kind > 34 ? kind + 10 : kind; }

void CorvaneMessageTypes_Register() {
  // Has to come first, because a type that still has a record would keep it and the new one would
  // be deleted.
  MessageTypes_Remove(121);
  auto insert = [](MessageTypeInfo* info) {
    // The table holds the record only if looking up its id returns this very pointer; otherwise it
    // is still ours to delete.
    const uint32_t bucket = MessageTypes_Register(info->GetId(), info);
    if (bucket >= kMessageTypeBuckets || MessageTypes_Find(info->GetId()) != info) delete info;
  };
  insert(new GameMessage121Info());
  for (const GameMessageRow& row : kGameMessageRows) insert(new GameMessageTypeInfo(row));
}
