/*
 * Checks how stored message script entries become payloads in memory, through the global table of
 * message types. A case spells out the stored bytes, Read wraps them in an entry header and passes
 * them to MessageScriptEntry_Read, and the test compares type, length and payload bytes. The
 * fixture rebuilds the table around each test because tests may change it through the game hook.
 * An entry that received a payload is released with MessageScriptEntry_Free before its variable is
 * reused.
 */
#include <bit>
#include <cstring>

#include "foundation/memory/heap.h"
#include "entity/core/entity_registry.h"
#include "entity/messages/message_types.h"
#include "entity/tests/entity_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "resources/entities/entity_chunk.h"
#include "resources/services/entity_services.h"
#include "tools/chunk_builder.h"

namespace {

using MsgBytes = std::vector<uint8_t>;

// A little-endian byte list: W(x) a word, B(x) a byte.
struct MsgTestItem {
  uint32_t value;
  uint8_t size;
};
MsgTestItem W(uint32_t v) { return {v, 4}; }
MsgTestItem WF(float f) { return {std::bit_cast<uint32_t>(f), 4}; }
MsgTestItem B(uint8_t v) { return {v, 1}; }
// Items are written back to back with no alignment, so a case must spell out padding as B(0).
// {W(5), B(1)} gives five bytes, 05 00 00 00 01.
MsgBytes MsgTestBytes(std::initializer_list<MsgTestItem> items) {
  ChunkBuilder b;
  for (const MsgTestItem& i : items) {
    if (i.size == 4) b.U32(i.value);
    else b.U8(uint8_t(i.value));
  }
  return b.Take();
}

class MessageTypesTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    // Building over a filled table changes nothing, so whatever is registered has to be destroyed
    // first to get the engine's own types back.
    MessageTypes_Destroy();
    MessageTypes_Build();
    EntityRegistry_InstallServices();
  }
  void TearDown() override {
    EntityServices_Install(nullptr);
    // The hook has to go as well as the table, or the next build would run the game registrations
    // of the test that installed it.
    GameMessageTypesHook_Install(nullptr);
    MessageTypes_Destroy();
    EntityFrameworkTest::TearDown();
  }
  // Reads one script entry of a record of version 11 (stored size word)
  // or 7 (length rounded up); checks the stream ends right after it.
  MessageScriptEntry Read(uint32_t record, uint16_t type, uint16_t stated, const MsgBytes& stored) {
    ChunkBuilder b;
    // The header takes 20 bytes: type, stated length, then four more words. A record 11 entry that
    // stores {W(0), W(7)} is therefore 20 + 4 + 8 = 32 bytes long.
    b.U16(type).U16(stated).U32(77).F32(0.f).F32(1.f).U32(0);
    // A stated length of zero gets no size word even in record 11, so a caller passing zero must
    // pass no stored bytes either.
    if (record >= 11 && stated != 0) b.U32(uint32_t(stored.size()));
    if (!stored.empty()) b.Bytes(stored.data(), uint32_t(stored.size()));
    const MsgBytes bytes = b.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    MessageScriptEntry e{};
    MessageScriptEntry_Read(record, &s, &e, false);
    // The reader has to end on the stored size even when it ignores fields, as with a version it
    // does not know. Otherwise the next entry of a script would be read from the wrong place.
    EXPECT_EQ(s.Tell(), bytes.size()) << "type " << type;
    return e;
  }
};

TEST_F(MessageTypesTest, TableHoldsEveryEngineType) {
  EXPECT_EQ(MessageTypes_Count(), kMessageTypesEngineCount);
  uint32_t named = 0;
  for (uint32_t id = 0; id < 200; ++id)
    if (MessageTypeInfo* i = MessageTypes_Find(id); i && i->Name()) ++named;
  EXPECT_EQ(named, 61u);
  EXPECT_STREQ(MessageTypes_Find(2)->Name(), "Destroy");
  EXPECT_STREQ(MessageTypes_Find(143)->Name(), "Proxy Add Target");
  for (uint32_t absent : {31u, 32u, 57u, 107u, 134u, 151u}) EXPECT_EQ(MessageTypes_Find(absent), nullptr) << absent;
  MessageTypes_Build();  // a second build changes nothing
  EXPECT_EQ(MessageTypes_Count(), kMessageTypesEngineCount);
}

// A game-side type that reads nothing and fills its 28 bytes with 0xAB, so that one payload byte
// shows whether this class or the engine's type handled the entry.
class MsgTestGameLayout : public MessageTypeInfo {
 public:
  explicit MsgTestGameLayout(uint32_t id) : MessageTypeInfo(id, nullptr) {}
  uint32_t ParamSize(const MessageScriptEntry*) override { return 28; }
  void InitParams(MessageScriptEntry* m) override {
    if (!m->payload) m->payload = std::memset(Heap_Alloc(28), 0xAB, 28);
  }
  void ReadParams(ChunkReader*, MessageScriptEntry*) override {}
};

TEST_F(MessageTypesTest, TheGameReplaces121AndAddsItsOwn) {
  // The fixture has already built the table without a hook. It must be emptied so that the build
  // below starts afresh and calls the hook.
  MessageTypes_Destroy();
  GameMessageTypesHook_Install([] {
    // The engine's 121 has to leave first, since a taken id refuses a second registration.
    MessageTypes_Remove(121);
    MessageTypes_Register(121, new MsgTestGameLayout(121));
    MessageTypes_Register(32769, new MsgTestGameLayout(32769));
    MsgTestGameLayout* second = new MsgTestGameLayout(2);
    // A refused registration returns the bucket count as its failure value and leaves the object
    // with the caller, hence the delete.
    EXPECT_EQ(MessageTypes_Register(2, second), kMessageTypeBuckets);  // the first registration wins
    delete second;
  });
  MessageTypes_Build();
  // 121 was swapped, 2 was refused and 32769 is new, so the count grows by one.
  EXPECT_EQ(MessageTypes_Count(), kMessageTypesEngineCount + 1);
  MessageScriptEntry e = Read(11, 121, 20, MsgTestBytes({W(0), W(1), W(2)}));
  // 20 was stated and 12 bytes were stored, yet the length is 28: it comes from the type's
  // ParamSize.
  EXPECT_EQ(e.length, 28u);
  EXPECT_EQ(static_cast<uint8_t*>(e.payload)[0], 0xAB);
  MessageScriptEntry_Free(&e);
  EXPECT_STREQ(MessageTypes_Find(2)->Name(), "Destroy");
}

// One reader case. The stored bytes begin with the layout version, which the payload does not
// keep; the expected bytes are the whole payload, padding included.
struct MsgPatternRow {
  const char* label;
  uint16_t type;
  uint32_t record;
  MsgBytes stored;
  MsgBytes expected;
};

TEST_F(MessageTypesTest, ReaderPatterns) {
  const float f02 = 0.2f, f1 = 1.0f;
  // Each group feeds one type several versions. Type 135 shows the pattern: version 0 stores just
  // the second field, so {0, 4} gives {0, 4} with the first at its default; version 1 stores both,
  // so {1, 3, 4} gives {3, 4}; version 2 is unknown, so 3 and 4 are skipped and the defaults {0,
  // 1} stay. In the legacy flags row, bits 0, 2, 10 and 30 come out as bits 0, 3, 16, 17 and 18.
  const MsgPatternRow rows[] = {
      {"R1 v0", 6, 11, MsgTestBytes({W(0), W(7)}), MsgTestBytes({W(7)})},
      {"R1 too new", 6, 11, MsgTestBytes({W(1), W(7)}), MsgTestBytes({W(0)})},
      {"R1 GUID default", 54, 11, MsgTestBytes({W(3)}), MsgTestBytes({W(999)})},
      {"R1b v1", 124, 11, MsgTestBytes({W(1), W(5)}), MsgTestBytes({W(5)})},
      {"R2 v0", 74, 11, MsgTestBytes({W(0), W(1), W(2)}), MsgTestBytes({W(1), W(2)})},
      {"R2 default f32", 40, 11, MsgTestBytes({W(4)}), MsgTestBytes({W(0), WF(-1.f)})},
      {"R2a v1", 51, 11, MsgTestBytes({W(1), W(3)}), MsgTestBytes({W(0), W(3)})},
      {"R2b any", 143, 11, MsgTestBytes({W(9), W(1), W(2)}), MsgTestBytes({W(1), W(2)})},
      {"R2c v0", 135, 11, MsgTestBytes({W(0), W(4)}), MsgTestBytes({W(0), W(4)})},
      {"R2c v1", 135, 11, MsgTestBytes({W(1), W(3), W(4)}), MsgTestBytes({W(3), W(4)})},
      {"R2c v2", 135, 11, MsgTestBytes({W(2), W(3), W(4)}), MsgTestBytes({W(0), W(1)})},
      {"R2d old record", 82, 7, MsgTestBytes({W(5), W(1), W(2)}), MsgTestBytes({W(1), W(2)})},
      {"R2d v0", 82, 11, MsgTestBytes({W(0), W(1)}), MsgTestBytes({W(1), W(999)})},
      {"R2e new record", 128, 11, MsgTestBytes({W(0), W(1), W(2)}), MsgTestBytes({W(1), W(2)})},
      {"R2e flag 0", 128, 7, MsgTestBytes({W(0), W(1), W(0), W(2)}), MsgTestBytes({W(1), W(2)})},
      {"R2e flag 1", 128, 7, MsgTestBytes({W(0), W(1), W(1), W(2)}), MsgTestBytes({W(1), W(0)})},
      {"R3 v0", 26, 11, MsgTestBytes({W(0), W(1), W(2), W(3)}), MsgTestBytes({W(1), W(2), W(3)})},
      {"R3a old, flag 1", 123, 7, MsgTestBytes({W(0), W(1), W(1), W(2), W(3)}), MsgTestBytes({W(1), W(2), W(3)})},
      {"R3a old, flag 0", 123, 7, MsgTestBytes({W(0), W(1), W(0)}), MsgTestBytes({W(1), W(0), W(0)})},
      {"R3a new, v2", 123, 11, MsgTestBytes({W(2), W(2), W(3)}), MsgTestBytes({W(0), W(2), W(3)})},
      {"RB v0", 38, 11, MsgTestBytes({W(0), B(1), B(0), B(0), B(0)}), MsgTestBytes({B(1)})},
      {"RB v3", 38, 11, MsgTestBytes({W(3), B(5)}), MsgTestBytes({B(1)})},
      {"RB1 v2", 109, 11, MsgTestBytes({W(2), B(1)}), MsgTestBytes({B(0)})},
      {"RB1000 below", 101, 11, MsgTestBytes({W(999), B(1)}), MsgTestBytes({B(0)})},
      {"RB1000 1000", 101, 11, MsgTestBytes({W(1000), B(1), B(0), B(0), B(0)}), MsgTestBytes({B(1)})},
      {"RUB v0", 108, 11, MsgTestBytes({W(0), W(7), B(0), B(0), B(0), B(0)}),
       MsgTestBytes({W(7), B(0), B(0), B(0), B(0)})},
      {"RCB v0", 48, 11, MsgTestBytes({W(0), W(5), B(0), B(1), B(0), B(0)}),
       MsgTestBytes({W(5), B(0), B(1), B(0), B(0)})},
      {"RCB too new", 86, 11, MsgTestBytes({W(3), W(5)}), MsgTestBytes({W(0), B(1), B(1), B(0), B(0)})},
      {"R105 old v0", 105, 7, MsgTestBytes({W(0), W(8)}), MsgTestBytes({W(8), B(1), B(0), B(0), B(0)})},
      {"R105 old v1", 105, 7, MsgTestBytes({W(1), W(8), W(0)}), MsgTestBytes({W(8), B(0), B(0), B(0), B(0)})},
      {"R105 new v2", 105, 11, MsgTestBytes({W(2), W(8), B(1), B(1), B(0), B(0)}),
       MsgTestBytes({W(8), B(1), B(1), B(0), B(0)})},
      {"R105 new v3", 105, 11, MsgTestBytes({W(3), W(8), B(0), B(1)}), MsgTestBytes({W(8), B(0), B(1), B(0), B(0)})},
      {"R121 v3", 121, 11, MsgTestBytes({W(3), W(1), W(2), W(3), W(4), B(1), B(0), B(0), B(0)}),
       MsgTestBytes({W(1), W(2), W(3), W(4), B(1), B(0), B(0), B(0)})},
      {"R121 v7", 121, 11, MsgTestBytes({W(7), W(1)}), MsgTestBytes({W(0), W(0), W(0), W(999), B(0), B(0), B(0), B(0)})},
      {"R8 v0 legacy flags", 8, 11,
       MsgTestBytes({W(0), W(5), W(6), W((1u << 0) | (1u << 2) | (1u << 10) | (1u << 30)), W(7), W(8), W(9)}),
       MsgTestBytes({W(5), W(6), W(9 + 0x10000 + 0x20000 + 0x40000), W(7), W(1), W(8), W(0), W(9)})},
      {"R8 v1 low bits", 8, 11, MsgTestBytes({W(1), W(1), W(2), W(3), W(4), W(6), W(6), W(7), W(8)}),
       MsgTestBytes({W(1), W(2), W(3), W(4), W(0), W(6), W(1), W(8)})},
      {"R8 too new", 8, 11, MsgTestBytes({W(2)}),
       MsgTestBytes({W(0), W(0), W(9), WF(f02), W(0), W(0), W(0), WF(f1)})},
      {"R67 v0", 67, 11, MsgTestBytes({W(0), W(1), B(1), W(2), W(3), W(4), W(5), B(0), B(0), B(0)}),
       MsgTestBytes({W(1), B(1), B(0), B(0), B(0), W(2), W(3), W(4), W(5)})},
      {"R116 v0", 116, 11, MsgTestBytes({W(0), W(1), W(2), W(3), W(4), W(5)}),
       MsgTestBytes({W(1), W(2), W(3), W(4), W(5), W(0), W(0)})},
      {"R7 v0", 85, 11, MsgTestBytes({W(0), W(1), W(2), W(3), W(4), W(5), W(6), W(7)}),
       MsgTestBytes({W(1), W(2), W(3), W(4), W(5), W(6), W(7)})},
      {"R94 v0", 94, 11,
       MsgTestBytes({W(0), W(1), W(2), W(3), B(1), B(2), B(3), B(4), B(5), B(6), B(7), B(8), B(9), B(10), B(11),
                     B(12), B(13), B(14), B(15), B(16)}),
       MsgTestBytes({W(1), W(2), W(3), B(1), B(2), B(3), B(4), B(5), B(6), B(7), B(8), B(9), B(10), B(11), B(12),
                     B(13), B(14), B(15), B(16)})},
      {"R120 v1 too new", 120, 11, MsgTestBytes({W(1), W(5)}),
       MsgTestBytes({W(0), W(0), W(0), W(0), W(0), W(0), W(0), W(0)})},
      {"R140 v1", 140, 11, MsgTestBytes({W(1), W(1), W(2)}), MsgTestBytes({W(1), W(2)})},
  };
  for (const MsgPatternRow& r : rows) {
    // Older records store no size: the stated length covers the stored bytes.
    const size_t stated = r.record >= 11 ? r.expected.size() : r.stored.size();
    // The record 7 rows show that the payload length does not follow the stated one: "R2e flag 1"
    // states its 16 stored bytes and must yield 8.
    MessageScriptEntry e = Read(r.record, r.type, uint16_t(stated), r.stored);
    EXPECT_EQ(e.type, r.type) << r.label;
    // Stops the test on a wrong length, because the next check takes its byte range from it.
    ASSERT_EQ(e.length, r.expected.size()) << r.label;
    EXPECT_EQ(MsgBytes(static_cast<uint8_t*>(e.payload), static_cast<uint8_t*>(e.payload) + e.length), r.expected)
        << r.label;
    MessageScriptEntry_Free(&e);
  }
}

TEST_F(MessageTypesTest, RewritesAndVariableBlocks) {
  // 33 becomes 39 {preset, 1.0, 0.0}.
  MessageScriptEntry e = Read(11, 33, 1, MsgTestBytes({W(0), W(42)}));
  // The length follows the new type: 1 byte was stated and 8 were stored, but 39 holds three
  // words.
  EXPECT_EQ(e.type, 39u);
  ASSERT_EQ(e.length, 12u);
  EXPECT_EQ(MsgBytes(static_cast<uint8_t*>(e.payload), static_cast<uint8_t*>(e.payload) + 12),
            MsgTestBytes({W(42), WF(1.f), WF(0.f)}));
  MessageScriptEntry_Free(&e);
  // 150 at layout 0 with a stated length of 4: no payload at all.
  e = Read(11, 150, 4, MsgTestBytes({W(0)}));
  // The stated 4 bytes cover just the version word, so nothing is allocated and there is nothing
  // to free.
  EXPECT_EQ(e.length, 0u);
  EXPECT_EQ(e.payload, nullptr);
  // 150 at layout 0: the blob after the version, padded.
  e = Read(11, 150, 10, MsgTestBytes({W(0), B(1), B(2), B(3), B(4), B(5), B(6), B(0), B(0)}));
  // 10 stated bytes less the 4 of the version leave 6; the last two stored zeros are skipped.
  ASSERT_EQ(e.length, 6u);
  EXPECT_EQ(static_cast<uint8_t*>(e.payload)[5], 6);
  MessageScriptEntry_Free(&e);
  // 150 claiming more than is stored reads only what is there.
  e = Read(11, 150, 400, MsgTestBytes({W(1), W(0x01020304)}));
  // Layout 1 keeps the stated length in full. The four stored bytes fill the start, lowest byte 4
  // first, and the rest reads as zero.
  ASSERT_EQ(e.length, 400u);
  EXPECT_EQ(static_cast<uint8_t*>(e.payload)[0], 4);
  EXPECT_EQ(static_cast<uint8_t*>(e.payload)[4], 0);
  MessageScriptEntry_Free(&e);
  // 102: a list of {key, flag, value} entries.
  e = Read(11, 102, 28, MsgTestBytes({W(1), W(2), W(10), B(1), B(0), B(0), B(0), W(11), W(20), B(0), B(0), B(0), B(0), W(21)}));
  // A count word plus two entries of 12 bytes, the flag padded to a word: 4 + 2 * 12 = 28.
  ASSERT_EQ(e.length, 28u);
  EXPECT_EQ(MsgBytes(static_cast<uint8_t*>(e.payload), static_cast<uint8_t*>(e.payload) + 28),
            MsgTestBytes({W(2), W(10), B(1), B(0), B(0), B(0), W(11), W(20), B(0), B(0), B(0), B(0), W(21)}));
  MessageScriptEntry_Free(&e);
  // Version 0 entries are packed after a discarded word.
  e = Read(11, 102, 16, MsgTestBytes({W(0), W(99), W(1), W(10), B(1), W(11)}));
  // The 99 is dropped and the count is 1. The packed entry takes 4 + 1 + 4 = 9 bytes in the stream
  // and is widened to 12 in the payload.
  EXPECT_EQ(MsgBytes(static_cast<uint8_t*>(e.payload), static_cast<uint8_t*>(e.payload) + 16),
            MsgTestBytes({W(1), W(10), B(1), B(0), B(0), B(0), W(11)}));
  MessageScriptEntry_Free(&e);
  // A hostile count never writes past the block.
  e = Read(11, 102, 16, MsgTestBytes({W(1), W(100000), W(10), B(1), B(0), B(0), B(0), W(11), W(20)}));
  // The 16 bytes have room for (16 - 4) / 12 = 1 entry. The count in the payload is cut to 1 too,
  // so code that walks the list by its count stays inside the block.
  ASSERT_EQ(e.length, 16u);
  uint32_t count;
  std::memcpy(&count, e.payload, 4);
  EXPECT_EQ(count, 1u);
  MessageScriptEntry_Free(&e);
}

TEST_F(MessageTypesTest, UnknownTypesAreDisabledAndShortBlocksKeepDefaults) {
  MessageScriptEntry e = Read(11, 31, 8, MsgTestBytes({W(0), W(5)}));
  // 31 is not in the table, so the entry turns into type 0 without a payload, while Read still
  // checks that its stored bytes were skipped.
  EXPECT_EQ(e.type, 0u);
  EXPECT_EQ(e.payload, nullptr);
  // A block shorter than its fields keeps the defaults of what is missing,
  // and the stream stays on the entry's stored size.
  e = Read(11, 118, 8, MsgTestBytes({W(0), W(5)}));
  EXPECT_EQ(MsgBytes(static_cast<uint8_t*>(e.payload), static_cast<uint8_t*>(e.payload) + 8),
            MsgTestBytes({W(5), W(999)}));
  MessageScriptEntry_Free(&e);
  // No stored bytes: defaults only.
  e = Read(11, 48, 0, {});
  // A stated length of zero still yields the full 8 byte payload of type 48, with its flag at byte
  // 4 defaulting to 1.
  EXPECT_EQ(e.length, 8u);
  EXPECT_EQ(static_cast<uint8_t*>(e.payload)[4], 1);
  MessageScriptEntry_Free(&e);
}

}  // namespace
