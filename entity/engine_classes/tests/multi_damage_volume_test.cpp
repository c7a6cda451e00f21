/*
 * Checks a damage volume that follows another object: when its step runs, how its shapes move with
 * the followed object, and how older saved forms are read. Volumes are loaded from written bodies,
 * the followed object is moved by assigning its fields, and each Update carries the change over to
 * the shapes. The volume finds its object by GUID and moves by the difference from the last
 * position it stored, so the order of moving, updating and destroying decides the result.
 */
#include "entity/engine_classes/misc/multi_damage_volume.h"

#include <cmath>
#include <cstring>

#include "entity/engine_classes/tests/logic_test_support.h"
#include "entity/objects/physical/physical_object.h"
#include "tools/engine_class_writer.h"

namespace {
// The game's damage volume: its step counts the frames it ran.
class TestDamageVolume : public MultiDamageVolumeEntity {
 public:
  explicit TestDamageVolume(EntityGuid guid) : MultiDamageVolumeEntity(guid) {}
  void DamageStep() override { ++steps; }
  int steps = 0;
};

// An object whose place is whatever the test assigns, so it moves only when told to.
class StillObject : public PhysicalObject {
 public:
  explicit StillObject(EntityGuid guid) : PhysicalObject(kPhysicalObjectClassId, guid) {}
  Vec3 GetWorldPosition() override { return position; }
  Matrix3 GetOrientation() override { return rotation; }
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
};

class MultiDamageVolumeTest : public LogicClassTest {
 protected:
  // Builds a volume with one box, x from 1 to 3 and y and z from -1 to 1, so its centre starts at
  // (2, 0, 0). Tests probe that centre plus the distance the object has moved.
  TestDamageVolume* Damage(EntityGuid guid, uint32_t flags, EntityGuid follow) {
    const float box[6] = {1, 3, -1, 1, -1, 1};
    EngineClassWriterMultiDamageVolume w;
    w.flags = flags;
    w.followGuid = follow;
    w.volume = EngineClassWriter_BoxVolume(box);
    auto* d = Bare<TestDamageVolume>(guid);
    LoadWhole(d, EngineClassWriter_MultiDamageVolume(w));
    return d;
  }
  // Copies the raw bytes of each box and its rotation, so a comparison catches even a last-bit
  // rounding change that a tolerance would hide. The cast holds only because these volumes contain
  // nothing but boxes.
  static std::vector<uint8_t> ShapeBytes(const MultiDamageVolumeEntity* d) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < d->volume->shapeCount; ++i) {
      const auto* b = static_cast<const VolumeBox*>(d->volume->shapes[i]);
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&b->box);
      out.insert(out.end(), p, p + sizeof b->box);
      p = reinterpret_cast<const uint8_t*>(&b->rotation);
      out.insert(out.end(), p, p + sizeof b->rotation);
    }
    return out;
  }
};
}  // namespace

TEST_F(MultiDamageVolumeTest, TheStepRunsWhileRunningAndAStillObjectLeavesTheShapesAlone) {
  auto* object = new StillObject(3200);
  made_.push_back(object);
  object->position = Vec3{0.3f, -7.1f, 2.9f};
  Matrix3_FromEuler(Vec3{0.4f, 1.1f, -0.7f}, &object->rotation);
  TestDamageVolume* d = Damage(3201, kMultiDamageVolumeFollowRotation, 3200);
  // The first update places the shapes at the object, so the reference bytes are taken after it
  // and not after loading.
  d->Update();
  EXPECT_EQ(d->steps, 1);
  const std::vector<uint8_t> placed = ShapeBytes(d);
  // One update before and fifty here make 51 steps, and the inactive update below must leave that
  // number alone.
  for (int i = 0; i < 50; ++i) d->Update();
  EXPECT_EQ(ShapeBytes(d), placed) << "no drift from an object that does not move";
  EntityCore_SetActive(d, false);
  d->Update();
  EXPECT_EQ(d->steps, 51) << "no step while not running";
}

TEST_F(MultiDamageVolumeTest, ADestroyedObjectStopsTheVolumeAndANewOneMovesItOnFromThere) {
  auto* object = new StillObject(3210);
  TestDamageVolume* d = Damage(3211, 0, 3210);
  // The object was at the origin when the volume loaded, so this update carries the box centre
  // from z 0 to z 5.
  object->position = Vec3{0, 0, 5};
  d->Update();
  EXPECT_TRUE(Volume_ContainsPoint(d->volume, Vec3{2, 0, 5}));
  delete object;
  d->Update();
  EXPECT_TRUE(Volume_ContainsPoint(d->volume, Vec3{2, 0, 5})) << "stopped where it was";
  // Reuses the GUID of the deleted object, so the volume picks it up without being told. It moves
  // by 8 - 5 = 3, taking its z range from 4..6 to 7..9, which is why z 5 is outside afterwards.
  auto* again = new StillObject(3210);
  made_.push_back(again);
  again->position = Vec3{0, 0, 8};
  d->Update();
  EXPECT_TRUE(Volume_ContainsPoint(d->volume, Vec3{2, 0, 8})) << "moved by 3 from the stored position";
  EXPECT_FALSE(Volume_ContainsPoint(d->volume, Vec3{2, 0, 5}));
  EXPECT_EQ(MultiDamageVolumeEntity_FindById(3211), d);
}

TEST_F(MultiDamageVolumeTest, OlderBodiesKeepTheirDefaultsAndBodiesReadBack) {
  EngineClassWriterMultiDamageVolume v1;
  v1.version = 1;
  v1.flags = 0x13;
  const float box[6] = {0, 1, 0, 1, 0, 1};
  v1.volume = EngineClassWriter_BoxVolume(box);
  auto* d1 = Bare<TestDamageVolume>(3220);
  LoadWhole(d1, EngineClassWriter_MultiDamageVolume(v1));
  // Version 1 names no object to follow, and 999 is the GUID that stands for none.
  EXPECT_EQ(d1->followGuid, 999u);
  EXPECT_EQ(d1->flags, 0x13u);
  EngineClassWriterMultiDamageVolume v0;
  v0.version = 0;
  // 0x13 has bits 0, 1 and 4 set; with the lower two cleared, 0x10 remains.
  v0.flags = 0x13;
  v0.boxes.resize(2);
  auto* d0 = Bare<TestDamageVolume>(3221);
  LoadWhole(d0, EngineClassWriter_MultiDamageVolume(v0));
  EXPECT_EQ(d0->flags, 0x10u) << "version 0 clears bits 0 and 1";
  EXPECT_EQ(d0->volume->shapeCount, 2u);
  EXPECT_TRUE(Volume_ContainsPoint(d0->volume, Vec3{0.5f, 0, 0}));
  // What Save writes reads back to the same body.
  auto* copy = Bare<TestDamageVolume>(3222);
  LoadWhole(copy, Saved(d0));
  EXPECT_EQ(Saved(copy), Saved(d0));
  // A legacy box count the data cannot hold makes nothing.
  EngineClassWriterMultiDamageVolume hostile = v0;
  // The body still carries two real boxes, but the false count rejects the list as a whole instead
  // of cutting it to what fits. The volume object exists all the same, with no shapes in it.
  hostile.countOverride = 0x10000000;
  auto* h = Bare<TestDamageVolume>(3223);
  const std::vector<uint8_t> body = EngineClassWriter_MultiDamageVolume(hostile);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  h->Load(&s);
  EXPECT_EQ(h->volume->shapeCount, 0u);
}
