// Squad order assignment: each member's target among the shared threats,
// then per threat the roles (Close nearest, Far farthest, grouped members a
// third Close), then the three properties on every member's Character.
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/entities/ai_markup/squad_entity.h"
#include "resources/blueprint.h"

namespace {

// Squared distances are enough to compare with, but a factor applied to one acts on the square, as
// in OrderChooseTarget.
float OrderDistanceSq(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The member's own blueprint entry, looked up as the engine looks it up.
bool OrderBlueprintBool(const Character* c, uint32_t key) {
  return AttribSet_GetBool(Blueprint_FindProperty(c->blueprintKey, c->blueprintEntry), key, false);
}

// A scratch list of member records, capacity the member count.
struct OrderList {
  // Push checks no bounds. The capacity is the member count, and a member sits in groupActive or
  // groupClose but not both, so moving members between the two cannot overrun either.
  SquadMember** items = nullptr;
  uint32_t count = 0;
  explicit OrderList(uint32_t capacity)
      : items(static_cast<SquadMember**>(Heap_AllocArray(sizeof(SquadMember*), capacity ? capacity : 1))) {}
  ~OrderList() { Heap_Free(items); }
  OrderList(const OrderList&) = delete;
  OrderList& operator=(const OrderList&) = delete;
  void Push(SquadMember* m) { items[count++] = m; }
  // Keeps the order of the rest and moves the next item into slot i, so a loop that removes must
  // not advance its index.
  void RemoveAt(uint32_t i) {
    for (uint32_t k = i + 1; k < count; ++k) items[k - 1] = items[k];
    --count;
  }
};

bool OrderGrouped(const SquadMember* m) { return OrderBlueprintBool(m->character, kSquadBlueprintGrouped); }

// Phase 1 for one member: a vanished target is dropped, and a member
// without a target (or due to reconsider) takes the best threat.
void OrderChooseTarget(Squad* s, SquadMember* m, bool late) {
  if (m->target != kEntityGuidNone && !Squad_FindThreat(s, m->target)) {
    m->target = kEntityGuidNone;
    m->order = kSquadUnassigned;
  }
  // When late, a member with a target thinks again, unless it is Far or on a turret; those keep a
  // target that still exists.
  const bool reconsider = late && m->order != kSquadFar && m->order != kSquadTurret;
  if (m->target != kEntityGuidNone && !reconsider) return;
  AIActorBrain* brain = Squad_BrainOf(m->character);
  AITargeting* knowledge = brain ? brain->targeting : nullptr;
  uint32_t best = kEntityGuidNone;
  float bestDistance = 1e30f;
  bool bestPreferred = false;
  // A threat matching the member's filter beats one that does not, however far away it is. With
  // squared distances, a plain threat at 100 gives way to a preferred one at 400, and from then on
  // only a preferred one below 400 replaces it. Without AI knowledge no filter applies and the
  // nearest threat wins.
  for (uint32_t i = 0; i < s->threatCount; ++i) {
    const SquadThreat* t = s->threats[i];
    bool preferred = false;
    if (knowledge) {
      if (AITargetFilter_Excludes(knowledge, t->threat)) continue;
      preferred = AITargetFilter_Matches(knowledge, t->threat);
    }
    const float d = OrderDistanceSq(t->position, m->position);
    const bool replaces = bestPreferred ? (preferred && d < bestDistance) : (preferred || d < bestDistance);
    if (!replaces) continue;
    best = t->threat;
    bestDistance = d;
    bestPreferred = preferred;
  }
  if (best == kEntityGuidNone) return;
  // A new target must be clearly nearer, or members would flip between two threats at similar
  // range. The 0.75 applies to squares: with the current threat 10 units away (100), the new one
  // must be at 75 or less, about 8.66 units.
  if (m->target != kEntityGuidNone && m->target != best)
    if (const SquadThreat* current = Squad_FindThreat(s, m->target))
      if (bestDistance > 0.75f * OrderDistanceSq(current->position, m->position)) best = m->target;
  m->target = best;
  // The role is cleared even when the old target was kept, so a reconsidered member competes for a
  // role again in OrderRoles.
  m->order = kSquadUnassigned;
}

// Splits a squad-wide limit over the threats, rounding up: a limit of 5 with 2 threats gives (5 +
// 1) / 2 = 3 each. A limit of -1 means no cap and becomes the member count. OrderRoles still
// checks the squad-wide limit, so rounding up cannot exceed it there.
int32_t OrderPerThreat(int32_t limit, uint32_t memberCount, uint32_t threatCount) {
  if (threatCount == 0) return 0;
  if (limit == -1) return int32_t(memberCount);
  if (limit <= 0) return 0;
  return int32_t((uint32_t(limit) + threatCount - 1) / threatCount);
}

// Only members that are engaging or unassigned can be picked, so a role already dealt is not taken
// away by a later pick. Grouped members are held back when the one-third rule governs them.
bool OrderEligible(const SquadMember* m, bool grouped) {
  if (m->order != kSquadEngage && m->order != kSquadUnassigned) return false;
  return !(grouped && OrderGrouped(m));
}

// The nearest (or farthest) eligible member of `all` from a point, the
// preferred one first when there is any; null when none is eligible.
SquadMember* OrderPick(const OrderList& all, bool grouped, const Vec3& at, bool farthest) {
  // Both candidates are tracked in one pass, d belonging to best and dp to bestPreferred. On equal
  // distances the earlier member in the list stays.
  SquadMember* best = nullptr;
  SquadMember* bestPreferred = nullptr;
  float d = 0.0f, dp = 0.0f;
  for (uint32_t i = 0; i < all.count; ++i) {
    SquadMember* m = all.items[i];
    if (!OrderEligible(m, grouped)) continue;
    const float e = OrderDistanceSq(m->position, at);
    if (!best || (farthest ? e > d : e < d)) {
      best = m;
      d = e;
    }
    if (OrderBlueprintBool(m->character, kSquadBlueprintRolePreferred) &&
        (!bestPreferred || (farthest ? e > dp : e < dp))) {
      bestPreferred = m;
      dp = e;
    }
  }
  return bestPreferred ? bestPreferred : best;
}

void OrderMarkChanged(SquadMember* m) {
  if (AIActorBrain* brain = Squad_BrainOf(m->character)) brain->orderModeChanged = 1;
}

// Runs once per threat. The list holds the whole squad, not just the members aimed at t, because
// closeAll and farAll count against squad-wide limits while closeT and farT count for this threat.
// Orders are written straight into the records, so the next threat's counts include them.
void OrderRoles(Squad* s, const SquadThreat* t, int32_t maxClosePerThreat, int32_t maxFarPerThreat) {
  OrderList all(s->memberCount), groupActive(s->memberCount), groupClose(s->memberCount);
  // Without memory the orders stay as they were for this threat.
  if (!all.items || !groupActive.items || !groupClose.items) return;
  int32_t closeAll = 0, closeT = 0, farAll = 0, farT = 0;
  uint32_t groupCount = 0, groupWanting = 0;
  for (uint32_t i = 0; i < s->memberCount; ++i) {
    SquadMember* m = s->members[i];
    if (!m->character || m->order == kSquadTurret) continue;
    all.Push(m);
    const bool onT = m->target == t->threat;
    // A Close member that wants a role does not fill a Close place, so another can be picked for
    // it; the sweep at the end turns the first one to Engage.
    if (m->order == kSquadClose && !(m->memberFlags & kSquadMemberWantsRole)) {
      ++closeAll;
      if (onT) ++closeT;
    }
    if (m->order == kSquadFar) {
      ++farAll;
      if (onT) ++farT;
    }
    if (onT && OrderGrouped(m)) {
      ++groupCount;
      if (m->memberFlags & kSquadMemberWantsRole) ++groupWanting;
      (m->order == kSquadClose ? groupClose : groupActive).Push(m);
    }
  }
  if (!all.count) return;
  // The one-third rule needs at least three grouped members on this threat: 3 give one Close, 7
  // give two. With one or two, they are treated like the other members.
  const bool grouped = groupCount > 2;
  if (grouped) {
    if (groupWanting > 0)
      for (uint32_t i = 0; i < groupClose.count;) {
        SquadMember* m = groupClose.items[i];
        if (!(m->memberFlags & kSquadMemberWantsRole)) {
          ++i;
          continue;
        }
        // A Close member whose role is no longer held is relieved. Its flag is cleared before it
        // joins the active list, or the fill loop below would pick it first and send it straight
        // back.
        m->order = kSquadEngage;
        m->memberFlags &= ~kSquadMemberWantsRole;
        OrderMarkChanged(m);
        groupClose.RemoveAt(i);
        groupActive.Push(m);
      }
    while (groupClose.count < groupCount / 3 && groupActive.count) {
      // The count itself serves as "nothing picked yet". The first member wanting a role is taken,
      // and failing that the one farthest from the threat.
      uint32_t pick = groupActive.count;
      for (uint32_t i = 0; i < groupActive.count && pick == groupActive.count; ++i)
        if (groupActive.items[i]->memberFlags & kSquadMemberWantsRole) pick = i;
      if (pick == groupActive.count) {
        float far = -1.0f;
        for (uint32_t i = 0; i < groupActive.count; ++i) {
          const float d = OrderDistanceSq(groupActive.items[i]->position, t->position);
          if (d > far) {
            far = d;
            pick = i;
          }
        }
      }
      SquadMember* m = groupActive.items[pick];
      m->order = kSquadClose;
      m->memberFlags &= ~kSquadMemberWantsRole;
      groupActive.RemoveAt(pick);
      groupClose.Push(m);
    }
    for (uint32_t i = 0; i < groupActive.count; ++i) groupActive.items[i]->order = kSquadEngage;
  }
  const int32_t maxClose = s->GetMaxClose(), maxFar = s->GetMaxFar();
  // Stops at the per-threat share, at the squad-wide limit or when nobody is eligible. With a
  // share of 3 and closeT at 1, two members are picked.
  if (maxClosePerThreat > 0 && closeT < maxClosePerThreat) {
    for (int32_t picked = 0;;) {
      if (maxClose != -1 && closeAll >= maxClose) break;
      SquadMember* m = OrderPick(all, grouped, t->position, false);
      if (!m) break;
      m->order = kSquadClose;
      ++closeAll;
      if (closeT + ++picked >= maxClosePerThreat) break;
    }
  }
  // Far is dealt after Close and draws on whoever is left: a single eligible member becomes Close
  // if a Close place is open.
  if (maxFarPerThreat > 0 && farT < maxFarPerThreat) {
    for (int32_t picked = 0; maxFar == -1 || farAll < maxFar;) {
      SquadMember* m = OrderPick(all, grouped, t->position, true);
      if (!m) break;
      m->order = kSquadFar;
      ++farAll;
      if (farT + ++picked >= maxFarPerThreat) break;
    }
  }
  // Whoever got no role engages. Grouped members under the one-third rule were settled above and
  // are left alone.
  for (uint32_t i = 0; i < all.count; ++i) {
    SquadMember* m = all.items[i];
    if (grouped && OrderGrouped(m)) continue;
    if ((m->order == kSquadClose && (m->memberFlags & kSquadMemberWantsRole)) || m->order == kSquadUnassigned)
      m->order = kSquadEngage;
  }
}

void OrderPublish(Squad* s, SquadMember* m) {
  Character* c = m->character;
  VariantPtr v{nullptr};
  // A turret member's order is not written, so the squad does not overwrite it, but its target
  // still is. A target of none is published too; the target position is then left at its last
  // value.
  if (m->order != kSquadTurret) {
    VariantPtr_SetTaggedInt(&v, int32_t(m->order), kSquadOrderType);
    SquadMember_SetProperty(c, kSquadMemberPropOrder, &v);
  }
  VariantPtr_SetUInt32(&v, m->target);
  SquadMember_SetProperty(c, kSquadMemberPropTarget, &v);
  if (const SquadThreat* t = Squad_FindThreat(s, m->target)) {
    VariantPtr_SetVec3(&v, t->position.x, t->position.y, t->position.z);
    SquadMember_SetProperty(c, kSquadMemberPropTargetPosition, &v);
  }
  VariantPtr_Release(&v);
}

}  // namespace

void Squad::AssignOrders() {
  if (!memberCount) return;
  const float now = FrameClock_Get().gameTotal;
  // Measured from the previous call, not from the last reconsideration, since lastAssignTime moves
  // each time. After a call at 12 s, one at 16 s is not late, and the next is late only past 21 s.
  const bool late = now > lastAssignTime + 5.0f;
  // The Characters are found again: one may have gone since the refresh.
  for (uint32_t i = 0; i < memberCount; ++i)
    if (members[i]->character) members[i]->character = CharacterRegistry_Find(members[i]->member);
  for (uint32_t i = 0; i < memberCount; ++i) {
    SquadMember* m = members[i];
    // These members keep the target they have.
    if (m->order == kSquadTurret || !m->character || Character_IsPlayer(m->character) || m->character->squadExcluded)
      continue;
    OrderChooseTarget(this, m, late);
  }
  lastAssignTime = now;
  // Targets must be settled for the whole squad before any role is dealt, because OrderRoles
  // counts members by target. Threats are served in array order, so earlier ones use up the
  // squad-wide limits first.
  const int32_t maxClosePerThreat = OrderPerThreat(GetMaxClose(), memberCount, threatCount);
  const int32_t maxFarPerThreat = OrderPerThreat(GetMaxFar(), memberCount, threatCount);
  for (uint32_t i = 0; i < threatCount; ++i) OrderRoles(this, threats[i], maxClosePerThreat, maxFarPerThreat);
  for (uint32_t i = 0; i < memberCount; ++i)
    if (members[i]->character) OrderPublish(this, members[i]);
}

// The null test must come first, as the blueprint lookup reads the Character's fields.
bool Squad_MemberGrouped(const Character* c) { return c && OrderBlueprintBool(c, kSquadBlueprintGrouped); }
