/*
 * Runs the infantry squad's decisions on top of the base squad: who mans turrets, who relieves a
 * gunner, which contacts are still recent and which alert events the level hears. Update refreshes
 * the members, then looks for a tired gunner, a free turret, expired contacts and alert changes,
 * and ends in the base update. Those steps only record a wish in reliefGunner or pendingTurret and
 * raise the reassign flag; AssignOrders later turns the wishes into orders before the base assigns
 * the rest. Turret entries remember each turret's present and previous gunner, and a small table
 * holds one default squad per faction.
 */
#include "game/entities/ai_markup/infantry_squad.h"

#include <cstring>
#include <new>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "animation/services/turret_view.h"
#include "animation/services/vehicle_service.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_methods.h"
#include "game/entities/ai_markup/anchor_point.h"
#include "game/entities/ai_markup/squad_markup_trace.h"
#include "game/entities/base/game_entity.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "network/base/net_message.h"

namespace {

InfantrySquadEventHook g_eventHook = nullptr;

// The index of a faction here is also its slot in g_defaults, so the two arrays must keep the same
// size and order.
constexpr uint32_t kDefaultFactions[4] = {kFactionRussian, kFactionNeutral, kFactionAllied, kFactionGerman};
// These pointers do not own the squads; a squad clears its own slot when it is destroyed.
InfantrySquad* g_defaults[4] = {};

struct InfantryRegistry {
  EntitySet set;
  InfantryRegistry() { EntitySet_InitEntities(&set, 8); }
  ~InfantryRegistry() { EntitySet_Destroy(&set); }
};

int FactionSlot(uint32_t faction) {
  for (int i = 0; i < 4; ++i)
    if (kDefaultFactions[i] == faction) return i;
  return -1;
}

void Fire(InfantrySquad* s, uint16_t key) {
  if (g_eventHook) g_eventHook(s, key);
  else Entity_FireEventLinks(s, key);
}

float Now() { return FrameClock_Get().gameTotal; }

bool LiveCharacter(const Character* c) { return c && EntityCore_IsRunning(c) && c->health > 0.0f; }

// The order property is written only on request, so a mere change of target leaves it alone. One
// variant carries the values in turn and is released once at the end.
void SetMemberProperties(Character* c, const SquadMember* m, bool withOrder) {
  VariantPtr v{nullptr};
  if (withOrder) {
    VariantPtr_SetTaggedInt(&v, int32_t(m->order), kSquadOrderType);
    SquadMember_SetProperty(c, kSquadMemberPropOrder, &v);
  }
  VariantPtr_SetUInt32(&v, m->target);
  SquadMember_SetProperty(c, kSquadMemberPropTarget, &v);
  VariantPtr_SetVec3(&v, m->targetPosition.x, m->targetPosition.y, m->targetPosition.z);
  SquadMember_SetProperty(c, kSquadMemberPropTargetPosition, &v);
  VariantPtr_Release(&v);
}

// Where a member would aim at a threat: its own knowledge position when it
// saw the threat later than the squad's record did, else the record's.
Vec3 ThreatPointFor(Character* member, const SquadThreat* t) {
  AIActorBrain* b = member ? Squad_BrainOf(member) : nullptr;
  // The age is turned back into a time of sighting. At time 100 an age of 2 means 98, which beats
  // a squad record of 95, so the member's own position is used.
  if (b && b->targeting)
    if (const AIKnownTarget* k = AIKnowledge_FindTarget(b->targeting, t->threat, false))
      if (Now() - k->age > t->time) return k->knownPos;
  return t->position;
}

// The first threat record (in order) the turret can aim at, through the
// member's fresher knowledge when a member is given.
const SquadThreat* FirstAimable(InfantrySquad* s, uint32_t turret, Character* member = nullptr) {
  VehicleService* vehicles = VehicleService_Get();
  for (uint32_t i = 0; i < s->threatCount; ++i)
    if (vehicles->Turret_EntityCanAimAt(turret, ThreatPointFor(member, s->threats[i]))) return s->threats[i];
  return nullptr;
}

// Whether another live soldier has already been sent to relieve the gunner.
bool ReliefUnderway(uint32_t gunner) {
  EntitySetBucketWalk walk(CharacterRegistry(), true);
  while (void* item = walk.Next()) {
    Character* c = static_cast<Character*>(static_cast<Entity*>(item));
    // The gunner himself, dead soldiers and players are passed over, so a relief who dies on the
    // way no longer blocks a new one.
    if (c->guid == gunner || !LiveCharacter(c) || Character_IsPlayer(c)) continue;
    if (AIActorBrain* b = Squad_BrainOf(c))
      if (b->reliefTarget == gunner) return true;
  }
  return false;
}

// Whether a live AI soldier already has the turret as its turret to man.
bool TurretClaimed(uint32_t turret) {
  EntitySetBucketWalk walk(CharacterRegistry(), true);
  while (void* item = walk.Next()) {
    Character* c = static_cast<Character*>(static_cast<Entity*>(item));
    if (!LiveCharacter(c) || Character_IsPlayer(c)) continue;
    if (AIActorBrain* b = Squad_BrainOf(c))
      if (b->turretId == turret) return true;
  }
  return false;
}

// A missing property, or one that is not a bool, counts as not set.
bool SharedFlagSet(Character* c) {
  VariantPtr v{nullptr};
  bool set = false;
  if (SquadMember_GetProperty(c, kSquadMemberPropShared, &v))
    if (const VariantBool* b = Variant_Cast<VariantBool>(v.value)) set = b->payload != 0;
  VariantPtr_Release(&v);
  return set;
}

// Entries go back to their pool instead of being deleted. Clearing the list makes a second call
// harmless, which matters because both the destroy notice and the destructor come here.
void FreeEntries(InfantrySquad* s) {
  for (SquadTurretEntry* e : s->turretEntries) SquadPool_Give(s->GetTurretEntryPool(), e);
  s->turretEntries.clear();
}

void ReleaseDefaultSlot(InfantrySquad* s) {
  for (InfantrySquad*& slot : g_defaults)
    if (slot == s) slot = nullptr;
}

}  // namespace

EntitySet* InfantrySquadRegistry() {
  static InfantryRegistry registry;
  return &registry.set;
}

void InfantrySquadEventHook_Install(InfantrySquadEventHook hook) { g_eventHook = hook; }

InfantrySquad::InfantrySquad(EntityGuid id) : Squad(id) {
  turretEntries.reserve(kInfantryTurretEntries);
  inInfantryRegistry = EntityRegistry_Add(InfantrySquadRegistry(), this);
}

InfantrySquad::~InfantrySquad() {
  // The default slot must be emptied here, or InfantrySquad_DefaultForFaction would hand out a
  // dangling pointer.
  ReleaseDefaultSlot(this);
  recentContacts.clear();
  if (inInfantryRegistry) EntityRegistry_Remove(InfantrySquadRegistry(), this);
  FreeEntries(this);
  Squad_RemoveAllMembers(this);
  Squad_RemoveAllThreats(this);
}

Entity* InfantrySquad_Create(EntityGuid guid) { return new (std::nothrow) InfantrySquad(guid); }

InfantrySquad* InfantrySquad_Find(uint32_t guid) {
  return static_cast<InfantrySquad*>(EntitySet_FindEntityByGuid(InfantrySquadRegistry(), guid));
}

InfantrySquad* InfantrySquad_DefaultForFaction(uint32_t faction) {
  const int slot = FactionSlot(faction);
  return slot < 0 ? nullptr : g_defaults[slot];
}

void InfantrySquad_ClearDefaults() {
  for (InfantrySquad*& slot : g_defaults) slot = nullptr;
}

void InfantrySquad::OnDestroyNotice() {
  FreeEntries(this);
  Squad::OnDestroyNotice();
}

void InfantrySquad::ApplyBlueprint(const AttribSet* blueprint) {
  Squad::ApplyBlueprint(blueprint);
  // Without a difficulty blueprint the present lifetime stays; with one that lacks the key it
  // becomes 20.
  if (const AttribSet* ai = GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint())
    contactLifetime = AttribSet_GetFloat(ai, kInfantryContactLifetimeKey, 20.0f);
}

void InfantrySquad::AddRecentContact(uint32_t entityGuid) {
  // A repeated report does not renew the time. New contacts therefore always go to the end with
  // the latest time, and the list stays sorted for the expiry.
  for (const RecentContact& c : recentContacts)
    if (c.entity == entityGuid) return;
  recentContacts.push_back(RecentContact{entityGuid, Now()});
}

void InfantrySquad_ExpireRecentContacts(InfantrySquad* s) {
  // Counting stops at the first contact that is still fresh, which relies on oldest-first order.
  // At time 100 with a lifetime of 20, a contact from 79 goes and one from 80 stays.
  size_t drop = 0;
  while (drop < s->recentContacts.size() && Now() - s->contactLifetime > s->recentContacts[drop].time) ++drop;
  if (drop) s->recentContacts.erase(s->recentContacts.begin(), s->recentContacts.begin() + long(drop));
}

SquadTurretEntry* InfantrySquad_FindTurretEntry(InfantrySquad* s, uint32_t turret) {
  for (SquadTurretEntry* e : s->turretEntries)
    if (e->turret == turret) return e;
  return nullptr;
}

// Duplicates are not checked, so callers look with InfantrySquad_FindTurretEntry first. Null comes
// back when the turret has no view or the pool gives no block.
SquadTurretEntry* InfantrySquad_AddTurretEntry(InfantrySquad* s, uint32_t turret) {
  TurretView view;
  if (!VehicleService_Get()->Turret_View(turret, &view)) return nullptr;
  void* block = SquadPool_Take(s->GetTurretEntryPool());
  if (!block) return nullptr;
  // The pool hands out raw memory; the placement new gives the fields their empty defaults.
  SquadTurretEntry* e = new (block) SquadTurretEntry();
  e->turret = turret;
  s->turretEntries.push_back(e);
  return e;
}

// Works in three passes: entries whose gunner is gone are freed, seated gunners get their targets
// checked, and then a turret to man is chosen. The first two run even when the squad's share
// switches the choice off.
void InfantrySquad_UpdateTurrets(InfantrySquad* s) {
  VehicleService* vehicles = VehicleService_Get();
  // Entries: a gunner that died or left his turret frees it.
  for (SquadTurretEntry* e : s->turretEntries) {
    if (e->gunner == kEntityGuidNone) continue;
    Character* c = CharacterRegistry_Find(e->gunner);
    if (!LiveCharacter(c)) {
      // AssignOrders reads previousGunner so that the man who just gave up a turret is not picked
      // for it again.
      e->previousGunner = e->gunner;
      e->gunner = kEntityGuidNone;
      e->releaseTime = Now();
    } else if (c->turretId != e->turret) {
      e->previousGunner = e->gunner;
      e->gunner = kEntityGuidNone;
      e->releaseTime = 0.0f;
    }
  }
  // Gunners keep a target their turret can aim at.
  for (uint32_t i = 0; i < s->memberCount; ++i) {
    SquadMember* m = s->members[i];
    Character* c = m->character;
    if (m->order != kSquadTurret || !c || c->turretId == kEntityGuidNone) continue;
    TurretView view;
    // The turret no longer exists, so the member returns to the unassigned pool and his character
    // is told the new order as well.
    if (!vehicles->Turret_View(c->turretId, &view)) {
      m->order = kSquadUnassigned;
      m->target = kEntityGuidNone;
      m->targetPosition = Vec3{0, 0, 0};
      SetMemberProperties(c, m, true);
      continue;
    }
    // A target goes when the squad has lost its threat record or the turret cannot aim at it. The
    // next block can then choose a new one in the same pass.
    if (m->target != kEntityGuidNone) {
      const SquadThreat* t = Squad_FindThreat(s, m->target);
      if (!t || !vehicles->Turret_EntityCanAimAt(c->turretId, ThreatPointFor(c, t))) {
        m->target = kEntityGuidNone;
        m->targetPosition = Vec3{0, 0, 0};
        SetMemberProperties(c, m, false);
      }
    }
    if (m->target == kEntityGuidNone) {
      if (const SquadThreat* t = FirstAimable(s, c->turretId, c)) {
        m->target = t->threat;
        m->targetPosition = t->position;
        SetMemberProperties(c, m, false);
      }
    }
  }
  // Choosing a turret.
  const float share = s->useAlternateSet ? s->alternateTurretShare : s->turretShare;
  // The negated test also stops on a NaN share. A share of 0.05 means that no turret is chosen.
  if (!(share >= 0.1f)) return;
  // A designated turret comes before the scan: once it is pending the function returns, so no
  // nearer turret can replace it. It becomes pending here only if it has an entry without a
  // gunner; otherwise the scan below runs.
  if (s->designatedTurret != kEntityGuidNone) {
    if (s->designatedTurret == s->pendingTurret) {
      s->flags |= kSquadFlagReassign;
      return;
    }
    SquadTurretEntry* e = InfantrySquad_FindTurretEntry(s, s->designatedTurret);
    if (e && e->gunner == kEntityGuidNone) s->pendingTurret = s->designatedTurret;
    if (s->designatedTurret == s->pendingTurret) {
      s->flags |= kSquadFlagReassign;
      return;
    }
  }
  uint32_t winner = kEntityGuidNone;
  float best = 0.0f;
  uint32_t ids[kInfantryTurretScan];
  const uint32_t count = vehicles->Turret_LiveIds(ids, kInfantryTurretScan);
  for (uint32_t k = 0; k < count && k < kInfantryTurretScan; ++k) {
    const uint32_t id = ids[k];
    TurretView view;
    if (!vehicles->Turret_View(id, &view) || !view.running || view.health <= 0.0f || view.user != 999) continue;
    // No member is chosen yet, so the aim is tested against the squad's own threat positions.
    if (!FirstAimable(s, id)) continue;
    SquadTurretEntry* e = InfantrySquad_FindTurretEntry(s, id);
    // The reuse time only counts for a turret this squad already has an entry for; a turret
    // without one is free at once.
    const bool free = !e || (e->gunner == kEntityGuidNone && Now() >= view.reuseTime);
    if (!free || TurretClaimed(id)) continue;
    const float d = Vec3_DistanceSq(view.position, s->centroid);
    // The empty winner is tested first because best starts at 0, which no distance could beat. On
    // a tie the earlier turret stays.
    if (winner == kEntityGuidNone || d < best) {
      winner = id;
      best = d;
    }
  }
  if (winner != kEntityGuidNone) {
    s->pendingTurret = winner;
    s->flags |= kSquadFlagReassign;
  }
}

// Each alert event fires once and is armed again by the opposite state: calm resets the other
// three, and any of those resets calm. The last three checks are independent, so one suspicious
// and one alerted member fire 10012 and then 10011 in the same call.
void InfantrySquad_UpdateAlertEvents(InfantrySquad* s) {
  uint32_t shared = 0, calm = 0, suspicious = 0, alerted = 0;
  for (uint32_t i = 0; i < s->memberCount; ++i) {
    Character* c = CharacterRegistry_Find(s->members[i]->member);
    AIActorBrain* b = c ? Squad_BrainOf(c) : nullptr;
    if (!b) continue;
    // A member with the shared flag is left out of the alert counts, whatever his level.
    if (SharedFlagSet(c)) {
      ++shared;
      continue;
    }
    if (b->alertLevel == 0) ++calm;
    else if (b->alertLevel == 1) ++suspicious;
    else if (b->alertLevel == 3) ++alerted;
  }
  // Calm needs every member, so with four members, three calm and one shared, nothing fires here.
  // A member without a brain or at level 2 blocks it too, while an empty squad passes as 0 == 0.
  // Since calmFired starts at 1, a new squad does not announce calm.
  if (calm == s->memberCount && !s->calmFired) {
    s->calmFired = 1;
    Fire(s, kEventSquadCalm);
    s->suspiciousFired = s->sharedFlagFired = s->alertedFired = 0;
  }
  if (suspicious > 0 && !s->suspiciousFired) {
    s->suspiciousFired = 1;
    Fire(s, kEventSquadSuspicious);
    s->calmFired = 0;
  }
  if (shared > 0 && !s->sharedFlagFired) {
    s->sharedFlagFired = 1;
    Fire(s, kEventSquadShared);
    s->calmFired = 0;
  }
  if (alerted > 0 && !s->alertedFired) {
    s->alertedFired = 1;
    Fire(s, kEventSquadAlerted);
    s->calmFired = 0;
  }
}

void InfantrySquad_FindReliefCandidate(InfantrySquad* s) {
  for (uint32_t i = 0; i < s->memberCount; ++i) {
    const uint32_t id = s->members[i]->member;
    Character* c = CharacterRegistry_Find(id);
    // ReliefUnderway keeps a gunner from being proposed again while his replacement is still on
    // the way.
    if (!c || !EntityCore_IsRunning(c) || !Character_SeeksGunnerRelief(c) || ReliefUnderway(id)) continue;
    s->reliefGunner = id;
    s->flags |= kSquadFlagReassign;
    return;
  }
}

// Picks the member closest to the gunner and hands him the gunner's guid through his brain. It
// must run before the other orders, so that the pick already counts as a turret man when they are
// given.
void InfantrySquad_RelieveGunner(InfantrySquad* s) {
  if (s->reliefGunner == kEntityGuidNone) return;
  Character* gunner = CharacterRegistry_Find(s->reliefGunner);
  if (!gunner || !(gunner->health > 0.0f)) return;
  SquadMember* pick = nullptr;
  AIActorBrain* pickBrain = nullptr;
  float best = 0.0f;
  const Vec3 at = gunner->GetWorldPosition();
  // The size test sits in the loop condition, so a squad of two skips the search, leaves pick null
  // and falls through to dropping the wish.
  for (uint32_t i = 0; s->memberCount >= 3 && i < s->memberCount; ++i) {
    SquadMember* m = s->members[i];
    Character* c = CharacterRegistry_Find(m->member);
    // Men already on turret duty, players and excluded characters are never sent, nor are those
    // below who are relieving someone else or are grouped under a close order.
    if (m->order == kSquadTurret || !c || c == gunner || Character_IsPlayer(c) || c->squadExcluded) continue;
    AIActorBrain* b = Squad_BrainOf(c);
    if (!b || b->reliefTarget != kEntityGuidNone || (m->order == kSquadClose && Squad_MemberGrouped(c))) continue;
    const float d = Vec3_DistanceSq(c->GetWorldPosition(), at);
    if (!pick || d < best) {
      pick = m;
      pickBrain = b;
      best = d;
    }
  }
  if (pick) {
    // ReliefUnderway searches for this value, so it is what marks the gunner as taken care of.
    pickBrain->reliefTarget = s->reliefGunner;
    s->reliefGunner = kEntityGuidNone;
    pick->order = kSquadTurret;
    pick->target = kEntityGuidNone;
    pick->targetPosition = Vec3{0, 0, 0};
    return;
  }
  // Nobody can take over: the gunner's wish is dropped, and a spawned gunner
  // counts as gone for its spawners, another fires its key-3 event links.
  gunner->modeFlags &= ~kCharModeWantsRelief;
  if (SpawnerService_Get()->InSpawnedSet(gunner->guid)) {
    SpawnPoints_NotifyObjectRemoved(gunner->guid, true);
    SpawnControllers_NotifyObjectRemoved(gunner->guid, true);
  } else {
    Character_FireDeathEventOnce(gunner);
  }
  s->reliefGunner = kEntityGuidNone;
}

void InfantrySquad::Update() {
  // Only the machine that decides for the squad goes on; elsewhere nothing below runs.
  if (!Squad_DecidesHere()) return;
  // The members are refreshed first because every step below walks them. The base update comes
  // last, when any reassign flag raised by these steps is already set.
  RefreshMembers();
  InfantrySquad_FindReliefCandidate(this);
  InfantrySquad_UpdateTurrets(this);
  InfantrySquad_ExpireRecentContacts(this);
  InfantrySquad_UpdateAlertEvents(this);
  Squad::Update();
}

void InfantrySquad::AssignOrders() {
  InfantrySquad_RelieveGunner(this);
  VehicleService* vehicles = VehicleService_Get();
  TurretView view;
  // The turret may have been taken or lost since it was chosen, so it is looked up again and must
  // have no user.
  if (pendingTurret != kEntityGuidNone && vehicles->Turret_View(pendingTurret, &view) && view.user == kEntityGuidNone) {
    SquadTurretEntry* entry = InfantrySquad_FindTurretEntry(this, pendingTurret);
    SquadMember* pick = nullptr;
    float best = 0.0f;
    for (uint32_t i = 0; i < memberCount; ++i) {
      SquadMember* m = members[i];
      Character* c = CharacterRegistry_Find(m->member);
      // Only members who are engaging or have no order can be drawn off to a turret.
      if ((m->order != kSquadEngage && m->order != kSquadUnassigned) || !c || Character_IsPlayer(c) || c->squadExcluded ||
          Squad_MemberGrouped(c))
        continue;
      AIActorBrain* b = Squad_BrainOf(c);
      // Someone already bound for a turret is skipped, and so is this turret's last gunner.
      if (!b || b->turretId != kEntityGuidNone || (entry && entry->previousGunner == m->member)) continue;
      // A member held to an anchor point mans only turrets inside it.
      if (AnchorPoint* anchor = AnchorPoint_Find(c->anchorId))
        if (!AnchorPoint_ContainsPoint(anchor, view.position)) continue;
      const float d = Vec3_DistanceSq(c->GetWorldPosition(), view.position);
      if (!pick || d < best) {
        pick = m;
        best = d;
      }
    }
    Character* pickCharacter = pick ? CharacterRegistry_Find(pick->member) : nullptr;
    AIActorBrain* brain = pickCharacter ? Squad_BrainOf(pickCharacter) : nullptr;
    const SquadThreat* aimable = brain ? FirstAimable(this, pendingTurret, pickCharacter) : nullptr;
    // An ordinary turret is manned only if the chosen man can aim at a threat from it; a
    // designated one is manned even without a target.
    if (brain && (aimable || pendingTurret == designatedTurret)) {
      brain->turretId = pendingTurret;
      brain->turretRequested = pendingTurret == designatedTurret ? 1 : 0;
      brain->turretLeaving = 0;
      // If no entry can be made the man is still sent, but the squad then keeps no gunner record
      // for that turret.
      if (!entry) entry = InfantrySquad_AddTurretEntry(this, pendingTurret);
      if (entry) {
        entry->previousGunner = entry->gunner;
        entry->gunner = pick->member;
      }
      // Cleared only once somebody has been sent; otherwise the turret stays pending for a later
      // round of orders.
      pendingTurret = kEntityGuidNone;
      pick->order = kSquadTurret;
      pick->target = aimable ? aimable->threat : kEntityGuidNone;
      pick->targetPosition = aimable ? aimable->position : Vec3{0, 0, 0};
    }
  }
  // The base runs after the turret choice, so it finds the gunner's order and target already
  // filled in.
  Squad::AssignOrders();
  if (!ordersTraced && SquadsAndAnchors_Tracing()) {
    ordersTraced = true;
    for (uint32_t i = 0; i < memberCount; ++i)
      Console_PrintfNarrow("Corvane.TraceSquads: squad %u first orders: member %u order %u target %u", guid,
                           members[i]->member, members[i]->order, members[i]->target);
  }
}

bool InfantrySquad::HandleMessage(NetMessage* m) {
  if (!m) return false;
  // A refused turret message still returns true: it counts as handled and does not reach the base
  // handler.
  if ((m->type == kMsgSquadManTurret || m->type == kMsgSquadLeaveTurret) && !Squad_AcceptMessage(this, m)) return true;
  if (m->type == kMsgSquadManTurret) {
    uint32_t turret = kEntityGuidNone;
    std::memcpy(&turret, m->payload, 4);
    TurretView view;
    if (VehicleService_Get()->Turret_View(turret, &view) && view.running) {
      flags |= kSquadFlagReassign;
      // With both fields equal, InfantrySquad_UpdateTurrets keeps this turret and skips its scan.
      designatedTurret = pendingTurret = turret;
    }
    return true;
  }
  if (m->type == kMsgSquadLeaveTurret) {
    SquadTurretEntry* e = designatedTurret != 999 ? InfantrySquad_FindTurretEntry(this, designatedTurret) : nullptr;
    if (e && e->gunner != kEntityGuidNone) {
      // The gunner gets a copy addressed to him, and the original stays unchanged. If no copy can
      // be made, the entry is freed all the same.
      if (NetMessage* copy = NetMessage_Clone(m)) {
        copy->target = e->gunner;
        copy->destination = e->gunner;
        copy->flags |= 2u;
        NetMessage_Route(copy, true, true);
      }
      e->previousGunner = e->gunner;
      e->gunner = kEntityGuidNone;
    }
    // A turret still waiting for a man is withdrawn too, so the next orders send nobody to it.
    if (designatedTurret == pendingTurret) pendingTurret = kEntityGuidNone;
    return true;
  }
  return Squad::HandleMessage(m);
}

void InfantrySquad::Save(ChunkWriter* w) {
  // The version comes first because Load decides from it which trailing fields exist. New fields
  // belong at the end, with a higher version.
  ChunkWriter_WriteU32(w, kInfantrySquadVersion);
  Squad::Save(w);
  ChunkWriter_WriteF32(w, turretShare);
  ChunkWriter_WriteF32(w, alternateTurretShare);
  ChunkWriter_WriteU8(w, calmFired);
  ChunkWriter_WriteU8(w, suspiciousFired);
  ChunkWriter_WriteU8(w, sharedFlagFired);
  ChunkWriter_WriteU8(w, alertedFired);
}

void InfantrySquad::Load(ChunkReader* r) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) return;
  // A newer record is refused before the base reads anything, so the squad keeps its present
  // state.
  if (version > kInfantrySquadVersion) {
    Console_PrintfNarrow("Infantry squad %u: record version %u is newer than %u; not loaded", guid, version,
                         kInfantrySquadVersion);
    return;
  }
  Squad::Load(r);
  // Version 2 added the first share and version 3 the second; an absent one counts as 1.0. A
  // version 2 record thus sets turretShare from the data and the alternate to 1.0. Reading into
  // locals means that a short record changes neither.
  float shares[2] = {1.0f, 1.0f};
  if (version >= 2 && !ChunkReader_ReadChecked(r, &shares[0], 4)) return;
  if (version >= 3 && !ChunkReader_ReadChecked(r, &shares[1], 4)) return;
  turretShare = shares[0];
  alternateTurretShare = shares[1];
  if (flags & kSquadFlagFactionDefault) {
    const int slot = FactionSlot(faction);
    // The first squad loaded for a faction keeps the slot; later ones with the same flag do not
    // replace it.
    if (slot >= 0 && !g_defaults[slot]) g_defaults[slot] = this;
  }
  if (version >= 4) {
    uint8_t events[4];
    // All four flags are read before any is stored, so a short record leaves them as they were.
    // What was loaded above, the default slot included, stays in force.
    if (!ChunkReader_ReadChecked(r, events, 4)) {
      Console_PrintfNarrow("Infantry squad %u: record cut short", guid);
      return;
    }
    calmFired = events[0];
    suspiciousFired = events[1];
    sharedFlagFired = events[2];
    alertedFired = events[3];
  }
}
