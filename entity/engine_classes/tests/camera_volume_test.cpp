/*
 * Builds camera volume bodies in memory, loads them and checks the runtime part and the entity
 * made from them. The runtime part holds the priority and shapes and tests points; the entity
 * takes messages and writes the save, and the two meet through a shared GUID. TestPoint compares
 * with a best priority that the caller keeps, so the order in which volumes are tested is part of
 * what is checked.
 */
#include "entity/engine_classes/misc/camera_volume.h"

#include "entity/engine_classes/tests/logic_test_support.h"
#include "tools/engine_class_writer.h"

namespace {
// The game's camera volume is a subclass of the engine's base.
class TestCameraVolume : public CameraVolume {
 public:
  explicit TestCameraVolume(EntityGuid guid) : CameraVolume(guid) {}
};
class TestCameraVolumeRuntime : public CameraVolumeRuntime {
 public:
  explicit TestCameraVolumeRuntime(EntityGuid guid) : CameraVolumeRuntime(guid) {}
};

class CameraVolumeTest : public LogicClassTest {
 protected:
  // Load has to stop exactly at the end of the body, so a field read twice or left out shows up
  // here.
  TestCameraVolumeRuntime* Runtime(EntityGuid guid, const std::vector<uint8_t>& body) {
    auto* r = new TestCameraVolumeRuntime(guid);
    made_.push_back(r);
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    r->Load(&s);
    EXPECT_EQ(s.position, body.size());
    return r;
  }
  // Y and z span -1 to 1 in these boxes, so points on the x axis are told apart by x alone: 0 to 4
  // holds x = 1 but not x = -1.
  TestCameraVolumeRuntime* Boxed(EntityGuid guid, int32_t priority, float x0, float x1) {
    const float box[6] = {x0, x1, -1, 1, -1, 1};
    EngineClassWriterCameraVolume w;
    w.volume = EngineClassWriter_BoxVolume(box);
    w.priority = priority;
    return Runtime(guid, EngineClassWriter_CameraVolume(w));
  }
  // The GUIDs that answer true, testing in the given order with one best.
  static std::vector<EntityGuid> Winners(const std::vector<CameraVolumeRuntime*>& order, const Vec3& p,
                                         EntityGuid object = 5) {
    // Carried from call to call: a volume has to beat this to answer true, so the last GUID of the
    // list is the winner. It starts below the priorities used here.
    int32_t best = -1;
    std::vector<EntityGuid> out;
    for (CameraVolumeRuntime* r : order)
      if (r->TestPoint(p, &best, object)) out.push_back(r->guid);
    return out;
  }
};
}  // namespace

TEST_F(CameraVolumeTest, TheHighestPriorityHoldingThePointWinsTheFirstAmongEquals) {
  CameraVolumeRuntime* low = Boxed(5101, 50, -2, 2);
  CameraVolumeRuntime* high = Boxed(5102, 60, 0, 4);
  const Vec3 both{1, 0, 0}, lowOnly{-1, 0, 0};
  // Low lifts best from -1 to 50 and high then lifts it to 60, so both answer. In the other order
  // best is already 60 when 50 comes.
  EXPECT_EQ(Winners({low, high}, both), (std::vector<EntityGuid>{5101, 5102}));
  EXPECT_EQ(Winners({high, low}, both), std::vector<EntityGuid>{5102}) << "50 does not replace 60";
  EXPECT_EQ(Winners({high, low}, lowOnly), std::vector<EntityGuid>{5101});
  CameraVolumeRuntime* twin = Boxed(5103, 50, -2, 2);
  EXPECT_EQ(Winners({low, twin}, lowOnly), std::vector<EntityGuid>{5101}) << "an equal priority keeps the first";
  EXPECT_EQ(Winners({twin, low}, lowOnly), std::vector<EntityGuid>{5103});
  // Filters and activity.
  twin->SetFilterGuid(7);
  EXPECT_EQ(twin->GetFilterGuid(), 7u);
  EXPECT_TRUE(Winners({twin}, lowOnly, 5).empty());
  EXPECT_EQ(Winners({twin}, lowOnly, 7), std::vector<EntityGuid>{5103});
  EntityCore_SetActive(low, false);
  EXPECT_TRUE(Winners({low}, lowOnly).empty()) << "only a running volume answers";
  EXPECT_EQ(CameraVolumeRuntime_FindByGuid(5102), high);
  EXPECT_EQ(CameraVolumeRuntime_FindByGuid(999), nullptr);
}

TEST_F(CameraVolumeTest, OldLevelDataIsABoxListTurnedIntoOrientedBoxes) {
  EngineClassWriterCameraVolume v1;
  v1.version = 0;
  v1.listVersion = 1;
  EngineClassWriterLegacyBox turned;
  turned.box[0] = 8;
  turned.box[1] = 12;  // centred on x = 10, 4 long in x
  // Sine and cosine of 45 degrees, half the turn, in the quaternion's z and w.
  turned.rotation[2] = 0.70710678f;
  turned.rotation[3] = 0.70710678f;  // a quarter turn about z: 4 long in y
  v1.boxes = {EngineClassWriterLegacyBox{}, turned};
  CameraVolumeRuntime* r = Runtime(5110, EngineClassWriter_CameraVolume(v1));
  EXPECT_EQ(r->priority, 50);
  ASSERT_EQ(r->volume.shapeCount, 2u);
  EXPECT_TRUE(Volume_ContainsPoint(&r->volume, Vec3{0, 0, 0}));
  EXPECT_TRUE(Volume_ContainsPoint(&r->volume, Vec3{10, 1.5f, 0}));
  // x = 11.5 lies inside the unturned 8 to 12. After the turn the long side runs from y = -2 to 2,
  // which is why y = 1.5 is held above.
  EXPECT_FALSE(Volume_ContainsPoint(&r->volume, Vec3{11.5f, 0, 0})) << "turned about the box's centre";
  EngineClassWriterCameraVolume v2 = v1;
  v2.listVersion = 2;
  v2.priority = 70;
  EXPECT_EQ(Runtime(5111, EngineClassWriter_CameraVolume(v2))->priority, 70);
  // A box count the data cannot hold makes nothing.
  EngineClassWriterCameraVolume hostile = v1;
  hostile.countOverride = 0x10000000;
  const std::vector<uint8_t> body = EngineClassWriter_CameraVolume(hostile);
  // Built by hand because Runtime expects the whole body to be read, which a refused count need
  // not do. The body claims 0x10000000 boxes and holds two.
  auto* h = new TestCameraVolumeRuntime(5112);
  made_.push_back(h);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  h->Load(&s);
  EXPECT_EQ(h->volume.shapeCount, 0u);
}

TEST_F(CameraVolumeTest, TheEntityTurnsItsRuntimePartsOnAndOffAndSavesTheirRegion) {
  const float box[6] = {-1, 1, -1, 1, -1, 1};
  EngineClassWriterCameraVolume w;
  w.volume = EngineClassWriter_BoxVolume(box);
  w.priority = 65;
  const std::vector<uint8_t> body = EngineClassWriter_CameraVolume(w);
  auto* e = Bare<TestCameraVolume>(5120);
  LoadWhole(e, body);
  // Without its runtime part the save holds no region.
  const std::vector<uint8_t> bare = Saved(e);
  ASSERT_GE(bare.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(bare.end() - 4, bare.end()), Word(0));
  // Nothing but the GUID 5120 joins this part to the entity. With it in place the save equals the
  // loaded body byte for byte.
  Runtime(5120, body);
  EXPECT_EQ(Saved(e), body);
  recorder.sent.clear();
  NetMessage deactivate{};
  deactivate.type = 4;
  EXPECT_TRUE(e->HandleMessage(&deactivate));
  EXPECT_FALSE(EntityCore_IsRunning(e));
  NetMessage activate{};
  activate.type = 3;
  EXPECT_TRUE(e->HandleMessage(&activate));
  EXPECT_TRUE(EntityCore_IsRunning(e));
  std::vector<uint16_t> types;
  for (const ScriptTestSent& m : recorder.sent)
    if (m.target == 5120u && m.destination == kNetDestLocalObject) types.push_back(m.type);
  EXPECT_EQ(types, (std::vector<uint16_t>{4, 3})) << "each change sent once";
  NetMessage trigger{};
  trigger.type = 5;
  EXPECT_FALSE(e->HandleMessage(&trigger)) << "no trigger fallback";
  EXPECT_FALSE(e->HandleMessage(nullptr));
}
