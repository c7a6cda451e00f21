// LookAtTrigger (class 35, "OrvexEntityClass_LookAtTrigger"): fires when
// enough players have looked at a point for long enough. The entity holds
// the parameters and the decision; the looking is measured on each machine
// by LookAtTriggerRuntime, which the entity makes with its message 153 and
// which reports changes of the number of players looking with message 173.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"
#include "foundation/math/vec.h"

constexpr uint32_t kLookAtTriggerPropPoint = 0x02A6AF24u;

// flags
constexpr uint32_t kLookAtTriggerScreen = 0x1u;
constexpr uint32_t kLookAtTriggerSight = 0x2u;
constexpr uint32_t kLookAtTriggerResetHold = 0x4u;
constexpr uint32_t kLookAtTriggerZoom = 0x8u;
constexpr uint32_t kLookAtTriggerFired = 0x10u;
constexpr uint32_t kLookAtTriggerNotLooking = 0x20u;
constexpr uint32_t kLookAtTriggerDeactivateOnUntrigger = 0x40u;

class LookAtTrigger : public PolledTrigger {
 public:
  explicit LookAtTrigger(EntityGuid guid);

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool HasRuntimeClass() override { return true; }
  void SendRuntimeCreate(uint32_t playerId, bool notInGuidTable) override;
  void OnActivate() override;
  void SendInitialState(uint8_t state) override;
  void OnDeactivate() override;
  void OnUntrigger() override;
  bool ShouldTrigger() override;
  bool ShouldUntrigger() override;
  bool IsTriggered() override { return (flags & kLookAtTriggerFired) != 0; }
  void Reset() override {}

  float maxDistance = 10.0f;
  float minDistance = 0.0f;
  float viewLow = 0.866f;
  float viewHigh = 1.0f;
  float screenMargin = 0.0f;
  float screenCentre = 0.0f;
  float holdTime = 0.0f;
  float facingLimit = 1.0f;
  uint32_t playerMode = 1;
  uint32_t playerIndex = 0;
  uint32_t requiredLookers = 1;
  Vec3 point{0, 0, 0};
  Vec3 facing{0, 0, 1};
  uint32_t flags = 12;
  float timeLeft = 0.0f;
  int32_t lookers = 0;
  float sampleTimer = 0.0f;
  int32_t lookersTotal = 0;
};

Entity* LookAtTrigger_Create(EntityGuid guid);
// Message 153 to every player (999) or to one player's machine; only while
// running. False when nothing was sent.
bool LookAtTrigger_SendState(LookAtTrigger* trigger, uint32_t playerId, bool reliable);
// The 56-byte state payload.
void LookAtTrigger_WriteState(Entity* trigger, ChunkWriter* writer);
bool LookAtTrigger_HandleMessage(LookAtTrigger* trigger, NetMessage* message);
void LookAtTrigger_Update(LookAtTrigger* trigger);
void LookAtTrigger_Load(LookAtTrigger* trigger, ChunkReader* reader);
void LookAtTrigger_Save(LookAtTrigger* trigger, ChunkWriter* writer);
