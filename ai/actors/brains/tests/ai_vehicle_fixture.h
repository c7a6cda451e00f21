// The AI vehicle tests' doubles: a vehicle entity in the vehicle registry,
// its body with a model whose bones the test places, and the brain's owner.
#pragma once
#include <memory>
#include <vector>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/behaviour/core/bt_owner.h"
#include "entity/core/entity_core.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "foundation/memory/heap.h"
#include "entity/objects/services/object_model.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity_body.h"

// A model with the bones the test gives it (position and rotation).
class TestBoneModel : public ObjectModel {
 public:
  TestBoneModel() : ObjectModel(0) {}
  struct Bone {
    uint32_t hash;
    Vec3 position;
    Matrix3 rotation;
  };
  bool FindBoneByHash(uint32_t hash, Matrix3* rotation, Vec3* position, uint32_t, int32_t) override {
    for (const Bone& b : bones)
      if (b.hash == hash) {
        *rotation = b.rotation;
        *position = b.position;
        return true;
      }
    return false;
  }
  std::vector<Bone> bones;
};

class TestVehicleEntity : public Entity {
 public:
  TestVehicleEntity(uint16_t cls, EntityGuid id) : EntityCore(), Entity(cls, id) {}
};

class TestVehicleOwner : public BTOwner {
 public:
  explicit TestVehicleOwner(uint32_t id) : id(id) {}
  uint32_t GetGuid() override { return id; }
  uint32_t id;
};

// One vehicle of a class under an id with its body and model, and its brain
// (made by Make, the targeting initialised); Drop undoes it all.
struct TestAIVehicle {
  explicit TestAIVehicle(uint32_t id) : owner(id) {}
  ~TestAIVehicle() { Drop(); }
  void Make(uint16_t cls) {
    entity = std::make_unique<TestVehicleEntity>(cls, owner.id);
    EntityRegistry_Add(VehicleRegistry(), entity.get());
    body = std::make_unique<GameEntityBody>(cls, owner.id);
    body->renderModel.modelInstance = &model;
    brain = std::make_unique<AIVehicleBrain>(&owner);
    brain->Init();
  }
  void Drop() {
    brain.reset();
    if (body) body->renderModel.modelInstance = nullptr;
    body.reset();
    if (entity) EntityRegistry_Remove(VehicleRegistry(), entity.get());
    entity.reset();
  }
  TestVehicleOwner owner;
  TestBoneModel model;
  std::unique_ptr<TestVehicleEntity> entity;
  std::unique_ptr<GameEntityBody> body;
  std::unique_ptr<AIVehicleBrain> brain;
};

// The vehicle's event links as a level gives them: the i-th key runs script
// i of a fresh script table, which sends message kFirstType + i to the
// vehicle; the recorder routes every message meanwhile.
class TestVehicleEventLinks {
 public:
  static constexpr uint16_t kFirstType = 600;
  TestVehicleEventLinks(Entity* vehicle, std::vector<uint16_t> eventKeys) : keys(std::move(eventKeys)) {
    ScriptTest_InstallSendingScripts(kFirstType, uint32_t(keys.size()));
    Heap_Free(vehicle->links);
    vehicle->linkCount = int32_t(keys.size());
    vehicle->links = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) vehicle->links[i] = EventLink{keys[i], uint16_t(i)};
    NetDeliveryHooks_Install(&recorder);
  }
  ~TestVehicleEventLinks() {
    NetDeliveryHooks_Install(nullptr);
    MessageScriptTable_Free();
  }
  // The messages the key's script sent to the vehicle.
  uint32_t Fired(uint16_t key, uint32_t vehicleId) const {
    uint32_t n = 0;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key)
        for (const ScriptTestSent& m : recorder.sent) n += m.type == kFirstType + i && m.target == vehicleId;
    return n;
  }
  std::vector<uint16_t> keys;
  ScriptTestRecorder recorder;
};
