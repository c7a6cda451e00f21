// The effect system, the audio system, the containers and the network's
// replication descriptors as game objects use them. Each is a narrow
// interface whose null default does nothing (no effect, no sound, no
// container, no descriptor); the subsystems install the real ones.
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "resources/services/audio_service.h"
#include "resources/services/render_service.h"

class AttachNode;
class ObjectModel;
class RuntimeObject;
struct IdList;

// ---- effects and audio ------------------------------------------------------
// The effect and audio systems are the resource layer's services
// (EffectService_Get, AudioService_Get); these are the calls game objects make.

constexpr uint32_t kFxKindObject = 15;
uint32_t Fx_SpawnEffect(const Vec3& position, const Matrix3& orientation, uint32_t templateId, uint32_t kind,
                        EntityGuid owner);
void Fx_QueueSetActive(uint32_t effectId, bool active);
bool Sound_IsPlaying(EntityGuid owner);

// ---- containers ----------------------------------------------------------------

// A container made from a block definition and shown by its host (a
// pickup's visual); deleting it removes it from the world.
class ContainerInstance {
 public:
  virtual ~ContainerInstance() = default;
  uint32_t definitionId = 0;
  EntityGuid owner = kEntityGuidNone;
};

class ContainerService {
 public:
  virtual ~ContainerService() = default;
  // The container runtime object of a GUID (liveOnly skips one pending
  // destruction), or null.
  virtual RuntimeObject* Find(EntityGuid /*guid*/, bool /*liveOnly*/) { return nullptr; }
  // The node made here belongs to the game object from then on; detaching
  // only unlinks it.
  virtual AttachNode* AttachObject(RuntimeObject* /*container*/, ObjectModel* /*mesh*/, uint32_t /*boneHash*/,
                                   float /*time*/) {
    return nullptr;
  }
  virtual bool AttachAtOffset(RuntimeObject* /*container*/, ObjectModel* /*mesh*/, const Vec3& /*offset*/,
                              const Quat& /*rotation*/, int32_t /*boneIndex*/, int32_t /*extra*/) {
    return false;
  }
  virtual bool DetachObject(RuntimeObject* /*container*/, ObjectModel* /*mesh*/) { return false; }
  virtual int32_t BonePartHandleId(RuntimeObject* /*container*/, uint32_t /*boneHash*/) { return -1; }
  virtual void WakeBodies(EntityGuid /*container*/) {}
  // Every part body of the container ignores the physics handle.
  virtual void SetPartsIgnoreHandle(EntityGuid /*container*/, int32_t /*handleId*/) {}
  // A dynamic container entity, or 999.
  virtual EntityGuid SpawnDynamic(uint32_t /*definitionId*/, const IdList& /*ids*/, const Vec3& /*position*/,
                                  const Quat& /*rotation*/, const Vec3& /*velocity*/, const Vec3& /*spin*/) {
    return kEntityGuidNone;
  }
  // The id count of a block definition, or -1 when it is missing.
  virtual int32_t BlockDefinitionIdCount(uint32_t /*definitionId*/) { return -1; }
  // The container of a block definition with a list of ids for its owner,
  // or null.
  virtual ContainerInstance* MakeInstance(uint32_t /*definitionId*/, const IdList& /*ids*/, EntityGuid /*owner*/) {
    return nullptr;
  }
};
void Containers_SetService(ContainerService* service);
ContainerService* Containers_Service();
RuntimeObject* Container_FindByGuid(EntityGuid guid, bool liveOnly);
RuntimeObject* Container_FindAnyByGuid(EntityGuid guid);
// The engine's current global id list that containers shown by hosts take.
IdList* Containers_GlobalIdList();

// ---- the physical object behind a game object ------------------------------------

// Physical objects (same GUID as their game object) install this: the
// physics-handle id of the object's body, and the handle its body ignores.
class GameObjectPhysicsLink {
 public:
  virtual ~GameObjectPhysicsLink() = default;
  virtual bool Exists(EntityGuid /*guid*/) { return false; }
  virtual int32_t HandleId(EntityGuid /*guid*/) { return -1; }
  virtual void SetIgnoredHandle(EntityGuid /*guid*/, int32_t /*handleId*/) {}
};
void GameObjectPhysics_SetLink(GameObjectPhysicsLink* link);
GameObjectPhysicsLink* GameObjectPhysics_Link();

// ---- replication descriptors -----------------------------------------------------

constexpr uint8_t kNetFieldNotApplied = 4;
struct NetFieldEntry {
  uint32_t offset;
  uint8_t flags;
};
struct NetStateDescriptor {
  uint32_t baseOffset;
  uint32_t count;
  const NetFieldEntry* entries;
};
class NetDescriptorSource {
 public:
  virtual ~NetDescriptorSource() = default;
  virtual const NetStateDescriptor* Find(uint32_t /*key*/) { return nullptr; }
};
void NetDescriptors_SetSource(NetDescriptorSource* source);
const NetStateDescriptor* NetDescriptors_Find(uint32_t key);
// True when the descriptor marks the field at this record offset as not
// applied (flag byte 4); no descriptor skips nothing.
bool NetStateDescriptor_Skips(const NetStateDescriptor* descriptor, uint32_t fieldOffset);
