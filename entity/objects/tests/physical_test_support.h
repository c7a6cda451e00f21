// Doubles of the services physical objects use (a recording behaviour tree
// and its factory, navigation links, spawners, model table) and a fixture
// that runs a physics world, a network game with its pool and a recorder of
// the messages posted to in-world objects.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "entity/objects/physical/bt_owner.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/physical/physics_object.h"
#include "entity/objects/tests/objects_test_support.h"
#include "foundation/ids/entity_ids.h"
#include "physics/geometry/box_volume.h"

// Records what it is asked: S Init, R PostLoad, P Shutdown, B ApplySettings,
// L load, V save, and "m<type>" per handled message ("m42:<byte 4>").
class PhysTestTree : public BTInstance {
 public:
  explicit PhysTestTree(PhysicalObjectBTOwner* owner) : BTInstance(owner) {}
  void Init() override { log += "S"; }
  void PostLoad() override { log += "R"; }
  void Shutdown(NetMessage*) override { log += "P"; }
  void ApplySettings(const AttribSet*) override { log += "B"; }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HandleMessage(NetMessage* m) override;
  std::string log;
  uint32_t loadedWord = 0;
};

class PhysTestTreeFactory : public BehaviourTreeFactory {
 public:
  BTInstance* Create(PhysicalObjectBTOwner* owner) override {
    if (fail) return nullptr;
    last = new PhysTestTree(owner);
    ++made;
    return last;
  }
  PhysTestTree* last = nullptr;
  int made = 0;
  bool fail = false;
};

class PhysTestNav : public NavLinkService {
 public:
  void SetLinkBlocked(uint16_t node, uint16_t link, bool blocked) override {
    int& c = counts[uint32_t(node) << 16 | link];
    c += blocked ? 1 : -1;
    calls.push_back((blocked ? "+" : "-") + std::to_string(node) + "." + std::to_string(link));
  }
  float Radius() override { return radius; }
  Vec3 KindHeight(uint16_t) override { return height; }
  int Count(uint16_t node, uint16_t link) { return counts[uint32_t(node) << 16 | link]; }
  std::map<uint32_t, int> counts;
  std::vector<std::string> calls;
  float radius = 0.0f;
  Vec3 height{0, 0, 0};
};

class PhysTestSpawners : public SpawnerService {
 public:
  bool InSpawnedSet(EntityGuid guid) override { return guid == spawned; }
  void RemoveFromSpawnedSet(EntityGuid guid) override { log += "r" + std::to_string(guid); }
  bool SpawnPointsNotifyRemoved(EntityGuid guid, bool killed) override {
    log += "p" + std::to_string(guid) + (killed ? "k" : "");
    return claim;
  }
  void SpawnControllersNotifyRemoved(EntityGuid guid, bool killed) override {
    log += "c" + std::to_string(guid) + (killed ? "k" : "");
  }
  EntityGuid spawned = kEntityGuidNone;
  bool claim = false;
  std::string log;
};

class PhysTestModels : public ModelTableService {
 public:
  bool Locator(uint32_t model, uint32_t name, Vec3* p, Matrix3* r) override {
    if (model != locatorModel || name != locatorName) return false;
    *p = locatorAt;
    *r = Matrix3_Identity();
    return true;
  }
  bool RestTransform(uint32_t model, uint32_t bone, Vec3* p, Matrix3* r) override {
    if (model != restModel || bone != restBone) return false;
    *p = restAt;
    *r = Matrix3_Identity();
    return true;
  }
  BoxVolume* CollisionShape(uint32_t model) override { return model == shapeModel ? shape : nullptr; }
  uint32_t locatorModel = 0, locatorName = 0, restModel = 0, restBone = 0, shapeModel = 0;
  Vec3 locatorAt{0, 0, 0}, restAt{0, 0, 0};
  BoxVolume* shape = nullptr;
};

// One message posted to an in-world object.
struct PhysTestPosted {
  uint16_t type;
  uint16_t subtype;
  uint32_t destination;
  uint32_t target;
  uint32_t flags;
  std::vector<uint8_t> payload;
};

class PhysTestRecorder : public NetDeliveryHooks {
 public:
  bool SendMessage(NetMessage* m) override;
  std::vector<PhysTestPosted> posted;
  std::vector<uint16_t> Types() const;
};

class PhysicalObjectsTest : public ObjectsTestBase {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A class-2 object, optionally with a dynamic 1x1x1 box body at `at`.
  PhysicalObject* MakePhysical(EntityGuid guid, bool withBody = false, Vec3 at = Vec3{0, 0, 0});
  PhysicsObject* MakePhysics(EntityGuid guid);
  PhysicsHandle* GiveBody(PhysicalObject* o, int32_t type, Vec3 at, Vec3 half = Vec3{0.5f, 0.5f, 0.5f});
  // Sets networked play with host 1; messages from 2 come from the owner
  // of every GUID.
  void Networked();

  PhysTestTreeFactory trees;
  PhysTestNav nav;
  PhysTestSpawners spawners;
  PhysTestModels models;
  PhysTestRecorder recorder;
  std::vector<BoxVolume*> shapes_;
};
