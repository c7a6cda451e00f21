/*
 * Checks the objective objects that are built from network messages: their ordered list, console
 * queries, change hook, timer value and marker selection. The writer tools produce a payload, a
 * NetMessage points at it, and then a Create function makes an object from it or HandleMessage
 * applies it to an existing one. The hook and console callbacks are plain functions, so they reach
 * the running test through file-level pointers that SetUp sets and TearDown clears. Hooks, text
 * tables and the current resource context are global and are put back, or one test would affect
 * the next.
 */
#include <string>

#include "app/console.h"
#include "app/console_registry.h"
#include "entity/engine_classes/objectives/objective.h"
#include "entity/engine_classes/objectives/objective_marker.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/volumes/volume.h"
#include "foundation/containers/resource_registry.h"
#include "resources/text/text_table.h"
#include "tools/chunk_builder.h"
#include "tools/objective_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
std::vector<std::string>* g_lines = nullptr;
// Keeps the low byte of each UTF-16 unit, which is enough for the ASCII text compared here. Lines
// that arrive while g_lines is null are dropped.
void CaptureLine(const char16_t* line, void*) {
  std::string s;
  for (const char16_t* p = line; *p; ++p) s += char(*p);
  if (g_lines) g_lines->push_back(s);
}

// New comes before old in both pairs: {0, 1, 1, 3, 0} reads as kind 0, state still 1, value raised
// from 0 to 3.
struct HookCall {
  uint32_t kind, newState, oldState, newValue, oldValue;
  bool operator==(const HookCall&) const = default;
};
std::vector<HookCall>* g_changes = nullptr;
void RecordChange(ObjectiveRuntime*, uint32_t kind, uint32_t ns, uint32_t os, uint32_t nv, uint32_t ov) {
  if (g_changes) g_changes->push_back({kind, ns, os, nv, ov});
}
Vec3 g_reference{0, 0, 0};
bool ReferencePoint(Vec3* out) {
  *out = g_reference;
  return true;
}

class ObjectiveRuntimeTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    g_changes = &changes_;
    g_lines = &lines_;
  }
  void TearDown() override {
    // An empty hook set replaces whatever the test installed, so later tests do not call
    // RecordChange or ReferencePoint.
    ObjectiveRuntimeHooks_Install(ObjectiveHooks{});
    g_changes = nullptr;
    g_lines = nullptr;
    EngineClassTest::TearDown();
    // Read after the base TearDown, because the objects in made_ are expected to be gone, and so
    // off the list, by then.
    EXPECT_EQ(ObjectiveList_Count(), 0u) << "the list empties with its objects";
  }
  // Writes s as a message 153 payload and creates the object from it. The payload is a local
  // vector, so the message is usable only until this returns; the object itself is kept in made_.
  ObjectiveRuntime* Announce(EntityGuid guid, const ObjectiveWriterState& s) {
    std::vector<uint8_t> payload = ObjectiveWriter_State(s);
    NetMessage m = Message(153, payload);
    m.target = guid;
    RuntimeObject* o = ObjectiveRuntime_Create(&m);
    EXPECT_NE(o, nullptr);
    made_.push_back(o);
    return static_cast<ObjectiveRuntime*>(static_cast<PlacedObject*>(o));
  }
  ObjectiveRuntime* Numbered(EntityGuid guid, uint32_t number, bool hidden = false) {
    ObjectiveWriterState s;
    s.number = number;
    s.hidden = hidden;
    return Announce(guid, s);
  }
  // The message points into payload instead of copying it: the caller must keep the vector alive
  // and not resize it, and a byte changed later is seen by the next HandleMessage. The length is
  // narrowed to 16 bits.
  static NetMessage Message(uint16_t type, std::vector<uint8_t>& payload) {
    NetMessage m{};
    m.type = type;
    m.payload = payload.empty() ? nullptr : payload.data();
    m.payloadLength = uint16_t(payload.size());
    m.sender = kNetMachineLocal;
    return m;
  }
  static std::vector<EntityGuid> Listed() {
    std::vector<EntityGuid> out;
    for (uint32_t i = 0; i < ObjectiveList_Count(); ++i) out.push_back(ObjectiveList_At(i)->guid);
    return out;
  }
  // Runs a console line as a program caller: its result and printed lines.
  bool Run(const char16_t* line) {
    lines_.clear();
    // Starts at 0 so that a line which never writes a result counts as failed.
    uint8_t result = 0;
    Console_Execute(line, 0, 0, &result, &CaptureLine, kConsoleSourceProgram, nullptr);
    return result != 0;
  }
  std::vector<HookCall> changes_;
  std::vector<std::string> lines_;
};

// Equal numbers: the later first; renumbering moves; hidden is never listed.
TEST_F(ObjectiveRuntimeTest, ListKeepsNumberOrder) {
  Numbered(8001, 2);
  Numbered(8002, 1);
  Numbered(8003, 2);
  Numbered(8004, 0, true);
  // 8002 leads with number 1. 8001 and 8003 share number 2, and 8003 came later, so it stands
  // before 8001. 8004 would lead with number 0 but is hidden.
  EXPECT_EQ(Listed(), (std::vector<EntityGuid>{8002, 8003, 8001}));
  ObjectiveRuntime* moved = ObjectiveRuntime_FindByGuid(8002);
  ASSERT_NE(moved, nullptr);
  // Going from 1 to 5 takes 8002 from the front to behind both objectives numbered 2.
  ObjectiveRuntime_SetNumber(moved, 5);
  EXPECT_EQ(Listed(), (std::vector<EntityGuid>{8003, 8001, 8002}));
  ObjectiveRuntime_SetNumber(ObjectiveRuntime_FindByGuid(8004), 9);
  EXPECT_EQ(Listed().size(), 3u) << "a hidden objective is not listed when renumbered";
  // Disabling updates also takes the objective off the list; enabling them puts it back at the
  // place its number gives it.
  moved->DisableUpdates();
  EXPECT_EQ(Listed(), (std::vector<EntityGuid>{8003, 8001}));
  moved->EnableUpdates();
  moved->EnableUpdates();
  EXPECT_EQ(Listed(), (std::vector<EntityGuid>{8003, 8001, 8002})) << "listed once however often enabled";
}

// The nine queries against the landed console.
TEST_F(ObjectiveRuntimeTest, ConsoleQueriesAnswerByPosition) {
  ObjectiveConsole_Register();
  ResourceRegistry_SetCurrentContext(1);
  ASSERT_TRUE(TextTables_InstallHandlers());
  ChunkBuilder b;
  b.FileHeader();
  TableChunkWriter_TextTable(b, 1, 0x3FA06E5Au, {{77, u"Find the radio"}});
  b.EndMarker();
  const std::vector<uint8_t> file = b.Take();
  MemReadStream s(file.data(), uint32_t(file.size()));
  // The file header is consumed first, since dispatch begins at a chunk; the loop then runs until
  // Chunk_Dispatch returns false.
  ChunkReader_ReadFileHeader(&s);
  while (Chunk_Dispatch(&s, -1)) {
  }
  // A target above 0 adds the counter to the text, so current 2 and target 5 give "Find the radio
  // (2 / 5)".
  ObjectiveWriterState first;
  first.textKey = 77;
  first.current = 2;
  first.target = 5;
  first.number = 3;
  Announce(8101, first);
  // Same text key, but with target 0 the counter part disappears. State 4 is the one IsSkipped
  // answers 1 for.
  ObjectiveWriterState second = first;
  second.number = 4;
  second.target = 0;
  second.state = 4;
  Announce(8102, second);
  // Key 78 is not in the table, which holds 77 alone: GetText still succeeds and prints an empty
  // line.
  ObjectiveWriterState missing;
  missing.textKey = 78;
  missing.number = 5;
  Announce(8103, missing);

  struct Row {
    const char16_t* line;
    bool result;
    std::vector<std::string> printed;
  };
  // Numbers 3, 4 and 5 put the objectives at positions 0, 1 and 2, so -1 and 3 are out of range
  // and fail. A query without a position succeeds but yields no answer.
  const std::vector<Row> rows = {
      {u"Objective.GetNumber 0", true, {"3"}},
      {u"Objective.GetText 0", true, {"Find the radio (2 / 5)"}},
      {u"Objective.GetText 1", true, {"Find the radio"}},
      {u"Objective.GetText 2", true, {""}},
      {u"Objective.PrintCurrentValue 0", true, {"2"}},
      {u"Objective.PrintTargetValue 0", true, {"5"}},
      {u"Objective.IsPending 0", true, {"0"}},
      {u"Objective.IsReady 0", true, {"1"}},
      {u"Objective.IsComplete 0", true, {"0"}},
      {u"Objective.IsFailed 0", true, {"0"}},
      {u"Objective.IsSkipped 1", true, {"1"}},
      {u"Objective.IsReady", true, {}},
      {u"Objective.IsReady -1", false, {}},
      {u"Objective.IsReady 3", false, {}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Run(r.line), r.result) << std::string(r.line, r.line + std::char_traits<char16_t>::length(r.line));
    std::vector<std::string> printed;
    // Lines that begin with "Objective." are left out, so that just the answers are compared.
    for (const std::string& l : lines_)
      if (l.rfind("Objective.", 0) != 0) printed.push_back(l);
    EXPECT_EQ(printed, r.printed) << std::string(r.line, r.line + std::char_traits<char16_t>::length(r.line));
  }
  TextTableRegistry_Clear();
  ResourceRegistry_SetCurrentContext(kNoResourceContext);
  ChunkDispatcher_Reset();
}

// 152 updates state, counter and timer; the change hook sees announced
// changes only; a short update changes nothing.
TEST_F(ObjectiveRuntimeTest, UpdatesReachTheHooks) {
  ObjectiveHooks hooks;
  hooks.change = &RecordChange;
  // Installed before the objective is made, because creation itself reports a change: kind 1, with
  // equal old and new values.
  ObjectiveRuntimeHooks_Install(hooks);
  ObjectiveRuntime* o = Numbered(8201, 0);
  EXPECT_EQ(changes_, (std::vector<HookCall>{{1, 1, 1, 0, 0}})) << "announced";
  changes_.clear();
  // In order: state 1, counter 3, timer shown, then the three timer floats, of which the second is
  // the rate and the last the limit.
  std::vector<uint8_t> update = ObjectiveWriter_Update(1, 3, 1, 40.0f, 1.0f, 30.0f);
  NetMessage m = Message(152, update);
  o->HandleMessage(&m);
  EXPECT_EQ(o->current, 3u);
  EXPECT_TRUE(o->timerShown);
  EXPECT_FLOAT_EQ(o->limit, 30.0f);
  EXPECT_EQ(changes_, (std::vector<HookCall>{{0, 1, 1, 3, 0}}));
  changes_.clear();
  o->HandleMessage(&m);
  EXPECT_TRUE(changes_.empty()) << "nothing changed";
  // One byte less than the 24 of a whole update. The message still points at update, so state 2
  // would show up in o if the length were not checked.
  m.payloadLength = 23;
  update[0] = 2;
  o->HandleMessage(&m);
  EXPECT_EQ(o->state, 1u) << "a short update is dropped";
  std::vector<uint8_t> cut(20, 0);
  NetMessage c = Message(153, cut);
  o->HandleMessage(&c);
  EXPECT_EQ(o->current, 3u) << "a cut state is dropped";
}

// Frozen (rate 0) and counting-up timer values.
TEST_F(ObjectiveRuntimeTest, TimerValueFrozenAndCountingUp) {
  ObjectiveRuntime* o = Numbered(8301, 0);
  // With rate 0, end holds the remaining time itself. Counting up shows limit minus remaining: 10
  // - 4 = 6, 10 - 12 = -2 raised to 0, and 10 + 3 = 13 lowered to 10.
  o->limit = 10.0f;
  o->rate = 0.0f;
  o->end = 4.0f;
  EXPECT_FLOAT_EQ(ObjectiveRuntime_GetTimerValue(o), 4.0f);
  o->countsUp = true;
  EXPECT_FLOAT_EQ(ObjectiveRuntime_GetTimerValue(o), 6.0f);
  o->end = 12.0f;
  EXPECT_FLOAT_EQ(ObjectiveRuntime_GetTimerValue(o), 0.0f) << "never below 0";
  o->end = -3.0f;
  EXPECT_FLOAT_EQ(ObjectiveRuntime_GetTimerValue(o), 10.0f) << "never above the limit";
  o->countsUp = false;
  o->rate = 2.0f;
  // With a rate other than 0, end is a clock time and the distance to it is scaled by the rate:
  // 1.5 s at rate 2 gives 3.
  o->end = GameClock_Time() + 1.5f;
  EXPECT_FLOAT_EQ(ObjectiveRuntime_GetTimerValue(o), 3.0f);
}

class MarkerVolumes {
 public:
  // A volume of one shape, spanning lo to hi on all three axes.
  static VolumeRecord Box(float lo, float hi) {
    VolumeRecord v;
    VolumeShapeRecord box;
    box.fields = {lo, hi, lo, hi, lo, hi};
    v.shapes = {box};
    return v;
  }
};

// The reference point inside two marker areas selects the farther marker;
// a marker made without a volume is never selected.
TEST_F(ObjectiveRuntimeTest, FartherOfTwoMarkersIsShown) {
  auto marker = [&](EntityGuid guid, float x, const VolumeRecord* volume) {
    const float p[3] = {x, 0, 0};
    std::vector<uint8_t> payload = ObjectiveMarkerWriter_State(p, 999, 0, volume);
    NetMessage m = Message(153, payload);
    m.target = guid;
    RuntimeObject* r = ObjectiveMarkerRuntime_Create(&m);
    made_.push_back(r);
    return r;
  };
  const VolumeRecord area = MarkerVolumes::Box(-10, 10);
  // Seen from the origin the markers lie 2, 6 and 9 away. The one at 9 would win on distance, but
  // it has no volume that could contain the reference point.
  marker(8401, 2.0f, &area);
  marker(8402, 6.0f, &area);
  marker(8403, 9.0f, nullptr);
  ObjectiveWriterState s;
  s.markers = {8401, 8402, 8403};
  s.area = 1;
  ObjectiveRuntime* o = Announce(8400, s);
  ObjectiveRuntime_Update(o);
  EXPECT_EQ(o->selectedMarker, kEntityGuidNone) << "no reference-point hook";
  ObjectiveHooks hooks;
  hooks.referencePoint = &ReferencePoint;
  ObjectiveRuntimeHooks_Install(hooks);
  g_reference = Vec3{0, 0, 0};
  ObjectiveRuntime_Update(o);
  EXPECT_EQ(o->selectedMarker, 8402u);
  // x = 20 is outside the -10 to 10 areas, so the earlier choice of 8402 is cleared and not kept.
  g_reference = Vec3{20, 0, 0};
  ObjectiveRuntime_Update(o);
  EXPECT_EQ(o->selectedMarker, kEntityGuidNone) << "outside every area";
}

// A version-1 marker has a volume only with a shape; 149 naming nothing
// is still cloned to the runtime objects, which keep their target; a state
// without a volume keeps the one read earlier.
TEST_F(ObjectiveRuntimeTest, MarkerVersionsRetargetAndKeptVolume) {
  // Makes marker 8500 without a shape and 8501 with one; the second is the host marker used below.
  for (uint32_t shapes : {0u, 1u}) {
    ObjectiveMarkerWriterBody body;
    body.version = 1;
    if (shapes) body.volume = MarkerVolumes::Box(-1, 1);
    auto* m = new ObjectiveMarker(8500 + shapes);
    made_.push_back(m);
    LoadBody(m, ObjectiveMarkerWriter_Body(body));
    EXPECT_EQ(m->hasVolume, shapes == 1);
  }
  ObjectiveMarker* host = ObjectiveMarker_FindByGuid(8501);
  ASSERT_NE(host, nullptr);
  // Emptied so that the single message expected below is the one sent on because of 149.
  recorder.sent.clear();
  const uint32_t nobody = 4242;
  EXPECT_TRUE(Send(host, 149, &nobody, 4));
  EXPECT_EQ(host->target, kEntityGuidNone);
  ASSERT_EQ(recorder.sent.size(), 1u);
  EXPECT_EQ(recorder.sent[0].type, 149);
  EXPECT_EQ(recorder.sent[0].target, 8501u);

  const float p[3] = {1, 2, 3};
  const VolumeRecord area = MarkerVolumes::Box(-1, 1);
  std::vector<uint8_t> withVolume = ObjectiveMarkerWriter_State(p, 999, 0, &area);
  NetMessage m = Message(153, withVolume);
  m.target = 8501;
  auto* r = static_cast<ObjectiveMarkerRuntime*>(static_cast<PlacedObject*>(ObjectiveMarkerRuntime_Create(&m)));
  made_.push_back(r);
  // The payload recorded from the host marker is replayed into the runtime object, so both ends of
  // the message are tested with the same bytes.
  std::vector<uint8_t> retarget(recorder.sent[0].payload);
  NetMessage again = Message(149, retarget);
  r->HandleMessage(&again);
  EXPECT_EQ(r->target, kEntityGuidNone) << "no such object: the old target stays";
  // Data 7 differs from the 0 sent before, which proves that this state was applied and the volume
  // was kept rather than the whole message dropped.
  std::vector<uint8_t> plain = ObjectiveMarkerWriter_State(p, 999, 7, nullptr);
  NetMessage without = Message(153, plain);
  r->HandleMessage(&without);
  EXPECT_EQ(r->data, 7u);
  ASSERT_NE(r->volume, nullptr);
  EXPECT_EQ(r->volume->shapeCount, 1u) << "the earlier volume stays";
  EXPECT_FALSE(r->runtimeFlags & kRuntimeInUpdateSet) << "no target, no update";
}
}  // namespace
