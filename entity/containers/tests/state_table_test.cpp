/*
 * Exercises state tables: loading and saving them as word streams, choosing the state that health
 * calls for, carrying states to child groups, and merging, locking and byte-encoding state
 * vectors. The streams are built word by word, loaded through LoadTable or LoadCona, and the
 * results checked field by field. Tests of child states and index decoding load a group definition
 * first, because those functions depend on definitions found by id. On and Off resolve without a
 * record in the table.
 */
#include "containers_test_support.h"
#include "entity/containers/states/state_table.h"

namespace {

constexpr uint32_t kBroken = 501, kBurning = 502, kIntact = 503, kOpen = 504, kNamed = 505;

// The stream body is given the buffer's full length, so a shortened buffer becomes a body that
// ends early.
bool LoadTable(StateTable* t, const std::vector<uint8_t>& bytes) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  return StateTable_Load(t, &s);
}

// {intact: thresholds (broken, 30), (burning, 60)}, {burning}, {broken}.
void ThresholdTable(ChunkBuilder& b) {
  // The header is version 1, three records, two channels. A record is its own version, a state, a
  // mapping count and a threshold count, then the (state, health) pairs. The middle record has
  // version 1 and the others 2, so both are read.
  b.U32(1).U32(3).U32(2);
  b.U32(2).U32(kIntact).U32(0).U32(2).U32(kBroken).F32(30).U32(kBurning).F32(60);
  b.U32(1).U32(kBurning).U32(0).U32(0);
  b.U32(2).U32(kBroken).U32(0).U32(0);
}

class StateTableTest : public ContainerTableTest {};

TEST_F(StateTableTest, HealthSubstitutionAndCrossings) {
  StateTable t;
  ASSERT_TRUE(LoadTable(&t, FormBytes(&ThresholdTable)));
  EXPECT_EQ(t.channelCount, 2u);
  StateVector v;
  v.values[0] = kIntact;
  const struct {
    float health;
    uint32_t state;
  } cases[] = {{45, kBurning}, {20, kBroken}, {100, kIntact}, {61, kIntact}, {60, kBurning}};
  // A threshold holds at its own value: 60 gives burning while 61 stays intact. At 20 both limits
  // are met, and broken, with the lower limit of 30, wins.
  for (const auto& c : cases) EXPECT_EQ(StateTable_EffectiveState(&t, &v, c.health, 0), c.state) << c.health;
  EXPECT_EQ(StateTable_EffectiveState(&t, &v, 45, 1), 0u);  // no such channel
  // 70 to 50 passes the limit at 60. 50 to 40 stays between 30 and 60, burning at both ends, so it
  // is no crossing.
  EXPECT_TRUE(StateTable_HealthCrossing(&t, &v, 70, 50));
  EXPECT_FALSE(StateTable_HealthCrossing(&t, &v, 50, 40));
  // On has no thresholds, so even a fall past both limits of the intact record changes nothing.
  v.values[0] = kStateOn;
  EXPECT_FALSE(StateTable_HealthCrossing(&t, &v, 70, 10));
  EXPECT_EQ(StateTable_Find(&t, 999), StateRecord_Off());
  EXPECT_EQ(StateTable_Find(&t, kStateOn), StateRecord_On());
}

TEST_F(StateTableTest, StreamsRoundTripAndRefuseWhatCannotFit) {
  StateTable t;
  const std::vector<uint8_t> stored = FormBytes(&ThresholdTable);
  ASSERT_TRUE(LoadTable(&t, stored));
  MemReadStream* w = MemReadStream_Create(64, true);
  StateTable_Save(&t, w);
  // Written back as version 2 records: the version 1 record gains no
  // channel words but its own version word changes.
  StateTable back;
  // The bytes are copied out before the stream is deleted, and only up to position, where writing
  // stopped.
  std::vector<uint8_t> saved(w->data, w->data + w->position);
  delete w;
  ASSERT_TRUE(LoadTable(&back, saved));
  ASSERT_EQ(back.recordCount, 3u);
  EXPECT_EQ(back.records[0].thresholds[1].targetState, kBurning);
  // Each proper prefix must fail, from the empty one at cut 0 onwards, and leave no half-read
  // records behind.
  for (size_t cut = 0; cut < stored.size(); ++cut) {
    StateTable part;
    EXPECT_FALSE(LoadTable(&part, std::vector<uint8_t>(stored.begin(), stored.begin() + long(cut)))) << cut;
    EXPECT_EQ(part.recordCount, 0u);
  }
  // Version 0 has no channel word, so the second word is the record count, far more records than
  // the remaining four bytes can hold.
  EXPECT_FALSE(LoadTable(&t, FormBytes([](ChunkBuilder& b) { b.U32(0).U32(0x10000000u).U32(0); })));
  // The record count is plausible here, but the record's own mapping count exceeds the body, so
  // that count needs its own check.
  EXPECT_FALSE(LoadTable(&t, FormBytes([](ChunkBuilder& b) { b.U32(0).U32(1).U32(2).U32(1).U32(0x7FFFFFFFu); })));
  // Newer versions read only their version word.
  EXPECT_TRUE(LoadTable(&t, FormBytes([](ChunkBuilder& b) { b.U32(2).U32(5); })));
  EXPECT_EQ(t.recordCount, 0u);
  // The first of two records has version 3 and gives up only that word, so its state stays 0. The
  // next word then starts the second record: version 2, kOpen, no mappings, no thresholds.
  ASSERT_TRUE(LoadTable(&t, FormBytes([](ChunkBuilder& b) { b.U32(0).U32(2).U32(3).U32(2).U32(kOpen).U32(0).U32(0); })));
  EXPECT_EQ(t.records[0].state, 0u);
  EXPECT_EQ(t.records[1].state, kOpen);
}

TEST_F(StateTableTest, ChildStatesFollowOnAndMappings) {
  ChunkBuilder child;
  ConaWriter_Begin(child, 1, 3).U32(4).U32(0);
  ConaWriter_Ids(child, {});
  ConaWriter_NoBindings(child);
  ConaWriter_Ids(child, {});
  ConaWriter_StateTable(child, 2, {});
  ConaWriter_Base(child, 61, 0).End();
  // The child has to be loaded before the mapping runs, since the result takes its two channels
  // from the child's table.
  ASSERT_TRUE(LoadCona(child));
  StateTable t;
  ASSERT_TRUE(LoadTable(&t, FormBytes([](ChunkBuilder& b) {
    ConaWriter_StateTable(b, 2, {{kNamed, 61, kOpen, 1, 0, 0}});
  })));
  StateVector v;
  v.count = 2;
  v.values[0] = kStateOn;
  v.values[1] = kNamed;
  const StateRecord* resolved[kStateChannels];
  StateTable_Resolve(&t, &v, 100, resolved);
  StateVector out;
  StateMap_ChildState(resolved, v.count, 61, &out);
  ASSERT_EQ(out.count, 2u);
  // On in channel 0 reaches both child channels, and the kOpen that kNamed maps to channel 1 does
  // not replace it.
  EXPECT_EQ(out.values[0], kStateOn);
  EXPECT_EQ(out.values[1], kStateOn);  // on is never overwritten
  v.values[0] = kStateOff;
  // The resolved records belong to the earlier values, so they are looked up again after channel 0
  // changes.
  StateTable_Resolve(&t, &v, 100, resolved);
  StateMap_ChildState(resolved, v.count, 61, &out);
  EXPECT_EQ(out.values[0], kStateOff);
  EXPECT_EQ(out.values[1], kOpen);
  StateMap_ChildState(resolved, v.count, 62, &out);  // absent child: rest
  EXPECT_EQ(out.count, 1u);
  EXPECT_EQ(out.values[0], kStateOff);
}

TEST_F(StateTableTest, MergesHonourLocks) {
  StateVector incoming;
  incoming.count = 3;
  incoming.values[0] = 1;
  incoming.values[1] = 2;
  incoming.values[2] = 3;
  // Bit n of the mask is lock A of channel n and bit 16 + n is lock B, so 0x4 and 0x40000 both
  // name channel 2.
  const struct {
    uint32_t mask;
    bool channel2Kept;
    uint32_t maskAfter;
  } cases[] = {
      {0x4, true, 0x4},                          // lock A
      {0x40000, false, 0x40000},                 // lock B alone does not count
      {0x40000 | kStateLockWide, true, 0x40000},  // with the wide marker, cleared by the merge
      {0, false, 0},
  };
  for (const auto& c : cases) {
    StateVector current;
    current.count = 3;
    current.values[2] = 99;
    uint32_t mask = c.mask;
    EXPECT_TRUE(StateVector_Merge(&current, &mask, &incoming));
    EXPECT_EQ(current.values[0], 1u);
    EXPECT_EQ(current.values[1], 2u);
    EXPECT_EQ(current.values[2], c.channel2Kept ? 99u : 3u) << std::hex << c.mask;
    EXPECT_EQ(mask, c.maskAfter);
    // Merging a vector into itself changes nothing, which the result reports as false.
    EXPECT_FALSE(StateVector_Merge(&current, &mask, &current));
  }
}

TEST_F(StateTableTest, LocksApplyOneKindPerChannel) {
  StateVector current, incoming;
  current.count = incoming.count = 2;
  incoming.values[0] = 7;
  incoming.values[1] = 8;
  uint32_t mask = 0x10000;  // lock B on channel 0
  // Channel 0 trades lock B for lock A and channel 1 gains lock B, so 0x10000 leaves the mask. The
  // incoming values land although the same call locks both channels.
  EXPECT_TRUE(StateLock_Apply(&current, &mask, &incoming, 0x1 | 0x20000 | kStateLockWide));
  EXPECT_EQ(mask, 0x1u | 0x20000u | kStateLockWide);
  EXPECT_EQ(current.values[0], 7u);
  EXPECT_EQ(current.values[1], 8u);
  EXPECT_FALSE(StateLock_Apply(&current, &mask, &incoming, 0x1 | 0x20000));
}

TEST_F(StateTableTest, VectorsClampCountsAndConsumeEveryWord) {
  const auto read = [](const std::vector<uint8_t>& bytes, StateVector* v, uint32_t* consumed) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    const bool ok = StateVector_Read(v, &s);
    *consumed = s.Tell();
    return ok;
  };
  StateVector v;
  uint32_t consumed = 0;
  // Ten values are stored but a vector holds eight. The last two are read and dropped, since
  // anything after the vector would otherwise be read from the wrong place: 11 words make 44
  // bytes.
  ASSERT_TRUE(read(FormBytes([](ChunkBuilder& b) {
    b.U32(10);
    for (uint32_t i = 0; i < 10; ++i) b.U32(100 + i);
  }), &v, &consumed));
  EXPECT_EQ(v.count, 8u);
  EXPECT_EQ(v.values[7], 107u);
  EXPECT_EQ(consumed, 44u);
  ASSERT_TRUE(read(FormBytes([](ChunkBuilder& b) { b.U32(0); }), &v, &consumed));
  EXPECT_EQ(v.count, 1u);
  // Three values are promised and one is present, so the count must not be taken over before the
  // values are in.
  EXPECT_FALSE(read(FormBytes([](ChunkBuilder& b) { b.U32(3).U32(1); }), &v, &consumed));
  EXPECT_EQ(v.count, 1u);  // unchanged
}

TEST_F(StateTableTest, ChannelIndicesEncodeAndDecodeThroughTheRootGroup) {
  ChunkBuilder g;
  ConaWriter_Begin(g, 1, 3).U32(4).U32(0);
  ConaWriter_Ids(g, {});
  ConaWriter_NoBindings(g);
  ConaWriter_Ids(g, {});
  ConaWriter_StateTable(g, 4, {{kOpen, 0, 0, 0, 0, 0}, {kNamed, 0, 0, 0, 0, 0}});
  ConaWriter_Base(g, 70, 0).End();
  ASSERT_TRUE(LoadCona(g));
  const BlockDefinition* root = BlockDefinitionTable_Find(70);
  const StateTable* t = &static_cast<const GroupDefinition*>(root)->states;
  StateVector v;
  v.count = 4;
  v.values[0] = kStateOn;
  v.values[1] = kNamed;
  v.values[2] = 12345;  // not in the table
  v.values[3] = 0;
  uint8_t idx[kStateChannels];
  // Index 1 is On and record i is i + 2, so kOpen is 2 and kNamed 3. An id outside the table
  // becomes 0 and cannot be recovered by decoding.
  StateVector_Encode(idx, &v, t);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(idx[1], 3);
  EXPECT_EQ(idx[2], 0);
  EXPECT_EQ(idx[3], 0);
  StateVector_Encode(idx, &v, nullptr);
  EXPECT_EQ(idx[0], 0);
  const uint8_t stored[kStateChannels] = {1, 2, 3, 9, 0, 0, 0, 0};
  StateVector out;
  // Index 9 would be record 7 of a table with two records.
  StateVector_Decode(stored, root, 4, &out);
  EXPECT_EQ(out.count, 4u);
  EXPECT_EQ(out.values[0], kStateOn);
  EXPECT_EQ(out.values[1], kOpen);
  EXPECT_EQ(out.values[2], kNamed);
  EXPECT_EQ(out.values[3], kStateOff);  // past the table
  ChunkBuilder h;
  ConaWriter_Health(h, 1, 71, 1, 1);
  ASSERT_TRUE(LoadCona(h));
  // Block 71 is a health block, so there is no state table to decode with and even index 1 gives
  // Off. The 20 channels asked for are cut to eight.
  StateVector_Decode(stored, BlockDefinitionTable_Find(71), 20, &out);
  EXPECT_EQ(out.count, 8u);
  EXPECT_EQ(out.values[0], kStateOff);
}

}  // namespace
