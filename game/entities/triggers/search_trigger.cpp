/*
 * Runs a search that must be held until its time is up, split between the host's entity and a
 * runtime object on each machine. The per-frame update on the searcher's machine begins the
 * search, advances the elapsed time and raises a request once it is complete. Start and stop go to
 * the entity as messages; it checks the sender, records the searcher and announces the change to
 * the runtime objects. Completion arrives through the inherited trigger path, where both sides
 * hand over or take away the part and clear the search. Each side keeps its own searching flag and
 * searcher, and these change together.
 */
#include "game/entities/triggers/search_trigger.h"

#include <new>

#include "entity/core/entity_set.h"
#include "entity/engine_classes/engine_classes.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/character/character.h"
#include "game/entities/triggers/volume_trigger.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_search.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "network/base/net_message.h"

namespace {
struct SrRegistries {
  EntitySet entities;
  EntitySet runtimes;
  SrRegistries() {
    EntitySet_InitEntities(&entities, 3);
    EntitySet_InitRuntime(&runtimes, 3);
  }
  ~SrRegistries() {
    EntitySet_Destroy(&entities);
    EntitySet_Destroy(&runtimes);
  }
};
// Created on first use, so both sets exist before any trigger inserts itself. The 3 is an
// exponent, giving 8 buckets each.
SrRegistries& SrRegs() {
  static SrRegistries r;
  return r;
}

// The test for no GUID keeps an object without a searcher from ever matching the local player.
bool SrIsLocal(EntityGuid actor) {
  Actor* a = InteractionTrigger_LocalActor();
  return a && actor != kEntityGuidNone && a->guid == actor;
}

void SrHideBar() { HudSearch_Get()->HudSearch_Progress(false, 0.0f, false); }
}  // namespace

EntitySet* SearchTriggerRegistry() { return &SrRegs().entities; }
EntitySet* SearchTriggerRuntimeRegistry() { return &SrRegs().runtimes; }

// ---- the host's entity

SearchTrigger::SearchTrigger(EntityGuid id) : InteractionTrigger(id, kSearchTriggerClassId) {
  EntitySet_InsertEntity(SearchTriggerRegistry(), this);
}

SearchTrigger::~SearchTrigger() { EntitySet_RemoveEntityBoth(SearchTriggerRegistry(), this); }

Entity* SearchTrigger_Create(EntityGuid guid) { return new (std::nothrow) SearchTrigger(guid); }

bool SearchTrigger::HandleMessage(NetMessage* m) { return SearchTrigger_HandleMessage(this, m); }
bool SearchTrigger::GetProperty(uint32_t h, VariantPtr* out, const VariantPtr* a) {
  return SearchTrigger_GetProperty(this, h, out, a);
}
void SearchTrigger::OnTrigger() { SearchTrigger_OnTrigger(this); }
void SearchTrigger::OnUntrigger() { SearchTrigger_OnUntrigger(this); }
void SearchTrigger::StartSearch(EntityGuid actor) { SearchTrigger_StartSearch(this, actor); }
void SearchTrigger::StopSearch() { SearchTrigger_StopSearch(this); }

bool SearchTrigger_HandleMessage(SearchTrigger* t, NetMessage* m) {
  if (m && m->type == kSearchStartMessage) {
    EntityGuid actor = kEntityGuidNone;
    bool present = false;
    if (!TriggerMessage_ActorPayload(m, &actor, &present))
      return TriggerMessage_Drop(m, "Search trigger", "bad payload length");
    // The host may start a search for any actor, another machine only for an actor it owns. A
    // request without an actor is therefore dropped unless it is the host's, and then it starts
    // nothing.
    if (!TriggerMessage_FromHost(m) && !(present && TriggerMessage_FromOwnerOf(m, actor)))
      return TriggerMessage_Drop(m, "Search trigger", "the actor is not the sender's");
    if (EntityCore_IsRunning(t) && present) t->StartSearch(actor);
    return true;
  }
  if (m && m->type == kSearchStopMessage) {
    // A stop is checked against the searcher on record, not against anything in the message, so
    // one player's machine cannot end another player's search.
    if (!TriggerMessage_FromHost(m) && !TriggerMessage_FromOwnerOf(m, t->searcher))
      return TriggerMessage_Drop(m, "Search trigger", "not from the searcher's machine");
    if (EntityCore_IsRunning(t)) t->StopSearch();
    return true;
  }
  return InteractionTrigger_HandleMessage(t, m);
}

bool SearchTrigger_GetProperty(SearchTrigger* t, uint32_t h, VariantPtr* out, const VariantPtr* a) {
  if (h == kSearchPropNotSearched) {
    // The answer is inverted: true while nobody is searching.
    VariantPtr_SetBool(out, !t->searching);
    return true;
  }
  if (h == kSearchPropSearcher) {
    VariantPtr_SetInt(out, int32_t(t->searcher));
    return true;
  }
  // The qualified name calls the base version directly; a plain virtual call would come straight
  // back here and recurse without end.
  return t->VolumeTrigger::GetProperty(h, out, a);
}

void SearchTrigger::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kSearchTriggerVersion);
  // The base record sits between this class's version and its own fields, and Load must follow the
  // same order.
  InteractionTrigger::Save(writer);
  ChunkWriter_WriteF32(writer, searchTime);
  ChunkWriter_WriteU8(writer, givesPart);
  ChunkWriter_WriteU8(writer, needsPart);
}

void SearchTrigger::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  InteractionTrigger::Load(reader);
  ChunkReader_ReadF32(reader, &searchTime);
  // A version 0 record ends after the search time, so the two part flags keep their present
  // values.
  if (version >= 1) {
    ChunkReader_ReadU8(reader, &givesPart);
    ChunkReader_ReadU8(reader, &needsPart);
  }
}

void SearchTrigger::WriteState(ChunkWriter* writer) {
  // No version is written here, so SearchTriggerRuntime::ReadState has to match field for field:
  // the inherited state, then 4 + 1 + 1 bytes.
  InteractionTrigger::WriteState(writer);
  ChunkWriter_WriteF32(writer, searchTime);
  ChunkWriter_WriteU8(writer, givesPart);
  ChunkWriter_WriteU8(writer, needsPart);
}

void SearchTrigger_StartSearch(SearchTrigger* t, EntityGuid actor) {
  Character* c = CharacterRegistry_Find(actor);
  // The first actor to arrive keeps the place: a second start is ignored until the search ends. An
  // actor without a Character cannot start one.
  if (t->searching || !c) return;
  t->searching = 1;
  t->searcher = actor;
  c->searching = 1;
  TriggerMessage_Send(t->guid, kSearchStartMessage, &actor, true);
  EngineClass_FireEventLinks(t, kEventSearchStarted);
}

void SearchTrigger_StopSearch(SearchTrigger* t) {
  if (!t->searching) return;
  t->searching = 0;
  if (Character* c = CharacterRegistry_Find(t->searcher)) c->searching = 0;
  TriggerMessage_Send(t->guid, kSearchStopMessage, nullptr, true);
  EngineClass_FireEventLinks(t, kEventSearchStopped);
  // Cleared last, because the Character lookup above needs it and the searcher property still
  // names the actor while the links fire.
  t->searcher = kEntityGuidNone;
}

void SearchTrigger_OnTrigger(SearchTrigger* t) {
  // Firing needs a running search, so a trigger request that arrives after the search was stopped
  // does nothing.
  if ((t->flags & kVolumeTriggerTriggered) || !t->searching) return;
  InteractionTrigger_OnTrigger(t);
  if (Character* c = CharacterRegistry_Find(t->searcher)) {
    c->searching = 0;
    // An assignment, not an addition: a place that gives a part sets the flag, and one that gives
    // none clears it, which is how a carried part is used up when placed.
    c->carriesPart = t->givesPart;
  }
  // No stop message goes out on completion; the runtime objects clear their own search in their
  // OnTrigger.
  t->searching = 0;
  t->searcher = kEntityGuidNone;
}

void SearchTrigger_OnUntrigger(SearchTrigger* t) {
  if (!(t->flags & kVolumeTriggerTriggered)) return;
  InteractionTrigger_OnUntrigger(t);
  t->searching = 0;
  t->searcher = kEntityGuidNone;
}

// ---- the runtime object

SearchTriggerRuntime::SearchTriggerRuntime(EntityGuid id) : InteractionTriggerRuntime(id, kSearchTriggerClassId) {
  // The interaction step skips objects with another class id, so the per-frame search step reaches
  // this object through this registry instead.
  EntitySet_InsertRuntime(SearchTriggerRuntimeRegistry(), this);
}

SearchTriggerRuntime::~SearchTriggerRuntime() { EntitySet_RemoveRuntimeBoth(SearchTriggerRuntimeRegistry(), this); }

RuntimeObject* SearchTriggerRuntime_Create(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  auto* o = new (std::nothrow) SearchTriggerRuntime(message->target);
  if (!o) return nullptr;
  o->ownState = 1;
  o->inheritedState = 1;
  o->HandleMessage(message);
  return o;
}

bool SearchTriggerRuntime::ReadState(ChunkReader* reader) {
  if (!InteractionTriggerRuntime::ReadState(reader)) return false;
  // Six bytes are one float and two single bytes. Checking them together means a short state
  // leaves all three fields untouched.
  if (ChunkReader_BytesAvailable(reader) < 6) return false;
  ChunkReader_ReadF32(reader, &searchTime);
  ChunkReader_ReadU8(reader, &givesPart);
  ChunkReader_ReadU8(reader, &needsPart);
  return true;
}

bool SearchTriggerRuntime::HandleMessage(NetMessage* m) { return SearchTriggerRuntime_HandleMessage(this, m); }
void SearchTriggerRuntime::OnTrigger() { SearchTriggerRuntime_OnTrigger(this); }
void SearchTriggerRuntime::OnUntrigger() { SearchTriggerRuntime_OnUntrigger(this); }
void SearchTriggerRuntime::BeginSearch(EntityGuid actor, bool tellHost) {
  SearchTriggerRuntime_BeginSearch(this, actor, tellHost);
}
void SearchTriggerRuntime::EndSearch() { SearchTriggerRuntime_EndSearch(this); }

bool SearchTriggerRuntime_HandleMessage(SearchTriggerRuntime* o, NetMessage* m) {
  if (m && (m->type == kSearchStartMessage || m->type == kSearchStopMessage)) {
    if (!TriggerMessage_FromHost(m)) return TriggerMessage_Drop(m, "Search trigger runtime", "not from the host");
    if (!EntityCore_IsRunning(o)) return true;
    if (m->type == kSearchStopMessage) {
      o->EndSearch();
      return true;
    }
    EntityGuid actor = kEntityGuidNone;
    bool present = false;
    if (!TriggerMessage_ActorPayload(m, &actor, &present))
      return TriggerMessage_Drop(m, "Search trigger runtime", "bad payload length");
    // The host is the source of this start, so it is not told again; passing true would send the
    // request back to it.
    if (present) o->BeginSearch(actor, false);
    return true;
  }
  return InteractionTriggerRuntime_HandleMessage(o, m);
}

void SearchTriggerRuntime_BeginSearch(SearchTriggerRuntime* o, EntityGuid actor, bool tellHost) {
  // The searcher's machine begins before the host answers. When the host's start names the same
  // actor there is nothing left to do. When it names someone else, the host chose another
  // searcher: the bar is hidden and the new one recorded, after which the update here yields the
  // place.
  if (o->searching) {
    if (actor == o->searcher) return;
    SrHideBar();
    o->searcher = actor;
    return;
  }
  o->searching = 1;
  o->searcher = actor;
  if (tellHost) {
    Actor* a = InteractionTrigger_LocalActor();
    if (a) TriggerMessage_Send(o->guid, kSearchStartMessage, &a->guid, false);
  }
  HudSearch_Get()->HudSearch_Progress(true, 0.0f, o->needsPart != 0);
}

void SearchTriggerRuntime_EndSearch(SearchTriggerRuntime* o) {
  if (o->searching) {
    // Cleared before the message goes out, so when the host's own stop comes back this block is
    // skipped and no second stop is sent.
    o->searching = 0;
    if (SrIsLocal(o->searcher)) {
      SrHideBar();
      TriggerMessage_Send(o->guid, kSearchStopMessage, nullptr, false);
    }
  }
  o->elapsed = 0.0f;
  o->searcher = kEntityGuidNone;
}

bool SearchTriggerRuntime_Update(SearchTriggerRuntime* o, bool held) {
  Actor* a = InteractionTrigger_LocalActor();
  // Someone else is searching here, so the place is not taken and the service goes on to the next
  // one.
  if (o->searching && !SrIsLocal(o->searcher)) return false;
  if (!a || !InteractionTriggerRuntime_MayOffer(o)) return false;
  const bool allowed = !o->needsPart || a->carryingPart;
  if (held && allowed) {
    if (!o->searching && a->stance != 3) {
      // Completing would overwrite the carried part with this place's givesPart, so a player who
      // already carries one gets a warning and no search starts.
      if (!o->needsPart && a->carryingPart) {
        HudSearch_Get()->HudSearch_PlacePartWarning();
      } else {
        // Stance 1 must be left first. One frame asks for stance 0 and sets the waiting flag; a
        // later frame that finds another stance clears it and begins, provided the action is still
        // held.
        if (a->stance == 1) {
          Actor_SetStance(a, 0, false);
          o->waitingForStance = 1;
        } else {
          o->waitingForStance = 0;
        }
        if (!o->waitingForStance) SearchTriggerRuntime_BeginSearch(o, a->guid, true);
      }
    } else if (o->searching) {
      // Measured before this frame's time is added: 0.5 elapsed of 2.0 shows 0.25. A search time
      // of zero counts as full and avoids the division.
      const float progress = o->searchTime > 0.0f ? o->elapsed / o->searchTime : 1.0f;
      HudSearch_Get()->HudSearch_Progress(true, progress, o->needsPart != 0);
      o->elapsed += GameClock_Step();
      // This only raises the request. The search stays active until OnTrigger clears it, so the
      // place goes on being taken in the meantime.
      if (o->elapsed >= o->searchTime) o->requested = 1;
      if (a->stance == 3) SearchTriggerRuntime_EndSearch(o);
    }
  } else if (o->searching) {
    // Letting go, or no longer meeting the part requirement, resets the elapsed time; a new
    // attempt starts from zero.
    SearchTriggerRuntime_EndSearch(o);
  }
  // Tested again because the search may have begun or ended above. One that has just ended can
  // show its prompt in the same frame. Without a needed part no prompt is queued, yet the place
  // still counts as taken.
  if (o->searching) return true;
  if (allowed && a->stance != 3) InteractionTriggerRuntime_QueuePrompt(o, kSearchActionSearch);
  return true;
}

void SearchTriggerRuntime_OnTrigger(SearchTriggerRuntime* o) {
  if ((o->flags & kVolumeTriggerTriggered) || !o->searching) return;
  const EntityGuid searcher = o->searcher;
  InteractionTriggerRuntime_OnTrigger(o);
  o->searching = 0;
  o->elapsed = 0.0f;
  const bool local = SrIsLocal(searcher);
  HudSearch* hud = HudSearch_Get();
  if (local) {
    SrHideBar();
    hud->HudSearch_CarryingPart(o->givesPart != 0);
    // Inside the local branch so that the searcher's machine alone adds the statistic, not every
    // machine that sees the place fire.
    if (GameType_Current() == 2 && o->needsPart) GameMultiplayerStats_Get()->Stats_Add(kSearchPlacedPartStat, 1);
  }
  if (Actor* a = ActorRegistry_Find(searcher)) {
    a->interacting = 0;
    // The same assignment the entity makes on the Character, repeated for this machine's actor;
    // the update reads this flag to decide whether a search is allowed.
    a->carryingPart = o->givesPart;
  }
  // Called whoever the searcher was, with the second argument telling the HUD whether it was the
  // local player.
  hud->HudSearch_PartCollected(o->givesPart != 0, local);
  o->searcher = kEntityGuidNone;
}

void SearchTriggerRuntime_OnUntrigger(SearchTriggerRuntime* o) {
  // The local reset below sends nothing to the host, unlike SearchTriggerRuntime_EndSearch, which
  // reports a stop by the local searcher.
  InteractionTriggerRuntime_OnUntrigger(o);
  o->searching = 0;
  o->elapsed = 0.0f;
  o->searcher = kEntityGuidNone;
}
