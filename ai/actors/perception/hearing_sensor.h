// The hearing sensor: the known-target list of what an actor heard. Each
// targeting update turns the stimuli it can hear (in range for their kind,
// not friendly, not masked) into records, refreshes records heard again,
// lets the others age into memories (state 2), forgets them after the
// hearing memory time where the squad lets it and offers own gunfire
// records to the squad. Messages 32777 and 32778 make it aware of an entity
// or forget it. Its stream is the list's behind a version word (0).
//
//   AIHearingSensor hearing(targeting, character);
//   hearing.Update(0.3f);
//   AIKnownTarget* best = hearing.BestTarget();
#pragma once
#include <cstdint>

#include "ai/actors/perception/perception_sensor.h"
#include "game/flow/game_message_kinds.h"

class AITargeting;
class Character;
struct AIStimulus;

constexpr uint16_t kAIMessageMakeAware = kGameMsgAIMakeAware;
constexpr uint16_t kAIMessageForget = kGameMsgAIForget;

class AIHearingSensor : public AIKnownTargetList {
 public:
  AIHearingSensor(AITargeting* targeting, Character* self);
  bool Load(ChunkReader* r) override;
  void Save(ChunkWriter* w) override;
  void Update(float dt) override;  // AIHearingSensor_Update
  // 32777 and 32778 of sense 1 (16 bytes at least); false for the others
  // and for short payloads.
  bool HandleMessage(NetMessage* message) override;
  void RefreshPreferred() override;
  AIKnownTarget* Find(uint32_t entityId, uint32_t kind) override { return Find(entityId, kind, 0); }
  // The best record of the entity (999 any), kind (0 any but ricochets) and
  // sequence (0 any) not dismissed nor excluded by the filter.
  virtual AIKnownTarget* Find(uint32_t entityId, uint32_t kind, uint32_t sequence);
  virtual bool IgnoreStimulus(const AIStimulus& stimulus);
  virtual bool IsOutOfRange(uint32_t kind, float squaredDistance);
  virtual bool IsFriendlySource(uint32_t kind, uint32_t sourceId);
  AIKnownTarget* BestTarget() override;

  AITargeting* targeting;
  Character* self;
};

AIKnownTarget* AIHearingSensor_YoungestRicochet(AIHearingSensor* s);
AIKnownTarget* AIHearingSensor_YoungestHeard(AIHearingSensor* s);
AIKnownTarget* AIHearingSensor_YoungestOfKind(AIHearingSensor* s, uint32_t kind);
// Takes over a record from outside (a checkpoint): copied over the record it
// stands for (which keeps its serial), else appended. The record that holds
// it; null when none could.
AIKnownTarget* AIHearingSensor_Merge(AIHearingSensor* s, AIKnownTarget* record);
