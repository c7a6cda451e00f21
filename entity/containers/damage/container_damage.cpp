// The container entity as the authority over its component tree's health
// and group states: hits (message 116) and area damage, damage to one
// group's health with its spill to a child, the health-threshold event
// links, restore (message 104), group states locked from outside (198) and
// components switched off for good (211). Each change is applied to the
// tree and sent on to the container object of the same GUID.
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "entity/containers/blocks/container_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/components/container_component.h"
#include "entity/containers/components/leaf_components.h"
#include "entity/containers/damage/area_damage_query.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/object/object_attachments.h"
#include "entity/core/explosion_definition.h"
#include "entity/scripts/message_scripts.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

constexpr NameHash kContainerSpillFactorKey = 0x1B29EF57u;
// Bits 0 to 14 and 16 to 30, which are the two selector halves used by Container_SendGroupState.
// Bits 15 and 31 do not count as a lock, so a mask holding only those reads as unlocked.
constexpr uint32_t kContainerGroupLockBits = 0x7FFF7FFFu;
constexpr uint32_t kContainerGroupChanged = 0x80000000u;



// Finds the first health component that is not at rest and not dead.
class ContainerIntactHealthFinder final : public ComponentVisitor {
 public:
  // A component whose maximum is 0 or less reads as 100 percent and therefore counts as intact.
  // Once one is found, the rest of the walk does nothing.
  void Visit(ContainerComponent* component) override {
    if (found || component->Type() != kBlockType_Health || (component->flags & kComponentAtRest)) return;
    if (HealthComponent_GetPercent(static_cast<HealthComponent*>(component)) > 0.0f) found = true;
  }
  bool found = false;
};

// Puts health and group locks back to their start values; counts changes.
class ContainerRestoreVisitor final : public ComponentVisitor {
 public:
  void Visit(ContainerComponent* component) override {
    const uint32_t type = component->Type();
    if (type == kBlockType_Health) {
      auto* health = static_cast<HealthComponent*>(component);
      const float initial = HealthComponent_Initial(health);
      // Only real differences are counted, because Container_Restore stops before touching states
      // or sending anything when the count stays 0.
      if (health->health != initial) {
        health->health = initial;
        HealthComponent_Clamp(health);
        ++changed;
      }
    } else if (type == kBlockType_Group) {
      auto* group = static_cast<ComponentGroup*>(component);
      if (group->lockMask & kContainerGroupLockBits) {
        group->lockMask = 0;
        ++changed;
      }
    }
  }
  uint32_t changed = 0;
};

// The spill factor of a health definition: its third value unless the
// settings override it.
float ContainerDamageSpillFactor(const HealthComponent* health) {
  const auto* d = static_cast<const HealthDefinition*>(health->definition);
  return BlockDefinition_SettingFloat(d, kContainerSpillFactorKey, d->healthFactor);
}

// The child group whose block's bounding sphere holds the position, the
// nearest such one; null without any.
ComponentGroup* ContainerDamageSpillTarget(Container* c, ComponentGroup* group, const Vec3& position) {
  ContainerObjectLink* link = ContainerObjectLink_Get();
  ComponentGroup* best = nullptr;
  float bestDistance = 0.0f;
  // Only direct children are candidates. Deeper groups are reached when the damage to the chosen
  // child spills again.
  for (ContainerComponent* child : group->children) {
    ComponentGroup* g = Component_AsGroup(child);
    if (!g || g->pathId == -1) continue;
    ContainerBlock* block = link->FindBlock(c->guid, g->pathId);
    float radius = 0.0f;
    Vec3 centre{0, 0, 0};
    if (!block || !block->GetBoundingSphere(&radius, &centre)) continue;
    const float dx = position.x - centre.x, dy = position.y - centre.y, dz = position.z - centre.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negation so that a distance that is not a number is rejected too.
    if (!(d <= radius)) continue;
    // Distances to the centres are compared, not sizes: a sphere of radius 2 at distance 1.5 beats
    // one of radius 5 at distance 3. On a tie the earlier child stays.
    if (!best || d < bestDistance) {
      best = g;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

// ---- hits ------------------------------------------------------------------------

bool Container::HandleHitMessage(NetMessage* message) {
  // Every path returns true, including the ones that drop the hit.
  if (!message || !EntityCore_IsRunning(this)) return true;
  // Any member may report a hit; only the host's container acts on it.
  if (!NetGame_IsHost()) {
    Console_PrintfNarrow("Container %u: hit from machine %u ignored away from the host", guid, message->sender);
    return true;
  }
  ContainerHitPayload hit;
  // A longer payload is accepted and its extra bytes are ignored. The copy below gives an aligned
  // local struct whatever the alignment of the payload.
  if (!message->payload || message->payloadLength < sizeof hit) {
    Console_PrintfNarrow("Container %u: hit of %u bytes (%u wanted) dropped", guid, uint32_t(message->payloadLength),
                         uint32_t(sizeof hit));
    return true;
  }
  memcpy(&hit, message->payload, sizeof hit);
  if (!std::isfinite(hit.yaw) || !std::isfinite(hit.pitch) || !std::isfinite(hit.offset[0]) ||
      !std::isfinite(hit.offset[1]) || !std::isfinite(hit.offset[2])) {
    Console_PrintfNarrow("Container %u: hit with a direction or offset that is not finite dropped", guid);
    return true;
  }
  Vec3 origin{0, 0, 0}, direction{0, 0, 0};
  // Without a source entity the origin is made up from the two angles. The direction has length 1,
  // so the origin lies one unit behind the container: with yaw and pitch 0 the direction is (0, 0,
  // 1), and a container at (10, 5, 20) gets the origin (10, 5, 19).
  if (hit.sourceGuid == 999) {
    const float a = hit.yaw, b = hit.pitch;
    direction = Vec3{std::sin(a) * std::cos(b), -std::sin(b), std::cos(a) * std::cos(b)};
    origin = Vec3{position.x - direction.x, position.y - direction.y, position.z - direction.z};
  } else {
    float xyz[3];
    // The message's target stands in when the source entity is not found. The direction stays zero
    // on this branch, so only the origin tells where the hit came from.
    Entity* source = Entity_FindByGuid(hit.sourceGuid);
    Entity* target = source ? nullptr : Entity_FindByGuid(message->target);
    Entity* from = source ? source : target;
    if (!from || !from->GetPosition(xyz)) return true;
    origin = Vec3{xyz[0], xyz[1], xyz[2]};
    if (!ContainerObject_Finite(origin)) return true;
  }
  ExplosionDefinition info{};
  if (!ExplosionDefinition_Read(&info, hit.damageKey)) return true;
  ApplyHit(origin, direction, &hit, &info, int32_t(message->target), -1);
  return true;
}

// Damages the nearest body's group for each group in range, then passes the hit to the object's
// impulse. The parameter extra limits both to one body id; -1, as HandleHitMessage passes, means
// any body.
void Container::ApplyHit(const Vec3& origin, const Vec3& direction, const void* hitPayload,
                         const void* damageInfo, int32_t /*targetId*/, int32_t extra) {
  if (!EntityCore_IsRunning(this) || !damageInfo) return;
  // Only the first active state value's work runs: one pass, or none when
  // every channel rests.
  if (StateVector_AtRest(state)) return;
  ContainerObjectLink* link = ContainerObjectLink_Get();
  if (!link->Exists(guid, true)) return;
  const auto* info = static_cast<const ExplosionDefinition*>(damageInfo);
  if (!std::isfinite(info->damageInner) || !std::isfinite(info->outerRadius) || info->outerRadius < 0.0f ||
      !ContainerObject_Finite(origin)) {
    Console_PrintfNarrow("Container %u: area damage %u with a damage or radius that is not usable ignored", guid,
                         info->definitionKey);
    return;
  }
  // The cached health answer spares the block walk when nothing is left to damage. The impulse
  // further down does not depend on it.
  if (info->damageInner > 0.0f && Container_HasIntactHealthBlock(this)) {
    ContainerBlock* rootBlock = link->RootBlock(guid);
    if (!rootBlock) return;
    AreaDamageQuery query;
    query.centre = &origin;
    query.bodyId = extra;
    query.radius = info->outerRadius;
    AreaDamage_CollectVisitor visitor(&query);
    rootBlock->WalkAll(&visitor, nullptr);
    for (uint32_t i = 0; i < query.count; ++i) {
      const float amount = ExplosionDefinition_Damage(info, query.distances[i]);
      // A false return ends the whole hit, so the remaining groups and the impulse are skipped as
      // well.
      if (!ApplyPointDamage(query.pathIds[i], amount, origin, 0)) return;
    }
  }
  // The hit pushes the object's loose bodies.
  if (ContainerObject* object = ContainerObjectTable_Find(guid, true))
    ContainerObject_ApplyImpulse(object, origin, direction, static_cast<const ContainerHitPayload*>(hitPayload), info,
                                 extra);
}

bool Container_HasIntactHealthBlock(Container* c) {
  // The answer is worked out on demand and kept in two flag bits, one for valid and one for the
  // result. Code that changes health or group states has to clear the valid bit, or hits keep
  // using the old answer.
  if (!(c->flags & kContainerIntactHealthValid)) {
    c->flags |= kContainerIntactHealthValid;
    c->flags &= ~kContainerIntactHealth;
    ContainerIntactHealthFinder finder;
    if (c->root) c->root->VisitAll(&finder);
    if (finder.found) c->flags |= kContainerIntactHealth;
  }
  return (c->flags & kContainerIntactHealth) != 0;
}

// ---- damage ----------------------------------------------------------------------

bool Container_DamageBlock(Container* c, ContainerDamageResult* result, const ContainerHit& hit, int32_t blockRef,
                           bool replicate, void* beginArg, void* applyArg, void* endArg) {
  *result = ContainerDamageResult{};
  // Zero damage is an ordinary case and leaves quietly. A value that is not a number compares
  // unequal to 0 and so reaches the logged check below.
  if (hit.amount == 0.0f || !c->root || blockRef == -1) return false;
  if (!std::isfinite(hit.amount) || hit.amount < 0.0f || !ContainerObject_Finite(hit.position)) {
    Console_PrintfNarrow("Container %u: damage %g to block %d is not usable; ignored", c->guid, double(hit.amount),
                         blockRef);
    return false;
  }
  ComponentGroup* group = Component_FindGroupByRef(c->root, blockRef);
  if (!group) return false;
  GroupDefinition* definition = group->Group();
  // The value -2 means the child index has not been worked out yet. It must be resolved before the
  // read below, where any negative index means the group has no health child.
  if (definition->healthChild == -2) GroupDefinition_IndexChildren(definition);
  const int16_t at = definition->healthChild;
  ContainerComponent* child = at >= 0 && uint32_t(at) < group->children.count ? group->children[uint32_t(at)] : nullptr;
  if (!child || child->Type() != kBlockType_Health || (child->flags & kComponentAtRest)) return false;
  auto* health = static_cast<HealthComponent*>(child);
  // The body can veto the damage, either by being at rest or through definition bit 0x80, the same
  // bit that keeps a body out of the area query. A block without a body is still damaged.
  if (ContainerComponent* body = Component_FindBody(c->root, blockRef)) {
    const auto* bodyDefinition = static_cast<const BodyDefinition*>(body->definition);
    if ((body->flags & kComponentAtRest) || (bodyDefinition->bodyFlags & 0x80u)) return false;
  }

  // Set before the outcome is known: a hit that leaves the health as it was returns false with
  // touched at 1 and changed at 0.
  result->touched = 1;
  result->oldHealth = health->health;
  result->oldPercent = HealthComponent_GetPercent(health);
  // The raw difference can fall below zero, for instance 30 - 50 = -20. The clamp has to run
  // before newHealth is read, since the result, the message and the tests for 0 below all use that
  // value.
  health->health -= hit.amount;
  HealthComponent_Clamp(health);
  result->newHealth = health->health;
  result->newPercent = HealthComponent_GetPercent(health);
  if (result->newHealth == result->oldHealth) return false;

  result->changed = 1;
  if (ContainerEntity_Tracing())
    Console_PrintfNarrow("Containers.EntityTrace: container %u block %d took %.1f damage: health %.1f -> %.1f", c->guid,
                         blockRef, double(hit.amount), double(result->oldHealth), double(result->newHealth));
  // BeforeChange comes ahead of the new state and is paired with AfterChange below. The begin
  // visitor runs before ApplyState and the end visitor after the health message has been posted.
  if (StateTable_HealthCrossing(&definition->states, &group->state, result->oldPercent, result->newPercent)) {
    c->BeforeChange();
    if (beginArg) group->VisitAll(static_cast<ComponentVisitor*>(beginArg));
    group->flags |= kContainerGroupChanged;
    group->ApplyState(group->GetState(), static_cast<ComponentVisitor*>(applyArg), 0);
    result->stateChanged = 1;
    c->flags &= ~kContainerIntactHealthValid;
    // Reaching 0 can change the intact answer even when no state threshold was crossed. Smaller
    // losses leave the component intact, so the cache stays valid.
    ComponentOwner_MarkDirty(&c->componentOwner, group, false, false);
  } else if (result->oldHealth > 0.0f && result->newHealth == 0.0f) {
    c->flags &= ~kContainerIntactHealthValid;
  }

  if (replicate) {
    uint8_t payload[8];
    // The message is 8 bytes: the path of the health component itself, not of its group, then the
    // new health rather than the amount lost.
    const int32_t path = health->pathId;
    memcpy(payload, &path, 4);
    memcpy(payload + 4, &result->newHealth, 4);
    Container_Post(c, kContainerMsgHealth, payload, sizeof payload, result->newHealth == 0.0f);
  }

  if (result->stateChanged) {
    if (endArg) group->VisitAll2(static_cast<ComponentVisitor*>(endArg));
    c->AfterChange();
    const float factor = ContainerDamageSpillFactor(health);
    // A factor of 1 or more turns the spill off, and so does one of 0 or less. With factor 0.5 and
    // damage 20 the product is 10 and the spill goes ahead.
    if (factor < 1.0f && factor * hit.amount > 0.0f && ContainerObjectLink_Get()->Exists(c->guid, true)) {
      if (ComponentGroup* target = ContainerDamageSpillTarget(c, group, hit.position)) {
        // The spilled hit gets its own result, so the caller's result describes only the group it
        // asked for. The call can recurse further down, but only while each group hit also changes
        // state.
        ContainerDamageResult spilled;
        Container_DamageBlock(c, &spilled, hit, target->pathId, replicate, beginArg, applyArg, endArg);
      }
    }
    if (!(group->flags & kComponentAtRest)) Container_UpdateGroupMotion(c, group->pathId);
  }

  // Runs for any change of health, with or without a new state. Links for spilled damage have
  // already fired by now, from the nested call.
  Container_FireHealthLinks(c, result->oldPercent, result->newPercent);
  return true;
}

void Container_FireHealthLinks(Container* c, float oldPercent, float newPercent) {
  const MessageScriptTable* table = MessageScriptTable_Get();
  // The count and the list are read again on each turn and the link is copied, so a script that
  // empties the list ends the loop.
  for (int32_t i = 0; i < c->linkCount && c->links; ++i) {
    const EventLink link = c->links[i];
    if (link.eventKey < kContainerEventHealthFirst || link.eventKey > kContainerEventHealthLast) continue;
    const float threshold = float(link.eventKey - kContainerEventHealthFirst);
    // The threshold is the key's offset from the first health key. With threshold 25, a drop from
    // 40 to 25 fires and one from 25 to 10 does not; a drop from 80 to 10 fires every threshold
    // from 10 to 79. Threshold 0 fires when the percentage reaches 0.
    if (!(oldPercent > threshold && newPercent <= threshold)) continue;
    if (link.scriptIndex == kEventLinkNoScript || !table || link.scriptIndex >= table->scriptCount) continue;
    MessageScript_Run(&table->scripts[link.scriptIndex], c->guid, 0.0f, nullptr);
  }
}

void Container_UpdateGroupMotion(Container* c, int32_t pathId) {
  ContainerBlock* block = ContainerObjectLink_Get()->FindBlock(c->guid, pathId);
  if (!block || block->TypeId() != kBlockType_Group) return;
  if (GroupBlock_CountBodies(static_cast<GroupBlock*>(block)) != 0) c->flags |= kContainerWantsGuidTable;
  else c->flags &= ~kContainerWantsGuidTable;
}

// ---- restore, group states and marks ------------------------------------------------------

void Container_Restore(Container* c, const NetMessage* message) {
  if (!c->root) return;
  ContainerRestoreVisitor restore;
  c->root->VisitAll(&restore);
  if (restore.changed == 0) return;
  if (c->flags & kContainerHasHealth) c->flags &= ~kContainerIntactHealthValid;
  c->movingParts = 0;
  c->root->FreeTransforms();
  // Matches the visitor above, which has cleared the mask of each locked group it visited. This
  // count must stay equal to the number of groups holding lock bits.
  c->lockedGroups = 0;
  c->BeforeChange();
  c->root->ApplyState(c->state, nullptr, 0);
  if (message) {
    // The clone is redirected to the local object, leaving the caller's message untouched. With a
    // null message the restore is applied here and nothing is routed.
    if (NetMessage* copy = NetMessage_Clone(message)) {
      copy->destination = kNetDestLocalObject;
      copy->flags |= kNetMessageForwarded;
      if (c->guid != 999) copy->target = c->guid;
      NetMessage_Route(copy, true, true);
    }
  }
  Container_CountBodies(c, true);
  c->AfterChange();
  Container_WakeBodies(c);
}

void Container_SendGroupState(Container* c, int32_t pathId, const StateVector& incoming, bool lockFlag) {
  if (!c->root || pathId == -1) return;
  ComponentGroup* group = Component_FindGroup(c->root, pathId);
  if (!group) return;
  const uint32_t selector = lockFlag ? 0x7FFFu : 0x7FFF0000u;
  // The lock is tried on copies, so a refused change leaves the group's state and mask as they
  // were.
  StateVector working = group->state;
  uint32_t mask = group->lockMask;
  if (!StateLock_Apply(&working, &mask, &incoming, selector)) return;
  // Tests the old mask, so this must come before the new one is stored. A group locked first in
  // one half and then in the other is counted once.
  if (!(group->lockMask & kContainerGroupLockBits)) ++c->lockedGroups;
  c->BeforeChange();
  if (c->flags & kContainerHasHealth) c->flags &= ~kContainerIntactHealthValid;
  group->state = working;
  group->lockMask = mask;
  group->ApplyState(working, nullptr, 0);
  // Ten words, 40 bytes: path, selector, then eight state values. With two incoming values the
  // last six are sent as 0; values past the eighth are not sent.
  uint32_t payload[10] = {};
  payload[0] = uint32_t(pathId);
  payload[1] = lockFlag ? selector : 0xFFFF0000u;
  for (uint32_t i = 0; i < 8; ++i) payload[2 + i] = i < incoming.count ? incoming.values[i] : 0;
  Container_Post(c, kContainerMsgGroupState, payload, sizeof payload, true);
  c->AfterChange();
}

bool Container_MarkBlock(Container* c, int32_t pathId, bool replicate) {
  if (!c->root || pathId == -1) return false;
  ContainerComponent* component = c->root->FindChild(PathId_ToCode(pathId));
  // A component already marked is refused, which keeps markedCount at one per component and avoids
  // a second message.
  if (!component || (component->flags & kComponentMarked)) return false;
  component->Mark();
  if (replicate) {
    const uint32_t path = uint32_t(pathId);
    Container_Post(c, kContainerMsgMark, &path, sizeof path, true);
  }
  ++c->markedCount;
  Container_NotifyConstraintEntities(c);
  return true;
}
