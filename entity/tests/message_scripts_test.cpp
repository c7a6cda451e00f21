/*
 * Follows message scripts from the bytes of a chunk to the messages they send. Dispatch passes a
 * written file to the SMSG handler, which fills the one script table; scripts then run directly,
 * by index or through the event links of an entity and its parents. Messages sent at once show up
 * in recorder, delayed ones in the global queue. Handler, table and random generator are global,
 * so the fixture installs the handler after the base set-up and removes it before the base
 * tear-down.
 */
#include <cstring>

#include "entity/tests/script_test_support.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/random.h"
#include "resources/chunk_dispatcher.h"
#include "tools/message_script_writer.h"

class MessageScriptsTest : public ScriptFrameworkTest {
 protected:
  void SetUp() override {
    ScriptFrameworkTest::SetUp();
    ASSERT_TRUE(MessageScripts_InstallChunkHandler());
  }
  void TearDown() override {
    ChunkDispatcher_Install(ChunkTag("SMSG"), nullptr);
    ScriptFrameworkTest::TearDown();
  }
  // Dispatches every chunk of the file; the refusals counted meanwhile.
  static uint32_t Dispatch(const std::vector<uint8_t>& file) {
    // The refusal counter keeps growing, so the result is the difference over this one file: 0
    // when every chunk was accepted, 1 for one refused chunk.
    const uint32_t before = ChunkDispatcher_RefusedCount(ChunkTag("SMSG"));
    MemReadStream s(file.data(), uint32_t(file.size()));
    EXPECT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
    return ChunkDispatcher_RefusedCount(ChunkTag("SMSG")) - before;
  }
  static MessageScriptWriterScript Script(uint32_t version, uint32_t flags, uint32_t trailer,
                                          std::vector<MessageScriptWriterEntry> entries) {
    MessageScriptWriterScript s;
    s.entryVersion = version;
    s.flags = flags;
    s.trailerCount = trailer;
    s.entries = std::move(entries);
    return s;
  }
  static MessageScriptWriterEntry WEntry(uint16_t type, uint32_t destination, float delay = 0.0f) {
    // Fields not set here, such as probability, extra and the payload, keep the writer's defaults.
    MessageScriptWriterEntry e;
    e.type = type;
    e.destination = destination;
    e.delay = delay;
    return e;
  }
  // Entity with one link per {key, script}.
  RecordingEntity* Linked(EntityGuid guid, EntityGuid parent, std::initializer_list<EventLink> links) {
    // The parent is stored as a GUID and need not exist yet, so tests can create a child before
    // its parent or build a cycle. The entity gets its own heap copy of the links, because the
    // initializer list is gone after the call.
    RecordingEntity* e = MakeEntity(5, guid);
    e->parentGuid = parent;
    e->linkCount = int32_t(links.size());
    e->links = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), links.size()));
    std::memcpy(e->links, links.begin(), links.size() * sizeof(EventLink));
    return e;
  }
};

TEST_F(MessageScriptsTest, EntryLayoutsOfEveryVersionAndPadding) {
  struct Case {
    uint32_t version;
    uint32_t flags;
    uint32_t trailer;
  };
  // Each row is a version, the flags and a trailer count. The values read back must be the same
  // for every layout, except that extra is stored only from version 6 on, so version 5 gives 0.
  const Case cases[] = {{5, 0, 0}, {6, 0, 3}, {9, 1, 1}, {9, 1, 0}, {10, 1, 1}, {10, 1, 0}, {11, 1, 2}, {12, 0, 1}};
  for (const Case& c : cases) {
    MessageScriptTable_Free();
    MessageScriptWriterEntry first = WEntry(3, 2, 0.25f);
    first.probability = 0.75f;
    first.extra = 0xABCD;
    // Below version 11 a stated length of 0 stores nothing; a type the table
    // does not know keeps its number only without a payload.
    const MessageScriptWriterScript script = Script(c.version, c.flags, c.trailer, {first, WEntry(4, 1234, 2.0f)});
    // Two entries and two scripts are the least that can show a wrong skip: bad padding garbles
    // the second entry, a bad trailer length garbles the second script.
    EXPECT_EQ(Dispatch(MessageScriptWriter_File(9, {script, Script(c.version, c.flags, c.trailer, {WEntry(7, 2)})})), 0u)
        << c.version;
    const MessageScriptTable* t = MessageScriptTable_Get();
    ASSERT_EQ(t->scriptCount, 2u) << c.version;
    ASSERT_EQ(t->scripts[0].entryCount, 2u);
    const MessageScriptEntry& a = t->scripts[0].entries[0];
    const MessageScriptEntry& b = t->scripts[0].entries[1];
    EXPECT_EQ(a.type, 3u);
    EXPECT_EQ(a.destination, 2u);
    EXPECT_FLOAT_EQ(a.delay, 0.25f);
    EXPECT_FLOAT_EQ(a.probability, 0.75f);
    EXPECT_EQ(a.extra, c.version >= 6 ? 0xABCDu : 0u);
    EXPECT_EQ(b.type, 4u) << "the padding was skipped by the wrong amount, version " << c.version;
    EXPECT_EQ(b.destination, 1234u);
    EXPECT_FLOAT_EQ(b.delay, 2.0f);
    ASSERT_EQ(t->scripts[1].entryCount, 1u);
    EXPECT_EQ(t->scripts[1].entries[0].type, 7u) << "the trailer was skipped by the wrong amount";
  }
}

TEST_F(MessageScriptsTest, OldAndRestrictedChunksLeaveTheTable) {
  ASSERT_EQ(Dispatch(MessageScriptWriter_File(9, {Script(11, 0, 0, {WEntry(3, 2)})})), 0u);
  ASSERT_EQ(MessageScriptTable_Get()->scriptCount, 1u);
  // Two scripts against the one already loaded, so the count alone tells whether the table was
  // replaced.
  const std::vector<uint8_t> two = MessageScriptWriter_File(8, {Script(11, 0, 0, {}), Script(11, 0, 0, {})});
  Dispatch(two);
  EXPECT_EQ(MessageScriptTable_Get()->scriptCount, 1u) << "version 8 is ignored";
  Resource_SetRestrictedLoad(true);
  Dispatch(MessageScriptWriter_File(9, {Script(11, 0, 0, {}), Script(11, 0, 0, {})}));
  // The flag is global and is cleared before the check, so it does not reach later tests.
  Resource_SetRestrictedLoad(false);
  EXPECT_EQ(MessageScriptTable_Get()->scriptCount, 1u) << "a partial reload keeps the scripts";
}

TEST_F(MessageScriptsTest, DamagedChunksAreRefusedAndKeepTheEarlierTable) {
  ASSERT_EQ(Dispatch(MessageScriptWriter_File(9, {Script(11, 0, 0, {WEntry(3, 2)})})), 0u);
  MessageScriptWriterScript bigCount = Script(11, 0, 0, {WEntry(3, 2)});
  // States 1000 entries where one is written.
  bigCount.countOverride = 1000;
  MessageScriptWriterScript hugePayload = Script(11, 0, 0, {WEntry(3, 2), WEntry(4, 2)});
  hugePayload.entries[0].length = 8;
  hugePayload.entries[0].stored = {1, 2, 3, 4};
  MessageScriptWriterScript allCount = Script(11, 0, 0, {WEntry(3, 2)});
  allCount.countOverride = 0xFFFFFFFF;
  struct Hostile {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Hostile> hostile = {
      {"an entry count past the chunk", MessageScriptWriter_File(9, {bigCount})},
      {"the largest entry count", MessageScriptWriter_File(9, {allCount})},
      {"fewer scripts than the count", MessageScriptWriter_File(9, {Script(11, 0, 0, {WEntry(3, 2)})}, 2)},
      {"a padded trailer cut off", MessageScriptWriter_File(9, {Script(10, 1, 1, {})})},
  };
  // A stored payload size past the chunk: the first entry takes the rest,
  // so the second entry cannot be read.
  {
    std::vector<uint8_t> file = MessageScriptWriter_File(9, {hugePayload});
    // The stored size word follows the 20 fixed bytes of the first entry.
    const size_t at = 8 + 20 + 16 + 20;
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(&file[at], &huge, 4);
    hostile.push_back({"a stored payload size past the chunk", file});
  }
  // The padded trailer: chunk sizes are whole, so cut the last 4 bytes by
  // shrinking the chunk's stored size.
  {
    // Index 3 is the padded trailer row of the list above, so that list must keep its order. The
    // reference is taken after the push_back, which could have moved the elements.
    std::vector<uint8_t>& file = hostile[3].file;
    uint32_t size = 0;
    std::memcpy(&size, &file[12], 4);
    // The size word at byte 12 counts from the chunk's start at byte 8. With a size of 60 the
    // chunk ends at 68; the new size is 56 and bytes 64 to 67 are erased, so the file still ends
    // where its chunk does.
    size -= 4;
    std::memcpy(&file[12], &size, 4);
    file.erase(file.begin() + 8 + size, file.begin() + 8 + size + 4);
  }
  for (const Hostile& h : hostile) {
    EXPECT_EQ(Dispatch(h.file), 1u) << h.what;
    // A refused chunk must not leave a half-filled table: the script loaded at the top is still
    // there with its one entry.
    const MessageScriptTable* t = MessageScriptTable_Get();
    ASSERT_EQ(t->scriptCount, 1u) << h.what;
    ASSERT_EQ(t->scripts[0].entryCount, 1u) << h.what;
    EXPECT_EQ(t->scripts[0].entries[0].type, 3u) << h.what;
  }
}

TEST_F(MessageScriptsTest, RunSendsAtOnceOrQueuesByTheTotalDelay) {
  // The delay of the run is added to that of each entry. With 0 the first entry is sent and the
  // other two wait. With -1 the totals are -1, 0.5 and -0.5, so two are sent and one joins the two
  // already queued, which makes three.
  MessageScriptEntry entries[3] = {Entry(3, 2), Entry(4, 2, 1.5f), Entry(5, 2, 0.5f)};
  const MessageScript script{3, entries};
  MessageScript_Run(&script, 700, 0.0f, nullptr);
  ASSERT_EQ(recorder.sent.size(), 1u);
  EXPECT_EQ(recorder.sent[0].type, 3u);
  EXPECT_EQ(recorder.sent[0].destination, 2u);
  EXPECT_EQ(recorder.sent[0].target, 700u);
  const DelayedQueue* q = DelayedQueue_Global();
  ASSERT_EQ(q->activeCount, 2);
  EXPECT_FLOAT_EQ(q->slots[0].remaining, 1.5f);
  EXPECT_EQ(q->slots[1].entryIndex, 2u);
  EXPECT_EQ(q->slots[1].subject, 700u);
  // A negative run delay can bring an entry's total to 0 or below: sent.
  recorder.sent.clear();
  MessageScript_Run(&script, 701, -1.0f, nullptr);
  EXPECT_EQ(recorder.sent.size(), 2u);
  EXPECT_EQ(q->activeCount, 3);
}

TEST_F(MessageScriptsTest, ProbabilityOneDrawsNothingAndOneHalfSendsAboutHalf) {
  MessageScriptEntry sure = Entry(3, 2);
  const MessageScript always{1, &sure};
  // Fixed seeds make the counts below the same on every run.
  Random_Seed(0x1234, 0x5678);
  const Random before = *Random_Global();
  for (int i = 0; i < 10; ++i) MessageScript_Run(&always, 700, 0.0f, nullptr);
  EXPECT_EQ(recorder.sent.size(), 10u);
  // Both words of the generator's state are unchanged, so an entry with probability 1 uses up no
  // random number.
  EXPECT_EQ(Random_Global()->s0, before.s0);
  EXPECT_EQ(Random_Global()->s1, before.s1);

  recorder.sent.clear();
  MessageScriptEntry half = Entry(3, 2, 0.0f, 0.5f);
  const MessageScript sometimes{1, &half};
  for (int i = 0; i < 2000; ++i) MessageScript_Run(&sometimes, 700, 0.0f, nullptr);
  // The expected count is 1000 with a standard deviation of about 22, so the limits leave ample
  // room.
  EXPECT_GT(recorder.sent.size(), 850u);
  EXPECT_LT(recorder.sent.size(), 1150u);
  MessageScriptEntry never = Entry(3, 2, 0.0f, 0.0f);
  const MessageScript none{1, &never};
  recorder.sent.clear();
  for (int i = 0; i < 200; ++i) MessageScript_Run(&none, 700, 0.0f, nullptr);
  EXPECT_LT(recorder.sent.size(), 3u) << "probability 0 sends only on a draw of exactly 0";
}

TEST_F(MessageScriptsTest, RunByIndexIgnoresNoneAndOutOfRange) {
  ASSERT_EQ(Dispatch(MessageScriptWriter_File(9, {Script(11, 0, 0, {WEntry(3, 2)})})), 0u);
  // With one script loaded, 1 is the first index out of range.
  for (uint16_t index : {uint16_t(1), uint16_t(500), kMessageScriptNone}) {
    const MessageScriptIndex i{index};
    MessageScript_RunByIndex(&i, 800, 0.0f);
  }
  EXPECT_TRUE(recorder.sent.empty());
  const MessageScriptIndex first{0};
  MessageScript_RunByIndex(&first, 800, 0.0f);
  EXPECT_EQ(recorder.Targets(), std::vector<uint32_t>{800});
}

TEST_F(MessageScriptsTest, EventLinksRunUpTheRunningParentChain) {
  ASSERT_EQ(Dispatch(MessageScriptWriter_File(
                9, {Script(11, 0, 0, {WEntry(3, 2)}), Script(11, 0, 0, {WEntry(4, 2)}), Script(11, 0, 0, {WEntry(5, 2)})})),
            0u);
  // Firing key 0 runs only the first link: the second has another key, the third names no script,
  // and 77 is past the three loaded scripts.
  RecordingEntity* child = Linked(500, 501, {{0, 0}, {1, 2}, {0, kEventLinkNoScript}, {0, 77}});
  RecordingEntity* parent = Linked(501, 502, {{0, 1}});
  RecordingEntity* grand = Linked(502, kEntityGuidNone, {{0, 2}, {0, 0}});
  Entity_FireEventLinks(child, 0);
  EXPECT_EQ(recorder.Targets(), (std::vector<uint32_t>{500, 501, 502, 502}));
  EXPECT_EQ(recorder.sent[1].type, 4u) << "each runs its own links with its own GUID";

  recorder.sent.clear();
  // The grandparent is still running but is reached only through the parent, so it stays silent
  // too.
  parent->ownState = 3;  // frozen: the chain stops below it
  Entity_FireEventLinks(child, 0);
  EXPECT_EQ(recorder.Targets(), std::vector<uint32_t>{500});

  recorder.sent.clear();
  parent->ownState = 1;
  grand->RequestDestroy();  // pending: not found
  Entity_FireEventLinks(child, 0);
  EXPECT_EQ(recorder.Targets(), (std::vector<uint32_t>{500, 501}));

  recorder.sent.clear();
  // Only the child has a link with key 1; it leads to script 2, which sends type 5.
  Entity_FireEventLinks(child, 1);
  EXPECT_EQ(recorder.Targets(), std::vector<uint32_t>{500});
  EXPECT_EQ(recorder.sent[0].type, 5u);
}

TEST_F(MessageScriptsTest, AParentCycleEnds) {
  ASSERT_EQ(Dispatch(MessageScriptWriter_File(9, {Script(11, 0, 0, {WEntry(3, 2)})})), 0u);
  // 600, 601 and 602 form a ring. Firing at 600 visits each once and stops on coming back to it.
  Linked(600, 601, {{0, 0}});
  Linked(601, 602, {{0, 0}});
  Linked(602, 600, {{0, 0}});
  // The shortest cycle, an entity that is its own parent, runs its links once.
  RecordingEntity* self = Linked(603, 603, {{0, 0}});
  Entity_FireEventLinks(Entity_FindByGuid(600), 0);
  EXPECT_EQ(recorder.Targets(), (std::vector<uint32_t>{600, 601, 602}));
  recorder.sent.clear();
  Entity_FireEventLinks(self, 0);
  EXPECT_EQ(recorder.Targets(), std::vector<uint32_t>{603});
}
