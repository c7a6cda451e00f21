/*
 * Joins a behaviour tree to a soldier's body: node requests go to the game tasks first and to the
 * engine's classes when those decline, while move queries go to the actor. The actor pointer is
 * cached and RefreshActor renews it through the agent, so code that needs the present body calls
 * that before the move methods. The service that builds these brains is defined and installed here
 * too.
 */
#include "ai/actors/tasks/ai_actor_brain.h"

#include <new>

#include "ai/actors/system/ai_actors_base.h"
#include "ai/actors/tasks/ai_actor_tasks.h"
#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "animation/services/player_service.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"
#include "game/characters/moves/move_controller.h"

AIActorBrain::AIActorBrain(CharacterAgent* agent) : BTInstance(agent), agent(agent) {
  if (agent) character = agent->character;
}

uint32_t AIActorBrain::GetNodeSize(uint32_t runtimeType) {
  const uint32_t size = AIActorTasks_Size(runtimeType);
  return size ? size : BTInstance::GetNodeSize(runtimeType);
}

// Must claim the same types as GetNodeSize: each falls back to the engine on its own, and a node
// built in memory sized for another class could overrun it.
BTNode* AIActorBrain::CreateNodeAt(uint32_t runtimeType, void* memory) {
  if (BTNode* task = AIActorTasks_CreateAt(runtimeType, memory, this)) return task;
  return BTInstance::CreateNodeAt(runtimeType, memory);
}

Actor* AIActorBrain::RefreshActor() {
  // Without an agent, an actor set by hand is kept.
  if (agent) {
    agent->Resolve();
    actor = agent->body;
  }
  return actor;
}

bool AIActorBrain::PostActionMessage(int32_t actionType, uint32_t arg, bool flag) {
  return actor && PlayerService_Get()->Actor_PostActionMessage(actionType, actor, arg, nullptr, flag);
}

// The moves do not tell their action type yet: any running move counts.
bool AIActorBrain::IsMoveRunning(int32_t /*actionType*/) {
  return actor && actor->moveController && actor->moveController->current;
}

uint32_t AIActorBrain::CurrentMoveId() {
  return actor && actor->moveController && actor->moveController->current ? actor->moveController->current->moveId
                                                                           : 0;
}

bool AIActorBrain::PostToOwner(uint16_t type, const void* payload, uint32_t size) {
  return character && PhysicalObject_Post(character, type, payload, size, false);
}

namespace {
// The AI service of the brains: a Character's brain is an AIActorBrain.
class AIActorsService : public AIActorsBaseService {
 public:
  BTInstance* AIActorBrain_Construct(PhysicalObjectBTOwner* agent) override {
    // Gives null when memory runs out. The cast is unchecked, so the owner must be a
    // CharacterAgent.
    return new (std::nothrow) AIActorBrain(static_cast<CharacterAgent*>(agent));
  }
};
AIActorsService g_aiActorsService;
}  // namespace

AiService* AIActors_Service() { return &g_aiActorsService; }

void AIActors_Install() { AiService_Install(&g_aiActorsService); }
