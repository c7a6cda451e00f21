// What the AI asks of the squads through the game entity service. The AI
// holds a squad as an opaque SquadRecord pointer, which is the Squad itself.
#include "ai/actors/perception/known_target.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "entity/core/entity_set.h"
#include "game/entities/ai_markup/infantry_squad.h"
#include "game/entities/ai_markup/squad_entity.h"
#include "game/entities/ai_markup/squad_markup_trace.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/game_entities_service.h"

namespace {

Squad* AsSquad(SquadRecord* record) { return reinterpret_cast<Squad*>(record); }
SquadRecord* AsRecord(Squad* squad) { return reinterpret_cast<SquadRecord*>(squad); }

}  // namespace

void GameEntitiesService::SquadPools_Create() { ::SquadPools_Create(); }
void GameEntitiesService::SquadPools_Free() { ::SquadPools_Destroy(); }

SquadRecord* GameEntitiesService::Squad_FindById(uint32_t squadId) { return AsRecord(Squad_Find(squadId)); }

// The infantry squad that took its faction's slot when it was loaded, else
// the first live squad marked as its faction's default.
SquadRecord* GameEntitiesService::Squad_DefaultForFaction(uint32_t factionHash) {
  if (InfantrySquad* slot = InfantrySquad_DefaultForFaction(factionHash)) return AsRecord(slot);
  EntitySetBucketWalk walk(SquadRegistry(), true);
  while (void* item = walk.Next()) {
    Entity* e = static_cast<Entity*>(item);
    if (!e->IsA(kSquadClassId) || EntityCore_IsPending(e)) continue;
    Squad* s = static_cast<Squad*>(e);
    if ((s->flags & kSquadFlagFactionDefault) && s->faction == factionHash) return AsRecord(s);
  }
  return nullptr;
}

bool GameEntitiesService::Squad_Accepts(SquadRecord* squad, uint32_t memberId) {
  return squad && AsSquad(squad)->IsSameFaction(memberId);
}

bool GameEntitiesService::Squad_HasMember(SquadRecord* squad, uint32_t memberId) {
  return squad && Squad_IsMember(AsSquad(squad), memberId);
}

void GameEntitiesService::Squad_AddMember(SquadRecord* squad, uint32_t memberId) {
  if (squad) AsSquad(squad)->AddMember(memberId);
}

void GameEntitiesService::Squad_MemberLeft(SquadRecord* squad, uint32_t memberId) {
  if (squad) AsSquad(squad)->RemoveMember(memberId);
}

bool GameEntitiesService::Squad_HoldsKnowledge(SquadRecord* squad) { return squad && Squad_NeverForgets(AsSquad(squad)); }

// A member's knowledge entry becomes a report: its sense is the threat's
// kind, the touch kind and the hearing sequence its two values.
void GameEntitiesService::Squad_ShareKnowledge(SquadRecord* squad, const void* record, uint32_t sharerId) {
  if (!squad || !record) return;
  const AIKnownTarget* k = static_cast<const AIKnownTarget*>(record);
  SquadReport report;
  report.target = k->entityId;
  report.kind = k->sense;
  report.age = k->age;
  report.position = k->knownPos;
  report.direction = k->sourcePos;
  report.value0 = k->kind;
  report.value1 = k->sequence;
  Squad_ReportThreat(AsSquad(squad), report, sharerId);
}

void GameEntitiesService::Squad_MemberCalmed(SquadRecord* squad, uint32_t /*memberId*/) {
  if (squad) Squad_BroadcastSharedFlagOff(AsSquad(squad));
}

// A target handed to a member's AI becomes one of its squad's recent
// contacts (only infantry squads keep them).
void GameEntitiesService::Squad_HandTarget(SquadRecord* squad, uint32_t targetId) {
  if (squad) AsSquad(squad)->AddRecentContact(targetId);
}

void GameEntitiesService::Squad_ForgetShared(SquadRecord* squad, uint32_t entityId) {
  if (squad && Squad_FindThreat(AsSquad(squad), entityId)) Squad_ForgetThreat(AsSquad(squad), entityId);
}

void GameEntitiesService::Squad_SetItemUsePause(SquadRecord* squad, float seconds) {
  if (squad) AsSquad(squad)->itemUsePause = seconds;
}

namespace {
bool g_traceSquads = false;

void SquadsAndAnchorsInitSecond() {
  Console_RegisterVariable(u"Corvane.TraceSquads", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceSquads));
}
}  // namespace

// After the characters' second initialisation (12060).
void SquadsAndAnchors_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 12065, "SquadsAndAnchors_Init", &SquadsAndAnchorsInitSecond);
}

bool SquadsAndAnchors_Tracing() { return g_traceSquads; }
void SquadsAndAnchors_SetTracing(bool on) { g_traceSquads = on; }

void SquadsAndAnchors_TraceLoad(const char* what, uint32_t guid, const char* className, uint32_t classId) {
  if (g_traceSquads)
    Console_PrintfNarrow("Corvane.TraceSquads: %s %u loaded (%s, class %u)", what, guid, className, classId);
}
