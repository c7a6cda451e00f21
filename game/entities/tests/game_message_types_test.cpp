// The game's message parameter blocks read through the engine's table, as
// a message script entry reads them: defaults, every stored form that
// moves a field, the kind renumbering, type 121's two version words and
// hostile counts that must stay inside the stored block.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "entity/messages/message_types.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/messages/game_message_types.h"
#include "game/flow/game_message_kinds.h"
#include "resources/entities/entity_chunk.h"
#include "tools/chunk_builder.h"

namespace {

// Feeds hand-built byte blocks to the message table's readers and compares the parameter blocks
// that come out, field by field at fixed offsets. The fixture rebuilds the table for each test
// with the game's registration hooked in, and its Read helper plays the part of a script entry:
// find the type, read the bytes, keep the payload. Most blocks start with a version word that
// decides which fields follow and how they are padded. The expected values therefore depend on
// that version as much as on the bytes after it. Payloads belong to the fixture until TearDown.
class GameMessageTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An already built table would lack the game's records, so it goes first. The hook has to be
    // set before the build, which is when the game's records are added.
    MessageTypes_Destroy();
    GameMessageTypesHook_Install(&CorvaneMessageTypes_Register);
    MessageTypes_Build();
  }
  void TearDown() override {
    // The payloads come from the engine's heap, so they go back through Heap_Free; clearing the
    // vector alone would leak them.
    for (MessageScriptEntry& e : entries_) Heap_Free(e.payload);
    GameMessageTypesHook_Install(nullptr);
    MessageTypes_Destroy();
  }
  // The block of `type` after reading the stored bytes (none: defaults).
  const uint8_t* Read(uint16_t type, const std::vector<uint8_t>& stored) {
    MessageTypeInfo* info = MessageTypes_Find(type);
    EXPECT_NE(info, nullptr) << type;
    // The expectation above only records a failure, and a helper that returns a value cannot use
    // the ASSERT form, so a missing type has to be caught here before it is dereferenced.
    if (!info) return nullptr;
    MemReadStream s(stored.data(), uint32_t(stored.size()));
    MessageScriptEntry e{};
    e.type = type;
    MessageTypes_ReadEntry(info, &e, &s, uint32_t(stored.size()));
    // Stored so that TearDown can free the payload. The pointer returned below stays valid when
    // the vector grows, because the payload is a block of its own.
    entries_.push_back(e);
    EXPECT_EQ(e.length, info->ParamSize(&e));
    return static_cast<const uint8_t*>(e.payload);
  }
  // Copies the four bytes instead of casting, so the offset needs no alignment. There is no bounds
  // check: the caller keeps at + 4 inside the parameter block.
  static uint32_t Word(const uint8_t* p, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
  }
  std::vector<MessageScriptEntry> entries_;
};

TEST_F(GameMessageTypesTest, TheTableHoldsTheGameRecordsAndTheLarger121) {
  // Type 121 is not among the game's additional kinds, so the plain sum also shows that the game's
  // larger 121 takes the place of the engine's record and does not add a second one.
  EXPECT_EQ(MessageTypes_Count(), kMessageTypesEngineCount + kGameMessageTypeCount);
  // Three gaps inside the game's range, and the first id after its end.
  for (uint16_t none : {32775, 32782, 32783, 32821}) EXPECT_EQ(MessageTypes_Find(none), nullptr) << none;
  EXPECT_EQ(MessageTypes_Find(121)->ParamSize(nullptr), kGameMessage121Size);
  // 196 is a head of 16 bytes and 15 entries of 12 bytes: 16 + 180.
  EXPECT_EQ(MessageTypes_Find(kGameMsgScriptEntries)->ParamSize(nullptr), 196u);
  // A record can exist without a name, so whoever prints names must expect null.
  EXPECT_EQ(MessageTypes_Find(kGameMsgCheckpointRequest)->Name(), nullptr);
  // A second registration keeps the records in place.
  MessageTypeInfo* before = MessageTypes_Find(kGameMsgSetHealth);
  CorvaneMessageTypes_Register();
  EXPECT_EQ(MessageTypes_Find(kGameMsgSetHealth), before);
  EXPECT_EQ(MessageTypes_Count(), kMessageTypesEngineCount + kGameMessageTypeCount);
}

// The named kinds that level scripts carry against the game's table: every
// one has its record, and every game record from 32769 on has its name.
TEST_F(GameMessageTypesTest, EveryScriptKindIsNamedAndEveryNameHasItsRecord) {
  const GameMessageKind kinds[] = {
      kGameMsgCheckpointRequest, kGameMsgScriptRelay32770, kGameMsgScriptRelay32771, kGameMsgScriptOnly32772,
      kGameMsgScriptOnly32773, kGameMsgLevelEnd, kGameMsgSquadMembership, kGameMsgAIMakeAware, kGameMsgAIForget,
      kGameMsgAITargetFilter, kGameMsgAIAlertState, kGameMsgStance, kGameMsgSquadManTurret, kGameMsgSquadLeaveTurret,
      kGameMsgTurretRelease, kGameMsgTakeItem, kGameMsgStowItem, kGameMsgAIControlPlayer, kGameMsgPlayerControlReturn,
      kGameMsgVehicleDrive, kGameMsgVehicleHalt, kGameMsgVehicleReleaseOccupants, kGameMsgSquadRoleLimit,
      kGameMsgTakeAnchor, kGameMsgLeaveAnchor, kGameMsgHudPromptShow, kGameMsgHudPromptRetire, kGameMsgAIShootAtMarker,
      kGameMsgScriptOnly32800, kGameMsgEmerge, kGameMsgUnemerge, kGameMsgVehicleStopNode, kGameMsgSetHealth,
      kGameMsgTagRequest, kGameMsgVehicleMaxSpeed, kGameMsgBlockActions, kGameMsgUnblockActions, kGameMsgLookAt,
      kGameMsgClearLookAt, kGameMsgGrantItem, kGameMsgScriptEntries, kGameMsgStatistic36,
      kGameMsgVehiclePreferredSpline, kGameMsgVehicleHaltNow, kGameMsgVehicleHaltLater, kGameMsgScriptOnly32817,
      kGameMsgScriptValue, kGameMsgHeartRateRest, kGameMsgScriptWord32820,
  };
  // One slot per id from 32769 to 32820, 52 in total; the slot is the id minus 32769.
  std::vector<bool> named(32821 - 32769, false);
  for (GameMessageKind kind : kinds) {
    // These two must stop the test, not just report: the subtraction below would otherwise index
    // outside the vector, which does no checking of its own.
    ASSERT_GE(kind, 32769);
    ASSERT_LE(kind, 32820);
    EXPECT_FALSE(named[kind - 32769]) << kind << " named twice";
    named[kind - 32769] = true;
  }
  // Works in both directions: a named id without a record fails, and so does a record whose id is
  // not in the list. The three ids without a record make the difference between 52 slots and 49
  // names.
  for (uint32_t id = 32769; id <= 32820; ++id)
    EXPECT_EQ(MessageTypes_Find(id) != nullptr, bool(named[id - 32769])) << id;
  // Duplicates were ruled out above, so equal counts mean the list and the game's records match
  // one to one.
  EXPECT_EQ(sizeof kinds / sizeof kinds[0], size_t(kGameMessageTypeCount));
}

// Defaults of a fresh block, and one stored form of each shape.
TEST_F(GameMessageTypesTest, BlocksTakeTheirDefaultsAndTheirStoredForms) {
  // One row reads one stored block and checks one field of it, so a form with several interesting
  // fields appears in several rows.
  struct Case {
    uint16_t type;
    std::vector<uint8_t> stored;
    uint32_t at;
    uint32_t want;   // the word (or the byte, for flags) at `at`
    bool byte;
  };
  // Rows are chosen so that a wrong path gives a different number. Squad membership stores 42
  // after one flag byte, with three padding bytes in version 1 and none in version 2, yet both
  // must land at offset 4. Level end's unknown version 4 carries a flag of 0, so the expected 1
  // can only be the default. Block actions claims five words but keeps three: the count reads 3
  // and the last kept word, at offset 12, is 3.
  const std::vector<Case> cases = {
      {kGameMsgSquadMembership, {}, 0, 1, true},
      {kGameMsgSquadMembership, {}, 4, 999, false},
      {kGameMsgSquadMembership, ChunkBuilder().U32(1).U8(0).U8(9).U8(9).U8(9).U32(42).Take(), 4, 42, false},
      {kGameMsgSquadMembership, ChunkBuilder().U32(2).U8(0).U32(42).Take(), 4, 42, false},
      {kGameMsgLevelEnd, ChunkBuilder().U32(1).U8(0).U8(0).U8(0).U8(0).U32(7).U32(8).Take(), 0, 0, true},
      {kGameMsgLevelEnd, ChunkBuilder().U32(3).U8(1).U32(7).U32(8).U8(1).Take(), 12, 1, true},
      {kGameMsgLevelEnd, ChunkBuilder().U32(4).U8(0).U32(7).Take(), 0, 1, true},  // unknown version: defaults
      {kGameMsgAITargetFilter, {}, 12, 999, false},
      {kGameMsgAITargetFilter, ChunkBuilder().U32(0).U32(5).U32(6).U32(7).U32(8).Take(), 12, 8, false},
      {kGameMsgAIAlertState, ChunkBuilder().U32(1).U32(3).U8(0).U8(0).U8(0).U8(0).Take(), 4, 0, true},
      {kGameMsgStance, ChunkBuilder().U32(0).U32(1).U32(2).U8(0).U8(0).U8(0).U8(0).U8(2).Take(), 12, 1, true},
      {kGameMsgVehicleHalt, ChunkBuilder().U32(1).U8(1).Take(), 0, 1, true},
      {kGameMsgAIShootAtMarker, {}, 4, 1, true},
      {kGameMsgSetHealth, {}, 12, 999, false},
      {kGameMsgSetHealth, ChunkBuilder().U32(0).F32(0.5f).U32(1).U32(77).U32(12).Take(), 12, 12, false},
      {kGameMsgVehicleMaxSpeed, {}, 0, std::bit_cast<uint32_t>(5.0f), false},
      {kGameMsgBlockActions, {}, 0, 3, false},
      {kGameMsgBlockActions, ChunkBuilder().U32(0).U32(5).U32(1).U32(2).U32(3).U32(4).U32(5).Take(), 12, 3, false},
      {kGameMsgBlockActions, ChunkBuilder().U32(0).U32(5).U32(1).U32(2).U32(3).U32(4).U32(5).Take(), 0, 3, false},
      {kGameMsgLookAt, ChunkBuilder().U32(0).U32(4).U32(5).U8(1).Take(), 8, 0, true},
      {kGameMsgLookAt, ChunkBuilder().U32(1).U32(4).U32(5).U8(1).Take(), 8, 1, true},
      {kGameMsgGrantItem, {}, 4, 0xFFFFFFFFu, false},
      // Only version 0 stores the id.
      {kGameMsgVehiclePreferredSpline, ChunkBuilder().U32(1).U32(4).Take(), 0, 999, false},
      {kGameMsgScriptWord32820, ChunkBuilder().U32(9).U32(4).Take(), 0, 4, false},
  };
  for (const Case& c : cases) {
    const uint8_t* p = Read(c.type, c.stored);
    ASSERT_NE(p, nullptr);
    // Flags are compared as a single byte, so the padding beside them in the block does not
    // matter.
    EXPECT_EQ(c.byte ? p[c.at] : Word(p, c.at), c.want) << c.type << " at " << c.at << ", " << c.stored.size()
                                                        << " stored bytes";
  }
}

TEST_F(GameMessageTypesTest, OldKindsAreRenumbered) {
  struct Case {
    uint16_t type;
    uint32_t version;
    uint32_t stored;
    uint32_t want;
  };
  // The shift depends on both version and value. A retired prompt stored as 10 becomes 13 from
  // version 0, 12 from version 1 and stays 10 from version 2. Within version 0 a 65 moves by only
  // two, to 67, and an 8 does not move at all. The show message has its own version limits: 40
  // still moves in version 9 and is first left alone in version 10.
  const Case cases[] = {
      {kGameMsgHudPromptRetire, 0, 10, 13}, {kGameMsgHudPromptRetire, 0, 65, 67}, {kGameMsgHudPromptRetire, 1, 10, 12},
      {kGameMsgHudPromptRetire, 2, 10, 10}, {kGameMsgHudPromptRetire, 0, 8, 8}, {kGameMsgHudPromptShow, 3, 40, 52},
      {kGameMsgHudPromptShow, 0, 40, 53}, {kGameMsgHudPromptShow, 9, 40, 42}, {kGameMsgHudPromptShow, 10, 40, 40},
  };
  for (const Case& c : cases) {
    // The zero bytes after the value supply the flags that the show message reads next, so its
    // block does not end early.
    const uint8_t* p = Read(c.type, ChunkBuilder().U32(c.version).U32(c.stored).U8(0).U8(0).U8(0).Take());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Word(p, 0), c.want) << c.type << " version " << c.version << " value " << c.stored;
  }
}

TEST_F(GameMessageTypesTest, Kind32797ReadsXYOnlyWhenItsOldFlagIsSetAndDropsCBeforeVersion8) {
  // Version 2 with the first flag at 0: no words and no padding are stored, so the very next byte
  // belongs to offset 5.
  const uint8_t* off = Read(kGameMsgHudPromptShow, ChunkBuilder().U32(2).U32(1).U8(0).U8(1).Take());
  EXPECT_EQ(off[4], 0);
  EXPECT_EQ(off[5], 1);  // B follows A directly
  // With the flag at 1, three padding bytes and the two words come before the second flag. Reading
  // that flag too early would give 0 from the padding instead of 1.
  const uint8_t* on = Read(kGameMsgHudPromptShow,
      ChunkBuilder().U32(4).U32(1).U8(1).U8(0).U8(0).U8(0).U32(5).U32(6).U8(1).Take());
  EXPECT_EQ(Word(on, 8), 5u);
  EXPECT_EQ(Word(on, 12), 6u);
  EXPECT_EQ(on[5], 1);
  // Version 7 has three flag bytes in a row. The third must be consumed although it is dropped;
  // otherwise the words 5 and 6 would be read one byte off.
  const uint8_t* v7 = Read(kGameMsgHudPromptShow, ChunkBuilder().U32(7).U32(1).U8(1).U8(1).U8(1).U32(5).U32(6).Take());
  EXPECT_EQ(v7[6], 0);
  EXPECT_EQ(Word(v7, 12), 6u);
  // In version 5 the two bytes after the flags are padding, so the words begin at the same stored
  // position as in version 4.
  const uint8_t* v5 = Read(kGameMsgHudPromptShow,
      ChunkBuilder().U32(5).U32(1).U8(1).U8(1).U8(0).U8(0).U32(5).U32(6).Take());
  EXPECT_EQ(Word(v5, 8), 5u);
  // The same bytes as in version 7 apart from the version word; now the third flag is kept.
  const uint8_t* v8 = Read(kGameMsgHudPromptShow, ChunkBuilder().U32(8).U32(1).U8(1).U8(1).U8(1).U32(5).U32(6).Take());
  EXPECT_EQ(v8[6], 1);
}

// Type 121: the engine's block with the game's version word before it
// (1001 or more) or after it, the word from 1000, the flag from 1002.
TEST_F(GameMessageTypesTest, Type121ReadsTheGameVersionBeforeOrAfterTheEngineBlock) {
  // These defaults are the yardstick for the cases below: the flag at 24 starts at 1, so only a
  // stored 0 can show that it was read.
  const uint8_t* fresh = Read(121, {});
  EXPECT_EQ(Word(fresh, 12), 999u);
  EXPECT_EQ(Word(fresh, 20), 0u);
  EXPECT_EQ(fresh[24], 1);
  // Engine block version 0 (two words) then the game's version 1000.
  const uint8_t* after = Read(121, ChunkBuilder().U32(0).U32(11).U32(12).U32(1000).U32(55).Take());
  EXPECT_EQ(Word(after, 0), 11u);
  EXPECT_EQ(Word(after, 4), 12u);
  EXPECT_EQ(Word(after, 20), 55u);
  // Version 1000 stores the word but not the flag, so the flag keeps its default.
  EXPECT_EQ(after[24], 1);
  // The game's version 1002 first: word, flag and padding 3.
  const uint8_t* before =
      Read(121, ChunkBuilder().U32(1002).U32(0).U32(11).U32(12).U32(66).U8(0).U8(0).U8(0).U8(0).Take());
  EXPECT_EQ(Word(before, 0), 11u);
  EXPECT_EQ(Word(before, 20), 66u);
  // The stored 0 replaces the default of 1, which shows that version 1002 reads the flag.
  EXPECT_EQ(before[24], 0);
  // No game version at all: the game's fields keep their defaults.
  const uint8_t* none = Read(121, ChunkBuilder().U32(0).U32(11).U32(12).Take());
  EXPECT_EQ(Word(none, 0), 11u);
  EXPECT_EQ(Word(none, 20), 0u);
  EXPECT_EQ(none[24], 1);
}

TEST_F(GameMessageTypesTest, Type32812KeepsFifteenEntriesAndSkipsOnlyWithinTheStoredBlock) {
  // Version 1, count 5: five entries, then 180 bytes of the old room.
  ChunkBuilder b;
  b.U32(1).U32(5).U32(77);
  // Five entries of three words, numbered from 100 to 114.
  for (uint32_t i = 0; i < 15; ++i) b.U32(100 + i);
  // The old form had room for 20 entries, so 15 unused ones follow: 45 words, or 180 bytes. The
  // filler value would stand out if it reached the block.
  for (uint32_t i = 0; i < 45; ++i) b.U32(0xEEEEEEEEu);
  const uint8_t* p = Read(kGameMsgScriptEntries, b.Take());
  EXPECT_EQ(Word(p, 0), 5u);
  EXPECT_EQ(Word(p, 4), 77u);
  // The third word of entry 4, the last one counted: 100 + 14.
  EXPECT_EQ(Word(p, 16 + 12 * 4 + 8), 114u);
  // Entry 5 is beyond the count, so it must be zero and not the filler.
  EXPECT_EQ(Word(p, 16 + 12 * 5), 0u);
  // Hostile counts: above 15 and above the old room of 20, in both
  // versions, with fewer bytes than the count claims.
  for (uint32_t version : {0u, 2u}) {
    for (uint32_t count : {16u, 25u, 0xFFFFFFFFu}) {
      ChunkBuilder h;
      h.U32(version).U32(count);
      // Version 0 has no word between the count and the entries. Without this distinction the
      // entries would be read one word off.
      if (version >= 1) h.U32(1);
      // 17 entries, two more than are kept and three fewer than the old room, numbered from 1.
      for (uint32_t i = 0; i < 3 * 17; ++i) h.U32(i + 1);
      const uint8_t* q = Read(kGameMsgScriptEntries, h.Take());
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(Word(q, 0), kGameMessage32812Entries) << version << " " << count;
      // Entry 14 is the last that fits. Its third word is the 45th stored, so the value is 45
      // however large the claimed count was.
      EXPECT_EQ(Word(q, 16 + 12 * 14 + 8), 45u) << version << " " << count;
    }
  }
  // Version 3 stores no entries.
  const uint8_t* v3 = Read(kGameMsgScriptEntries, ChunkBuilder().U32(3).U32(1).U32(2).U32(3).U32(4).Take());
  // The count is zero although words follow; they fill the head, where the third lands at offset
  // 12.
  EXPECT_EQ(Word(v3, 0), 0u);
  EXPECT_EQ(Word(v3, 12), 3u);
}

TEST_F(GameMessageTypesTest, CountedWordsNeverReadPastTheStoredBlock) {
  // The count claims over four billion words while a single one is stored.
  const uint8_t* p = Read(kGameMsgUnblockActions, ChunkBuilder().U32(0).U32(0xFFFFFFFFu).U32(9).Take());
  EXPECT_EQ(Word(p, 4), 9u);
  EXPECT_EQ(Word(p, 8), 0u);
  // The count is cut to the three words the block can hold, not to the one that was stored; the
  // missing words read as zero.
  EXPECT_EQ(Word(p, 0), 3u);
}

}  // namespace
