/*
 * Checks both halves of a look-at test: the runtime object that samples the camera and reports a
 * changed looker count in message 173, and the entity that sums those reports and triggers. The
 * first fixture installs a fake camera, builds runtime objects from written state messages and
 * evaluates them directly or through frames. The second sends hand-made reports to an entity, so
 * the two halves are not run against each other. Both read the results from the shared recorder,
 * which must be cleared after setup and before the step being measured.
 */
#include <cstdint>
#include <cmath>
#include <cstring>

#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/logic/look_at_runtime.h"
#include "entity/engine_classes/logic/look_at_trigger.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/players/player_entity.h"
#include "network/base/net_game.h"
#include "tools/objective_writer.h"

namespace {
// One camera at the origin looking along +z; projection to [0, 1] with the
// depth as z (negative behind).
class FakeViews : public LookAtViewService {
 public:
  bool ViewCamera(LookAtCamera* out) override {
    out->position = Vec3{0, 0, 0};
    out->rotation = Matrix3_Identity();
    out->fov = fov;
    return true;
  }
  // Succeeds even for a point behind the camera, so a caller has to look at the sign of z. A point
  // at (4, 0, 5) lands at x = 0.5 + 0.5 * 4 / 5 = 0.9 and y = 0.5.
  bool ProjectToScreen(Vec3* p) override {
    if (p->z <= 0.0f) {
      p->z = -1.0f;
      return true;
    }
    *p = Vec3{0.5f + 0.5f * p->x / p->z, 0.5f + 0.5f * p->y / p->z, p->z};
    return true;
  }
  float fov = 0.0f;
};

class LookAtPlayer : public PlayerEntityBase {
 public:
  // EntityCore is a virtual base, so this most derived class has to construct it itself.
  explicit LookAtPlayer(EntityGuid guid) : EntityCore(), PlayerEntityBase(32778, guid) {}
};

bool RefuseView0(uint32_t view) { return view != 0; }

class LookAtTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    // The expression reduces to atan2(9, 16), about 0.512. The zoom row multiplies this value.
    views_.fov = 1.0f / (2.0f * (1.0f / (2.0f * std::atan2(9.0f, 16.0f))));  // the reference: scale 1
    LookAtViews_Install(&views_);
    made_.push_back(new LookAtPlayer(1000));
  }
  void TearDown() override {
    // Both installs are global while views_ is a member of the fixture, so the pointer must be
    // gone before the fixture is destroyed.
    LookAtViews_Install(nullptr);
    LookAtViewHook_Install(nullptr);
    EngineClassTest::TearDown();
  }
  // Builds a runtime object as an arriving 153 would. With payload false the message carries a
  // null pointer and length 0, which is a different case from a payload that is too short.
  LookAtTriggerRuntime* Make(const LookAtStateWriter& s, bool payload = true) {
    std::vector<uint8_t> bytes = LookAtTriggerWriter_State(s);
    NetMessage m{};
    m.type = 153;
    // The GUID grows with the number of objects made, so the rows of a loop get distinct ones.
    m.target = 9100 + uint32_t(made_.size());
    m.payload = payload ? bytes.data() : nullptr;
    m.payloadLength = payload ? uint16_t(bytes.size()) : 0;
    m.sender = kNetMachineLocal;
    RuntimeObject* o = LookAtTriggerRuntime_Create(&m);
    made_.push_back(o);
    return static_cast<LookAtTriggerRuntime*>(o);
  }
  // The {old, new} of the 173 reports since the last call.
  std::vector<std::pair<int32_t, int32_t>> Reports() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.type == 173 && s.payload.size() == 8) {
        int32_t r[2];
        std::memcpy(r, s.payload.data(), 8);
        out.push_back({r[0], r[1]});
      }
    // Drops messages of every type, not only the 173s just collected.
    recorder.sent.clear();
    return out;
  }
  static LookAtStateWriter Screen(float x, float y, float z) {
    LookAtStateWriter s;
    s.maxDistance = 100.0f;
    s.flags = kLookAtScreenTest;
    s.point[0] = x, s.point[1] = y, s.point[2] = z;
    return s;
  }
  FakeViews views_;
};

TEST_F(LookAtTest, ScreenConeInvertAndZoom) {
  using Reports_t = std::vector<std::pair<int32_t, int32_t>>;
  struct Row {
    const char* what;
    LookAtStateWriter state;
    float fov;  // 0: the reference
    Reports_t reports;
  };
  LookAtStateWriter ahead = Screen(0, 0, 5);
  LookAtStateWriter behind = Screen(0, 0, -5);
  LookAtStateWriter centred = Screen(0, 0, 5);
  centred.centre = 0.5f;
  LookAtStateWriter margin = Screen(4, 0, 5);  // at 0.9 across
  margin.margin = 0.5f;
  LookAtStateWriter cone = Screen(0, 0, 5);
  // Without the screen flag the same two fields bound the view cone instead of the screen area,
  // here from 0.9 to 1.0.
  cone.flags = 0;
  cone.margin = 0.9f, cone.centre = 1.0f;
  LookAtStateWriter away = cone;
  away.point[2] = -5.0f;
  away.flags = kLookAtInvert;
  LookAtStateWriter far = Screen(0, 0, 15);
  far.maxDistance = 10.0f;
  LookAtStateWriter zoomed = far;
  // The point is 15 away with a range of 10, so the plain state fails. This copy adds the flag and
  // its row halves the field of view, which together bring the point into range.
  zoomed.flags |= kLookAtZoomScales;
  LookAtStateWriter facing = cone;
  facing.facing = 0.5f;
  facing.facingDirection[2] = 1.0f;  // faces away from the camera
  const std::vector<Row> rows = {
      {"straight ahead, centre size 0", ahead, 0, {{0, 1}}},
      {"behind the camera", behind, 0, {}},
      {"inside the centre square", centred, 0, {}},
      {"outside the margin", margin, 0, {}},
      {"inside the cone", cone, 0, {{0, 1}}},
      {"looking away, inverted", away, 0, {{0, 1}}},
      {"past the range", far, 0, {}},
      {"zoomed in with bit 3", zoomed, 0.5f, {{0, 1}}},
      {"the point faces away", facing, 0, {}},
  };
  // Kept aside because the loop overwrites views_.fov for each row.
  const float reference = views_.fov;
  for (const Row& r : rows) {
    views_.fov = r.fov == 0.0f ? reference : reference * r.fov;
    LookAtTriggerRuntime* o = Make(r.state);
    // Cleared after creation, so that only what the evaluation sends is compared.
    recorder.sent.clear();
    LookAtTriggerRuntime_Evaluate(o);
    EXPECT_EQ(Reports(), r.reports) << r.what;
  }
}

TEST_F(LookAtTest, ViewHookRefusingView0CountsNobody) {
  // The same point is reported as {0, 1} without the hook. Here the count stays 0, and an
  // unchanged count sends no report.
  LookAtViewHook_Install(&RefuseView0);
  LookAtTriggerRuntime* o = Make(Screen(0, 0, 5));
  recorder.sent.clear();
  LookAtTriggerRuntime_Evaluate(o);
  EXPECT_EQ(o->count, 0);
  EXPECT_TRUE(Reports().empty());
}

// Without a payload the state counts as received with the defaults; a cut
// one is dropped whole and the object asks for it once a second, naming the
// local player as the one to answer.
TEST_F(LookAtTest, StateArrivalAndRequests) {
  LookAtTriggerRuntime* bare = Make(LookAtStateWriter{}, false);
  EXPECT_TRUE(bare->flags & kLookAtStateReceived);
  EXPECT_FLOAT_EQ(bare->maxDistance, 0.0f);
  EXPECT_LT(bare->timer, 0.2f);

  std::vector<uint8_t> cut = LookAtTriggerWriter_State(Screen(0, 0, 5));
  // The trigger sends a state of 56 bytes, so 40 ends in the middle of it.
  cut.resize(40);
  NetMessage m{};
  m.type = 153;
  m.target = 9200;
  m.payload = cut.data();
  m.payloadLength = 40;
  m.sender = kNetMachineLocal;
  auto* o = static_cast<LookAtTriggerRuntime*>(LookAtTriggerRuntime_Create(&m));
  made_.push_back(o);
  EXPECT_FALSE(o->flags & kLookAtStateReceived);
  EXPECT_FLOAT_EQ(o->maxDistance, 0.0f);
  recorder.sent.clear();
  // 25 frames of 0.1 make 2.5 seconds. The spare half second keeps the expected two requests clear
  // of rounding in the summed frame times.
  for (int i = 0; i < 25; ++i) Frame(0.1f);
  uint32_t requests = 0;
  for (const ScriptTestSent& s : recorder.sent)
    if (s.type == 156) {
      ++requests;
      EXPECT_EQ(s.target, NetGame_LocalPlayerId()) << "the answer goes to this machine's player";
      EXPECT_EQ(s.destination, 9200u);
    }
  EXPECT_EQ(requests, 2u) << "once a second";
}

class LookAtTriggerTest : public EngineClassTest {
 protected:
  LookAtTrigger* MakeTrigger(EntityGuid guid) {
    auto* t = new LookAtTrigger(guid);
    LinkKeys(t);
    made_.push_back(t);
    return t;
  }
  // The entity adds the difference to - from to its total, so {0, 1} adds one looker and {1, 0}
  // takes one away.
  static void Report(LookAtTrigger* t, int32_t from, int32_t to) {
    const int32_t r[2] = {from, to};
    Send(t, 173, r, 8);
  }
};

// Hold time 0 fires at the first sample with enough lookers; a report is
// summed even while the entity is not running; fewer lookers untrigger.
TEST_F(LookAtTriggerTest, FiresOnTheFirstSampleAndSumsReports) {
  LookAtTrigger* t = MakeTrigger(9300);
  EntityCore_SetActive(t, false);
  Report(t, 0, 1);
  EXPECT_EQ(t->lookersTotal, 1) << "summed while not running";
  // Hostile reports saturate the sum instead of overflowing it.
  Report(t, INT32_MIN, INT32_MAX);
  // The difference is 4294967295, which does not fit in an int32_t, so the total stops at
  // 2147483647.
  EXPECT_EQ(t->lookersTotal, INT32_MAX);
  // The first of these takes 2147483647 down by 4294967295 to exactly INT32_MIN. Only the second
  // would pass the lower limit and needs the clamp.
  Report(t, INT32_MAX, INT32_MIN);
  Report(t, INT32_MAX, INT32_MIN);
  EXPECT_EQ(t->lookersTotal, INT32_MIN);
  // The clamped reports lost the real count, so one looker is put back by hand.
  t->lookersTotal = 1;
  EntityCore_SetActive(t, true);
  // The result is discarded on purpose: events from the activation must not show up in the check
  // below.
  Keys(9300);
  // Less than one frame is left, so the next frame of 0.1 reaches a sample.
  t->sampleTimer = 0.05f;
  Frame(0.1f);
  EXPECT_EQ(Keys(9300), (std::vector<uint16_t>{2}));
  EXPECT_TRUE(t->IsTriggered());
  Report(t, 1, 0);
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_EQ(Keys(9300), (std::vector<uint16_t>{4}));
}

// Flags bit 5 asks the runtime objects to invert; mode 2 sends no state.
TEST_F(LookAtTriggerTest, StateMessageBitsAndModes) {
  LookAtTrigger* t = MakeTrigger(9400);
  t->flags = kLookAtTriggerScreen | kLookAtTriggerNotLooking | kLookAtTriggerZoom;
  t->screenMargin = 0.25f;
  recorder.sent.clear();
  ASSERT_TRUE(LookAtTrigger_SendState(t, kEngineClassEveryPlayer, true));
  ASSERT_EQ(recorder.sent.size(), 1u);
  const std::vector<uint8_t>& p = recorder.sent[0].payload;
  ASSERT_EQ(p.size(), 56u);
  uint32_t bits = 0;
  float margin = 0.0f;
  // The flags are the last word of the 56 bytes, and the margin is the third float, at offset 8.
  std::memcpy(&bits, p.data() + 52, 4);
  std::memcpy(&margin, p.data() + 8, 4);
  EXPECT_EQ(bits, kLookAtScreenTest | kLookAtInvert | kLookAtZoomScales);
  EXPECT_FLOAT_EQ(margin, 0.25f) << "the screen margin replaces the low view bound";

  LookAtTrigger* quiet = MakeTrigger(9401);
  quiet->playerMode = 2;
  recorder.sent.clear();
  EntityCore_SetActive(quiet, false);
  EntityCore_SetActive(quiet, true);
  for (const ScriptTestSent& s : recorder.sent)
    EXPECT_TRUE(s.type != 153 && s.type != 2) << "mode 2 makes and removes no runtime object";
  LookAtTrigger* odd = MakeTrigger(9402);
  odd->playerMode = 3;
  // Stopped before the recorder is cleared, so the recording holds exactly one start and one stop.
  EntityCore_SetActive(odd, false);
  recorder.sent.clear();
  EntityCore_SetActive(odd, true);
  EntityCore_SetActive(odd, false);
  std::vector<uint16_t> types;
  for (const ScriptTestSent& s : recorder.sent)
    if (s.type == 153 || s.type == 2) types.push_back(s.type);
  EXPECT_EQ(types, (std::vector<uint16_t>{153, 2})) << "an odd mode makes and removes them";
}

// Save writes reversed pairs in order; Load takes what it is given.
TEST_F(LookAtTriggerTest, SaveSwapsReversedPairs) {
  LookAtTrigger* t = MakeTrigger(9500);
  t->maxDistance = 2.0f;
  t->minDistance = 8.0f;
  t->viewLow = 0.9f;
  t->viewHigh = 0.5f;
  t->holdTime = 1.5f;
  LookAtTrigger* back = MakeTrigger(9501);
  LoadBody(back, Saved(t));
  EXPECT_FLOAT_EQ(back->maxDistance, 8.0f);
  EXPECT_FLOAT_EQ(back->minDistance, 2.0f);
  EXPECT_FLOAT_EQ(back->viewLow, 0.5f);
  EXPECT_FLOAT_EQ(back->viewHigh, 0.9f);
  EXPECT_FLOAT_EQ(back->holdTime, 1.5f);
  // This body comes straight from the writer and never passes through Save, so its reversed pair
  // reaches Load as it is.
  LookAtTriggerWriterBody reversed;
  reversed.maxDistance = 1.0f;
  reversed.minDistance = 3.0f;
  LoadBody(back, LookAtTriggerWriter_Body(reversed));
  EXPECT_FLOAT_EQ(back->maxDistance, 1.0f) << "loading does not validate";
  EXPECT_EQ(back->flags, 12u);
}
}  // namespace
