// The environment blend: volume priorities and weights, the parameter
// merges, the weather effect that follows the camera, and the level fog
// written by the loader thread while the frame copies it.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "entity/engine_classes/presentation/effect_volume.h"
#include "network/base/net_message.h"
#include "foundation/math/matrix3.h"
#include "game/cameras/view/camera.h"
#include "render/scene/world/env_volumes.h"
#include "render/scene/world/render_world.h"
#include "render/scene/world/sun_glare.h"
#include "resources/effects/fog_settings.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/effects/fog_chunks.h"
#include "tools/chunk_builder.h"
#include "tools/effect_entity_writer.h"
#include "tools/level_chunk_writer.h"
#include "resources/level/level_chunks.h"
#include "render/scene/scene_switches.h"
#include "render/core/device/render_device.h"
#include <mutex>

namespace {

// Parameter blocks hold floats as raw 32-bit words, so the tests convert through the bit pattern:
// W(1.0f) is 0x3F800000, not 1. The memcpy does this without breaking the aliasing rules, which a
// pointer cast would.
uint32_t W(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}
float F(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

struct Command {
  uint32_t id, command;
};
// Stands in for the effects system: it records each spawn, move and command so a test can check
// them afterwards, and hands out one fixed effect id.
class WeatherEffects final : public RenderEffectsAnswers {
 public:
  uint32_t Spawn(const Vec3& p, const Matrix3&, uint32_t templateId, uint32_t kind, uint32_t owner) override {
    spawns.push_back({p, templateId, kind, owner});
    return 77;
  }
  // Id 77 counts as alive only once something has been spawned. Before that, and for any other id,
  // the effect is gone, whatever `state` holds.
  int32_t EffectState(uint32_t id) override { return id == 77 && spawns.size() ? state : kEffectStateGone; }
  void SetEffectPosition(uint32_t, const Vec3& p) override { moved.push_back(p); }
  // The command is recorded even when the ring is full and the call returns false, so a test can
  // still see that a refused command was attempted.
  bool QueueCommand(uint32_t id, uint32_t c) override {
    commands.push_back({id, c});
    return !ringFull;
  }
  struct SpawnCall {
    Vec3 at;
    uint32_t templateId, kind, owner;
  };
  std::vector<SpawnCall> spawns;
  std::vector<Vec3> moved;
  std::vector<Command> commands;
  // Set by the tests to steer the next update: 0 stands for a running effect, 2 for an idle one.
  int32_t state = 0;
  bool ringFull = false;
};

class EnvVolumesTest : public ::testing::Test {
 protected:
  // The blend, the merged parameters and the weather are global, so each test starts by emptying
  // them. The recorder is installed first, and its command list is cleared last so that nothing
  // queued by the releases is counted by the test.
  void SetUp() override {
    RenderEffectsAnswers_Install(&fx_);
    EnvVolumes_Release();
    EnvParams_Clear();
    Weather_Release();
    fx_.commands.clear();
  }
  // The volumes go first and the recorder is uninstalled last, so it is still in place while the
  // weather is released. `fx_` dies with the fixture, so the global pointer must not outlive it.
  void TearDown() override {
    for (EffectVolumeRuntime* v : made_) delete v;
    EnvVolumes_Release();
    EnvParams_Clear();
    Weather_Release();
    RenderEffectsAnswers_Install(nullptr);
  }
  // A volume of a unit box at the origin with a weather choice.
  EffectVolumeRuntime* Volume(uint32_t guid, uint32_t priority, float fadeIn, float fadeOut,
                              std::vector<EffectSetWriterEffect> effects = {}) {
    // `made_` owns the volume. TearDown deletes whatever is still listed there, so a test that
    // deletes one early must also take it off the list.
    auto* v = new EffectVolumeRuntime(EntityGuid(guid));
    made_.push_back(v);
    EffectSetWriterSet w;
    w.fadeIn = fadeIn;
    w.fadeOut = fadeOut;
    w.priority = priority;
    EffectSetWriterEffect layer;
    // A set given no effects gets a single blend layer, so a caller interested only in weights and
    // priorities need not supply one.
    layer.typeHash = kVolumeEffectBlendLayer;
    layer.words = {0};
    w.effects = effects.empty() ? std::vector<EffectSetWriterEffect>{layer} : effects;
    VolumeShapeRecord box;
    box.type = kVolumeShapeBox;
    box.fields = {-1, 1, -1, 1, -1, 1};
    w.core.shapes = {box};
    // The message only points at these bytes, so `set` has to stay alive until HandleMessage
    // returns. Its size must also fit the 16-bit payload length.
    std::vector<uint8_t> set = EffectSetWriter_Set(w);
    NetMessage m{};
    m.type = 153;
    m.payload = set.data();
    m.payloadLength = uint16_t(set.size());
    m.target = guid;
    EXPECT_TRUE(v->HandleMessage(&m));
    return v;
  }
  // One frame's worth of work, in the order it depends on: the step moves each volume's weight for
  // the camera position and elapsed time, the blend turns weights into shares and merges
  // parameters, and the last call applies what was merged.
  void Frame(const Vec3& at, float dt) {
    EffectVolumes_Step(at, dt);
    EnvVolumes_Blend(at);
    EnvParams_ApplyAll();
  }
  WeatherEffects fx_;
  std::vector<EffectVolumeRuntime*> made_;
};

TEST_F(EnvVolumesTest, HigherPrioritiesTakeTheirShareFirst) {
  const Vec3 in{0, 0, 0};
  Volume(901, 7, 0.0f, 0.0f);
  Volume(902, 3, 0.0f, 0.0f);
  Frame(in, 0.1f);
  ASSERT_EQ(EnvVolumes_EntryCount(), 2u);
  EXPECT_FLOAT_EQ(EnvVolumes_FindEntry(901)->effective, 1.0f);
  EXPECT_FLOAT_EQ(EnvVolumes_FindEntry(902)->effective, 0.0f);
  EXPECT_EQ(EnvVolumes_FindEntry(901)->priority, 7);

  // 0.3 above leaves 0.7 below.
  made_[0]->weight = 0.3f;
  // Blends without a step, because a step would move the hand-set weight again. The upper volume
  // takes 0.3, and the lower one, whose own weight is 1, gets 1 * (1 - 0.3) = 0.7.
  EnvVolumes_Blend(in);
  EXPECT_FLOAT_EQ(EnvVolumes_FindEntry(901)->effective, 0.3f);
  EXPECT_NEAR(EnvVolumes_FindEntry(902)->effective, 0.7f, 1e-6f);
  // This last blend was not followed by an apply, so its merged parameters are dropped here.
  EnvParams_Clear();
}

TEST_F(EnvVolumesTest, EqualPrioritiesGiveTheLaterKeyFirstItsShare) {
  Volume(910, 5, 0.0f, 0.0f);
  Volume(911, 5, 0.0f, 0.0f);
  Frame(Vec3{0, 0, 0}, 0.1f);
  // Both weights are 1, so whichever volume is served first leaves nothing: 910 takes 1 and 911
  // gets 1 * (1 - 1) = 0.
  EXPECT_FLOAT_EQ(EnvVolumes_FindEntry(910)->effective, 1.0f);
  EXPECT_FLOAT_EQ(EnvVolumes_FindEntry(911)->effective, 0.0f);
}

TEST_F(EnvVolumesTest, FadesInAtOnceOutOverItsTimeThenTheEntryGoes) {
  Volume(920, 5, 0.0f, 2.0f);
  Frame(Vec3{0, 0, 0}, 0.1f);
  EXPECT_FLOAT_EQ(EnvVolumes_FindEntry(920)->effective, 1.0f);
  // The box ends at x = 1, so x = 5 is outside. With a fade-out of 2 seconds, the first one-second
  // frame takes the weight from 1 to 0.5 and the second to 0, at which point the entry is removed.
  const Vec3 out{5, 0, 0};
  Frame(out, 1.0f);
  ASSERT_NE(EnvVolumes_FindEntry(920), nullptr);
  EXPECT_FLOAT_EQ(EnvVolumes_FindEntry(920)->weight, 0.5f);
  Frame(out, 1.0f);
  EXPECT_EQ(EnvVolumes_FindEntry(920), nullptr);
}

TEST_F(EnvVolumesTest, AVanishedVolumeLosesItsEntry) {
  Volume(930, 5, 0.0f, 0.0f);
  Frame(Vec3{0, 0, 0}, 0.1f);
  ASSERT_NE(EnvVolumes_FindEntry(930), nullptr);
  // Deleted and popped together, otherwise TearDown would delete the volume a second time.
  delete made_.back();
  made_.pop_back();
  Frame(Vec3{0, 0, 0}, 0.1f);
  EXPECT_EQ(EnvVolumes_FindEntry(930), nullptr);
}

TEST_F(EnvVolumesTest, GlowWithBloomOnlyInTheSecondTakesItsValuesScaled) {
  uint32_t a[24] = {}, b[24] = {};
  b[kGlowBloomOn] = 1;
  b[kGlowBloomThreshold] = W(0.8f);
  b[kGlowBloomScale] = W(2.0f);
  b[kGlowBloomIterations] = 4;
  // The first block has no bloom to mix with, so the threshold and iterations arrive unchanged,
  // and only the scale is weighted: 2.0 * 0.5 = 1.0.
  EnvGlow_Blend(a, b, 0.5f);
  EXPECT_EQ(a[kGlowBloomOn], 1u);
  EXPECT_FLOAT_EQ(F(a[kGlowBloomThreshold]), 0.8f);
  EXPECT_FLOAT_EQ(F(a[kGlowBloomScale]), 1.0f);
  EXPECT_EQ(a[kGlowBloomIterations], 4u);
  // Both on: the blur passes are lerped and truncated.
  uint32_t c[24] = {};
  c[kGlowBloomOn] = 1;
  c[kGlowBloomIterations] = 1;
  EnvGlow_Blend(c, b, 0.5f);
  // 1 + (4 - 1) * 0.5 = 2.5, truncated to 2.
  EXPECT_EQ(c[kGlowBloomIterations], 2u);
}

// A volume's glow record reaches the camera's block: the loader drops only
// the last of two, and the one left fills the group, value and bloom words
// in the record's order over the camera's kept words.
TEST_F(EnvVolumesTest, AVolumesGlowRecordFillsTheCamerasBlock) {
  // Each word is the base plus its index, so a value found in the camera's block tells which
  // record word it came from. Word 10 is the exception because it is an integer count.
  auto glow = [](float base, uint8_t groupOn, uint8_t bloomOn) {
    EffectSetWriterEffect e;
    e.typeHash = kVolumeEffectUnused;
    for (int i = 0; i < 12; ++i) e.words.push_back(W(base + float(i)));
    e.words[10] = 6;  // the bloom's blur passes
    e.flags[0] = groupOn;
    e.flags[1] = bloomOn;
    return e;
  };
  EffectVolumeRuntime* v = Volume(9301, 5, 0.0f, 0.0f, {glow(100.0f, 1, 1), glow(200.0f, 0, 0)});
  ASSERT_EQ(v->set.effects.size(), 1u);
  Camera* camera = Camera_Current();
  ASSERT_NE(camera, nullptr);
  // The camera is shared with other tests, so its whole environment is saved here and put back at
  // the end.
  const CameraEnvironmentParams was = camera->environment;
  // Two marker values in words the glow record must not overwrite.
  camera->environment.words[0] = W(-0.5f);
  camera->environment.words[kGlowRadialThreshold] = W(0.75f);
  Frame(Vec3{0, 0, 0}, 0.1f);
  const uint32_t* w = camera->environment.words;
  EXPECT_EQ(F(w[0]), -0.5f) << "the region is kept";
  EXPECT_EQ(F(w[kGlowRadialThreshold]), 0.75f) << "the radial glow is kept";
  // The volume's weight is 1, so values arrive unscaled and show the mapping: record word 0 lands
  // in block word 5, word 2 in 7, word 3 in 4 and word 6 in 10.
  EXPECT_EQ(F(w[5]), 100.0f);
  EXPECT_EQ(F(w[7]), 102.0f);
  EXPECT_EQ(w[11], 1u) << "the group's flag";
  EXPECT_EQ(F(w[4]), 103.0f);
  EXPECT_EQ(F(w[10]), 106.0f);
  EXPECT_EQ(w[kGlowBloomOn], 1u);
  EXPECT_EQ(F(w[kGlowBloomThreshold]), 107.0f);
  EXPECT_EQ(w[kGlowBloomIterations], 6u);
  EXPECT_EQ(F(w[kGlowBloomFourth]), 111.0f);
  camera->environment = was;
}

TEST_F(EnvVolumesTest, TwoPresetsWithIdsStayApartAndFogStartsFromTheCurrent) {
  EnvParams_Merge(EnvParam_MakePreset(11, 1.0f), 0.5f);
  EnvParams_Merge(EnvParam_MakePreset(12, 1.0f), 0.25f);
  uint32_t id = 0;
  float w = 0.0f;
  // The newest merge sits at the head of the list, so preset 12 comes before 11. Their ids differ,
  // so each keeps its own weight instead of being blended.
  ASSERT_TRUE(EnvParam_Preset(EnvParams_Head(), &id, &w));
  EXPECT_EQ(id, 12u);
  EXPECT_FLOAT_EQ(w, 0.25f);
  ASSERT_TRUE(EnvParam_Preset(EnvParams_Head()->next, &id, &w));
  EXPECT_EQ(id, 11u);
  EXPECT_FLOAT_EQ(w, 0.5f);
  EnvParams_Clear();

  FogSettings base, thick;
  FogSettings_Init(&base);
  FogSettings_Init(&thick);
  FogSettings_Copy(&base, CurrentFog());
  const float keep = CurrentFog()->start;
  CurrentFog()->start = 100.0f;
  thick.start = 20.0f;
  // No fog is in the list yet, so the merge starts from the current fog: 100 + (20 - 100) * 0.5 =
  // 60. The result stays a single entry.
  EnvParams_Merge(EnvParam_MakeFog(thick), 0.5f);
  ASSERT_NE(EnvParam_Fog(EnvParams_Head()), nullptr);
  EXPECT_FLOAT_EQ(EnvParam_Fog(EnvParams_Head())->start, 60.0f);
  EXPECT_EQ(EnvParams_Head()->next, nullptr);
  // Cleared rather than applied, so the blended fog never reaches the current one, which is then
  // restored from the saved copy.
  EnvParams_Clear();
  CurrentFog()->start = keep;
  FogSettings_Copy(CurrentFog(), &base);
  FogSettings_Release(&base);
  FogSettings_Release(&thick);
}

TEST_F(EnvVolumesTest, AWeatherChoiceSpawnsBelowTheCameraAndFollowsIt) {
  Weather_CreateDefault();
  Weather_Current()->effectTemplate = 55;
  const uint32_t id = Weather_Current()->id;
  EnvParams_Merge(EnvParam_MakeWeatherChoice(id), 0.5f);
  // The merge itself sets the intensity; it does not wait for EnvParams_ApplyAll.
  EXPECT_FLOAT_EQ(Weather_Current()->intensity, 0.5f);
  EnvParams_ApplyAll();
  Camera* main = Camera_Record(0);
  ASSERT_NE(main, nullptr);
  const uint8_t active = main->active;
  const Vec3 was = main->position;
  main->active = 1;
  // Another camera current: the step goes back to the main camera.
  const Vec3 wasOther = Camera_Record(2)->position;
  Camera_Select(2);
  // Placed far from the main camera, so an effect spawned from the wrong camera would show up at
  // 50 instead of 1.
  Camera_Current()->position = Vec3{50, 50, 50};
  main->position = Vec3{1, 10, 3};
  Weather_UpdateEffect();
  EXPECT_EQ(Camera_CurrentIndex(), 0);
  ASSERT_EQ(fx_.spawns.size(), 1u);
  EXPECT_FLOAT_EQ(fx_.spawns[0].at.x, 1.0f);
  // The effect spawns 2 units below the camera: 10 - 2 = 8.
  EXPECT_FLOAT_EQ(fx_.spawns[0].at.y, 8.0f);
  EXPECT_EQ(fx_.spawns[0].kind, 0x81u);
  EXPECT_EQ(fx_.spawns[0].owner, 999u);
  main->position = Vec3{4, 10, 3};
  // The effect is still alive, so this update moves it to the new camera position and spawns no
  // second one.
  Weather_UpdateEffect();
  EXPECT_EQ(fx_.spawns.size(), 1u);
  ASSERT_EQ(fx_.moved.size(), 1u);
  EXPECT_FLOAT_EQ(fx_.moved[0].x, 4.0f);
  // Idle: restarted; suppressed to 0 while running: soft-stopped.
  fx_.state = 2;
  Weather_UpdateEffect();
  ASSERT_EQ(fx_.commands.size(), 1u);
  EXPECT_EQ(fx_.commands[0].command, 1u);
  fx_.state = 0;
  EnvParams_Merge(EnvParam_MakeWeatherChoice(0), 1.0f);  // a set id of 0
  EnvParams_ApplyAll();
  EXPECT_FLOAT_EQ(Weather_Current()->intensity, 0.0f);
  Weather_UpdateEffect();
  EXPECT_EQ(fx_.commands.back().command, 2u);
  // Stopping clears the id even when the ring is full.
  fx_.ringFull = true;
  Weather_StopEffects();
  EXPECT_EQ(fx_.commands.back().command, 4u);
  EXPECT_EQ(Weather_State()->effects[0], 0u);
  main->position = was;
  main->active = active;
  Camera_Record(2)->position = wasOther;
}

TEST_F(EnvVolumesTest, SuppressionLowersTheCurrentSetsIntensity) {
  Weather_CreateDefault();
  Weather_Current()->intensity = 1.0f;
  EnvParams_Merge(EnvParam_MakeSuppression(), 0.25f);
  // A suppression of weight 0.25 leaves three quarters of the intensity: 1.0 becomes 0.75.
  EXPECT_FLOAT_EQ(Weather_Current()->intensity, 0.75f);
  // A choice naming no set keeps the current one and sets its intensity.
  EnvParams_Merge(EnvParam_MakeWeatherChoice(0x1234u), 0.4f);
  EXPECT_EQ(Weather_State()->current, 0u);
  EXPECT_FLOAT_EQ(Weather_Current()->intensity, 0.4f);
  EnvParams_Clear();
}

// The loader thread's "FOG " read writes the level fog while the frame
// copies it; the render mutex keeps them apart (run under ThreadSanitizer).
class LockingRender final : public RenderService {
 public:
  void RenderMutex_Lock() override { mutex.lock(); }
  void RenderMutex_Unlock() override { mutex.unlock(); }
  // Recursive, so a thread already holding the render mutex can lock it again through a nested
  // call without deadlocking.
  std::recursive_mutex mutex;
};
}  // namespace


TEST(FogCopy, TheLoaderThreadsFogReadAndTheFramesCopyTakeTheRenderMutex) {
  LockingRender render;
  RenderService_Install(&render);
  ChunkBuilder b;
  b.FileHeader();
  b.Begin("FOG ", 1, 1);
  // The fifth and sixth values, 10 and 90, are the start and end distances checked below.
  for (float f : {0.5f, 0.6f, 0.7f, 0.0f, 10.0f, 90.0f, 0.8f, 1.0f, 0.5f, 0.5f}) b.F32(f);
  b.End();
  b.EndMarker();
  const std::vector<uint8_t> bytes = b.Take();
  FogSettings keepLevel, keepCurrent;
  FogSettings_Init(&keepLevel);
  FogSettings_Init(&keepCurrent);
  FogSettings_Copy(&keepLevel, LevelFog());
  FogSettings_Copy(&keepCurrent, CurrentFog());
  std::thread loader([&] {
    for (int i = 0; i < 200; ++i) {
      // Loading consumes the stream, so each round opens a new one over the same bytes. The order
      // is fixed: file header, tag, then the chunk header, whose size depends on the tag.
      MemReadStream s(bytes.data(), uint32_t(bytes.size()));
      ChunkReader_ReadFileHeader(&s);
      ChunkReader_ReadTag(&s);
      ChunkHeader h;
      h.headerSize = ChunkDispatcher_HeaderSize(s.lastTag);
      ChunkReader_ReadHeader(&s, h.words, h.headerSize);
      EXPECT_TRUE(FogChunk_Load(h, &s));
    }
  });
  for (int i = 0; i < 200; ++i) RenderWorld_CopyLevelFog();
  // The join comes before the fogs are read and restored below, since those accesses take no lock.
  loader.join();
  EXPECT_FLOAT_EQ(CurrentFog()->end, 90.0f);
  EXPECT_FLOAT_EQ(LevelFog()->start, 10.0f);
  FogSettings_Copy(LevelFog(), &keepLevel);
  FogSettings_Copy(CurrentFog(), &keepCurrent);
  FogSettings_Release(&keepLevel);
  FogSettings_Release(&keepCurrent);
  // `render` is a local, so the service must be uninstalled before it goes out of scope.
  RenderService_Install(nullptr);
}


// A "WTHR" read on the loader thread releases the weather sets and replaces
// the zones they are made of while the frame's post stage runs the weather
// effect from them; both sides hold the render mutex (run under
// ThreadSanitizer and AddressSanitizer).
namespace {
class WeatherLockingRender final : public RenderService {
 public:
  void RenderMutex_Lock() override { mutex.lock(); }
  void RenderMutex_Unlock() override { mutex.unlock(); }
  // These two forward to the real weather functions, so a reset requested through the service
  // really destroys the sets the frame may be using.
  void ResetEnvironmentSets() override { Weather_Release(); }
  void ApplyDefaultEnvironmentSet() override { Weather_CreateDefault(); }
  std::recursive_mutex mutex;
};
}  // namespace

TEST(WeatherRead, TheLoaderThreadsWeatherReadAndThePostStageTakeTheRenderMutex) {
  WeatherLockingRender render;
  RenderService_Install(&render);
  WeatherEffects fx;
  RenderEffectsAnswers_Install(&fx);
  // The switch and the main camera's active flag are global. Both are turned on so the post stage
  // runs the weather effect, and restored at the end.
  const uint8_t weatherSwitch = RenderSwitches[kSwitchWeather];
  RenderSwitches[kSwitchWeather] = 1;
  Camera* main = Camera_Record(0);
  const uint8_t active = main->active;
  main->active = 1;
  Camera_Select(0);
  WeatherWriter w;
  // Two zones should give two sets, which the count below confirms.
  for (const char* name : {"rain", "snow"}) {
    WeatherWriterZone z;
    z.name = name;
    z.params[9] = W(1.0f);   // the intensity
    z.params[11] = 55;       // the effect
    z.params[12] = W(2.0f);  // its drop
    w.zones.push_back(z);
  }
  ChunkBuilder b;
  b.FileHeader();
  WeatherWriter_Write(b, w);
  b.EndMarker();
  const std::vector<uint8_t> bytes = b.Take();
  std::thread loader([&] {
    for (int i = 0; i < 200; ++i) {
      MemReadStream s(bytes.data(), uint32_t(bytes.size()));
      ChunkReader_ReadFileHeader(&s);
      ChunkReader_ReadTag(&s);
      ChunkHeader h;
      h.headerSize = ChunkDispatcher_HeaderSize(s.lastTag);
      ChunkReader_ReadHeader(&s, h.words, h.headerSize);
      EXPECT_TRUE(Weather_ReadChunk(h, &s));
    }
  });
  for (int i = 0; i < 400; ++i) RenderWorld_DrawPost();
  loader.join();
  // One more frame after the join is certain to see the fully loaded sets, however the two loops
  // happened to interleave.
  RenderWorld_DrawPost();
  ASSERT_TRUE(Weather_HasSets());
  EXPECT_EQ(Weather_State()->count, 2u);
  EXPECT_EQ(Weather_Current()->effectTemplate, 55u);
  EXPECT_FALSE(fx.spawns.empty()) << "the frame ran the weather effect";
  // The weather is released while `fx` is still installed. Both locals are uninstalled afterwards,
  // so no global pointer to them remains.
  Weather_Release();
  Weather_Clear();
  main->active = active;
  RenderSwitches[kSwitchWeather] = weatherSwitch;
  RenderEffectsAnswers_Install(nullptr);
  RenderService_Install(nullptr);
}
