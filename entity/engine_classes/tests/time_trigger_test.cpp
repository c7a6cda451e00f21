/*
 * Drives time triggers with frames and messages and checks the remaining time together with the
 * keys they send. A loaded or hand-set timer counts down while it runs, sends key 2 when the time
 * is up, and then either starts its next period or stops. Frame without an argument advances 0.1
 * s, which the expected times rely on. Keys empties its list when read, so each check covers what
 * was sent since the last one.
 */
#include "animation/services/camera_service.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/streams/variant.h"
#include "tools/engine_class_writer.h"

namespace {
class CutsceneCameras : public CameraService {
 public:
  bool Cutscene_Playing() override { return playing; }
  bool playing = false;
};

class TimeTriggerTest : public EngineClassTest {
 protected:
  void TearDown() override {
    // The service a test installed is a local of that test and is gone by now, so the pointer must
    // be dropped before the base tears down.
    CameraService_Install(nullptr);
    EngineClassTest::TearDown();
  }
  TimeTrigger* Timer(EntityGuid guid, float duration, uint32_t flags, bool active = true) {
    TimeTrigger* t = Make<TimeTrigger>(guid);
    t->duration = t->remaining = duration;
    t->flags = flags;
    t->ownState = active ? 1 : 0;
    t->InitialiseState();
    // Drops the keys sent by the initial state, so a test starts from an empty list.
    Keys(guid);
    return t;
  }
  static bool Triggered(TimeTrigger* t) {
    VariantPtr value{};
    EXPECT_TRUE(t->GetProperty(kPolledTriggerPropTriggered, &value, nullptr));
    const VariantBool* b = Variant_Cast<VariantBool>(value.value);
    // The answer is copied out before the release, because b points into the value being released.
    // A property of another type reads as false.
    const bool answer = b && b->payload;
    VariantPtr_Release(&value);
    return answer;
  }
};
}  // namespace

TEST_F(TimeTriggerTest, ALoopingTimerFiresOncePerPeriodAndKeepsTheOvershoot) {
  TimeTrigger* t = Timer(8000, 0.25f, kTimeTriggerLoop);
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_TRUE(Keys(8000).empty());
  Frame(0.1f);
  EXPECT_EQ(Keys(8000), std::vector<uint16_t>{2});
  // 0.25 - 0.3 leaves -0.05, and adding one period gives 0.2.
  EXPECT_NEAR(t->remaining, 0.2f, 1e-5f) << "0.05 s of overshoot carried into the next period";

  TimeTrigger* fast = Timer(8001, 0.03f, kTimeTriggerLoop);
  Frame(0.2f);
  EXPECT_EQ(Keys(8001), std::vector<uint16_t>{2}) << "a frame longer than the period fires once, not a burst";
  EXPECT_GT(fast->remaining, 0.0f);
  // The 0.2 s frame is over six periods long. The remaining time must still land above 0 and
  // within one period.
  EXPECT_LE(fast->remaining, 0.03f);

  Timer(8002, 0.0f, kTimeTriggerLoop);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(Keys(8002), (std::vector<uint16_t>{2, 2, 2})) << "duration 0 fires every frame";
  EXPECT_TRUE(EntityCore_IsRunning(t));
}

TEST_F(TimeTriggerTest, AOneShotTimerStopsAndReadsTriggeredUntilReset) {
  // Two frames are needed: 0.15 becomes 0.05 after the first and passes 0 in the second.
  TimeTrigger* t = Timer(8100, 0.15f, 0);
  Frame();
  EXPECT_FALSE(Triggered(t));
  Frame();
  EXPECT_EQ(Keys(8100), (std::vector<uint16_t>{1, 2})) << "becomes inactive, then fires";
  EXPECT_FALSE(EntityCore_IsRunning(t));
  EXPECT_TRUE(Triggered(t));
  // Stopping also refills the time, so the remaining time cannot tell that the timer has fired.
  EXPECT_FLOAT_EQ(t->remaining, 0.15f);
  Frame();
  EXPECT_TRUE(Keys(8100).empty());
  EXPECT_TRUE(Triggered(t)) << "stays triggered while stopped";

  EXPECT_TRUE(Send(t, 14)) << "Reset re-activates";
  EXPECT_TRUE(EntityCore_IsRunning(t));
  EXPECT_FALSE(Triggered(t));
  EXPECT_EQ(Keys(8100), std::vector<uint16_t>{0});
}

TEST_F(TimeTriggerTest, ValueMessagesWhileStoppedAndTheirLimits) {
  TimeTrigger* t = Timer(8200, 4.0f, 0, false);
  t->remaining = 3.0f;  // one second has passed
  struct Case {
    uint16_t type;
    float value;
    float wantDuration;
    float wantRemaining;
  };
  // The rows run in order on one timer, each starting from the result of the one before. Message
  // 43 sets the elapsed time, 44 the duration, 87 adds to the remaining time and 113 adds to the
  // duration.
  const Case cases[] = {
      {43, 1.5f, 4.0f, 2.5f},    // 1.5 s have passed
      {44, 6.0f, 6.0f, 4.5f},    // new duration, the elapsed 1.5 s kept
      {87, -10.0f, 6.0f, 0.0f},  // never below 0
      {87, 2.0f, 6.0f, 2.0f},
      {113, -9.0f, 0.0f, -4.0f},  // duration at least 0, the elapsed 4 s kept
      {113, 5.0f, 5.0f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SendF(t, c.type, c.value)) << c.type;
    EXPECT_FLOAT_EQ(t->duration, c.wantDuration) << c.type << " " << c.value;
    EXPECT_FLOAT_EQ(t->remaining, c.wantRemaining) << c.type << " " << c.value;
  }
  // The float would change every field if it were read, but just 3 of its 4 bytes are sent.
  const float shortPayload[1] = {100.0f};
  for (uint16_t type : {43, 44, 87, 113}) {
    EXPECT_TRUE(Send(t, type, shortPayload, 3)) << type;
    EXPECT_TRUE(Send(t, type)) << type;
  }
  EXPECT_FLOAT_EQ(t->duration, 5.0f) << "a value message shorter than 4 bytes is dropped whole";
  EXPECT_FLOAT_EQ(t->remaining, 1.0f);
  EXPECT_FALSE(EntityCore_IsRunning(t)) << "none of them activates";

  // Activation resets to the full duration, here 0: the first poll fires.
  SendF(t, 113, -9.0f);
  EXPECT_TRUE(Send(t, 3));
  EXPECT_FLOAT_EQ(t->remaining, 0.0f);
  // Drops the key of the activation, so that just the stop and the shot are compared.
  Keys(8200);
  Frame();
  EXPECT_EQ(Keys(8200), (std::vector<uint16_t>{1, 2}));
}

TEST_F(TimeTriggerTest, PauseAndCutscenesHoldTheCount) {
  CutsceneCameras cameras;
  CameraService_Install(&cameras);
  TimeTrigger* held = Timer(8300, 1.0f, kTimeTriggerLoop | kTimeTriggerHoldInCutscenes);
  TimeTrigger* plain = Timer(8301, 1.0f, kTimeTriggerLoop);
  cameras.playing = true;
  Frame();
  EXPECT_FLOAT_EQ(held->remaining, 1.0f) << "bit 1: no count while a cutscene plays";
  EXPECT_FLOAT_EQ(plain->remaining, 0.9f);
  cameras.playing = false;
  Frame();
  EXPECT_FLOAT_EQ(held->remaining, 0.9f);

  EXPECT_TRUE(Send(plain, 46));
  Frame();
  // Two earlier frames took plain from 1.0 to 0.8, as the cutscene held only the other timer.
  EXPECT_FLOAT_EQ(plain->remaining, 0.8f) << "paused: the remaining time holds";
  // The time is already up, so the pause alone keeps it from firing, and the first frame after
  // message 47 fires.
  plain->remaining = 0.0f;
  Frame();
  EXPECT_TRUE(Keys(8301).empty()) << "a paused timer does not fire";
  EXPECT_TRUE(Send(plain, 47));
  Frame();
  EXPECT_EQ(Keys(8301), std::vector<uint16_t>{2});
}

TEST_F(TimeTriggerTest, ANewerVersionKeepsTheDefaults) {
  EngineClassWriterTimeTrigger w;
  w.version = 5;
  w.duration = 9.0f;
  TimeTrigger* t = Make<TimeTrigger>(EntityGuid(8400));
  LoadBody(t, EngineClassWriter_TimeTrigger(w));
  // The 9.0 in the body must not arrive: the version is not accepted and the duration stays at 0.
  EXPECT_FLOAT_EQ(t->duration, 0.0f);
  EXPECT_TRUE(t->IsA(kTimeTriggerClassId));
  TimeTrigger sub(8401, 36);
  EXPECT_TRUE(sub.IsA(kTimeTriggerClassId)) << "a subclass of another id still counts as a time trigger";
  EXPECT_TRUE(sub.IsA(36));
}
