// Effect instances: spawning and its refusals, ids, the state table on a
// fake clock, layers and sort keys, moves, lights, sound and the template
// uses an instance holds.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "render/effects/base/effect_instance.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/effect_chunk_writer.h"

namespace {

// Sees everything, counts lights.
class OpenBackend : public FxBackend {
 public:
  bool LightsAllowed() override { return true; }
  void* AllocateLight() override {
    // The count rises before it picks a slot, so the first light gets slot 1 and the eighth slot
    // 0. From the ninth on addresses repeat, which does no harm here because WriteLight and
    // ReleaseLight ignore the pointer.
    ++allocated;
    return &lightStore[allocated % 8];
  }
  void WriteLight(void*, const LightValues& v) override { last = v; }
  void ReleaseLight(void*) override { ++released; }
  bool CameraActive() override { return true; }
  // The cache word is left untouched and the box ignored, so flipping `visible` takes effect on
  // the very next query.
  bool BoxVisibleCached(uint32_t*, const Aabb&) override { return visible; }
  int allocated = 0, released = 0;
  int lightStore[8] = {};
  LightValues last{};
  bool visible = true;
};

// Counts its prewarms; live while `live` is set.
class ProbeEmitter : public EffectEmitter {
 public:
  using EffectEmitter::EffectEmitter;
  // Liveness is set by hand, so a test decides when the last particle is gone instead of
  // simulating one.
  bool IsLive() const override { return live; }
  void Prewarm(float) override { ++prewarms; }
  bool live = false;
  int prewarms = 0;
};
class ProbeEffect : public EffectInstance {
 public:
  // Each emitter of this instance is made here, which is what makes the unchecked cast in
  // Emitter() valid. That accessor checks no bounds either: i must stay below emitters.size().
  EffectEmitter* CreateEmitter(uint32_t id) override { return new ProbeEmitter(id); }
  ProbeEmitter* Emitter(size_t i) { return static_cast<ProbeEmitter*>(emitters[i]); }
};

constexpr uint32_t kSmoke = 0x1234;
constexpr uint32_t kLoop = 0x2345;
constexpr uint32_t kBare = 0x3456;  // its entries name no definition

class EffectInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FxBackend_Install(&backend);
    Fx_SetEnabled(true);
    // Numbering restarts at 1 for each test, so tests can expect literal ids.
    Fx_ResetIds();
    // Lasts 2 s with two entries, hence two emitters: an update of 1.5 s gives phase 0.75.
    smoke = EffectTemplateWriter_AddToStore(kSmoke, 2.0f, {7, 8});
    // Lasts 1 s with a single entry, so the phase equals the seconds run since the last restart.
    loop = EffectTemplateWriter_AddToStore(kLoop, 1.0f, {7}, kFxTemplateLooping | kFxTemplatePrewarm);
    EffectTemplateWriter_AddToStore(kBare, 1.0f, {0x99}, 0, false);
  }
  void TearDown() override {
    Fx_DestroyAllInstances();
    Fx_ClearAssets();
    Fx_ResetIds();
    // The backend is a member of the fixture and dies with it, so it is uninstalled after the
    // instances that may still use it are gone.
    FxBackend_Install(nullptr);
  }
  // Bypasses Fx_SpawnEffect, and so its refusals, to get a ProbeEffect with its probe emitters.
  // The instance is registered and is freed by Fx_DestroyInstance or by TearDown; a test must not
  // delete it.
  ProbeEffect* Start(uint32_t hash, uint32_t spawnFlags = 15) {
    auto* fx = new ProbeEffect;
    EffectInstance_Construct(fx, spawnFlags);
    // The position matters to the move tests, which measure from x = 1.
    EffectInstance_Start(fx, Vec3{1, 2, 3}, Matrix3_Identity(), hash, nullptr, spawnFlags, 42);
    return fx;
  }
  // The public path with its checks: it makes an instance of its own, not a ProbeEffect, and
  // answers only with an id, 0 when refused.
  static uint32_t Spawn(uint32_t hash, uint16_t flags = 15) {
    return Fx_SpawnEffect(Vec3{0, 0, 0}, Matrix3_Identity(), hash, nullptr, flags, 999, nullptr);
  }
  OpenBackend backend;
  EffectTemplate* smoke = nullptr;
  EffectTemplate* loop = nullptr;
};

TEST_F(EffectInstanceTest, SpawnRefusals) {
  EXPECT_EQ(Spawn(0), 0u) << "template 0";
  EXPECT_EQ(Fx_LiveCount(), 0u);
  EXPECT_EQ(Spawn(0x9999), 0u) << "no such template";
  EXPECT_EQ(Spawn(kBare), 0u) << "only missing definitions";
  // Template 0 is turned away before anything is built, while the other two fail only in their
  // start and so leave an instance each.
  EXPECT_EQ(Fx_LiveCount(), 2u) << "left dead, registered until the next pass";

  // The map counts as iterated from here until the release. The release has to come before the
  // loop below, whose spawns would otherwise all be refused.
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, Fx_Registry(kFxRegistryMain));
  EXPECT_EQ(Spawn(kSmoke), 0u) << "while the main registry is iterated";
  AvlMapSnapshot_Release(&snap);

  while (Fx_LiveCount() < kFxMaxLiveEffects) ASSERT_NE(Spawn(kSmoke), 0u);
  // The two dead instances count towards the limit, so the loop above adds 1022 to reach 1024.
  EXPECT_EQ(Spawn(kSmoke), 0u) << "the 1025th";
  EXPECT_FALSE(Fx_CanStartEffect());
}

TEST_F(EffectInstanceTest, SpawnedInstanceIsRegisteredAndQueuedForTheWorker) {
  const uint32_t id = Spawn(kSmoke);
  ASSERT_NE(id, 0u);
  EffectInstance* fx = Fx_FindEffect(id);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->emitters.size(), 2u);
  EXPECT_EQ(fx->state, kEffectActive);
  EXPECT_FLOAT_EQ(fx->longestLife, 1.0f);
  // The use is counted per instance, not per emitter: two emitters, one reference.
  EXPECT_EQ(smoke->referenceCount, 1);
  EXPECT_EQ(Fx_FindDirectEffect(id), nullptr);
  FxCommand c = 0;
  // A spawn does not enter the update list itself; it queues a command. With id 1 and operation 0
  // that command is 0x100000000, the id in the high half.
  ASSERT_TRUE(FxRing_Pop(Fx_CommandRing(), &c));
  EXPECT_EQ(c, FxCommand_Make(id, kFxCommandJoinUpdate));
}

// Ids skip 0 and ids still held when the counter wraps.
TEST_F(EffectInstanceTest, IdsSkipZeroAndTakenIds) {
  EXPECT_EQ(Spawn(kSmoke), 1u);
  // The counter is unsigned: after handing out this value it wraps to 0, which means "no effect"
  // everywhere and can't be an id. 1 is still held by the first spawn, so the search goes on to 2.
  Fx_SetNextId(0xFFFFFFFFu);
  EXPECT_EQ(Spawn(kSmoke), 0xFFFFFFFFu);
  EXPECT_EQ(Spawn(kSmoke), 2u) << "0 and the taken 1 skipped";
  EXPECT_EQ(Fx_LiveCount(), 3u);
}

TEST_F(EffectInstanceTest, ConstructWhileIteratedLeavesNoId) {
  AvlMapSnapshot snap;
  Spawn(kSmoke);
  AvlMapSnapshot_Take(&snap, Fx_Registry(kFxRegistryMain));
  // This one lives on the stack and is gone before TearDown destroys the registered instances, so
  // it must not have entered a registry.
  EffectInstance fx;
  EffectInstance_Construct(&fx, 15);
  EXPECT_EQ(fx.id, 0u);
  AvlMapSnapshot_Release(&snap);
}

// The life of an instance on a fake clock.
TEST_F(EffectInstanceTest, StateTable) {
  // Idle start: no update, no layer entries.
  ProbeEffect* idle = Start(kSmoke, 15 | kEffectSpawnStartIdle);
  EXPECT_EQ(idle->state, kEffectHeld);

  // Non-looping: past its duration it stops, then ends once its last
  // particle and its voice are gone.
  ProbeEffect* once = Start(kSmoke);
  // One live emitter out of the two is enough to hold the instance in its ending state.
  once->Emitter(0)->live = true;
  once->voice = 5;
  once->Update(1.5f);
  EXPECT_FLOAT_EQ(once->phase, 0.75f);
  EXPECT_EQ(once->state, kEffectActive);
  // 1.5 s and 1 s make 2.5 s, past the 2 s duration. The voice and the particle don't delay the
  // stop, only the end after it.
  once->Update(1.0f);
  EXPECT_EQ(once->state, kEffectEnding);
  once->Update(0.1f);
  EXPECT_EQ(once->state, kEffectEnding) << "particle and voice live";
  once->Emitter(0)->live = false;
  once->Update(0.1f);
  EXPECT_EQ(once->state, kEffectEnding) << "voice still playing";
  // -1 is the value for no voice. With the emitter already dead, this removes the last thing the
  // ending waits for.
  once->voice = -1;
  once->Update(0.1f);
  EXPECT_EQ(once->state, kEffectEnded);

  // Spawn flag 0x80: idle instead of dead, and a restart runs it again.
  ProbeEffect* kept = Start(kSmoke, 15 | kEffectKindRestartable);
  // The first step overruns the 2 s duration; the second finds nothing left to wait for, as probe
  // emitters start out not live and no voice was set.
  kept->Update(2.5f);
  kept->Update(0.1f);
  EXPECT_EQ(kept->state, kEffectHeld);
  EffectInstance_Restart(kept);
  EXPECT_EQ(kept->state, kEffectActive);
  EXPECT_EQ(kept->phase, 0.0f);

  // Looping: restarts only while running.
  ProbeEffect* looping = Start(kLoop);
  looping->Update(0.75f);
  // The steps add up to 1.25 s of a 1 s loop. The overshoot is not carried over, which would give
  // 0.25: the new round starts with this whole step, so the phase is 0.5.
  looping->Update(0.5f);
  EXPECT_EQ(looping->state, kEffectActive);
  EXPECT_FLOAT_EQ(looping->phase, 0.5f) << "time = the step after a restart";
  EffectInstance_Stop(looping, false);
  // Without a live emitter there would be nothing to wait for, and the stopped loop could end
  // before its phase is checked. The phase then runs on from 0.5 to 1.25.
  looping->Emitter(0)->live = true;
  looping->Update(0.75f);
  EXPECT_EQ(looping->state, kEffectEnding);
  EXPECT_GT(looping->phase, 1.0f) << "a stopping loop does not restart";
}

// A prewarming loop prewarms on its first start and each time it comes
// back into view.
TEST_F(EffectInstanceTest, PrewarmWhenBackInView) {
  ProbeEffect* fx = Start(kLoop);
  EXPECT_EQ(fx->Emitter(0)->prewarms, 1) << "the first start";
  // A new instance counts as not yet seen, so its first visible update prewarms again, on top of
  // the prewarm done by the start.
  fx->Update(0.01f);
  EXPECT_EQ(fx->Emitter(0)->prewarms, 2) << "first seen";
  fx->Update(0.01f);
  EXPECT_EQ(fx->Emitter(0)->prewarms, 2) << "still in view";
  backend.visible = false;
  // An update has to run while the box is out of view: the instance notices the change only by
  // comparing one update with the next.
  fx->Update(0.01f);
  backend.visible = true;
  fx->Update(0.01f);
  EXPECT_EQ(fx->Emitter(0)->prewarms, 3) << "back in view";
}

TEST_F(EffectInstanceTest, LayersOfSpawnAndTemplateFlags) {
  EffectTemplateWriter_AddToStore(0x51, 1.0f, {7}, kFxTemplateLayer1);
  // With both layer bits set the higher layer wins, as the table below expects 3.
  EffectTemplateWriter_AddToStore(0x52, 1.0f, {7}, kFxTemplateLayer1 | kFxTemplateLayer3);
  // The template's second-layer flag leads to the same layer 1 as the spawn flag does; the direct
  // flag is independent of the layer.
  EffectTemplateWriter_AddToStore(0x53, 1.0f, {7}, kFxTemplateSecondLayer | kFxTemplateDirect);
  struct Case {
    uint32_t hash;
    uint32_t spawnFlags;
    int32_t layer;
    bool direct;
  } cases[] = {
      {kSmoke, 15, 0, false},
      {kSmoke, 15 | kEffectSpawnSecondLayer, 1, false},
      {0x51, 15, 1, false},
      {0x52, 15, 3, false},
      {0x53, 15, 1, true},
  };
  for (const Case& c : cases) {
    ProbeEffect* fx = Start(c.hash, c.spawnFlags);
    EXPECT_EQ(EffectInstance_Layer(fx), c.layer) << std::hex << c.hash;
    EXPECT_EQ(Fx_FindDirectEffect(fx->id) == fx, c.direct) << std::hex << c.hash;
  }
  // The counts are shared by all instances, so they are emptied before the exact numbers below are
  // compared.
  Fx_ResetRenderLists();
  ProbeEffect* layer3 = Start(0x52);
  layer3->Update(0.01f);
  // One entry per emitter, not per instance: this template has one, kSmoke further down has two.
  EXPECT_EQ(Fx_Layer(3)->count.load(), 1u);
  EXPECT_EQ(Fx_Layer(1)->count.load(), 0u);
  // Without spawn flag 0x1 an instance is never visible, never in a layer.
  ProbeEffect* undrawn = Start(kSmoke, 0x0E);
  undrawn->Update(0.01f);
  EXPECT_EQ(undrawn->colour, 0);
  EXPECT_EQ(Fx_Layer(0)->count.load(), 0u);
  // Hidden: updated, not drawn.
  ProbeEffect* hidden = Start(kSmoke);
  hidden->flags |= kEffectHidden;
  hidden->Update(0.01f);
  EXPECT_EQ(Fx_Layer(0)->count.load(), 0u);
  EXPECT_GT(hidden->phase, 0.0f);
  hidden->flags &= ~kEffectHidden;
  hidden->Update(0.01f);
  EXPECT_EQ(Fx_Layer(0)->count.load(), 2u);
  Fx_ResetRenderLists();
}

// Draw order within a layer: the sort keys and the heat-haze run.
class OrderEmitter : public EffectEmitter {
 public:
  // The log is borrowed and shared: emitters drawn in turn append their tags to it, so its content
  // is the draw order. It must outlive them.
  OrderEmitter(std::vector<int>* log, int tag) : EffectEmitter(0), log(log), tag(tag) {}
  void Render() override { log->push_back(tag); }
  std::vector<int>* log;
  int tag;
};

TEST_F(EffectInstanceTest, SortKeys) {
  // With the camera at the origin the distance of each test point is simply its x.
  Fx_SetCameraPosition(Vec3{0, 0, 0});
  const Vec3 near{10, 0, 0}, far{100, 0, 0}, beyond{20000, 0, 0};
  const uint32_t kClass = 0x0C000000u;
  struct Case {
    uint32_t blend;
    bool classOne;
    uint32_t classBits;
  } classes[] = {{0, true, 0x08000000u}, {1, true, 0x04000000u}, {11, false, 0x0C000000u}, {5, false, 0}};
  // The class number sits at bit 26: class 2 is 2 << 26 = 0x08000000. The first case sets the
  // class-one flag as well and shows that blend 0 takes precedence over it.
  for (const Case& c : classes)
    EXPECT_EQ(Fx_RenderSortKey(near, c.blend, 0, c.classOne, 0) & kClass, c.classBits) << c.blend;
  // 10 m of 10000 m is 0.001, which scales to 4194 and is shifted above the low byte. That byte
  // counts down from 255, giving 252 for entry 3, so that earlier entries get the greater key.
  EXPECT_EQ(Fx_RenderSortKey(near, 5, 0, false, 3), (uint32_t(0.001f * 4194303.0f) << 8) | 252u);
  EXPECT_GT(Fx_RenderSortKey(far, 5, 0, false, 0), Fx_RenderSortKey(near, 5, 0, false, 0)) << "far first";
  EXPECT_GT(Fx_RenderSortKey(near, 5, 0, false, 0), Fx_RenderSortKey(near, 5, 0, false, 1)) << "entry order";
  EXPECT_EQ(Fx_RenderSortKey(beyond, 5, 0, false, 0) & 0x00FFFF00u,
            Fx_RenderSortKey(Vec3{10000, 0, 0}, 5, 0, false, 0) & 0x00FFFF00u)
      << "distance clamped at 10000 m";
  // The switch is global. It has to be off again before the order check below, whose keys are
  // built from class and distance.
  Fx_SetSortByTexture(true);
  // 0x14005 cut to 14 bits leaves 5, and 0.001 of 65535 gives 65, so the key is 0x00050041. Entry
  // index 9 has no part in it.
  EXPECT_EQ(Fx_RenderSortKey(near, 5, 0x14005, false, 9), (0x0005u << 16) | uint32_t(0.001f * 65535.0f))
      << "14 bits of texture";
  Fx_SetSortByTexture(false);

  std::vector<int> log;
  OrderEmitter haze(&log, 9), blend0(&log, 2), plain(&log, 0), tieA(&log, 5), tieB(&log, 6);
  // Where the compiler puts the two locals is not fixed, so the expected order is worked out from
  // their addresses at run time.
  OrderEmitter* lower = &tieA < &tieB ? &tieA : &tieB;
  OrderEmitter* higher = lower == &tieA ? &tieB : &tieA;
  EffectRenderList list;
  EffectRenderList_Construct(&list, 8);
  EffectRenderList_Add(&list, &plain, Fx_RenderSortKey(far, 5, 0, false, 0));
  // Class 3 is the greatest, so heat haze sorts to the front; that is why the sorted draw can skip
  // it as one leading run.
  EffectRenderList_Add(&list, &haze, Fx_RenderSortKey(near, 11, 0, false, 0));
  // The higher address goes in first, so keeping the order of insertion would fail the check. Key
  // 77 is far below the distance key of `plain`, which puts the tie last.
  EffectRenderList_Add(&list, higher, 77);
  EffectRenderList_Add(&list, &blend0, Fx_RenderSortKey(near, 0, 0, false, 0));
  EffectRenderList_Add(&list, lower, 77);
  EffectRenderList_SortAndDraw(&list);
  EXPECT_EQ(log, (std::vector<int>{2, 0, lower->tag, higher->tag})) << "class 2, class 0 far, ties by address";
  EXPECT_EQ(list.count.load(), 1u) << "the heat-haze run stays";
  EffectRenderList_DrawHeatHaze(&list);
  EXPECT_EQ(log.back(), 9);
  EXPECT_EQ(list.count.load(), 0u);
  // The list has no destructor, so the array made by its construction is freed by hand.
  delete[] list.entries;

  // The 2049th entry of layer 0 is dropped, the count keeps growing.
  EffectRenderList* layer0 = Fx_Layer(0);
  // Sets the count directly instead of adding 2047 entries: the next add takes index 2047, the
  // last slot, and the one after it fails.
  layer0->count.store(kFxLayer0Capacity - 1);
  EXPECT_TRUE(EffectRenderList_Add(layer0, &plain, 1));
  EXPECT_FALSE(EffectRenderList_Add(layer0, &plain, 1));
  // The refused add raised the count too, to 2049, so a reader must clamp it to the capacity
  // before walking the entries.
  EXPECT_EQ(layer0->count.load(), kFxLayer0Capacity + 1);
  // The layer now points at an emitter on this stack, and the slots below it were never filled for
  // this count, so it must be emptied before anything draws it.
  Fx_ResetRenderLists();
}

TEST_F(EffectInstanceTest, MovesSweepBoundsAndSnapsLeaveNoDisplacement) {
  ProbeEffect* fx = Start(kSmoke);
  const Matrix3 turn = Matrix3_Identity();
  // Moves x from 1 to 2 while no time has run, which counts as placing the effect and not as
  // motion.
  EffectInstance_SetTransform(fx, Vec3{2, 2, 3}, &turn, false);
  EXPECT_EQ(fx->displacement.x, 0.0f) << "time 0";
  fx->phase = 0.5f;
  EffectInstance_SetTransform(fx, Vec3{4, 2, 3}, nullptr, false);
  EXPECT_EQ(fx->displacement.x, 2.0f);
  EXPECT_TRUE(fx->flags & kEffectMoving);
  // The box has to reach from the starting x of 1 to the new x of 4, so that the effect isn't
  // culled along its way.
  EXPECT_LE(fx->bounds.minX, 1.0f);
  EXPECT_GE(fx->bounds.maxX, 4.0f);
  // Without the snap this move from 4 to 9 would leave a displacement of 5.
  EffectInstance_SetTransform(fx, Vec3{9, 2, 3}, nullptr, true);
  EXPECT_EQ(fx->displacement.x, 0.0f) << "a snap";
  for (EffectEmitter* e : fx->emitters) {
    EXPECT_EQ(e->position.x, 9.0f);
    EXPECT_TRUE(e->jumped);
  }
}

// Off the main thread a move only queues: the registries are the main
// thread's.
TEST_F(EffectInstanceTest, MovesOffTheMainThreadOnlyQueue) {
  // A direct instance is used because it moves at once on the main thread: if it stays put here,
  // the calling thread is the reason.
  EffectTemplateWriter_AddToStore(0x53, 1.0f, {7}, kFxTemplateDirect);
  ProbeEffect* direct = Start(0x53);
  uint32_t id = direct->id;
  ASSERT_EQ(Fx_FindDirectEffect(id), direct);
  bool answered = false;
  std::thread other([&] { answered = Fx_SetEffectTransform(&id, Vec3{7, 7, 7}, nullptr, false); });
  // Joining first makes it valid to read `answered` and the position, which the other thread may
  // have written.
  other.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(direct->position.x, 1.0f) << "not moved on the other thread";
  FxTransformRequest move;
  // Taking the record out proves the move was queued and leaves the ring empty for the calls
  // below.
  ASSERT_TRUE(FxRing_Pop(Fx_TransformRing(), &move));
  EXPECT_EQ(move.effectId, id);
  EXPECT_EQ(move.position.x, 7.0f);
  // On the main thread the direct instance moves at once; a gone id is
  // cleared.
  EXPECT_TRUE(Fx_SetEffectTransform(&id, Vec3{5, 5, 5}, nullptr, false));
  EXPECT_EQ(direct->position.x, 5.0f);
  uint32_t gone = 0x7777;
  EXPECT_FALSE(Fx_SetEffectPosition(&gone, Vec3{0, 0, 0}));
  EXPECT_EQ(gone, 0u);
}

TEST_F(EffectInstanceTest, QueueRemoveAlwaysClearsTheId) {
  uint32_t none = 0;
  EXPECT_FALSE(Fx_QueueRemove(&none));
  uint32_t id = 55;
  // No instance has id 55. The queue functions don't look ids up, so true means only that the
  // command fitted.
  EXPECT_TRUE(Fx_QueueRemove(&id));
  EXPECT_EQ(id, 0u);
  // Nothing drains the ring meanwhile. The remove above holds one of the 1024 slots, so 1023 of
  // these fit and the rest are refused.
  for (int i = 0; i < 2000; ++i) Fx_QueueRestart(1);  // fills the ring
  id = 56;
  EXPECT_FALSE(Fx_QueueRemove(&id)) << "ring full";
  EXPECT_EQ(id, 0u);
}

// A template its store lets go of while instances hold it stays readable
// and goes with the last holder.
TEST_F(EffectInstanceTest, TemplateReleasedWhileHeldGoesWithTheLastHolder) {
  ProbeEffect* a = Start(kSmoke);
  ProbeEffect* b = Start(kSmoke);
  Fx_ClearAssets();
  EXPECT_EQ(EffectTemplate_Find(kSmoke, false), nullptr);
  // `smoke` may still be read because two instances hold it; after the last one is destroyed
  // below, the pointer dangles.
  ASSERT_EQ(a->effectTemplate, smoke);
  EXPECT_TRUE(smoke->released);
  EXPECT_FLOAT_EQ(a->effectTemplate->duration, 2.0f) << "still readable";
  Fx_DestroyInstance(a);
  EXPECT_EQ(smoke->referenceCount, 1);
  b->Update(0.1f);
  Fx_DestroyInstance(b);  // frees it (the sanitizer run sees a leak or a double free otherwise)
}

// The single light: released once its radius curve has no positive
// sample left (non-looping), kept while a later sample lights again.
TEST_F(EffectInstanceTest, SingleLightRelease) {
  struct Case {
    std::vector<float> radius;
    uint32_t flags;
    bool kept;
  } cases[] = {
      {{4, 0, 0}, kFxTemplateLight, false},
      {{4, 0, 3}, kFxTemplateLight, true},
      {{4, 0, 0}, kFxTemplateLight | kFxTemplateLooping, true},
  };
  uint32_t hash = 0x600;
  // Each case gets a template id of its own, so no case sees the curve of the one before.
  for (const Case& c : cases) {
    EffectTemplate* t = EffectTemplateWriter_AddToStore(++hash, 1.0f, {7}, c.flags);
    t->lightFalloff = 0.5f;
    // The samples are written by index next, so the curve needs its size first.
    Curve_SetSampleCount(&t->lightRadius, uint32_t(c.radius.size()));
    for (size_t i = 0; i < c.radius.size(); ++i) t->lightRadius.samples[i] = c.radius[i];
    backend.allocated = backend.released = 0;
    ProbeEffect* fx = Start(hash);
    EXPECT_TRUE(Fx_RegistryHas(kFxRegistryLight, fx->id));
    EXPECT_TRUE(fx->UpdateLights());
    EXPECT_EQ(backend.allocated, 1);
    EXPECT_FLOAT_EQ(backend.last.radius, 4.0f);
    EXPECT_FLOAT_EQ(backend.last.falloff, 2.0f) << "1 / (1 - falloff)";
    // Past the first sample, the only positive one in the first case. The second still has its 3
    // ahead, and the third will loop back to its 4.
    fx->phase = 0.6f;
    EXPECT_EQ(fx->UpdateLights(), c.kept) << hash;
    EXPECT_EQ(backend.released, c.kept ? 0 : 1) << hash;
    EXPECT_EQ(fx->lights.empty(), !c.kept) << hash;
  }
  // An idle instance has no lights.
  ProbeEffect* idle = Start(hash);
  // Takes the light first, so the empty list below shows a release and not a light that was never
  // there.
  idle->UpdateLights();
  idle->state = kEffectHeld;
  EXPECT_FALSE(idle->UpdateLights());
  EXPECT_TRUE(idle->lights.empty());
}

TEST_F(EffectInstanceTest, ParticleLightsReserveTheLightEntriesParticles) {
  EmitterDefWriter_AddToStore(0x700, 1.0f, 0, 5);
  EmitterDefWriter_AddToStore(0x710, 1.0f, 0, 9);
  EffectTemplate* t =
      EffectTemplateWriter_AddToStore(0x720, 1.0f, {0x700, 0x710}, kFxTemplateLight | kFxTemplateParticleLights);
  ProbeEffect* fx = Start(0x720);
  EffectInstance_AcquireLights(fx);
  // With the entry index left at its default the room covers both definitions: 5 + 9 = 14.
  EXPECT_EQ(fx->lights.capacity(), 14u);
  EXPECT_TRUE(fx->lights.empty()) << "per-particle lights come from the emitters";
  // The template is shared and read when lights are acquired, so changing it here affects the
  // second instance: entry 1 alone, 9 particles.
  t->lightEntryIndex = 1;
  ProbeEffect* one = Start(0x720);
  EffectInstance_AcquireLights(one);
  EXPECT_EQ(one->lights.capacity(), 9u);
}

// The template's sound starts when the effect comes into range and stops
// (its release sound played) when it leaves it.
class RangeAudio : public AudioAnswers {
 public:
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override { return hash == def.hash ? &def : nullptr; }
  // Range is judged along x alone, so a test moves the effect in and out by setting position.x.
  bool IsInRange(const Vec3& p, float maxDistance) override { return p.x <= maxDistance; }
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3&, float, uint32_t) override {
    *handle = 3;
    playing = true;
    ++plays;
  }
  void StopVoice(int32_t* handle, float, uint32_t flags) override {
    *handle = -1;
    playing = false;
    lastStopFlags = flags;
    ++stops;
  }
  // There is only one pretend voice, so the handle is not looked at.
  bool VoicePlaying(int32_t) override { return playing; }
  // The handle names a voice of the table, never a device voice.
  bool VoiceExists(int32_t) override { return false; }
  bool SoundOutputOff() override { return false; }
  AudioSoundDefinition def{0x5D, false, 10.0f};
  bool playing = false;
  int plays = 0, stops = 0;
  uint32_t lastStopFlags = 0;
};

TEST_F(EffectInstanceTest, SoundFollowsTheAudibleRange) {
  RangeAudio audio;
  AudioAnswers_Install(&audio);
  EffectTemplate* t = EffectTemplateWriter_AddToStore(0x800, 10.0f, {7});
  // Set before the start, which is when an instance with a sound enters the sound registry.
  t->soundId = 0x5D;
  ProbeEffect* fx = Start(0x800);
  EXPECT_TRUE(Fx_RegistryHas(kFxRegistrySound, fx->id));
  EXPECT_TRUE(fx->flags & kEffectSoundPending);
  fx->position.x = 20.0f;
  EffectInstance_UpdateSound(fx);
  EXPECT_EQ(audio.plays, 0) << "out of range";
  fx->position.x = 5.0f;
  EffectInstance_UpdateSound(fx);
  EXPECT_EQ(audio.plays, 1);
  EXPECT_EQ(fx->voice, 3);
  EXPECT_FALSE(fx->flags & kEffectSoundPending);
  EffectInstance_UpdateSound(fx);
  // Neither the range update nor an explicit start may cut off a voice that already plays.
  EffectInstance_StartSound(fx);
  EXPECT_EQ(audio.stops, 0) << "a playing voice is kept";
  EXPECT_EQ(fx->voice, 3);
  fx->position.x = 30.0f;
  EffectInstance_UpdateSound(fx);
  EXPECT_EQ(fx->voice, -1);
  EXPECT_EQ(audio.lastStopFlags, 1u) << "with its release sound";
  EXPECT_TRUE(fx->flags & kEffectSoundPending) << "starts again in range";
  fx->position.x = 1.0f;
  EffectInstance_UpdateSound(fx);
  EXPECT_EQ(audio.plays, 2);
  // The second voice is still playing. The instance is destroyed while `audio` is installed,
  // because TearDown runs only after this local is gone.
  Fx_DestroyAllInstances();
  AudioAnswers_Install(nullptr);
}

// Eight producers flood a ring while the main thread drains it: every
// accepted record arrives once and whole; the excess is refused.
TEST(FxRingTest, ProducersFloodTheRings) {
  FxRing<FxTransformRequest> ring;
  FxRing_Init(&ring, 1024, FxTransformRequest{});
  // 8 x 600 = 4800 pushes against 1024 slots, so 3776 are refused in the first round.
  constexpr int kProducers = 8, kEach = 600;
  std::atomic<int> accepted{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        FxTransformRequest r;
        // Ids run from 1 to 4800 without repeats, which leaves 0 to mark an unwritten record.
        r.effectId = uint32_t(p * kEach + i + 1);
        // The other fields are multiples of the id, so a record mixed from two writes shows up as
        // a mismatch. Floats hold these small whole numbers exactly, so comparing with == is
        // valid.
        r.position = Vec3{float(r.effectId), float(r.effectId) * 2, float(r.effectId) * 3};
        r.orientation.m[2][2] = float(r.effectId);
        if (FxRing_Push(&ring, r)) accepted.fetch_add(1);
      }
    });
  for (std::thread& t : producers) t.join();
  EXPECT_EQ(accepted.load(), 1024) << "no consumer: the ring's slots, no more";

  // Now drained while they produce.
  std::set<uint32_t> seen;
  std::atomic<bool> done{false};
  auto drainOne = [&] {
    FxTransformRequest r;
    if (!FxRing_Pop(&ring, &r)) return false;
    EXPECT_TRUE(seen.insert(r.effectId).second) << "applied twice: " << r.effectId;
    EXPECT_EQ(r.position.y, float(r.effectId) * 2) << "torn";
    EXPECT_EQ(r.orientation.m[2][2], float(r.effectId)) << "torn";
    return true;
  };
  // Empties the first round, so that the second starts with all slots free.
  while (drainOne()) {
  }
  // The second round sends the same ids again, which would otherwise count as applied twice.
  seen.clear();
  accepted = 0;
  producers.clear();
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        FxTransformRequest r;
        r.effectId = uint32_t(p * kEach + i + 1);
        r.position = Vec3{float(r.effectId), float(r.effectId) * 2, float(r.effectId) * 3};
        r.orientation.m[2][2] = float(r.effectId);
        while (!FxRing_Push(&ring, r)) std::this_thread::yield();
        accepted.fetch_add(1);
      }
    });
  // The joins need a thread of their own: the main thread is the consumer, and if it waited here
  // the ring would fill up and the producers would retry for ever.
  std::thread watcher([&] {
    for (std::thread& t : producers) t.join();
    done = true;
  });
  while (!done.load() || drainOne()) drainOne();
  // `done` is set after all joins, so once it reads true no push is outstanding, and the loop
  // above leaves only on finding the ring empty after that.
  watcher.join();
  EXPECT_EQ(seen.size(), size_t(kProducers * kEach));
  delete[] ring.slots;
}

// The smallest ring wraps every sixteen records: a producer whose free
// signal came from one read writes the slot another read of the lap before
// may still be copying out. Every record arrives whole, once (the thread
// checker reports the write over the copy otherwise).
TEST(FxRingTest, ASixteenSlotRingLapsUnderSixProducers) {
  FxRing<FxTransformRequest> ring;
  FxRing_Init(&ring, 16, FxTransformRequest{});
  ASSERT_EQ(ring.slotCount, 16u);
  // 9000 records through 16 slots make more than 560 laps, so the same slots are contended for
  // again and again.
  constexpr int kProducers = 6, kEach = 1500;
  std::atomic<int> finished{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        FxTransformRequest r;
        r.effectId = uint32_t(p * kEach + i + 1);
        r.position = Vec3{float(r.effectId), float(r.effectId) * 2, float(r.effectId) * 3};
        r.orientation.m[2][2] = float(r.effectId);
        while (!FxRing_Push(&ring, r)) std::this_thread::yield();
      }
      // Counted after the producer's last push has succeeded, so a full count means all records
      // are in the ring or already read.
      finished.fetch_add(1);
    });
  // One element more than there are records, because ids start at 1 and index the array directly.
  std::vector<uint8_t> seen(size_t(kProducers * kEach) + 1, 0);
  int popped = 0, torn = 0, twice = 0;
  for (;;) {
    FxTransformRequest r;
    if (FxRing_Pop(&ring, &r)) {
      ++popped;
      // The id is checked first: a torn one could lie outside `seen`, which the next branch
      // indexes with it.
      if (r.effectId == 0 || r.effectId >= seen.size() || r.position.y != float(r.effectId) * 2 ||
          r.orientation.m[2][2] != float(r.effectId))
        ++torn;
      else if (seen[r.effectId]++)
        ++twice;
    } else if (finished.load() == kProducers && Semaphore_Count(&ring.items) == 0) {
      // A failed pop alone may just mean the producers are behind. The finished count is read
      // before the item count: once all have finished no further signal can come, so zero items
      // then really means empty.
      break;
    }
  }
  for (std::thread& t : producers) t.join();
  EXPECT_EQ(popped, kProducers * kEach);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(twice, 0);
  delete[] ring.slots;
}

TEST(FxRingTest, SlotCountsArePowersOfTwoFromSixteen) {
  // Small requests are raised to the floor of 16, a power of two such as 32 is kept and not
  // doubled, and 1000 goes up to 1024. The ring's index mask works only with powers of two.
  EXPECT_EQ(FxRing_SlotCountFor(1), 16u);
  EXPECT_EQ(FxRing_SlotCountFor(32), 32u);
  EXPECT_EQ(FxRing_SlotCountFor(1000), 1024u);
}

}  // namespace
