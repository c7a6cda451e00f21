#include "ai/actors/brains/ai_actors.h"

#include <new>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_actor_trace.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/brains/ai_navigation.h"
#include "ai/actors/brains/ai_player_list.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/tasks/utility_game.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/perception/known_target.h"
#include "ai/actors/perception/sight_sensor.h"
#include "entity/core/entity_set.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"
#include "game/characters/character/character_registry.h"

namespace {
AIActorsService g_aiActorsService;

// The instance as an actor brain; null for any other instance (a vehicle
// brain, a test double) and for null.
AIActorBrain* ActorBrain(BTInstance* brain) {
  return brain && brain->IsA(kAIActorBrainTypeId) ? static_cast<AIActorBrain*>(brain) : nullptr;
}
}  // namespace

void AIActorsService::AIStimulus_Post(uint32_t sourceId, const Vec3& position, uint32_t kind, float value) {
  ::AIStimulus_Post(sourceId, position, kind, value);
}

void AIActorsService::AIModule_Reset() { ::AIModule_Reset(); }

// The brains are the actor brains this service makes.
uint32_t AIActorsService::AIActorBrain_GetTargetId(BTInstance* brain) {
  AIActorBrain* actor = ActorBrain(brain);
  return actor ? actor->GetTargetId() : kEntityGuidNone;
}

// The brains are made only for Characters, whose owner is their agent.
BTInstance* AIActorsService::AIActorBrain_Construct(PhysicalObjectBTOwner* agent) {
  CharacterAgent* characterAgent = static_cast<CharacterAgent*>(agent);
  return new (std::nothrow) AIActorBrain(characterAgent, characterAgent);
}

SquadRecord* AIActorsService::Squad_DefaultForTeam(uint32_t team) {
  return GameEntitiesSquads_Get()->Squad_DefaultForFaction(team);
}

SquadRecord* AIActorsService::SquadRegistry_Find(uint32_t squadId) {
  return GameEntitiesSquads_Get()->Squad_FindById(squadId);
}

void AIActorsService::AIActorBrain_ValidateTurret(BTInstance* brain) {
  if (AIActorBrain* actor = ActorBrain(brain)) actor->ValidateTurret();
}

bool AIActorsService::AIActorBrain_GetShotDirection(BTInstance* brain, const Vec3& muzzle, Vec3* out) {
  AIActorBrain* actor = ActorBrain(brain);
  if (!actor || !out) return false;
  actor->GetShotDirection(muzzle, out);
  return true;
}

// A network client's brains tell nothing of what its soldiers know: the
// host's records do.
bool AIActorsService::AIActorBrain_CreateRecordPart(BTInstance* brain, uint32_t, BrainRecordPart* out) {
  return AIAwareness_DecidedHere() && AIActorBrain_FillRecordPart(ActorBrain(brain), out);
}

AIActorsService* AIActors_Service() { return &g_aiActorsService; }

void AIActors_Install() {
  // The engine's AI start-up step makes the game's module instead of the
  // base one; its place, frame stages and shutdown stay the base's.
  AISystem_SetFactory(&AIModule_Make);
  AiService_Install(&g_aiActorsService);
  // Choices and phases: the game's utility considerations before the engine's.
  AIUtilityGame_Install(&AIUtilityGame_Make);
  // Waypoint queries: the engine's navigation start-up makes the game's
  // service, with the game's query settings and queries.
  NavService_SetGameFactory(&AINavigation_Create);
  // The soldiers' trace switch (test tooling).
  AIActorTrace_Register();
}

bool AIActorsService::AIKnowledge_LastLossOfSight(uint32_t bodyId, bool* seen, Vec3* lastKnown) {
  *seen = false;
  if (bodyId == 999) return false;
  const AIKnownTarget* latest = nullptr;
  Character* target = nullptr;
  EntitySetBucketWalk walk(CharacterRegistry(), true);
  while (void* item = walk.Next()) {
    Character* c = static_cast<Character*>(static_cast<Entity*>(item));
    if (c->guid == bodyId) target = c;
    if (c->guid == bodyId || !EntityCore_IsRunning(c) || !(c->health > 0.0f)) continue;
    AIActorBrain* brain = ActorBrain(c->behaviour);
    AIKnownTarget* known = brain && brain->targeting ? AIKnowledge_FindTarget(brain->targeting, bodyId, false) : nullptr;
    if (!known) continue;
    if (known->state == kAIKnownPerceived) {
      *seen = true;
      return false;
    }
    if (known->state == kAIKnownRemembered && (!latest || known->age < latest->age)) latest = known;
  }
  if (!latest) return false;
  *lastKnown = latest->knownPos;
  // The soldiers remember the point they look at (his eyes): he stood below
  // it by the height his eyes have over his feet.
  if (target) {
    AISightCandidate c;
    AISightCandidate_Fill(&c, target, latest->knownPos);
    lastKnown->y += c.position.y - c.aimPoint.y;
  }
  return true;
}
