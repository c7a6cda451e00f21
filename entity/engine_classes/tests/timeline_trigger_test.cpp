/*
 * Moves timelines through their keys by messages and frames and checks which key scripts run. A
 * step fires the enabled keys from the old time up to but not including the new one, then handles
 * the end, where the timeline stops or wraps around. Moving a key can fire it too, if it crosses
 * the current time. Scripts empties its list when read, so each check covers the steps since the
 * last read.
 */
#include "entity/engine_classes/logic/timeline_trigger.h"

#include "entity/engine_classes/tests/logic_test_support.h"
#include "tools/engine_class_writer.h"

namespace {
class TimelineTriggerTest : public LogicClassTest {
 protected:
  // Keys 1 at 0.0 (script 0), 2 at 0.5 (script 1), 3 at 1.0 (script 2).
  TimelineTrigger* Timeline(EntityGuid guid, uint32_t flags, float current = 0.0f) {
    EngineClassWriterTimelineTrigger w;
    w.flags = flags;
    w.currentTime = current;
    // A key is written as id, time, script and flags, with bit 0 of the flags enabling it. The
    // length is the latest key time, here 1.0.
    w.keys = {{1, 0.0f, 0, 1}, {2, 0.5f, 1, 1}, {3, 1.0f, 2, 1}};
    auto* t = Bare<TimelineTrigger>(guid);
    LoadWhole(t, EngineClassWriter_TimelineTrigger(w));
    return t;
  }
  static void Jump(Entity* e, uint16_t type, float v) { SendF(e, type, v); }
  static void Move(Entity* e, uint16_t type, uint32_t id, float v) {
    uint32_t bits;
    // The float travels as its raw bits in the second word, after the key id; a numeric conversion
    // would send 0 for 0.2.
    std::memcpy(&bits, &v, 4);
    SendWords(e, type, Words(id, bits));
  }
};
}  // namespace

TEST_F(TimelineTriggerTest, AdvancingFiresKeysInTheHalfOpenSpan) {
  struct Case {
    const char* what;
    float from;
    uint16_t type;
    float value;
    float after;
    std::vector<int> scripts;
  };
  // With a start of 0.2 and a new time of 0.5, key 2 at 0.5 is left for the next step. Starting at
  // 0.5 it fires, so a key on the border between two steps fires once and is not lost.
  const Case cases[] = {
      {"a key at the current time fires", 0.5f, 43, 0.7f, 0.7f, {1}},
      {"a key at the new time waits", 0.2f, 43, 0.5f, 0.5f, {}},
      {"132 adds to the time", 0.2f, 132, 0.4f, 0.6f, {1}},
      {"backwards fires nothing but is stored", 0.8f, 43, 0.1f, 0.1f, {}},
  };
  EntityGuid guid = 8600;
  for (const Case& c : cases) {
    TimelineTrigger* t = Timeline(guid, 0, c.from);
    Jump(t, c.type, c.value);
    EXPECT_FLOAT_EQ(t->currentTime, c.after) << c.what;
    EXPECT_EQ(Scripts(guid), c.scripts) << c.what;
    ++guid;
  }
  TimelineTrigger* paused = Timeline(guid, kTimelinePaused, 0.0f);
  Jump(paused, 43, 2.0f);
  EXPECT_TRUE(Scripts(guid).empty()) << "paused: the jump is stored, nothing fires";
  // The time is stored as given, even past the length of 1.0, as nothing is stepped while paused.
  EXPECT_FLOAT_EQ(paused->currentTime, 2.0f);
}

TEST_F(TimelineTriggerTest, TheEndDeactivatesOrLoops) {
  TimelineTrigger* once = Timeline(8610, 0, 0.9f);
  Jump(once, 43, 1.2f);
  EXPECT_EQ(Scripts(8610), std::vector<int>{2}) << "the last key fires in the step that passes the end";
  EXPECT_FALSE(EntityCore_IsRunning(once));
  Send(once, 14);
  EXPECT_TRUE(EntityCore_IsRunning(once));
  // Message 14 rewinds as well as activates; otherwise the timeline would start again at its end.
  EXPECT_EQ(once->currentTime, 0.0f);

  TimelineTrigger* loop = Timeline(8611, kTimelineLoop, 0.9f);
  Jump(loop, 43, 1.6f);
  // 1.6 is 0.6 past the end. The key at 1.0 fires first, then the wrapped part fires the keys at
  // 0.0 and 0.5.
  EXPECT_EQ(Scripts(8611), (std::vector<int>{2, 0, 1})) << "the end, then keys in [0, 0.6)";
  EXPECT_NEAR(loop->currentTime, 0.6f, 1e-5f);
  EXPECT_TRUE(EntityCore_IsRunning(loop));

  EngineClassWriterTimelineTrigger w;
  w.flags = kTimelineLoop;
  // A single key at 0 gives a length of 0, so each frame passes the end at once and wraps.
  w.keys = {{1, 0.0f, 3, 1}};
  auto* flat = Bare<TimelineTrigger>(8612);
  LoadWhole(flat, EngineClassWriter_TimelineTrigger(w));
  Frame(0.1f);
  EXPECT_EQ(Scripts(8612), std::vector<int>{3});
  EXPECT_EQ(flat->currentTime, 0.0f) << "length 0: back to 0";
  Frame(0.1f);
  EXPECT_EQ(Scripts(8612), std::vector<int>{3}) << "the key at 0 fires in the next step";
}

TEST_F(TimelineTriggerTest, MovingAKeyIntoThePastFiresItOnce) {
  TimelineTrigger* t = Timeline(8620, 0, 0.7f);
  // Key 3 goes from 1.0 to 0.2 while the time is 0.7. The step that would have fired it can no
  // longer come, so the move does.
  Move(t, 45, 3, 0.2f);
  EXPECT_EQ(Scripts(8620), std::vector<int>{2}) << "from the future into the past";
  Move(t, 45, 3, 0.1f);
  Move(t, 133, 2, -0.3f);
  EXPECT_TRUE(Scripts(8620).empty()) << "within the past";
  // 0.5 - 0.3 = 0.2. Key 2 is still at index 1 although key 3 now comes earlier, so moves do not
  // reorder the array.
  EXPECT_FLOAT_EQ(t->keys[1].time, 0.2f);
  // There is no key 99, so this must change nothing.
  Move(t, 45, 99, 0.0f);
  SendWords(t, 25, Word(1));
  EXPECT_EQ(t->keys[0].flags & 1u, 0u);
  // Out to 5.0 and back to 0.0 crosses the current time of 0.7 and would fire key 1 if it were
  // enabled.
  Move(t, 45, 1, 5.0f);
  Move(t, 45, 1, 0.0f);
  EXPECT_TRUE(Scripts(8620).empty()) << "a disabled key does not fire";
  // The keys are now at 0.0, 0.2 and 0.1, so the latest one is key 2.
  EXPECT_FLOAT_EQ(TimelineTrigger_Length(t), 0.2f) << "recomputed after the moves";
  const uint8_t three[3] = {1, 0, 0};
  Send(t, 45, three, 3);
  Send(t, 43, three, 3);
  EXPECT_FLOAT_EQ(t->currentTime, 0.7f) << "short payloads are dropped";
}

TEST_F(TimelineTriggerTest, VersionsAndTheirBlocks) {
  struct Case {
    uint32_t version;
    uint32_t flags;
    uint16_t script;
    uint32_t keys;
  };
  // Versions 0, 1, 1000 and 1001 are read, and 2 and 999 are refused. Version 0 yields no flags,
  // and only 1001 yields a script index.
  const Case cases[] = {{0, 0, 0xFFFF, 1}, {1, 1, 0xFFFF, 1}, {1000, 1, 0xFFFF, 1}, {1001, 1, 4, 1}, {2, 0, 0xFFFF, 0}, {999, 0, 0xFFFF, 0}};
  EntityGuid guid = 8630;
  for (const Case& c : cases) {
    EngineClassWriterTimelineTrigger w;
    w.version = c.version;
    w.flags = 1;
    w.keys = {{7, 0.5f, 4, 1}};
    const std::vector<uint8_t> body = EngineClassWriter_TimelineTrigger(w);
    auto* t = Bare<TimelineTrigger>(guid++);
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    t->Load(&s);
    EXPECT_EQ(t->keyCount, c.keys) << "version " << c.version;
    EXPECT_EQ(t->flags, c.flags) << "version " << c.version;
    // A refused body leaves no keys to look at and need not be read to its end, so the position is
    // checked for accepted versions only.
    if (c.keys) {
      EXPECT_EQ(s.position, body.size());
      EXPECT_EQ(t->keys[0].script, c.script) << "version " << c.version;
    }
  }
  TimelineTrigger* t = Timeline(guid, kTimelineLoop, 0.3f);
  auto* back = Bare<TimelineTrigger>(guid + 1);
  LoadWhole(back, Saved(t));
  EXPECT_EQ(back->keyCount, 3u);
  EXPECT_FLOAT_EQ(back->currentTime, 0.3f);
  EXPECT_EQ(back->flags, kTimelineLoop);
  EXPECT_EQ(back->keys[2].script, 2);
}
