// Photo mode against a recording host: who may enter, the freeze and thaw
// of game time and the frame-step budget, the free camera's limits and its
// probe, the look settings switched into the game mix, the saved look in the
// profile, and the bitmap capture with its names and its bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/input/input_context.h"
#include "app/input/menu_contexts.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "render/core/draw2d/screen.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/photomode/photo_capture.h"
#include "render/effects/photomode/photo_mode.h"
#include "render/effects/photomode/photo_mode_host.h"
#include "render/effects/photomode/photo_mode_look.h"
#include "render/effects/render_effect_service.h"
#include "tools/testsupport/scoped_install.h"
#include "tools/testsupport/test_roots.h"

namespace photo_mode_test {

// One recorded Preset_Activate call. FakeHost appends these in call order, so a test can ask both
// for the latest weight of an id and for what happened within a single frame.
struct Activation {
  uint32_t id;
  float weight;
};

// The world photo mode sees: a clock the test moves, a player, a camera,
// a probe that a wall at x = wallX stops, input values and the game mix.
class FakeHost final : public PhotoModeHost {
 public:
  float RealTime() override { return now; }
  float RealDelta() override { return dt; }
  bool ScreenFadeRunning() override { return fade; }
  bool SinglePlayer() override { return single; }
  bool MultiplayerPermitsPhotoMode() override { return permitted; }
  uint32_t GameType() override { return gameType; }
  uint32_t LevelHash() override { return level; }
  bool CutsceneRunning() override { return cutscene; }
  // The progress is written even when no shot runs, so the return value alone tells the caller
  // whether the number means anything.
  bool BulletCamRunning(float* progress) override {
    *progress = shotProgress;
    return shot;
  }
  // Without an actor the output is left untouched, so a caller has to look at the result before it
  // reads the structure.
  bool LocalActor(PhotoModeActor* out) override {
    if (!hasActor) return false;
    *out = actor;
    return true;
  }
  PhotoModeCamera Camera() override { return camera; }
  void Camera_SetPosition(const Vec3& p) override { camera.position = p; }
  void Camera_SetRotation(const Matrix3& m) override {
    camera.rotation = m;
    ++rotations;
  }
  void Camera_SetFov(float fov) override { camera.fov = fov; }
  // Creation succeeds whatever the arguments are. Rotation and box are ignored, so the fake probe
  // is a bare point and the wall test compares only its x.
  bool Probe_Create(const Vec3& p, const Matrix3&, BoxVolume*) override {
    probe = p;
    probeAlive = true;
    return true;
  }
  void Probe_Destroy() override { probeAlive = false; }
  Vec3 Probe_Position() override { return probe; }
  void Probe_SetPosition(const Vec3& p) override { probe = p; }
  Vec3 Probe_Velocity() override { return velocity; }
  void Probe_SetVelocity(const Vec3& v) override { velocity = v; }
  // Moves the probe by velocity times step and reports the wall as a returned push, 40 units for
  // each unit of depth. With wallX 0.5 and the probe at 0.6 the push is about -4 along x. The
  // probe itself stays inside the wall and the velocity is unchanged; acting on the push is up to
  // the caller.
  Vec3 Probe_Step(float step) override {
    ++probeSteps;
    probe = Vec3_Add(probe, Vec3_Scale(velocity, step));
    if (probe.x > wallX) {  // inside the wall: pushed back out along -x
      const Vec3 push{(wallX - probe.x) * 40.0f, 0, 0};
      return push;
    }
    return Vec3{0, 0, 0};
  }
  void Input_SetActive(bool on) override { inputActive = on; }
  void SetInputSet(uint32_t set) override { inputSet = set; }
  bool PadInUse() override { return pad; }
  bool Control257Down() override { return control257; }
  bool PitchInverted() override { return inverted; }
  void Controller_SetPhotoFlag(bool on) override { photoFlag = on; }
  bool FlowKeepsPhotoFlag() override { return flowKeepsFlag; }
  void PlayerCamera_Keep() override { calls += "keep "; }
  void PlayerCamera_Restore() override { calls += "restore "; }
  void Input_Read(float* out, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) out[i] = actions[i];
  }
  void Preset_Activate(uint32_t id, float weight) override { activations.push_back({id, weight}); }
  // Appends to the caller's list and leaves it alone for an id without an effect. The map holds
  // plain pointers, so the test that put an effect in keeps ownership of it.
  void Preset_Effects(uint32_t id, uint32_t, std::vector<FSFXEffect*>* out) override {
    auto it = effects.find(id);
    if (it != effects.end()) out->push_back(it->second);
  }
  // The sum wraps as unsigned arithmetic does. Id() in the fixture goes through this same
  // function, so the tests and the look code arrive at the same id for the same two names.
  uint32_t LookPresetId(uint32_t blueprint, uint32_t property) override {
    return blueprint * 31u + property;  // every look preset exists
  }
  bool ScopePageActive() override { return scope; }
  bool BinocularsPageOpen() override { return binocularsOpen; }
  // Only the binoculars page can answer true here, and it does so by its own flag. This keeps
  // "open" and "open and active" apart, which the closing case relies on.
  bool PageOpenAndActive(uint32_t page) override { return page == kPhotoBinocularsPage && binocularsActive; }
  void CloseBinoculars() override {
    binocularsOpen = binocularsActive = false;
    ++binocularCloses;
  }
  void CloseScope() override {
    scope = false;
    ++scopeCloses;
  }
  bool MusicPaused() override { return musicPaused; }
  void MusicPause() override { musicPaused = true; }
  void MusicResume() override { musicPaused = false; }
  // A counter that was never touched starts at zero, because the map's index operator creates it
  // that way.
  void Stats_Add(uint32_t counter, int32_t amount) override { stats[counter] += amount; }
  uint32_t* ProfileLookBlock() override { return profile; }
  // A null pointer means that the control has no text, which is how PrintControl's missing second
  // text is set up.
  const char16_t* ControlText(uint32_t id) override {
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : it->second;
  }
  // Hands out a freshly allocated block and keeps no pointer to it, so releasing it falls to the
  // receiver. On failure nothing is allocated and the output is untouched.
  bool ReadBackBuffer(RenderReadBack* out) override {
    if (!backBuffer) return false;
    const uint32_t bytes = pitch * height;
    uint8_t* p = static_cast<uint8_t*>(AlignedAlloc(bytes, 16));
    // The four fill bytes repeat over the whole block, padding included. Pixels line up with the
    // pattern in each row only while the pitch is a multiple of 4, as 16 and 32 are.
    for (uint32_t i = 0; i < bytes; ++i) p[i] = fill[i % 4];
    *out = RenderReadBack{p, bytes, pitch, width, height};
    return true;
  }

  // The weight the game mix was last given for an id (-1: never).
  float LastWeight(uint32_t id) const {
    // The scan runs to the end without stopping at a match, so the newest entry wins. The -1 start
    // value cannot be mistaken for a preset switched off, which is recorded as 0.
    float w = -1.0f;
    for (const Activation& a : activations)
      if (a.id == id) w = a.weight;
    return w;
  }

  // Starting at 100 keeps the entry time positive when the freeze ramp is skipped, since that
  // dates the entry 2 seconds back, to 98.
  float now = 100.0f, dt = 0.05f;
  // These defaults describe a single-player game in which nothing stands in the way of entry, so a
  // test sets only the condition it is about.
  bool fade = false, single = true, permitted = true, cutscene = false, shot = false, hasActor = true;
  uint32_t gameType = 14, level = 0;
  float shotProgress = 0.0f;
  PhotoModeActor actor;
  PhotoModeCamera camera;
  Vec3 probe{0, 0, 0}, velocity{0, 0, 0};
  bool probeAlive = false;
  int probeSteps = 0, rotations = 0, scopeCloses = 0;
  float wallX = 1000.0f;
  bool inputActive = false, scope = false, musicPaused = false;
  bool binocularsOpen = false, binocularsActive = false;
  int binocularCloses = 0;
  uint32_t inputSet = 0;
  bool pad = false, control257 = false, inverted = false, photoFlag = false, flowKeepsFlag = false;
  std::string calls;
  // Indexed by the kPhotoAct constants. A value stays held from frame to frame until the test
  // changes it, like a key that is kept down.
  float actions[kPhotoModeActionCount] = {};
  std::vector<Activation> activations;
  std::map<uint32_t, FSFXEffect*> effects;
  std::map<uint32_t, int32_t> stats;
  std::map<uint32_t, const char16_t*> texts;
  uint32_t profile[kPhotoLookSavedWords] = {};
  bool backBuffer = true;
  // Four pixels of four bytes fill the pitch of 16 exactly. A test that widens the image has to
  // raise the pitch with it.
  uint32_t width = 4, height = 2, pitch = 16;
  uint8_t fill[4] = {10, 20, 30, 255};
};

// Fixture for the tests that use FakeHost. The photo mode state and look outlive a single test, so
// both are reset before and after each one. The members are built before the constructor body
// runs, which means that the first reset already sees the fake host installed.
class PhotoModeTest : public ::testing::Test {
 protected:
  PhotoModeTest() {
    PhotoMode_ResetState();
    PhotoMode_ResetLook();
    host.actor.position = Vec3{0, 0, 0};
    host.camera.position = Vec3{0, 1.5f, -3};
  }
  ~PhotoModeTest() override {
    PhotoMode_UnregisterConsole();
    PhotoMode_ResetState();
    PhotoMode_ResetLook();
    // The capture counter is global too. Without this, a test that runs after the capture test
    // would start its file names at 3 instead of 0.
    PhotoCapture_SetCounter(0);
  }
  // One frame: the clock moves on, then the update runs.
  void Frame() {
    // The clock moves before the update, so the first frame after an entry already sees one dt of
    // elapsed time. The expected ramp values depend on this order.
    host.now += host.dt;
    PhotoMode_Update();
  }
  uint32_t Id(const char* blueprint, const char* property) {
    return host.LookPresetId(NameHash_Compute(blueprint), NameHash_Compute(property));
  }

  // Declared before the install guard on purpose of lifetime: members are destroyed in reverse
  // order, so the guard goes first and its pointer to the host stays valid until then.
  FakeHost host;
  ScopedInstall<PhotoModeHost> install{&PhotoModeHost_Get, &PhotoModeHost_Install, &host};
  PhotoModeState& s = PhotoMode_State();
  PhotoLook& look = PhotoMode_Look();
};

// ---- entry -----------------------------------------------------------------

TEST_F(PhotoModeTest, EntryIsRefusedOrLockedByTheGamesState) {
  // One row of the entry table. The fields up to shot are set on the host and the state, and the
  // last five are what entry must produce. Where entered is false the remaining columns are not
  // checked.
  struct Case {
    const char* what;
    bool fade, single, permitted;
    float alive;
    bool lockedLevel, cutscene, shot;
    bool entered, movement, rotation, fov, rampSkipped;
  };
  // The rows change one condition at a time. Permission is refused even after 5 seconds alive, and
  // the pair 0.5 and 1.0 puts the multiplayer limit between them, with exactly 1 second admitted.
  // The single-player rows enter with an alive time of 0, so that limit does not hold there.
  const Case cases[] = {
      {"a screen fade", true, true, true, 0, false, false, false, false, false, false, false, false},
      {"multiplayer without permission", false, false, false, 5, false, false, false, false, false, false, false, false},
      {"alive 0.5 s", false, false, true, 0.5f, false, false, false, false, false, false, false, false},
      {"alive 1 s", false, false, true, 1.0f, false, false, false, true, true, true, true, false},
      {"the locked level", false, true, true, 0, true, false, false, true, false, false, false, false},
      {"a cutscene", false, true, true, 0, false, true, false, true, false, true, true, true},
      {"a bullet-camera shot", false, true, true, 0, false, false, true, true, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset has to come before aliveTime is set, and it also clears what the previous row left
    // in the state.
    PhotoMode_ResetState();
    host.fade = c.fade;
    host.single = c.single;
    host.permitted = c.permitted;
    host.level = c.lockedLevel ? kPhotoModeLockedLevel : 0;
    host.cutscene = c.cutscene;
    host.shot = c.shot;
    host.shotProgress = 0.25f;
    s.aliveTime = c.alive;
    PhotoMode_Enter();
    EXPECT_EQ(s.active, c.entered);
    if (!c.entered) {
      EXPECT_FALSE(host.probeAlive);
      // A refused entry has created no probe, so there is nothing for the exit checks below to
      // undo.
      continue;
    }
    EXPECT_EQ(s.camMovementAllowed, c.movement);
    EXPECT_EQ(s.camRotationAllowed, c.rotation);
    EXPECT_EQ(s.camFovAllowed, c.fov);
    // Skipping the ramp is expressed as an entry dated 2 seconds back. At a clock of 100 the entry
    // time is 98, far beyond the half second that the freeze takes.
    EXPECT_FLOAT_EQ(s.enterTime, c.rampSkipped ? host.now - 2.0f : host.now);
    EXPECT_EQ(s.inBulletCam, c.shot);
    if (c.shot) {
      EXPECT_FLOAT_EQ(s.bulletCamStart, 0.25f);
    }
    EXPECT_TRUE(host.probeAlive);
    EXPECT_TRUE(host.inputActive);
    PhotoMode_Exit();
    EXPECT_FALSE(host.probeAlive);
    EXPECT_FALSE(host.inputActive);
  }
}

TEST_F(PhotoModeTest, AVisitHoldsTheControllersFlagThePhotoInputSetAndTheKeptPlayerCamera) {
  for (const bool keeps : {false, true}) {
    SCOPED_TRACE(keeps ? "the game flow keeps the flag" : "the flag goes with photo mode");
    // The call log is emptied for each pass, so the exact strings below also prove the order and
    // the number of the calls.
    host.calls.clear();
    host.flowKeepsFlag = keeps;
    PhotoMode_Enter();
    EXPECT_TRUE(host.photoFlag);
    EXPECT_EQ(host.inputSet, 1u);
    EXPECT_TRUE(host.inputActive);
    EXPECT_EQ(host.calls, "keep ");
    Frame();
    EXPECT_EQ(host.calls, "keep ") << "the player camera is kept once, at entry";
    PhotoMode_Exit();
    EXPECT_EQ(host.calls, "keep restore ");
    EXPECT_EQ(host.inputSet, 0u);
    EXPECT_FALSE(host.inputActive);
    EXPECT_EQ(host.photoFlag, keeps);
    // With keeps set, the exit leaves the flag up. Clearing it by hand means that a pass finds it
    // set only if its own entry did so.
    host.photoFlag = false;
  }
}

// The engine's answer: the photo-mode set goes over the game's registered
// contexts once, however often it is asked for, and set 0 gives them back.
TEST(PhotoModeEngineHostTest, ThePhotoInputSetReplacesTheGamesContextsOnce) {
  // This test leaves the fixture out, because it checks the real engine host and the real input
  // context stack.
  PhotoModeHost* engine = PhotoModeHost_Engine();
  InputContext* game = InputContext_Create(0);
  ASSERT_NE(game, nullptr);
  InputContext_AllocActions(game, 4);
  ASSERT_TRUE(InputContext_Register(0x51C0DE01u, game));
  const uint32_t below = InputContext_StackCount();
  // The counts below are absolute, so the test can only go on from an empty stack.
  ASSERT_EQ(below, 0u);
  EXPECT_TRUE(game->active);
  InputContext* photo = Input_PhotoModeKeyboardContext();
  ASSERT_NE(photo, nullptr);
  engine->SetInputSet(1);
  // The repeated call must not push a second time. If it did, the single return to set 0 further
  // down would leave one photo context on the stack.
  engine->SetInputSet(1);
  EXPECT_EQ(InputContext_StackCount(), 1u);
  EXPECT_EQ(InputContext_StackTop(), photo);
  EXPECT_TRUE(photo->active);
  EXPECT_FALSE(game->active) << "the game's contexts are off while the photo set is up";
  engine->SetInputSet(0);
  EXPECT_EQ(InputContext_StackCount(), 0u);
  EXPECT_FALSE(photo->active);
  EXPECT_TRUE(game->active);
  engine->SetInputSet(0);  // nothing to pop
  EXPECT_EQ(InputContext_StackCount(), 0u);
  // The context leaves the registry before it is destroyed, under the same key that it was
  // registered with.
  EXPECT_TRUE(InputContext_Unregister(0x51C0DE01u));
  InputContext_Destroy(game);
  Input_DestroyCameraContexts();
}

// Either source is enough to hide the cursor, and without both it stays visible. The state flag
// and PhotoMode_FreeCamera must agree while photo mode is active.
TEST_F(PhotoModeTest, APadOrTheRightMouseButtonHidesTheCursor) {
  struct Case {
    bool pad, control257, hidden;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
    SCOPED_TRACE(testing::Message() << "pad " << c.pad << ", control 257 " << c.control257);
    host.pad = c.pad;
    host.control257 = c.control257;
    PhotoMode_Enter();
    Frame();
    EXPECT_EQ(s.cursorHidden, c.hidden);
    EXPECT_EQ(PhotoMode_FreeCamera(), c.hidden);
    PhotoMode_Exit();
    EXPECT_FALSE(PhotoMode_FreeCamera()) << "an inactive photo mode never hides the cursor";
  }
}

TEST_F(PhotoModeTest, PitchFollowsTheInvertedLookTakenWhileAPitchRateIsGiven) {
  PhotoMode_Enter();
  host.actions[kPhotoActPitch] = 1.0f;
  Frame();
  // A full pitch rate turns 2 radians a second, so one frame of 0.05 s gives 0.1.
  EXPECT_FLOAT_EQ(s.angles.x, 2.0f * host.dt);
  host.inverted = true;
  Frame();
  // The second frame takes the 0.1 away again. The comparison allows a small error because the
  // result comes from adding and subtracting floats.
  EXPECT_NEAR(s.angles.x, 0.0f, 1e-6f) << "inverted: the same rate pitches the other way";
  host.actions[kPhotoActPitch] = 0.0f;
  host.inverted = false;
  Frame();
  EXPECT_TRUE(s.pitchInverted) << "without a pitch rate the setting stays as it was taken";
  host.actions[kPhotoActPitch] = 1.0f;
  // With a rate present the setting is read again, now not inverted, and the angle climbs from 0
  // back to 0.1.
  Frame();
  EXPECT_FLOAT_EQ(s.angles.x, 2.0f * host.dt);
}

TEST_F(PhotoModeTest, TheLeaveActionIsIgnoredInTheFrameOfEntry) {
  // The action is held before entry and never released. The first frame must skip it and the
  // second must obey it, otherwise the press that opened photo mode could close it at once.
  host.actions[kPhotoActLeave] = 1.0f;
  PhotoMode_Enter();
  Frame();
  EXPECT_TRUE(s.active);
  Frame();
  EXPECT_FALSE(s.active);
}

TEST_F(PhotoModeTest, TheConsoleEntersOnceAndLeavesOnce) {
  PhotoMode_RegisterConsole();
  uint8_t ok = 0;
  Console_Execute(u"Wendrak.PhotoMode.OnInit", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_TRUE(s.active);
  const float entered = s.enterTime;
  // The clock moves between the two entries, so a second entry that did run would show up as a
  // different enterTime.
  host.now += 1.0f;
  Console_Execute(u"Wendrak.PhotoMode.OnInit", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_EQ(s.enterTime, entered) << "a second entry while active does nothing";
  Console_Execute(u"Wendrak.PhotoMode.IsCapturing 1", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_TRUE(s.capturing);
  Console_Execute(u"Wendrak.PhotoMode.OnDeInit", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_FALSE(s.active);
  const float left = s.exitTime;
  host.now += 1.0f;
  Console_Execute(u"Wendrak.PhotoMode.OnDeInit", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  EXPECT_EQ(s.exitTime, left);
  // The fixture's destructor unregisters once more, so this call has to work when the commands are
  // already gone.
  PhotoMode_UnregisterConsole();
  EXPECT_EQ(Console_FindVariable(u"Wendrak.PhotoMode.FOV"), nullptr);
}

// Console output callback. The context is the string passed as the last argument of
// Console_Execute. The bar after each line tells an empty line from no output at all, and "Move
// WASD|" from two separate lines.
void Collect(const char16_t* line, void* context) {
  std::u16string* out = static_cast<std::u16string*>(context);
  *out += line;
  *out += u"|";
}

TEST_F(PhotoModeTest, PrintControlJoinsARowsTwoTextsOrPrintsNothing) {
  PhotoMode_RegisterConsole();
  host.texts[0xCA18AC63u] = u"Move";  // row 2
  host.texts[0xF5E75B84u] = u"WASD";
  host.texts[0xEC6217E3u] = u"Roll";  // row 3 lacks its second text
  struct Case {
    const char16_t* line;
    const char16_t* printed;
  };
  // Row 2 has both texts, row 3 only its first and row 6 neither. A row that lacks a text prints
  // nothing, not the half that exists.
  const Case cases[] = {{u"Wendrak.PhotoMode.PrintControl 2", u"Move WASD|"},
                        {u"Wendrak.PhotoMode.PrintControl 3", u""},
                        {u"Wendrak.PhotoMode.PrintControl 6", u""}};
  for (const Case& c : cases) {
    std::u16string out;
    uint8_t ok = 0;
    Console_Execute(c.line, 0, 0, &ok, &Collect, kConsoleSourceProgram, &out);
    EXPECT_TRUE(out == c.printed) << std::string(out.begin(), out.end());
  }
}

// ---- time --------------------------------------------------------------------

TEST_F(PhotoModeTest, TheTwoHundredthFrameStepUsesUpTheBudget) {
  PhotoMode_Enter();
  // No frame runs between the steps, so the values checked here come from PhotoMode_AdvanceTime
  // alone. Each step uses 1/200 of the budget, and step 200 brings timeAdvanced to 1.
  for (int i = 0; i < 199; ++i) PhotoMode_AdvanceTime();
  EXPECT_EQ(s.timeFactor, 1.0f) << "199 steps let game time run for a frame";
  EXPECT_FALSE(s.timeAdvancedLimitReached);
  EXPECT_FALSE(host.musicPaused);
  PhotoMode_AdvanceTime();
  EXPECT_EQ(s.timeFactor, 0.0f);
  EXPECT_FLOAT_EQ(s.timeAdvanced, 1.0f);
  EXPECT_TRUE(s.timeAdvancedLimitReached);
  EXPECT_TRUE(host.musicPaused);
  PhotoMode_AdvanceTime();
  EXPECT_EQ(s.timeFactor, 0.0f) << "later steps change nothing";
  // The call after the limit is the 201st, yet the count stays at 200: a spent budget stops the
  // counting as well.
  EXPECT_EQ(s.stepCount, 200.0f);
}

TEST_F(PhotoModeTest, GameTimeFreezesOverHalfASecondAndThawsOverHalfASecond) {
  // An eighth of a second is a quarter of the half-second ramp, so the factor falls by 0.25 a
  // frame. The fifth expected value checks that it holds at 0 and does not go below.
  host.dt = 0.125f;
  PhotoMode_Enter();
  const float expectFreeze[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
  for (float f : expectFreeze) {
    Frame();
    EXPECT_NEAR(s.timeFactor, f, 1e-5f);
  }
  EXPECT_TRUE(host.musicPaused);
  PhotoMode_Exit();
  EXPECT_EQ(s.timeFactor, 0.0f) << "the thaw starts from the frozen game";
  // The same ramp the other way: 0.125 / 0.5 gives 0.25 after the first frame, and the last value
  // checks that the factor stops at 1.
  const float expectThaw[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
  for (float f : expectThaw) {
    Frame();
    EXPECT_NEAR(s.timeFactor, f, 1e-5f);
  }
}

TEST_F(PhotoModeTest, LeavingDuringACutsceneThawsAtOnce) {
  host.cutscene = true;
  PhotoMode_Enter();
  Frame();
  EXPECT_EQ(s.timeFactor, 0.0f) << "no freeze ramp in a cutscene";
  PhotoMode_Exit();
  // No frame runs after the exit, so the full factor has to be set by the exit itself.
  EXPECT_EQ(s.timeFactor, 1.0f);
  // A cutscene that ends while photo mode is on ends photo mode too.
  PhotoMode_Enter();
  // Only the host's flag changes here. The update has to notice that the cutscene it was entered
  // in is over and leave without a call to PhotoMode_Exit from outside.
  host.cutscene = false;
  Frame();
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.timeFactor, 1.0f);
}

// ---- camera ------------------------------------------------------------------

TEST_F(PhotoModeTest, TheRadiusRowHoldsTheCameraNearThePlayer) {
  // The function returns the square, so 8 units for row 4 become 64. For row 0 and for row 7 it
  // gives 0, which stands for no limit and not for a radius of nothing.
  EXPECT_EQ(PhotoMode_SquaredRadius(4), 64.0f);
  EXPECT_EQ(PhotoMode_SquaredRadius(0), 0.0f);
  EXPECT_EQ(PhotoMode_SquaredRadius(7), 0.0f);
  for (int32_t row : {4, 0}) {
    SCOPED_TRACE(row);
    PhotoMode_ResetState();
    // With the player at the origin, 7.9 squared is 62.41 and lies inside 64, while the probe's
    // 8.1 squared is 65.61 and lies outside.
    host.camera.position = Vec3{0, 0, 7.9f};
    PhotoMode_Enter();
    s.restrictCameraIndex = row;
    host.probe = Vec3{0, 0, 8.1f};  // the last step carried it past 8 units
    Frame();
    const float expected = row == 4 ? 7.9f : 8.1f;  // back to the camera, or free with row 0
    EXPECT_FLOAT_EQ(host.camera.position.z, expected);
    PhotoMode_Exit();
  }
}

TEST_F(PhotoModeTest, PitchAndRollStopAt85DegreesAndTheRollLevels) {
  PhotoMode_Enter();
  host.actions[kPhotoActPitch] = 1.0f;
  host.actions[kPhotoActRoll] = -1.0f;
  // Forty frames at 0.1 radian ask for a pitch of 4, well past 85 degrees, which is about 1.48.
  // The angle must end on the limit itself.
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_FLOAT_EQ(s.angles.x, kPhotoModeAngleLimit);
  EXPECT_FLOAT_EQ(s.angles.z, -kPhotoModeAngleLimit);
  // The roll is kept twice, in the camera angles and in the look, and the clamped value has to
  // reach both.
  EXPECT_FLOAT_EQ(look.roll, -kPhotoModeAngleLimit);
  EXPECT_GT(host.rotations, 0);
  host.actions[kPhotoActPitch] = -1.0f;
  host.actions[kPhotoActRoll] = 0.0f;
  host.actions[kPhotoActResetRoll] = 1.0f;
  // Going from one pitch limit to the other takes about 30 frames at 0.1 radian, so 80 are plenty.
  // The roll must land on exactly 0 and not swing around it.
  for (int i = 0; i < 80; ++i) Frame();
  EXPECT_FLOAT_EQ(s.angles.x, -kPhotoModeAngleLimit);
  EXPECT_EQ(s.angles.z, 0.0f);
}

TEST_F(PhotoModeTest, TheZoomStaysInsideTheRangeWidenedAtEntry) {
  // Entry widens the range to include the camera's own field of view, so a player who comes in
  // with a wide view is not snapped to a narrower one.
  host.camera.fov = 2.0f;  // wider than 100 degrees: the range's top
  PhotoMode_Enter();
  EXPECT_FLOAT_EQ(s.fovRangeMin, kPhotoModeFovMin);
  EXPECT_FLOAT_EQ(s.fovRangeMax, 2.0f);
  host.actions[kPhotoActZoom] = 1.0f;  // narrower by 0.2 a frame
  // Twenty frames of 0.2 ask for 4 radians, more than the whole range, so each direction is
  // certain to run into its end.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FLOAT_EQ(host.camera.fov, kPhotoModeFovMin);
  host.actions[kPhotoActZoom] = -1.0f;
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FLOAT_EQ(host.camera.fov, 2.0f);
}

TEST_F(PhotoModeTest, TheProbeIsPushedOutOfAWallAndSlowsWithoutInput) {
  host.camera.position = Vec3{0, 0, 0};
  // An identity rotation makes the sideways action point along world x, which is the only axis
  // that the fake wall knows.
  host.camera.rotation = Matrix3_Identity();
  host.wallX = 0.5f;
  PhotoMode_Enter();
  host.actions[kPhotoActMoveSide] = 1.0f;  // along +x, into the wall
  // Overwritten before each frame, so after the loop the difference counts the steps of the last
  // frame only, when the probe is pressing against the wall.
  int stepsBefore = 0;
  for (int i = 0; i < 60; ++i) {
    stepsBefore = host.probeSteps;
    Frame();
  }
  EXPECT_EQ(host.probeSteps - stepsBefore, 2) << "a push moves the probe and steps it once more";
  // The push answers a penetration that has already happened, so the probe may sit a little
  // inside. The margin of 0.3 allows for that, while free movement would carry it much further in
  // 3 seconds.
  EXPECT_LT(host.probe.x, 0.5f + 0.3f) << "the wall holds the probe";
  EXPECT_LE(Vec3_Length(host.velocity), 3.0f);
  host.actions[kPhotoActMoveSide] = 0.0f;
  for (int i = 0; i < 40; ++i) Frame();
  // Compared with exact zero: the slowing has to end in a full stop, not in an ever smaller drift.
  EXPECT_EQ(Vec3_Length(host.velocity), 0.0f) << "without input the probe stops";
}

// ---- looks -------------------------------------------------------------------

TEST_F(PhotoModeTest, ContrastSwitchesTheAdjustmentPresetAndWritesItsEffect) {
  const uint32_t adjust = Id("Photomode_Adjustment", "Adjustment1");
  FSFXEffect* bc = FSFXEffect_Create(kFsfxBrightnessContrast);
  // The effect is registered with the host before entry, so the look code can find it in the first
  // frame that switches the preset on.
  host.effects[adjust] = bc;
  PhotoMode_Enter();
  look.contrast = 0.01f;
  Frame();
  EXPECT_EQ(host.LastWeight(adjust), 1.0f);
  EXPECT_FLOAT_EQ(static_cast<FSFXBrightnessContrast*>(bc)->v[kBcContrast], 0.01f);
  // Brightness was not touched, so its slot in the shared effect must hold the neutral 0 and not
  // something left over.
  EXPECT_EQ(static_cast<FSFXBrightnessContrast*>(bc)->v[kBcBrightness], 0.0f);
  // Back at the neutral value the preset is switched off through its weight.
  look.contrast = 0.0f;
  Frame();
  EXPECT_EQ(host.LastWeight(adjust), 0.0f);
  // Photo mode is left before the effect is deleted, because an active look may still write into
  // it.
  PhotoMode_Exit();
  delete bc;
}

TEST_F(PhotoModeTest, AnotherFilterSwitchesTheOldOneOffInTheSameFrame) {
  const uint32_t winter = Id("Photomode_Filters", "Winter"), misty = Id("Photomode_Filters", "Misty");
  PhotoMode_Enter();
  // Filters count from 1 in the look, with 0 for none. Number 2 must drive the Winter preset and
  // number 5 the Misty one.
  look.filter = 2;
  look.filterIntensity = 0.6f;
  Frame();
  EXPECT_FLOAT_EQ(host.LastWeight(winter), 0.6f);
  // With the log emptied, LastWeight reports on the next frame alone. It would give -1 for Winter
  // if that frame did not switch it off.
  host.activations.clear();
  look.filter = 5;
  Frame();
  ASSERT_GE(host.activations.size(), 2u);
  EXPECT_EQ(host.LastWeight(winter), 0.0f);
  EXPECT_FLOAT_EQ(host.LastWeight(misty), 0.6f);
  look.filter = 0;
  Frame();
  EXPECT_EQ(host.LastWeight(misty), 0.0f);
  EXPECT_EQ(PhotoMode_LookPresets().currentFilter, 0u);
}

TEST_F(PhotoModeTest, OptionPresetsApplyOnEveryWriteAndZeroLoadsTheSavedSet) {
  PhotoMode_RegisterConsole();
  PhotoMode_Enter();
  uint8_t ok = 0;
  Console_Execute(u"Wendrak.PhotoMode.Preset 2", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  Frame();
  EXPECT_FLOAT_EQ(look.focalDistance, 42.0f);
  EXPECT_EQ(look.border, 2);
  // A change by hand after the preset. Writing 2 over 2 leaves the variable's value the same, so
  // only a reaction to the write itself can bring 42 back.
  look.focalDistance = 5.0f;
  Console_Execute(u"Wendrak.PhotoMode.Preset 2", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  Frame();
  EXPECT_FLOAT_EQ(look.focalDistance, 42.0f) << "the same preset written again applies again";
  EXPECT_FLOAT_EQ(host.camera.fov, kPhotoModeFovMax) << "the preset's 1.92 is held to the range by the frame's clamp";

  PhotoLook saved;
  saved.contrast = 7.0f;
  saved.filter = 8;
  // The saved set goes straight into the host's profile block, which is what preset 0 reads.
  // Contrast 7 and filter 8 differ from the reset look, so they can only come from there.
  PhotoLook_ToWords(saved, 1.2f, host.profile);
  Console_Execute(u"Wendrak.PhotoMode.Preset 0", 0, 0, &ok, nullptr, kConsoleSourceProgram);
  Frame();
  EXPECT_FLOAT_EQ(look.contrast, 7.0f);
  EXPECT_EQ(look.filter, 8);
  PhotoMode_Exit();
  PhotoMode_UnregisterConsole();
}

TEST_F(PhotoModeTest, MovingOutOfTheScopeClosesItAndMovesTheCameraOff) {
  host.scope = true;
  host.actor.posture = 1;
  host.camera.rotation = Matrix3_Identity();
  PhotoMode_Enter();
  EXPECT_FLOAT_EQ(s.enterTime, host.now - 2.0f) << "no freeze ramp through the scope";
  // Set by hand, so the reaction to a move does not depend on what the entry allowed while scoped.
  s.camMovementAllowed = true;
  s.move = Vec3{0.5f, 0, 0};  // this frame's move
  // Called without Frame, so that repositionCamera can be seen while it is set. The next full
  // frame carries the move out and clears it.
  PhotoMode_UpdateOptions();
  EXPECT_EQ(host.scopeCloses, 1);
  EXPECT_FLOAT_EQ(s.fov, kPhotoModeDefaultFov);
  EXPECT_FLOAT_EQ(s.savedFov, kPhotoModeDefaultFov);
  EXPECT_TRUE(s.repositionCamera);
  const Vec3 before = host.camera.position;
  Frame();
  EXPECT_FALSE(s.repositionCamera);
  // With an identity rotation the offset shows directly in world axes: a camera at (0, 1.5, -3)
  // ends at (0.22, 1.19, -3.75).
  EXPECT_NEAR(host.camera.position.x, before.x + 0.22f, 1e-4f);
  EXPECT_NEAR(host.camera.position.y, before.y - 0.31f, 1e-4f);
  EXPECT_NEAR(host.camera.position.z, before.z - 0.75f, 1e-4f);
}

// Binoculars count as scoped while their page is open; a move closes the
// page only while it is up and not already closing.
TEST_F(PhotoModeTest, MovingClosesTheBinocularsOnlyWhileTheirPageIsActive) {
  struct Case {
    const char* what;
    bool active;
    int closes;
    float fov;
  };
  // In the closing row the camera's 1.2 must survive, because the default field of view belongs
  // only to a close that photo mode itself caused.
  const Case cases[] = {{"open and active", true, 1, kPhotoModeDefaultFov}, {"open, closing", false, 0, 1.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.binocularCloses = 0;
    host.binocularsOpen = true;
    host.binocularsActive = c.active;
    host.camera.fov = 1.2f;
    PhotoMode_Enter();
    EXPECT_TRUE(PhotoMode_IsScoped());
    s.move = Vec3{0, 0, 0.5f};
    PhotoMode_UpdateOptions();
    EXPECT_EQ(host.binocularCloses, c.closes);
    EXPECT_FLOAT_EQ(s.fov, c.fov);
    EXPECT_EQ(s.repositionCamera, c.closes == 1);
    PhotoMode_Exit();
    // Clears the reposition request of the first case, which no frame has carried out. Otherwise
    // the second case could find it still set.
    PhotoMode_ResetState();
  }
}

TEST_F(PhotoModeTest, TheTextCommandsFormatTheirValues) {
  char text[32];
  PhotoMode_FormatFocalDistance(42.0f, text, sizeof text);
  // The text shows half of the stored distance with one decimal, so 42 becomes 21.0.
  EXPECT_STREQ(text, "21.0m");
  PhotoMode_FormatFov(1.45046f, text, sizeof text);
  EXPECT_STREQ(text, "1.450");
}

// ---- the saved look ----------------------------------------------------------

TEST_F(PhotoModeTest, TheSavedLookRoundTripsAndAHostileBlockIsHeldToTheRanges) {
  PhotoLook a;
  a.brightness = 0.3f, a.whitePointNits = 250, a.contrast = -4, a.saturation = 1.5f, a.exposure = 2;
  a.filter = 17, a.filterIntensity = 0.4f, a.filmGrain = 0.2f, a.roll = 0.5f, a.dof = 1, a.aperture = 3;
  a.focalDistance = 12, a.vignette = 1, a.vignetteSize = 0.3f, a.vignetteIntensity = 0.7f, a.hideBrom = 1;
  a.hideEnemies = 1, a.border = 9, a.logo = 5, a.logoPlacement = 2, a.missionName = 1;
  uint32_t words[kPhotoLookSavedWords];
  PhotoLook_ToWords(a, 1.1f, words);
  PhotoLook b;
  float fov = 0.0f;
  PhotoLook_FromWords(words, &b, &fov);
  uint32_t again[kPhotoLookSavedWords];
  PhotoLook_ToWords(b, fov, again);
  // Comparing the words covers the whole saved block at once. The field of view travels beside the
  // look, not in it, so it has its own check.
  EXPECT_EQ(std::memcmp(words, again, sizeof words), 0);
  EXPECT_FLOAT_EQ(fov, 1.1f);
  EXPECT_EQ(b.border, 9);

  // Out of every range: each word lands on its range, a NaN on its reset
  // value, a filter or frame outside its table on none.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Copies the bits as they are, with no conversion between number types. A float word in the
  // block holds the float's own bit pattern.
  auto putF = [&](uint32_t i, float f) { std::memcpy(&words[i], &f, 4); };
  auto putI = [&](uint32_t i, int32_t v) { std::memcpy(&words[i], &v, 4); };
  // Words that are not overwritten keep the valid values from the round trip, so each check below
  // looks at one bad word among good ones.
  putF(0, 9.0f);     // Brightness
  putF(2, 1e9f);     // Contrast
  putF(3, nan);      // Saturation
  putI(5, 99);       // Filter
  putF(8, -3.0f);    // FOV
  putF(12, nan);     // FocalDistance
  putI(16, 7);       // HideBrom
  putI(18, -3);      // Border
  putI(19, 1000);    // Logo
  PhotoLook c;
  PhotoLook_FromWords(words, &c, &fov);
  EXPECT_EQ(c.brightness, 1.0f);
  EXPECT_EQ(c.contrast, 50.0f);
  // A NaN compares false with everything, so it has no nearest end of a range and takes the reset
  // value of 1. The 1e9 above is an ordinary number and is held to 50.
  EXPECT_EQ(c.saturation, 1.0f);
  // An index of 99 becomes 0 and not the last filter, since the nearest table entry would be a
  // look that nobody chose.
  EXPECT_EQ(c.filter, 0);
  EXPECT_FLOAT_EQ(fov, kPhotoModeFovMin);
  EXPECT_EQ(c.focalDistance, 1.0f);
  EXPECT_EQ(c.hideBrom, 1);
  EXPECT_EQ(c.border, 0);
  // The logo is treated as a range: 1000 is pulled down to its top, 5.
  EXPECT_EQ(c.logo, 5);
}

// ---- capture -----------------------------------------------------------------

TEST_F(PhotoModeTest, TheBitmapLayout) {
  // Rows are padded to a multiple of 4 bytes: 1366 pixels of 3 bytes are 4098, rounded up to 4100.
  EXPECT_EQ(Bmp_RowStride(1366), 4100u);
  std::vector<uint8_t> header;
  // The return value is the size of the whole file, pixels included, while the vector receives
  // only the 54 header bytes.
  EXPECT_EQ(BmpFile_WriteHeader(&header, 1366, 10), 4100u * 10 + 54);
  ASSERT_EQ(header.size(), 54u);
  EXPECT_EQ(header[0], 'B');
  EXPECT_EQ(header[1], 'M');
  // The pixel data begins right after the header of 14 + 40 bytes. Header numbers are
  // little-endian, so the lowest byte is enough to check values this small.
  EXPECT_EQ(header[10], 54);
  EXPECT_EQ(header[14], 40);
  EXPECT_EQ(header[28], 24);

  // Bottom row red, top row green, 3 pixels wide: rows of 9 bytes padded to
  // 12, bottom-up, in blue, green, red.
  uint8_t rgba[2][16] = {};  // pitch 16: wider than the 12 bytes a row holds
  for (int x = 0; x < 3; ++x) {
    rgba[0][x * 4 + 1] = 200;  // top row: green
    rgba[1][x * 4 + 0] = 100;  // bottom row: red
    rgba[1][x * 4 + 2] = 7;    // and a little blue
  }
  RenderReadBack image{rgba, sizeof rgba, 16, 3, 2};
  std::vector<uint8_t> file;
  ASSERT_TRUE(Bmp_Encode(image, &file));
  ASSERT_EQ(file.size(), 54u + 12 * 2);
  EXPECT_EQ(file[54], 7) << "the first pixel byte is the bottom-left blue";
  // Offset 54 is blue and 55 green, so red comes third, at 56.
  EXPECT_EQ(file[56], 100);
  EXPECT_EQ(file[54 + 9], 0) << "padding";
  // The second stored row begins at 54 + 12, and its green is one byte further, at 67.
  EXPECT_EQ(file[54 + 12 + 1], 200) << "then the top row";
  // A read-back whose pitch or byte count cannot hold its pixels is refused.
  RenderReadBack narrow{rgba, sizeof rgba, 8, 3, 2};
  // Three pixels of four bytes need 12 bytes a row, which a pitch of 8 cannot hold.
  EXPECT_FALSE(Bmp_Encode(narrow, &file));
  RenderReadBack shortBlock{rgba, 20, 16, 3, 2};
  // Two rows at a pitch of 16 need at least 16 + 12 bytes, so 20 would end within the second row.
  EXPECT_FALSE(Bmp_Encode(shortBlock, &file));
}

TEST_F(PhotoModeTest, TheGameFlowsFrameEndLeavesAPhotoModeRequestToTheRenderersFrameEnd) {
  // The game flow clears the request just before the renderer's frame end:
  // a request made in photo mode survives it, one made outside does not.
  RenderEffectService* fx = RenderEffectService_Get();
  // Photo mode is inactive at this point, so this stands for a request made outside it.
  s.capturing = true;
  fx->ClearCaptureRequest();
  EXPECT_FALSE(s.capturing);
  PhotoMode_Enter();
  s.capturing = true;
  fx->ClearCaptureRequest();
  EXPECT_TRUE(s.capturing);
  EXPECT_TRUE(fx->PhotoMode_IsActive());
  // The service answers from the look itself. Setting this one field must hide the player without
  // hiding the enemies.
  look.hideBrom = 1;
  EXPECT_TRUE(fx->PhotoMode_HidesPlayer());
  EXPECT_FALSE(fx->PhotoMode_HidesEnemies());
  fx->PhotoMode_Exit();
  EXPECT_FALSE(s.active);
  fx->PhotoMode_Enter();
  EXPECT_EQ(look.hideBrom, 0) << "each visit starts with everyone shown";
  fx->PhotoMode_Exit();
}

TEST_F(PhotoModeTest, ACaptureTakesTheNextFreeNameAndTheReadBacksOwnSize) {
  TestRoots roots;
  // The contents are distinct so that the test can tell an untouched file from one that was
  // overwritten.
  ASSERT_TRUE(roots.WriteGameFile("PhotoMode/00000000.bmp", "old 0"));
  ASSERT_TRUE(roots.WriteGameFile("PhotoMode/00000001.bmp", "old 1"));
  // Five pixels take 20 of the 32 bytes in a row, so an encoder that confused width with pitch
  // would show in the file size.
  host.width = 5, host.height = 3, host.pitch = 32;  // the back buffer, not the render size
  s.capturing = true;
  PhotoCapture_SaveIfRequested();
  EXPECT_FALSE(s.capturing);
  // The counter starts at 0, skips the two names in use, writes 2 and then points at the next
  // number, 3.
  EXPECT_EQ(PhotoCapture_Counter(), 3u);
  EXPECT_EQ(host.stats[53], 1);
  EXPECT_EQ(TestRoots::ReadFile(roots.GameRoot() + "/PhotoMode/00000000.bmp"), "old 0");
  EXPECT_EQ(TestRoots::ReadFile(roots.GameRoot() + "/PhotoMode/00000001.bmp"), "old 1");
  const std::string bmp = TestRoots::ReadFile(roots.GameRoot() + "/PhotoMode/00000002.bmp");
  // Five pixels of 3 bytes are 15, padded to 16, and three such rows plus the header make 102
  // bytes.
  ASSERT_EQ(bmp.size(), 54u + 16 * 3);
  uint32_t w = 0;
  // The width is stored at byte 18 of the file. It is copied out because the string's bytes need
  // not be aligned for a 32-bit read.
  std::memcpy(&w, bmp.data() + 18, 4);
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(uint8_t(bmp[54]), 30) << "blue of the fill";
  EXPECT_EQ(TestRoots::ReadFile(roots.GameRoot() + "/PhotoMode/00000002.bmp.tmp"), "") << "no temporary left";

  // No request, no picture; a failed read-back writes nothing at all.
  PhotoCapture_SaveIfRequested();
  host.backBuffer = false;
  s.capturing = true;
  PhotoCapture_SaveIfRequested();
  // The request is dropped on failure too, so the picture is not tried again in each following
  // frame, and the counter below shows that no number was used up.
  EXPECT_FALSE(s.capturing);
  EXPECT_EQ(PhotoCapture_Counter(), 3u);
  EXPECT_EQ(TestRoots::ReadFile(roots.GameRoot() + "/PhotoMode/00000003.bmp"), "");
}

}  // namespace photo_mode_test
