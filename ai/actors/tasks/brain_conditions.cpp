#include "ai/actors/tasks/brain_conditions.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/character/character.h"
#include "game/entities/base/ai_ray_mode.h"

bool AIActorCondition_Load(BTConditionNode* node, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  const uint32_t marker = in.U32();
  if (!in.ok) return false;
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
  if (!d->IsA(905)) return BTLineOfSightNode::Test(reason);
  // The game form of the definition carries the flag; the engine's alone
  // casts without the mode.
  const uint8_t flag = d->IsA(BTGameLineOfSightDef::kForm) ? static_cast<BTGameLineOfSightDef*>(d)->gameFlag : 0;
  AIRayModeScope mode(flag != 0);
  return BTLineOfSightNode::Test(reason);
}

bool BTTurretCanAimNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(4005)) return false;
  auto* def = static_cast<BTTurretCanAimDef*>(d);
  uint32_t turretId = 999;
  Vec3 point{0, 0, 0};
  if (!BTParam_EvalEntity(&def->p[0], this, &turretId) || !BTParam_EvalPoint(&def->p[1], this, &point)) return false;
  VehicleService* vehicles = VehicleService_Get();
  TurretBody* turret = vehicles->TurretBodyRegistry_Find(turretId);
  Character* user = instance ? static_cast<AIActorBrain*>(instance)->character : nullptr;
  return turret && vehicles->Turret_CanAimAt(turret, point, true, user ? user->guid : 999u);
}
