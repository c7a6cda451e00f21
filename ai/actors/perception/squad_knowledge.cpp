// What a squad hands its members, and the injections that make a record
// for a sense that has none.
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_module.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/hearing_sensor.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"

namespace {

constexpr uint32_t kKnowledgeCharacterClass = 32769;
constexpr uint32_t kKnowledgeSniperGunfire = 0x10002u;
constexpr float kKnowledgeHeadHeight = 1.7f;  // y grows downwards: 1.7 m higher

// A fresh record of the sense for the target (age 0, class 32769).
AIKnownTarget* NewKnowledgeRecord(uint32_t targetId, int32_t sense, uint32_t kind, const Vec3& knownPos,
                         const Vec3& sourcePos) {
  // The record comes from a pool and belongs to the caller until a sensor takes it; an empty pool
  // gives null, which the callers must test before filling it in.
  AIKnownTarget* r = AIKnowledgePool_Alloc();
  if (!r) return nullptr;
  r->serial = AIKnownTarget_NextSerial();
  r->entityId = targetId;
  r->entityClass = kKnowledgeCharacterClass;
  r->sense = sense;
  r->kind = kind;
  r->knownPos = knownPos;
  r->sourcePos = sourcePos;
  return r;
}

constexpr uint32_t kKnowledgeAgentPoint = 0x002fbc62u;

// What every injected record carries: remembered (state 2), reported by
// the squad, unscored, no detection countdown, never shared on, measured
// from the agent and marked by the target filter.
void FinishInjected(AIActorBrain* brain, AIKnownTarget* r) {
  // Expects the positions and entity id to be set already, since distance, direction and preferred
  // are worked out from them.
  r->state = kAIKnownRemembered;
  r->reporterId = brain->character ? brain->character->squadId : kEntityGuidNone;
  r->score = 0.0f;
  r->timer = kAIKnownNoTimer;
  r->sinceShared = kAIKnownNoTimer;
  Vec3 d = Vec3_Sub(r->knownPos, brain->GetActorPosition(kKnowledgeAgentPoint));
  // Normalizing returns the length and leaves the unit vector in d, so the direction can only be
  // copied afterwards.
  r->distance = Vec3_Normalize(&d);
  r->direction = d;
  r->preferred = AITargetFilter_Matches(brain->targeting, r->entityId) ? 1 : 0;
}

// Settles ownership after an insert: a record the sensor refused goes back to the pool, and the
// null result keeps the caller from using it again.
AIKnownTarget* PlacedKnowledge(bool taken, AIKnownTarget* r) {
  if (taken) return r;
  AIKnowledgePool_Free(r);
  return nullptr;
}

}  // namespace

bool AIActorBrain_AddSeenTarget(AIActorBrain* brain, uint32_t targetId, const Vec3& knownPos, const Vec3& sourcePos) {
  AIActorTargeting* t = brain ? brain->targeting : nullptr;
  if (!t || !t->sight) return false;
  // A target sight already holds is rewritten in place, so it keeps its serial and needs no pool
  // record. Even a perceived one drops to remembered here.
  if (AIKnownTarget* r = t->sight->FindByEntity(targetId)) {
    r->kind = 1;
    r->age = 0.0f;
    r->knownPos = knownPos;
    r->sourcePos = sourcePos;
    FinishInjected(brain, r);
    return true;
  }
  AIKnownTarget* r = NewKnowledgeRecord(targetId, kAISenseSight, 1, knownPos, sourcePos);
  if (r) FinishInjected(brain, r);
  return r && PlacedKnowledge(t->sight->Insert(r), r);
}

bool AIActorBrain_AddHeardTarget(AIActorBrain* brain, uint32_t targetId, const Vec3& position, uint32_t kind,
                                 uint32_t sequence) {
  AIActorTargeting* t = brain ? brain->targeting : nullptr;
  if (!t || !t->hearing) return false;
  Vec3 known = position;
  // Only the known position is lifted; the source stays where the sound was. A sound at y = -2.0
  // gives a known y of -3.7.
  if (kind == 1 || kind == 0x10000u) known.y -= kKnowledgeHeadHeight;
  // No lookup comes first, so each call makes a new record, told apart by kind and sequence.
  AIKnownTarget* r = NewKnowledgeRecord(targetId, kAISenseHearing, kind, known, position);
  if (!r) return false;
  r->sequence = sequence;
  FinishInjected(brain, r);
  return PlacedKnowledge(t->hearing->Append(r), r);
}

bool AIActorBrain_AddReportedTarget(AIActorBrain* brain, uint32_t targetId, const Vec3& knownPos,
                                    const Vec3& sourcePos, uint32_t kind) {
  AIActorTargeting* t = brain ? brain->targeting : nullptr;
  if (!t || !t->touch) return false;
  AIKnownTarget* r = NewKnowledgeRecord(targetId, kAISenseTouch, kind, knownPos, sourcePos);
  if (r) FinishInjected(brain, r);
  return r && PlacedKnowledge(t->touch->Insert(r), r);
}

void AIActorTargeting_TakeSquadKnowledge(AIActorTargeting* t, const AISquadKnowledgeEntry& e) {
  if (!t || !t->sight || !t->hearing || !t->touch) return;
  AIKnownTarget* p = AIKnowledge_FindTarget(t, e.entityId, false);
  const float age = FrameClock_Get().gameTotal - e.time;
  // Squad news only refreshes a target this actor already knows and does not perceive now, and
  // only if it is no older than the record. With the clock at 100 and an entry from 95 the age is
  // 5: a record aged 8 is updated, one aged 3 is left alone.
  if (!p || p->state == kAIKnownPerceived || age > p->age) return;
  // For a heard entry kindOrSequence is the sequence, and a nonzero one selects the gunfire kind;
  // for a touch entry the same field is the kind.
  const uint32_t hearingKind = e.kindOrSequence != 0 ? kKnowledgeSniperGunfire : 2u;
  // The record found may belong to another sense, so p moves to the one of the entry's sense,
  // which sight and touch create if needed.
  if (int32_t(e.sense) != p->sense) {
    if (e.sense == uint32_t(kAISenseSight)) {
      p = t->sight->FindByEntity(e.entityId);
      // The injection returns only a bool, so the record is looked up again to receive the entry's
      // age and reporter below.
      if (!p && AIActorBrain_AddSeenTarget(t->brain, e.entityId, e.knownPos, e.sourcePos))
        p = t->sight->FindByEntity(e.entityId);
    } else if (e.sense == uint32_t(kAISenseHearing)) {
      p = static_cast<AIHearingSensor*>(t->hearing)->Find(e.entityId, hearingKind, e.kindOrSequence);
    } else if (e.sense == uint32_t(kAISenseTouch)) {
      p = t->touch->FindByEntity(e.entityId);
      if (!p && AIActorBrain_AddReportedTarget(t->brain, e.entityId, e.knownPos, e.sourcePos, e.kindOrSequence))
        p = t->touch->FindByEntity(e.entityId);
    } else {
      // An unknown sense ends at the null check below with nothing changed.
      p = nullptr;
    }
  }
  if (!p) {
    if (e.sense == uint32_t(kAISenseHearing))
      AIActorBrain_AddHeardTarget(t->brain, e.entityId, e.knownPos, hearingKind, e.kindOrSequence);
    return;
  }
  // A heard record keeps its own positions and takes only the age and reporter.
  if (e.sense != uint32_t(kAISenseHearing)) {
    p->knownPos = e.knownPos;
    p->sourcePos = e.sourcePos;
  }
  if (e.sense == uint32_t(kAISenseTouch)) p->kind = e.kindOrSequence;
  p->sinceNoticed = 0.0f;
  // Replaces the zero age of a record injected just above, so second-hand news does not pass as
  // fresh.
  p->age = age;
  p->reporterId = e.reporterId;
}
