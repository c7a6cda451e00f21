// Trigger and PolledTrigger: the bases of the level's logic entities.
//
// A Trigger reacts to "Trigger" (5) and "Untrigger" (10) only while running
// (own and inherited state 1), turns "Destroy" (2) into OnDestroyMessage and
// swallows every message while pending destruction or while the level is
// cleared. Triggers are not replicated and are kept in saved games.
//
// A PolledTrigger asks ShouldTrigger, then ShouldUntrigger, once a frame
// while running and fires event key 2 or 4 (at most one of them a frame);
// each activation calls Reset. Every polled trigger is in one 128-bucket
// table.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/core/class_object_table.h"

// The bool property that answers IsTriggered.
constexpr uint32_t kPolledTriggerPropTriggered = 0x6D018FFDu;
constexpr uint32_t kTriggerBlockVersion = 4;
constexpr uint32_t kPolledTriggerBlockVersion = 6;

// Event keys the trigger bases fire.
constexpr uint16_t kTriggerKeyTriggered = 2;
constexpr uint16_t kTriggerKeyUntriggered = 4;
constexpr uint16_t kTriggerKeyDestroyed = 119;

class Trigger : public Entity {
 public:
  // Entity's construction, then out of the GUID table again.
  Trigger(uint16_t classId, EntityGuid guid);

  bool HandleMessage(NetMessage* message) override;
  void OnActivated() override;
  void OnDeactivated() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsReplicated() override { return false; }
  bool IsSavedInState() override { return true; }

  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  virtual void OnTrigger() {}
  virtual void OnUntrigger() {}
  // RequestDestroy, then inactive.
  virtual void OnDestroyMessage();
};

bool Trigger_HandleMessage(Trigger* trigger, NetMessage* message);
// u32 4, then the Entity base block.
void Trigger_Save(Trigger* trigger, ChunkWriter* writer);
// From version 3 the Entity base block; below 4 an active word (own state
// 1 or 0, the initial state sent again).
void Trigger_Load(Trigger* trigger, ChunkReader* reader);

class PolledTrigger : public Trigger {
 public:
  PolledTrigger(uint16_t classId, EntityGuid guid);
  ~PolledTrigger() override;

  void Update() override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnActivate() override { Reset(); }
  void OnTrigger() override;
  void OnUntrigger() override;
  void OnDestroyMessage() override;

  virtual bool ShouldTrigger() = 0;
  virtual bool ShouldUntrigger() { return false; }
  virtual void Reset() {}
  virtual bool IsTriggered() { return false; }
  // The state payload of message 153: u32 link count, then per link u16
  // event key and u16 script index; subclasses append their fields.
  virtual void WriteState(ChunkWriter* writer);
};

void PolledTrigger_Update(PolledTrigger* trigger);
// The trigger block, u32 6, zero bytes to the next multiple of 4.
void PolledTrigger_Save(PolledTrigger* trigger, ChunkWriter* writer);
// The trigger block, u32 version (below 6: ten obsolete bytes skipped),
// then to the next multiple of 4.
void PolledTrigger_Load(PolledTrigger* trigger, ChunkReader* reader);
ClassObjectTable* PolledTrigger_Table();

// Skips to the next multiple of 4 of the stream position; zero bytes there
// when writing.
void EngineClass_AlignRead(ChunkReader* reader);
void EngineClass_AlignWrite(ChunkWriter* writer);
