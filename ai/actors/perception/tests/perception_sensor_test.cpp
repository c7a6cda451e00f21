// The list and table sensors: their streams (an unreadable record ends the
// stream, counts bounded by what is left), touch reports and the touch
// table's best record.
#include <gtest/gtest.h>

#include <vector>

#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/perception/perception_sensor.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"

namespace {

// Runs the list and table sensors against the real record pool, with the AI system started before
// each test and shut down after it. Records are either made by hand and handed to a sensor or
// created by touch reports, then looked up directly or after a trip through a byte stream. The
// streams share one layout: version, gains, record count, then the records. Damaged streams are
// made by changing or hand-writing those words, and the tests check both the refusal and that no
// records were left behind.
class PerceptionSensorTest : public ::testing::Test {
 protected:
  // Services and the actor install come before the init step, after which the module must exist. A
  // failed assertion here keeps the test body from running.
  void SetUp() override {
    AIActorsBase_InstallServices();
    AIActors_Install();
    AISystem_InitStep();
    ASSERT_NE(AIModule_Get(), nullptr);
  }
  void TearDown() override {
    AISystem_ShutdownStep();
    AISystem_SetFactory(nullptr);
  }
  // Takes ownership of the stream and deletes it, so the caller must not use w afterwards. The
  // returned vector must outlive any reader opened on it.
  static std::vector<uint8_t> Bytes(MemReadStream* w) {
    std::vector<uint8_t> b(w->data, w->data + w->position);
    delete w;
    return b;
  }
};

// Serials come from the shared counter, so each record gets its own. The tests give the result to
// a list or table and do not free it themselves.
AIKnownTarget* Made(uint32_t entityId, uint32_t kind) {
  AIKnownTarget* t = AIKnowledgePool_Alloc();
  t->serial = AIKnownTarget_NextSerial();
  t->entityId = entityId;
  t->kind = kind;
  t->sense = kAISenseHearing;
  return t;
}

TEST_F(PerceptionSensorTest, ListStreamRoundTripsInOrder) {
  AIKnownTargetList list(nullptr);
  list.gainA = 0.5f;
  list.gainB = 0.25f;
  list.Append(Made(10, 1));
  list.Append(Made(11, 2));
  // Entity 10 is in the list twice, under kinds 1 and 2, so a lookup by entity alone cannot tell
  // the two apart.
  list.Append(Made(10, 2));
  MemReadStream* w = MemReadStream_Create(64, true);
  list.Save(w);
  const std::vector<uint8_t> bytes = Bytes(w);
  AIKnownTargetList back(nullptr);
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(back.Load(&r));
  ASSERT_EQ(back.count, 3u);
  EXPECT_EQ(back.gainA, 0.5f);
  EXPECT_EQ(back.gainB, 0.25f);
  EXPECT_EQ(back.head->record->entityId, 10u);
  EXPECT_EQ(back.tail->record->entityId, 10u);
  EXPECT_EQ(back.Find(10, 2), back.tail->record);
  // Kind 0 matches any kind: the head has kind 1 and is still found, as the first record of entity
  // 10.
  EXPECT_EQ(back.Find(10, 0), back.head->record);
  EXPECT_EQ(back.Find(12, 0), nullptr);
  back.ClearExcept(back.tail->record);
  EXPECT_EQ(back.count, 1u);
  EXPECT_EQ(back.head, back.tail);
}

TEST_F(PerceptionSensorTest, VersionZeroListHoldsOnlyGainB) {
  MemReadStream* w = MemReadStream_Create(64, true);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteF32(w, 0.75f);
  ChunkWriter_WriteU32(w, 0);
  const std::vector<uint8_t> bytes = Bytes(w);
  AIKnownTargetList list(nullptr);
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(list.Load(&r));
  // The single stored gain must land in gainB; a reader using the later layout would have put 0.75
  // in gainA.
  EXPECT_EQ(list.gainA, 1.0f);
  EXPECT_EQ(list.gainB, 0.75f);
}

TEST_F(PerceptionSensorTest, ANewerRecordEndsTheSensorsStream) {
  AIKnownTargetTable table(nullptr);
  table.Insert(Made(10, 1));
  table.Insert(Made(11, 1));
  MemReadStream* w = MemReadStream_Create(64, true);
  table.Save(w);
  std::vector<uint8_t> bytes = Bytes(w);
  // The first record (after version, two gains and the count) is of a
  // version this reader does not know.
  bytes[16] = 10;
  AIKnownTargetTable back(nullptr);
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  // The second record is still intact, but with the first one's length unknown there is no way to
  // find where it starts.
  EXPECT_FALSE(back.Load(&r));
  EXPECT_EQ(back.records.elementCount, 0);
  EXPECT_EQ(r.position, 20u);  // nothing read past its version word
}

TEST_F(PerceptionSensorTest, ACountLargerThanTheStreamIsRefused) {
  MemReadStream* w = MemReadStream_Create(64, true);
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteF32(w, 1.0f);
  ChunkWriter_WriteF32(w, 1.0f);
  // The stream ends right after this count of 1,073,741,824. Multiplied by 4 in 32 bits it wraps
  // to 0, so a size check has to hold up against overflow too.
  ChunkWriter_WriteU32(w, 0x40000000u);
  const std::vector<uint8_t> bytes = Bytes(w);
  AIKnownTargetList list(nullptr);
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  EXPECT_FALSE(list.Load(&r));
  EXPECT_EQ(list.count, 0u);
}

TEST_F(PerceptionSensorTest, TouchReportsRefreshOrMakeRecords) {
  AIKnownTargetTable table(nullptr);
  table.ReportIfEnabled(20, 32769, 0, Vec3{1, 0, 0}, Vec3{1, 0, 0}, 0, 1.0f);
  AIKnownTarget* t = table.FindByEntity(20);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sense, kAISenseTouch);
  const uint32_t serial = t->serial;
  // Aged by hand so that the reset to 0 by the second report can be seen.
  t->age = 5.0f;
  table.ReportIfEnabled(20, 32769, 0, Vec3{2, 0, 0}, Vec3{1, 0, 0}, 4, 2.0f);
  EXPECT_EQ(table.FindByEntity(20), t);
  EXPECT_EQ(t->serial, serial);
  EXPECT_EQ(t->age, 0.0f);
  EXPECT_EQ(t->kind, 4u);
  EXPECT_EQ(t->sourcePos.x, 2.0f);
  EXPECT_TRUE(table.HasLiveRecord(20));
  EXPECT_EQ(table.FindBySerial(serial), t);
  // With a gain of 0 nothing is reported.
  table.gainA = 0.0f;
  table.ReportIfEnabled(21, 32769, 0, Vec3{1, 0, 0}, Vec3{1, 0, 0}, 0, 1.0f);
  EXPECT_EQ(table.FindByEntity(21), nullptr);
}

TEST_F(PerceptionSensorTest, TouchBestPrefersAKindThenTheNearer) {
  AIKnownTargetTable table(nullptr);
  table.Report(1, 32769, 0, Vec3{1, 0, 0}, Vec3{1, 0, 0}, 0, 1.0f);
  EXPECT_EQ(AITouchSensor_BestTarget(&table, Vec3{0, 0, 0})->entityId, 1u);
  // Kind 4 wins at distance 9 over kind 0 at distance 1, so distance counts only between records
  // that both have a kind, as with 3 against 9 below.
  table.Report(2, 32769, 0, Vec3{9, 0, 0}, Vec3{1, 0, 0}, 4, 9.0f);
  EXPECT_EQ(AITouchSensor_BestTarget(&table, Vec3{0, 0, 0})->entityId, 2u);
  table.Report(3, 32769, 0, Vec3{3, 0, 0}, Vec3{1, 0, 0}, 4, 3.0f);
  EXPECT_EQ(AITouchSensor_BestTarget(&table, Vec3{0, 0, 0})->entityId, 3u);
  table.Remove(table.FindByEntity(3));
  EXPECT_EQ(AITouchSensor_BestTarget(&table, Vec3{0, 0, 0})->entityId, 2u);
}

}  // namespace
