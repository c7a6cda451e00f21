#include <cstring>

#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/presentation/effect_volume.h"
#include "entity/engine_classes/presentation/pfx_effect.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/engine_classes/tests/fx_effect_double.h"
#include "foundation/spatial/oriented_spline.h"
#include "resources/effects/fx_templates.h"
#include "tools/effect_entity_writer.h"

namespace {
constexpr uint32_t kLooping = 0x1111u;
constexpr uint32_t kOneShot = 0x2222u;

class PfxEffectTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    AddTemplate(kLooping, 0x2);
    AddTemplate(kOneShot, 0x0);
  }
  void TearDown() override {
    Fx_ClearAssets();
    EngineClassTest::TearDown();
  }
  static void AddTemplate(uint32_t id, uint32_t flags) {
    auto* t = new EffectTemplate;
    t->flags = flags;
    ASSERT_TRUE(FxAssetStore_Insert(FxAssetStore_Get(kFxStoreTemplate), id, t));
  }
  PFX_Effect* MakeEffect(uint32_t templateHash, float minDelay = 0.0f, float maxDelay = 0.0f) {
    PFX_Effect* e = Make<PFX_Effect>(EntityGuid(700));
    e->params.templateHash = templateHash;
    e->params.minRestartDelay = minDelay;
    e->params.maxRestartDelay = maxDelay;
    return e;
  }
  // The runtime object made from the state the entity announces.
  PfxEffectRuntime* FromEntity(PFX_Effect* e) {
    recorder.sent.clear();
    EXPECT_TRUE(PfxEffect_SendState(e, kEngineClassEveryPlayer, true));
    EXPECT_EQ(recorder.sent.size(), 1u);
    state_ = recorder.sent.back().payload;
    NetMessage m = Message(153, state_);
    m.target = e->guid;
    RuntimeObject* o = PfxEffectRuntime_CreateFromMessage(&m);
    EXPECT_NE(o, nullptr);
    made_.push_back(o);
    return static_cast<PfxEffectRuntime*>(o);
  }
  static NetMessage Message(uint16_t type, std::vector<uint8_t>& payload, uint32_t length = ~0u) {
    NetMessage m{};
    m.type = type;
    m.payload = payload.empty() ? nullptr : payload.data();
    m.payloadLength = uint16_t(length == ~0u ? payload.size() : length);
    return m;
  }
  static bool Deliver(RuntimeObject* o, uint16_t type) {
    NetMessage m{};
    m.type = type;
    m.target = o->guid;
    return o->HandleMessage(&m);
  }
  static bool InUpdateSet(PfxEffectRuntime* o) { return (o->runtimeFlags & kRuntimeInUpdateSet) != 0; }
  RecordingEffects fx;
  std::vector<uint8_t> state_;
};

// The stored versions: 8 and 9 keep the placement in a flat record and the
// starting state in flags bit 0, 10 and later in the placement block; a
// version 11 body takes its state from the base block only, a later one
// reads nothing.
TEST_F(PfxEffectTest, LoadsEveryStoredVersion) {
  struct Case {
    uint32_t version;
    uint8_t baseState;
    uint32_t flags;
    uint32_t wantTemplate;
    uint8_t wantState;
  } cases[] = {
      {8, 1, 0x1, 0x55, 1}, {9, 1, 0x0, 0x55, 0}, {9, 0, 0x1, 0x55, 1},
      {10, 1, 0x0, 0x55, 0}, {11, 0, 0x1, 0x55, 0}, {11, 1, 0x0, 0x55, 1}, {12, 1, 0x1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    PfxEffectWriterBody b;
    b.version = c.version;
    b.base.ownState = c.baseState;
    b.templateHash = 0x55;
    b.position[1] = -3.0f;
    b.maxRestartDelay = 4.0f;
    b.flags = c.flags;
    b.targetKind = 3;
    PFX_Effect* e = Make<PFX_Effect>(EntityGuid(701));
    LoadBody(e, PfxEffectWriter_Body(b));
    EXPECT_EQ(e->params.templateHash, c.wantTemplate);
    EXPECT_EQ(e->ownState, c.wantState);
    if (c.wantTemplate) {
      EXPECT_FLOAT_EQ(e->position.y, -3.0f);
      EXPECT_FLOAT_EQ(e->params.maxRestartDelay, 4.0f);
      EXPECT_EQ(e->params.target.kind, 3u);
      EXPECT_NEAR(e->rotation.m[0][0], 1.0f, 1e-5f);
    }
    Forget(e);
    delete e;
  }
}

// The placement record round-trips with its path; a record of a later
// version is refused and changes nothing.
TEST_F(PfxEffectTest, PlacementRoundTripsWithItsPath) {
  PfxEffectParams p;
  p.templateHash = 0x77;
  p.planeNormal = Vec3{0, -1, 0};
  p.flags = kPfxFlagEffect2000;
  p.path = new OrientedSpline;
  const Vec3 pts[3] = {{0, 0, 0}, {4, 0, 0}, {8, 0, 2}};
  ASSERT_TRUE(Spline_SetPoints(p.path, 3, pts));
  MemReadStream* w = MemReadStream_Create(256, true);
  ASSERT_TRUE(EffectPlacement_Save(p, w, Vec3{1, 2, 3}, Matrix3_Identity()));
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;

  PfxEffectParams back;
  Vec3 at{};
  Matrix3 turn{};
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
  ASSERT_TRUE(EffectPlacement_Load(&back, &r, &at, &turn));
  EXPECT_EQ(back.templateHash, 0x77u);
  EXPECT_EQ(back.flags, kPfxFlagEffect2000 | kPfxFlagHasPath);
  EXPECT_FLOAT_EQ(at.z, 3.0f);
  EXPECT_FLOAT_EQ(back.planeNormal.y, -1.0f);
  ASSERT_NE(back.path, nullptr);
  EXPECT_EQ(back.path->controlPointCount, 5u);

  bytes[0] = 2;
  MemReadStream later(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&later, uint32_t(bytes.size()));
  EXPECT_FALSE(EffectPlacement_Load(&back, &later, &at, &turn));
  EXPECT_EQ(back.templateHash, 0x77u);
  // Cut inside the path: refused, the placement kept.
  for (uint32_t cut : {8u, uint32_t(bytes.size() - 4)}) {
    bytes[0] = 1;
    MemReadStream shortened(bytes.data(), cut);
    ChunkReader_EnterBody(&shortened, cut);
    EXPECT_FALSE(EffectPlacement_Load(&back, &shortened, &at, &turn));
    EXPECT_NE(back.path, nullptr);
  }
}

// The runtime object takes the placement and the state from message 153;
// at level start a running object spawns its effect (kind 15, owned by its
// GUID, the object told first: plane collision, the 0x1000 switch). A cut
// state changes nothing.
TEST_F(PfxEffectTest, StateMessageMakesTheRuntimeObject) {
  PFX_Effect* e = MakeEffect(kLooping);
  e->position = Vec3{5, 0, 0};
  e->params.flags = kPfxFlagEffect1000;
  PfxEffectRuntime* o = FromEntity(e);
  EXPECT_EQ(PfxEffect_FindById(700), o);
  EXPECT_EQ(o->params.templateHash, kLooping);
  EXPECT_NEAR(o->position.x, 5.0f, 0.01f);
  EXPECT_EQ(o->effectId, 0u);
  o->Start();
  ASSERT_EQ(fx.spawned.size(), 1u);
  EXPECT_EQ(fx.kinds[0], kPfxSpawnKind);
  EXPECT_EQ(fx.owners[0], 700u);
  const uint32_t flags = fx.Flags(o->effectId);
  EXPECT_EQ(flags & (0x2u | 0x1000u | 0x0800u | 0x4000u), 0x2u | 0x1000u);

  for (uint32_t cut : {0u, 1u, 6u, uint32_t(state_.size() - 5)}) {
    o->params.templateHash = 0x99;
    NetMessage m = Message(153, state_, cut);
    EXPECT_TRUE(o->HandleMessage(&m));
    EXPECT_EQ(o->params.templateHash, 0x99u);
  }
}

// Saved phases: a looping effect at 2.25 resumes at 0.25; a one-shot saved
// at phase 1 stays inactive and spawns nothing.
TEST_F(PfxEffectTest, SavedPhaseResumesOrStaysFinished) {
  PfxEffectRuntime* loop = FromEntity(MakeEffect(kLooping));
  loop->phase = 2.25f;
  loop->Start();
  ASSERT_NE(loop->effectId, 0u);
  EXPECT_NEAR(fx.Time(loop->effectId), 0.25f, 1e-6f);
  EXPECT_TRUE(EntityCore_IsRunning(loop));

  PFX_Effect* shot = Make<PFX_Effect>(EntityGuid(702));
  shot->params.templateHash = kOneShot;
  PfxEffectRuntime* once = FromEntity(shot);
  once->phase = 1.0f;
  once->Start();
  EXPECT_EQ(once->effectId, 0u);
  EXPECT_EQ(fx.spawned.size(), 1u);
  EXPECT_FALSE(EntityCore_IsRunning(once));
}

// Without a restart delay the object never joins the update set: a finished
// effect stays finished. With both delays 2 it restarts 2 s after it is
// found gone.
TEST_F(PfxEffectTest, RestartsOnlyWithADelay) {
  PfxEffectRuntime* plain = FromEntity(MakeEffect(kOneShot));
  plain->Start();
  EXPECT_FALSE(InUpdateSet(plain));
  fx.Kill(plain->effectId);
  for (int i = 0; i < 5; ++i) Frame(0.125f);
  EXPECT_EQ(fx.spawned.size(), 1u);

  PFX_Effect* e = Make<PFX_Effect>(EntityGuid(703));
  e->params.templateHash = kOneShot;
  e->params.minRestartDelay = e->params.maxRestartDelay = 2.0f;
  PfxEffectRuntime* again = FromEntity(e);
  EXPECT_TRUE(InUpdateSet(again));
  again->Start();
  ASSERT_EQ(fx.spawned.size(), 2u);
  fx.Kill(again->effectId);
  Frame(0.125f);  // found gone: 2 s to go
  EXPECT_EQ(again->effectId, 0u);
  EXPECT_FLOAT_EQ(again->restartCountdown, 2.0f);
  for (int i = 0; i < 15; ++i) Frame(0.125f);
  EXPECT_EQ(fx.spawned.size(), 2u);
  Frame(0.125f);
  EXPECT_EQ(fx.spawned.size(), 3u);
  EXPECT_NE(again->effectId, 0u);
}

// Deactivate ends the live instance (command 2) and keeps its id; Activate
// then restarts it (command 1) instead of spawning a second one. Destroy
// releases it (command 3) and asks for the object's destruction.
TEST_F(PfxEffectTest, SwitchingReusesTheLiveInstance) {
  PfxEffectRuntime* o = FromEntity(MakeEffect(kLooping));
  o->Start();
  const uint32_t id = o->effectId;
  EXPECT_TRUE(Deliver(o, 4));
  EXPECT_FALSE(EntityCore_IsRunning(o));
  EXPECT_TRUE(Deliver(o, 3));
  EXPECT_TRUE(EntityCore_IsRunning(o));
  EXPECT_EQ(fx.spawned.size(), 1u);
  EXPECT_EQ(o->effectId, id);
  ASSERT_EQ(fx.Commands().size(), 2u);
  EXPECT_EQ(fx.Commands()[0], std::make_pair(id, 2u));
  EXPECT_EQ(fx.Commands()[1], std::make_pair(id, 1u));

  // The cutscene player switches effects by GUID through the engine
  // classes' service.
  EXPECT_TRUE(EngineClasses_Service()->PfxEffect_SetActive(700, false));
  EXPECT_EQ(fx.Commands().back(), std::make_pair(id, 2u));
  EXPECT_FALSE(EngineClasses_Service()->PfxEffect_SetActive(701, true));
  // And moves them with a bone: the object and its effect, the first
  // placing a jump.
  EXPECT_TRUE(EngineClasses_Service()->PfxEffect_Place(700, Vec3{1, 2, 3}, Matrix3_Identity(), true));
  EXPECT_TRUE(EngineClasses_Service()->PfxEffect_Place(700, Vec3{1, 2, 4}, Matrix3_Identity(), false));
  EXPECT_FALSE(EngineClasses_Service()->PfxEffect_Place(701, Vec3{0, 0, 0}, Matrix3_Identity(), true));
  EXPECT_FLOAT_EQ(o->position.z, 4.0f);
  EXPECT_FLOAT_EQ(fx.lastPlace.z, 4.0f);
  EXPECT_EQ(fx.placed, (std::vector<std::pair<uint32_t, uint32_t>>{{id, 1u}, {id, 0u}}));

  EXPECT_TRUE(Deliver(o, 2));
  EXPECT_EQ(fx.Commands().back(), std::make_pair(id, 3u));
  EXPECT_EQ(o->effectId, 0u);
  EXPECT_TRUE(EntityCore_IsPending(o));
}

// The phase the entity saves: 0 without a runtime object, 1 while it does
// not run, else the instance's time; Save writes it only while the entity
// itself runs.
TEST_F(PfxEffectTest, PhaseFollowsTheRuntimeObject) {
  PFX_Effect* e = MakeEffect(kLooping);
  EXPECT_EQ(PfxEffect_GetPhase(e), 0.0f);
  PfxEffectRuntime* o = FromEntity(e);
  o->Start();
  fx.SetTime(o->effectId, 0.4f);
  EXPECT_FLOAT_EQ(PfxEffect_GetPhase(e), 0.4f);
  EntityCore_SetActive(o, false);
  EXPECT_EQ(PfxEffect_GetPhase(e), 1.0f);

  EntityCore_SetActive(o, true);
  std::vector<uint8_t> body = Saved(e);
  float saved;
  std::memcpy(&saved, body.data() + body.size() - 4, 4);
  EXPECT_FLOAT_EQ(saved, 0.4f);
  e->ownState = 0;
  body = Saved(e);
  std::memcpy(&saved, body.data() + body.size() - 4, 4);
  EXPECT_EQ(saved, 0.0f);
}

// A failed spawn still leaves the object active; with a restart delay the
// next frame tries again.
TEST_F(PfxEffectTest, FailedSpawnTriesAgainNextFrame) {
  PfxEffectRuntime* o = FromEntity(MakeEffect(kLooping, 1.0f, 3.0f));
  fx.refuse = true;
  o->Start();
  EXPECT_EQ(o->effectId, 0u);
  EXPECT_TRUE(EntityCore_IsRunning(o));
  fx.refuse = false;
  Frame();
  EXPECT_EQ(fx.spawned.size(), 1u);
}
// An effect volume over the camera switches its volume's particle effect
// by the weight the blend gives it: on at the first positive weight, once,
// off when its instances go at weight 0; its render instances carry the effects'
// types and values while it counts.
TEST_F(PfxEffectTest, AnEffectVolumeSwitchesItsEffectByItsFadedWeight) {
  PfxEffectRuntime* o = FromEntity(MakeEffect(kLooping));
  PfxEffectRuntime_SetActive(o, false);
  auto* v = new EffectVolumeRuntime(EntityGuid(901));
  made_.push_back(v);
  EffectSetWriterSet w;
  w.fadeIn = 1.0f;
  w.fadeOut = 0.5f;
  EffectSetWriterEffect particles, layer;
  particles.typeHash = kVolumeEffectParticles;
  particles.words = {700};
  layer.typeHash = kVolumeEffectBlendLayer;
  layer.words = {12};
  w.effects = {particles, layer};
  VolumeShapeRecord box;
  box.type = kVolumeShapeBox;
  box.fields = {-1, 1, -1, 1, -1, 1};
  w.core.shapes = {box};
  std::vector<uint8_t> set = EffectSetWriter_Set(w);
  NetMessage m = Message(153, set);
  m.target = 901;
  ASSERT_TRUE(v->HandleMessage(&m));
  auto switches = [&] { return fx.spawned.size() + fx.Commands().size(); };
  const size_t before = switches();

  EffectVolumes_Step(Vec3{5, 0, 0}, 0.1f);  // outside: nothing counts
  EXPECT_TRUE(v->instances.empty());
  EXPECT_EQ(switches(), before);
  EffectVolumes_Step(Vec3{0, 0, 0}, 0.25f);
  EXPECT_FLOAT_EQ(v->weight, 0.25f);
  ASSERT_EQ(v->instances.size(), 2u);
  EXPECT_EQ(v->instances[0]->type, 0x857FFDCFu);
  EXPECT_EQ(v->instances[0]->effectGuid, 700u);
  EXPECT_EQ(v->instances[1]->type, 0x16277601u);
  EXPECT_EQ(v->instances[1]->layerId, 12u);
  // The renderer's blend throws the switch by the weight it gives the volume.
  EXPECT_TRUE(EffectVolumeRenderInstance_SwitchParticles(v->instances[0], v->weight));
  EXPECT_TRUE(EntityCore_IsRunning(o));
  const size_t on = switches();
  EXPECT_GT(on, before);
  EffectVolumes_Step(Vec3{0, 0, 0}, 1.0f);
  EXPECT_FLOAT_EQ(v->weight, 1.0f);
  EffectVolumeRenderInstance_SwitchParticles(v->instances[0], v->weight);
  EXPECT_EQ(switches(), on) << "a running effect is not switched again";

  EffectVolumes_Step(Vec3{5, 0, 0}, 0.25f);  // fading out: still on
  EXPECT_FLOAT_EQ(v->weight, 0.5f);
  EXPECT_TRUE(EntityCore_IsRunning(o));
  EffectVolumes_Step(Vec3{5, 0, 0}, 0.25f);
  EXPECT_FLOAT_EQ(v->weight, 0.0f);
  EXPECT_FALSE(EntityCore_IsRunning(o));
  EXPECT_TRUE(v->instances.empty());
  // Another type, or a GUID no effect has, switches nothing.
  EffectVolumeRenderInstance other;
  other.type = 0x16277601u;
  EXPECT_FALSE(EffectVolumeRenderInstance_SwitchParticles(&other, 1.0f));
  other.type = 0x857FFDCFu;
  other.effectGuid = 702;
  EXPECT_FALSE(EffectVolumeRenderInstance_SwitchParticles(&other, 1.0f));
}

}  // namespace
