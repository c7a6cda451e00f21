// Installation of the AI actors: the game's AI module made by the engine's
// AI start-up step, and the AI service the characters and game flow talk to
// (stimuli, the module's level reset, a brain's current target, and a
// Character's brain, an AIActorBrain).
#pragma once
#include <cstdint>

#include "ai/actors/system/ai_actors_base.h"

class AIActorsService : public AIActorsBaseService {
 public:
  void AIStimulus_Post(uint32_t sourceId, const Vec3& position, uint32_t kind, float value) override;
  void AIModule_Reset() override;
  // No brain of the game's keeps a target yet: 999.
  uint32_t AIActorBrain_GetTargetId(BTInstance* brain) override;
  BTInstance* AIActorBrain_Construct(PhysicalObjectBTOwner* agent) override;
  // The squads are the game entities' (GameEntitiesSquads).
  SquadRecord* Squad_DefaultForTeam(uint32_t team) override;
  SquadRecord* SquadRegistry_Find(uint32_t squadId) override;
  // Every brain this service makes is an AIActorBrain.
  void AIActorBrain_ValidateTurret(BTInstance* brain) override;
  // Shot placement: the actor brain's GetShotDirection (false for null).
  bool AIActorBrain_GetShotDirection(BTInstance* brain, const Vec3& muzzle, Vec3* out) override;
  // What the live soldiers' brains know of a body: seen now by one, else
  // the last known place of the most recent loss of sight (the remembered
  // record seen last, the smallest age).
  bool AIKnowledge_LastLossOfSight(uint32_t bodyId, bool* seen, Vec3* lastKnown) override;
  // The actor brain's part of its Character's creation record.
  bool AIActorBrain_CreateRecordPart(BTInstance* brain, uint32_t characterId, BrainRecordPart* out) override;
};

class AIActorBrain;
// The part from the brain's targeting and knowledge over the AI system's
// player list; false without a targeting object.
bool AIActorBrain_FillRecordPart(AIActorBrain* brain, BrainRecordPart* out);

AIActorsService* AIActors_Service();
void AIActors_Install();
