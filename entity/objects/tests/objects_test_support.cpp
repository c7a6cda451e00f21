/*
 * Puts recording doubles in place of the services that game objects call, and takes them out after
 * each test. SetUp runs the base fixture first, then empties the shared object sets and installs
 * the doubles; TearDown runs the base part while they are still installed, so calls made during it
 * still find them. Msg builds in one message and one buffer, so each call overwrites the previous
 * result.
 */
#include "entity/objects/tests/objects_test_support.h"

#include <cstring>
#include "resources/services/audio_answers.h"
#include "resources/services/render_effects_answers.h"

void ObjectsTestBase::SetUp() {
  EntityFrameworkTest::SetUp();
  EntitySet_Clear(EntitySets_GameObjects());
  EntitySet_Clear(EntitySets_TintedCopies());
  AnimationService_Install(&animation);
  SceneRenderService_Install(&renderer);
  AudioAnswers_Install(&audio);
  RenderEffectsAnswers_Install(&effects);
  ContainerService_Install(&containersDouble);
  NetDescriptors_SetSource(&descriptors);
}

void ObjectsTestBase::TearDown() {
  EntityFrameworkTest::TearDown();
  EntitySet_Clear(EntitySets_GameObjects());
  EntitySet_Clear(EntitySets_TintedCopies());
  AnimationService_Install(nullptr);
  SceneRenderService_Install(nullptr);
  AudioAnswers_Install(nullptr);
  RenderEffectsAnswers_Install(nullptr);
  ContainerService_Install(nullptr);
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
  // The buffer is zeroed first, so a null payload with a length of 8 sends eight zero bytes.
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
