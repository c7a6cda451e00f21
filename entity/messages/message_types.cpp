/*
 * Maps message type ids to MessageTypeInfo records and uses those records to turn a stored script
 * entry into a heap payload. MessageTypes_Build fills g_msgTypeTable from the rows below and then
 * runs the game hook; until a type is registered, lookups give null. For a registered type,
 * MessageTypes_Descriptor hands out one shared reader, whose ReadEntry finds the record again by
 * the entry's type and passes it to MessageTypes_ReadEntry. That function copies the stored block
 * to memory, lets the record size the payload and write defaults, then has ReadParams overwrite
 * what the block supplies. Reads share the global g_msgStoredSize, so two of them must not
 * overlap.
 */
#include "entity/messages/message_types.h"

#include <bit>
#include <cstring>

#include "foundation/containers/hash_table.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "resources/entities/entity_chunk.h"
#include "resources/services/entity_services.h"

namespace {

// How a stored block is read (see MessageTypesReadFixed).
enum MsgPattern : uint8_t {
  // kMsgR0 reads nothing, and the kMsgR102 and kMsgR150 rows get classes of their own in
  // MessageTypesCreate. The rest are handled by MessageLayoutInfo::ReadParams, so a new pattern
  // needs a case there or its fields keep their defaults.
  kMsgR0, kMsgR1, kMsgR1b, kMsgR2, kMsgR2a, kMsgR2b, kMsgR2c, kMsgR2d, kMsgR2e, kMsgR3, kMsgR3a,
  kMsgRB, kMsgRB1, kMsgRB1000, kMsgRUB, kMsgRCB, kMsgR105, kMsgR121, kMsgR8, kMsgR67, kMsgR7,
  kMsgR94, kMsgR116, kMsgR120, kMsgR140, kMsgR102, kMsgR150, kMsgR33,
};

// Lets float defaults sit in the same uint32_t array as integers; F(1.0f) is 0x3F800000.
constexpr uint32_t F(float f) { return std::bit_cast<uint32_t>(f); }
constexpr uint32_t kMsgNone = kEntityGuidNone;  // a GUID default

// Bounds both the defaults and the offsets of a row. The longest row, type 94, uses 19.
constexpr uint32_t kMsgMaxFields = 20;
struct MsgTypeRow {
  uint16_t id;
  const char* name;
  const char* fields;  // 'W' a 4-byte word, 'B' a boolean (or plain) byte
  MsgPattern pattern;
  // Indexed by field, not by byte offset. Values a row leaves out are zero, so {0} gives a row
  // that is zero throughout.
  uint32_t defaults[kMsgMaxFields];
};

#define MSG_R0(id, name) {id, name, "", kMsgR0, {}}
// MessageLayoutInfo keeps a reference to its row, so the rows must outlive the records; static
// storage gives them that.
const MsgTypeRow kMsgTypeRows[] = {
    MSG_R0(2, "Destroy"), MSG_R0(3, "Activate"), MSG_R0(4, "Deactivate"), MSG_R0(5, "Trigger"),
    {6, nullptr, "W", kMsgR1, {0}}, {7, nullptr, "W", kMsgR1, {0}},
    {8, nullptr, "WWWWWWWW", kMsgR8, {0, 0, 9, F(0.2f), 0, 0, 0, F(1.0f)}},
    MSG_R0(9, "Smash Glass"), MSG_R0(10, "Untrigger"), MSG_R0(11, "Lock"), MSG_R0(12, "Unlock"),
    {13, nullptr, "W", kMsgR1, {0}}, MSG_R0(14, "Reset"), MSG_R0(15, "Switch On"), MSG_R0(16, "Switch Off"),
    {17, "Trigger Input", "W", kMsgR1, {0}}, {18, "Trigger Output", "W", kMsgR1, {0}},
    {19, nullptr, "W", kMsgR1, {0}}, {20, "Set Input On", "W", kMsgR1, {0}}, {21, "Set Input Off", "W", kMsgR1, {0}},
    {22, "Enable Event", "W", kMsgR1, {0}}, {23, "Disable Event", "W", kMsgR1, {0}},
    {24, "Enable", "W", kMsgR1, {0}}, {25, "Disable", "W", kMsgR1, {0}},
    {26, nullptr, "WWW", kMsgR3, {0}},
    MSG_R0(27, "Hide"), MSG_R0(28, "Unhide"), MSG_R0(29, "Collisions On"), MSG_R0(30, "Collisions Off"),
    {33, nullptr, "B", kMsgR33, {0}}, {38, nullptr, "B", kMsgRB, {0}},
    {39, nullptr, "WWW", kMsgR3, {0}}, {40, nullptr, "WW", kMsgR2, {0, F(-1.0f)}},
    {43, nullptr, "W", kMsgR1, {0}}, {44, nullptr, "W", kMsgR1, {0}}, {45, nullptr, "WW", kMsgR2a, {0}},
    MSG_R0(46, "Pause Timer"), MSG_R0(47, "Unpause Timer"),
    {48, nullptr, "WBB", kMsgRCB, {0, 1, 1}}, {49, "Enable", "W", kMsgR1, {0}}, {50, "Disable", "W", kMsgR1, {0}},
    {51, nullptr, "WW", kMsgR2a, {0, 1}}, MSG_R0(52, "Proxy Activate"), MSG_R0(53, "Proxy Deactivate"),
    {54, "Proxy Add Target", "W", kMsgR1, {kMsgNone}}, {55, "Proxy Remove Target", "W", kMsgR1, {kMsgNone}},
    {56, "Proxy Set Target", "W", kMsgR1, {kMsgNone}}, {58, nullptr, "W", kMsgR1, {kMsgNone}},
    {66, nullptr, "WW", kMsgR2, {0, kMsgNone}}, {67, nullptr, "WBWWWW", kMsgR67, {0}},
    MSG_R0(68, "Start Lift"), MSG_R0(69, "Stop Lift"), MSG_R0(70, "Reverse Lift"),
    {71, nullptr, "W", kMsgR1, {0}}, {72, nullptr, "W", kMsgR1, {0}}, {73, nullptr, "W", kMsgR1, {0}},
    {74, nullptr, "WW", kMsgR2, {0}}, {75, nullptr, "WW", kMsgR2, {0}}, MSG_R0(80, "Cancel dialogue subtitle"),
    {82, nullptr, "WW", kMsgR2d, {0, kMsgNone}}, {83, nullptr, "W", kMsgR1, {kMsgNone}},
    {84, nullptr, "W", kMsgR1, {0}}, {85, nullptr, "WWWWWWW", kMsgR7, {0}},
    {86, nullptr, "WBB", kMsgRCB, {0, 1, 1}}, {87, nullptr, "W", kMsgR1, {0}}, {88, nullptr, "WW", kMsgR2, {0}},
    {90, "Sound Mixer Preset Queue", "WW", kMsgR2, {0, F(-1.0f)}},
    {91, "Sound Mixer Preset Unqueue", "WW", kMsgR2, {0, F(-1.0f)}}, MSG_R0(92, "Set Reverb"),
    {94, nullptr, "WWWBBBBBBBBBBBBBBBB", kMsgR94, {0}},
    MSG_R0(95, "Objective - Ready Objective"), MSG_R0(96, "Objective - Complete Objective"),
    MSG_R0(97, "Objective - Fail Objective"), MSG_R0(98, "Objective - Skip Objective"),
    {99, nullptr, "W", kMsgR1, {kMsgNone}}, MSG_R0(100, "Synar GS2 - Leave Node"),
    {101, nullptr, "B", kMsgRB1000, {0}}, {102, nullptr, "", kMsgR102, {0}}, {103, nullptr, "W", kMsgR1, {0}},
    MSG_R0(104, "Restore Health"), {105, nullptr, "WBB", kMsgR105, {kMsgNone, 0, 0}},
    {106, nullptr, "W", kMsgR1, {0}}, {108, nullptr, "WB", kMsgRUB, {0, 1}}, {109, nullptr, "B", kMsgRB1, {0}},
    {110, nullptr, "WW", kMsgR2, {0}}, MSG_R0(111, "FMV Play"), MSG_R0(112, "FMV Stop"),
    {113, nullptr, "W", kMsgR1, {0}}, {114, nullptr, "W", kMsgR1, {0}}, {115, nullptr, "W", kMsgR1, {0}},
    {116, nullptr, "WWWWWWW", kMsgR116, {0, 0, 0, kMsgNone, 0, 0, 0}},
    {117, nullptr, "WW", kMsgR2, {kMsgNone, 0}},
    {118, "Start Camera Shake", "WW", kMsgR2, {0, kMsgNone}}, {119, "Stop Camera Shake", "WW", kMsgR2, {0, kMsgNone}},
    {120, nullptr, "WWWWWWWW", kMsgR120, {0}}, {121, nullptr, "WWWWBB", kMsgR121, {0, 0, 0, kMsgNone, 0, 0}},
    {122, nullptr, "WW", kMsgR2, {0}}, {123, nullptr, "WWW", kMsgR3a, {0}},
    {124, nullptr, "W", kMsgR1b, {0}}, {125, nullptr, "W", kMsgR1b, {0}}, {126, nullptr, "W", kMsgR1b, {0}},
    {127, nullptr, "W", kMsgR1b, {0}}, {128, nullptr, "WW", kMsgR2e, {0}},
    MSG_R0(129, "Spawner - Destroy Spawned"), {130, nullptr, "W", kMsgR1, {0}}, MSG_R0(131, "Pause Flowgraph"),
    {132, nullptr, "W", kMsgR1, {0}}, {133, nullptr, "WW", kMsgR2a, {0}},
    {135, "Spawner - Set Max In Play", "WW", kMsgR2c, {0, 1}},
    {136, "Spawner - Set Max To Spawn", "WW", kMsgR2c, {0, 0}}, MSG_R0(137, "Spawner - Reset Spawn Count"),
    MSG_R0(138, "Objective - Increment Counter"), MSG_R0(139, "Objective - Begin Timer"),
    {140, nullptr, "WW", kMsgR140, {0}}, MSG_R0(141, "Freeze"), MSG_R0(142, "Unfreeze"),
    {143, "Proxy Add Target", "WW", kMsgR2b, {kMsgNone, kMsgNone}},
    {144, "Proxy Remove Target", "WW", kMsgR2b, {kMsgNone, kMsgNone}},
    {145, "Proxy Set Target", "WW", kMsgR2b, {kMsgNone, kMsgNone}},
    {146, nullptr, "W", kMsgR1, {0}}, {147, nullptr, "W", kMsgR1, {0}}, {148, nullptr, "W", kMsgR1, {0}},
    {149, nullptr, "W", kMsgR1, {kMsgNone}}, {150, nullptr, "", kMsgR150, {0}},
};
#undef MSG_R0
// Adding or removing a row must go together with a change to the count constant, or the build
// stops here.
static_assert(sizeof(kMsgTypeRows) / sizeof(kMsgTypeRows[0]) == kMessageTypesEngineCount);

// Set up on first use; a null buckets pointer is how the functions below tell that there is no
// table yet.
HashTable g_msgTypeTable;
GameMessageTypesHook g_msgGameHook = nullptr;
// The stored size of the block being read (bounds the variable readers).
uint32_t g_msgStoredSize = 0;

// The table hands over the address of its 8-byte value slot, not the record pointer itself, hence
// the dereference before the delete.
void MessageTypesRelease(void* value) { delete *static_cast<MessageTypeInfo**>(value); }

bool MessageTypesEnsureTable() {
  if (g_msgTypeTable.buckets) return true;
  return HashTable_Init(&g_msgTypeTable, kMessageTypeBuckets, nullptr, 8, &MessageTypesRelease);
}

// ---- reading helpers over the bounded block -----------------------------

struct MsgBlock {
  ChunkReader* reader;
  uint8_t* payload;
  // Borrowed from the record that is reading; entry i is the byte position of field i in the
  // payload.
  const uint16_t* offsets;
};

// The variable starts as the fallback so that a read which delivers nothing yields it. Callers
// pick a fallback that steers a short block away from the optional fields.
uint32_t MsgReadU32(ChunkReader* r, uint32_t fallback = 0) {
  uint32_t v = fallback;
  ChunkReader_ReadChecked(r, &v, 4);
  return v;
}
// Goes through a local so that a failed read leaves the default already in the payload.
void MsgWord(MsgBlock& b, uint32_t field) {
  uint32_t v;
  if (ChunkReader_ReadChecked(b.reader, &v, 4)) std::memcpy(b.payload + b.offsets[field], &v, 4);
}
// Any nonzero stored byte becomes 1; MsgByte below keeps the raw value instead.
void MsgBool(MsgBlock& b, uint32_t field) {
  uint8_t v;
  if (ChunkReader_ReadChecked(b.reader, &v, 1)) b.payload[b.offsets[field]] = v ? 1 : 0;
}
void MsgByte(MsgBlock& b, uint32_t field) {
  uint8_t v;
  if (ChunkReader_ReadChecked(b.reader, &v, 1)) b.payload[b.offsets[field]] = v;
}
void MsgSetWord(MsgBlock& b, uint32_t field, uint32_t v) { std::memcpy(b.payload + b.offsets[field], &v, 4); }
uint32_t MsgGetWord(MsgBlock& b, uint32_t field) {
  uint32_t v;
  std::memcpy(&v, b.payload + b.offsets[field], 4);
  return v;
}
void MsgWords(MsgBlock& b, uint32_t first, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) MsgWord(b, first + i);
}
// n must not exceed 4, the size of the scratch buffer; the callers pass 2 or 3.
void MsgSkip(MsgBlock& b, uint32_t n) {
  uint8_t pad[4];
  ChunkReader_ReadChecked(b.reader, pad, n);
}

// The fixed layouts: one record class, driven by its table row.
class MessageLayoutInfo : public MessageTypeInfo {
 public:
  // Lays the fields out as a C struct would: words on 4-byte boundaries, bytes packed. For
  // "WBWWWW" the offsets are 0, 4, 8, 12, 16 and 20, and the size is 24.
  explicit MessageLayoutInfo(const MsgTypeRow& row) : MessageTypeInfo(row.id, row.name), row_(row) {
    uint32_t at = 0;
    bool words = false;
    for (uint32_t i = 0; row.fields[i] && i < kMsgMaxFields; ++i) {
      if (row.fields[i] == 'W') {
        at = (at + 3u) & ~3u;
        words = true;
        offsets_[i] = uint16_t(at);
        at += 4;
      } else {
        offsets_[i] = uint16_t(at);
        at += 1;
      }
      ++fieldCount_;
    }
    // Tail padding is added only when there is a word: "WBB" ends at 6 and becomes 8, while a lone
    // "B" stays 1 byte.
    size_ = words ? (at + 3u) & ~3u : at;
  }
  uint32_t ParamSize(const MessageScriptEntry*) override { return size_; }
  // Allocates only when the entry has no payload; an existing one must hold at least size_ bytes
  // and just has its fields reset. If the allocation fails the payload stays null, which
  // ReadParams checks for.
  void InitParams(MessageScriptEntry* m) override {
    if (size_ == 0) return;
    if (!m->payload) {
      m->payload = Heap_Alloc(size_);
      if (!m->payload) return;
      // The loop below writes fields only, so this is what gives the padding between them a fixed
      // value.
      std::memset(m->payload, 0, size_);
      m->length = uint16_t(size_);
    }
    auto* p = static_cast<uint8_t*>(m->payload);
    for (uint32_t i = 0; i < fieldCount_; ++i) {
      if (row_.fields[i] == 'W') std::memcpy(p + offsets_[i], &row_.defaults[i], 4);
      else p[offsets_[i]] = uint8_t(row_.defaults[i]);
    }
  }
  void ReadParams(ChunkReader* reader, MessageScriptEntry* m) override;

 private:
  const MsgTypeRow& row_;
  uint16_t offsets_[kMsgMaxFields] = {};
  uint32_t fieldCount_ = 0;
  uint32_t size_ = 0;
};

// Most patterns begin with a version word that decides which fields follow. A field that the
// version does not store, or whose read fails, keeps the default from InitParams.
void MessageLayoutInfo::ReadParams(ChunkReader* reader, MessageScriptEntry* m) {
  if (row_.pattern == kMsgR0) return;
  // Handled ahead of the payload check because it replaces the payload. A stored {0, 7} turns the
  // entry into type 39 with the words 7, 1.0f, 0.0f; a version other than 0 gives preset 0.
  if (row_.pattern == kMsgR33) {
    const uint32_t version = MsgReadU32(reader, 1);
    const uint32_t preset = version == 0 ? MsgReadU32(reader) : 0;
    // Rewritten in place as a full-screen effect preset at full weight.
    void* block = Heap_Alloc(12);
    // The new block is obtained before the old one is freed, so on failure the entry remains a
    // valid type 33 with its default byte.
    if (!block) return;
    const uint32_t words[3] = {preset, F(1.0f), F(0.0f)};
    std::memcpy(block, words, 12);
    Heap_Free(m->payload);
    m->payload = block;
    // Type and length change together with the payload: row 39 is "WWW", which is 12 bytes.
    m->type = 39;
    m->length = 12;
    return;
  }
  if (!m->payload) return;
  MsgBlock b{reader, static_cast<uint8_t*>(m->payload), offsets_};
  // The fallback equals no version tested below, so a block without a version word skips the
  // fields that depend on one.
  const uint32_t v = MsgReadU32(reader, 0xFFFFFFFFu);
  // A second version, taken from outside the block. Patterns R2d, R2e, R3a and R105 choose their
  // layout by it, with 8 as the dividing value.
  const uint32_t record = MessageScript_CurrentVersion();
  switch (row_.pattern) {
    case kMsgR1: if (v == 0) MsgWord(b, 0); break;
    case kMsgR1b: if (v <= 1) MsgWord(b, 0); break;
    case kMsgR2: if (v == 0) MsgWords(b, 0, 2); break;
    // The second word is read for any version. When the version is not 0, it directly follows the
    // version word and field 0 keeps its default.
    case kMsgR2a:
      if (v == 0) MsgWord(b, 0);
      MsgWord(b, 1);
      break;
    case kMsgR2b: MsgWords(b, 0, 2); break;
    // Version 0 holds only the second field: for type 135 a stored {0, 5} gives {0, 5}, the first
    // value being the default.
    case kMsgR2c:
      if (v == 1) MsgWords(b, 0, 2);
      else if (v == 0) MsgWord(b, 1);
      break;
    // Below record version 8 both words are read whatever the block's own version says.
    case kMsgR2d:
      if (record < 8) MsgWords(b, 0, 2);
      else if (v == 0) MsgWord(b, 0);
      else if (v == 1) MsgWords(b, 0, 2);
      break;
    case kMsgR2e:
      if (v <= 1) MsgWord(b, 0);
      if (record >= 8) MsgWord(b, 1);
      else if (MsgReadU32(reader, 1) == 0) MsgWord(b, 1);
      break;
    case kMsgR3: if (v == 0) MsgWords(b, 0, 3); break;
    case kMsgR3a:
      if (v <= 1) MsgWord(b, 0);
      if (record >= 8) MsgWords(b, 1, 2);
      else if (MsgReadU32(reader, 0) == 1) MsgWords(b, 1, 2);
      break;
    // Version 0 keeps the boolean in a 4-byte slot, so 3 bytes of padding follow it. The other
    // boolean patterns skip padding for the same reason.
    case kMsgRB:
      MsgBool(b, 0);
      if (v == 0) MsgSkip(b, 3);
      break;
    case kMsgRB1:
      if (v <= 1) MsgBool(b, 0);
      if (v == 0) MsgSkip(b, 3);
      break;
    case kMsgRB1000:
      // Versions start at 1000 here, so the missing-version fallback would pass the >= test and
      // has to be excluded by name.
      if (v != 0xFFFFFFFFu && v >= 1000) MsgBool(b, 0);
      if (v == 1000) MsgSkip(b, 3);
      break;
    case kMsgRUB:
      MsgWord(b, 0);
      MsgBool(b, 1);
      if (v == 0) MsgSkip(b, 3);
      break;
    case kMsgRCB:
      if (v > 2) break;
      MsgWord(b, 0);
      MsgBool(b, 1);
      MsgBool(b, 2);
      if (v <= 1) MsgSkip(b, 2);
      break;
    case kMsgR105:
      // Versions 1 to 3 share the word and first boolean. Version 1 then has 3 padding bytes,
      // version 2 a second boolean and 2 padding bytes, version 3 a second boolean and no padding.
      if (record >= 8) {
        if (v < 1 || v > 3) break;
        MsgWord(b, 0);
        MsgBool(b, 1);
        if (v >= 2) MsgBool(b, 2);
        if (v == 1) MsgSkip(b, 3);
        if (v == 2) MsgSkip(b, 2);
      } else if (v == 0) {
        MsgWord(b, 0);
        // This layout has no flag, so it is set to 1 although the row's default is 0.
        b.payload[offsets_[1]] = 1;
      } else if (v == 1) {
        MsgWord(b, 0);
        // The flag is a whole word here, not a byte, so any nonzero word counts as true.
        b.payload[offsets_[1]] = MsgReadU32(reader) != 0 ? 1 : 0;
      }
      break;
    case kMsgR121: {
      // Words stored per version. The range check must come before the lookup, since versions
      // above 6 have no entry. Version 2 reads four words and no booleans; version 3 adds the
      // first boolean, version 4 the second.
      static const uint8_t kWords[7] = {2, 3, 4, 4, 4, 4, 4};
      if (v > 6) break;
      MsgWords(b, 0, kWords[v]);
      if (v >= 3) MsgBool(b, 4);
      if (v >= 4) MsgBool(b, 5);
      if (v == 3) MsgSkip(b, 3);
      if (v == 4 || v == 5) MsgSkip(b, 2);
      break;
    }
    case kMsgR8:
      if (v == 0) {
        MsgWords(b, 0, 2);
        // Version 0 packs flags into the third stored word. Bits 30 and 31 become fields 4 and 6,
        // and bits 0, 2 and 10 move to bits 16, 17 and 18 of field 2 on top of the base 9. For
        // example, 0x80000005 sets field 6 to 1 and field 2 to 0x30009.
        const uint32_t legacy = MsgReadU32(reader);
        MsgWord(b, 3);
        MsgWord(b, 5);
        MsgWord(b, 7);
        if (legacy & (1u << 30)) MsgSetWord(b, 4, 1);
        if (legacy & (1u << 31)) MsgSetWord(b, 6, 1);
        uint32_t play = 9;
        if (legacy & 0x1u) play += 0x10000;
        if (legacy & 0x4u) play += 0x20000;
        if (legacy & 0x400u) play += 0x40000;
        MsgSetWord(b, 2, play);
      } else if (v == 1) {
        MsgWords(b, 0, 8);
      }
      // Applied for every version, so fields 4 and 6 end up as 0 or 1; only the lowest bit counts,
      // and a stored 2 becomes 0.
      MsgSetWord(b, 4, MsgGetWord(b, 4) & 1u);
      MsgSetWord(b, 6, MsgGetWord(b, 6) & 1u);
      break;
    case kMsgR67:
      if (v > 1) break;
      MsgWord(b, 0);
      MsgBool(b, 1);
      MsgWords(b, 2, 4);
      // The padding follows the last word, not the byte, so the stored order differs from the
      // payload, where the gap lies between fields 1 and 2.
      if (v == 0) MsgSkip(b, 3);
      break;
    case kMsgR7: if (v == 0) MsgWords(b, 0, 7); break;
    case kMsgR94:
      if (v != 0) break;
      MsgWords(b, 0, 3);
      // Copied raw, so these bytes may hold values other than 0 and 1.
      for (uint32_t i = 3; i < 19; ++i) MsgByte(b, i);
      break;
    case kMsgR116:
      if (v == 0) {
        MsgWords(b, 0, 5);
        MsgSetWord(b, 5, 0);
        MsgSetWord(b, 6, 0);
      } else if (v == 1) {
        MsgWords(b, 0, 7);
      }
      break;
    case kMsgR120: if (v == 0) MsgWords(b, 0, 8); break;
    case kMsgR140: if (v <= 1) MsgWords(b, 0, 2); break;
    default: break;
  }
}

// Type 102: a counted list of {key u32, flag byte (padded to a word), value
// u32} entries after the count word; the block is the stated length.
class MessageListInfo : public MessageTypeInfo {
 public:
  MessageListInfo() : MessageTypeInfo(102, nullptr) {}
  // The size comes from the entry itself, so its length must be set before MessageTypes_ReadEntry
  // runs.
  uint32_t ParamSize(const MessageScriptEntry* m) override { return m->length; }
  void InitParams(MessageScriptEntry* m) override {
    if (!m->payload && m->length) {
      m->payload = Heap_Alloc(m->length);
      if (m->payload) std::memset(m->payload, 0, m->length);
    }
  }
  void ReadParams(ChunkReader* reader, MessageScriptEntry* m) override {
    // Guards the count word written below as well as the subtraction of 4 from the length, which
    // would otherwise wrap.
    if (!m->payload || m->length < 4) return;
    const uint32_t v = MsgReadU32(reader, 0xFFFFFFFFu);
    if (v > 1) return;
    // Version 0 has an extra word ahead of the count; it is read and dropped.
    if (v == 0) MsgReadU32(reader);
    uint32_t count = MsgReadU32(reader);
    // Never more entries than the block holds.
    const uint32_t room = (uint32_t(m->length) - 4u) / 12u;
    // With a length of 28 the room is (28 - 4) / 12 = 2, so a stored count of 5 becomes 2. The
    // reduced count is what goes into the payload, so it matches the entries written.
    if (count > room) count = room;
    auto* p = static_cast<uint8_t*>(m->payload);
    std::memcpy(p, &count, 4);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* e = p + 4 + 12 * i;
      uint32_t key = 0, value = 0;
      uint8_t flag = 0, pad[3];
      ChunkReader_ReadChecked(reader, &key, 4);
      ChunkReader_ReadChecked(reader, &flag, 1);
      // Stored entries take 12 bytes in version 1 but 9 in version 0, which has no padding. In the
      // payload an entry is 12 bytes either way, with the value at offset 8.
      if (v == 1) ChunkReader_ReadChecked(reader, pad, 3);
      ChunkReader_ReadChecked(reader, &value, 4);
      std::memcpy(e, &key, 4);
      e[4] = flag ? 1 : 0;
      std::memcpy(e + 8, &value, 4);
    }
  }
};

// Type 150: a raw blob (an expression tree) of the stated length.
class MessageBlobInfo : public MessageTypeInfo {
 public:
  MessageBlobInfo() : MessageTypeInfo(150, nullptr) {}
  uint32_t ParamSize(const MessageScriptEntry* m) override { return m->length; }
  void InitParams(MessageScriptEntry* m) override {
    if (!m->payload && m->length) {
      m->payload = Heap_Alloc(m->length);
      if (m->payload) std::memset(m->payload, 0, m->length);
    }
  }
  void ReadParams(ChunkReader* reader, MessageScriptEntry* m) override {
    const uint32_t v = MsgReadU32(reader, 0xFFFFFFFFu);
    if (v > 1) return;
    // A stated length of 1 is treated as no data.
    uint32_t n = m->length <= 1 ? 0 : m->length;
    if (v == 0) {
      // In version 0 the stated length includes the version word. A length of 20 leaves 16 bytes
      // of data, and the entry's length is lowered to match; the allocation keeps its size.
      n = n >= 4 ? n - 4 : 0;
      m->length = uint16_t(m->length >= 4 ? m->length - 4 : 0);
      // Nothing but the version word was stated, so the entry ends with a null payload and length
      // 0.
      if (n == 0) {
        Heap_Free(m->payload);
        m->payload = nullptr;
        m->length = 0;
      }
    }
    // Never past the stored bytes after the version word, nor the block.
    const uint32_t stored = g_msgStoredSize >= 4 ? g_msgStoredSize - 4 : 0;
    // A stored size of 12 leaves 8 bytes after the version word, so a longer claim reads 8 and the
    // rest of the payload stays zero.
    if (n > stored) n = stored;
    if (n > m->length) n = m->length;
    if (n && m->payload) ChunkReader_ReadChecked(reader, m->payload, n);
    if (v == 0 && (n & 3u)) MsgSkipTo4(reader, n);
  }

 private:
  // Needs an n that is not a multiple of 4, as the caller checks; for n = 6 it reads 2 bytes.
  static void MsgSkipTo4(ChunkReader* reader, uint32_t n) {
    uint8_t pad[4];
    ChunkReader_ReadChecked(reader, pad, 4 - (n & 3u));
  }
};

// The table as the message-script entry reader sees it: one descriptor
// that reads the whole entry for any type of the table.
class MessageTypesEntryReader : public MessageTypeDescriptor {
 public:
  // The payload calls are stubs because ReadEntry does the whole job, allocation included.
  uint32_t PayloadSize() override { return 0; }
  void InitPayload(void*) override {}
  void ReadPayload(void*, ChunkReader*, uint32_t) override {}
  bool ReadEntry(MessageScriptEntry* entry, ChunkReader* reader, uint32_t storedSize) override {
    MessageTypeInfo* info = MessageTypes_Find(entry->type);
    // False tells the caller that the type is not in the table; the entry and the stream are
    // untouched at that point.
    if (!info) return false;
    MessageTypes_ReadEntry(info, entry, reader, storedSize);
    return true;
  }
};
MessageTypesEntryReader g_msgEntryReader;


// The two variable-length types carry their id in their constructors, so the row only selects the
// class. The caller owns the result.
MessageTypeInfo* MessageTypesCreate(const MsgTypeRow& row) {
  if (row.pattern == kMsgR102) return new MessageListInfo();
  if (row.pattern == kMsgR150) return new MessageBlobInfo();
  return new MessageLayoutInfo(row);
}
}  // namespace

// Returns the table's bucket count as the failure value. On failure the caller still owns info, as
// MessageTypes_Build shows by deleting it.
uint32_t MessageTypes_Register(uint32_t id, MessageTypeInfo* info) {
  if (!MessageTypesEnsureTable()) return g_msgTypeTable.bucketCount;
  return HashTable_Insert(&g_msgTypeTable, id, info);
}

bool MessageTypes_Remove(uint32_t id) { return g_msgTypeTable.buckets && HashTable_RemoveKey(&g_msgTypeTable, id); }

MessageTypeInfo* MessageTypes_Find(uint32_t id) {
  if (!g_msgTypeTable.buckets) return nullptr;
  return static_cast<MessageTypeInfo*>(HashTable_FindValue(&g_msgTypeTable, id));
}

uint32_t MessageTypes_Count() { return g_msgTypeTable.buckets ? uint32_t(g_msgTypeTable.entryCount) : 0; }

// Must be called before MessageTypes_Build, which runs the hook just once, after filling an empty
// table.
void GameMessageTypesHook_Install(GameMessageTypesHook hook) { g_msgGameHook = hook; }

void MessageTypes_Build() {
  // Works only on an empty table: a second call, or one made after a type was registered by hand,
  // adds no rows and does not run the hook.
  if (!MessageTypesEnsureTable() || g_msgTypeTable.entryCount > 0) return;
  for (const MsgTypeRow& row : kMsgTypeRows) {
    MessageTypeInfo* info = MessageTypesCreate(row);
    if (MessageTypes_Register(row.id, info) == g_msgTypeTable.bucketCount) delete info;
  }
  // Runs last so that the hook finds the engine's types already registered.
  if (g_msgGameHook) g_msgGameHook();
}

void MessageTypes_Destroy() { HashTable_Destroy(&g_msgTypeTable); }

// Makes a fresh record without touching the table, so it works before MessageTypes_Build; the
// caller must delete it. An id with no row gives null.
MessageTypeInfo* MessageTypes_CreateEngineRecord(uint32_t id) {
  for (const MsgTypeRow& row : kMsgTypeRows)
    if (row.id == id) return MessageTypesCreate(row);
  return nullptr;
}

void MessageTypes_ReadEntry(MessageTypeInfo* info, MessageScriptEntry* entry, ChunkReader* reader,
                            uint32_t storedSize) {
  // The stored block is taken whole into memory: the type's reader can then
  // never run past it, whatever its fields claim.
  void* stored = storedSize ? Heap_Alloc(storedSize) : nullptr;
  if (storedSize && (!stored || !ChunkReader_ReadChecked(reader, stored, storedSize))) {
    // A failed allocation or short read is treated as an empty block: ReadParams is skipped and
    // the entry keeps its defaults.
    Heap_Free(stored);
    stored = nullptr;
    storedSize = 0;
  }
  // Cleared so that InitParams allocates. The old pointer is dropped without being freed, so the
  // entry must not own a payload on the way in.
  entry->payload = nullptr;
  // Must come before InitParams: the list and blob types allocate by this length, which for them
  // is the value the entry already had.
  entry->length = uint16_t(info->ParamSize(entry));
  info->InitParams(entry);
  if (storedSize) {
    MemReadStream block(stored, storedSize);
    ChunkReader_EnterBody(&block, storedSize);
    // Set only around ReadParams, where the blob type uses it to limit its copy.
    g_msgStoredSize = storedSize;
    info->ReadParams(&block, entry);
    g_msgStoredSize = 0;
  }
  Heap_Free(stored);
}

// The same reader serves every registered type, because it looks the record up again from the
// entry.
MessageTypeDescriptor* MessageTypes_Descriptor(uint16_t type) {
  return MessageTypes_Find(type) ? &g_msgEntryReader : nullptr;
}
