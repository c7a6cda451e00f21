/*
 * Decides whose touch an actor registers and keeps the resulting records current. IsDisabled tells
 * whether a source is to be ignored. Update walks the table inherited from AIKnownTargetTable: it
 * drops dead characters, ages the rest, forgets old records and offers own ones to the squad. It
 * first rewrites g_touchMemory, one value for all touch sensors, and compares ages with it in the
 * same call. Load and Save keep the same order, version word before table.
 */
#include "ai/actors/perception/touch_sensor.h"

#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/vehicle_service.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "resources/blueprint.h"

namespace {

constexpr float kTouchMemoryDefault = 240.0f;
constexpr float kTouchShareAgeLimit = 240.0f;
constexpr uint32_t kTouchDifficultyKey = 0xce0eb98du;
constexpr uint32_t kTouchShareDelayKey = 0x1d7d63e7u;
constexpr float kTouchShareDelayDefault = 3.0f;
constexpr uint32_t kTouchTurretClass = 32792;
float g_touchMemory = kTouchMemoryDefault;

}  // namespace

float AITouchSensor_MemoryTime() { return g_touchMemory; }

float AIPerception_ShareDelay(Character* self) {
  if (!self) return kTouchShareDelayDefault;
  return AttribSet_GetFloat(Blueprint_FindProperty(self->blueprintKey, self->blueprintEntry), kTouchShareDelayKey,
                            kTouchShareDelayDefault);
}

bool AITouchSensor::IsDisabled(uint32_t entityId) {
  if (Deaf()) return true;
  uint32_t id = entityId;
  if (GameEntity* e = GameEntityRegistry_Find(entityId); e && e->classId == kTouchTurretClass) {
    VehicleService* vehicles = VehicleService_Get();
    TurretBody* turret = vehicles->TurretBodyRegistry_Find(entityId);
    // A turret without a user yields kEntityGuidNone, so c stays null and the touch is ignored.
    id = turret ? vehicles->Turret_UserId(turret) : kEntityGuidNone;
  }
  Character* c = id != kEntityGuidNone ? CharacterRegistry_Find(id) : nullptr;
  if (!c) return true;
  // Without self there is no team to compare, so any character found is accepted.
  return self && Character_GetTeam(c) == Character_GetTeam(self);
}

void AITouchSensor::Update(float dt) {
  // An Age.Maximum of 120 with a difficulty factor of 0.5 gives 60 s; with neither value set it is
  // 240 * 1 = 240 s.
  g_touchMemory =
      AttribSet_GetFloat(settings, NameHash_Compute("Age.Maximum"), kTouchMemoryDefault) *
      AttribSet_GetFloat(GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint(), kTouchDifficultyKey, 1.0f);
  GameEntitiesSquads* entities = GameEntitiesSquads_Get();
  SquadRecord* squad = self ? Character_GetSquad(self) : nullptr;
  const bool forget = (squad && !entities->Squad_HoldsKnowledge(squad)) || !GetOwner();
  const float shareDelay = AIPerception_ShareDelay(self);
  HashSetWalk walk(&records);
  while (void* item = walk.Next()) {
    AIKnownTarget* t = static_cast<AIKnownTarget*>(item);
    Character* c = CharacterRegistry_Find(t->entityId);
    // Tested before ageing and regardless of forget, so a squad that holds knowledge does not keep
    // records of the dead.
    if (!c || c->GetHealth() <= 0.0f) {
      Remove(t);
      continue;
    }
    t->age += dt;
    t->sinceNoticed += 2.0f * dt;
    if (forget && t->age >= g_touchMemory) {
      Remove(t);
      continue;
    }
    // Both bounds are strict: with the default delay a record aged exactly 3 s still waits, and
    // one aged 240 s is no longer offered. A reporterId of 999 marks an own record.
    if (squad && t->reporterId == 999 && t->kind != 0 && t->age > shareDelay && t->age < kTouchShareAgeLimit)
      entities->Squad_ShareKnowledge(squad, t, self->guid);
  }
}

bool AITouchSensor::Load(ChunkReader* r) {
  uint32_t version = 0;
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadU32(r, &version);
  return AIKnownTargetTable::Load(r);
}

void AITouchSensor::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  AIKnownTargetTable::Save(w);
}
