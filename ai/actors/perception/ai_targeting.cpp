/*
 * Chooses the entity an AI aims at from what its sight, hearing and touch sensors know. An actor's
 * update refreshes the sense settings, steps the sensors, mirrors the brain's scripted target into
 * a record, then picks one record as the current target. The current and best-heard pointers
 * borrow sensor records, so they are dropped when the sensors are emptied or deleted; the scripted
 * record is owned by the targeting object itself. The checkpoint has no field names, so Save and
 * Load must change together.
 */
#include "ai/actors/perception/ai_targeting.h"

#include <cstring>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/perception/hearing_sensor.h"
#include "ai/actors/perception/sight_sensor.h"
#include "ai/actors/perception/target_callout.h"
#include "ai/actors/perception/touch_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/characters/services/game_entities_squads.h"
#include "app/console.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"
#include "game/entities/base/game_entity.h"
#include "network/base/net_message.h"

namespace {

constexpr float kEyeHeight = 1.2f;  // y grows downwards
constexpr float kNearbyAge = 5.0f;

bool ReadU8(ChunkReader* r, uint8_t* out) {
  if (ChunkReader_BytesAvailable(r) < 1) return false;
  ChunkReader_ReadU8(r, out);
  return true;
}
bool ReadU32(ChunkReader* r, uint32_t* out) {
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadU32(r, out);
  return true;
}

Character* PlayerCharacter(uint32_t entityId) {
  Character* c = entityId != kEntityGuidNone ? CharacterRegistry_Find(entityId) : nullptr;
  return c && c->IsPlayerControlled() ? c : nullptr;
}

// The test shared by both filter answers; the callers check the polarity. Mode 0 compares the
// character's team with `value`, 1 works from `referenceId`, 4 takes whatever is not a player's
// character (an id without a character too), 5 and 6 take players by role. Other modes, the
// default 7 among them, match nothing.
bool ModeMatches(AITargeting* t, uint32_t entityId) {
  Character* c = entityId != kEntityGuidNone ? CharacterRegistry_Find(entityId) : nullptr;
  switch (t->mode) {
    case 0:
      return c && Character_GetTeam(c) == t->value;
    case 1: {
      // Three ways to match, tried in turn: the entity itself, the player info its character
      // belongs to, and the squad it is a member of. One reference id can thus name a single
      // entity, a player or a whole squad.
      if (entityId == t->referenceId) return true;
      uint32_t infoId = kEntityGuidNone, bodyId = kEntityGuidNone;
      if (c && GameEntitiesPlayerInfo_Get()->PlayerInfo_FindByEntityOrBody(entityId, &infoId, &bodyId) &&
          infoId == t->referenceId)
        return true;
      SquadRecord* squad = t->referenceId != 999 ? GameEntitiesSquads_Get()->Squad_FindById(t->referenceId) : nullptr;
      return squad && GameEntitiesSquads_Get()->Squad_HasMember(squad, entityId);
    }
    case 4:
      return !c || !c->IsPlayerControlled();
    case 5:
    case 6: {
      uint32_t role = 0;
      return c && c->IsPlayerControlled() &&
             GameEntitiesPlayerTeams_Get()->PlayerInfo_RoleOfCharacter(entityId, &role) &&
             role == (t->mode == 5 ? 0u : 1u);
    }
    default:
      return false;
  }
}

// The entity of the id (a character before the other game entities of its
// id): its class, position and aim point (a character's eyes); false when
// it is not there.
bool EntityAt(uint32_t id, uint32_t* outClass, Vec3* outPos, Vec3* outAim) {
  // On failure the outputs are left unwritten, so a caller needs its own fallback, as
  // AITargeting_LocateEntity has with class 0.
  if (id == kEntityGuidNone) return false;
  if (Character* c = CharacterRegistry_Find(id)) {
    *outClass = kCharacterClassId;
    *outPos = c->GetWorldPosition();
    Character_GetEyesPosition(c, outAim, true);
    return true;
  }
  GameEntity* e = GameEntityRegistry_Find(id);
  if (!e) return false;
  *outClass = e->classId;
  *outPos = *outAim = e->GetWorldPosition();
  return true;
}

// Keeps only `keep` (null: nothing) in a table.
void TableKeepOnly(AIKnownTargetTable* table, AIKnownTarget* keep) {
  if (!table) return;
  HashSetWalk walk(&table->records);
  while (void* item = walk.Next())
    if (item != keep) table->Remove(static_cast<AIKnownTarget*>(item));
}

// A record read from a checkpoint goes to the sensor of its sense: over the
// record it stands for (keeping that record's serial), else in as it is.
// The record that holds the data afterwards; null when no sensor takes it.
AIKnownTarget* PlaceRecord(AIActorTargeting* t, AIKnownTarget* read) {
  // `read` is owned here until a sensor accepts it. Each path below frees it or hands it on, so
  // the caller must go on with the returned pointer and not with its own.
  AIKnownTarget* existing = nullptr;
  if (read->sense == kAISenseSight && t->sight) existing = t->sight->FindByEntity(read->entityId);
  else if (read->sense == kAISenseHearing && t->hearing) existing = t->hearing->Find(read->entityId, read->kind);
  else if (read->sense == kAISenseTouch && t->touch) existing = t->touch->FindByEntity(read->entityId);
  else {
    AIKnowledgePool_Free(read);
    return nullptr;
  }
  if (existing) {
    AIKnownTarget_CopyKeepSerial(existing, read);
    AIKnowledgePool_Free(read);
    return existing;
  }
  // A sighting not held is merged as a remembered one (the actor's sight
  // sensor is always its own kind).
  if (read->sense == kAISenseSight) return AISightSensor_Merge(static_cast<AISightSensor*>(t->sight), read);
  const bool taken = read->sense == kAISenseHearing ? t->hearing->Append(read) : t->touch->Insert(read);
  if (!taken) {
    AIKnowledgePool_Free(read);
    return nullptr;
  }
  return read;
}

}  // namespace

// ---- the base ------------------------------------------------------------------------

AITargeting::~AITargeting() { DestroySensors(); }

void AITargeting::Configure() {
  if (sight) sight->Configure();
  if (hearing) hearing->Configure();
  if (touch) touch->Configure();
}

// The sensors are read in the order Save wrote them, and the stream has no mark for a missing one.
// The object must therefore have the same sensors as when it was saved, or the reads slip out of
// step.
bool AITargeting::Load(ChunkReader* r) {
  uint32_t version = 0, dropped = 0;
  if (!ReadU32(r, &version)) return false;
  if (version == 0 && !ReadU32(r, &dropped)) return false;
  if (sight && !sight->Load(r)) return false;
  if (hearing && !hearing->Load(r)) return false;
  return !touch || touch->Load(r);
}

void AITargeting::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kAITargetingBaseVersion);
  if (sight) sight->Save(w);
  if (hearing) hearing->Save(w);
  if (touch) touch->Save(w);
}

// Has to run after construction: called from the base constructor, the virtual factories would
// give the base sensors, not the derived ones. Sensors that exist are kept, so a repeated call
// leaks nothing.
void AITargeting::CreateSensors() {
  if (!sight) sight = CreateSight();
  if (!hearing) hearing = CreateHearing();
  if (!touch) touch = CreateTouch();
}

void AITargeting::Update(float dt) {
  AISenseSettings_Refresh(&senses);
  if (sight) sight->Update(dt);
  if (hearing) hearing->Update(dt);
  if (touch) touch->Update(dt);
}

void AITargeting::DestroySensors() {
  delete sight;
  delete hearing;
  delete touch;
  sight = nullptr;
  hearing = nullptr;
  touch = nullptr;
}

bool AITargeting::HandleMessage(NetMessage* m) {
  bool handled = false;
  if (sight) handled |= sight->HandleMessage(m);
  if (hearing) handled |= hearing->HandleMessage(m);
  if (touch) handled |= touch->HandleMessage(m);
  if (m->type != kAIMessageTargetFilter) return handled;
  // Four words of 4 bytes each make the 16. A shorter payload leaves the filter as it was, and
  // bytes past the sixteenth are ignored.
  if (!m->payload || m->payloadLength < 16) {
    Console_PrintfNarrow("Target filter message dropped: %u payload bytes, 16 needed", uint32_t(m->payloadLength));
    return handled;
  }
  uint32_t words[4];
  std::memcpy(words, m->payload, sizeof words);
  SetFilter(words[0], words[1], words[2], words[3]);
  return true;
}

void AITargeting::SetFilter(uint32_t newPolarity, uint32_t newMode, uint32_t newValue, uint32_t newReferenceId) {
  polarity = newPolarity;
  mode = newMode;
  value = newValue;
  referenceId = newReferenceId;
  // The records carry a preferred flag that follows from the filter, so it is recomputed once the
  // four words are in place; earlier, it would come from a mix of old and new words.
  if (sight) sight->RefreshPreferred();
  if (hearing) hearing->RefreshPreferred();
  if (touch) touch->RefreshPreferred();
}

void AITargeting::Refresh(float dt) {
  if (sight) sight->Refresh(dt);
  if (hearing) hearing->Refresh(dt);
  if (touch) touch->Refresh(dt);
}

AIKnownTargetTable* AITargeting::CreateSight() { return new AIKnownTargetTable(this); }
AIKnownTargetList* AITargeting::CreateHearing() { return new AIKnownTargetList(this); }
AIKnownTargetTable* AITargeting::CreateTouch() { return new AIKnownTargetTable(this); }

// ---- the filter and the lookups ------------------------------------------------------

bool AITargetFilter_Matches(AITargeting* t, uint32_t entityId) {
  if (!t || entityId == kEntityGuidNone || t->polarity != kAIFilterPrefer) return false;
  return ModeMatches(t, entityId);
}

bool AITargetFilter_Excludes(AITargeting* t, uint32_t entityId) {
  if (!t || t->polarity != kAIFilterExclude) return false;
  return ModeMatches(t, entityId);
}

AIKnownTarget* AIKnowledge_FindTarget(AITargeting* t, uint32_t entityId, bool sightOnly) {
  if (!t) return nullptr;
  AIKnownTarget* s = t->sight ? t->sight->Find(entityId) : nullptr;
  if (sightOnly) return s;
  AIKnownTarget* h = t->hearing ? t->hearing->Find(entityId, 0) : nullptr;
  AIKnownTarget* c = t->touch ? t->touch->FindByEntity(entityId) : nullptr;
  return AIKnowledge_PickBetter(s, h, c);
}

AIKnownTarget* AIKnowledge_FindBySerial(AITargeting* t, uint32_t serial) {
  if (!t) return nullptr;
  if (AIKnownTarget* s = t->sight ? t->sight->FindBySerial(serial) : nullptr) return s;
  if (AIKnownTarget* h = t->hearing ? t->hearing->FindById(serial) : nullptr) return h;
  return t->touch ? t->touch->FindBySerial(serial) : nullptr;
}

// Distance and direction run to the entity's position, not to its aim point. With the agent at the
// origin and the entity at (3, 0, 4) the distance is 5 and the direction (0.6, 0, 0.8).
bool AITargeting_LocateEntity(AITargeting* t, uint32_t entityId, uint32_t* outClass, Vec3* inOutPos,
                              Vec3* outKnownPos, Vec3* outDir, float* outDistance) {
  Vec3 aim;
  if (!EntityAt(entityId, outClass, inOutPos, &aim)) {
    *outClass = 0;
    return false;
  }
  const Vec3 from = t->brain ? t->brain->GetActorPosition(0) : Vec3{0, 0, 0};
  Vec3 d = Vec3_Sub(*inOutPos, from);
  *outDistance = Vec3_Normalize(&d);
  *outDir = d;
  *outKnownPos = aim;
  return true;
}

// ---- the actor's targeting -----------------------------------------------------------

AIActorTargeting::~AIActorTargeting() {
  // This body runs before the base destructor deletes the sensors. The scripted record belongs to
  // none of them, so it has to go back to the pool here.
  AIKnowledgePool_Free(scriptedRecord);
  scriptedRecord = nullptr;
  currentTarget = bestHeard = nullptr;
}

void AIActorTargeting::CreateSensors() { AITargeting::CreateSensors(); }

AIKnownTargetTable* AIActorTargeting::CreateSight() {
  return new AISightSensor(this, brain ? brain->character : nullptr);
}

AIKnownTargetList* AIActorTargeting::CreateHearing() {
  return new AIHearingSensor(this, brain ? brain->character : nullptr);
}

AIKnownTargetTable* AIActorTargeting::CreateTouch() {
  return new AITouchSensor(this, brain ? brain->character : nullptr);
}

void AIActorTargeting::DestroySensors() {
  currentTarget = bestHeard = nullptr;
  AITargeting::DestroySensors();
}

// The scripted record survives this, and the next Update makes it the current target again as long
// as its entity is there.
void AIActorTargeting::Forget() {
  currentTarget = bestHeard = nullptr;
  if (sight) sight->Clear();
  if (hearing) hearing->Clear();
  if (touch) touch->Clear();
}

void AIActorTargeting::Update(float dt) {
  // The base update refreshes the settings too, but the touch sensor is handed its block before it
  // is stepped there, so the block must already be the current one here.
  AISenseSettings_Refresh(&senses);
  if (touch) static_cast<AITouchSensor*>(touch)->settings = senses.touch;
  AITargeting::Update(dt);
  UpdateScriptedTarget();
  ChooseTarget();
}

void AITargeting::GetEye(Vec3* outPos, Vec3* outDir) {
  const Vec3 at = brain ? brain->GetActorPosition(0) : Vec3{0, 0, 0};
  const Matrix3 facing = brain ? brain->GetActorOrientation() : Matrix3_Identity();
  if (brain && brain->character) {
    Character_GetEyesPosition(brain->character, outPos, true);
  } else {
    *outPos = at;
    outPos->y -= kEyeHeight;
  }
  *outDir = Vec3_Normalized(Matrix3_Column(facing, 2));
}

// Keeps one record in step with the brain's scripted target. The record is made once and reused,
// so its serial stays the same when the scripted entity changes, and it is given up as soon as the
// entity cannot be found.
void AIActorTargeting::UpdateScriptedTarget() {
  const uint32_t id = brain ? brain->scriptedTarget.guid : kEntityGuidNone;
  uint32_t entityClass = 0;
  Vec3 position, aim;
  if (!EntityAt(id, &entityClass, &position, &aim)) {
    if (scriptedRecord) currentTarget = currentTarget == scriptedRecord ? nullptr : currentTarget;
    AIKnowledgePool_Free(scriptedRecord);
    scriptedRecord = nullptr;
    return;
  }
  if (!scriptedRecord) {
    scriptedRecord = AIKnowledgePool_Alloc();
    if (!scriptedRecord) return;
    scriptedRecord->serial = AIKnownTarget_NextSerial();
    // The record poses as a preferred entity in plain sight. These fields are set once, when it is
    // made; those further down follow the entity and are written on each update, with the age held
    // at 0.
    scriptedRecord->sense = kAISenseSight;
    scriptedRecord->kind = 1;
    scriptedRecord->score = 1.0f;
    scriptedRecord->timer = kAIKnownNoTimer;
    scriptedRecord->state = kAIKnownPerceived;
    scriptedRecord->preferred = 1;
    scriptedRecord->reporterId = kEntityGuidNone;
    scriptedRecord->sequence = 0;
  }
  AIKnownTarget* r = scriptedRecord;
  r->entityId = id;
  r->entityClass = brain->scriptedTarget.classId;
  r->age = 0.0f;
  r->sinceNoticed = 0.0f;
  r->knownPos = aim;
  r->sourcePos = position;
  Vec3 d = Vec3_Sub(aim, brain->GetActorPosition(NameHash_Compute("Eyes")));
  r->distance = Vec3_Normalize(&d);
  r->direction = d;
}

// A scripted record comes first, then an ordered target, then the best of the senses. An order
// counts in order modes 0, 1 and 4, and just when some sense has a record of that entity;
// otherwise the choice goes on as if there were no order.
void AIActorTargeting::ChooseTarget() {
  currentTarget = nullptr;
  AIKnownTarget* order = nullptr;
  if (brain) {
    const uint32_t orderMode = brain->orderMode.value;
    if ((orderMode == 0 || orderMode == 1 || orderMode == 4) && brain->orderTargetId != kEntityGuidNone)
      order = AIKnowledge_FindTarget(this, brain->orderTargetId, false);
  }
  const Vec3 at = brain ? brain->GetActorPosition(0) : Vec3{0, 0, 0};
  // The sensors are asked even when a script or an order decides, because `bestHeard` and the
  // callouts use the results too.
  AIKnownTarget* s = sight ? sight->BestTarget() : nullptr;
  AIKnownTarget* t = touch ? AITouchSensor_BestTarget(touch, at) : nullptr;
  AIKnownTarget* h = hearing ? hearing->BestTarget() : nullptr;
  bestHeard = h;
  if (scriptedRecord) {
    currentTarget = scriptedRecord;
  } else if (!order) {
    currentTarget = AIKnowledge_PickBetter(s, h, t);
  } else {
    currentTarget = order;
    // An ordered target in plain sight is kept. One that is merely heard, touched or remembered
    // can lose its place to another entity, but only with two or more players and when the order
    // names a player's character.
    const bool orderSeen = order->sense == kAISenseSight && order->state == kAIKnownPerceived;
    if (!orderSeen && GameEntitiesPlayerInfo_Get()->PlayerInfo_Count() >= 2 && PlayerCharacter(order->entityId)) {
      AIKnownTarget* c = AIKnowledge_PickBetter(s, h, t);
      if (c && c != order && c->entityId != order->entityId) {
        bool takes = false;
        if (c->sense == kAISenseSight) {
          takes = c->state == kAIKnownPerceived && c->kind != 3;
        } else if (c->age < kNearbyAge) {
          // A heard or touched rival has to be close: less than 2 up or down and less than 4 along
          // the ground, compared as squares with 16. Offsets of 3 and 2 give 13 and pass; 3 and 3
          // give 18 and fail.
          const float dy = c->sourcePos.y - at.y, dx = c->sourcePos.x - at.x, dz = c->sourcePos.z - at.z;
          takes = (dy < 0 ? -dy : dy) < 2.0f && dx * dx + dz * dz < 16.0f;
        }
        if (takes) currentTarget = c;
      }
    }
  }
  AITargetCallout_Run(this, s, h);
}

void AIActorTargeting_ForgetAllButTarget(AIActorTargeting* t) {
  if (!t || !t->currentTarget || (t->brain && t->brain->justAlerted)) return;
  AIKnownTarget* keep = t->currentTarget;
  switch (keep->sense) {
    case kAISenseSight:
      // A scripted record carries the sight sense without being in the sight table, so with it as
      // the target this empties the table and the target still stays valid.
      TableKeepOnly(t->sight, keep);
      if (t->hearing) t->hearing->Clear();
      if (t->touch) t->touch->Clear();
      break;
    case kAISenseHearing:
      if (t->sight) t->sight->Clear();
      if (t->hearing) t->hearing->ClearExcept(keep);
      if (t->touch) t->touch->Clear();
      break;
    case kAISenseTouch:
      if (t->sight) t->sight->Clear();
      if (t->hearing) t->hearing->Clear();
      break;
    default:
      break;
  }
  // The record it pointed to may just have been cleared; the next ChooseTarget sets it again.
  t->bestHeard = nullptr;
}

// ---- the actor's checkpoint ----------------------------------------------------------

void AIActorTargeting::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kAITargetingVersion);
  // The flag bytes tell Load what follows. A scripted target gives 1, 1, record; a seen one
  // outside the just-alerted state gives 1, 0, 0, record; a heard one while just alerted gives 1,
  // 0, 1, the hearing stream, 0.
  const bool hasTarget = scriptedRecord || currentTarget;
  ChunkWriter_WriteU8(w, hasTarget ? 1 : 0);
  if (hasTarget) {
    ChunkWriter_WriteU8(w, scriptedRecord ? 1 : 0);
    if (scriptedRecord) {
      AIKnownTarget_Write(scriptedRecord, w);
    } else {
      const bool withHearing = brain && brain->justAlerted && hearing;
      ChunkWriter_WriteU8(w, withHearing ? 1 : 0);
      bool recordFollows = true;
      if (withHearing) {
        hearing->Save(w);
        // A heard target is left to the hearing stream and not written twice. After loading such a
        // stream the current target is null until the next choice.
        recordFollows = currentTarget->sense != kAISenseHearing;
        ChunkWriter_WriteU8(w, recordFollows ? 1 : 0);
      }
      if (recordFollows) AIKnownTarget_Write(currentTarget, w);
    }
  }
  ChunkWriter_WriteU32(w, polarity);
  ChunkWriter_WriteU32(w, mode);
  ChunkWriter_WriteU32(w, value);
  ChunkWriter_WriteU32(w, referenceId);
}

bool AIActorTargeting::Load(ChunkReader* r) {
  uint32_t version = 0;
  uint8_t hasTarget = 0;
  if (!ReadU32(r, &version) || !ReadU8(r, &hasTarget)) return false;
  currentTarget = nullptr;
  if (hasTarget) {
    uint8_t scripted = 0;
    if (!ReadU8(r, &scripted)) return false;
    bool recordFollows = true;
    if (!scripted) {
      uint8_t withHearing = 0, follows = 1;
      if (!ReadU8(r, &withHearing)) return false;
      if (withHearing) {
        // Without a hearing sensor there is nothing to read past its stream with, so the load
        // fails here.
        if (!hearing || !hearing->Load(r) || !ReadU8(r, &follows)) return false;
        recordFollows = follows != 0;
      }
    }
    if (scripted || recordFollows) {
      // With the pool spent the record is read past and no target is held.
      AIKnownTarget* read = AIKnowledgePool_Alloc();
      // Takes the fields when the pool gives no record. The bytes must be consumed all the same,
      // or the filter words after them would be read from the middle of the record.
      AIKnownTarget scratch;
      if (!AIKnownTarget_Read(read ? read : &scratch, r)) {
        AIKnowledgePool_Free(read);
        return false;
      }
      if (!read) {
        if (scripted) {
          AIKnowledgePool_Free(scriptedRecord);
          scriptedRecord = nullptr;
        }
      } else if (scripted) {
        AIKnowledgePool_Free(scriptedRecord);
        scriptedRecord = currentTarget = read;
      } else {
        currentTarget = PlaceRecord(this, read);
      }
    }
  }
  // The four words are read before the first is stored, so a short stream leaves the filter
  // unchanged.
  uint32_t words[4];
  for (uint32_t& word : words)
    if (!ReadU32(r, &word)) return false;
  polarity = words[0];
  mode = words[1];
  value = words[2];
  referenceId = words[3];
  return true;
}
