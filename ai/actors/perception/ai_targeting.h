// The targeting object of an AI brain: its sight, hearing and touch
// sensors, the target filter and, for actors, the current target chosen
// from what the sensors know (a scripted target first, then an ordered
// one, else the best of the three senses), with its checkpoint stream.
//
//   AIActorTargeting* t = new AIActorTargeting(brain);
//   t->CreateSensors(); t->Configure();
//   t->Update(0.3f);                          // sensors, scripted target, choice
//   AIKnownTarget* now = t->GetCurrentTarget();
#pragma once
#include <cstdint>

#include "ai/actors/perception/ai_sense_settings.h"
#include "ai/actors/perception/perception_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/game_message_kinds.h"

class AIActorBrain;

// Filter polarities: prefer the matching entities, exclude them, or off.
enum AITargetFilterPolarity : uint32_t { kAIFilterPrefer = 0, kAIFilterExclude = 1, kAIFilterOff = 2 };
// The targeting object's own message: the filter (four words).
constexpr uint16_t kAIMessageTargetFilter = kGameMsgAITargetFilter;
constexpr uint32_t kAITargetingVersion = 0;
constexpr uint32_t kAITargetingBaseVersion = 1;

class AITargeting {
 public:
  explicit AITargeting(AIActorBrain* brain) : brain(brain) { senses.brain = brain; }
  virtual ~AITargeting();
  virtual void Configure();
  // Version 1: the streams of the sensors that exist (version 0 carries one
  // more word, dropped). False when a sensor's stream ran short.
  virtual bool Load(ChunkReader* r);
  virtual void Save(ChunkWriter* w);
  virtual void CreateSensors();
  virtual void Update(float dt);
  virtual void DestroySensors();
  // The OR of the sensors' answers; the filter message sets the filter and
  // refreshes every record's preferred flag.
  virtual bool HandleMessage(NetMessage* message);
  virtual void Refresh(float dt);
  virtual AIKnownTarget* GetCurrentTarget() { return nullptr; }
  virtual AIKnownTargetTable* CreateSight();
  virtual AIKnownTargetList* CreateHearing();
  virtual AIKnownTargetTable* CreateTouch();
  // The eye: the body's `Eyes` bone, else 1.2 above the agent; the facing.
  virtual void GetEye(Vec3* outPos, Vec3* outDir);
  // The filter from four words: polarity, mode, value, referenceId.
  void SetFilter(uint32_t newPolarity, uint32_t newMode, uint32_t newValue, uint32_t newReferenceId);

  AIActorBrain* brain;
  AISenseSettings senses;
  AIKnownTargetTable* sight = nullptr;
  AIKnownTargetList* hearing = nullptr;
  AIKnownTargetTable* touch = nullptr;
  uint32_t polarity = kAIFilterOff;
  uint32_t mode = 7;
  uint32_t value = 0;
  uint32_t referenceId = kEntityGuidNone;
};

class AIActorTargeting : public AITargeting {
 public:
  using AITargeting::AITargeting;
  ~AIActorTargeting() override;
  // Version 0: whether a target is held, the scripted record or (while the
  // brain was just alerted) the hearing sensor, the current record, then the
  // filter. False when the stream ran short or held a record of a newer
  // version.
  bool Load(ChunkReader* r) override;
  void Save(ChunkWriter* w) override;
  void CreateSensors() override;
  // The sensors' updates, the scripted target, then the choice.
  void Update(float dt) override;
  void DestroySensors() override;
  AIKnownTarget* GetCurrentTarget() override { return currentTarget; }
  AIKnownTargetTable* CreateSight() override;
  AIKnownTargetList* CreateHearing() override;
  AIKnownTargetTable* CreateTouch() override;
  // Scripted, ordered or best target, then the callouts.
  virtual void ChooseTarget();
  virtual void UpdateScriptedTarget();
  // Empties the sensors (the brain stops or goes).
  void Forget();

  AIKnownTarget* currentTarget = nullptr;
  AIKnownTarget* bestHeard = nullptr;
  AIKnownTarget* scriptedRecord = nullptr;
  uint32_t lastCalloutSerial = 0;
  uint8_t calloutRetry = 0;
};

// The filter's answers: Matches only while preferring (never for 999),
// Excludes only while excluding.
bool AITargetFilter_Matches(AITargeting* targeting, uint32_t entityId);
bool AITargetFilter_Excludes(AITargeting* targeting, uint32_t entityId);

// The entity's record: the sight sensor's alone, else the better of the
// three senses'.
AIKnownTarget* AIKnowledge_FindTarget(AITargeting* targeting, uint32_t entityId, bool sightOnly);
// The record of the serial in the sight, hearing, then touch sensor.
AIKnownTarget* AIKnowledge_FindBySerial(AITargeting* targeting, uint32_t serial);

// Keeps what the brain knows of its current target alone (by the target's
// sense); nothing without a target or while the brain was just alerted.
void AIActorTargeting_ForgetAllButTarget(AIActorTargeting* targeting);

// Where the entity is: its class, position (inOutPos), aim point (a
// character's eyes), direction and distance from the brain's agent; false
// with class 0 when it is not there.
bool AITargeting_LocateEntity(AITargeting* targeting, uint32_t entityId, uint32_t* outClass, Vec3* inOutPos,
                              Vec3* outKnownPos, Vec3* outDir, float* outDistance);

// One piece of what a squad knows, handed to each member: the entity, when
// it was reported (game time), where, by which sense and member, and the
// touch kind or hearing sequence.
struct AISquadKnowledgeEntry {
  uint32_t entityId = kEntityGuidNone;
  float time = 0.0f;
  Vec3 knownPos{0, 0, 0};
  Vec3 sourcePos{0, 0, 0};
  uint32_t sense = 0;
  uint32_t reporterId = kEntityGuidNone;
  uint32_t kindOrSequence = 0;
};

// Takes a squad entry into the record this soldier keeps of the entity
// (made by the injections below when the sense has none); nothing while a
// sensor is missing, without a record of the entity, while it is seen, or
// when the entry is older than what the soldier knows.
void AIActorTargeting_TakeSquadKnowledge(AIActorTargeting* targeting, const AISquadKnowledgeEntry& entry);

// Known-target injections: the sight record of the target refreshed or
// made (kind 1), a new hearing record (knownPos 1.7 higher for footsteps),
// a new touch record. False without a targeting object, the sensor or a
// free record.
bool AIActorBrain_AddSeenTarget(AIActorBrain* brain, uint32_t targetId, const Vec3& knownPos, const Vec3& sourcePos);
bool AIActorBrain_AddHeardTarget(AIActorBrain* brain, uint32_t targetId, const Vec3& position, uint32_t kind,
                                 uint32_t sequence);
bool AIActorBrain_AddReportedTarget(AIActorBrain* brain, uint32_t targetId, const Vec3& knownPos,
                                    const Vec3& sourcePos, uint32_t kind);
