/*
 * Stores, refreshes and shares the squad's member and threat records. Their blocks are counted
 * against one global set of pools, which must be created before any block can be taken. A report
 * is merged into a threat record if it is newer; each refresh then either marks the threat expired
 * or offers it to every member's AI. A member refresh goes the other way, reading the order and
 * role state back from the Character or its brain. Saved records start with a version, and loading
 * still accepts the older layouts.
 */
#include "game/entities/ai_markup/squad_records.h"

#include <new>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/entities/ai_markup/squad_entity.h"

namespace {

// The destructor clears the global set rather than its own fields, so g_squadPools must stay the
// only instance.
struct SquadPoolSet {
  SquadPool* members = nullptr;
  SquadPool* threats = nullptr;
  SquadPool* turrets = nullptr;
  ~SquadPoolSet() { SquadPools_Destroy(); }
};
SquadPoolSet g_squadPools;

constexpr float kSquadThreatMemory = 240.0f;
constexpr uint32_t kSquadSniperGunfire = 0x10002u;

// The knowledge span the reporter's AI gives a kind: sight for kind 0,
// hearing for kind 1, the squad's own 240 s otherwise.
float SquadThreatSpan(const SquadThreat* t) {
  AIActorBrain* brain = Squad_BrainOf(CharacterRegistry_Find(t->reporter));
  // A reporter without a brain or knowledge leaves the 240 s span. The lookup is repeated at each
  // check, so a record's lifetime can change when its reporter goes.
  if (!brain || !brain->targeting) return kSquadThreatMemory;
  if (t->kind == 0) {
    AISightValues v{};
    AISenseSettings_SightValues(&brain->targeting->senses, &v);
    return v.memory;
  }
  if (t->kind == 1) return AISenseSettings_HearingMemory(&brain->targeting->senses);
  return kSquadThreatMemory;
}

}  // namespace

void* SquadPool_Take(SquadPool* pool) {
  // A missing pool and a full one look the same to the caller: null, which it must expect.
  if (!pool || pool->used >= pool->capacity) return nullptr;
  void* block = BlockPool_Alloc(&pool->blocks);
  if (block) ++pool->used;
  return block;
}

// The block must come from this pool and be given back once, because used is lowered without a
// check and Take relies on it.
void SquadPool_Give(SquadPool* pool, void* block) {
  if (!pool || !block) return;
  BlockPool_Free(&pool->blocks, block);
  --pool->used;
}

void SquadPools_CreateSized(uint32_t members, uint32_t threats, uint32_t turrets) {
  // A second call does nothing, even with other sizes, until the pools are destroyed. A pool that
  // could not be allocated stays null, and SquadPool_Take treats that as empty.
  if (g_squadPools.members) return;
  g_squadPools.members = new (std::nothrow) SquadPool(members, sizeof(SquadMember));
  g_squadPools.threats = new (std::nothrow) SquadPool(threats, sizeof(SquadThreat));
  g_squadPools.turrets = new (std::nothrow) SquadPool(turrets, 32);
}

void SquadPools_Create() {
  SquadPools_CreateSized(kSquadMemberPoolBlocks, kSquadThreatPoolBlocks, kSquadTurretPoolBlocks);
}

void SquadPools_Destroy() {
  delete g_squadPools.members;
  delete g_squadPools.threats;
  delete g_squadPools.turrets;
  // Clearing the pointers makes a second destroy harmless, such as the one at program exit, and
  // lets the pools be created again.
  g_squadPools.members = g_squadPools.threats = g_squadPools.turrets = nullptr;
}

SquadPool* SquadPools_Members() { return g_squadPools.members; }
SquadPool* SquadPools_Threats() { return g_squadPools.threats; }
SquadPool* SquadPools_Turrets() { return g_squadPools.turrets; }

// The field order must match SquadMember_Load. Order, position and flags are not written;
// SquadMember_Update sets them again from the Character.
void SquadMember_Save(const SquadMember* m, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kSquadMemberVersion);
  ChunkWriter_WriteU32(w, m->member);
  ChunkWriter_WriteU32(w, m->target);
  ChunkWriter_WriteF32(w, m->valueA);
  ChunkWriter_WriteVec3(w, &m->targetPosition.x);
  ChunkWriter_WriteF32(w, m->valueB);
  ChunkWriter_WriteI32(w, m->value);
}

bool SquadMember_Load(SquadMember* m, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version > kSquadMemberVersion) return false;
  // Two GUIDs take 8 bytes and the remaining fields 4 + 12 + 4 + 4 = 24. Version 1 has 9 more,
  // read and thrown away, so it needs 41 instead of 32. Checking first means a short chunk leaves
  // the record untouched.
  const uint64_t need = version == 1 ? 8 + 9 + 24 : 8 + 24;
  if (ChunkReader_BytesAvailable(r) < need) return false;
  ChunkReader_ReadU32(r, &m->member);
  ChunkReader_ReadU32(r, &m->target);
  if (version == 1) {
    uint32_t dropped = 0;
    uint8_t byte = 0;
    ChunkReader_ReadU32(r, &dropped);
    ChunkReader_ReadU32(r, &dropped);
    ChunkReader_ReadU8(r, &byte);
  }
  ChunkReader_ReadF32(r, &m->valueA);
  ChunkReader_ReadVec3(r, &m->targetPosition.x);
  ChunkReader_ReadF32(r, &m->valueB);
  ChunkReader_ReadI32(r, &m->value);
  return true;
}

void SquadThreat_Save(const SquadThreat* t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kSquadThreatVersion);
  ChunkWriter_WriteU32(w, t->threat);
  ChunkWriter_WriteF32(w, t->time);
  ChunkWriter_WriteVec3(w, &t->position.x);
  ChunkWriter_WriteVec3(w, &t->direction.x);
  ChunkWriter_WriteI32(w, t->kind);
  ChunkWriter_WriteU32(w, t->reporter);
  ChunkWriter_WriteU32(w, t->value);
}

bool SquadThreat_Load(SquadThreat* t, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version > kSquadThreatVersion) return false;
  // Each term mirrors one conditional read below and must change with it: version 1 needs 32
  // bytes, version 3 needs 48 and version 5 needs 44. Fields an older version lacks keep the value
  // the record already had.
  const uint64_t need = 4 + (version <= 3 ? 8 : 0) + 4 + 12 + (version >= 3 ? 12 : 0) + 4 + (version >= 2 ? 4 : 0) +
                        (version >= 5 ? 4 : 0);
  if (ChunkReader_BytesAvailable(r) < need) return false;
  ChunkReader_ReadU32(r, &t->threat);
  if (version <= 3) {
    uint32_t dropped = 0;
    ChunkReader_ReadU32(r, &dropped);
    ChunkReader_ReadU32(r, &dropped);
  }
  ChunkReader_ReadF32(r, &t->time);
  ChunkReader_ReadVec3(r, &t->position.x);
  if (version >= 3) ChunkReader_ReadVec3(r, &t->direction.x);
  ChunkReader_ReadI32(r, &t->kind);
  if (version >= 2) ChunkReader_ReadU32(r, &t->reporter);
  if (version >= 5) ChunkReader_ReadU32(r, &t->value);
  // A loaded record counts as reported, so SquadThreat_Merge will not let an older report replace
  // it.
  t->hasReport = true;
  return true;
}

void SquadThreat_Merge(SquadThreat* t, const SquadReport& report, uint32_t reporterGuid) {
  // The age becomes a point in game time: a report 3 s old at time 100 counts as 97. A record
  // already at 97 or later stays unchanged, so on a tie the first report wins.
  const float when = FrameClock_Get().gameTotal - report.age;
  if (t->hasReport && !(when > t->time)) return;
  t->hasReport = true;
  t->reporter = reporterGuid;
  t->position = report.position;
  t->direction = report.direction;
  t->time = when;
  t->kind = report.kind;
  t->value = report.kind == 2 ? report.value0 : report.value1;
}

bool SquadMember_GetProperty(Character* c, uint32_t key, VariantPtr* out) {
  // The Character is asked first and its brain only if it does not know the property;
  // SquadMember_SetProperty follows the same order.
  if (c->GetProperty(key, out, nullptr)) return true;
  AIActorBrain* brain = Squad_BrainOf(c);
  return brain && brain->GetProperty(key, out, nullptr);
}

bool SquadMember_SetProperty(Character* c, uint32_t key, const VariantPtr* value) {
  if (c->SetProperty(key, value)) return true;
  AIActorBrain* brain = Squad_BrainOf(c);
  return brain && brain->SetProperty(key, value);
}

void SquadMember_Update(SquadMember* m) {
  // Only these two bits are rebuilt at each refresh; other bits persist.
  m->memberFlags &= ~(kSquadMemberWantsRole | kSquadMemberPreferred);
  Character* c = CharacterRegistry_Find(m->member);
  m->character = c;
  if (!c) {
    // Squaring 1e30 overflows a float to infinity, so a vanished member is never the nearest to
    // anything.
    m->position = Vec3{1e30f, 1e30f, 1e30f};
    m->order = kSquadUnassigned;
    return;
  }
  m->position = c->GetWorldPosition();
  VariantPtr v{nullptr};
  // The order is read back, so one the AI changed itself replaces the squad's record. If the
  // property is missing or of another type, the last order stays.
  if (SquadMember_GetProperty(c, kSquadMemberPropAIOrder, &v))
    if (const VariantTaggedInt* e = Variant_Cast<VariantTaggedInt>(v.value)) {
      m->order = uint32_t(e->payload.value);
      m->orderType = e->payload.tag;
    }
  VariantPtr_Release(&v);
  if (SquadMember_GetProperty(c, kSquadMemberPropRoleHeld, &v) && v.value) {
    const VariantBool* b = Variant_Cast<VariantBool>(v.value);
    // Only an explicit false asks for a role: a value of another type counts as held, and a
    // missing property leaves the flag clear.
    const bool held = b ? b->payload != 0 : true;
    if (!held) m->memberFlags |= kSquadMemberWantsRole;
  }
  VariantPtr_Release(&v);
  AIActorBrain* brain = Squad_BrainOf(c);
  if (brain && brain->targeting && AITargetFilter_Matches(brain->targeting, m->target))
    m->memberFlags |= kSquadMemberPreferred;
}

void SquadThreat_Update(SquadThreat* t) {
  Squad* s = t->squad;
  if (t->threat != kEntityGuidNone) {
    Character* c = CharacterRegistry_Find(t->threat);
    // Death or a stopped entity ends a threat only if it is of another faction; one of the squad's
    // own faction stays until another test expires it.
    if (!c) t->expired = true;
    else if (c->GetFaction() != s->faction && (c->health <= 0.0f || !EntityCore_IsRunning(c))) t->expired = true;
  }
  if (!Squad_CountLivingMembers(s)) t->expired = true;
  // Never forgetting lifts only this age limit; the tests above still expire the threat.
  if (!Squad_NeverForgets(s) && FrameClock_Get().gameTotal - t->time > SquadThreatSpan(t)) t->expired = true;
  if (t->expired) return;
  for (uint32_t i = 0; i < s->memberCount; ++i) SquadMember_ShareThreat(s->members[i], t);
}

void SquadMember_ShareThreat(SquadMember* m, const SquadThreat* t) {
  // A member busy with another target is not told. The reporter is skipped as well, since the
  // knowledge came from it.
  if (m->target != kEntityGuidNone && m->target != t->threat) return;
  if (m->member == t->reporter) return;
  AIActorBrain* brain = Squad_BrainOf(CharacterRegistry_Find(m->member));
  if (!brain || !brain->targeting) return;
  // A target the AI already knows is updated with the record's original time, so old news does not
  // pass as fresh. An unknown one is added below according to its kind, and those calls carry no
  // time.
  if (AIKnowledge_FindTarget(brain->targeting, t->threat, false)) {
    AISquadKnowledgeEntry e;
    e.entityId = t->threat;
    e.time = t->time;
    e.knownPos = t->position;
    e.sourcePos = t->direction;
    e.sense = uint32_t(t->kind);
    e.reporterId = t->reporter;
    e.kindOrSequence = t->value;
    AIActorTargeting_TakeSquadKnowledge(brain->targeting, e);
    return;
  }
  // Kind 0 is added as seen, kind 1 as heard and any other as reported. A heard threat passes no
  // direction, and a nonzero value marks it as sniper gunfire.
  if (t->kind == 0) AIActorBrain_AddSeenTarget(brain, t->threat, t->position, t->direction);
  else if (t->kind == 1)
    AIActorBrain_AddHeardTarget(brain, t->threat, t->position, t->value != 0 ? kSquadSniperGunfire : 2u, t->value);
  else AIActorBrain_AddReportedTarget(brain, t->threat, t->position, t->direction, t->value);
}
