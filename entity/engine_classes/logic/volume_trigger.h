// VolumeTrigger (class 78): the base of the game's triggers that watch a
// region. A compound Volume, optionally following a physical object (and
// with bit 4 its rotation too), fires key 2 when the subclass's
// FindTriggeringObject answers an object (or, inverted, none) and key 4 when
// that no longer holds or the retrigger delay has run out. Once (bit 1, the
// default) it deactivates after untriggering. Replicated (bit 3), the entity
// stays idle and VolumeTriggerRuntime evaluates the same state on every
// machine from message 153.
//
// The engine registers no entity creator for class 78: game classes derive
// from VolumeTrigger and register themselves.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/runtime_trigger.h"
#include "entity/engine_classes/core/trigger.h"
#include "entity/volumes/volume.h"
#include "foundation/math/quat.h"

constexpr uint16_t kVolumeTriggerClassId = 78;
constexpr uint32_t kVolumeTriggerVersion = 5;

constexpr uint32_t kVolumeTriggerTriggered = 0x1u;
constexpr uint32_t kVolumeTriggerOnce = 0x2u;
constexpr uint32_t kVolumeTriggerInvert = 0x4u;
constexpr uint32_t kVolumeTriggerReplicated = 0x8u;
constexpr uint32_t kVolumeTriggerFollowRotation = 0x10u;

constexpr uint32_t kVolumeTriggerPropTriggeringObject = 0xD136BC23u;
constexpr uint32_t kVolumeTriggerPropQueryCount = 0x1E6BD8B3u;
constexpr float kVolumeTriggerNoDeadline = 1e30f;

class VolumeTrigger : public PolledTrigger {
 public:
  VolumeTrigger(uint16_t classId, EntityGuid guid);
  ~VolumeTrigger() override;

  void Update() override;
  bool IsA(uint32_t cls) override { return cls == kVolumeTriggerClassId || cls == classId; }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsReplicated() override { return (flags & kVolumeTriggerReplicated) != 0; }
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnUntrigger() override;
  void OnDestroyMessage() override;
  bool ShouldTrigger() override;
  bool ShouldUntrigger() override;
  bool IsTriggered() override { return (flags & kVolumeTriggerTriggered) != 0; }
  void WriteState(ChunkWriter* writer) override;

  virtual bool ContainsPoint(const Vec3& point) { return Volume_ContainsPoint(volume, point); }
  virtual bool IntersectsBox(const Aabb& box) { return Volume_IntersectsBox(volume, box); }
  // The GUID of an object that meets the subclass's condition, 999 for none.
  virtual EntityGuid FindTriggeringObject() = 0;
  virtual int32_t QueryCount() = 0;
  virtual bool DelegatesToRuntime() { return (flags & kVolumeTriggerReplicated) != 0; }

  Volume* volume = nullptr;  // owned
  EntityGuid referenceGuid = 999;
  uint32_t flags = kVolumeTriggerOnce;
  EntityGuid triggeringGuid = 999;
  float delay = -1.0f;
  float deadline = kVolumeTriggerNoDeadline;
  EntityGuid attachedGuid = 999;
  Vec3 attachedPosition{0, 0, 0};
  Quat attachedRotation{0, 0, 0, 1};
};

// Sets the defaults of a freshly made volume trigger (the constructor's work).
void VolumeTrigger_Construct(VolumeTrigger* trigger, uint16_t classId, EntityGuid guid);
ClassObjectTable* VolumeTrigger_Table();
void VolumeTrigger_Update(VolumeTrigger* trigger);
bool VolumeTrigger_ShouldTrigger(VolumeTrigger* trigger);
bool VolumeTrigger_ShouldUntrigger(VolumeTrigger* trigger);
void VolumeTrigger_OnUntrigger(VolumeTrigger* trigger);
// Message 153 with the WriteState payload, only when replicated.
bool VolumeTrigger_SendState(VolumeTrigger* trigger, uint32_t playerId, bool reliable);

class VolumeTriggerRuntime : public RuntimeTrigger {
 public:
  VolumeTriggerRuntime(uint16_t classId, EntityGuid guid);
  ~VolumeTriggerRuntime() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void OnUntrigger() override;
  bool ReadState(ChunkReader* reader) override;
  bool ShouldTrigger() override;
  bool ShouldUntrigger() override;

  virtual bool ContainsPoint(const Vec3& point) { return Volume_ContainsPoint(volume, point); }
  // Whether an object meets the condition; the engine's own answers false.
  virtual bool EvaluateCondition() { return false; }

  Volume* volume = nullptr;  // owned
  EntityGuid referenceGuid = 999;
  uint32_t flags = kVolumeTriggerOnce;
  float delay = -1.0f;
  float deadline = kVolumeTriggerNoDeadline;
};

// The runtime registry's creator for message 153 of class 78.
RuntimeObject* VolumeTriggerRuntime_Create(NetMessage* message);
bool VolumeTriggerRuntime_HandleMessage(VolumeTriggerRuntime* object, NetMessage* message);
void VolumeTriggerRuntime_Update(VolumeTriggerRuntime* object);
bool VolumeTriggerRuntime_ShouldTrigger(VolumeTriggerRuntime* object);
bool VolumeTriggerRuntime_ShouldUntrigger(VolumeTriggerRuntime* object);
