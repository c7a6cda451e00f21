/*
 * Tests the delayed queue: eviction when full, the order of due messages, ownership of payloads,
 * changes made by handlers during a tick, and saving and restoring. Ticks are given in explicit
 * seconds, and the recorder inherited from the script fixture shows what was sent and in which
 * order. Tests of the queue alone use a private queue; those that save, restore or clear from a
 * handler use the global one, which the saved-state services work on.
 */
#include <cstring>

#include "entity/manager/entity_saved_state.h"
#include "entity/tests/script_test_support.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "resources/saves/saved_state.h"
#include "resources/saves/saved_state_chunks.h"
#include "tools/message_script_writer.h"

namespace {
DelayedQueue g_delayedTestQueue;
// At file scope so that the onSend lambda, which captures nothing, can write to it, and so that
// TearDown can free it when an assertion ends a test early.
MemoryStream* g_delayedTestSave = nullptr;
}  // namespace

class DelayedQueueTest : public ScriptFrameworkTest {
 protected:
  void SetUp() override {
    ScriptFrameworkTest::SetUp();
    // Overwrites the queue without freeing anything, which relies on TearDown having emptied it
    // after the previous test.
    g_delayedTestQueue = DelayedQueue{};
    SavedStateServices_Install(EntitySavedState_Services());
  }
  void TearDown() override {
    SavedStateServices_Install(nullptr);
    DelayedQueue_Clear(&g_delayedTestQueue);
    DelayedQueue_Clear();
    if (g_delayedTestSave) MemoryStream_Destroy(g_delayedTestSave);
    g_delayedTestSave = nullptr;
    ScriptFrameworkTest::TearDown();
  }
  // Queues a message of type 3 to destination 2 without payload. The whole wait lies in the
  // entry's own delay; the run delay is 0.
  static void Add(DelayedQueue* q, float delay, EntityGuid subject, uint32_t index = 0) {
    const MessageScriptEntry e = Entry(3, 2, delay);
    DelayedQueue_Add(q, &e, subject, index, 0.0f);
  }
  // Restores a checkpoint into the global queue through the saved-state
  // reader.
  static void RestoreFile(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (SavedState_RestoreChunk(&s)) {
    }
  }
};

TEST_F(DelayedQueueTest, AFullQueueEvictsTheNearestEntryOrSendsTheNewOne) {
  // Subject k waits k seconds, so the subject in a failure message also tells the delay.
  for (int k = 1; k <= 100; ++k) Add(&g_delayedTestQueue, float(k), EntityGuid(k));
  ASSERT_EQ(g_delayedTestQueue.activeCount, 100);
  ASSERT_TRUE(recorder.sent.empty());
  Add(&g_delayedTestQueue, 0.5f, 5000);
  EXPECT_EQ(recorder.Targets(), std::vector<uint32_t>{5000}) << "nothing is nearer: the new entry goes at once";
  recorder.sent.clear();
  Add(&g_delayedTestQueue, 50.5f, 5001);
  EXPECT_EQ(recorder.Targets(), std::vector<uint32_t>{1}) << "the 1 s entry is evicted and sent";
  EXPECT_EQ(g_delayedTestQueue.activeCount, 100);
  // The new entry takes over the slot of the evicted one.
  EXPECT_EQ(g_delayedTestQueue.slots[0].subject, 5001u);
  EXPECT_FLOAT_EQ(g_delayedTestQueue.slots[0].remaining, 50.5f);
  // The run delay counts towards the total.
  recorder.sent.clear();
  const MessageScriptEntry e = Entry(3, 2, 0.5f);
  // 3.0 + 0.5 = 3.5 seconds in total, so the 2 s entry is nearer and gets evicted. By its own 0.5
  // alone the new entry would have been the one sent.
  DelayedQueue_Add(&g_delayedTestQueue, &e, 5002, 0, 3.0f);
  EXPECT_EQ(recorder.Targets(), std::vector<uint32_t>{2});
}

TEST_F(DelayedQueueTest, DueEntriesGoMostOverdueFirstThenByEntryIndex) {
  Add(&g_delayedTestQueue, 0.3f, 10, 2);
  Add(&g_delayedTestQueue, 0.1f, 11, 5);
  Add(&g_delayedTestQueue, 5.0f, 12, 0);
  Add(&g_delayedTestQueue, 0.3f, 13, 1);
  Add(&g_delayedTestQueue, 0.5f, 14, 9);
  DelayedQueue_TickBy(&g_delayedTestQueue, 0.25f);
  EXPECT_EQ(recorder.Targets(), std::vector<uint32_t>{11});
  recorder.sent.clear();
  // Subjects 10 and 13 are now both 0.2 s overdue, so their entry indices 2 and 1 put 13 first.
  // Subject 14 is at exactly 0, which already counts as due.
  DelayedQueue_TickBy(&g_delayedTestQueue, 0.25f);
  EXPECT_EQ(recorder.Targets(), (std::vector<uint32_t>{13, 10, 14}));
  ASSERT_EQ(g_delayedTestQueue.activeCount, 1);
  EXPECT_EQ(g_delayedTestQueue.firedCount, 0);
  EXPECT_FLOAT_EQ(g_delayedTestQueue.slots[0].remaining, 4.5f);
}

TEST_F(DelayedQueueTest, QueuedEntriesOwnTheirPayloads) {
  uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  MessageScriptEntry e = Entry(118, 40, 1.0f);
  e.length = 6;
  e.payload = bytes;
  DelayedQueue_Add(&g_delayedTestQueue, &e, 77, 0, 0.0f);
  // Wipes the caller's bytes while the entry waits; the values arriving below can then come from
  // the queue's copy alone.
  std::memset(bytes, 0, sizeof bytes);
  DelayedQueue_TickBy(&g_delayedTestQueue, 1.0f);
  ASSERT_EQ(recorder.sent.size(), 1u);
  EXPECT_EQ(recorder.sent[0].payload, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(recorder.sent[0].destination, 40u);
  EXPECT_EQ(recorder.sent[0].target, 77u);
}

TEST_F(DelayedQueueTest, HandlersMayQueueOrClearWhileDueEntriesAreSent) {
  // All four are equally overdue, so the entry index gives the order 20, 21, 22, 23.
  for (int k = 0; k < 4; ++k) Add(DelayedQueue_Global(), 0.1f, EntityGuid(20 + k), uint32_t(k));
  recorder.onSend = [](NetMessage* m) {
    if (m->target == 20) {
      const MessageScriptEntry e = Entry(3, 2, 1.0f);
      DelayedQueue_Add(DelayedQueue_Global(), &e, 99, 0, 0.0f);
    }
    // The clear runs inside the tick: it drops the parked 22 and 23 as well as entry 99, which the
    // handler for 20 had just queued.
    if (m->target == 21) DelayedQueue_Clear();
  };
  DelayedQueue_TickBy(DelayedQueue_Global(), 0.2f);
  EXPECT_EQ(recorder.Targets(), (std::vector<uint32_t>{20, 21})) << "a clear drops what was still parked";
  EXPECT_EQ(DelayedQueue_Global()->activeCount, 0);
  EXPECT_EQ(DelayedQueue_Global()->firedCount, 0);
}

TEST_F(DelayedQueueTest, SavedGameRoundTripWithActiveAndParkedEntries) {
  uint8_t bytes[5] = {9, 8, 7, 6, 5};
  MessageScriptEntry withPayload = Entry(118, 41, 0.2f);
  withPayload.length = 5;
  withPayload.payload = bytes;
  withPayload.extra = 0x55;
  withPayload.probability = 0.5f;
  DelayedQueue* q = DelayedQueue_Global();
  Add(q, 0.1f, 30, 0);
  DelayedQueue_Add(q, &withPayload, 31, 4, 0.0f);
  Add(q, 0.15f, 32, 2);
  Add(q, 9.0f, 33, 3);
  // The first message sent takes a checkpoint: one entry sent, two parked,
  // one active.
  g_delayedTestSave = MemoryStream_Create(4096);
  recorder.onSend = [](NetMessage* m) {
    if (m->target == 30) {
      ASSERT_TRUE(SavedState_Write(g_delayedTestSave));
    }
  };
  // Leaves 30 overdue by 0.2 s, 32 by 0.15 s and 31 by 0.1 s, which is the order they are sent in.
  // Subject 33 has 8.7 s left.
  DelayedQueue_TickBy(q, 0.3f);
  recorder.onSend = nullptr;
  ASSERT_EQ(recorder.Targets(), (std::vector<uint32_t>{30, 32, 31}));
  const std::vector<uint8_t> file(g_delayedTestSave->Data(), g_delayedTestSave->Data() + g_delayedTestSave->Size());

  // Restore: the parked entries come back as active ones, overdue.
  DelayedQueue_Clear();
  ASSERT_TRUE(SavedState_Restore(g_delayedTestSave));
  // 30 is missing because its message was already being sent when the checkpoint was taken.
  ASSERT_EQ(q->activeCount, 3);
  EXPECT_EQ(q->firedCount, 0);
  EXPECT_EQ(q->slots[0].subject, 33u);
  EXPECT_FLOAT_EQ(q->slots[0].remaining, 8.7f);
  EXPECT_EQ(q->slots[1].subject, 31u) << "parked entries are saved from the last slot down";
  EXPECT_EQ(q->slots[2].subject, 32u);
  const DelayedSlot& p = q->slots[1];
  EXPECT_EQ(p.entry.type, 118u);
  EXPECT_EQ(p.entry.destination, 41u);
  EXPECT_EQ(p.entry.extra, 0x55u);
  EXPECT_FLOAT_EQ(p.entry.probability, 0.5f);
  EXPECT_FLOAT_EQ(p.entry.delay, 0.2f);
  EXPECT_EQ(p.entryIndex, 0u) << "the entry index is not part of the chunk";
  ASSERT_EQ(p.entry.length, 5u);
  EXPECT_EQ(std::memcmp(p.entry.payload, bytes, 5), 0);
  EXPECT_LE(p.remaining, 0.0f);

  recorder.sent.clear();
  // No time has to pass for overdue entries to go. Both entry indices were restored as 0, so the
  // saved remaining times alone put 32 before 31.
  DelayedQueue_TickBy(q, 0.0f);
  EXPECT_EQ(recorder.Targets(), (std::vector<uint32_t>{32, 31}));
  EXPECT_EQ(recorder.sent[1].payload, (std::vector<uint8_t>{9, 8, 7, 6, 5}));
  EXPECT_EQ(q->activeCount, 1);
}

TEST_F(DelayedQueueTest, HostileDelayedMessageChunksAreRefused) {
  DelayedMessageWriterEntry ok{3, 2, 1.0f, 1.0f, 0, {}, 0.5f, 1000, -1};
  std::vector<DelayedMessageWriterEntry> many(101, ok);
  DelayedMessageWriterEntry longPayload = ok;
  longPayload.payload = {1, 2, 3, 4};
  // Claims 400 payload bytes where 4 are written.
  longPayload.lengthOverride = 400;
  DelayedMessageWriterEntry cut = ok;
  cut.payload = {1, 2, 3, 4};
  std::vector<uint8_t> truncated = DelayedMessageWriter_File({ok, cut});
  {
    // The chunk ends in the middle of the second entry's tail.
    uint32_t size = 0;
    // The size word sits at byte 12, after the 8-byte file header and the chunk's tag, and counts
    // the whole chunk, so the chunk ends at 8 + size.
    std::memcpy(&size, &truncated[12], 4);
    // Takes 6 of the 8 bytes that hold the remaining delay and the subject. The size is lowered
    // and the bytes are erased together, so the chunk header still agrees with the file.
    size -= 6;
    std::memcpy(&truncated[12], &size, 4);
    truncated.erase(truncated.begin() + 8 + size, truncated.begin() + 8 + size + 6);
  }
  // A refused count leaves the queue as it was (subject 40); a refused entry
  // keeps the entries read before it (subject 1000).
  struct Hostile {
    const char* what;
    std::vector<uint8_t> file;
    EntityGuid firstSubject;
  };
  const Hostile hostile[] = {
      {"101 entries", DelayedMessageWriter_File(many), 40},
      {"a count above 100", DelayedMessageWriter_File({ok, ok}, 101), 40},
      {"a payload length past the chunk", DelayedMessageWriter_File({ok, longPayload}), 1000},
      {"an entry cut short", truncated, 1000},
      {"fewer entries than the count", DelayedMessageWriter_File({ok}, 3), 1000},
  };
  for (const Hostile& h : hostile) {
    DelayedQueue_Clear();
    // The entry that must survive a refused count and be replaced once a count is accepted.
    Add(DelayedQueue_Global(), 3.0f, 40);
    RestoreFile(h.file);
    const DelayedQueue* q = DelayedQueue_Global();
    EXPECT_EQ(q->firedCount, 0) << h.what;
    ASSERT_EQ(q->activeCount, 1) << h.what;
    EXPECT_EQ(q->slots[0].subject, h.firstSubject) << h.what;
  }
}

TEST_F(DelayedQueueTest, NothingToSaveWritesNoChunk) {
  g_delayedTestSave = MemoryStream_Create(1024);
  g_delayedTestSave->BeginWrite(false);
  MemoryStreamWriter w(g_delayedTestSave);
  DelayedMessages_Save(&w);
  EXPECT_EQ(g_delayedTestSave->Size(), 0u);
  Add(DelayedQueue_Global(), 3.0f, 40);
  DelayedMessages_Save(&w);
  // A 20-byte chunk header and one entry without payload: 2 + 2 + 4 + 4 + 4 + 4 bytes before the
  // payload and 4 + 4 after it.
  EXPECT_EQ(g_delayedTestSave->Size(), 20u + 28u);
}
