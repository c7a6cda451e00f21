#include <cmath>
#include <cstring>

#include "animation/services/camera_service.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/presentation/dynamic_light.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/presentation/light_shaft.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/containers/id_pool.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_shaft_record.h"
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

// ---- the scene light: building by kind, placement, output, the visibility
// record and the sun.
namespace {
// A scene service with a real visibility-record pool that records the
// frame's sun registrations.
class LightSceneRecorder : public SceneService {
 public:
  LightSceneRecorder() { IdPool_Init(&pool, &type, 16, 0); }
  ~LightSceneRecorder() override { IdPool_Shutdown(&pool); }
  IdPool* VisRecordPool() override { return &pool; }
  void VisibilityRemoveObject(int32_t* handle) override {
    if (*handle != -1) IdPool_Release(&pool, *handle);
    *handle = -1;
    ++removed;
  }
  void VisRecordPool_MarkChanged() override { ++changes; }
  void Scene_SetSunLight(const Light* light, float value, float distance) override {
    suns.push_back({light, value, distance});
  }
  struct Sun {
    const Light* light;
    float value, distance;
  };
  std::vector<Sun> suns;
  uint32_t removed = 0;
  uint32_t changes = 0;
  IdPoolElementType type{sizeof(VisRecord), nullptr, nullptr};
  IdPool pool;
};

// A parent object standing where the test puts it.
class LightParent : public PhysicalObject {
 public:
  explicit LightParent(EntityGuid guid) : PhysicalObject(2, guid) {}
  Vec3 GetWorldPosition() override { return at; }
  Matrix3 GetOrientation() override { return turn; }
  Vec3 at{0, 0, 0};
  Matrix3 turn = Matrix3_Identity();
};

// A quarter turn: the x axis goes to -z, z to +x.
const Matrix3 kQuarterTurn{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};

class DynamicLightSceneTest : public DynamicLightRuntimeTest {
 protected:
  void SetUp() override {
    DynamicLightRuntimeTest::SetUp();
    LightSystem_Init();
    SceneService_Install(&scene);
  }
  void TearDown() override {
    LightShaft_SetLinkHandler(nullptr);
    DynamicLightRuntimeTest::TearDown();
    SceneService_Install(nullptr);
    LightSystem_Shutdown();
  }
  // The entity's parameters as the tests' lights use them.
  DynamicLight* Entity(uint32_t kind, EntityGuid guid = 500) {
    DynamicLight* l = Make<DynamicLight>(guid);
    LightParams& p = l->params;
    p.kind = kind;
    p.radius = 6.0f;
    p.falloffStart = 0.5f;
    p.distanceA = 30.0f;
    p.distanceB = 5.0f;
    p.projectorFov = 1.0f;
    p.projectorInnerAngle = 0.5f;
    p.projectorFar = 12.0f;
    p.projectorValueC = 2.0f;
    LightSwitchState_Reset(&l->state, p);
    return l;
  }
  LightSceneRecorder scene;
};

// Each kind builds its scene light; a kind outside 0..4 has none.
TEST_F(DynamicLightSceneTest, EachKindBuildsItsSceneLight) {
  struct Case {
    uint32_t kind;
    uint32_t flags;  // Light::flags expected
    float radius, nearDistance;
    uint8_t distanceOn;
  };
  const Case cases[] = {
      {kLightPoint, kLightBitEnabled, 6.0f, 0.0f, 1},
      {kLightProjector, kLightBitEnabled | kLightBitProjector, 12.0f, 0.1f, 0},
      {kLightSpot, kLightBitEnabled | kLightBitProjector | kLightBitRoundProjector, 12.0f, 0.1f, 0},
      {kLightBox, kLightBitEnabled | kLightBitOrthographic, 6.0f, 0.0f, 1},
      {kLightSun, kLightBitEnabled | kLightBitCameraBox, 6.0f, 0.0f, 0},
  };
  EntityGuid guid = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    DynamicLightRuntime* o = FromEntity(Entity(c.kind, guid++));
    ASSERT_NE(o->light, nullptr);
    const Light& l = *o->light;
    EXPECT_EQ(l.flags, c.flags);
    EXPECT_FLOAT_EQ(l.radius, c.radius);
    EXPECT_FLOAT_EQ(l.nearDistance, c.nearDistance);
    EXPECT_EQ(l.fadeEnabled, c.distanceOn);
    if (c.kind != kLightSun) {
      EXPECT_FLOAT_EQ(l.falloffScale, 2.0f);
      EXPECT_FLOAT_EQ(l.fadeStart, 30.0f);
    }
    if (c.kind == kLightProjector) {
      EXPECT_FLOAT_EQ(l.fieldOfView, 1.0f);
      EXPECT_FLOAT_EQ(l.aspect, 2.0f);
    }
    if (c.kind == kLightSpot) {
      EXPECT_NEAR(l.spotScale, 1.0f / (std::cos(0.25f) - std::cos(0.5f)), 1e-3f);
    }
  }
  DynamicLightRuntime* none = FromEntity(Entity(9, guid++));
  EXPECT_EQ(none->light, nullptr);

  // A falloff that starts at the very edge gives no infinite scale.
  DynamicLight* edge = Entity(kLightPoint, guid++);
  edge->params.falloffStart = 1.0f;
  DynamicLightRuntime* o = FromEntity(edge);
  ASSERT_NE(o->light, nullptr);
  EXPECT_TRUE(std::isfinite(o->light->falloffScale));
}

// Without a scene light (the set locked, the light system shut down) the
// object runs on: its visibility record still shows its colour. Destroying
// the object gives its light back.
TEST_F(DynamicLightSceneTest, ObjectRunsOnWithoutASceneLight) {
  for (bool shutDown : {false, true}) {
    SCOPED_TRACE(shutDown);
    if (shutDown) LightSystem_Shutdown();
    else LightSystem_Lock();
    DynamicLight* e = Entity(kLightPoint, shutDown ? 501 : 500);
    e->params.flags |= kLightFlagVisRecord;
    e->params.colour[0] = 0.25f;
    DynamicLightRuntime* o = FromEntity(e);
    EXPECT_EQ(o->light, nullptr);
    const VisRecord* r = static_cast<VisRecord*>(IdPool_Lookup(&scene.pool, o->visRecord));
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->colour[0], 0.5f);
    if (shutDown) LightSystem_Init();
    else LightSystem_Unlock();
  }
  DynamicLightRuntime* o = FromEntity(Entity(kLightPoint, 502));
  ASSERT_NE(o->light, nullptr);
  const int32_t handle = o->light->handle;
  Forget(o);
  delete o;
  EXPECT_EQ(Light_Get(handle), nullptr);
}

// The output goes to the scene light (far = scale x radius, or the
// projector's angles x scale) and, doubled and clamped, to the visibility
// record; the record follows its flag bits.
TEST_F(DynamicLightSceneTest, OutputReachesTheLightAndTheVisibilityRecord) {
  DynamicLight* e = Entity(kLightPoint);
  e->params.flags |= kLightFlagVisRecord | kLightFlagVisRecordFlag;
  e->params.position = Vec3{1, 2, 3};
  e->params.visRecordScale = 4.0f;
  DynamicLightRuntime* point = FromEntity(e);
  point->state.outputColour[0] = 0.2f;
  point->state.outputColour[1] = 0.6f;
  point->state.outputColour[2] = -1.0f;
  point->state.outputScale = 0.5f;
  DynamicLightRuntime_ApplyOutput(point);
  EXPECT_FLOAT_EQ(point->light->colour[1], 0.6f);
  EXPECT_FLOAT_EQ(point->light->radius, 3.0f);
  const VisRecord* r = static_cast<VisRecord*>(IdPool_Lookup(&scene.pool, point->visRecord));
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->colour[0], 0.4f);
  EXPECT_FLOAT_EQ(r->colour[1], 1.0f);
  EXPECT_FLOAT_EQ(r->colour[2], 0.0f);
  EXPECT_FLOAT_EQ(r->position.z, 3.0f);
  EXPECT_FLOAT_EQ(r->scale, 4.0f);
  EXPECT_EQ(r->flags & 8u, 8u);
  EXPECT_EQ(scene.changes, 1u);  // the new record rebuilds the corona tree
  point->params.flags &= ~kLightFlagVisRecord;
  DynamicLightRuntime_UpdateVisRecord(point);
  EXPECT_EQ(point->visRecord, -1);
  EXPECT_EQ(scene.removed, 1u);

  DynamicLightRuntime* spot = FromEntity(Entity(kLightSpot, 501));
  spot->state.outputScale = 0.5f;
  DynamicLightRuntime_ApplyOutput(spot);
  EXPECT_FLOAT_EQ(spot->light->fieldOfView, 0.5f);
  EXPECT_NEAR(spot->light->spotScale, 1.0f / (std::cos(0.125f) - std::cos(0.25f)), 1e-2f);
  EXPECT_FLOAT_EQ(spot->light->radius, 12.0f);
}

// The sun registers itself every frame it runs, even without animation
// bits, with the interaction's first value and its radius; deactivated it
// gives its light back and registers no more.
TEST_F(DynamicLightSceneTest, SunRegistersEachFrameWhileRunning) {
  DynamicLight* e = Entity(kLightSun);
  e->params.flags = 0;
  e->params.interaction.values[0] = 0.75f;
  DynamicLightRuntime* o = FromEntity(e);
  o->Start();
  EXPECT_TRUE(InUpdateSet(o));
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_EQ(scene.suns.size(), 3u);
  EXPECT_EQ(scene.suns[2].light, o->light);
  EXPECT_FLOAT_EQ(scene.suns[2].value, 0.75f);
  EXPECT_FLOAT_EQ(scene.suns[2].distance, 6.0f);

  EntityCore_SetActive(o, false);
  EXPECT_EQ(o->light, nullptr);
  Frame();
  EXPECT_EQ(scene.suns.size(), 3u);
}

// Attached to a parent the light takes the parent's place and turn with its
// offset; a parent missing while a state message applies hides nothing,
// the frame pass then hides the light, and it shows again with its parent.
TEST_F(DynamicLightSceneTest, LightFollowsItsParentAndHidesWithoutIt) {
  DynamicLight* e = Entity(kLightPoint);
  e->params.parentGuid = 800;
  e->params.parentOffset = Vec3{1, 0, 0};
  e->params.flags |= kLightFlagVisRecord;
  DynamicLightRuntime* o = FromEntity(e);
  EXPECT_EQ(o->state.flags & kLightStateParentMissing, 0u);
  EXPECT_TRUE(DynamicLight_NeedsFramePass(o));
  DynamicLights_FramePass();
  EXPECT_EQ(o->state.flags & kLightStateParentMissing, kLightStateParentMissing);
  EXPECT_EQ(o->light->flags & kLightBitEnabled, 0u);
  const VisRecord* r = static_cast<VisRecord*>(IdPool_Lookup(&scene.pool, o->visRecord));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flags & 1u, 1u);

  auto* parent = new LightParent(800);
  made_.push_back(parent);
  parent->at = Vec3{10, 0, 0};
  parent->turn = kQuarterTurn;
  DynamicLights_FramePass();
  EXPECT_EQ(o->state.flags & (kLightStateParentMissing | kLightStateAttached), kLightStateAttached);
  EXPECT_EQ(o->light->flags & kLightBitEnabled, kLightBitEnabled);
  EXPECT_EQ(r->flags & 1u, 0u);
  EXPECT_FLOAT_EQ(o->light->position.x, 10.0f);
  EXPECT_FLOAT_EQ(o->light->position.z, 1.0f);
  EXPECT_TRUE(Matrix3_NearlyEqual(o->light->orientation, kQuarterTurn));

  Forget(parent);
  delete parent;
  DynamicLights_FramePass();
  EXPECT_EQ(o->state.flags & kLightStateParentMissing, kLightStateParentMissing);
  EXPECT_EQ(o->light->flags & kLightBitEnabled, 0u);
}

// A light naming a shaft drives the shaft's record: placed at the light,
// tinted by its output, dark with its parent; naming none gives the shaft
// back, and a shaft that has gone is let go without touching its record.
TEST_F(DynamicLightSceneTest, ALightDrivesItsShaftAndGivesItBack) {
  DynamicLight_InstallShaftLink();
  auto shaftOf = [&](EntityGuid guid) {
    LightShaft* s = Make<LightShaft>(guid);
    s->params.lightGuid = 500;
    recorder.sent.clear();
    EXPECT_TRUE(LightShaft_SendState(s, kEngineClassEveryPlayer, true));
    std::vector<uint8_t> payload = recorder.sent.back().payload;
    NetMessage m = Message(153, payload);
    m.target = guid;
    RuntimeObject* o = LightShaftRuntime_CreateFromMessage(&m);
    EXPECT_NE(o, nullptr);
    return static_cast<LightShaftRuntime*>(o);
  };
  LightShaftRuntime* shaft = shaftOf(800);
  made_.push_back(shaft);
  EXPECT_FALSE(shaft->lightDriven);  // no light yet
  DynamicLight* e = Entity(kLightPoint);
  e->params.position = Vec3{1, 2, 3};
  e->params.lightShaftGuid = 800;
  DynamicLightRuntime* light = FromEntity(e);
  EXPECT_TRUE(shaft->lightDriven);
  EXPECT_EQ(light->linkedShaftGuid, 800u);
  LightShaftObject* r = LightShaft_GetObject(shaft->renderRecord);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->position.z, 3.0f);
  EXPECT_TRUE(r->enabled);
  light->state.outputColour[0] = 0.25f;
  light->state.outputColour[1] = 0.5f;
  light->state.outputColour[2] = 0.75f;
  DynamicLightRuntime_ApplyOutput(light);
  EXPECT_FLOAT_EQ(r->colourScale[2], 0.75f);
  EXPECT_FLOAT_EQ(r->colourScale[3], 1.0f);
  light->params.parentGuid = 12345;  // a parent that is not there
  DynamicLight_Update(light);
  EXPECT_FALSE(r->enabled);

  light->params.parentGuid = 999;
  light->params.lightShaftGuid = 999;
  DynamicLight_Update(light);
  EXPECT_FALSE(shaft->lightDriven);
  EXPECT_EQ(light->linkedShaftGuid, 999u);
  EXPECT_FLOAT_EQ(r->colourScale[2], 1.0f);

  LightShaftRuntime* second = shaftOf(801);
  light->params.lightShaftGuid = 801;
  DynamicLightRuntime_LinkShaft(light);
  EXPECT_EQ(light->linkedShaftGuid, 801u);
  delete second;  // the shaft goes while the light drives it
  light->params.lightShaftGuid = 800;
  DynamicLightRuntime_LinkShaft(light);
  EXPECT_EQ(light->linkedShaftGuid, 800u);
  EXPECT_TRUE(shaft->lightDriven);
}

// Swing and spin turn the light about its axes with the game time; a light
// that neither moves nor follows anything is left out of the frame pass.
TEST_F(DynamicLightSceneTest, MotionSwingsAndSpinsTheLight) {
  DynamicLight* still = Entity(kLightPoint, 501);
  EXPECT_FALSE(DynamicLight_NeedsFramePass(FromEntity(still)));
  DynamicLight* e = Entity(kLightPoint);
  e->params.flags |= kLightFlagMotion;
  e->params.spinRates[0] = 0.0f;
  e->params.spinRates[1] = 0.5f;
  e->params.spinRates[2] = 0.0f;
  e->params.swingAxes[1] = 1;
  e->params.swingAmplitudes[1] = 0.2f;
  DynamicLightRuntime* o = FromEntity(e);
  for (int i = 0; i < 5; ++i) Frame();
  DynamicLights_FramePass();
  const float t = GameClock_Time();
  ASSERT_GT(t, 0.0f);
  Matrix3 expected;
  Matrix3_FromEuler(Vec3{0, std::sin(0.5f * t) * 0.2f, 0}, &expected);
  // The rates travel packed in message 153: close, not exact.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(o->light->orientation.m[i][j], expected.m[i][j], 2e-3f) << i << j;
  EXPECT_GT(std::fabs(o->light->orientation.m[0][2]), 0.01f);
}

// The clip box moves into world space once (flag bit 16), also across a
// parameter copy, and the light is clipped to it.
TEST_F(DynamicLightSceneTest, ClipBoxMovesIntoWorldSpaceOnce) {
  DynamicLight* e = Entity(kLightPoint);
  e->params.flags |= kLightFlagClipBox;
  e->params.clipBox = Aabb{0, 2, -1, 1, -1, 1};
  e->params.position = Vec3{0, 0, 5};
  e->params.rotation = kQuarterTurn;
  DynamicLightRuntime* o = FromEntity(e);
  const Aabb& b = o->params.clipBox;
  EXPECT_EQ(o->params.flags & kLightFlagClipInWorld, kLightFlagClipInWorld);
  EXPECT_FLOAT_EQ(b.minX, -1.0f);
  EXPECT_FLOAT_EQ(b.maxX, 1.0f);
  EXPECT_FLOAT_EQ(b.minZ, 3.0f);
  EXPECT_FLOAT_EQ(b.maxZ, 5.0f);
  DynamicLightRuntime_BuildLight(o);
  EXPECT_FLOAT_EQ(o->params.clipBox.minZ, 3.0f);
  EXPECT_EQ(o->light->flags & kLightBitClipBox, kLightBitClipBox);
  EXPECT_FLOAT_EQ(o->light->clipBox.maxZ, 5.0f);
  LightParams copy;
  LightParams_Copy(&copy, o->params);
  EXPECT_EQ(copy.flags & kLightFlagClipInWorld, kLightFlagClipInWorld);
}
}  // namespace
