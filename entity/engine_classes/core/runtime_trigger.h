// The runtime halves of trigger-like classes, which behave as a Trigger on
// every machine:
// - RuntimeTriggerCore: the message behaviour ("Trigger" and "Untrigger"
//   only while running, "Destroy" into OnDestroyMessage, everything
//   swallowed while pending destruction or while the level is cleared) and
//   the trigger state block as Load;
// - RuntimeTrigger: the core with event links and a per-frame poll (it is
//   in the runtime update set from construction);
// - PositionedRuntimeTrigger: the core with a position and a rotation.
//
// The framework reaches them through the EntityCore operations: the
// activation callbacks forward to OnActivate and OnDeactivate.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class RuntimeTrigger;

class RuntimeTriggerCore : public RuntimeObject {
 public:
  RuntimeTriggerCore(uint16_t classId, EntityGuid guid);

  bool HandleMessage(NetMessage* message) override;
  void OnActivated() override { OnActivate(); }
  void OnDeactivated() override { OnDeactivate(); }
  // The trigger state block into the own state; the initial state is sent
  // again at the next activation.
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* /*writer*/) override {}

  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  virtual void OnTrigger() {}
  virtual void OnUntrigger() {}
  virtual void OnDestroyMessage() { RequestDestroy(); }
};

bool RuntimeTrigger_HandleMessage(RuntimeTriggerCore* object, NetMessage* message);
// Reads a trigger state block (the bytes Trigger_Save writes). Version 1:
// nothing more, *state unchanged. From version 3 the Entity base block
// (bit 0 := own and inherited active, bit 1 := own or inherited frozen;
// its event links go to linkTarget when given); below 4 an active word
// (bit 0 := word != 0). False when the block is damaged (a link count the
// bytes cannot hold): *state and the links are then left as they were.
bool RuntimeTrigger_ReadStateBlock(ChunkReader* reader, uint8_t* state, RuntimeTrigger* linkTarget);

class RuntimeTrigger : public RuntimeTriggerCore {
 public:
  RuntimeTrigger(uint16_t classId, EntityGuid guid);
  ~RuntimeTrigger() override;

  void Update() override;
  void Load(ChunkReader* reader) override;

  void OnActivate() override;
  void OnDeactivate() override;
  void OnTrigger() override;
  void OnUntrigger() override;
  void OnDestroyMessage() override;

  // The event links of a message 153 payload: u32 count (0 keeps nothing
  // more), then per link u16 key and u16 script index. False, nothing
  // changed, when the count is more than the bytes left can hold.
  virtual bool ReadState(ChunkReader* reader);
  virtual bool ShouldTrigger() = 0;
  virtual bool ShouldUntrigger() { return false; }
  virtual void OnActivateHook() {}
  // Event links run only where a class answers true; the engine's own
  // runtime triggers leave them to the entity on the host.
  virtual bool MayFireEvents(uint16_t /*eventKey*/) { return false; }

  int32_t linkCount = 0;
  EventLink* links = nullptr;  // owned
};

// Runs the links of the key (script index not 0xFFFF and inside the level's
// table) when MayFireEvents answers true.
void RuntimeTrigger_FireEvent(RuntimeTrigger* object, uint16_t eventKey);
void RuntimeTrigger_Update(RuntimeTrigger* object);
// The state block with the links taken over, then the polled block's
// version word (below 6: ten bytes skipped) and the alignment.
void RuntimeTrigger_LoadFromLevel(RuntimeTrigger* object, ChunkReader* reader);

class PositionedRuntimeTrigger : public RuntimeTriggerCore {
 public:
  PositionedRuntimeTrigger(uint16_t classId, EntityGuid guid) : RuntimeTriggerCore(classId, guid) {}
  void Load(ChunkReader* reader) override;
  virtual void SetTransform(const Vec3& position, const Matrix3& rotation);

  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
};

// The state block, one ignored word, the position and the rotation (rows).
void PositionedRuntimeTrigger_Load(PositionedRuntimeTrigger* object, ChunkReader* reader);
