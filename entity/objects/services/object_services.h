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

class AttachNode;
class ObjectModel;
class RuntimeObject;
struct IdList;

// ---- effects -------------------------------------------------------------------

constexpr uint32_t kFxKindObject = 15;
class EffectService {
 public:
  virtual ~EffectService() = default;
  // Effect id, or 0 (effects switched off, 1024 alive, no template).
  virtual uint32_t Spawn(const Vec3& /*position*/, const Matrix3& /*orientation*/, uint32_t /*templateId*/,
                         uint32_t /*kind*/, EntityGuid /*owner*/) {
    return 0;
  }
  virtual void QueueSetActive(uint32_t /*effectId*/, bool /*active*/) {}
};
void Effects_SetService(EffectService* service);
uint32_t Fx_SpawnEffect(const Vec3& position, const Matrix3& orientation, uint32_t templateId, uint32_t kind,
                        EntityGuid owner);
void Fx_QueueSetActive(uint32_t effectId, bool active);

// ---- audio ---------------------------------------------------------------------

struct SoundDefinition {
  uint32_t hash;
  bool looped;
};
struct SoundEvent {
  uint32_t hash;
};
// Event handles below this number are simple instances, which never match
// an event hash.
constexpr int32_t kSoundEventFirstFull = 50;

class AudioService {
 public:
  virtual ~AudioService() = default;
  virtual const SoundDefinition* FindDefinition(uint32_t /*hash*/) { return nullptr; }
  virtual const SoundEvent* FindEvent(uint32_t /*hash*/) { return nullptr; }
  // Fills *handle with the voice (-1 when none started).
  virtual void Play(const SoundDefinition* /*definition*/, int32_t* handle, const Vec3& /*position*/,
                    float /*volume*/, EntityGuid /*owner*/) {
    *handle = -1;
  }
  // fade -1: the sound's own; flags 1: its release sound. Sets *handle -1.
  virtual void StopVoice(int32_t* handle, float /*fade*/, uint32_t /*flags*/) { *handle = -1; }
  virtual void SetVoicePosition(int32_t /*voice*/, const Vec3& /*position*/) {}
  // Lets the voice finish alone; sets *handle -1.
  virtual void DetachVoice(int32_t* handle) { *handle = -1; }
  virtual bool VoicePlaying(int32_t /*voice*/) { return false; }
  virtual bool VoiceLooped(int32_t /*voice*/) { return false; }
  virtual void TriggerEvent(const SoundEvent* /*event*/, EntityGuid /*owner*/, const Vec3* /*position*/,
                            int32_t* handle) {
    *handle = -1;
  }
  virtual void StopEvent(int32_t /*handle*/) {}
  virtual void ReleaseEvent(int32_t* handle) { *handle = -1; }
  virtual void StopOwner(EntityGuid /*owner*/) {}
  // True when a voice or event owned by the GUID plays.
  virtual bool IsPlaying(EntityGuid /*owner*/) { return false; }
  virtual void SetEventPosition(int32_t /*handle*/, const Vec3& /*position*/) {}
  virtual bool EventAlive(int32_t /*handle*/) { return false; }
  virtual uint32_t EventHash(int32_t /*handle*/) { return 0; }
};
void Audio_SetService(AudioService* service);
AudioService* Audio_Service();
bool Sound_IsPlaying(EntityGuid owner);

// ---- containers ----------------------------------------------------------------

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
};
void Containers_SetService(ContainerService* service);
ContainerService* Containers_Service();
RuntimeObject* Container_FindByGuid(EntityGuid guid, bool liveOnly);
RuntimeObject* Container_FindAnyByGuid(EntityGuid guid);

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
