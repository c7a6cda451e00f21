// Camera shakes from written `shakes` blueprints: which starts are refused,
// the weight by distance, looping, two shakes adding, the paused game, the
// base orientation coming back, and the two console commands.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "app/console.h"
#include "app/game_hooks.h"
#include "app/tests/input_test_support.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "game/cameras/view/camera_shake.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Writes the same value as two samples, so the curve reads the same wherever a shake samples it
// and the expected pitches depend on elapsed time alone. The component count comes from the
// vector's length: three for the camera's curves, one for the motor's.
BlueprintWriterCurve ConstantCurve(const char* name, uint32_t kind, std::vector<float> value) {
  BlueprintWriterCurve c;
  c.key = NameHash_Compute(name);
  c.kind = kind;
  c.record.components = uint32_t(value.size());
  c.record.header = 10000;
  for (int sample = 0; sample < 2; ++sample) c.record.samples.insert(c.record.samples.end(), value.begin(), value.end());
  return c;
}

AttribWriterEntry ShakeFloat(const char* name, float v) {
  return AttribWriterEntry::Make(NameHash_Compute(name), AttribWriterValue::Float(v));
}
// Stores the hash of the curve's name, which has to match the key ConstantCurve computes from the
// same spelling; the curves written in LoadShakes are found that way.
AttribWriterEntry ShakeCurveRef(const char* property, const char* curve) {
  return AttribWriterEntry::Make(NameHash_Compute(property), AttribWriterValue::Hash(NameHash_Compute(curve)));
}

// "Bump": 0.1 rad of pitch at 1 Hz for 1 s within 10 units, motor 1 at
// 0.5; "Loop": the same, looping over 2 s; "Menu": on the unscaled clock.
void LoadShakes() {
  BlueprintWriterBlueprint shakes;
  shakes.key = NameHash_Compute("shakes");
  shakes.name = "shakes";
  // The order matters: the loop below overwrites entry 1, the camera duration, by index for
  // "Loop". An entry inserted ahead of it would make that line replace the wrong property.
  const std::vector<AttribWriterEntry> common = {
      ShakeFloat("Distance.Max", 10.0f), ShakeFloat("Camera.Duration", 1.0f), ShakeCurveRef("Camera.Amplitude", "amp"),
      ShakeCurveRef("Camera.Frequency", "freq"), ShakeFloat("Rumble.Motor1.Duration", 1.0f), ShakeCurveRef("Rumble.Motor1.Amplitude", "half")};
  for (const char* name : {"Bump", "Loop", "Menu"}) {
    BlueprintWriterProperty& p = shakes.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute(name);
    p.set.entries = common;
    // The first letter picks the variant, so another name starting with L or M would pick up these
    // changes too.
    if (name[0] == 'L') {
      p.set.entries[1] = ShakeFloat("Camera.Duration", 2.0f);
      p.set.entries.push_back(AttribWriterEntry::Make(0xd7f1823cu, AttribWriterValue::Bool(true)));
    }
    if (name[0] == 'M') p.set.entries.push_back(AttribWriterEntry::Make(0x37134becu, AttribWriterValue::Bool(false)));
  }
  // Amplitude and frequency are set in the first component alone, which shows up as pitch. At 1 Hz
  // the swing peaks a quarter of a second in, so elapsed 0.25 gives the full 0.1 rad at full
  // weight.
  shakes.curves = {ConstantCurve("amp", 3, {0.1f, 0.0f, 0.0f}), ConstantCurve("freq", 3, {1.0f, 0.0f, 0.0f}),
                   ConstantCurve("half", 1, {0.5f})};
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {shakes});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
}

class CameraShakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadShakes();
    // Handle numbering restarts here, which lets each test expect its first accepted shake to be
    // handle 0.
    CameraShake_Reset();
    Camera_Select(0);
    Camera_Reset();
    // The camera sits at the origin, so a source's distance is simply the length of its position.
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_SetOrientation(Matrix3_Identity());
    // A fixed step makes each clock advance exact; Time_EndFrame then runs one frame so that the
    // clocks carry a step before the test begins.
    ASSERT_TRUE(Time_SetFixedStep(0.05f));
    Time_Init();
    Time_EndFrame();
  }
  void TearDown() override {
    CameraShake_StopAll();
    Time_SetPaused(false);
    Time_SetFixedStep(0.0f);
    Blueprints_ReleaseAll();
  }
  // The view's pitch after the shakes are applied at an elapsed time, with
  // nobody moving the camera in between.
  static float PitchAt(float elapsed) {
    // Handles are never reused, so this scan reaches every live shake as long as a test starts
    // fewer than 64. The elapsed time it writes stays in the shakes after the call, which later
    // checks can rely on.
    for (uint32_t h = 0; h < 64; ++h)
      if (CameraShake* s = CameraShake_Find(int32_t(h))) s->elapsed = elapsed;
    // With the changed flag clear, the tilt left by the previous call is not taken for a new base
    // orientation. Without this, successive calls in one test could build on each other's tilt.
    Camera_ClearChanged();
    CameraShake_ApplyToView();
    return Camera_Current()->euler.x;
  }
  static uint32_t Hash(const char* name) { return NameHash_Compute(name); }
};

TEST_F(CameraShakeTest, RefusedStartsGiveMinusOneAndHandlesAreNeverReused) {
  EXPECT_EQ(CameraShake_Start(0, kShakeNoSource), -1);
  EXPECT_EQ(CameraShake_Start(Hash("NoSuchShake"), kShakeNoSource), -1);
  EXPECT_EQ(CameraShake_StartAtPoint(Hash("Bump"), Vec3{15, 0, 0}), -1) << "outside the radius";
  EXPECT_EQ(CameraShake_Start(Hash("Bump"), 4242), -1) << "a source that is nowhere";
  // The four refusals above used up no handles, so the first accepted start is still 0.
  EXPECT_EQ(CameraShake_StartAtPoint(Hash("Bump"), Vec3{5, 0, 0}), 0);
  EXPECT_EQ(CameraShake_Start(Hash("Bump"), kShakeNoSource), 1);
  CameraShake_Stop(1);
  // The stopped handle 1 is passed over for 2. The same unplaced source was refused for "Bump"
  // above.
  EXPECT_EQ(CameraShake_Start(Hash("Loop"), 4242), 2) << "a looping shake starts anywhere";
  EXPECT_EQ(CameraShake_Count(), 2u);
  EXPECT_EQ(CameraShake_Find(1), nullptr);
}

TEST_F(CameraShakeTest, WeightFallsWithDistanceAndShakesAdd) {
  ASSERT_EQ(CameraShake_StartAtPoint(Hash("Bump"), Vec3{5, 0, 0}), 0);
  // Distance 5 of a maximum 10 leaves weight 0.5, and 0.5 times the 0.1 rad peak is 0.05.
  EXPECT_NEAR(PitchAt(0.25f), 0.05f, 1e-4f) << "half the radius: half the weight";
  ASSERT_EQ(CameraShake_Start(Hash("Bump"), kShakeNoSource), 1);
  EXPECT_NEAR(PitchAt(0.25f), 0.15f, 1e-4f) << "a global shake at full weight on top";
  // The camera moving out of range leaves the positional one running
  // without effect.
  Camera_SetPosition(Vec3{-20, 0, 0}, true);
  // The source at x = 5 is now 25 units away, beyond the maximum of 10, so what remains is the
  // global shake's 0.1.
  EXPECT_NEAR(PitchAt(0.25f), 0.1f, 1e-4f);
  EXPECT_EQ(CameraShake_Count(), 2u);
}

TEST_F(CameraShakeTest, LoopsWrapAndFinishedShakesLeaveNoTilt) {
  const int32_t loop = CameraShake_Start(Hash("Loop"), kShakeNoSource);
  const int32_t once = CameraShake_Start(Hash("Bump"), kShakeNoSource);
  // Both are placed just short of their ends so that one 0.07 s step crosses them: 1.98 + 0.07 =
  // 2.05 wraps to 0.05 over 2 s, while 0.98 + 0.07 = 1.05 ends the other.
  CameraShake_Find(loop)->elapsed = 1.98f;
  CameraShake_Find(once)->elapsed = 0.98f;
  ASSERT_TRUE(Time_SetFixedStep(0.07f));
  // The new step length reaches the clocks with the next frame, so this has to come before the
  // update.
  Time_EndFrame();
  CameraShake_UpdateAll();
  ASSERT_NE(CameraShake_Find(loop), nullptr);
  EXPECT_NEAR(CameraShake_Find(loop)->elapsed, 0.05f, 1e-5f);
  EXPECT_EQ(CameraShake_Find(once), nullptr) << "past its 1 s";
  CameraShake_Stop(loop);
  // A tilt applied last frame goes once nobody sets the camera.
  CameraShake_Start(Hash("Bump"), kShakeNoSource);
  EXPECT_GT(std::fabs(PitchAt(0.25f)), 0.05f);
  CameraShake_StopAll();
  // No shake is left, so this call just applies an empty set, and the pitch must return to the
  // base instead of keeping the last tilt.
  EXPECT_NEAR(PitchAt(0.0f), 0.0f, 1e-6f);
  EXPECT_TRUE(Matrix3_NearlyEqual(Camera_Current()->orientation, Matrix3_Identity()));
}

TEST_F(CameraShakeTest, APausedGameStopsOnlyShakesOnGameTime) {
  const int32_t game = CameraShake_Start(Hash("Bump"), kShakeNoSource);
  const int32_t menu = CameraShake_Start(Hash("Menu"), kShakeNoSource);
  Time_SetPaused(true);
  Time_EndFrame();
  ASSERT_EQ(GameClock_Step(), 0.0f);
  CameraShake_UpdateAll();
  EXPECT_EQ(CameraShake_Find(game)->elapsed, 0.0f);
  EXPECT_GT(CameraShake_Find(menu)->elapsed, 0.0f);
  // The menu shake would still add its 0.1 rad while paused and hide the game-time shake's zero.
  CameraShake_Stop(menu);
  EXPECT_NEAR(PitchAt(0.25f), 0.0f, 1e-6f) << "a game-time shake adds nothing while paused";
  // Paused shakes do not advance.
  Time_SetPaused(false);
  Time_EndFrame();
  CameraShake_PauseAll(true);
  CameraShake_UpdateAll();
  // The 0.25 was left by PitchAt above. The clock is running again, so an unpaused shake would
  // have moved on by the 0.05 step to 0.30.
  EXPECT_EQ(CameraShake_Find(game)->elapsed, 0.25f);
}

TEST_F(CameraShakeTest, TheCommandsStartAtTheFirstPlayerAndStopOnlyItsShakes) {
  uint8_t ok = 0;
  Console_Execute(u"Shake.Start nosuchshake", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_EQ(CameraShake_Count(), 0u);
  // "Loop" is accepted whether or not its source can be placed, so the command needs no player
  // entity here.
  Console_Execute(u"Shake.Start Loop", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  ASSERT_EQ(CameraShake_Count(), 1u);
  EXPECT_EQ(CameraShake_Find(0)->source, kShakeConsoleSource);
  // A shake from another source takes handle 1 and has to survive the stop command, which goes by
  // source and not by name.
  CameraShake_Start(Hash("Loop"), 1001);
  Console_Execute(u"Shake.Stop", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_EQ(CameraShake_Count(), 1u);
  EXPECT_EQ(CameraShake_Find(1)->source, 1001u);
}

// The game's hooks: a position for an id nothing else places, and a filter
// whose override lets a rejected start through.
bool g_rejects = false, g_overrides = false;
// Answers for the one id the tests use as an unplaced source, putting it at half of "Bump"'s
// radius from the camera, and declines every other id.
bool HookPosition(uint32_t id, float xyz[3]) {
  if (id != 4242) return false;
  xyz[0] = 5.0f, xyz[1] = 0.0f, xyz[2] = 0.0f;
  return true;
}
bool HookRejects(uint32_t, uint32_t) { return g_rejects; }
bool HookOverrides(uint32_t, uint32_t) { return g_overrides; }

TEST_F(CameraShakeTest, TheGamesPositionAndFilterHooksPlaceAndVetoStarts) {
  // The hook answers are shared by the whole program, so they are cleared before the end; other
  // tests count on id 4242 being nowhere.
  GameHookAnswers& hooks = Game_HookAnswers();
  hooks.shakePosition = &HookPosition;
  hooks.shakeFilterRejects = &HookRejects;
  hooks.shakeFilterOverrides = &HookOverrides;
  const int32_t placed = CameraShake_Start(Hash("Bump"), 4242);
  ASSERT_GE(placed, 0) << "the position hook places an id that is no entity";
  EXPECT_NEAR(PitchAt(0.25f), 0.05f, 1e-4f) << "at half the radius";
  g_rejects = true;
  EXPECT_EQ(CameraShake_Start(Hash("Bump"), kShakeNoSource), -1) << "the filter vetoes even a global shake";
  // The rejection stays on, so the accepted start below shows the override winning over it.
  g_overrides = true;
  EXPECT_GE(CameraShake_Start(Hash("Bump"), kShakeNoSource), 0) << "its override lets the start through";
  g_rejects = g_overrides = false;
  hooks.shakePosition = nullptr;
  hooks.shakeFilterRejects = hooks.shakeFilterOverrides = nullptr;
  // Its place gone, the shake stays where it was last seen.
  CameraShake_UpdateAll();
  ASSERT_NE(CameraShake_Find(placed), nullptr);
  EXPECT_EQ(CameraShake_Find(placed)->source, kShakeNoSource);
  // The last known x = 5 is kept although the source id has been dropped, so the shake still has a
  // place to be weighed from.
  EXPECT_EQ(CameraShake_Find(placed)->sourcePosition.x, 5.0f);
}

// The pads' motors: the active pad rumbles, a pad left behind is quietened
// once, and the profile's switch silences the motors.
class CameraShakePadTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    for (uint32_t user : {0u, 1u}) {
      PlatPad_SetConnected(user, true);
      PlatPad_SetCaps(user, 65535, 65535);
    }
    // The devices are made again after both pads are connected and given motor capabilities, so
    // that they are built with those pads present.
    Input_DestroyDevices();
    Input_CreateDevices();
    LoadShakes();
    CameraShake_Reset();
    Camera_Select(0);
    Camera_Reset();
  }
  void TearDown() override {
    CameraShake_StopAll();
    // The test turns this switch off, and it outlasts a CameraShake_Reset, so it is put back for
    // whatever runs next.
    CameraShake_SetProfileSwitch(true);
    Blueprints_ReleaseAll();
    InputFixture::TearDown();
  }
  // Pad `user` pressed alone this frame, then the shakes applied (later
  // than the motors' 1/120 s limit).
  static void PressAndApply(uint32_t user) {
    PlatPadState a{};
    a.buttons = kPlatPadA;
    PlatPad_SetInput(user, a);
    // The other pad is released so that just one can become active; `1 - user` holds for users 0
    // and 1 alone.
    PlatPad_SetInput(1 - user, PlatPadState{});
    for (int i = 0; i < 8; ++i) Frame();
    // One fiftieth of a second is 20 ms, past the roughly 8.3 ms the motors' limit asks for, so
    // the next write is not held back.
    PlatTime_FakeAdvance(kPlatTimeFrequency / 50);
    Camera_ClearChanged();
    CameraShake_ApplyToView();
  }
};

TEST_F(CameraShakePadTest, TheActivePadRumblesAndAPadLeftBehindIsQuietened) {
  const uint32_t before = PlatPad_VibrationCount();  // the motors stopped as the devices were remade
  const int32_t h = CameraShake_Start(NameHash_Compute("Menu"), kShakeNoSource);
  ASSERT_GE(h, 0);
  CameraShake_Find(h)->elapsed = 0.25f;
  PressAndApply(0);
  // Slots count from 1 for the pads, so user 0 is slot 1 and user 1 is slot 2.
  ASSERT_EQ(Input_ActiveSlot(), 1u);
  PressAndApply(1);
  ASSERT_EQ(Input_ActiveSlot(), 2u);
  CameraShake_SetProfileSwitch(false);
  // Time has to pass again before the silencing write, or the motors' rate limit could hold it
  // back.
  PlatTime_FakeAdvance(kPlatTimeFrequency / 50);
  CameraShake_ApplyToView();
  std::vector<std::pair<uint32_t, uint16_t>> log;
  for (uint32_t i = before; i < PlatPad_VibrationCount(); ++i) log.push_back({PlatPad_VibrationAt(i).user, PlatPad_VibrationAt(i).low});
  // The level is 0.5 × 65535 = 32767.5, cut to 32767. The order is checked as well as the values:
  // the old pad's zero comes before the new pad's first rumble.
  EXPECT_EQ(log, (std::vector<std::pair<uint32_t, uint16_t>>{{0, 32767}, {0, 0}, {1, 32767}, {1, 0}}))
      << "motor 1 at 0.5 on the first pad, that pad zeroed on the switch, then the second, silenced by the profile";
  // A reset (the engine's start, the devices remade) leaves no pad to quieten.
  CameraShake_Reset();
  const uint32_t afterReset = PlatPad_VibrationCount();
  PressAndApply(0);
  log.clear();
  for (uint32_t i = afterReset; i < PlatPad_VibrationCount(); ++i) log.push_back({PlatPad_VibrationAt(i).user, PlatPad_VibrationAt(i).low});
  // The profile switch is still off, so pad 0 gets a zero. Pad 1 was the last active one, and a
  // {1, 0} entry here would mean the reset had not forgotten it.
  EXPECT_EQ(log, (std::vector<std::pair<uint32_t, uint16_t>>{{0, 0}})) << "only the active pad, still";
}

}  // namespace
