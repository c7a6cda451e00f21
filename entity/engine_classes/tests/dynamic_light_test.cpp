#include <cmath>
#include <cstring>

#include "entity/core/entity_set.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/presentation/dynamic_light.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "tools/dynamic_light_writer.h"

namespace {
constexpr float kDeg = 0.017453292f;

class DynamicLightTest : public EngineClassTest {
 protected:
  // A light whose curves follow its playback (the default runs free).
  DynamicLight* Light(EntityGuid guid = 500) {
    DynamicLight* l = Make<DynamicLight>(guid);
    l->params.flags &= ~kLightFlagFreePhase;
    return l;
  }
  // Frames of 0.1 s adding up to `seconds`.
  static void Run(float seconds) {
    for (int i = int(std::lround(seconds * 10.0f)); i > 0; --i) Frame(0.1f);
  }
  static bool InUpdateSet(DynamicLight* l) { return (l->regFlags & kEntityRegInUpdateSet) != 0; }
  static void Transition(DynamicLight* l, const float colour[3], float radius, float intensity, float duration,
                         uint32_t mask) {
    const std::vector<uint8_t> p = DynamicLightWriter_Transition(colour, radius, intensity, duration, mask);
    EXPECT_TRUE(Send(l, 85, p.data(), uint16_t(p.size())));
  }
  // Sent messages of a type since the test began.
  std::vector<ScriptTestSent> SentOf(uint16_t type) {
    std::vector<ScriptTestSent> out;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.type == type) out.push_back(s);
    return out;
  }
};

// Older bodies store the motion rates and projector angles in degrees; from
// version 11 they are radians. Version 0 and versions past 18 read no
// parameters at all.
TEST_F(DynamicLightTest, BodiesConvertAnglesByVersionAndIgnoreUnknownVersions) {
  struct Case {
    uint32_t version;
    float stored;
    float expectSpin;
    float expectFov;
  } cases[] = {
      {10, 90.0f, 90.0f * kDeg, 90.0f * kDeg},
      {11, 1.5f, 1.5f, 1.5f},
      {0, 1.5f, 0.1745329f, 0.7853982f},
      {19, 1.5f, 0.1745329f, 0.7853982f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    DynamicLightWriterBody b;
    b.version = c.version;
    b.kind = 2;
    b.spinRates[1] = c.stored;
    b.projectorFov = c.stored;
    b.radius = 7.0f;
    DynamicLight* l = Light(600 + c.version);
    LoadBody(l, DynamicLightWriter_Body(b));
    EXPECT_NEAR(l->params.spinRates[1], c.expectSpin, 1e-5f);
    EXPECT_NEAR(l->params.projectorFov, c.expectFov, 1e-5f);
    const bool read = c.version != 0 && c.version <= 18;
    EXPECT_EQ(l->params.kind, read ? 2u : 0u);
    EXPECT_EQ(l->params.flags, read ? kLightFlagsDefault : kLightFlagsDefault & ~kLightFlagFreePhase);
    EXPECT_EQ(l->params.radius, read ? 7.0f : 10.0f);
  }
}

// A version-12 body without its state takes the state from its parameters;
// a loaded light leaves the update set, and one without animation bits can
// no longer be frozen.
TEST_F(DynamicLightTest, BodyWithoutStateResetsFromParameters) {
  DynamicLightWriterBody b;
  b.version = 12;
  b.hasState = 0;
  b.colour[0] = 0.25f;
  b.intensity = 3.0f;
  DynamicLight* l = Light();
  l->state.flags = kLightStatePlaying;
  LoadBody(l, DynamicLightWriter_Body(b));
  EXPECT_EQ(l->state.flags, 0u);
  EXPECT_EQ(l->state.currentColour[0], 0.25f);
  EXPECT_EQ(l->state.currentIntensity, 3.0f);
  EXPECT_FALSE(InUpdateSet(l));
  EXPECT_EQ(l->coreFlags & kCoreFlagFreezable, 0u);

  b.flags = kLightFlagsDefault | kLightFlagFlicker;
  b.hasState = 1;
  b.playProgress = 0.5f;
  b.stateFlags = kLightStatePlaying;
  DynamicLight* animated = Light(501);
  LoadBody(animated, DynamicLightWriter_Body(b));
  EXPECT_EQ(animated->state.playProgress, 0.5f);
  EXPECT_EQ(animated->state.flags, kLightStatePlaying);
  EXPECT_NE(animated->coreFlags & kCoreFlagFreezable, 0u);
}

// The interaction record of bodies before version 14 keeps only bits 1 and 4.
TEST_F(DynamicLightTest, OldBodiesKeepTwoInteractionBits) {
  for (uint32_t v : {13u, 14u}) {
    DynamicLightWriterBody b;
    b.version = v;
    b.interactionFlags = 0x1F;
    DynamicLight* l = Light(700 + v);
    LoadBody(l, DynamicLightWriter_Body(b));
    EXPECT_EQ(l->params.interaction.flags, v < 14 ? 0x12u : 0x1Fu);
  }
}

TEST_F(DynamicLightTest, SaveAndLoadKeepParametersCurvesAndState) {
  DynamicLight* a = Light();
  a->params.kind = kLightProjector;
  a->params.flags = 0x2F1u;
  a->params.swingAxes[2] = 1;
  a->params.projectorTextureHashB = 0xABCDu;
  a->params.lightShaftGuid = 42;
  a->params.extraLayerEnabled = true;
  a->params.extraLayerValues[1] = 9.0f;
  const float lo[4] = {0, 0.5f, 1, 2};
  const float hi[4] = {1, 1, 1, 4};
  ASSERT_TRUE(Vec4Curve_InitLinear(&a->params.colourCurve, 8, lo, hi));
  ASSERT_TRUE(Curve_InitLinear(&a->params.flickerCurve, 4, 0.0f, 0.75f));
  a->state.playProgress = 0.25f;
  a->state.flags = kLightStatePlaying;
  a->state.targetRadius = 3.0f;
  DynamicLight* b = Light(501);
  LoadBody(b, Saved(a));
  EXPECT_EQ(b->params.kind, kLightProjector);
  EXPECT_EQ(b->params.flags, 0x2F1u);
  EXPECT_EQ(b->params.swingAxes[2], 1);
  EXPECT_EQ(b->params.projectorTextureHashB, 0xABCDu);
  EXPECT_EQ(b->params.lightShaftGuid, 42u);
  EXPECT_TRUE(b->params.extraLayerEnabled);
  EXPECT_EQ(b->params.extraLayerValues[1], 9.0f);
  float out[4];
  Vec4Curve_SampleTable(&b->params.colourCurve, out, 1.0f);
  EXPECT_FLOAT_EQ(out[3], 4.0f);
  EXPECT_FLOAT_EQ(Curve_SampleTable(&b->params.flickerCurve, 1.0f), 0.75f);
  EXPECT_EQ(b->state.playProgress, 0.25f);
  EXPECT_EQ(b->state.targetRadius, 3.0f);
}

// "Trigger" on a light that is fully on plays again from 0; while it plays
// backward it turns round where it stands. The playback runs with the
// frame time over the cycle period and then leaves the update set.
TEST_F(DynamicLightTest, TriggerAndUntriggerDriveThePlayback) {
  DynamicLight* l = Light();
  l->params.cyclePeriod = 1.0f;
  l->state.playProgress = 1.0f;
  EXPECT_TRUE(Send(l, 5));
  EXPECT_EQ(l->state.playProgress, 0.0f);
  EXPECT_TRUE(InUpdateSet(l));
  Run(0.5f);
  EXPECT_NEAR(l->state.playProgress, 0.5f, 1e-5f);
  EXPECT_TRUE(Send(l, 10));
  EXPECT_NEAR(l->state.playProgress, 0.5f, 1e-5f);
  Run(0.3f);
  EXPECT_NEAR(l->state.playProgress, 0.2f, 1e-5f);
  EXPECT_TRUE(Send(l, 5));
  EXPECT_NEAR(l->state.playProgress, 0.2f, 1e-5f);
  EXPECT_EQ(l->state.playDirection, 1.0f);
  Run(0.9f);
  EXPECT_EQ(l->state.playProgress, 1.0f);
  EXPECT_EQ(l->state.flags & kLightStatePlaying, 0u);
  EXPECT_FALSE(InUpdateSet(l));
  // Each handled switch went on to the runtime object while running.
  EXPECT_EQ(SentOf(5).size(), 2u);
  EXPECT_EQ(SentOf(10).size(), 1u);
}

// A period of 0 would divide by zero: the phase stays 0 and the playback
// ends at once.
TEST_F(DynamicLightTest, ZeroPeriodEndsThePlaybackAtOnce) {
  LightParams p;
  p.flags &= ~kLightFlagFreePhase;
  p.cyclePeriod = 0.0f;
  LightSwitchState s;
  LightSwitchState_Reset(&s, p);
  LightSwitchState_PlayForward(&s);
  EXPECT_TRUE(LightSwitchState_Update(&s, p));
  EXPECT_EQ(s.playProgress, 1.0f);
  EXPECT_EQ(s.flags & kLightStatePlaying, 0u);
  p.flags |= kLightFlagFreePhase;
  LightSwitchState_Update(&s, p);
  EXPECT_EQ(s.phase, 0.0f);
}

// A free-running light takes its phase from the game time, whatever its
// playback progress.
TEST_F(DynamicLightTest, FreeRunningPhaseFollowsGameTime) {
  LightParams p;
  p.cyclePeriod = 4.0f;
  p.cycleOffset = 1.0f;
  LightSwitchState s;
  LightSwitchState_Reset(&s, p);
  s.playProgress = 0.9f;
  LightSwitchState_Update(&s, p);
  const float expect = std::fmod((GameClock_Time() + 1.0f) / 4.0f, 1.0f);
  EXPECT_NEAR(s.phase, expect, 1e-5f);
  p.flags &= ~kLightFlagFreePhase;
  LightSwitchState_Update(&s, p);
  EXPECT_EQ(s.phase, 0.9f);
}

// Message 85 moves the chosen channels over its duration; with duration 0 the
// next update completes it, and with mask bit 4 the light then deactivates.
// A request shorter than its 28 bytes is dropped.
TEST_F(DynamicLightTest, TransitionsBlendAndMayDeactivateAtTheEnd) {
  DynamicLight* l = Light();
  const float red[3] = {1, 0, 0};
  Transition(l, red, 20.0f, 5.0f, 1.0f, kLightMaskColour | kLightMaskRadius);
  Run(0.5f);
  EXPECT_NEAR(l->state.currentColour[1], 0.5f, 1e-4f);
  EXPECT_NEAR(l->state.currentRadius, 15.0f, 1e-3f);
  EXPECT_EQ(l->state.currentIntensity, 1.0f);  // not in the mask
  Run(0.6f);
  EXPECT_EQ(l->state.currentRadius, 20.0f);
  EXPECT_FALSE(InUpdateSet(l));
  EXPECT_EQ(l->ownState, 1);

  Transition(l, red, 2.0f, 0.0f, 0.0f, kLightMaskIntensity | kLightMaskDeactivateAtEnd);
  Frame();
  EXPECT_EQ(l->state.currentIntensity, 0.0f);
  EXPECT_EQ(l->ownState & 1, 0);

  const std::vector<uint8_t> p = DynamicLightWriter_Transition(red, 1.0f, 1.0f, 1.0f, kLightMaskRadius);
  l->state.flags = 0;
  EXPECT_TRUE(Send(l, 85, p.data(), 27));
  EXPECT_EQ(l->state.flags & kLightStateTransition, 0u);
}

// Mask bit 3 wakes an inactive light; the light keeps its state while off
// but forwards nothing.
TEST_F(DynamicLightTest, InactiveLightUpdatesWithoutForwarding) {
  DynamicLight* l = Light();
  EntityCore_SetActive(l, false);
  EXPECT_TRUE(Send(l, 10));
  EXPECT_EQ(l->state.playDirection, -1.0f);
  EXPECT_TRUE(SentOf(10).empty());
  const float white[3] = {1, 1, 1};
  Transition(l, white, 1.0f, 1.0f, 1.0f, kLightMaskActivate);
  EXPECT_EQ(l->ownState & 1, 1);
  EXPECT_EQ(SentOf(85).size(), 1u);
}

TEST_F(DynamicLightTest, PackedUpdateRoundsColoursAndStartsTransitionsOnlyOnChange) {
  EXPECT_EQ(LightColour_Pack(0.0f), 0);
  EXPECT_EQ(LightColour_Pack(0.5f), 128);
  EXPECT_EQ(LightColour_Pack(1.2f), 255);
  EXPECT_EQ(LightColour_Pack(-3.0f), 0);

  LightParams p;
  LightSwitchState host;
  LightSwitchState_Reset(&host, p);
  host.targetColour[1] = 0.5f;
  host.targetRadius = 4.0f;
  LightSwitchState_PlayBackward(&host);
  uint8_t packed[kLightPackedBytes];
  LightSwitchState_Pack(packed, host);
  EXPECT_EQ(int8_t(packed[0]), -1);

  LightSwitchState copy;
  LightSwitchState_Reset(&copy, p);
  LightSwitchState_ApplyPacked(packed, &copy);
  EXPECT_EQ(copy.playDirection, -1.0f);
  EXPECT_NE(copy.flags & kLightStatePlaying, 0u);
  EXPECT_NE(copy.flags & kLightStateTransition, 0u);
  EXPECT_EQ(copy.transitionMask, 7u);
  EXPECT_NEAR(copy.targetColour[1], 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(copy.targetRadius, 4.0f);

  // The same values again start nothing.
  copy.flags = 0;
  LightSwitchState_ApplyPacked(packed, &copy);
  EXPECT_EQ(copy.flags & kLightStateTransition, 0u);
}

// The network form restores the parameters on the other side; a bit block
// cut at any byte reads the missing fields as 0 and never reads past it.
TEST_F(DynamicLightTest, NetworkFormRoundTripsAndSurvivesTruncation) {
  LightParams a;
  a.kind = kLightSpot;
  a.flags = 0x1ABCDu;
  a.radius = 12.5f;
  a.textureHashA = 0x1234u;
  a.parentGuid = 77;
  a.lightShaftGuid = 999;
  a.colour[2] = 0.25f;
  a.interaction.flags = 0x15;
  a.extraLayerTextureHash = 0xFEEDu;
  MemReadStream* w = MemReadStream_Create(1024, true);
  ASSERT_TRUE(LightParams_WriteNet(a, w));
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;

  LightParams b;
  {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    EXPECT_TRUE(LightParams_ReadNet(&b, &s));
  }
  EXPECT_EQ(b.kind, kLightSpot);
  EXPECT_EQ(b.flags, 0x1ABCDu);
  EXPECT_FLOAT_EQ(b.radius, 12.5f);
  EXPECT_EQ(b.textureHashA, 0x1234u);
  EXPECT_EQ(b.parentGuid, 77u);
  EXPECT_EQ(b.lightShaftGuid, 999u);
  EXPECT_FLOAT_EQ(b.colour[2], 0.25f);
  EXPECT_EQ(b.interaction.flags, 0x15u);
  EXPECT_EQ(b.extraLayerTextureHash, 0xFEEDu);

  uint32_t n = 0;
  std::memcpy(&n, bytes.data(), 4);
  ASSERT_LE(n, 400u);
  for (uint32_t cut = 0; cut <= n; ++cut) {
    std::vector<uint8_t> t(bytes.begin(), bytes.begin() + 4 + cut);
    std::memcpy(t.data(), &cut, 4);
    LightParams c;
    c.textureHashA = 5;
    MemReadStream s(t.data(), uint32_t(t.size()));
    ChunkReader_EnterBody(&s, uint32_t(t.size()));
    LightParams_ReadNet(&c, &s);
    if (cut == 0) {
      EXPECT_EQ(c.kind, 0u);
      EXPECT_EQ(c.textureHashA, 5u);  // an absent hash stays as it was
    }
  }
  // A byte count past what is left is refused.
  std::vector<uint8_t> lying = bytes;
  const uint32_t big = 5000;
  std::memcpy(lying.data(), &big, 4);
  MemReadStream s(lying.data(), uint32_t(lying.size()));
  ChunkReader_EnterBody(&s, uint32_t(lying.size()));
  EXPECT_FALSE(LightParams_ReadNet(&b, &s));
}

// Activation announces the light with message 153 to every machine.
TEST_F(DynamicLightTest, SendStateAnnouncesParametersAndState) {
  DynamicLight* l = Light();
  l->params.radius = 3.0f;
  l->state.playProgress = 0.5f;
  EXPECT_TRUE(DynamicLight_SendState(l, kEngineClassEveryPlayer, true));
  const std::vector<ScriptTestSent> sent = SentOf(153);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, 500u);
  LightParams p;
  LightSwitchState s;
  MemReadStream r(sent[0].payload.data(), uint32_t(sent[0].payload.size()));
  ChunkReader_EnterBody(&r, uint32_t(sent[0].payload.size()));
  ASSERT_TRUE(LightParams_ReadNet(&p, &r));
  ASSERT_TRUE(LightSwitchState_Load(&s, &r, kDynamicLightVersion));
  EXPECT_FLOAT_EQ(p.radius, 3.0f);
  EXPECT_EQ(s.playProgress, 0.5f);

  EXPECT_TRUE(DynamicLight_SendUpdate(l));
  ASSERT_EQ(SentOf(152).size(), 1u);
  EXPECT_EQ(SentOf(152)[0].payload.size(), kLightPackedBytes);
}
}  // namespace
