/*
 * Turns the sounds of the current tick into known-target records for one actor and answers which
 * record matters most. Update marks the list's records, creates or refreshes one for each sound it
 * accepts, then ages, removes or shares those that no sound touched. HandleMessage and
 * AIHearingSensor_Merge feed the same list from outside. Records come from the knowledge pool, and
 * one that the list refuses goes straight back to it.
 */
#include "ai/actors/perception/hearing_sensor.h"

#include <cstring>

#include "ai/actors/brains/ai_module.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/target_callout.h"
#include "ai/actors/perception/touch_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/game_flow.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "animation/services/vehicle_service.h"
#include "app/console.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_agent.h"
#include "game/entities/base/game_entity.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "network/base/net_message.h"

namespace {

constexpr uint32_t kKindFootstep = 1, kKindGunfire = 2, kKindRicochet = 3, kKindExplosion = 4;
constexpr uint32_t kExplosionLine = 0x45f018a6u;  // NameHash("Other_Explosion")
constexpr uint32_t kKindFastFootstep = 0x10000u, kKindSpecialA = 0x10001u, kKindSniper = 0x10002u;
constexpr uint32_t kKindSniperRicochet = 0x10003u, kKindSpecialB = 0x10005u;
constexpr uint32_t kTurretClass = 32792;
constexpr uint32_t kStatSpecialHeard = 59;
constexpr float kHeadHeight = 1.7f;  // y grows downwards: 1.7 m higher
constexpr float kShareAgeLimit = 240.0f;

bool IsRicochet(uint32_t kind) { return kind == kKindRicochet || kind == kKindSniperRicochet; }
bool IsGunfire(uint32_t kind) { return kind == kKindGunfire || kind == kKindSniper; }
bool RaisedKind(uint32_t kind) { return kind == kKindFootstep || kind == kKindFastFootstep; }
// Footsteps are placed at head height: a step at y = 10 is known at y = 8.3, while other kinds
// stay where they are. Callers keep the unraised point in sourcePos.
Vec3 KnownPosOf(const Vec3& at, uint32_t kind) {
  Vec3 p = at;
  if (RaisedKind(kind)) p.y -= kHeadHeight;
  return p;
}

// The character a source stands for: itself, else a turret's user.
Character* SourceCharacter(uint32_t sourceId) {
  if (sourceId == kEntityGuidNone) return nullptr;
  if (Character* c = CharacterRegistry_Find(sourceId)) return c;
  GameEntity* e = GameEntityRegistry_Find(sourceId);
  if (!e || e->classId != kTurretClass) return nullptr;
  VehicleService* vehicles = VehicleService_Get();
  TurretBody* turret = vehicles->TurretBodyRegistry_Find(sourceId);
  // A turret counts as the character using it. Without a user the answer is null, and
  // IsFriendlySource goes on to ask for a vehicle's team.
  const uint32_t user = turret ? vehicles->Turret_UserId(turret) : kEntityGuidNone;
  return user != kEntityGuidNone ? CharacterRegistry_Find(user) : nullptr;
}

// The better of two candidates of Find: preferred first; equal kinds: a
// state-1 record over a state-2 best, else the younger; different kinds:
// gunfire first, else the younger.
bool FindPrefers(const AIKnownTarget* r, const AIKnownTarget* best) {
  if (r->preferred != best->preferred) return r->preferred != 0;
  if (r->kind == best->kind) {
    if (r->state == kAIKnownPerceived && best->state == kAIKnownRemembered) return true;
    return r->age < best->age;
  }
  // Gunfire outranks age: a shot of age 5 beats a footstep of age 1. Find gets here only with kind
  // 0, since any other kind makes both kinds equal.
  if (IsGunfire(r->kind) != IsGunfire(best->kind)) return IsGunfire(r->kind);
  return r->age < best->age;
}

}  // namespace

// self may be null: no source is then friendly, there is no squad and no sound is masked.
// targeting is used without a null check.
AIHearingSensor::AIHearingSensor(AITargeting* targeting, Character* self)
    : AIKnownTargetList(targeting), targeting(targeting), self(self) {}

bool AIHearingSensor::Load(ChunkReader* r) {
  uint32_t version = 0;
  if (ChunkReader_BytesAvailable(r) < 4) return false;
  ChunkReader_ReadU32(r, &version);
  return AIKnownTargetList::Load(r);
}

void AIHearingSensor::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  AIKnownTargetList::Save(w);
}

bool AIHearingSensor::IsOutOfRange(uint32_t kind, float squaredDistance) {
  // A range of 1e18 or more means unlimited. Otherwise squares are compared: with a range of 30, a
  // sound at 31 gives 961 > 900 and is out, while one at exactly 30 is still heard.
  const float range = AISenseSettings_GetHearingRange(&targeting->senses, kind);
  return range < 1e18f && squaredDistance > range * range;
}

bool AIHearingSensor::IsFriendlySource(uint32_t kind, uint32_t sourceId) {
  // This kind is never friendly, even from the actor itself, so the test must stay ahead of the
  // guid check.
  if (kind == kKindSpecialB) return false;
  if (self && sourceId == self->guid) return true;
  if (!self) return false;
  if (Character* c = SourceCharacter(sourceId)) return Character_GetTeam(c) == Character_GetTeam(self);
  // Else a vehicle of the actor's team.
  uint32_t team = 0;
  return sourceId != 999 && VehicleService_Get()->Vehicle_Team(sourceId, &team) && team == Character_GetTeam(self);
}

bool AIHearingSensor::IgnoreStimulus(const AIStimulus& st) {
  if (IsFriendlySource(st.kind, st.sourceId)) return true;
  // The distance is taken from eyePos, so Update must refresh that before it calls this. Masking
  // is looked up at the actor's own position, not at the sound's.
  if (IsOutOfRange(st.kind, Vec3_DistanceSq(st.position, eyePos)) || IsKindIgnored(st.kind)) return true;
  return self && GameEntitiesAiMarkup_Get()->SoundMasker_IsMasked(self->GetWorldPosition(), st.kind);
}

void AIHearingSensor::Update(float dt) {
  targeting->GetEye(&eyePos, &eyeDir);
  SquadRecord* squad = self ? Character_GetSquad(self) : nullptr;
  // Records may time out only while there is a squad that does not hold knowledge. An actor
  // without a squad keeps them whatever their age.
  const bool forget = squad && !GameEntitiesSquads_Get()->Squad_HoldsKnowledge(squad);
  // A score of -1 marks a record as not heard this tick. A matching sound sets it to 0 and the
  // second loop ages only what still carries the mark, so this must run before the stimuli.
  for (AIKnownTargetNode* n = head; n; n = n->next) n->record->score = -1.0f;
  AIStimulusList* stimuli = AIStimuli_List();
  for (TimedEntryNode* node = stimuli ? stimuli->head : nullptr; node; node = node->next) {
    const AIStimulus& st = *stimuli->At(node);
    if (IgnoreStimulus(st)) continue;
    Vec3 direction = Vec3_Sub(st.position, eyePos);
    const float distance = Vec3_Length(direction);
    if (distance != 0.0f) direction = Vec3_Scale(direction, 1.0f / distance);
    AIKnownTarget* t = nullptr;
    for (AIKnownTargetNode* n = head; n && !t; n = n->next) {
      AIKnownTarget* r = n->record;
      // What a sound refreshes depends on its kind. Gunfire needs the same source and kind,
      // kKindSpecialB and ricochets match their own sort from any source, and the rest go by
      // source: a footstep and then a fast footstep of entity 7 share one record. A refreshed
      // record keeps the kind, entity and sequence it was created with.
      const bool same = st.kind == kKindSniper ? false
                        : st.kind == kKindGunfire ? r->entityId == st.sourceId && r->kind == kKindGunfire
                        : st.kind == kKindSpecialB ? r->kind == kKindSpecialB
                        : IsRicochet(st.kind)     ? IsRicochet(r->kind)
                                                  : r->entityId == st.sourceId && !IsGunfire(r->kind) &&
                                                    !IsRicochet(r->kind) && r->kind != kKindSpecialB;
      if (same) t = r;
    }
    // Sniper shots are told apart by sequence: number 5 of a source does not refresh the record of
    // number 4, though 0 matches any. Find passes over dismissed and excluded records, so such a
    // shot gets a new one.
    if (st.kind == kKindSniper) t = Find(st.sourceId, st.kind, st.sequence);
    if (!t) {
      t = AIKnowledgePool_Alloc();
      if (!t) continue;
      t->serial = AIKnownTarget_NextSerial();
      t->entityId = st.sourceId;
      t->entityClass = st.sourceClass;
      t->sense = kAISenseHearing;
      t->kind = st.kind;
      t->timer = 0.0f;
      t->preferred = AITargetFilter_Matches(targeting, st.sourceId) ? 1 : 0;
      t->sequence = st.sequence;
      if (!Append(t)) {
        AIKnowledgePool_Free(t);
        continue;
      }
      // Spoken only when a record is created, so an explosion that refreshes a record stays
      // silent.
      if (st.kind == kKindExplosion) AITargetCallout_Speak(targeting, kExplosionLine, kCalloutExplosionCode);
      if (st.kind == kKindSpecialA && Game_IsLocalPlayerEntity(st.sourceId))
        GameMultiplayerStats_Get()->Stats_Add(kStatSpecialHeard, 1);
    }
    t->age = t->sinceNoticed = t->sinceShared = t->score = 0.0f;
    t->state = kAIKnownPerceived;
    // Hearing the sound itself turns a reported record into the actor's own, which the sharing
    // test below requires.
    t->reporterId = kEntityGuidNone;
    t->originId = st.givenId;
    t->knownPos = KnownPosOf(st.position, st.kind);
    t->sourcePos = st.position;
    t->direction = direction;
    t->distance = distance;
  }
  const float memory = AISenseSettings_HearingMemory(&targeting->senses);
  const float shareDelay = AIPerception_ShareDelay(self);
  for (AIKnownTargetNode* n = head; n;) {
    AIKnownTarget* t = n->record;
    if (t->score == -1.0f) {
      t->age += dt;
      t->sinceNoticed += dt;
      t->sinceShared += dt;
      if (t->state != kAIKnownDismissed) t->state = kAIKnownRemembered;
      t->score = 0.0f;
      Character* c = CharacterRegistry_Find(t->entityId);
      // A dead character's record goes at once, whatever its age or the squad. RemoveNode hands
      // back the following node, so n must not be advanced again.
      if ((forget && t->age > memory) || (c && c->GetHealth() <= 0.0f)) {
        n = RemoveNode(n);
        continue;
      }
      const bool share = (t->sinceShared > shareDelay && t->sinceShared < kShareAgeLimit) ||
                         (t->state == kAIKnownPerceived && t->sinceNoticed > shareDelay);
      // Only gunfire without a reporter is offered, so a report is not passed on again. squad is
      // set only when self is, which makes self->guid valid here.
      if (squad && t->reporterId == kEntityGuidNone && IsGunfire(t->kind) && share)
        GameEntitiesSquads_Get()->Squad_ShareKnowledge(squad, t, self->guid);
    }
    n = n->next;
  }
}

bool AIHearingSensor::HandleMessage(NetMessage* m) {
  if (m->type != kAIMessageMakeAware && m->type != kAIMessageForget) return false;
  uint32_t w[4];
  // The payload words are the sense, the sound kind, the entity and the score as raw float bits.
  if (!AIPerception_ReadMessageWords(m, "Hearing", w) || w[0] != kAISenseHearing) return false;
  const uint32_t id = AIPerception_ResolvePlayerInfo(w[2]);
  if (m->type == kAIMessageForget) {
    for (AIKnownTargetNode* n = head; n;) n = n->record->entityId == id ? RemoveNode(n) : n->next;
    return true;
  }
  uint32_t entityClass = 0;
  Vec3 position{0, 0, 0}, aim, direction;
  float distance = 0.0f;
  if (!AITargeting_LocateEntity(targeting, id, &entityClass, &position, &aim, &direction, &distance)) return true;
  AIKnownTarget* t = AIKnowledgePool_Alloc();
  if (!t) return true;
  t->serial = AIKnownTarget_NextSerial();
  t->entityId = id;
  t->entityClass = entityClass;
  t->sense = kAISenseHearing;
  t->kind = w[1];
  t->sinceShared = kAIKnownNoTimer;
  std::memcpy(&t->score, &w[3], sizeof t->score);
  t->knownPos = KnownPosOf(position, w[1]);
  t->sourcePos = position;
  Vec3 d = Vec3_Sub(t->knownPos, eyePos);
  t->distance = Vec3_Normalize(&d);
  t->direction = d;
  // Enters as a memory, not a perception, so the next Update ages it unless a sound matches.
  t->state = kAIKnownRemembered;
  t->preferred = AITargetFilter_Matches(targeting, id) ? 1 : 0;
  if (!Append(t)) AIKnowledgePool_Free(t);
  return true;
}

// Update sets the flag only on creation, so after a change of the filter this must run for
// existing records to follow.
void AIHearingSensor::RefreshPreferred() {
  for (AIKnownTargetNode* n = head; n; n = n->next)
    n->record->preferred = AITargetFilter_Matches(targeting, n->record->entityId) ? 1 : 0;
}

AIKnownTarget* AIHearingSensor::Find(uint32_t entityId, uint32_t kind, uint32_t sequence) {
  AIKnownTarget* best = nullptr;
  for (AIKnownTargetNode* n = head; n; n = n->next) {
    AIKnownTarget* r = n->record;
    if (entityId != kEntityGuidNone && r->entityId != entityId) continue;
    if (kind == 0 ? IsRicochet(r->kind) : r->kind != kind) continue;
    if ((sequence != 0 && r->sequence != sequence) || r->state == kAIKnownDismissed) continue;
    if (AITargetFilter_Excludes(targeting, r->entityId)) continue;
    if (!best || FindPrefers(r, best)) best = r;
  }
  return best;
}

AIKnownTarget* AIHearingSensor::BestTarget() {
  AIKnownTarget* best = nullptr;
  for (AIKnownTargetNode* n = head; n; n = n->next) {
    AIKnownTarget* r = n->record;
    if (IsRicochet(r->kind) || r->state == kAIKnownDismissed || AITargetFilter_Excludes(targeting, r->entityId))
      continue;
    // The preferred flag decides first. With equal flags a record wins by being perceived against
    // a remembered best, or by being younger. Ricochets are left to the fallback at the end, when
    // nothing else qualifies.
    bool better = !best;
    if (best && r->preferred != best->preferred) better = r->preferred != 0;
    else if (best) better = (r->state == kAIKnownPerceived && best->state == kAIKnownRemembered) || r->age < best->age;
    if (better) best = r;
  }
  return best ? best : AIHearingSensor_YoungestRicochet(this);
}

AIKnownTarget* AIHearingSensor_YoungestOfKind(AIHearingSensor* s, uint32_t kind) {
  AIKnownTarget* best = nullptr;
  for (AIKnownTargetNode* n = s->head; n; n = n->next)
    if (n->record->kind == kind && n->record->state != kAIKnownDismissed && (!best || n->record->age < best->age))
      best = n->record;
  return best;
}

AIKnownTarget* AIHearingSensor_YoungestRicochet(AIHearingSensor* s) {
  AIKnownTarget* plain = AIHearingSensor_YoungestOfKind(s, kKindRicochet);
  AIKnownTarget* sniper = AIHearingSensor_YoungestOfKind(s, kKindSniperRicochet);
  if (!plain || !sniper) return plain ? plain : sniper;
  return plain->age < sniper->age ? plain : sniper;
}

// Goes by age alone: unlike in BestTarget, ricochets compete with the rest and the preferred flag
// does not count.
AIKnownTarget* AIHearingSensor_YoungestHeard(AIHearingSensor* s) {
  AIKnownTarget* best = nullptr;
  for (AIKnownTargetNode* n = s->head; n; n = n->next) {
    AIKnownTarget* r = n->record;
    if (r->state == kAIKnownDismissed || r->kind == 0x10004u || AITargetFilter_Excludes(s->targeting, r->entityId))
      continue;
    if (!best || r->age < best->age) best = r;
  }
  return best;
}

// Takes ownership of record and frees it unless the list keeps it, so callers must go on with the
// returned pointer only. Find skips dismissed records, so one of those is not overwritten.
AIKnownTarget* AIHearingSensor_Merge(AIHearingSensor* s, AIKnownTarget* record) {
  if (AIKnownTarget* existing = s->Find(record->entityId, record->kind, record->sequence)) {
    AIKnownTarget_CopyKeepSerial(existing, record);
    AIKnowledgePool_Free(record);
    return existing;
  }
  if (s->Append(record)) return record;
  AIKnowledgePool_Free(record);
  return nullptr;
}
