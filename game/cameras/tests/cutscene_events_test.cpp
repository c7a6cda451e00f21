// The cutscene camera actor driving the view, the step rules of events (by
// time, option and seek), the engine's event kinds that change the view, the
// clock and console variables, bone tracks and the game's event kinds, all
// loaded from chunk files the cutscene writer makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "game/flow/services/gui_service.h"
#include "foundation/memory/heap.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "foundation/view/view_rect.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_camera.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_parts.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/cutscene/cutscene_tracks.h"
#include "game/cameras/cutscene/transform_track.h"
#include "game/cameras/view/camera.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "tools/chunk_builder.h"
#include "tools/cutscene_chunk_writer.h"
#include "game/cameras/tests/cutscene_test_support.h"

namespace cutscene_events {

// Plays cutscenes built in memory and checks what their cameras, events and bone tracks do to the
// view, clock, console, sound, effects and GUI. The fixture's Desc gives a base scene with the
// camera as actor 0 and the character as actor 1. A test adds events or bone tracks to it, sends
// it through the chunk loader, then runs Start, Update or Seek, and Stop. Update takes a step and
// not an absolute time, so the steps of a test add up. Doubles take the place of the services and
// record their calls, and SetUp and TearDown reset the shared state.
bool NoFile(const char*) { return false; }
// Filled through a plain function pointer, which has no object to store into, so it is a global
// and SetUp empties it.
std::vector<std::pair<uint32_t, bool>> g_hides;
bool RecordHide(uint32_t guid, bool hide) {
  g_hides.push_back({guid, hide});
  return true;
}

// Records screen fades and answers a constant noise.
struct SceneDouble : SceneService {
  std::vector<std::pair<int32_t, float>> fades;
  float noise = 0.0f;
  std::vector<bool> lateDraws;
  std::vector<uint32_t> colours;
  // Keeps the state, the seconds and the colour. The tests see the state as 1 or 2 for a fade that
  // starts and 0 when Stop puts the mode back.
  void ScreenFade_Start(int32_t state, float seconds, uint32_t colour, uint8_t, bool) override {
    fades.push_back({state, seconds});
    colours.push_back(colour);
  }
  void ScreenFade_SetLateDraw(bool late) override { lateDraws.push_back(late); }
  // A constant answer makes the camera shake repeatable, so a test can compute the same rotation
  // itself.
  float Noise_Perlin1(float) override { return noise; }
};

// Looks through the whole ring, not just the newest line. The 16-bit characters are cut to one
// byte, which is enough for the plain ASCII texts searched for.
bool HasLine(const char* text) {
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string line;
    for (const char16_t* p = Console_RingLine(i); p && *p; ++p) line += char(*p);
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// The three zeros are the colour, so this is a fade to or from black. The length and the flags
// follow.
std::vector<uint8_t> Fade(float seconds, uint32_t fadeFlags) {
  ChunkBuilder b;
  b.F32(0).F32(0).F32(0).F32(seconds).U32(fadeFlags);
  return b.Take();
}

std::vector<uint8_t> Words(std::initializer_list<float> fs) {
  ChunkBuilder b;
  for (float f : fs) b.F32(f);
  return b.Take();
}

// The resource loader here refuses each file, so the hero has no model after loading. Tests that
// need one put their own ModelInstance on the actor before Start.
class CutsceneEventsTest : public ::testing::Test {
 protected:
  SceneDouble scene;
  void SetUp() override {
    if (!Console_IsInitialised()) Console_Init();
    // The dispatcher is emptied before the cutscene loader registers, so handlers left by other
    // tests do not see these chunks.
    ChunkDispatcher_Reset();
    CutsceneLoader_Install();
    CutsceneActor_SetResourceLoader(&NoFile);
    CutsceneActor_SetEntityHider(&RecordHide);
    SceneService_Install(&scene);
    Camera_Reset();
    // The screen aspect is global and the wide screen test changes it, so it is set here and put
    // back in TearDown.
    View_SetScreenAspect(16.0f / 9.0f);
    g_hides.clear();
  }
  void TearDown() override {
    // The cutscenes go first, while the scene service and the entity hider are still installed, as
    // clearing a player may still call them.
    CutsceneRegistry_Clear();
    ChunkDispatcher_Reset();
    CutsceneActor_SetResourceLoader(nullptr);
    CutsceneActor_SetEntityHider(nullptr);
    SceneService_Install(nullptr);
    View_SetScreenAspect(16.0f / 9.0f);
    Time_SetScale(1.0f);
  }
  // A cutscene of 20 s with a camera "cam" standing at (10, 0, 0) looking
  // along its track, and a character "hero".
  static CutsceneDesc Desc() {
    CutsceneDesc c;
    c.name = "events";
    c.length = 20.0f;
    c.flags = kCutsceneUsesCameras;
    CutsceneActorDesc& cam = c.actors.emplace_back();
    cam.type = 0;
    cam.version = 27;
    cam.name = "cam";
    cam.fov = 0.8f;
    // The ends are 0.001 apart in z. That gives the track a direction to look along, while the
    // camera practically stands at x 10.
    const float a[3] = {10, 0, 0}, b[3] = {10, 0, 0.001f};
    cam.tracks.push_back(CutsceneWriter_StraightTrack(a, b, 0.0f, 20.0f));
    // Adding an element may move the vector's storage, so the cam reference must not be used after
    // this line.
    CutsceneActorDesc& hero = c.actors.emplace_back();
    hero.type = 2;
    hero.name = "hero";
    hero.version = 26;
    // This GUID is what the entity hider is called with when the cutscene hides or shows the
    // hero's entity.
    hero.linkedGuid = 42;
    hero.tracks.push_back(CutsceneWriter_StraightTrack(a, b, 0.0f, 20.0f));
    return c;
  }
  static CutscenePlayer* Load(const CutsceneDesc& c) { return CutsceneTest_Load(c); }
  // Relies on Desc placing the camera first. The cast is not checked.
  static CutsceneCameraActor* Cam(CutscenePlayer* p) { return static_cast<CutsceneCameraActor*>(p->actors[0]); }
  // Names the actor that an event acts on. Events that concern the whole cutscene pass an empty
  // description instead.
  static CutsceneEventCommonDesc At(const char* target) {
    CutsceneEventCommonDesc d;
    d.target = target;
    return d;
  }
};

// ---- the camera actor ---------------------------------------------------------------

TEST_F(CutsceneEventsTest, ABlendInSitsHalfwayAtHalfItsDuration) {
  CutsceneDesc c = Desc();
  c.actors[0].blendIn = 2.0f;
  // The blend starts from where the view is, so the view is put at the origin before the cutscene
  // starts.
  Camera_SetPosition(Vec3{0, 0, 0}, true);
  CutscenePlayer* p = Load(c);
  ASSERT_NE(p, nullptr);
  CutscenePlayer_Start(p, false);
  EXPECT_EQ(p->currentCamera, p->actors[0]);
  CutscenePlayer_Update(p, 1.0f);
  // After 1 s of the 2 s blend the view is halfway between x 0 and x 10, at 5. The next step
  // brings the time to 2.5 s, past the blend, and the view sits on the camera.
  EXPECT_NEAR(Camera_Current()->position.x, 5.0f, 1e-3f);
  CutscenePlayer_Update(p, 1.5f);
  EXPECT_NEAR(Camera_Current()->position.x, 10.0f, 1e-3f);
  // The view stores half the field, so it is doubled before it is compared with the 0.8 of the
  // description.
  EXPECT_NEAR(2.0f * Camera_Current()->halfFovY, 0.8f, 1e-4f);
}

TEST_F(CutsceneEventsTest, AWideScreenKeepsTheVerticalFieldAndWidensTheHorizontalOne) {
  View_SetScreenAspect(21.0f / 9.0f);
  CutscenePlayer* p = Load(Desc());
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 0.5f);
  EXPECT_NEAR(2.0f * Camera_Current()->halfFovY, 0.8f, 1e-4f);
  CutscenePlayer_Stop(p);
  p->cutsceneFlags |= kCutsceneHorizontalFov;
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 0.5f);
  // With the flag, 0.8 is the horizontal field at 16:9 and is widened for the real screen. Here c
  // is about 0.762, and 2 * atan(tan(0.4) / 0.762) comes to about 1.013 radians.
  const float c = (16.0f / 9.0f) / (21.0f / 9.0f);
  EXPECT_NEAR(2.0f * Camera_Current()->halfFovX, 2.0f * std::atan(std::tan(0.4f) / c), 1e-4f);
}

TEST_F(CutsceneEventsTest, ClipPlanesFromDataThatBreakTheProjectionAreRefused) {
  CutsceneDesc c = Desc();
  c.actors[0].viewFlags = kViewSetNear | kViewSetFar;
  // Near 5 lies beyond far 2. The pair is refused as a whole, so neither plane of the view changes
  // and the console says why.
  c.actors[0].nearClip = 5.0f;
  c.actors[0].farClip = 2.0f;
  const float nearBefore = Camera_Current()->nearClip, farBefore = Camera_Current()->farClip;
  CutscenePlayer* p = Load(c);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 0.5f);
  EXPECT_EQ(Camera_Current()->nearClip, nearBefore);
  EXPECT_EQ(Camera_Current()->farClip, farBefore);
  EXPECT_TRUE(HasLine("clip planes near 5 far 2 refused"));
  CutscenePlayer_Stop(p);
  // Good planes are set and given back at Stop.
  Cam(p)->nearClip = 0.5f;
  Cam(p)->farClip = 300.0f;
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 0.5f);
  EXPECT_EQ(Camera_Current()->nearClip, 0.5f);
  EXPECT_EQ(Camera_Current()->farClip, 300.0f);
  CutscenePlayer_Stop(p);
  // The view's own planes return because the cutscene had replaced them. They are compared
  // exactly, as saved values and not computed ones.
  EXPECT_EQ(Camera_Current()->nearClip, nearBefore);
  EXPECT_EQ(Camera_Current()->farClip, farBefore);
}

TEST_F(CutsceneEventsTest, AShakeEventOfNoDurationSwitchesAtOnce) {
  scene.noise = 0.5f;
  CutsceneDesc c = Desc();
  ChunkBuilder shake;
  // The last float, 0, is the duration, so the shake takes its full values at once. Frequency is
  // the first float and amplitudeZ is the third, 0.1.
  shake.U32(2).U32(kShakeEnabled).F32(2.0f).F32(0.2f).F32(0.1f).F32(0.3f).F32(1.0f).F32(1.0f).F32(0.0f);
  const uint32_t lead = 0;
  c.events.push_back(CutsceneWriter_Event(22, 3.0f, 11, At("cam"), shake.Take(), &lead));
  CutscenePlayer* p = Load(c);
  ASSERT_EQ(p->eventCount, 1u);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 2.9f);
  // Taken at 2.9 s, just before the event at 3.0 s, as the rotation without a shake.
  const Matrix3 still = Cam(p)->rotation;
  CutscenePlayer_Update(p, 0.1f);
  // A second small step, because 2.9 + 0.1 in floats may fall just short of 3.0.
  CutscenePlayer_Update(p, 0.1f);
  CutsceneCameraActor* cam = Cam(p);
  EXPECT_EQ(cam->currentShake.frequency, 2.0f);
  EXPECT_EQ(cam->currentShake.amplitudeZ, 0.1f);
  Matrix3 want = still;
  // The expected rotation runs the same shake function on the still rotation, with the camera's
  // own local time and path speed.
  CutsceneShake_Apply(cam->currentShake, cam->localTime, CutsceneTransformTrack_GetSpeed(cam->tracks[0], cam->localTime),
                      &want);
  EXPECT_TRUE(Matrix3_NearlyEqual(cam->rotation, want));
  // Guards against a shake that does nothing, which would satisfy the comparison above if the
  // expected matrix had not changed either.
  EXPECT_FALSE(Matrix3_NearlyEqual(cam->rotation, still));
}

TEST_F(CutsceneEventsTest, AQuietSeekPastTheEndLeavesTheView) {
  Camera_SetPosition(Vec3{1, 2, 3}, true);
  CutscenePlayer* p = Load(Desc());
  // The start time of 25 s lies past the cutscene's 20 s, so the camera must not take the view,
  // even for one frame.
  CutscenePlayer_StartFromMessage(p, 25.0f, -1, 0x2, true);
  EXPECT_EQ(Camera_Current()->position.x, 1.0f);
  EXPECT_FALSE(Cutscene_ViewUpdatesSuspended());
  CutscenePlayer_Stop(p);
  // Played from the start it takes the view.
  CutscenePlayer_StartFromMessage(p, 0.0f, -1, 0x2, true);
  CutscenePlayer_Update(p, 0.5f);
  EXPECT_EQ(Camera_Current()->position.x, 10.0f);
}

// ---- the step rules ---------------------------------------------------------------------

TEST_F(CutsceneEventsTest, AnOptionNumberFiresOnlyWithItsBitAndIsConsumedOtherwise) {
  CutsceneDesc c = Desc();
  CutsceneEventCommonDesc opt;
  // Option numbers count from 1, so option 3 is tested against bit 2, which is 0x4.
  opt.option = 3;
  c.events.push_back(CutsceneWriter_Event(13, 1.0f, 11, opt, {}));
  CutscenePlayer* p = Load(c);
  // The mask 0x4 holds the bit and the event fires. The mask 0x3 has just options 1 and 2, so the
  // event is marked as passed without firing and is not tried again in this run.
  for (int32_t mask : {0x4, 0x3}) {
    CutscenePlayer_Start(p, false);
    p->optionMask = mask;
    CutscenePlayer_Update(p, 1.5f);
    EXPECT_EQ(p->events[0]->active, 1) << mask;
    EXPECT_EQ(p->events[0]->fired, mask == 0x4 ? 1 : 0) << mask;
    CutscenePlayer_Stop(p);
  }
}

TEST_F(CutsceneEventsTest, ASeekFiresEveryEventUpToItInOrderWithShortenedFades) {
  CutsceneDesc c = Desc();
  // A seek to 10 s lands 3 s into this 5 s fade, so 2 s are left. The next one starts at 9 s and
  // lasts 4 s, so 3 s are left, and the one at 12 s is not reached.
  c.events.push_back(CutsceneWriter_Event(10, 7.0f, 11, {}, Fade(5.0f, 3)));
  c.events.push_back(CutsceneWriter_Event(10, 9.0f, 11, {}, Fade(4.0f, 2)));
  c.events.push_back(CutsceneWriter_Event(10, 12.0f, 11, {}, Fade(1.0f, 2)));
  CutsceneEventCommonDesc noSeek;
  // With this flag the seek passes the event without running it: active becomes 1 and fired stays
  // 0.
  noSeek.flags = kEventNoFireWhileSeeking;
  c.events.push_back(CutsceneWriter_Event(13, 1.0f, 11, noSeek, {}));
  CutscenePlayer* p = Load(c);
  ASSERT_EQ(p->eventCount, 4u);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Seek(p, 10.0f);
  ASSERT_EQ(scene.fades.size(), 2u);
  // Bit 0 of the fade flags picks the state: flags 3 give state 1 and flags 2 give state 2.
  EXPECT_EQ(scene.fades[0], (std::pair<int32_t, float>{1, 2.0f}));
  EXPECT_EQ(scene.fades[1], (std::pair<int32_t, float>{2, 3.0f}));
  // Index 3 is the event at 1 s, which was added last, so the array keeps the order of the file
  // and is not sorted by time.
  EXPECT_EQ(p->events[3]->fired, 0);
  EXPECT_EQ(p->events[3]->active, 1);
  // Fade flags bit 1: the fade mode returns to none at Stop.
  CutscenePlayer_Stop(p);
  ASSERT_EQ(scene.fades.size(), 4u);  // the two fades that ran
  EXPECT_EQ(scene.fades[2].first, 0);
  // Without fade flags bit 2 a fade also covers the HUD.
  EXPECT_EQ(scene.lateDraws, (std::vector<bool>{true, true}));
}

TEST_F(CutsceneEventsTest, AFadeWithFlagBit2LeavesTheHudUncovered) {
  CutsceneDesc c = Desc();
  c.events.push_back(CutsceneWriter_Event(10, 1.0f, 11, {}, Fade(1.0f, 4)));
  CutscenePlayer* p = Load(c);
  ASSERT_EQ(p->eventCount, 1u);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.5f);
  // Flags of 4 hold bit 2 alone, so the late draw is switched to false, where the fades without
  // that bit set it to true.
  EXPECT_EQ(scene.lateDraws, (std::vector<bool>{false}));
  CutscenePlayer_Stop(p);
}

TEST_F(CutsceneEventsTest, AFadeColourOutOfRangeOrNotANumberIsClamped) {
  CutsceneDesc c = Desc();
  ChunkBuilder b;
  // Red is not a number and becomes 0, green 2 is cut to 1 and blue -1 is raised to 0. With full
  // alpha the packed colour is 0xFF00FF00. A NaN fails ordinary comparisons, so a clamp has to be
  // written with it in mind.
  b.F32(std::nanf("")).F32(2.0f).F32(-1.0f).F32(1.0f).U32(1);
  c.events.push_back(CutsceneWriter_Event(10, 1.0f, 11, {}, b.Take()));
  CutscenePlayer* p = Load(c);
  ASSERT_EQ(p->eventCount, 1u);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.5f);
  EXPECT_EQ(scene.colours, (std::vector<uint32_t>{0xFF00FF00u}));
  CutscenePlayer_Stop(p);
}

// Presets are one word (bit 0: it has parameters); the override is held.
struct PresetEffects : RenderEffectsAnswers {
  // Holds the loaded presets in load order, so a test can pick one by index. The pointers are dead
  // once FsfxPreset_Destroy has run on them.
  std::vector<uint32_t*> made;
  std::vector<float> blends;
  void* held = nullptr;
  float heldWeight = -1.0f;
  // The word is read before the version is judged, so a preset of an unreadable layout still uses
  // up its bytes. It is not added to made.
  void* FsfxPreset_Load(ChunkReader* r, uint32_t version) override {
    uint32_t word = 0;
    ChunkReader_ReadU32(r, &word);
    if (r->state == kChunkFailed || version != 3) return nullptr;
    made.push_back(new uint32_t(word));
    return made.back();
  }
  bool FsfxPreset_HasParameters(void* preset) override { return (*static_cast<uint32_t*>(preset) & 1u) != 0; }
  // Notes just the blend position. The presets themselves are left as they are.
  void FsfxPreset_Blend(void*, void*, float t, void*) override { blends.push_back(t); }
  void FsfxPreset_Destroy(void* preset) override { delete static_cast<uint32_t*>(preset); }
  void Fsfx_SetOverride(void* preset, float weight) override {
    held = preset;
    heldWeight = weight;
  }
  void* Fsfx_Override() override { return held; }
};

TEST_F(CutsceneEventsTest, AFullScreenEffectBlendsItsPresetsOverItsDurationAndIsReleased) {
  PresetEffects effects;
  RenderEffectsAnswers_Install(&effects);
  CutsceneDesc c = Desc();
  ChunkBuilder blended, plain, unread;
  // B with parameters: weight 0 to 1 over 2 s, presets A, B and the blend.
  blended.U32(1).F32(2.0f).F32(0.0f).U32(3).U32(0xA0).F32(1.0f).F32(0.0f).F32(0.0f).U32(0xB1).U32(0xC0);
  c.events.push_back(CutsceneWriter_Event(33, 1.0f, 11, {}, blended.Take()));
  // With no duration the weight of 0.7 holds until the cutscene stops.
  plain.U32(0).F32(0.0f).F32(0.7f).U32(3).U32(0xD0);  // held until Stop
  c.events.push_back(CutsceneWriter_Event(33, 5.0f, 11, {}, plain.Take()));
  unread.U32(0).F32(0.0f).F32(0.7f).U32(9).U32(0xE0);  // a layout the effects cannot read
  c.events.push_back(CutsceneWriter_Event(33, 6.0f, 11, {}, unread.Take()));
  CutscenePlayer* p = Load(c);
  ASSERT_EQ(p->eventCount, 3u);
  // Three come from the first event and one from the second. The third event stays in the list,
  // though its preset came back null.
  ASSERT_EQ(effects.made.size(), 4u);
  // The first event loads A, then B, then the preset that receives the blend, so index 2 is the
  // one that is shown.
  void* blend = effects.made[2];
  CutscenePlayer_Start(p, false);
  // The event began at 1 s, so at 2 s it is 1 s into its 2 s and both the blend and the weight
  // stand at 0.5.
  CutscenePlayer_Update(p, 2.0f);
  EXPECT_EQ(effects.held, blend);
  EXPECT_NEAR(effects.heldWeight, 0.5f, 1e-5f);
  ASSERT_FALSE(effects.blends.empty());
  EXPECT_NEAR(effects.blends.back(), 0.5f, 1e-5f);
  CutscenePlayer_Update(p, 1.5f);
  EXPECT_EQ(effects.held, nullptr) << "released after its duration";
  EXPECT_EQ(effects.heldWeight, 0.0f);
  // The time is now 6.5 s, past the event at 6 s that has no preset. That event must not push out
  // the preset held since 5 s.
  CutscenePlayer_Update(p, 3.0f);
  EXPECT_EQ(effects.held, effects.made[3]);
  EXPECT_FLOAT_EQ(effects.heldWeight, 0.7f);
  CutscenePlayer_Stop(p);
  EXPECT_EQ(effects.held, nullptr);
  // Runs while the double is still installed, because its FsfxPreset_Destroy is what frees the
  // presets.
  CutsceneRegistry_Clear();  // the presets go with their events
  RenderEffectsAnswers_Install(nullptr);
}

// ---- the animation kinds ------------------------------------------------------------------

TEST(CutsceneAnimationFlags, TheFlagsWordMapsToPlayFlags) {
  // Bit 0 goes to 0x10000, bit 2 to 0x20000, bit 10 to 0x40000 and bit 6 to 0x300000, with 0x1 set
  // in each result. So 0x445, which has all four bits, gives 0x370001.
  const struct {
    uint32_t flags, mapped;
  } kCases[] = {{0x0, 0x1},       {0x1, 0x10001},   {0x4, 0x20001},
                {0x400, 0x40001}, {0x40, 0x300001}, {0x800, 0x1},  // only bit 10 reaches bit 18
                {0x445, 0x370001}};
  for (const auto& c : kCases) EXPECT_EQ(CutsceneEvent_MapAnimFlags(c.flags), c.mapped) << std::hex << c.flags;
}

TEST_F(CutsceneEventsTest, AnimationEventsDriveTheCameraPathTheCharacterAndItsLook) {
  CutsceneDesc c = Desc();
  ChunkBuilder path, freeze, look, keep;
  // The word 0x45 has bits 0, 2 and 6, which map to 0x10000, 0x20000 and 0x300000. With the
  // constant 0x1 that makes the 0x330001 checked below.
  path.U32(0x45).F32(0.2f).I32(-1).F32(0).F32(0).F32(0);
  c.events.push_back(CutsceneWriter_Event(0, 1.0f, 14, At("cam"), path.Take()));
  freeze.U32(0x40000000u | 0x10000000u).F32(0.2f).I32(-1).F32(0).F32(0).F32(0);
  c.events.push_back(CutsceneWriter_Event(0, 1.0f, 14, At("hero"), freeze.Take()));
  // The last word says which values the event sets. With 3 both the mode and the value are taken
  // over.
  look.I32(2).F32(0.5f).U32(3);
  c.events.push_back(CutsceneWriter_Event(14, 1.0f, 14, At("hero"), look.Take()));
  keep.I32(5).F32(0.25f).U32(0);  // neither bit: the look stays
  c.events.push_back(CutsceneWriter_Event(14, 2.0f, 14, At("hero"), keep.Take()));
  CutscenePlayer* p = Load(c);
  ASSERT_EQ(p->eventCount, 4u);
  CutsceneCharacterActor* hero = static_cast<CutsceneCharacterActor*>(p->actors[1]);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.5f);
  EXPECT_EQ(Cam(p)->pathFlags, 0x330001u);
  // The update steps to 1.5 s in one go, but the path counts from the event's own time of 1 s, so
  // 0.5 s have passed.
  EXPECT_NEAR(Cam(p)->pathElapsed, 0.5f, 1e-5f) << "measured from the trigger time";
  EXPECT_EQ(hero->animationFrozen, 1);
  EXPECT_EQ(hero->matchSpeed, 0);
  EXPECT_EQ(hero->lookMode, 2);
  EXPECT_FLOAT_EQ(hero->lookValue, 0.5f);
  const float timer = hero->lookTimer;
  CutscenePlayer_Update(p, 1.0f);
  EXPECT_EQ(hero->lookMode, 2);
  EXPECT_FLOAT_EQ(hero->lookValue, 0.5f);
  // The event at 2 s changes neither the mode nor the value, and the look timer keeps running past
  // it.
  EXPECT_GT(hero->lookTimer, timer);
  CutscenePlayer_Stop(p);
}

TEST_F(CutsceneEventsTest, EasingAndFieldOfViewEvents) {
  // The inputs are the progress t and the easing parts a and b. Progress past 1 is held at 1, NaN
  // gives 0, and parts that add up to more than the whole, such as 1 and 1, end at 1.
  struct Case {
    float t, a, b, want;
  } cases[] = {{0.5f, 0.25f, 0.25f, 0.5f}, {0.3f, 0.0f, 0.0f, 0.3f}, {0.0f, 0.25f, 0.25f, 0.0f},
               {1.0f, 0.25f, 0.25f, 1.0f}, {0.4f, 1.0f, 1.0f, 1.0f},  {2.0f, 0.0f, 0.0f, 1.0f},
               {NAN, 0.1f, 0.1f, 0.0f}};
  for (const Case& k : cases) EXPECT_NEAR(CutsceneEase_Evaluate(k.t, k.a, k.b), k.want, 1e-5f) << k.t << " " << k.a;
  CutsceneDesc c = Desc();
  // The words are the span, the end value and the two easing parts. At 2 s half the span has
  // passed, and even easing gives 0.8 + 0.5 * (1.2 - 0.8) = 1.0.
  c.events.push_back(CutsceneWriter_Event(2, 1.0f, 17, At("cam"), Words({2.0f, 1.2f, 0.25f, 0.25f})));
  // A span of zero jumps to its end value.
  c.events.push_back(CutsceneWriter_Event(2, 5.0f, 17, At("cam"), Words({0.0f, 0.5f, 0.25f, 0.25f})));
  CutscenePlayer* p = Load(c);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 2.0f);
  EXPECT_NEAR(Cam(p)->currentFov, 1.0f, 1e-5f);
  CutscenePlayer_Update(p, 3.5f);
  EXPECT_NEAR(Cam(p)->currentFov, 0.5f, 1e-6f);
  EXPECT_NEAR(2.0f * Camera_Current()->halfFovY, 0.5f, 1e-4f);
}

TEST_F(CutsceneEventsTest, ASubtitleShowsUntilTheNextOne) {
  CutsceneDesc c = Desc();
  ChunkBuilder a, b;
  // It asks for 5 s from 1 s on, but the next subtitle comes at 4 s, so it is cut to 3 s.
  a.U32(0x11).F32(5.0f);
  // A length of 0 with no later subtitle lasts to the end of the cutscene, at 20 s.
  b.U32(0x22).F32(0.0f);
  c.events.push_back(CutsceneWriter_Event(15, 1.0f, 11, {}, a.Take()));
  c.events.push_back(CutsceneWriter_Event(15, 4.0f, 11, {}, b.Take()));
  CutscenePlayer* p = Load(c);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.0f);
  EXPECT_EQ(p->subtitleHash, 0x11u);
  EXPECT_EQ(p->subtitleUntil - p->subtitleFrom, 3.0f);
  CutscenePlayer_Update(p, 3.0f);
  EXPECT_EQ(p->subtitleHash, 0x22u);
  EXPECT_EQ(p->subtitleUntil, 20.0f);
}

TEST_F(CutsceneEventsTest, StopRestoresTheTimeScaleTheConsoleVariableAndTheEnvironment) {
  static float value = 0.5f;
  // The static is initialised once per process, so it is set again here in case the test runs more
  // than once.
  value = 0.5f;
  Console_RegisterVariable(u"Cutscene.TestValue", kConsoleVarFloat, ConsoleVarDesc_Float(&value, 0.0f, 1.0f));
  Time_SetScale(1.0f);
  CutsceneDesc c = Desc();
  c.events.push_back(CutsceneWriter_Event(1, 1.0f, 11, {}, Words({0.25f})));
  const uint32_t lead = 0;
  ChunkBuilder set, over;
  // The order in the body is the new value as text, a word, then the variable's name.
  set.String("0.75").U32(0).String("Cutscene.TestValue");
  c.events.push_back(CutsceneWriter_Event(26, 1.0f, 11, {}, set.Take(), &lead));
  // Out of the variable's range: its own setter refuses it.
  over.String("7").U32(0).String("Cutscene.TestValue");
  c.events.push_back(CutsceneWriter_Event(26, 2.0f, 11, {}, over.Take(), &lead));
  // The view's environment block for 10 s: word 5 is the first read after
  // the byte of word 11.
  ChunkBuilder env;
  env.F32(10.0f).U8(1).U32(0x1234).U32(0).U32(0).U32(0).U32(0).U32(0);
  const uint32_t envVersion = 0;
  c.events.push_back(CutsceneWriter_Event(27, 1.0f, 11, {}, env.Take(), &envVersion));
  // A full copy from before the start, for the byte by byte comparison after Stop.
  const CameraEnvironmentParams before = Camera_Current()->environment;
  CutscenePlayer* p = Load(c);
  ASSERT_EQ(p->eventCount, 4u);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.5f);
  EXPECT_EQ(Time_GetScale(), 0.25f);
  EXPECT_EQ(value, 0.75f);
  EXPECT_EQ(Camera_Current()->environment.words[5], 0x1234u);
  CutscenePlayer_Update(p, 1.0f);
  // The event at 2 s asked for 7, outside 0 to 1, so the 0.75 from the event before is still
  // there.
  EXPECT_EQ(value, 0.75f);
  CutscenePlayer_Stop(p);
  EXPECT_EQ(Time_GetScale(), 1.0f);
  // Stop returns to the value from before the first change, 0.5. The environment block was due to
  // last until 11 s, so it too is put back by Stop and not by running out.
  EXPECT_EQ(value, 0.5f);
  EXPECT_EQ(std::memcmp(&Camera_Current()->environment, &before, sizeof before), 0);
  Console_UnregisterVariable(u"Cutscene.TestValue");
}

TEST_F(CutsceneEventsTest, HostileCountsDropTheirChunk) {
  CutsceneDesc c = Desc();
  ChunkBuilder many;
  // The count is far beyond the two words that follow it, so it has to be checked against the
  // bytes left before memory is asked for.
  many.U32(0x40000000u).I32(1).U32(1);
  c.events.push_back(CutsceneWriter_Event(19, 1.0f, 11, At("hero"), many.Take()));
  CutsceneEventCommonDesc skip;
  skip.skipped = {1, 2};
  // Writes a huge count in front of the two real entries, so the list seems to run far past the
  // end of the chunk.
  skip.skippedCountOverride = 0x7FFFFFFF;
  c.events.push_back(CutsceneWriter_Event(13, 1.0f, 11, skip, {}));
  c.events.push_back(CutsceneWriter_Event(13, 2.0f, 11, {}, {}));
  c.events.push_back({1, 2.5f, {}});  // a body cut short
  CutsceneBoneTrackBaseDesc base;
  ChunkBuilder ids;
  ids.I32(0).U32(0x20000000u).U32(1);
  c.actors[1].boneTracks.push_back(CutsceneWriter_BoneTrack(7, 3, base, ids.Take()));
  CutscenePlayer* p = Load(c);
  ASSERT_NE(p, nullptr);
  // Dropped events leave no gap: of the four written, the one at 2 s remains and sits at index 0.
  EXPECT_EQ(p->eventCount, 1u);
  ASSERT_NE(p->events[0], nullptr);
  EXPECT_EQ(p->events[0]->time, 2.0f);
  CutsceneModelActor* hero = static_cast<CutsceneModelActor*>(p->actors[1]);
  // Unlike a dropped event, a refused bone track keeps its slot, which stays null. The run below
  // must therefore step over it.
  EXPECT_EQ(hero->boneTracks[0], nullptr);
  EXPECT_TRUE(HasLine("more than its chunk holds"));
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 3.0f);
}

TEST_F(CutsceneEventsTest, PartFlagsSwitchTheModelsPartsAndHostileListsDropTheEvent) {
  CutsceneDesc c = Desc();
  const uint32_t lead = 0;
  ChunkBuilder parts;
  parts.U32(3).U32(1).U32(2).U32(999).U32(1).U32(0);  // set 1, 2 and one out of range; clear 0
  c.events.push_back(CutsceneWriter_Event(32, 1.0f, 11, At("hero"), parts.Take(), &lead));
  ChunkBuilder hostile;
  // The set list is empty and the clear list claims 0x40000000 entries. At four bytes each that is
  // 2 to the power 32, which wraps to 0 in 32 bits, so a check by plain multiplication would let
  // it through.
  hostile.U32(0).U32(0x40000000u).U32(5);
  c.events.push_back(CutsceneWriter_Event(32, 1.0f, 11, At("hero"), hostile.Take(), &lead));
  CutscenePlayer* p = Load(c);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->eventCount, 1u) << "the clear list longer than the chunk drops its event";
  EXPECT_TRUE(HasLine("more than its chunk holds"));
  CutsceneModelActor* hero = static_cast<CutsceneModelActor*>(p->actors[1]);
  ASSERT_EQ(hero->model, nullptr);
  ModelInstance* model = new ModelInstance();  // the actor's from here on: freed at Stop
  model->meshGroupFlags.count = 3;
  model->meshGroupFlags.bytes = static_cast<uint8_t*>(Heap_AllocArray(1, 3));
  // Each part starts in the opposite state to the one expected, so each must really be switched.
  // Entry 999 is beyond the three parts and is ignored.
  const uint8_t start[3] = {1, 0, 0};
  std::memcpy(model->meshGroupFlags.bytes, start, 3);
  hero->model = model;
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.5f);
  EXPECT_EQ(model->meshGroupFlags.bytes[0], 0);
  EXPECT_EQ(model->meshGroupFlags.bytes[1], 1);
  EXPECT_EQ(model->meshGroupFlags.bytes[2], 1);
  CutscenePlayer_Stop(p);
}

// Hands out event handles from 60 and records what happens to them.
struct SoundEventAudio : AudioAnswers {
  SoundEvent known{0x5eed30u};
  std::vector<std::pair<uint32_t, uint32_t>> triggered;  // hash, owner
  std::vector<int32_t> stopped, released;
  int32_t next = 60;
  // While this is true the sound counts as still playing, so the cutscene has to stop it and
  // cannot treat it as finished.
  bool alive = true;
  const SoundEvent* FindEvent(uint32_t hash) override { return hash == known.hash ? &known : nullptr; }
  // The handle is written through the pointer and counts up from 60, so its number tells which
  // trigger a later stop or release belongs to.
  void TriggerEvent(const SoundEvent* e, uint32_t owner, const Vec3*, int32_t* handle) override {
    triggered.push_back({e->hash, owner});
    *handle = next++;
  }
  void StopEvent(int32_t handle) override { stopped.push_back(handle); }
  void ReleaseEvent(int32_t* handle) override {
    released.push_back(*handle);
    *handle = -1;
  }
  bool EventAlive(int32_t) override { return alive; }
};

TEST_F(CutsceneEventsTest, SoundEventsAreHeldUntilStopAndNotTriggeredWhileSeeking) {
  SoundEventAudio audio;
  AudioAnswers_Install(&audio);
  CutsceneDesc c = Desc();
  ChunkBuilder sound;
  // The second word is the sound event's hash, which the double knows, and the third is the owner
  // that arrives with the trigger.
  sound.U32(2).U32(0x5eed30u).U32(77);
  c.events.push_back(CutsceneWriter_Event(30, 1.0f, 11, {}, sound.Take()));
  CutscenePlayer* p = Load(c);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->eventCount, 1u);
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.5f);
  ASSERT_EQ(audio.triggered.size(), 1u);
  EXPECT_EQ(audio.triggered[0].second, 77u);
  EXPECT_TRUE(audio.stopped.empty()) << "held while it plays";
  CutscenePlayer_Stop(p);
  ASSERT_EQ(audio.stopped.size(), 1u);
  EXPECT_EQ(audio.stopped[0], 60);

  // A seek past the event consumes it without a sound.
  audio.triggered.clear();
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Seek(p, 5.0f);
  // The event is still passed by the seek, just silently. No handle was given out either, so the
  // next trigger gets 61.
  EXPECT_TRUE(audio.triggered.empty());
  CutscenePlayer_Stop(p);

  // With the release flag the instance is let go at once: nothing to stop.
  p->cutsceneFlags |= kCutsceneReleaseSounds;
  audio.stopped.clear();
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.5f);
  EXPECT_EQ(audio.triggered.size(), 1u);
  // The second real trigger gives handle 61, which is released straight after the start and not
  // kept for Stop.
  EXPECT_EQ(audio.released.back(), 61);
  CutscenePlayer_Stop(p);
  EXPECT_TRUE(audio.stopped.empty());
  AudioAnswers_Install(nullptr);
}

TEST_F(CutsceneEventsTest, AnAnimationSpeedCurveDrivesTheTargetOverItsDurationOrGivesItsMean) {
  CutsceneDesc c = Desc();
  const uint32_t lead = 0;
  ChunkBuilder ramp;  // 0.5 to 1.5 over 2 s
  // The first float is the duration and the word before the values is their count, so two values
  // follow here.
  ramp.F32(2.0f).U32(10003).U32(1).U32(2).F32(0.5f).F32(1.5f);
  c.events.push_back(CutsceneWriter_Event(23, 1.0f, 11, At("hero"), ramp.Take(), &lead));
  ChunkBuilder mean;  // no duration: (1/2 + 2 + 3/2) / 2
  // With no duration there is nothing to run through, so the target gets the curve's mean. The end
  // values count half, and the sum 0.5 + 2 + 1.5 = 4 over two intervals gives 2.
  mean.F32(0.0f).U32(10003).U32(1).U32(3).F32(1.0f).F32(2.0f).F32(3.0f);
  c.events.push_back(CutsceneWriter_Event(23, 5.0f, 11, At("hero"), mean.Take(), &lead));
  ChunkBuilder broken;
  // Claims 0x7FFFFFFF values and holds none, so the event is left out and two remain.
  broken.F32(1.0f).U32(10003).U32(1).U32(0x7FFFFFFFu);
  c.events.push_back(CutsceneWriter_Event(23, 6.0f, 11, At("hero"), broken.Take(), &lead));
  CutscenePlayer* p = Load(c);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->eventCount, 2u) << "a curve longer than its chunk drops the event";
  CutsceneModelActor* hero = static_cast<CutsceneModelActor*>(p->actors[1]);
  ASSERT_EQ(hero->model, nullptr);
  ModelInstance* model = new ModelInstance();  // the actor's from here on: freed at Stop
  hero->model = model;
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.0f);
  // The ramp began at 1 s, so at 2 s it is halfway between 0.5 and 1.5.
  CutscenePlayer_Update(p, 1.0f);
  EXPECT_NEAR(model->clock.speed, 1.0f, 1e-5f) << "half-way along the ramp";
  CutscenePlayer_Update(p, 3.5f);
  EXPECT_NEAR(model->clock.speed, 2.0f, 1e-5f);
  CutscenePlayer_Stop(p);
}

// ---- bone tracks ----------------------------------------------------------------------------

TEST_F(CutsceneEventsTest, AnIdListKeepsEightIdsAndAnActorHeldElsewhereStaysFree) {
  CutsceneDesc c = Desc();
  CutsceneBoneTrackBaseDesc base;
  base.bone = "hand";
  base.id = 7;
  ChunkBuilder ids;
  ids.I32(3).U32(12);
  for (uint32_t i = 0; i < 12; ++i) ids.U32(100 + i);
  c.actors[1].boneTracks.push_back(CutsceneWriter_BoneTrack(7, 3, base, ids.Take()));
  base.flags = kTrackActiveAtStart;
  // Both links ask for the same actor and are on from the start, so they compete for it in the
  // order of the tracks.
  for (int32_t id : {1, 2}) {
    base.id = id;
    ChunkBuilder link;
    // The actor is called "cam", so the link finds its target without regard to case.
    link.String("CAM");
    c.actors[1].boneTracks.push_back(CutsceneWriter_BoneTrack(2, 3, base, link.Take()));
  }
  CutscenePlayer* p = Load(c);
  CutsceneModelActor* hero = static_cast<CutsceneModelActor*>(p->actors[1]);
  ASSERT_EQ(hero->boneTrackCount, 3u);
  const IdListTrack* list = static_cast<const IdListTrack*>(hero->boneTracks[0]);
  ASSERT_NE(list, nullptr);
  // Of the twelve ids from 100 on the first eight are kept, which makes the last one 107.
  EXPECT_EQ(list->idCount, 8u);
  EXPECT_EQ(list->ids[7], 107u);
  EXPECT_EQ(list->value, 3);
  CutscenePlayer_Start(p, false);
  EXPECT_EQ(hero->boneTracks[1]->active, 1);
  // The first link already holds the camera, so the second stays off. It does not take over by
  // itself when the first lets go: the test has to switch it on.
  EXPECT_EQ(hero->boneTracks[2]->active, 0);
  EXPECT_EQ(p->actors[0]->attached, 1);
  // Events switch tracks by id: the first link lets go, the second takes it.
  hero->SetTrackActive(1, false);
  EXPECT_EQ(p->actors[0]->attached, 0);
  hero->SetTrackActive(2, true);
  EXPECT_EQ(p->actors[0]->attached, 1);
  CutscenePlayer_Stop(p);
  // Stop frees the actor that the second link was still holding.
  EXPECT_EQ(p->actors[0]->attached, 0);
}

// Effects that start on asking and record the switches of their ids.
struct TrackEffects : RenderEffectsAnswers {
  std::vector<std::pair<uint32_t, bool>> switches;
  std::vector<uint32_t> started;
  bool CanStartEffect() override { return true; }
  uint32_t StartAttached(uint32_t templateId, uint32_t kind, uint32_t) override {
    EXPECT_EQ(kind, 15u);
    started.push_back(templateId);
    // Counts from 501, since the template was added just before, so the ids of the first and
    // second start differ.
    return 500 + uint32_t(started.size());
  }
  void QueueSetActive(uint32_t id, bool on) override { switches.push_back({id, on}); }
};

TEST_F(CutsceneEventsTest, AnEffectTrackStartsItsEffectAndSwitchesIt) {
  TrackEffects effects;
  RenderEffectsAnswers_Install(&effects);
  CutsceneDesc c = Desc();
  CutsceneBoneTrackBaseDesc base;
  base.bone = "hand";
  base.id = 5;
  base.flags = kTrackActiveAtStart;
  ChunkBuilder body;
  body.U32(0xE1);
  c.actors[1].boneTracks.push_back(CutsceneWriter_BoneTrack(5, 3, base, body.Take()));
  CutscenePlayer* p = Load(c);
  CutsceneModelActor* hero = static_cast<CutsceneModelActor*>(p->actors[1]);
  ASSERT_EQ(hero->boneTrackCount, 1u);
  CutscenePlayer_Start(p, false);
  EXPECT_EQ(effects.started, (std::vector<uint32_t>{0xE1}));
  hero->SetTrackActive(5, false);  // switched off, kept
  hero->SetTrackActive(5, true);   // the old one let go, a new one started
  CutscenePlayer_Stop(p);          // the new one let go
  EXPECT_EQ(effects.started.size(), 2u);
  // Letting go shows as a switch to true. Effect 501 is switched off and then let go when the
  // track comes on again, and 502, started in its place, is let go by Stop.
  EXPECT_EQ(effects.switches, (std::vector<std::pair<uint32_t, bool>>{{501, false}, {501, true}, {502, true}}));
  RenderEffectsAnswers_Install(nullptr);
}

// ---- the game's kinds -------------------------------------------------------------------------

TEST_F(CutsceneEventsTest, TheGameShowsTheLinkedEntityAgainByEvent) {
  CutsceneDesc c = Desc();
  ChunkBuilder show;
  show.U8(1).U8(0).U8(0).U8(0);
  const uint32_t lead = 0;
  c.events.push_back(CutsceneWriter_Event(1000, 2.0f, 11, At("hero"), show.Take(), &lead));
  CutscenePlayer* p = Load(c);
  ASSERT_EQ(p->eventCount, 1u);
  CutscenePlayer_Start(p, false);
  // Starting the cutscene hides the hero's linked entity, before the event has run.
  ASSERT_EQ(g_hides.size(), 1u);
  EXPECT_EQ(g_hides[0], (std::pair<uint32_t, bool>{42, true}));
  CutscenePlayer_Update(p, 2.5f);
  ASSERT_EQ(g_hides.size(), 2u);
  // The event at 2 s has passed by 2.5 s and shows the same entity again while the cutscene is
  // still playing.
  EXPECT_EQ(g_hides[1], (std::pair<uint32_t, bool>{42, false}));
}

// ---- the writer's seeds ------------------------------------------------------------------------

// The GUI's pages as a page event sees them: one loaded page, messages kept.
class PageGui : public GuiService {
 public:
  // One page counts as loaded, so the event for the page next to it, 0x9A6F, must send nothing.
  bool GUIMenu_IsPageLoaded(uint32_t pageId) override { return pageId == 0x9A6Eu; }
  void Gui_SendPageMessage(uint32_t pageId, uint32_t message) override { sent.push_back({pageId, message}); }
  std::vector<std::pair<uint32_t, uint32_t>> sent;
};

TEST_F(CutsceneEventsTest, AGuiPageShowsForItsSpanAndClosesAtStop) {
  PageGui gui;
  GuiService_Install(&gui);
  CutsceneDesc c = Desc();
  const uint32_t lead = 0;
  ChunkBuilder shown, missing, late;
  shown.U32(0x9A6Eu).F32(2.0f);
  missing.U32(0x9A6Fu).F32(2.0f);
  late.U32(0x9A6Eu).F32(1.0f);
  c.events.push_back(CutsceneWriter_Event(25, 1.0f, 11, {}, shown.Take(), &lead));
  c.events.push_back(CutsceneWriter_Event(25, 1.0f, 11, {}, missing.Take(), &lead));
  c.events.push_back(CutsceneWriter_Event(25, 10.0f, 11, {}, late.Take(), &lead));
  CutscenePlayer* p = Load(c);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->eventCount, 3u);
  using Sent = std::vector<std::pair<uint32_t, uint32_t>>;
  // In the records that follow, message 7 opens the page and message 8 closes it.
  CutscenePlayer_Start(p, false);
  CutscenePlayer_Update(p, 1.5f);
  EXPECT_EQ(gui.sent, (Sent{{0x9A6Eu, 7}})) << "a page not loaded is not sent anything";
  CutscenePlayer_Update(p, 2.0f);
  EXPECT_EQ(gui.sent, (Sent{{0x9A6Eu, 7}, {0x9A6Eu, 8}})) << "closed at the end of its 2 s";
  // At 10.5 s the late page is open and is due to close at 11 s, so its closing message has to
  // come from Stop.
  CutscenePlayer_Update(p, 7.0f);
  CutscenePlayer_Stop(p);
  EXPECT_EQ(gui.sent, (Sent{{0x9A6Eu, 7}, {0x9A6Eu, 8}, {0x9A6Eu, 7}, {0x9A6Eu, 8}})) << "Stop closes the open page";
  // A seek past the whole span never shows the page.
  gui.sent.clear();
  CutscenePlayer_Start(p, false);
  // The spans are 1 to 3 s and 10 to 11 s. At 15 s both are over, so neither an opening nor a
  // closing message is sent.
  CutscenePlayer_Seek(p, 15.0f);
  CutscenePlayer_Stop(p);
  EXPECT_TRUE(gui.sent.empty());
  GuiService_Install(nullptr);
}

TEST_F(CutsceneEventsTest, EveryKindTheWriterMakesLoadsWholeAndPlays) {
  for (const std::vector<uint8_t>& bytes : CutsceneWriter_FuzzSeeds()) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // Dispatches chunk after chunk until the stream has no more, which leaves the cutscenes in the
    // registry to be found by name.
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  CutscenePlayer* p = CutsceneRegistry_FindByName("kinds");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->eventCount, 35u);  // with the game's kinds 1000 to 1003
  for (uint32_t i = 0; i < p->eventCount; ++i) EXPECT_NE(p->events[i], nullptr) << i;
  CutsceneModelActor* hero = static_cast<CutsceneModelActor*>(p->actors[1]);
  ASSERT_EQ(hero->boneTrackCount, 7u);
  // A kind that did not read its body whole would leave a null slot here, so the index is printed
  // with the failure.
  for (uint32_t i = 0; i < 7; ++i) EXPECT_NE(hero->boneTracks[i], nullptr) << i;
  CutscenePlayer* sample = CutsceneRegistry_FindByName("Sample_Intro");
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->eventCount, 7u);  // four engine kinds, 1001 to 1003
  for (CutscenePlayer* q : {p, sample}) {
    CutscenePlayer_Start(q, false);
    // Eight steps of 0.4 s reach 3.2 s. The seek then goes back to 0.2 s, and Skip and Stop must
    // cope with a player that has been rewound.
    for (int i = 0; i < 8; ++i) CutscenePlayer_Update(q, 0.4f);
    CutscenePlayer_Seek(q, 0.2f);
    CutscenePlayer_Skip(q);
    CutscenePlayer_Stop(q);
  }
}

}  // namespace cutscene_events
