// Known-target records: the version-9 record and its older forms, the
// record counter, and how sight, hearing and touch answers are merged.
#include <gtest/gtest.h>

#include <vector>

#include "ai/actors/perception/known_target.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"

namespace {

// Checks that a known-target record survives writing and reading, that records of versions 0 and 1
// get fallback values, that a refused read leaves its target alone, and which of three senses'
// records wins a merge. One fully filled sample feeds the stream tests: it is turned into bytes by
// the writer under test, or by hand for the old layouts, and then read back. Reading a record also
// moves a serial counter shared by the whole process, so the round-trip test sets that counter
// before its first read. The merge test needs no stream and compares pointers.
AIKnownTarget Sample() {
  AIKnownTarget t;
  t.serial = 77;
  t.entityId = 4100;
  t.entityClass = 32769;
  t.sense = kAISenseHearing;
  t.kind = 2;
  t.age = 1.5f;
  t.sinceNoticed = 2.5f;
  t.sinceShared = 3.5f;
  t.score = 0.25f;
  t.knownPos = {1, 2, 3};
  t.sourcePos = {4, 5, 6};
  t.direction = {0, 0, 1};
  t.distance = 9.0f;
  t.timer = 0.75f;
  t.state = kAIKnownRemembered;
  t.preferred = 1;
  t.reporterId = 31;
  t.sequence = 5;
  t.originId = 4200;
  return t;
}

// The bytes are copied out before the stream is deleted, and position marks how many were written.
std::vector<uint8_t> Written(const AIKnownTarget& t) {
  MemReadStream* w = MemReadStream_Create(64, true);
  AIKnownTarget_Write(&t, w);
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  return bytes;
}

bool ReadBack(const std::vector<uint8_t>& bytes, AIKnownTarget* t) {
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  return AIKnownTarget_Read(t, &r);
}

// A record of an older version: the words of the fields that version has.
std::vector<uint8_t> OldRecord(uint32_t version, const AIKnownTarget& t) {
  // Built by hand because the writer under test emits the current layout. Sixteen 4-byte words
  // make 64 bytes: six leading words, age and score, two vectors of three, then distance and
  // timer.
  MemReadStream* w = MemReadStream_Create(64, true);
  ChunkWriter_WriteU32(w, version);
  ChunkWriter_WriteU32(w, t.serial);
  ChunkWriter_WriteU32(w, t.entityId);
  ChunkWriter_WriteU32(w, t.entityClass);
  ChunkWriter_WriteI32(w, t.sense);
  ChunkWriter_WriteU32(w, t.kind);
  ChunkWriter_WriteF32(w, t.age);
  ChunkWriter_WriteF32(w, t.score);
  ChunkWriter_WriteVec3(w, &t.knownPos.x);
  ChunkWriter_WriteVec3(w, &t.direction.x);
  ChunkWriter_WriteF32(w, t.distance);
  // 123 is a marker unlike any timer expected below, so a reader that took this word from a
  // version-0 record would show it.
  ChunkWriter_WriteF32(w, version == 0 ? 123.0f : t.timer);
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  return bytes;
}

TEST(KnownTargetRecord, RoundTripsAndRaisesTheCounter) {
  AIKnownTarget_SetCounter(10);
  const AIKnownTarget t = Sample();
  const std::vector<uint8_t> bytes = Written(t);
  // Twenty-five 4-byte words, the version among them, plus one byte for preferred give 101.
  EXPECT_EQ(bytes.size(), 101u);
  AIKnownTarget back;
  ASSERT_TRUE(ReadBack(bytes, &back));
  // Writing the copy again compares every stored field at once, without naming them.
  EXPECT_EQ(Written(back), bytes);
  // Reading serial 77 lifts the counter from 10 to 77, so the next serial handed out, 78, cannot
  // repeat one that was loaded.
  EXPECT_EQ(AIKnownTarget_Counter(), 77u);
  EXPECT_EQ(AIKnownTarget_NextSerial(), 78u);
  // A lower serial never lowers the counter.
  AIKnownTarget low = Sample();
  low.serial = 3;
  ASSERT_TRUE(ReadBack(Written(low), &back));
  EXPECT_EQ(AIKnownTarget_Counter(), 78u);
}

TEST(KnownTargetRecord, OlderVersionsTakeTheirFallbacks) {
  const AIKnownTarget t = Sample();
  AIKnownTarget back;
  ASSERT_TRUE(ReadBack(OldRecord(1, t), &back));
  // Version 1 has no state word, so state takes the kind, here 2. The sample's own state,
  // sourcePos and originId differ from the fallbacks or are absent from the bytes: originId must
  // come back as 4100, not 4200.
  EXPECT_EQ(back.state, t.kind);
  EXPECT_EQ(back.preferred, 0);
  EXPECT_EQ(back.sinceNoticed, 0.0f);
  EXPECT_EQ(back.reporterId, kEntityGuidNone);
  EXPECT_EQ(back.sourcePos.x, t.knownPos.x);
  EXPECT_EQ(back.sourcePos.z, t.knownPos.z);
  EXPECT_EQ(back.sequence, 0u);
  EXPECT_EQ(back.originId, t.entityId);
  EXPECT_EQ(back.sinceShared, 0.0f);
  EXPECT_EQ(back.timer, t.timer);
  EXPECT_EQ(back.distance, t.distance);
  // Version 0: the word where the timer stands is dropped.
  AIKnownTarget zero;
  ASSERT_TRUE(ReadBack(OldRecord(0, t), &zero));
  EXPECT_EQ(zero.timer, kAIKnownNoTimer);
  EXPECT_EQ(zero.distance, t.distance);
  EXPECT_EQ(zero.state, t.kind);
}

TEST(KnownTargetRecord, NewerOrShortRecordsLeaveTheRecordAsItWas) {
  const AIKnownTarget before = Sample();
  std::vector<uint8_t> newer = Written(before);
  // The low byte of the version word goes from 9 to 10, one past the newest version known to the
  // reader.
  newer[0] = 10;
  AIKnownTarget t = before;
  // A marker: had a failed read stored anything of the record, entityId would be 4100 again.
  t.entityId = 1;
  MemReadStream r(newer.data(), uint32_t(newer.size()));
  EXPECT_FALSE(AIKnownTarget_Read(&t, &r));
  EXPECT_EQ(r.position, 4u);  // only the version word
  EXPECT_EQ(t.entityId, 1u);
  std::vector<uint8_t> shortRecord = Written(before);
  // Cutting two bytes damages just the last word, so entityId itself is still readable. It must
  // stay 1 all the same, which means a read may not fill the caller's record until the whole of it
  // has arrived.
  shortRecord.resize(shortRecord.size() - 2);
  EXPECT_FALSE(ReadBack(shortRecord, &t));
  EXPECT_EQ(t.entityId, 1u);
}

AIKnownTarget Rec(int32_t sense, uint32_t kind, uint32_t state, float age, uint8_t preferred) {
  AIKnownTarget t;
  t.sense = sense;
  t.kind = kind;
  t.state = state;
  t.age = age;
  t.preferred = preferred;
  t.entityId = 4100;
  return t;
}

// Between sight and hearing the rows show an order: a preferred hearing wins even at age 9 against
// 0, then a perceived sight wins at age 5 against 0, then the lower age decides, and a tie goes to
// sight. A sighted body, kind 3, breaks that order and gives way to gunfire or to a touch with a
// nonzero kind, even when the body is preferred and younger.
TEST(KnowledgePickBetter, MergesTheThreeSenses) {
  enum Who { kNone, kSight, kHearing, kTouch };
  struct Row {
    const char* what;
    bool hasS, hasH, hasT;
    AIKnownTarget s, h, t;
    Who winner;
    // Checked only where true; a false here makes no claim about the state of the sight record.
    bool sightDismissed;
  } rows[] = {
      {"nothing", false, false, false, {}, {}, {}, kNone, false},
      {"unconfirmed sight is absent", true, true, false, Rec(0, 1, 0, 0, 0), Rec(1, 1, 2, 5, 0), {}, kHearing, false},
      {"dismissed sight is absent", true, false, false, Rec(0, 1, 3, 0, 0), {}, {}, kNone, false},
      {"equal: touch beats hearing", false, true, true, {}, Rec(1, 1, 2, 1, 0), Rec(2, 0, 0, 1, 0), kTouch, false},
      {"younger hearing beats touch", false, true, true, {}, Rec(1, 1, 2, 0.5f, 0), Rec(2, 0, 0, 1, 0), kHearing,
       false},
      {"preferred touch beats younger hearing", false, true, true, {}, Rec(1, 1, 2, 0, 0), Rec(2, 0, 0, 5, 1), kTouch,
       false},
      {"equal: sight beats hearing", true, true, false, Rec(0, 1, 2, 1, 0), Rec(1, 1, 2, 1, 0), {}, kSight, false},
      {"equal: sight beats touch", true, false, true, Rec(0, 1, 2, 1, 0), {}, Rec(2, 0, 0, 1, 0), kSight, false},
      {"younger touch beats sight", true, false, true, Rec(0, 1, 2, 1, 0), {}, Rec(2, 0, 0, 0.5f, 0), kTouch, false},
      {"dead body yields to a touch of a kind", true, false, true, Rec(0, 3, 2, 0, 1), {}, Rec(2, 4, 0, 9, 0), kTouch,
       true},
      {"dead body keeps against a touch of kind 0", true, false, true, Rec(0, 3, 2, 0, 0), {}, Rec(2, 0, 0, 9, 0),
       kSight, false},
      {"dead body yields to gunfire", true, true, false, Rec(0, 3, 2, 0, 1), Rec(1, 2, 2, 9, 0), {}, kHearing, true},
      {"dead body yields to sniper gunfire", true, true, false, Rec(0, 3, 2, 0, 0), Rec(1, 65538, 2, 9, 0), {},
       kHearing, true},
      {"preferred hearing beats sight", true, true, false, Rec(0, 1, 1, 0, 0), Rec(1, 1, 2, 9, 1), {}, kHearing, false},
      {"perceived sight beats younger hearing", true, true, false, Rec(0, 1, 1, 5, 0), Rec(1, 1, 2, 0, 0), {}, kSight,
       false},
      {"a ricochet lets sight win", true, true, false, Rec(0, 1, 2, 5, 0), Rec(1, 65539, 2, 0, 0), {}, kSight, false},
      {"younger hearing beats remembered sight", true, true, false, Rec(0, 1, 2, 5, 0), Rec(1, 1, 2, 0, 0), {},
       kHearing, false},
  };
  // The rows are taken by non-const reference because the merge may write to the sight record it
  // is given.
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    AIKnownTarget* s = r.hasS ? &r.s : nullptr;
    AIKnownTarget* h = r.hasH ? &r.h : nullptr;
    AIKnownTarget* t = r.hasT ? &r.t : nullptr;
    AIKnownTarget* want = r.winner == kSight ? s : r.winner == kHearing ? h : r.winner == kTouch ? t : nullptr;
    // The answer must be one of the pointers passed in, not a copy, and null when no record
    // qualifies.
    EXPECT_EQ(AIKnowledge_PickBetter(s, h, t), want);
    if (r.sightDismissed) {
      EXPECT_EQ(r.s.state, kAIKnownDismissed);
    }
  }
}

}  // namespace
