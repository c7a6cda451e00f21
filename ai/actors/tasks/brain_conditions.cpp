/*
 * Answers the actor's tree conditions from live state: the brain's perception memory, the
 * character and turret registries, the engine's line of sight test and a waypoint query run on the
 * spot. Parameters are evaluated inside the call that needs them, so an answer reflects the moment
 * of the test. The waypoint condition also writes a position back through a parameter. The load
 * and save pair frames the engine's condition block with two zero words for the nodes that call
 * it.
 */
#include "ai/actors/tasks/brain_conditions.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/character/character.h"
#include "game/entities/base/ai_ray_mode.h"
#include "ai/actors/brains/ai_navigation.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "game/flow/services/game_entities_player_info.h"
#include "foundation/streams/variant.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character_registry.h"

bool AIActorCondition_Load(BTConditionNode* node, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  const uint32_t marker = in.U32();
  if (!in.ok) return false;
  // Any other head is accepted but leaves the node's state alone and the block after it unread;
  // only a cut stream or an unreadable block fails.
  if (version != 0 || marker != 0) return true;
  return BTConditionNode_LoadState(node, reader);
}

void AIActorCondition_Save(BTConditionNode* node, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);
  BTConditionNode_SaveState(node, w);
}

bool BTActorHasThreatNode::Test(uint32_t) {
  return instance && static_cast<AIActorBrain*>(instance)->HoldsThreat();
}

bool BTActorLineOfSightNode::Test(uint32_t reason) {
  BTDefNode* d = GetDefinition();
  // A definition of another type gets the plain engine test, without touching the ray mode.
  if (!d->IsA(905)) return BTLineOfSightNode::Test(reason);
  // The game form of the definition carries the flag; the engine's alone
  // casts without the mode.
  const uint8_t flag = d->IsA(BTGameLineOfSightDef::kForm) ? static_cast<BTGameLineOfSightDef*>(d)->gameFlag : 0;
  // Must be a named local: it holds the mode until the function returns, so the engine's test
  // below runs inside it.
  AIRayModeScope mode(flag != 0);
  return BTLineOfSightNode::Test(reason);
}

bool BTTurretCanAimNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(4005)) return false;
  auto* def = static_cast<BTTurretCanAimDef*>(d);
  uint32_t turretId = kEntityGuidNone;
  Vec3 point{0, 0, 0};
  if (!BTParam_EvalEntity(&def->p[0], this, &turretId) || !BTParam_EvalPoint(&def->p[1], this, &point)) return false;
  VehicleService* vehicles = VehicleService_Get();
  TurretBody* turret = vehicles->TurretBodyRegistry_Find(turretId);
  Character* user = instance ? static_cast<AIActorBrain*>(instance)->character : nullptr;
  // The turret must be registered. Without a character the question is asked for no user rather
  // than refused.
  return turret && vehicles->Turret_CanAimAt(turret, point, true, user ? user->guid : kEntityGuidNone);
}

bool BTActorLineOfSightNode::TargetStateAnswer(const BTLineOfSightDef* def) {
  if (def->rayFlags) return true;
  uint32_t id = kEntityGuidNone, classWord = 0;
  // An entity that is not a character answers false before the registry is searched.
  if (!BTParam_EvalEntity(&def->target, this, &id, &classWord) || classWord != kCharacterClassId) return false;
  Character* c = CharacterRegistry_Find(id);
  Actor* actor = c ? Character_FindBody(c) : nullptr;
  if (!actor) return false;
  int32_t state = 0;
  Actor_CurrentMoveState(actor, &state);  // the actor keeps no state of its own: 0 without a move
  // State 5 answers false and 7 answers true. An actor without a move keeps the initial 0 and so
  // answers false.
  switch (state) {
    case 0: case 4: case 5: case 6: case 8: case 9: return false;
    default: return true;
  }
}

bool BTPerceivedWithinNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(4003)) return false;
  auto* def = static_cast<BTPerceivedWithinDef*>(d);
  uint32_t characterId = kEntityGuidNone;
  if (!BTParam_EvalEntity(&def->p[0], this, &characterId)) return false;
  Character* c = CharacterRegistry_Find(characterId);
  if (!c || !c->behaviour) return false;
  // The behaviour of the observed character is taken as an AIActorBrain without a check. It is
  // that character's memory that is asked, not the memory of the brain running this node.
  AIActorBrain* brain = static_cast<AIActorBrain*>(c->behaviour);
  uint32_t id = kEntityGuidNone;
  // A failed evaluation is not a failed test: the id is reset to none, which can select the
  // current target below.
  if (!BTParam_EvalEntity(&def->p[1], this, &id)) id = kEntityGuidNone;
  uint32_t infoId = kEntityGuidNone, bodyId = kEntityGuidNone;
  // Replaces the id only when it named the player info itself. If info 12 has body 340, id 12
  // becomes 340, while id 340 finds info 12, does not match it and stays.
  if (id < 100000 && GameEntitiesPlayerInfo_Get()->PlayerInfo_FindByEntityOrBody(id, &infoId, &bodyId) && infoId == id)
    id = bodyId;
  float window = 0.0f;
  if (!BTParam_EvalFloat(&def->p[2], this, &window)) return false;
  uint32_t kind = 0;
  VariantPtr v{nullptr};
  const bool tagged = BTParam_Evaluate(&def->p[3], this, &v, nullptr) && v.value &&
                      v.value->TypeId() == kVariantType_TaggedInt;
  if (tagged) kind = uint32_t(static_cast<const VariantTaggedInt*>(v.value)->payload.value);
  // The kind was copied out above, so the variant can be released before the early return for a
  // wrong type.
  VariantPtr_Release(&v);
  if (!tagged) return false;
  AIPerceptionMemory memory;
  // With neither an entity nor a kind given, the question is about the brain's current target.
  const bool found =
      id != kEntityGuidNone || kind != 0 ? brain->FindMemory(id, kind, &memory) : brain->CurrentTargetMemory(&memory);
  // The limit is inclusive: a window of 3 accepts an age of 3.0 but not 3.1. The age is read only
  // when a memory was found.
  return found && window >= memory.age;
}

bool BTWaypointQueryFindsNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(4004) || !instance) return false;
  auto* def = static_cast<BTWaypointQueryFindsDef*>(d);
  Vec3 point{0, 0, 0};
  if (!BTParam_EvalPoint(&def->p[0], this, &point)) return false;
  // From here on there is no early return, because the query must reach DestroyWaypointQuery on
  // every path.
  WaypointQueryNode* q = instance->CreateWaypointQuery(def->kind);
  if (!q) return false;
  bool found = false;
  // Guards the cast to a reach query below; a query of another kind, or a definition without query
  // settings, answers false.
  if (q->IsA(2003) && def->query) {
    WaypointQueryNode_Configure(q, this, def->query);
    BTMoveNode_ConfigureQuery(instance, q);  // the brain's filter
    auto* reach = static_cast<AIReachQuery*>(q);
    // The search starts at the waypoint nearest to the given point under the brain's filter, not
    // at the actor's own position.
    reach->startWaypoint = Waypoint_FindNearest(point, instance->GetNavFilter());
    // A reach query tells a position only when it chose one waypoint (2004
    // and the queries built on it).
    if (WaypointQueryNode_Run(q) == kQueryDone && AIWaypointQuery_HasResult(q) && q->IsA(2004)) {
      VariantPtr out{nullptr};
      const Vec3 at = static_cast<AIFarthestOnSideQuery*>(q)->bestPosition;
      VariantPtr_SetVec3(&out, at.x, at.y, at.z);
      // Finding a position is not enough: the test is true only if the output parameter accepted
      // it.
      found = BTParam_Assign(&def->p[1], this, &out);
      VariantPtr_Release(&out);
    }
  }
  instance->DestroyWaypointQuery(q);
  return found;
}
