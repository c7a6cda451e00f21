// Input contexts over the devices: binding types as tables of cases, arming,
// bad data, the context stack and the registry, the stream form, and a whole
// run from injected input to action values through the engine's stages.
#include "app/input/input_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/engine.h"
#include "app/input/input_install.h"
#include "app/tests/input_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/stage_list.h"

namespace {
// Fixture for context tests. Contexts built with Make are kept in made_ until tear-down, so a test
// may release, pop or abandon one without freeing it itself.
class InputContextTest : public InputFixture {
 protected:
  void TearDown() override {
    // The contexts go before the base fixture's tear-down, so they are destroyed while what that
    // fixture set up is still there.
    for (InputContext* c : made_) InputContext_Destroy(c);
    InputFixture::TearDown();
  }
  // The slot picks the device the context reads: 0 is keyboard and mouse, 1 is the pad with
  // platform index 0. Valid actions run from 0 to actions - 1.
  InputContext* Make(uint32_t slot, uint32_t actions) {
    InputContext* c = InputContext_Create(slot);
    InputContext_AllocActions(c, actions);
    made_.push_back(c);
    return c;
  }
  // Sets just the fields named here and leaves thresholds and activation level at the
  // description's defaults. The caller passes the result to InputContext_AddBinding, which takes
  // ownership.
  static InputBinding* Button(uint32_t control, uint32_t hold, float weight = 1.0f, bool keep = false) {
    InputBindingDesc d;
    d.type = kBindingButton;
    d.control = control;
    d.holdType = hold;
    d.weight = weight;
    d.keepWhileInactive = keep;
    return InputBinding_Create(d);
  }
  std::vector<InputContext*> made_;
};

// A binding that records its destruction, or changes the registry while the
// registry is walked.
int g_destroyed = 0;
// The keys are requests to carry out during one evaluation. A result of -1 means the call was not
// made, 0 that it was refused and 1 that it was accepted, so a test can tell a refusal from an
// evaluation that never ran.
class ProbeBinding : public InputBinding {
 public:
  ~ProbeBinding() override { ++g_destroyed; }
  void Reset() override {}
  void Evaluate(bool, float* out) override {
    if (registerKey) registerResult = InputContext_Register(registerKey, registerContext) ? 1 : 0;
    if (unregisterKey) unregisterResult = InputContext_Unregister(unregisterKey) ? 1 : 0;
    // Clearing both keys makes the requests one-shot; a later evaluation of the same probe leaves
    // the registry alone.
    registerKey = unregisterKey = 0;
    // The probe arms itself, since it has no control whose release could do it.
    flags |= kBindingArmed;
    *out = 0.25f;
  }
  uint32_t GetType() const override { return 99; }
  uint32_t registerKey = 0, unregisterKey = 0;
  InputContext* registerContext = nullptr;
  int registerResult = -1, unregisterResult = -1;
};
}  // namespace

// Pushes on one action are not added up: the largest positive and the largest negative weight are
// found separately and then combined. So 0.5 with 0.75 gives 0.75, not 1.25, -0.5 with -0.25 gives
// -0.5, and 1 with -1 gives 0.
TEST_F(InputContextTest, StrongestPushPerDirectionWinsAndOppositesCancel) {
  struct Case {
    float weightA, weightB;
    bool holdA, holdB;
    float value;
  } cases[] = {
      {1.0f, 1.0f, true, true, 1.0f},   {1.0f, -1.0f, true, true, 0.0f}, {1.0f, -1.0f, false, true, -1.0f},
      {0.5f, 1.0f, true, false, 0.5f},  {0.5f, 0.75f, true, true, 0.75f}, {-0.5f, -0.25f, true, true, -0.5f},
  };
  for (const Case& c : cases) {
    InputContext* ctx = Make(0, 2);
    InputContext_AddBinding(ctx, 1, Button('A', kHoldLevel, c.weightA));
    InputContext_AddBinding(ctx, 1, Button('B', kHoldLevel, c.weightB));
    ctx->scales[1] = 1.0f;
    InputContext_Push(ctx);
    Frame();  // arms while nothing is held
    Key('A', c.holdA);
    Key('B', c.holdB);
    Frame();
    EXPECT_FLOAT_EQ(ctx->values[1], c.value) << c.weightA << " " << c.weightB;
    // Action 0 has no binding and must stay 0, which shows that the pushes on action 1 do not
    // spill over.
    EXPECT_EQ(ctx->values[0], 0.0f);
    // Both keys go up and a frame passes before the pop. Otherwise the next case's context would
    // be pushed with keys held, and its bindings would not arm in the empty frame.
    Key('A', false);
    Key('B', false);
    Frame();
    InputContext_Pop(ctx);
  }
}

TEST_F(InputContextTest, HeldKeyCountsAfterActivationOnlyOnceReleasedUnlessKept) {
  for (bool keep : {false, true}) {
    InputContext* ctx = Make(0, 1);
    InputContext_AddBinding(ctx, 0, Button('K', kHoldLevel, 1.0f, keep));
    Key('K', true);
    // This frame lets the device register K as down before the push, so the context really meets a
    // key that is already held.
    Frame();
    InputContext_Push(ctx);  // becomes active while K is held
    Frame();
    if (keep) {
      // Armed at once; the first evaluation uses the value last read (0
      // since the push reset it), the next reads the key.
      EXPECT_EQ(ctx->values[0], 0.0f);
      Frame();
      EXPECT_EQ(ctx->values[0], 1.0f) << "bit 1 counts without a release";
    } else {
      EXPECT_EQ(ctx->values[0], 0.0f) << "held on activation: not yet";
      Key('K', false);
      // The frame with K up is what arms the binding. Sending release and press without a frame
      // between them would not show the context a released key.
      Frame();
      Key('K', true);
      Frame();
      EXPECT_EQ(ctx->values[0], 1.0f) << "counts after one release";
    }
    Key('K', false);
    Frame();
    InputContext_Pop(ctx);
  }
}

// Each case fixes one trigger level and lists the values expected frame by frame. Full pull reads
// 255/255 = 1, which is past a maximum of 0.4 and so counts as released; 128/255 is about 0.5,
// under the activation level of 0.9.
TEST_F(InputContextTest, ButtonHoldTypesAndThresholds) {
  // Right trigger of pad 1 (threshold 0.118) at 255/255 and 128/255.
  struct Case {
    uint32_t hold;
    float min, max, activation;
    uint8_t trigger;
    std::vector<float> frames;  // values over three frames of the same trigger
  } cases[] = {
      {kHoldLevel, 0.0f, 0.0f, 0.0f, 255, {1.0f, 1.0f}},
      {kHoldPressed, 0.0f, 0.0f, 0.0f, 255, {1.0f, 0.0f}},
      {kHoldLevel, 0.0f, 0.4f, 0.0f, 255, {0.0f, 0.0f}},  // past the maximum: released
      {kHoldLevel, 0.0f, 0.0f, 0.9f, 128, {0.0f, 0.0f}},  // below the activation level
      {kHoldLevel, 0.5f, 0.5f, 0.0f, 255, {0.0f, 0.0f}},  // thresholds that meet: no range, no division
  };
  PlatPad_SetConnected(0, true);
  for (const Case& c : cases) {
    InputContext* ctx = Make(1, 1);
    InputBindingDesc d;
    d.type = kBindingButton;
    d.control = kPadRightTrigger;
    d.holdType = c.hold;
    d.minThreshold = c.min;
    d.maxThreshold = c.max;
    d.activationLevel = c.activation;
    InputContext_AddBinding(ctx, 0, InputBinding_Create(d));
    InputContext_Push(ctx);
    // The trigger is let go for one frame so that the new binding arms. The device change makes
    // the input layer look for pads again, as an unconnected pad is not polled until then.
    PlatPad_SetInput(0, PlatPadState{});
    PlatWindow_InjectDeviceChange();
    Frame();
    PlatPadState s{};
    s.rightTrigger = c.trigger;
    PlatPad_SetInput(0, s);
    // The pad state stays the same for all the frames of a case, so a pressed binding gives 1 and
    // then 0 while a level binding repeats its value.
    for (size_t f = 0; f < c.frames.size(); ++f) {
      Frame();
      EXPECT_FLOAT_EQ(ctx->values[0], c.frames[f]) << "hold " << c.hold << " max " << c.max << " frame " << f;
      // With both thresholds at 0.5 the range is 0, and scaling by it would give infinity or NaN;
      // this check catches that apart from the value.
      EXPECT_TRUE(std::isfinite(ctx->values[0]));
    }
    InputContext_Pop(ctx);
  }
}

// With frames of 0.1 s, down, up, down puts the second tap well inside the 1 s gap and the count
// reaches 2. Twelve more released frames pass the gap, so the next press starts a new count at 1
// and the value stays 0.
TEST_F(InputContextTest, TwoTapBindingFiresWithinTheGapAndRestartsPastIt) {
  for (bool late : {false, true}) {
    InputContext* ctx = Make(0, 1);
    // Built by hand because InputBinding_Create returns null for kBindingTap. The context owns it
    // once added, and t stays usable here because the context is still alive.
    TapBinding* t = new TapBinding();
    t->control = 'T';
    t->requiredTaps = 2;
    t->holdType = kHoldPressed;
    t->maxGap = 1.0f;
    InputContext_AddBinding(ctx, 0, t);
    InputContext_Push(ctx);
    Input_SetFrameTimeOverride(0.1f);
    std::vector<float> seen;
    auto frame = [&](bool down) {
      Key('T', down);
      Frame();
      seen.push_back(ctx->values[0]);
    };
    // No empty frame comes first, yet this press counts as a tap: the in-time case reaches 2 with
    // it.
    frame(true);
    frame(false);
    if (late)
      for (int i = 0; i < 12; ++i) frame(false);  // 1.2 s after the release
    frame(true);
    EXPECT_EQ(seen.back(), late ? 0.0f : 1.0f) << (late ? "late" : "in time");
    EXPECT_EQ(t->tapCount, late ? 1u : 2u);
    EXPECT_EQ(seen.front(), 0.0f) << "one tap is not enough";
    Key('T', false);
    Frame();
    InputContext_Pop(ctx);
  }
}

TEST_F(InputContextTest, ChargeHoldBindingReadsOneAfterHalfASecond) {
  // The hold binding lands on action 30, so the context needs at least 31 actions.
  InputContext* ctx = Make(0, 31);
  InputContext_AddHoldBinding(ctx, 'H');
  InputContext_Push(ctx);
  Input_SetFrameTimeOverride(0.2f);
  // An empty frame before the press, so the hold time starts from the frame in which H goes down.
  Frame();
  Key('H', true);
  Frame();  // 0.2
  EXPECT_EQ(ctx->values[30], 0.0f);
  Frame();  // 0.4
  EXPECT_EQ(ctx->values[30], 0.0f);
  Frame();  // 0.6
  EXPECT_EQ(ctx->values[30], 1.0f);
  Key('H', false);
  Frame();
  EXPECT_EQ(ctx->values[30], 0.0f);

  // A charge time of 0 is reached at once instead of dividing by zero; ramp
  // mode 1 rises with the time held.
  struct Case {
    float chargeTime;
    uint32_t ramp;
    float expected;
  } cases[] = {{0.0f, 1, 1.0f}, {1.0f, 1, 0.2f}, {1.0f, 3, 0.2f}, {1.0f, 2, 0.0f}};
  // The frame time is still 0.2 s, so one held frame against a charge time of 1 s gives 0.2 / 1 =
  // 0.2 in ramp modes 1 and 3. Mode 2 still reads 0 at that point, and a charge time of 0 reads 1.
  for (const Case& c : cases) {
    InputContext* cc = Make(0, 1);
    InputBindingDesc d;
    d.type = kBindingCharge;
    d.control = 'J';
    d.chargeTime = c.chargeTime;
    d.rampMode = c.ramp;
    InputContext_AddBinding(cc, 0, InputBinding_Create(d));
    InputContext_Push(cc);
    Frame();
    Key('J', true);
    Frame();
    EXPECT_FLOAT_EQ(cc->values[0], c.expected) << c.chargeTime << " ramp " << c.ramp;
    Key('J', false);
    Frame();
    InputContext_Pop(cc);
  }
}

// An axis value is its positive control minus its negative one. A stick fully left gives 0 - 1 =
// -1, with or without a positive control bound.
TEST_F(InputContextTest, AxisBindingsFromPadSticksAndKeys) {
  PlatPadState s = {};
  s.thumbLX = -32768;
  Pad(0, s);
  InputContext* pad = Make(1, 3);
  InputContext_AddAxis(pad, 0, kPadLeftRight, kPadLeftLeft, false, 1.0f);
  InputContext_AddAxis(pad, 1, kBindingNoControl, kPadLeftLeft, false, 1.0f);  // negative only
  InputContext_AddAxis(pad, 2, kPadLeftUp, kPadLeftDown, true, 1.0f);          // radial, partner x
  InputContext_Push(pad);
  Frame();
  EXPECT_FLOAT_EQ(pad->values[0], -1.0f);
  EXPECT_FLOAT_EQ(pad->values[1], -1.0f);
  EXPECT_FLOAT_EQ(pad->values[2], 0.0f) << "all of the push is on the partner axis";
  // Inside the stick's dead zone (0.24) nothing comes through.
  s.thumbLX = 6000;
  // 6000 / 32767 is about 0.18, which is below the dead zone.
  PlatPad_SetInput(0, s);
  Frame();
  EXPECT_EQ(pad->values[0], 0.0f);

  // Bad tuning data stays finite: a dead zone of 1, 0 to a negative power,
  // a curve the blueprint lacks.
  struct Case {
    float deadZone, exponent;
    uint32_t curveKey;
  } cases[] = {{1.0f, 1.0f, 0}, {2.5f, 1.0f, 0}, {0.0f, -2.0f, 0}, {0.0f, 1.0f, 0x1234}};
  // The stick is centred so that each case works on an input of 0, the value that turns a negative
  // exponent into a division by zero.
  s.thumbLX = 0;
  PlatPad_SetInput(0, s);
  for (const Case& c : cases) {
    InputContext* bad = Make(1, 1);
    InputBindingDesc d;
    d.type = kBindingAxis;
    d.control = kPadLeftRight;
    d.negativeControl = kPadLeftLeft;
    // For an axis the minimum threshold serves as the dead zone. At 1 nothing is left of the range
    // above it, so rescaling by 1 - deadZone would divide by zero.
    d.minThreshold = c.deadZone;
    d.exponent = c.exponent;
    d.curveKey = c.curveKey;
    d.curveDuration = 1.0f;
    InputContext_AddBinding(bad, 0, InputBinding_Create(d));
    InputContext_Push(bad);
    // Several frames run because a bad value kept from one frame to the next might not show in the
    // first.
    for (int i = 0; i < 3; ++i) {
      Frame();
      EXPECT_TRUE(std::isfinite(bad->values[0])) << c.deadZone << " " << c.exponent;
      EXPECT_EQ(bad->values[0], 0.0f);
    }
    InputContext_Pop(bad);
  }
}

// Smoothing covers a share of the remaining distance each frame, not a fixed step. The share is
// 0.1 / 0.4 = 0.25, so the value goes 0.25, then 0.25 + 0.25 x 0.75 = 0.4375, where a straight
// ramp would read 0.5.
TEST_F(InputContextTest, SmoothedAxisRisesOverTheRiseTime) {
  InputContext* ctx = Make(0, 1);
  InputBindingDesc d;
  d.type = kBindingAxis;
  d.control = 'L';
  d.riseTime = 0.4f;
  d.fallTime = 0.0f;
  InputContext_AddBinding(ctx, 0, InputBinding_Create(d));
  InputContext_Push(ctx);
  Input_SetFrameTimeOverride(0.1f);
  // The key goes down before the context's first frame and still counts, so an axis does not wait
  // for a release as a button does.
  Key('L', true);
  Frame();
  EXPECT_FLOAT_EQ(ctx->values[0], 0.25f);
  Frame();
  EXPECT_FLOAT_EQ(ctx->values[0], 0.4375f);
  Key('L', false);
  Frame();
  EXPECT_FLOAT_EQ(ctx->values[0], 0.0f) << "a fall time of 0 drops at once";
}

TEST_F(InputContextTest, ChordIsNonZeroOnlyWhileBothAreHeld) {
  InputContext* ctx = Make(0, 8);
  // The chord is put on action 7, hence the eight actions above.
  InputContext_AddChord(ctx, 0x11, 'C');
  InputContext_Push(ctx);
  Frame();
  Key('C', true);
  Frame();
  EXPECT_EQ(ctx->values[7], 0.0f);
  // The key sent is left Control, while the chord is bound to 0x11, the Control key of either
  // side, which the keyboard device sets as well.
  Key(0xA2, true);
  Frame();
  EXPECT_EQ(ctx->values[7], 1.0f);
  EXPECT_EQ(InputContext_GetControl(ctx, ctx->bindings[7]), 0x11u) << "a combination answers its first binding";
}

// The child reads slot 0 and its parent slot 1, and both feed the child's values by action index.
TEST_F(InputContextTest, ParentBindingsCountForTheSameActions) {
  InputContext* child = Make(0, 2);
  InputContext* parent = InputContext_Create(1);
  InputContext_AllocActions(parent, 1);  // fewer actions: nothing for action 1
  child->parent = parent;
  InputContext_AddButton(child, 0, 'P', kHoldLevel);
  InputContext_AddButton(parent, 0, kPadA, kHoldLevel);
  InputContext_AddButton(child, 1, 'Q', kHoldLevel);
  PlatPadState a{};
  a.buttons = kPlatPadA;
  Pad(0, a);
  InputContext_Push(child);
  EXPECT_TRUE(parent->active) << "activation follows the parent chain";
  Frame();
  // A is already held when the context is pushed, so it must be seen released for a frame and
  // pressed again before it counts.
  PlatPad_SetInput(0, PlatPadState{});
  Frame();
  PlatPad_SetInput(0, a);
  Frame();
  EXPECT_EQ(child->values[0], 1.0f) << "the pad parent feeds the keyboard context's action";
  InputContext_Pop(child);
  EXPECT_FALSE(parent->active);
}

// InputContext_AddBinding owns what it is given even when it cannot store it. With two actions,
// index 2 is the first one out of range, so the probe is destroyed at once.
TEST_F(InputContextTest, BindingForAnActionOutOfRangeIsDestroyed) {
  InputContext* ctx = Make(0, 2);
  // The counter is a global shared by all tests in the program, so it starts again here.
  g_destroyed = 0;
  InputContext_AddBinding(ctx, 2, new ProbeBinding());
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(ctx->bindings[0], nullptr);
  EXPECT_EQ(ctx->bindings[1], nullptr);
  InputContext_AddBinding(ctx, 1, new ProbeBinding());
  InputContext_AddBinding(ctx, 1, new ProbeBinding());
  // Both probes sit in one chain on action 1, so the count goes from 1 to 3. The fixture destroys
  // ctx later, so destroying must cope with a context already released.
  InputContext_Release(ctx);
  EXPECT_EQ(g_destroyed, 3) << "releasing destroys each chain";
  // Description types other than 1, 3 and 4 make no binding.
  InputBindingDesc d;
  d.type = kBindingTap;
  EXPECT_EQ(InputBinding_Create(d), nullptr);
}

// The last argument of InputContext_SetControl picks the negative control of an axis; the positive
// one keeps its value. The context is never pushed, as rebinding needs no activation.
TEST_F(InputContextTest, RebindingChangesTheFirstBinding) {
  InputContext* ctx = Make(0, 3);
  InputContext_AddButton(ctx, 0, 'A', kHoldLevel);
  InputContext_AddAxis(ctx, 1, 'D', 'A', false, 1.0f);
  InputContext_SetControl(ctx, 0, 'X', false);
  InputContext_SetControl(ctx, 1, 'Q', true);
  InputContext_SetControl(ctx, 5, 'Z', false);  // out of range: nothing
  EXPECT_EQ(InputContext_GetControl(ctx, ctx->bindings[0]), uint32_t('X'));
  EXPECT_EQ(static_cast<AxisBinding*>(ctx->bindings[1])->negativeControl, uint32_t('Q'));
  EXPECT_EQ(InputContext_GetControl(ctx, ctx->bindings[1]), uint32_t('D'));
  EXPECT_EQ(InputContext_GetControl(ctx, ctx->bindings[2]), kKeyboardMouseControls) << "unbound";
}

// A key holds a list of contexts of which the front one is active, while pushed contexts form a
// separate stack that takes over from the registry until it is empty.
TEST_F(InputContextTest, StackPopOfANonTopEntryAndTheLastPop) {
  InputContext* a = Make(0, 1);
  InputContext* b = Make(0, 1);
  InputContext* r1 = Make(0, 1);
  InputContext* r2 = Make(0, 1);
  ASSERT_TRUE(InputContext_Register(10, r1));
  EXPECT_TRUE(r1->active) << "registered while the stack is empty: active";
  EXPECT_FALSE(InputContext_Register(10, r2)) << "a key registers once";
  // r2 goes in front of r1 under key 10, where InputContext_Register refuses a second context.
  ASSERT_EQ(InputContext_PushOnKey(10, r2), r2);
  EXPECT_FALSE(r1->active);
  EXPECT_TRUE(r2->active);
  InputContext_Push(a);
  EXPECT_FALSE(r2->active) << "the first push deactivates the registry";
  InputContext_Push(b);
  EXPECT_FALSE(a->active);
  EXPECT_TRUE(b->active);
  EXPECT_TRUE(InputContext_Pop(a)) << "a non-top entry";
  EXPECT_EQ(InputContext_StackCount(), 1u);
  EXPECT_TRUE(b->active) << "nothing reactivated";
  EXPECT_FALSE(InputContext_Pop(a)) << "not on the stack any more";
  EXPECT_TRUE(InputContext_Pop(b));
  EXPECT_TRUE(r2->active);
  EXPECT_TRUE(r1->active) << "the last pop activates every registered context, not only the front";
  // Takes r2 off and returns the new front, r1. The next call takes r1 off and has nothing left to
  // return.
  EXPECT_EQ(InputContext_PopOnKey(10), r1);
  EXPECT_EQ(InputContext_PopOnKey(10), nullptr);
  EXPECT_EQ(InputContext_PopOnKey(10), nullptr) << "an empty key gives null and changes nothing";
  EXPECT_EQ(InputContext_PopOnKey(11), nullptr);
  // The key itself outlives its contexts: it is now empty but still registered, so the first
  // removal succeeds and the second fails.
  EXPECT_TRUE(InputContext_Unregister(10));
  EXPECT_FALSE(InputContext_Unregister(10));
}

// The probe calls into the registry from inside the walk. Changing the table there would disturb
// the iteration, so registering fails, while unregistering answers true and waits.
TEST_F(InputContextTest, RegistryChangesDuringEvaluationAreRefusedOrQueued) {
  InputContext* walker = Make(0, 1);
  InputContext* other = Make(0, 1);
  InputContext* late = Make(0, 1);
  ProbeBinding* probe = new ProbeBinding();
  InputContext_AddBinding(walker, 0, probe);
  // Registered while the stack is empty, so walker is active and its probe gets evaluated.
  ASSERT_TRUE(InputContext_Register(1, walker));
  ASSERT_TRUE(InputContext_Register(2, other));
  probe->registerKey = 3;
  probe->registerContext = late;
  probe->unregisterKey = 2;
  InputContext_EvaluateAll();
  EXPECT_EQ(probe->registerResult, 0) << "registering during the walk is refused";
  EXPECT_EQ(probe->unregisterResult, 1) << "unregistering is queued";
  EXPECT_EQ(InputContext_Current(3), nullptr);
  EXPECT_EQ(InputContext_Current(2), nullptr) << "the queued removal is applied when the walk ends";
  EXPECT_FLOAT_EQ(walker->values[0], 0.25f);
  // A locked registry queues too.
  InputContext_LockRegistry(true);
  EXPECT_FALSE(InputContext_Register(4, late));
  // True means the removal was accepted, not done: key 1 still gives walker until the registry is
  // unlocked.
  EXPECT_TRUE(InputContext_Unregister(1));
  EXPECT_EQ(InputContext_Current(1), walker);
  InputContext_LockRegistry(false);
  EXPECT_EQ(InputContext_Current(1), nullptr);
}

TEST_F(InputContextTest, StreamFormRoundTripsAndAShortReadChangesNothing) {
  MemoryStream* ms = MemoryStream_Create(256);
  ASSERT_NE(ms, nullptr);
  MemoryStreamWriter w(ms);
  ButtonBinding b;
  b.weight = 0.5f;
  b.flags = kBindingKeepWhileInactive;
  b.control = 77;
  b.holdType = kHoldReleased;
  b.activationLevel = 0.3f;
  b.minThreshold = 0.1f;
  b.maxThreshold = 0.9f;
  ASSERT_TRUE(b.Write(&w));
  // Nine words of four bytes, 36 in all, one more than the version 1 form further down.
  EXPECT_EQ(ms->BytesWritten(), 4u * 9);
  TapBinding t;
  t.control = 5;
  t.requiredTaps = 3;
  ASSERT_TRUE(t.Write(&w));
  ms->BeginRead();
  MemoryStreamReader r(ms);
  ButtonBinding back;
  ASSERT_TRUE(back.Read(&r));
  EXPECT_EQ(back.weight, 0.5f);
  EXPECT_EQ(back.flags, kBindingKeepWhileInactive);
  EXPECT_EQ(back.control, 77u);
  EXPECT_EQ(back.holdType, kHoldReleased);
  EXPECT_FLOAT_EQ(back.activationLevel, 0.3f);
  EXPECT_FLOAT_EQ(back.maxThreshold, 0.9f);
  TapBinding tb;
  // The tap binding follows the button in the same stream, so it reads back correctly only if the
  // button consumed exactly the words it wrote.
  ASSERT_TRUE(tb.Read(&r));
  EXPECT_EQ(tb.requiredTaps, 3u);
  ButtonBinding rest;
  rest.control = 9;
  EXPECT_FALSE(rest.Read(&r)) << "nothing left";
  // A failed read must not leave a half-filled binding, so the control set before it is still 9.
  EXPECT_EQ(rest.control, 9u);

  // Version 1 data has no activation level.
  ms->BeginWrite(false);
  // Eight words, one fewer than the current form. Control and hold type are the fifth and sixth;
  // the reader must leave the activation level at 0 instead of taking the next word for it.
  const uint32_t v1[] = {1, 1, 0x3F800000, 0, 12, kHoldPressed, 0, 0};
  for (uint32_t word : v1) ms->Write(&word, 4);
  ms->BeginRead();
  MemoryStreamReader r1(ms);
  ButtonBinding old;
  ASSERT_TRUE(old.Read(&r1));
  EXPECT_EQ(old.control, 12u);
  EXPECT_EQ(old.holdType, kHoldPressed);
  EXPECT_EQ(old.activationLevel, 0.0f);
  MemoryStream_Destroy(ms);
}

// Keys, mouse and pads injected into the stand-ins reach action values
// through the engine's update stages, as the program runs them.
TEST_F(InputContextTest, WholeRunFromInjectedInputToActionValues) {
  // The fixture's contexts and devices are removed first, so that the ones used below come from
  // the engine's own start stages. Input_Install has to follow Engine_ClearSteps, or its steps
  // would be cleared again.
  InputContext_ClearAll();
  Input_DestroyDevices();
  Engine_ClearSteps();
  Input_Install();
  Engine_InitFirst();
  Engine_InitSecond();
  WindowServices_Install(&services);
  StageList* update = Engine_StageList(kStageListUpdate);

  InputContext* player = Make(0, 4);
  InputContext* padParent = InputContext_Create(1);
  InputContext_AllocActions(padParent, 4);
  // Both contexts use the same action numbers, so each action can be driven from the keyboard and
  // mouse or from the pad, and is read from player alone.
  player->parent = padParent;
  InputContext_AddButton(player, 0, 'W', kHoldLevel);                     // forward
  InputContext_AddAxis(padParent, 0, kPadLeftUp, kPadLeftDown, false, 1.0f);
  InputContext_AddButton(player, 1, kMousePrimary, kHoldPressed);          // fire
  InputContext_AddButton(padParent, 1, kPadRightTrigger, kHoldPressed);
  InputContext_AddAxis(player, 2, kMouseRight, kMouseLeft, false, 1.0f);  // turn
  InputContext_AddButton(player, 3, 0x20, kHoldLevel);                    // jump
  ASSERT_TRUE(InputContext_Register(0x5A5A, player));

  // A step placed before the second input stage, as the player
  // controllers' step is, reads the values of its own frame: a press is
  // seen in the frame it happens, by it and by every later step alike.
  static float seenFire;
  static InputContext* seen;
  seen = player;
  // -1 is a value the action is not expected to have, so a step that never runs fails the first
  // check instead of passing as 0.
  seenFire = -1.0f;
  ASSERT_TRUE(StageList_InsertBefore(update, kStageInputContexts, 0x39674971u,
                                     FunctionFunctor([] { seenFire = seen->values[1]; })));
  auto frame = [&] {
    // Messages are pumped before the stages run, so that input injected before the call is read in
    // the same frame.
    Window_PumpMessages();
    StageList_Run(update);
  };
  // A frame without input arms the button bindings.
  frame();
  EXPECT_EQ(seenFire, 0.0f);
  Key('W', true);
  PlatRawInput_InjectMouse(PlatRawMouse{0, 0x0001, 0, 20, 0}, true);
  frame();
  EXPECT_EQ(seenFire, 1.0f) << "the press is read in its own frame";
  EXPECT_EQ(player->values[0], 1.0f);
  EXPECT_EQ(player->values[1], 1.0f);
  EXPECT_GT(player->values[2], 0.0f);
  frame();
  EXPECT_EQ(player->values[1], 0.0f) << "pressed reads once";
  EXPECT_EQ(seenFire, 0.0f);
  // Mouse motion is a per-frame amount: without new movement the turn falls back to 0, though the
  // mouse button is still down.
  EXPECT_EQ(player->values[2], 0.0f);
  // W is released so that the stick alone drives action 0. Still held, it would cancel the pull: 1
  // - 1 = 0.
  Key('W', false);
  PlatPadState s{};
  s.thumbLY = -32768;  // the stick pulled back
  s.rightTrigger = 255;
  PlatPad_SetConnected(0, true);
  PlatPad_SetInput(0, s);
  PlatWindow_InjectDeviceChange();
  frame();
  EXPECT_FLOAT_EQ(player->values[0], -1.0f);
  // The mouse button is still held and its pressed binding gives 0 by now, so this 1 comes from
  // the trigger through the parent.
  EXPECT_EQ(player->values[1], 1.0f);
  EXPECT_EQ(Input_ActiveKind(), kInputKindPad);
  // The pad is the active kind and its stick is still pulled, yet the keyboard binding counts: the
  // active device does not decide which bindings are read.
  PlatWindow_InjectKey(0x20, true);
  frame();
  EXPECT_EQ(player->values[3], 1.0f);

  Engine_Shutdown();
  EXPECT_EQ(Input_Device(0), nullptr) << "shutdown destroys the devices";
  EXPECT_EQ(InputContext_Current(0x5A5A), nullptr) << "and empties the registry";
  Engine_ClearSteps();
  Input_CreateDevices();  // for the fixture's tear-down
}
