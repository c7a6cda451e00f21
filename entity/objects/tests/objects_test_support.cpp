#include "entity/objects/tests/objects_test_support.h"

#include <cstring>

void ObjectsTestBase::SetUp() {
  EntityFrameworkTest::SetUp();
  EntitySet_Clear(EntitySets_GameObjects());
  EntitySet_Clear(EntitySets_TintedCopies());
  Animation_SetService(&animation);
  SceneRender_SetService(&renderer);
  AudioService_Set(&audio);
  EffectService_Set(&effects);
  Containers_SetService(&containersDouble);
  NetDescriptors_SetSource(&descriptors);
}

void ObjectsTestBase::TearDown() {
  EntityFrameworkTest::TearDown();
  EntitySet_Clear(EntitySets_GameObjects());
  EntitySet_Clear(EntitySets_TintedCopies());
  Animation_SetService(nullptr);
  SceneRender_SetService(nullptr);
  AudioService_Set(nullptr);
  EffectService_Set(nullptr);
  Containers_SetService(nullptr);
  NetDescriptors_SetSource(nullptr);
  GameObjectPhysics_SetLink(nullptr);
}

ObjTestGameObject* ObjectsTestBase::MakeObject(EntityGuid guid, bool withMesh) {
  auto* o = new ObjTestGameObject(guid);
  made_.push_back(o);
  if (withMesh) o->renderModel.modelInstance = ObjectModel_Construct(0x1000 + guid);
  return o;
}

NetMessage* ObjectsTestBase::Msg(uint16_t type, const void* payload, uint32_t length, float time, uint32_t sender) {
  payload_.assign(length, 0);
  if (payload && length) std::memcpy(payload_.data(), payload, length);
  message_ = NetMessage{};
  message_.type = type;
  message_.payloadLength = uint16_t(length);
  message_.payload = length ? payload_.data() : nullptr;
  message_.time = time;
  message_.sender = sender;
  message_.destination = kNetDestLocalObject;
  return &message_;
}
