/*
 * Runs a squad: who belongs to it, which threats it knows, and when its orders must be worked out
 * again. Members and threats are pooled records held through two growing pointer arrays, and they
 * refer to characters and targets by guid, so each use looks the guid up again and copes with one
 * that is gone. Changes do not give orders themselves; they raise kSquadFlagReassign, and Update
 * calls AssignOrders once for all of them. OnDestroyNotice must empty both arrays before the
 * destructor frees them.
 */
#include "game/entities/ai_markup/squad_entity.h"

#include <new>

#include "ai/actors/brains/ai_actor_brain.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity.h"
#include "network/base/net_game.h"

namespace {

// Grows an array of record pointers by 8 when it is full; false without memory.
template <class T>
bool SquadGrow(T*** items, uint32_t* capacity, uint32_t count) {
  // With count 8 and capacity 8 a new array of 16 is made. Only the pointers move, so pointers to
  // the records themselves stay valid. If the allocation fails, the old array and its capacity are
  // left as they were.
  if (count < *capacity) return true;
  T** grown = static_cast<T**>(Heap_AllocArray(sizeof(T*), uint64_t(*capacity) + 8));
  if (!grown) return false;
  for (uint32_t i = 0; i < count; ++i) grown[i] = (*items)[i];
  Heap_Free(*items);
  *items = grown;
  *capacity += 8;
  return true;
}

bool SquadMemberLiving(Character* c) {
  return c && EntityCore_IsRunning(c) && c->health > 0.0f;
}

}  // namespace

Squad::Squad(EntityGuid id) : Entity(kSquadClassId, id) {
  members = static_cast<SquadMember**>(Heap_AllocArray(sizeof(SquadMember*), 8));
  // A failed allocation leaves capacity 0, so the first add tries again through SquadGrow.
  memberCapacity = members ? 8 : 0;
  threats = static_cast<SquadThreat**>(Heap_AllocArray(sizeof(SquadThreat*), 8));
  threatCapacity = threats ? 8 : 0;
  // Starts the five-second wait in Update from the squad's creation.
  lastAssignTime = FrameClock_Get().gameTotal;
  registered = EntityRegistry_Add(SquadRegistry(), this);
}

// The records went back to their pools in the pre-destruction step; the
// destructor leaves the registry and frees the arrays.
Squad::~Squad() {
  if (registered) EntityRegistry_Remove(SquadRegistry(), this);
  Heap_Free(members);
  Heap_Free(threats);
}

bool Squad_Grow(Squad* s, bool forMembers) {
  return forMembers ? SquadGrow(&s->members, &s->memberCapacity, s->memberCount)
                    : SquadGrow(&s->threats, &s->threatCapacity, s->threatCount);
}

Squad* Squad_Find(uint32_t guid) {
  Entity* e = SquadRegistry_Find(guid);
  // The class is checked before the cast, so a guid of another kind of entity gives null.
  return e && e->IsA(kSquadClassId) ? static_cast<Squad*>(e) : nullptr;
}

AIActorBrain* Squad_BrainOf(Character* c) {
  // A Character's behaviour is always the actor brain the AI made for it.
  return c && c->behaviour ? static_cast<AIActorBrain*>(c->behaviour) : nullptr;
}

SquadMember* Squad::AllocateMember() {
  SquadPool* pool = GetMemberPool();
  void* block = pool ? SquadPool_Take(pool) : nullptr;
  return block ? new (block) SquadMember() : nullptr;
}

SquadThreat* Squad::AllocateThreat() {
  SquadPool* pool = GetThreatPool();
  void* block = pool ? SquadPool_Take(pool) : nullptr;
  if (!block) return nullptr;
  // The record is built in place in the pool's block. FreeThreat therefore calls the destructor by
  // hand and gives the block back instead of deleting it.
  SquadThreat* t = new (block) SquadThreat();
  t->squad = this;
  return t;
}

void Squad::FreeMember(SquadMember* m) {
  if (!m) return;
  m->~SquadMember();
  SquadPool_Give(GetMemberPool(), m);
}

void Squad::FreeThreat(SquadThreat* t) {
  if (!t) return;
  t->~SquadThreat();
  SquadPool_Give(GetThreatPool(), t);
}

SquadMember* Squad_FindMember(Squad* s, uint32_t guid) {
  for (uint32_t i = 0; i < s->memberCount; ++i)
    if (s->members[i]->member == guid) return s->members[i];
  return nullptr;
}

bool Squad_IsMember(Squad* s, uint32_t guid) { return Squad_FindMember(s, guid) != nullptr; }

SquadThreat* Squad_FindThreat(Squad* s, uint32_t guid) {
  for (uint32_t i = 0; i < s->threatCount; ++i)
    if (s->threats[i]->threat == guid) return s->threats[i];
  return nullptr;
}

bool Squad_NeverForgets(const Squad* s) {
  // useAlternateSet chooses which of the two flag bits counts; the other one is ignored.
  return (s->flags & (s->useAlternateSet ? kSquadFlagNeverForgetAlt : kSquadFlagNeverForget)) != 0;
}

// A guid that is already a member changes nothing, so each member has one record. Room is made and
// the character looked up before a record is taken, so failing there leaves no record to give
// back.
void Squad::AddMember(uint32_t guid) {
  if (Squad_IsMember(this, guid)) return;
  if (!SquadGrow(&members, &memberCapacity, memberCount)) return;
  Character* c = CharacterRegistry_Find(guid);
  if (!c) return;
  SquadMember* m = AllocateMember();
  if (!m) return;
  m->member = guid;
  members[memberCount++] = m;
  flags |= kSquadFlagReassign;
  // The parameter hides the squad's own guid, hence this->guid.
  c->squadId = this->guid;
}

void Squad::RemoveMember(uint32_t guid) {
  if (!Squad_IsMember(this, guid)) return;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < memberCount; ++i) {
    SquadMember* m = members[i];
    if (m->member != guid) {
      // Closes the gap in place while keeping the order of the others. Records of members 5, 6 and
      // 7 become 5 and 7 when 6 leaves.
      members[kept++] = m;
      continue;
    }
    if (m->target != kEntityGuidNone) flags |= kSquadFlagReassign;
    FreeMember(m);
  }
  memberCount = kept;
  if (memberCount == 0) flags &= ~kSquadFlagAlerted;
  Character* c = CharacterRegistry_Find(guid);
  // A dead character keeps its squadId; only a living one is released from the squad.
  if (c && c->health > 0.0f) c->squadId = kEntityGuidNone;
}

bool Squad::IsSameFaction(uint32_t guid) {
  Character* c = CharacterRegistry_Find(guid);
  return c && c->GetFaction() == faction;
}

void Squad_RemoveAllMembers(Squad* s) {
  for (uint32_t i = 0; i < s->memberCount; ++i) {
    if (s->members[i]->target != kEntityGuidNone) s->flags |= kSquadFlagReassign;
    s->FreeMember(s->members[i]);
  }
  s->memberCount = 0;
  s->flags &= ~kSquadFlagAlerted;
}

void Squad_RemoveThreatAt(Squad* s, uint32_t index) {
  if (index >= s->threatCount) return;
  SquadThreat* t = s->threats[index];
  // Whoever was aiming at this threat needs a new target, so a reassignment is requested. The loop
  // reads t->threat, which is why the record is freed last.
  for (uint32_t i = 0; i < s->memberCount; ++i)
    if (s->members[i]->target == t->threat) s->flags |= kSquadFlagReassign;
  for (uint32_t i = index + 1; i < s->threatCount; ++i) s->threats[i - 1] = s->threats[i];
  --s->threatCount;
  s->FreeThreat(t);
}

void Squad_RemoveAllThreats(Squad* s) {
  while (s->threatCount) Squad_RemoveThreatAt(s, s->threatCount - 1);
}

void Squad_ForgetThreat(Squad* s, uint32_t guid) {
  // Runs backwards, because a removal shifts the later records down and a forward loop would skip
  // the next one.
  for (uint32_t i = s->threatCount; i-- > 0;)
    if (s->threats[i]->threat == guid) Squad_RemoveThreatAt(s, i);
}

void Squad::OnDestroyNotice() {
  Squad_RemoveAllMembers(this);
  Squad_RemoveAllThreats(this);
  Entity::OnDestroyNotice();
}

void Squad::InitialiseState() {
  EntityCore_SetActive(this, (ownState & 1) != 0);
  // A squad starts out grouped; kSquadPropTogether can change this later.
  flags |= kSquadFlagGrouped;
}

void Squad::RefreshMembers() {
  const uint32_t frame = FrameClock_Get().frameCounter;
  // However often it is called, the members are updated at most once per frame.
  if (frame == lastRefreshFrame) return;
  lastRefreshFrame = frame;
  for (uint32_t i = 0; i < memberCount; ++i) SquadMember_Update(members[i]);
}

void Squad_UpdateCentroid(Squad* s) {
  Vec3 sum{0, 0, 0};
  uint32_t n = 0;
  for (uint32_t i = 0; i < s->memberCount; ++i) {
    Character* c = CharacterRegistry_Find(s->members[i]->member);
    if (!c) continue;
    const Vec3 p = c->GetWorldPosition();
    sum = Vec3{sum.x + p.x, sum.y + p.y, sum.z + p.z};
    ++n;
  }
  // Averages the characters that were found, the dead included. One character's position is
  // already the mean, and with none the centroid is the origin, so there is no division by zero.
  if (n > 1) sum = Vec3{sum.x / float(n), sum.y / float(n), sum.z / float(n)};
  s->centroid = sum;
}

uint32_t Squad_CountLivingMembers(Squad* s) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < s->memberCount; ++i)
    if (SquadMemberLiving(CharacterRegistry_Find(s->members[i]->member))) ++n;
  return n;
}

// A known target is merged into its record, so each threat appears once. A new one is filled by
// the merge before it joins the array, and only a new one asks for reassignment.
void Squad_ReportThreat(Squad* s, const SquadReport& report, uint32_t reporterGuid) {
  if (SquadThreat* t = Squad_FindThreat(s, report.target)) {
    SquadThreat_Merge(t, report, reporterGuid);
  } else if (SquadGrow(&s->threats, &s->threatCapacity, s->threatCount)) {
    if (SquadThreat* fresh = s->AllocateThreat()) {
      fresh->threat = report.target;
      SquadThreat_Merge(fresh, report, reporterGuid);
      s->threats[s->threatCount++] = fresh;
      s->flags |= kSquadFlagReassign;
    }
  }
  // The alert fires once and not again while the flag is set. It needs at least two members, and
  // losing the last member clears the flag, which allows another alert.
  if (!(s->flags & kSquadFlagAlerted) && s->memberCount > 1) {
    s->flags |= kSquadFlagAlerted;
    Entity_FireEventLinks(s, kSquadAlertEvent);
  }
}

void Squad_UpdateThreats(Squad* s) {
  for (uint32_t i = 0; i < s->threatCount; ++i) SquadThreat_Update(s->threats[i]);
  // Expired records are removed in a second pass, so the first can update every threat without the
  // array shifting under it.
  for (uint32_t i = s->threatCount; i-- > 0;)
    if (s->threats[i]->expired) Squad_RemoveThreatAt(s, i);
}

bool Squad_DecidesHere() { return !NetGame_IsNetworked() || NetGame_IsAuthority(); }

// Runs only where Squad_DecidesHere is true: without a network, or on its authority. Members and
// threats are brought up to date before AssignOrders uses them.
void Squad::Update() {
  if (!Squad_DecidesHere()) return;
  RefreshMembers();
  Squad_UpdateCentroid(this);
  if (!(flags & kSquadFlagHadLiving) && Squad_CountLivingMembers(this)) flags |= kSquadFlagHadLiving;
  Squad_UpdateThreats(this);
  countdown -= FrameClock_Get().gameDelta;
  if (countdown < 0.0f) countdown = 0.0f;
  if (!(flags & kSquadFlagReassign)) {
    for (uint32_t i = 0; i < memberCount; ++i)
      if (members[i]->memberFlags & kSquadMemberWantsRole) flags |= kSquadFlagReassign;
    // Orders are renewed at the latest once more than five seconds have passed since
    // lastAssignTime, even if nothing asked for it. With a last time of 10, a total of 15 is not
    // enough and 15.1 is.
    if (FrameClock_Get().gameTotal > lastAssignTime + 5.0f) flags |= kSquadFlagReassign;
  }
  if (flags & kSquadFlagReassign) {
    AssignOrders();
    // Cleared after the call, so a request raised by AssignOrders itself does not cause another
    // round in the next frame.
    flags &= ~kSquadFlagReassign;
  }
}

bool Squad_GetMemberTargetPosition(Squad* s, uint32_t guid, Vec3* out) {
  SquadMember* m = Squad_FindMember(s, guid);
  if (!m || m->target == kEntityGuidNone) return false;
  // A non-zero valueA selects the position stored in the member's record, where all zeros means no
  // position. Otherwise the target's present position is looked up.
  if (m->valueA != 0.0f) {
    const Vec3& p = m->targetPosition;
    if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) return false;
    *out = p;
    return true;
  }
  GameEntity* e = GameEntityRegistry_Find(m->target);
  if (!e) return false;
  *out = e->GetWorldPosition();
  return true;
}

bool Squad_GetMemberThreatPosition(Squad* s, uint32_t guid, Vec3* out) {
  SquadMember* m = Squad_FindMember(s, guid);
  if (!m || m->target == kEntityGuidNone) return false;
  SquadThreat* t = Squad_FindThreat(s, m->target);
  if (!t || t->time == 0.0f) return false;
  const Vec3& p = t->position;
  if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) return false;
  // A sighting at most a quarter second old counts as current and gives the threat's live position
  // when its entity is found. At a game time of 100, a sighting at 99.8 does so, while one at 99.5
  // gives the stored position.
  if (t->time >= FrameClock_Get().gameTotal - 0.25f) {
    if (GameEntity* e = GameEntityRegistry_Find(t->threat)) *out = e->GetWorldPosition();
    return true;
  }
  *out = p;
  return true;
}

bool Squad_GetMemberThreatKind(Squad* s, uint32_t guid, int32_t* out) {
  SquadMember* m = Squad_FindMember(s, guid);
  SquadThreat* t = m ? Squad_FindThreat(s, m->target) : nullptr;
  if (!t) return false;
  *out = t->kind;
  return true;
}

bool Squad_GetMemberValue(Squad* s, uint32_t guid, int32_t* out) {
  SquadMember* m = Squad_FindMember(s, guid);
  if (!m) return false;
  *out = m->value;
  return true;
}

// The members' AI tells its squad when its shared flag falls; while the
// squad itself clears the flags those calls are not broadcast again.
void Squad_BroadcastSharedFlagOff(Squad* s) {
  // Setting a member's value can lead back into this function; the flag makes that inner call
  // return at once instead of looping through the members again.
  if (s->broadcasting) return;
  s->broadcasting = true;
  for (uint32_t i = 0; i < s->memberCount; ++i) {
    Character* c = CharacterRegistry_Find(s->members[i]->member);
    if (!c) continue;
    // The second argument true: the member's brain does not tell the squad
    // again.
    VariantPtr v{nullptr}, quiet{nullptr};
    VariantPtr_SetBool(&v, false);
    VariantPtr_SetBool(&quiet, true);
    // A member with a brain gets the value through it, with the quiet argument; one without a
    // brain has the property set directly.
    if (AIActorBrain* brain = Squad_BrainOf(c)) brain->SetValue(kSquadMemberPropShared, &v, &quiet);
    else SquadMember_SetProperty(c, kSquadMemberPropShared, &v);
    VariantPtr_Release(&v);
    VariantPtr_Release(&quiet);
  }
  s->broadcasting = false;
}

bool Squad::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  switch (nameHash) {
    case kSquadPropPosition: {
      // A squad with no living members has no position, so the property is refused instead of
      // giving an old centroid.
      if (!Squad_CountLivingMembers(this)) return false;
      uint32_t who = kEntityGuidNone;
      // An optional guid asks for one member's own position. A guid outside the squad, or one
      // whose character is not found, still gets the centroid.
      if (argument)
        if (const VariantUInt32* u = Variant_Cast<VariantUInt32>(argument->value)) who = u->payload;
      Vec3 p = centroid;
      if (who != kEntityGuidNone && Squad_IsMember(this, who))
        if (Character* c = CharacterRegistry_Find(who)) p = c->GetWorldPosition();
      VariantPtr_SetVec3(out, p.x, p.y, p.z);
      return true;
    }
    case kSquadPropTogether:
      // Being grouped is not enough: a lone survivor is not together with anyone, so two living
      // members are needed.
      VariantPtr_SetBool(out, (flags & kSquadFlagGrouped) && Squad_CountLivingMembers(this) > 1);
      return true;
    case kSquadPropCountdownDone:
      VariantPtr_SetBool(out, countdown <= 0.0f);
      return true;
    default:
      return EntityCore_GetProperty(this, nameHash, out, argument);
  }
}

bool Squad::SetProperty(uint32_t nameHash, const VariantPtr* value) {
  if (nameHash == kSquadPropTogether) {
    const VariantBool* b = value ? Variant_Cast<VariantBool>(value->value) : nullptr;
    // A missing value or one that is not a bool is refused and leaves the flag alone.
    if (!b) return false;
    if (b->payload) flags |= kSquadFlagGrouped;
    else flags &= ~kSquadFlagGrouped;
    return true;
  }
  return EntityCore_SetProperty(this, nameHash, value);
}
