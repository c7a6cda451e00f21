// The effects' frame: the pass applies the rings and removes the dead, the
// job steps the update list on the task system, layers are drawn and
// emptied, the reset leaves nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/tasks/task_system.h"
#include "foundation/time/clock.h"
#include "platform/thread.h"
#include "render/effects/particles/fx_worker.h"
#include "tools/effect_chunk_writer.h"

namespace {

class SeeAll : public FxBackend {
 public:
  bool CameraActive() override { return true; }
  bool BoxVisibleCached(uint32_t*, const Aabb&) override { return true; }
};

// Logs its draws; an update may take its time.
class SlowEmitter : public EffectEmitter {
 public:
  using EffectEmitter::EffectEmitter;
  void Render() override { ++renders; }
  int renders = 0;
};
class SlowEffect : public EffectInstance {
 public:
  EffectEmitter* CreateEmitter(uint32_t id) override { return new SlowEmitter(id); }
  void Update(float dt) override {
    if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    EffectInstance::Update(dt);
    updates.fetch_add(1);
  }
  int delayMs = 0;
  std::atomic<int> updates{0};
};

constexpr uint32_t kSmoke = 0x4321;

class FxWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three workers whatever the machine has, so the job runs beside the
    // main thread here as it does in the program.
    PlatThread_OverrideHardwareThreads(4);
    TaskSystem_Init();
    Fx_Init();
    FxBackend_Install(&backend);
    Fx_SetEnabled(true);
    EffectTemplateWriter_AddToStore(kSmoke, 1.0f, {7});
    EffectTemplateWriter_AddToStore(0x55, 1.0f, {7}, kFxTemplateLayer3);
    // A clock that was never started has no time scale: game time would
    // stand still.
    Time_Init();
    Time_SetFixedStep(0.1f);
    Time_EndFrame();
  }
  void TearDown() override {
    Fx_Release();
    Fx_ClearAssets();
    Fx_ResetIds();
    Time_SetFixedStep(0.0f);
    Time_Init();
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(0);
  }
  SlowEffect* Start(uint32_t hash = kSmoke) {
    auto* fx = new SlowEffect;
    EffectInstance_Construct(fx, 15);
    EffectInstance_Start(fx, Vec3{0, 0, 0}, Matrix3_Identity(), hash, nullptr, 15, 999);
    return fx;
  }
  static void Frame() {
    Fx_WorkerPass();
    Fx_KickWorker();
    Fx_WaitForJob();
  }
  SeeAll backend;
};

TEST_F(FxWorkerTest, PassJobAndLayers) {
  SlowEffect* fx = Start();
  SlowEffect* hidden3 = Start(0x55);
  EXPECT_EQ(fx->updates.load(), 0);
  Frame();
  EXPECT_EQ(Fx_UpdateList()->size(), 2u) << "command 0 joined both";
  EXPECT_EQ(fx->updates.load(), 1);
  EXPECT_FLOAT_EQ(GameClock_Step(), 0.1f);
  EXPECT_FLOAT_EQ(fx->phase, 0.1f);
  EXPECT_EQ(Fx_Layer(0)->count.load(), 1u);
  EXPECT_EQ(Fx_Layer(3)->count.load(), 1u);
  Fx_DrawLayer(0);
  EXPECT_EQ(static_cast<SlowEmitter*>(fx->emitters[0])->renders, 1);
  EXPECT_EQ(Fx_Layer(0)->count.load(), 0u);
  Fx_WaitForWorker();
  EXPECT_EQ(Fx_Layer(3)->count.load(), 0u) << "layer 3 is dropped, never drawn";
  EXPECT_EQ(static_cast<SlowEmitter*>(hidden3->emitters[0])->renders, 0);
  uint32_t counts[kFxLayerCount];
  Fx_LastLayerCounts(counts);
  EXPECT_EQ(counts[0], 1u);
  EXPECT_EQ(counts[3], 1u);
}

// Commands take effect at the next pass; a removed or finished instance is
// destroyed by the pass after and its id finds nothing.
TEST_F(FxWorkerTest, CommandsAtTheNextPass) {
  SlowEffect* fx = Start();
  uint32_t id = fx->id;
  Frame();
  fx->phase = 0.5f;
  EXPECT_TRUE(Fx_QueueRestart(id));
  Fx_WorkerPass();
  EXPECT_EQ(fx->phase, 0.5f) << "a running instance is not restarted";
  Fx_QueueSetHidden(id, true);
  Fx_QueueFinish(id, false);
  Fx_WorkerPass();
  EXPECT_TRUE(fx->flags & kEffectHidden);
  EXPECT_EQ(fx->state, kEffectEnding);
  Fx_QueueRestart(id);
  Fx_QueueSetHidden(id, false);
  Fx_WorkerPass();
  EXPECT_EQ(fx->state, kEffectActive);
  EXPECT_FALSE(fx->flags & kEffectHidden);
  uint32_t copy = id;
  Fx_QueueRemove(&copy);
  Fx_WorkerPass();
  EXPECT_EQ(fx->state, kEffectEnded);
  Fx_WorkerPass();
  EXPECT_EQ(Fx_FindEffect(id), nullptr);
  EXPECT_TRUE(Fx_UpdateList()->empty());
  // More than 1024 commands between two passes: the excess is refused.
  int accepted = 0;
  for (int i = 0; i < 1100; ++i) accepted += Fx_QueueRestart(id) ? 1 : 0;
  EXPECT_EQ(accepted, 1024);
  Fx_WorkerPass();
}

// The pass never races the job: it waits for one still in flight.
TEST_F(FxWorkerTest, PassWaitsForTheJobInFlight) {
  ASSERT_GE(TaskSystem_WorkerCount(), 2u);
  SlowEffect* fx = Start();
  Frame();
  fx->delayMs = 50;
  Fx_KickWorker();
  Fx_WorkerPass();
  EXPECT_EQ(fx->updates.load(), 2) << "the pass ran before the job finished";
  EXPECT_FALSE(Fx_JobInFlight());
}

TEST_F(FxWorkerTest, ResetLeavesNothing) {
  SlowEffect* fx = Start();
  const uint32_t id = fx->id;
  Frame();
  Fx_QueueFinish(id, true);
  Fx_ResetAll();
  EXPECT_EQ(Fx_FindEffect(id), nullptr);
  EXPECT_EQ(Fx_LiveCount(), 0u);
  EXPECT_TRUE(Fx_UpdateList()->empty());
  FxCommand c;
  EXPECT_FALSE(FxRing_Pop(Fx_CommandRing(), &c)) << "rings drained";
  for (uint32_t i = 0; i < kFxLayerCount; ++i) EXPECT_EQ(Fx_Layer(i)->count.load(), 0u);
}

}  // namespace

namespace {

// Wants every instance it is asked about while active.
class WantAll : public EffectLayerOverride {
 public:
  explicit WantAll(bool* active, int* destroyed) : active(active), destroyed(destroyed) {}
  ~WantAll() override { ++*destroyed; }
  bool Inactive() override { return !*active; }
  bool Wants(const EffectInstance*) override { return true; }
  bool* active;
  int* destroyed;
};

TEST_F(FxWorkerTest, DirectInstancesStepAtTheLayerTwoDrawAndTheOverrideTakesLayerZero) {
  // A direct instance steps only where layer 2 is drawn, once per draw,
  // and a finished one waits for the next pass to go.
  EffectTemplateWriter_AddToStore(0x56, 1.0f, {7}, kFxTemplateDirect);
  SlowEffect* direct = Start(0x56);
  const uint32_t id = direct->id;
  ASSERT_EQ(Fx_FindDirectEffect(id), direct);
  Frame();
  Fx_DrawLayer(0);
  EXPECT_EQ(direct->updates.load(), 0);
  Fx_DrawLayer(2);
  EXPECT_EQ(direct->updates.load(), 1);
  EXPECT_FLOAT_EQ(direct->phase, 0.1f) << "one game step of a one-second effect";
  direct->state = kEffectEnded;
  Fx_DrawLayer(2);
  EXPECT_EQ(Fx_FindEffect(id), direct) << "kept until the pass";
  Frame();
  EXPECT_EQ(Fx_FindEffect(id), nullptr);

  // The layer override: while active and wanting, layer-0 instances enter
  // layer 3 for the frame; the instance keeps its own layer.
  bool active = true;
  int destroyed = 0;
  EffectLayerOverride_Install(new WantAll(&active, &destroyed));
  SlowEffect* fx = Start();
  SlowEffect* layer1 = Start();
  EffectInstance_SetLayer(layer1, 1);
  Frame();
  uint32_t counts[kFxLayerCount];
  Fx_LastLayerCounts(counts);
  EXPECT_EQ(counts[0], 0u);
  EXPECT_EQ(counts[1], 1u) << "other layers are left alone";
  EXPECT_EQ(counts[3], 1u);
  EXPECT_EQ(EffectInstance_Layer(fx), 0);
  active = false;
  Frame();
  Fx_LastLayerCounts(counts);
  EXPECT_EQ(counts[0], 1u) << "an inactive override takes nothing";
  EXPECT_EQ(counts[3], 0u);
  EffectLayerOverride_Destroy();
  EXPECT_EQ(destroyed, 1);
  EffectLayerOverride_Destroy();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
