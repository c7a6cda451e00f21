// The dialogue tables and the sound events without a device: variants,
// priorities, slots, replies and subtitles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/data/dialogue_tables.h"
#include "audio/device/wave_data.h"
#include "audio/events/dialogue_service.h"
#include "audio/events/sound_events.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "network/base/net_game.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/worker_queue.h"
#include "network/base/net_message.h"

namespace {
// Lines and sound events run here with no voice behind them, so they are judged by their slots,
// their handles and the replies they send. A line or event is loaded into the tables and
// triggered, and SoundEvent_Update moves it through its states. Replies leave as network messages,
// which the installed recorder unpacks into g_replies; tests read that list after an update. SetUp
// starts the network game and picks resource context 0, and TearDown stops playback before it
// clears the tables. The save tests add a round trip through bytes in memory.
struct Reply {
  uint32_t guid;
  uint32_t value;
  int32_t code;
};
std::vector<Reply> g_replies;

// Takes over reply messages of exactly 8 bytes, the value and then the code, and keeps them in
// order of arrival. Other messages are declined with false.
class ReplyRecorder : public NetDeliveryHooks {
 public:
  bool DeliverToEntity(NetMessage* m) override {
    if (m->type != kDialogueReplyMessage || m->payloadLength != 8) return false;
    Reply r{m->destination, 0, 0};
    std::memcpy(&r.value, m->payload, 4);
    std::memcpy(&r.code, static_cast<uint8_t*>(m->payload) + 4, 4);
    g_replies.push_back(r);
    return true;
  }
};
ReplyRecorder g_recorder;
bool NoHandler(NetMessage*) { return false; }

class SoundEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_replies.clear();
    ASSERT_TRUE(NetGame_Begin(&NoHandler));
    NetDeliveryHooks_Install(&g_recorder);
    // Records loaded from here on belong to context 0, bit 0 of their owner mask.
    ResourceRegistry_SetCurrentContext(0);
  }
  void TearDown() override {
    // Playing instances refer to events and lines, so they are stopped before the tables go.
    SoundEvent_StopAll();
    DialogueTables_Clear();
    ResourceRegistry_Clear(StreamDefs_Registry());
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
    NetDeliveryHooks_Install(nullptr);
    NetGame_End();
  }
  // Loads a line under the hash of its name and returns that hash. Its sound id is the default
  // one, the id under which AddDefaultType stores its settings. Without a subtitle, the record's
  // subtitle fields keep their initial values.
  static uint32_t AddLine(const char* name, const char16_t* subtitle = nullptr) {
    DialogueLineRecord r;
    r.nameHash = NameHash_Compute(name);
    r.soundId = DialogueDefaultId();
    std::u16string text = subtitle ? subtitle : u"";
    if (!text.empty()) {
      r.subtitle = new char16_t[text.size() + 1];
      // The copy includes the terminator but the length does not: "Hush" copies 5 units, 10 bytes,
      // and has length 4.
      std::memcpy(r.subtitle, text.c_str(), (text.size() + 1) * 2);
      r.subtitleLength = uint32_t(text.size());
    }
    EXPECT_TRUE(DialogueLine_AddRecord(r));
    return r.nameHash;
  }
  static void AddDefaultType(uint32_t flags = 0x39) {
    DialogueSettingsRecord t;
    t.nameHash = DialogueDefaultId();
    t.words[1] = 0x3F800000u;
    t.words[5] = flags;
    ASSERT_TRUE(DialogueLineType_AddRecord(t));
  }
  // An event of n variants (lines "name0".. loaded) with the mode,
  // priority and weights.
  static SoundEventDef* AddEvent(const char* name, uint32_t mode, uint32_t n, uint8_t priority = 100,
                                 std::vector<uint8_t> weights = {}) {
    DialogueEventRecord r;
    r.nameHash = NameHash_Compute(name);
    r.kind = mode;
    r.byte2 = priority;
    r.soundId = DialogueDefaultId();
    EXPECT_TRUE(DialogueEventLines_Alloc(&r, n));
    for (uint32_t i = 0; i < n; ++i) {
      // Line names are the event's name plus one digit, "guard0" and "guard1" for instance, so n
      // must stay at 10 or below.
      r.lines[i].lineId = AddLine((std::string(name) + char('0' + i)).c_str());
      // Variants beyond the end of the weights get weight 1.
      r.lines[i].byte = i < weights.size() ? weights[i] : 1;
    }
    EXPECT_TRUE(SoundEvent_AddRecord(r));
    // The caller gets the table's own event, not the local record, and so can change its times and
    // indices.
    return SoundEvent_Find(r.nameHash);
  }
  // Runs the frame step until nothing plays (at most `frames`).
  static void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) SoundEvent_Update();
  }
  static uint32_t Players() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < kDialoguePlayers; ++i) n += DialoguePlayer_Slot(i) ? 1 : 0;
    return n;
  }
};

// The second record has the same hash but mode 2 and no lines. Had it replaced the first, the mode
// would change.
TEST_F(SoundEventsTest, ASecondLoadOfARecordOnlyMarksItsContext) {
  SoundEventDef* first = AddEvent("guard", 1, 2);
  ResourceRegistry_SetCurrentContext(3);
  DialogueEventRecord again;
  again.nameHash = first->hash;
  again.kind = 2;
  EXPECT_TRUE(SoundEvent_AddRecord(again));
  EXPECT_EQ(SoundEvent_Find(first->hash), first);
  EXPECT_EQ(first->mode, 1u) << "the first record stays";
  // Contexts 0 and 3 give bits 1 and 8, together 9.
  EXPECT_EQ(ResourceRegistry_OwnerMask(SoundEvents_Registry(), first->hash), 0x9u);
  // Releasing the first context keeps what the second still holds; the
  // lines only the first loaded go.
  ResourceRegistry_ReleaseContext(SoundEvents_Registry(), 0);
  ResourceRegistry_ReleaseContext(DialogueLines_Registry(), 0);
  EXPECT_EQ(SoundEvent_Find(first->hash), first);
  EXPECT_EQ(DialogueLine_Find(NameHash_Compute("guard0")), nullptr);
  ResourceRegistry_ReleaseContext(SoundEvents_Registry(), 3);
  // The name is hashed afresh because the event behind first may be gone after the release.
  EXPECT_EQ(SoundEvent_Find(NameHash_Compute("guard")), nullptr);
}

TEST_F(SoundEventsTest, VariantsFollowTheirSelectionMode) {
  // A fixed seed makes the counts below the same on each run.
  Random g{0x12345678u, 0x9ABCDEF1u};
  SoundEventDef* inTurn = AddEvent("inturn", 1, 3);
  std::vector<int32_t> seen;
  for (int i = 0; i < 7; ++i) seen.push_back(SoundEvent_ChooseVariant(inTurn, &g));
  // Index 0 comes twice at the start; after that the turn goes round as 0, 1, 2.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 1, 2, 0, 1, 2}));
  SoundEventDef* all = AddEvent("all", 0, 3);
  EXPECT_EQ(SoundEvent_ChooseVariant(all, &g), 0);
  // An event without variants gives -1, so a caller has to check the result before using it as an
  // index.
  EXPECT_EQ(SoundEvent_ChooseVariant(AddEvent("none", 1, 0), &g), -1);
  // Weights 0, 3 and 1: never the first, the second three times as often.
  SoundEventDef* weighted = AddEvent("weighted", 2, 3, 100, {0, 3, 1});
  int counts[3] = {};
  for (int i = 0; i < 4000; ++i) counts[SoundEvent_PickNext(weighted, &g)]++;
  EXPECT_EQ(counts[0], 0);
  // Of 4000 picks about 3000 and 1000 are expected, a ratio of 3 with 0.4 to spare.
  EXPECT_NEAR(double(counts[1]) / counts[2], 3.0, 0.4);
  // When the weights add up to zero, the pick is even instead of failing.
  SoundEventDef* even = AddEvent("even", 2, 2, 100, {0, 0});
  int evenCounts[2] = {};
  for (int i = 0; i < 2000; ++i) evenCounts[SoundEvent_PickNext(even, &g)]++;
  EXPECT_NEAR(evenCounts[0], 1000, 120);
  // Shuffled: every variant once before any repeats.
  SoundEventDef* shuffled = AddEvent("shuffled", 3, 4);
  for (int round = 0; round < 3; ++round) {
    // Cleared for each round: four picks out of four variants with no repeat mean that each came
    // once.
    bool drawn[4] = {};
    for (int i = 0; i < 4; ++i) {
      const int32_t v = SoundEvent_PickNext(shuffled, &g);
      ASSERT_GE(v, 0);
      EXPECT_FALSE(drawn[v]) << "round " << round;
      drawn[v] = true;
    }
  }
}

TEST_F(SoundEventsTest, PrioritiesDecideWhoSpeaksForASpeaker) {
  AddDefaultType();
  SoundEventDef* low = AddEvent("low", 1, 1, 50);
  SoundEventDef* high = AddEvent("high", 1, 1, 80);
  // The same rules are checked for a real speaker and for events that name none.
  for (uint32_t speaker : {uint32_t(6000), kSpeakerNone}) {
    SCOPED_TRACE(speaker);
    int32_t a = -1, b = -1, c = -1;
    SoundEvent_Trigger(high, 0, speaker, nullptr, &a);
    ASSERT_GE(a, 50);
    SoundEvent_Trigger(low, 0, speaker, nullptr, &b);
    EXPECT_EQ(b, -1) << "a lower priority is refused";
    EXPECT_TRUE(SoundEvent_IsPlaying(a));
    // Zeroing the last trigger time keeps the time since that trigger out of the decision, which
    // leaves priority alone to settle it.
    high->lastTriggerTime = 0.0f;
    SoundEvent_Trigger(high, 0, speaker, nullptr, &c);
    EXPECT_GE(c, 50) << "an equal priority interrupts";
    EXPECT_EQ(SoundEventInstance_Slot(1), nullptr) << "the first instance is gone";
    // The instance is stopped through its handle so that the next speaker starts with nothing
    // playing.
    SoundEventHandle_Stop(&c);
    low->lastTriggerTime = high->lastTriggerTime = 0.0f;
  }
}

TEST_F(SoundEventsTest, SlotsRunOutAndTheLineIsAnsweredCode3) {
  AddDefaultType();
  SoundEventDef* e = AddEvent("many", 1, 1);
  int32_t handles[5];
  for (uint32_t i = 0; i < 5; ++i) {
    e->lastTriggerTime = 0.0f;
    // Each event has its own speaker, so priorities do not interfere and the slots are what runs
    // out.
    SoundEvent_Trigger(e, 0, 7000 + i, nullptr, &handles[i]);
  }
  // A handle is 50 plus the slot number: four slots give 50 to 53, and 54 names no instance.
  EXPECT_EQ(handles[0], 50);
  EXPECT_EQ(handles[3], 53);
  EXPECT_EQ(SoundEvent_InstanceEvent(53), e->hash);
  EXPECT_EQ(SoundEvent_InstanceEvent(54), 0u);
  EXPECT_EQ(handles[4], -1) << "a fifth event has no slot";
  const DialogueLine* line = DialogueLine_Find(AddLine("spoken"));
  for (uint32_t i = 0; i < 7; ++i) Dialogue_PlayLine(line, line->id, 8000 + i, 9000 + i, i, 100, 0);
  EXPECT_EQ(Players(), kDialoguePlayers);
  EXPECT_EQ(DialoguePlayer_Slot(5)->id, 5);
  Dialogue_PlayLine(nullptr, 1, 8100, 9100, 41, 100, 0);
  // Both refusals are read after this update.
  SoundEvent_Update();
  ASSERT_EQ(g_replies.size(), 2u);
  EXPECT_EQ(g_replies[0].guid, 9006u);
  EXPECT_EQ(g_replies[0].value, 6u);
  EXPECT_EQ(g_replies[0].code, kDialogueNotPlayed);
  EXPECT_EQ(g_replies[1].code, kDialogueNotPlayed) << "a line not loaded";
}

TEST_F(SoundEventsTest, ASilentLineRunsThroughItsStatesAndAnswersEnded) {
  AddDefaultType();
  const DialogueLine* line = DialogueLine_Find(AddLine("quiet", u"Hush"));
  Dialogue_PlayLine(line, line->id, 6100, 9200, 4, 100, 0);
  // Players have ids from 0 and event handles start at 50, so one call can ask about either.
  EXPECT_TRUE(SoundEvent_IsPlaying(0));
  EXPECT_TRUE(SoundEvent_SpeakerPlaying(6100));
  // A higher line for the same speaker interrupts it (code 1) ...
  Dialogue_PlayLine(line, line->id, 6100, 9201, 5, 100, 0);
  // Eight updates are enough to take a silent line through its states to the end.
  RunFrames(8);
  EXPECT_EQ(Players(), 0u);
  ASSERT_EQ(g_replies.size(), 2u);
  EXPECT_EQ(g_replies[0].guid, 9200u);
  EXPECT_EQ(g_replies[0].code, kDialogueInterrupted);
  // ... which, without a voice, ends at once with no subtitle.
  EXPECT_EQ(g_replies[1].guid, 9201u);
  EXPECT_EQ(g_replies[1].value, 5u);
  EXPECT_EQ(g_replies[1].code, kDialogueEnded);
  EXPECT_EQ(SoundSubtitle_Text()[0], 0);
  // A lower priority than the speaker's line is refused (code 2).
  Dialogue_PlayLine(line, line->id, 6101, 9202, 0, 90, 0);
  Dialogue_PlayLine(line, line->id, 6101, 9203, 0, 10, 0);
  SoundEvent_Update();
  ASSERT_EQ(g_replies.size(), 3u);
  EXPECT_EQ(g_replies[2].guid, 9203u);
  EXPECT_EQ(g_replies[2].code, kDialogueRefused);
}

TEST_F(SoundEventsTest, SubtitlePartsFollowTheDurationAndLongTextsAreCut) {
  const DialogueLine* two = DialogueLine_Find(AddLine("parts", u"a|b"));
  SoundSubtitle_Show(two, 4.0f, false);
  const struct {
    float step;
    const char16_t* part;
  } frames[] = {{0.5f, u"a"}, {0.8f, u"a"}, {0.1f, u"b"}, {1.4f, u"b"}, {1.3f, u""}};
  for (const auto& f : frames) {
    SoundSubtitle_DrawStep(f.step);
    EXPECT_EQ(std::u16string(SoundSubtitle_DrawnPart()), f.part);
  }
  EXPECT_EQ(std::u16string(SoundSubtitle_Text()), u"a|b") << "the text stays until cleared";
  // A from-length subtitle ends with its time; the minimum is 2.5 s.
  SoundSubtitle_Show(two, 1.0f, true);
  SoundSubtitle_DrawStep(0.5f);
  EXPECT_EQ(std::u16string(SoundSubtitle_DrawnPart()), u"a");
  // This brings the total to 2.6 s, past the minimum of 2.5 although 1.0 was asked for. Unlike the
  // subtitle above, this one clears its text as well.
  SoundSubtitle_DrawStep(2.1f);
  EXPECT_EQ(SoundSubtitle_Text()[0], 0);
  const std::u16string longText(600, u'x');
  SoundSubtitle_Show(DialogueLine_Find(AddLine("long", longText.c_str())), 3.0f, false);
  // The stored text is cut at 511 characters and a drawn part at 255, so a long text without a "|"
  // loses more on screen than in the store.
  EXPECT_EQ(std::u16string(SoundSubtitle_Text()).size(), 511u);
  SoundSubtitle_DrawStep(0.1f);
  EXPECT_EQ(std::u16string(SoundSubtitle_DrawnPart()).size(), 255u);
}

TEST_F(SoundEventsTest, MessagesPlayAndStopLines) {
  AddDefaultType();
  const uint32_t id = AddLine("messaged");
  uint8_t play[20] = {};
  // The line id comes first and the speaker second; the message handler reads them from the raw
  // bytes.
  const uint32_t words[5] = {id, 6200, 100, 0, 12};
  std::memcpy(play, words, sizeof words);
  SoundEvent_HandleMessage(209, play, 20, 9300);
  ASSERT_EQ(Players(), 1u);
  EXPECT_EQ(DialoguePlayer_Slot(0)->speaker, 6200u);
  // Four bytes are enough to stop a line: the message carries just its id.
  SoundEvent_HandleMessage(210, play, 4, 9300);
  EXPECT_EQ(Players(), 0u);
  const uint32_t missing = NameHash_Compute("never loaded");
  SoundEvent_HandleMessage(209, reinterpret_cast<const uint8_t*>(&missing), 4, 9301);  // short: nothing
  uint8_t unknown[20] = {};
  std::memcpy(unknown, &missing, 4);
  SoundEvent_HandleMessage(209, unknown, 20, 9302);
  SoundEvent_HandleMessage(74, unknown, 4, 9303);  // ignored
  SoundEvent_Update();
  ASSERT_EQ(g_replies.size(), 2u);
  EXPECT_EQ(g_replies[0].code, kDialogueEnded);
  // As the second reply is for 9302, neither the short message from 9301 nor the ignored one from
  // 9303 was answered.
  EXPECT_EQ(g_replies[1].guid, 9302u);
  EXPECT_EQ(g_replies[1].code, kDialogueNotPlayed);
  // This message holds the line id alone, and its sender, 6300, becomes the speaker.
  SoundEvent_HandleMessage(75, play, 4, 6300);
  ASSERT_EQ(Players(), 1u);
  EXPECT_EQ(DialoguePlayer_Slot(0)->speaker, 6300u);
}
}  // namespace

namespace {
// Carries players and instances through bytes in memory. The bytes hold no counts, so the test has
// to tell Restore how many of each to read.
class DialogueSaveTest : public SoundEventsTest {
 protected:
  // Writes the saved players then the saved instances, as the save does.
  static std::vector<uint8_t> Save() {
    MemoryStream* ms = MemoryStream_Create(4096);
    {
      MemoryStreamWriter w(ms);
      // Players are written before instances, and Restore has to read them in that order.
      for (bool instance : {false, true})
        for (uint32_t i = 0; i < (instance ? kSoundEventInstances : kDialoguePlayers); ++i)
          if (DialogueSaved_Active(instance, i)) DialogueSaved_Write(instance, i, &w);
    }
    std::vector<uint8_t> bytes(ms->Size());
    ms->BeginRead();
    ms->Read(bytes.data(), uint32_t(bytes.size()));
    MemoryStream_Destroy(ms);
    return bytes;
  }
  // Restores `players` players into slots players-1..0, then `instances`.
  static bool Restore(const std::vector<uint8_t>& bytes, uint32_t players, uint32_t instances) {
    // The extra 16 bytes keep the stream's size above zero even when there is nothing to restore.
    MemoryStream* ms = MemoryStream_Create(uint32_t(bytes.size()) + 16);
    if (!bytes.empty()) ms->Write(bytes.data(), uint32_t(bytes.size()));
    ms->BeginRead();
    bool ok = true;
    {
      MemoryStreamReader r(ms);
      // Slots fill from the highest down: with two players, slot 1 and then slot 0. The loop uses
      // k - 1, so the unsigned counter does not pass below zero, and it stops at the first record
      // that fails.
      for (uint32_t k = players; ok && k >= 1; --k) ok = DialogueSaved_Restore(false, k - 1, &r);
      for (uint32_t k = instances; ok && k >= 1; --k) ok = DialogueSaved_Restore(true, k - 1, &r);
    }
    MemoryStream_Destroy(ms);
    return ok;
  }
};
}  // namespace

TEST_F(DialogueSaveTest, SelfReleasingPlayersAndInstancesComeBackRestarting) {
  AddDefaultType();
  const DialogueLine* line = DialogueLine_Find(AddLine("saved"));
  Dialogue_PlayLine(line, line->id, 6400, 9400, 7, 120, 0);
  Dialogue_PlayLine(line, line->id, 6401, 9401, 8, 60, 0);
  SoundEventDef* e = AddEvent("kept", 1, 2);
  // Without a place to return the handle, the instance releases itself, and that kind is saved.
  SoundEvent_Trigger(e, 0, 6402, nullptr, nullptr);  // self-releasing
  int32_t held = -1;
  e->lastTriggerTime = 0.0f;
  SoundEvent_Trigger(e, 0, 6403, nullptr, &held);  // held: not saved
  ASSERT_GE(held, 50);
  const Vec3 at{1.0f, 2.0f, 3.0f};
  // Id 0 is the first player, speaker 6400, whose position is checked after the restore.
  SoundEvent_SetPosition(0, at);
  const std::vector<uint8_t> bytes = Save();
  SoundEvent_StopAll();
  // Drops any replies from before the restore, so the count at the end covers the restored lines.
  g_replies.clear();
  ASSERT_TRUE(Restore(bytes, 2, 1));
  // The first record read lands in the last slot.
  const DialoguePlayer* first = DialoguePlayer_Slot(1);
  const DialoguePlayer* second = DialoguePlayer_Slot(0);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->speaker, 6400u);
  EXPECT_EQ(first->replyGuid, 9400u);
  EXPECT_EQ(first->replyValue, 7u);
  EXPECT_EQ(first->priority, 120u);
  EXPECT_TRUE(first->hasPosition);
  EXPECT_FLOAT_EQ(first->position.z, 3.0f);
  EXPECT_EQ(first->state, kPlayerRestored);
  EXPECT_EQ(second->speaker, 6401u);
  const SoundEventInstance* in = SoundEventInstance_Slot(0);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->eventId, e->hash);
  EXPECT_EQ(in->speaker, 6402u);
  EXPECT_TRUE(in->selfReleasing);
  ASSERT_NE(in->player, nullptr);
  EXPECT_EQ(in->player->state, kPlayerRestored);
  EXPECT_EQ(SoundEventInstance_Slot(1), nullptr) << "the held instance is not saved";
  RunFrames(8);
  EXPECT_EQ(Players(), 0u) << "restored lines play through again";
  // The two replies come from the two players; the restored event's line adds none.
  ASSERT_EQ(g_replies.size(), 2u);
}

TEST_F(DialogueSaveTest, BrokenRecordsAreRefused) {
  AddDefaultType();
  const DialogueLine* line = DialogueLine_Find(AddLine("broken"));
  Dialogue_PlayLine(line, line->id, 6500, 9500, 1, 100, 0);
  SoundEvent_Trigger(AddEvent("broken event", 1, 1), 0, 6501, nullptr, nullptr);
  const std::vector<uint8_t> bytes = Save();
  SoundEvent_StopAll();
  // The missing bytes belong to the instance, the last record, so the player before it can still
  // be read. That is why everything is stopped again before the next case.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
  EXPECT_FALSE(Restore(cut, 1, 1)) << "a short record";
  SoundEvent_StopAll();
  std::vector<uint8_t> badId = bytes;
  // 200 lies far beyond the player slots, and the refused record must leave its slot empty.
  badId[4] = 200;  // the player's id
  EXPECT_FALSE(Restore(badId, 1, 0));
  EXPECT_EQ(DialoguePlayer_Slot(0), nullptr);
  // An instance whose speaker map claims more pairs than the bytes hold.
  std::vector<uint8_t> instance(bytes.begin() + 43, bytes.end());  // past the 43-byte player
  // An instance record starts with 5 bytes, then its own 43-byte player and 16 more, which puts
  // the map flag at offset 64.
  const size_t mapFlag = 4 + 1 + 43 + 16;
  ASSERT_LT(mapFlag, instance.size());
  instance[mapFlag] = 1;
  // Read low byte first, the second word is 65535 pairs, far more than the bytes that follow can
  // hold.
  instance.insert(instance.begin() + long(mapFlag) + 1, {0, 0, 0, 0, 0xFF, 0xFF, 0, 0});
  EXPECT_FALSE(Restore(instance, 0, 1));
  EXPECT_EQ(SoundEventInstance_Slot(0), nullptr);
}

TEST_F(SoundEventsTest, StreamDefinitionsKeepTheirFirstPathAndOffset) {
  ASSERT_TRUE(StreamDef_FindOrCreate("music/theme", "Sounds\\StreamingSounds.ovx", 4096, true));
  ResourceRegistry_SetCurrentContext(2);
  ASSERT_TRUE(StreamDef_FindOrCreate("music/theme", "elsewhere.ovx", 8, false));
  const StreamDef* s = StreamDef_Find(NameHash_Compute("music/theme"));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->path, "Sounds\\StreamingSounds.ovx");
  EXPECT_EQ(s->offset, 4096u);
  EXPECT_TRUE(s->loop);
  // Contexts 0 and 2 give bits 1 and 4, together 5. The second load added its context and nothing
  // else.
  EXPECT_EQ(ResourceRegistry_OwnerMask(StreamDefs_Registry(), NameHash_Compute("music/theme")), 0x5u);
}

TEST_F(SoundEventsTest, PreloadsNeedAFreeDynamicBufferSlot) {
  // Two variants whose lines are preloaded from a sound file.
  DialogueSettingsFlagsRecord storage;
  storage.nameHash = DialogueDefaultId();
  storage.second = true;
  ASSERT_TRUE(DialogueStorage_AddRecord(storage));
  SoundEventDef* e = AddEvent("preloaded", 1, 2);
  bool there = false;
  WaveData* waves[2];
  for (uint32_t i = 0; i < 2; ++i) {
    DialogueLine* line = DialogueLine_Find(e->variants[i].lineId);
    // Each line gets a wave of its own, so the user counts below show which variant was preloaded.
    line->streamId = NameHash_Compute(("preloaded wave " + std::to_string(i)).c_str());
    waves[i] = WaveData_FindOrCreateHash(line->streamId, &there);
    ASSERT_NE(waves[i], nullptr);
    // A wave with a file name still has its data in the file; clearing the name further down makes
    // it count as resident.
    waves[i]->fileNameHash = SoundFileNames_Add("Sounds\\missing.ovx");
  }
  WorkerQueue* q = WorkerQueue_Named(kWorkerQueueDynamicAudio);
  // Counts the slots taken from the queue so that exactly as many can be given back.
  uint32_t taken = 0;
  while (Semaphore_TryWait(&q->freeSlots)) ++taken;
  // Not ready (no data): the first trigger has nothing to play.
  EXPECT_EQ(SoundEvent_ChooseVariant(e), -1);
  e->lastIndex = 0;  // as if variant 0 had played
  e->nextIndex = 1;
  // The name is released through its hash, so this must come before the hash is cleared.
  SoundFileNames_Release(waves[1]->fileNameHash);
  waves[1]->fileNameHash = 0;  // resident: ready
  EXPECT_EQ(SoundEvent_ChooseVariant(e), 1);
  EXPECT_EQ(waves[0]->userCount, 0u) << "a full queue preloads nothing";
  for (uint32_t i = 0; i < taken; ++i) Semaphore_Signal(&q->freeSlots);
  e->nextIndex = 1;
  e->lastIndex = 1;
  SoundEvent_ChooseVariant(e);  // picks 0 next and preloads it
  EXPECT_EQ(e->nextIndex, 0);
  EXPECT_EQ(waves[0]->userCount, 1u);
  // Waits for the worker to finish with the wave before the job flag is read and the preload
  // dropped.
  WorkerQueue_WaitIdle(q);
  EXPECT_FALSE(waves[0]->jobPending.load());
  // Dropping the preload gives back its use of the wave and forgets the variant picked ahead.
  SoundEvent_DropPreload(e);
  EXPECT_EQ(waves[0]->userCount, 0u);
  EXPECT_EQ(e->nextIndex, -1);
  // TearDown does not clear the wave table, so the test does it itself.
  WaveData_ClearTable();
}
