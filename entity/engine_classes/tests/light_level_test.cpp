// A level's pulsing lamp and the light shaft it drives, over frames: both
// are made from their level bodies through the class registry, announce
// themselves when the level starts, and the runtime objects their state
// messages make on this machine keep the scene light, the lamp's visibility
// record and the shaft's render record in step frame after frame, as the
// entity manager runs them.
#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "entity/core/entity_delivery.h"
#include "entity/engine_classes/presentation/dynamic_light.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/presentation/effect_volume.h"
#include "entity/engine_classes/presentation/light_shaft.h"
#include "entity/engine_classes/presentation/pfx_effect.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/containers/id_pool.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_shaft_record.h"
#include "resources/services/entity_services.h"
#include "tools/dynamic_light_writer.h"
#include "tools/effect_entity_writer.h"

namespace {
// A scene service holding real visibility records.
class LightLevelScene : public SceneService {
 public:
  LightLevelScene() { IdPool_Init(&pool, &type, 16, 0); }
  ~LightLevelScene() override { IdPool_Shutdown(&pool); }
  IdPool* VisRecordPool() override { return &pool; }
  void VisibilityRemoveObject(int32_t* handle) override {
    if (*handle != -1) IdPool_Release(&pool, *handle);
    *handle = -1;
  }
  IdPoolElementType type{sizeof(VisRecord), nullptr, nullptr};
  IdPool pool;
};

class LightLevelTest : public EngineClassTest {
 protected:
  void SetUp() override {
    // The runtime objects the level made (found by GUID in their classes'
    // sets) go at the end, as the level's clear takes them.
    deleteLeftRuntimeObjects_ = true;
    EngineClassTest::SetUp();
    LightSystem_Init();
    SceneService_Install(&scene);
    EntityRegistry_Release();
    EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
    EngineClasses_InstallClasses();
    EntityRegistry_InstallServices();
    EntityRegistry_SetGameRegistration(nullptr);
    EntityRegistry_RegisterEngineClasses();
    // Messages are delivered on this machine as in a local game.
    Delivery_InstallRouteHooks();
  }
  void TearDown() override {
    LightShaft_SetLinkHandler(nullptr);
    EngineClassTest::TearDown();
    EntityRegistry_Release();
    SceneService_Install(nullptr);
    LightSystem_Shutdown();
  }
  // A level entity of a class made from its body as the "ENTI" chunk makes it.
  Entity* FromLevel(uint16_t classId, EntityGuid guid, const std::vector<uint8_t>& body) {
    EntityServices* svc = EntityServices_Get();
    Entity* e = reinterpret_cast<Entity*>(svc->EntityClass_Create(EntityClass_IndexOf(classId), guid));
    EXPECT_NE(e, nullptr);
    if (!e) return nullptr;
    made_.push_back(e);
    LoadBody(e, body);
    return e;
  }
  LightLevelScene scene;
};

TEST_F(LightLevelTest, APulsingLampAndItsShaftUpdateTheirRecordsOverFrames) {
  DynamicLightWriterBody lamp;
  lamp.flags = 0x1108u | kLightFlagPulse | kLightFlagVisRecord;  // dark 1 s, lit 1 s
  lamp.position[1] = -3.0f;
  lamp.position[2] = 6.0f;
  lamp.radius = 8.0f;
  lamp.intensity = 0.5f;
  lamp.colour[1] = 0.8f;
  lamp.colour[2] = 0.4f;
  lamp.lightShaftGuid = 7841;
  LightShaftWriterBody shaft;
  shaft.position[1] = -6.0f;
  shaft.farDistance = 6.0f;
  // The lamp comes first in the level: its shaft is linked once it exists.
  Entity* lampEntity = FromLevel(kDynamicLightClassId, 7830, DynamicLightWriter_Body(lamp));
  Entity* shaftEntity = FromLevel(kLightShaftClassId, 7841, LightShaftWriter_Body(shaft));
  ASSERT_TRUE(lampEntity && shaftEntity);
  // The level's start: the entities take their states, then the runtime
  // objects made so far start.
  Entities_InitialiseState();
  RuntimeObjects_Start();

  DynamicLightRuntime* light = DynamicLightRuntime_FindById(7830);
  LightShaftRuntime* beam = LightShaftRuntime_FindByGuid(7841);
  ASSERT_NE(light, nullptr) << "the lamp's state made its runtime object";
  ASSERT_NE(beam, nullptr);
  ASSERT_NE(light->light, nullptr);
  ASSERT_NE(light->visRecord, -1);
  EXPECT_FLOAT_EQ(light->light->position.z, 6.0f);

  bool sawLit = false, sawDark = false;
  int changes = 0;
  float lastRed = -1.0f;
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(frame);
    Frame(0.1f);
    ASSERT_EQ(light->linkedShaftGuid, 7841u);
    EXPECT_TRUE(beam->lightDriven);
    const LightShaftObject* r = LightShaft_GetObject(beam->renderRecord);
    ASSERT_NE(r, nullptr);
    const auto* vis = static_cast<const VisRecord*>(IdPool_Lookup(&scene.pool, light->visRecord));
    ASSERT_NE(vis, nullptr);
    const float* out = light->state.outputColour;
    // The scene light, the shaft and the visibility record all show this
    // frame's output.
    for (int c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(light->light->colour[c], out[c]);
      EXPECT_FLOAT_EQ(r->colourScale[c], out[c]);
      const float shown = 2.0f * out[c] > 1.0f ? 1.0f : 2.0f * out[c];
      EXPECT_FLOAT_EQ(vis->colour[c], shown);
    }
    EXPECT_FLOAT_EQ(r->position.y, -3.0f) << "the shaft stands at its lamp";
    const bool lit = out[0] > 0.0f;
    if (lit) {
      EXPECT_NEAR(out[1], 0.4f, 1e-3f);
    }
    sawLit |= lit;
    sawDark |= !lit;
    if (lastRed >= 0.0f && out[0] != lastRed) ++changes;
    lastRed = out[0];
  }
  EXPECT_TRUE(sawLit && sawDark);
  EXPECT_GE(changes, 3) << "four seconds of one-second pulses";

  // A cutscene's entity link moves the lamp: the scene light and the shaft
  // stand at the new place at once; a GUID without a light is refused.
  EngineEntityService* service = EngineEntityService_Get();
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->DynamicLight_Place(7830, Vec3{4, -2, 1}, Matrix3_Identity()));
  EXPECT_FLOAT_EQ(light->light->position.x, 4.0f);
  EXPECT_FLOAT_EQ(LightShaft_GetObject(beam->renderRecord)->position.x, 4.0f);
  EXPECT_FALSE(service->DynamicLight_Place(7841, Vec3{0, 0, 0}, Matrix3_Identity()));

  // Switched off from level logic, the lamp's runtime object goes with it
  // on every machine; the shaft keeps its record.
  EXPECT_TRUE(Send(lampEntity, 4));
  Frame(0.1f);
  EXPECT_EQ(DynamicLightRuntime_FindById(7830), nullptr);
  EXPECT_EQ(LightShaftRuntime_FindByGuid(7841), beam);
  EXPECT_NE(LightShaft_GetObject(beam->renderRecord), nullptr);
}

// Each placed presentation class that runs from the level's start has its
// runtime object made on this machine at once; one that starts switched off
// gets it when level logic switches it on.
TEST_F(LightLevelTest, PlacedEffectsRunningAtTheStartMakeTheirRuntimeObjects) {
  struct Case {
    uint16_t classId;
    std::vector<uint8_t> (*body)(uint8_t ownState);
    bool (*hasRuntime)(EntityGuid guid);
  };
  const Case cases[] = {
      {kPfxEffectClassId,
       [](uint8_t on) {
         PfxEffectWriterBody b;
         b.base.ownState = on;
         return PfxEffectWriter_Body(b);
       },
       [](EntityGuid g) { return PfxEffect_FindById(g) != nullptr; }},
      {kLightShaftClassId,
       [](uint8_t on) {
         LightShaftWriterBody b;
         b.base.ownState = on;
         return LightShaftWriter_Body(b);
       },
       [](EntityGuid g) { return LightShaftRuntime_FindByGuid(g) != nullptr; }},
      {kEffectVolumeClassId,
       [](uint8_t on) {
         EntityBaseWriterBlock base;
         base.ownState = on;
         return EffectVolumeWriter_Body(EffectSetWriterSet{}, base);
       },
       [](EntityGuid g) { return EffectVolume_FindRuntime(g) != nullptr; }},
  };
  EntityGuid guid = 7840;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classId);
    const EntityGuid on = guid++, off = guid++;
    Entity* running = FromLevel(c.classId, on, c.body(1));
    Entity* idle = FromLevel(c.classId, off, c.body(0));
    ASSERT_TRUE(running && idle);
    running->InitialiseState();
    idle->InitialiseState();
    EXPECT_TRUE(c.hasRuntime(on));
    EXPECT_FALSE(c.hasRuntime(off));
    EXPECT_TRUE(Send(idle, 3));
    EXPECT_TRUE(c.hasRuntime(off)) << "switched on by level logic";
  }
}
}  // namespace
