#include <cstring>

#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/presentation/dynamic_light.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "tools/dynamic_light_writer.h"

namespace {
class DynamicLightRuntimeTest : public EngineClassTest {
 protected:
  // The runtime object made from the message 153 that the entity sends.
  DynamicLightRuntime* FromEntity(DynamicLight* light) {
    recorder.sent.clear();
    EXPECT_TRUE(DynamicLight_SendState(light, kEngineClassEveryPlayer, true));
    EXPECT_EQ(recorder.sent.size(), 1u);
    state_ = recorder.sent.back().payload;
    NetMessage m = Message(153, state_);
    m.target = light->guid;
    RuntimeObject* o = DynamicLightRuntime_CreateFromMessage(&m);
    EXPECT_NE(o, nullptr);
    made_.push_back(o);
    return static_cast<DynamicLightRuntime*>(o);
  }
  static NetMessage Message(uint16_t type, std::vector<uint8_t>& payload, uint32_t length = ~0u) {
    NetMessage m{};
    m.type = type;
    m.payload = payload.empty() ? nullptr : payload.data();
    m.payloadLength = uint16_t(length == ~0u ? payload.size() : length);
    m.sender = 0;
    return m;
  }
  static bool InUpdateSet(DynamicLightRuntime* o) { return (o->runtimeFlags & kRuntimeInUpdateSet) != 0; }
  std::vector<uint8_t> state_;
};

// The runtime object takes the entity's parameters and switch state from
// message 153; a cut state changes nothing.
TEST_F(DynamicLightRuntimeTest, StateMessageCarriesTheLight) {
  DynamicLight* l = Make<DynamicLight>(500);
  l->params.kind = kLightBox;
  l->params.radius = 6.0f;
  l->params.colour[1] = 0.5f;
  l->state.playProgress = 0.75f;
  DynamicLightRuntime* o = FromEntity(l);
  EXPECT_EQ(DynamicLightRuntime_FindById(500), o);
  EXPECT_EQ(o->params.kind, kLightBox);
  EXPECT_FLOAT_EQ(o->params.radius, 6.0f);
  EXPECT_EQ(o->state.playProgress, 0.75f);
  EXPECT_NEAR(o->state.outputColour[1], 0.5f, 1e-3f);

  for (uint32_t cut : {0u, 3u, 40u, uint32_t(state_.size() - 4)}) {
    NetMessage m = Message(153, state_, cut);
    EXPECT_TRUE(o->HandleMessage(&m));
    EXPECT_EQ(o->params.kind, kLightBox);
    EXPECT_EQ(o->state.playProgress, 0.75f);
  }
}

// A switch on a light without animation bits runs no per-frame work; a
// transition joins the update set and blends the output. Short payloads are
// dropped whole.
TEST_F(DynamicLightRuntimeTest, MessagesFromTheHostDriveTheOutput) {
  DynamicLight* l = Make<DynamicLight>(500);
  l->params.flags = 0;
  DynamicLightRuntime* o = FromEntity(l);
  std::vector<uint8_t> none;
  NetMessage on = Message(5, none);
  EXPECT_TRUE(o->HandleMessage(&on));
  EXPECT_FALSE(InUpdateSet(o));

  const float blue[3] = {0, 0, 1};
  std::vector<uint8_t> t = DynamicLightWriter_Transition(blue, 1.0f, 2.0f, 0.0f, kLightMaskColour | kLightMaskIntensity);
  NetMessage shortT = Message(85, t, 27);
  EXPECT_TRUE(o->HandleMessage(&shortT));
  EXPECT_EQ(o->state.flags & kLightStateTransition, 0u);
  std::vector<uint8_t> p(15, 0);
  NetMessage shortP = Message(152, p);
  EXPECT_TRUE(o->HandleMessage(&shortP));
  EXPECT_EQ(o->state.flags & kLightStateTransition, 0u);

  NetMessage full = Message(85, t);
  EXPECT_TRUE(o->HandleMessage(&full));
  EXPECT_TRUE(InUpdateSet(o));
  Frame();
  EXPECT_EQ(o->state.outputColour[0], 0.0f);
  EXPECT_EQ(o->state.outputColour[2], 2.0f);
}

// Tint and scale come from the colour curve; flicker is off while the game
// is paused; random pulses black the light out while dark.
TEST_F(DynamicLightRuntimeTest, OutputFollowsCurvesFlickerAndPulses) {
  LightParams p;
  const float lo[4] = {0.5f, 0.5f, 0.5f, -1.0f};
  const float hi[4] = {1, 1, 1, 3};
  ASSERT_TRUE(Vec4Curve_InitLinear(&p.colourCurve, 16, lo, hi));
  ASSERT_TRUE(Curve_InitLinear(&p.flickerCurve, 16, 1.0f, 1.0f));
  LightSwitchState s;
  LightSwitchState_Reset(&s, p);
  s.phase = 0.0f;
  p.flags = kLightFlagTint | kLightFlagScale;
  LightSwitchState_ComputeOutput(&s, p);
  EXPECT_NEAR(s.outputColour[0], 0.5f, 1e-4f);
  EXPECT_EQ(s.outputScale, 0.0f);  // a negative scale stops at 0

  p.flags = kLightFlagFlicker;
  Time_SetPaused(true);
  Frame();
  LightSwitchState_ComputeOutput(&s, p);
  EXPECT_EQ(s.outputColour[0], 1.0f);
  Time_SetPaused(false);

  p.flags = kLightFlagPulse;
  s.flags = kLightStateLit;
  s.nextPulseTime = -1.0f;
  LightSwitchState_ComputeOutput(&s, p);
  EXPECT_EQ(s.flags & kLightStateLit, 0u);
  EXPECT_EQ(s.outputColour[1], 0.0f);
  EXPECT_NEAR(s.nextPulseTime, GameClock_Time() + 1.0f, 1e-4f);
}
}  // namespace
