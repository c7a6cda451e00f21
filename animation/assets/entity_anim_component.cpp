/*
 * Extends the object animation component with a prop, item messages and exit clips. The virtual
 * methods forward to free functions, and OnUpdated, which runs at the end of a component update,
 * turns marker bits of the playing animations into actions. Two ids carry state between calls:
 * propKey names the child object this component made and must delete, and exitInstanceId names the
 * exit clip that IsIdle waits for.
 */
#include "animation/assets/entity_anim_component.h"

#include "animation/model/model_instance.h"
#include "animation/playback/blend_link.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/game_object.h"
#include "foundation/streams/attrib_set.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

EntityAnimComponent::EntityAnimComponent() {
  nodeParam = 512;
  parentNodeKey = 0;
  propKey = 0;
  exitInstanceId = 0;
}
EntityAnimComponent::~EntityAnimComponent() { EntityAnimComponent_Destruct(this); }
bool EntityAnimComponent::IsIdle() { return EntityAnimComponent_IsIdle(this); }
void EntityAnimComponent::OnUpdated() { EntityAnimComponent_OnUpdated(this); }
bool EntityAnimComponent::CanPlayExitClip() { return EntityAnimComponent_CanPlayExitClip(this); }
void EntityAnimComponent::PlayExitClip(const AnimTagQuery& tags, const AnimAssetClip* clip) {
  EntityAnimComponent_PlayExitClip(this, tags, clip);
}

ObjectAnimComponent* GameEntityBody_CreateAnimComponent() { return new EntityAnimComponent(); }

namespace {
void EntityAnimDeleteProp(EntityAnimComponent* c) {
  // A zero key means there is no prop of this component. The key is cleared even if the owner or
  // its table is gone, so the delete is not repeated.
  if (!c->propKey) return;
  if (c->ownerObject && c->ownerObject->childTable) ChildObjectTable_Delete(c->ownerObject->childTable, c->propKey);
  c->propKey = 0;
}

// The owner's guid serves as both destination and target, so ownerObject must be set; OnUpdated
// checks that first. The message goes to the router and is not freed here.
void EntityAnimSend(EntityAnimComponent* c, uint16_t type) {
  NetMessage* m = NetMessage_Alloc(type, 0, 0, nullptr);
  if (!m) return;
  m->destination = c->ownerObject->guid;
  m->target = c->ownerObject->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

void EntityAnimSpawnProp(EntityAnimComponent* c) {
  const AttribSet* set = Blueprint_FindProperty(kEntityPropBlueprint, c->asset->propSetKey);
  if (!set) return;
  const uint32_t key = AttribSet_GetHash(set, kEntityPropKeyAttr, c->asset->propSetKey);
  ChildObjectTable* table = GameObject_GetChildTable(c->ownerObject);
  // The marker can stay set over several updates, so an existing child with this key stops a
  // second spawn. propKey is not set in that case, and a child made elsewhere is not deleted from
  // here.
  if (!table || !key || ChildObjectTable_Find(table, key)) return;
  const uint32_t made = table->AddChild(set, key, 0, 0);
  if (!made) return;
  c->propKey = made;
  const uint32_t value = AttribSet_GetHash(set, kEntityPropValueAttr, 0);
  if (value) ChildObjectTable_SetValue(table, made, value);
}
}  // namespace

void EntityAnimComponent_Destruct(EntityAnimComponent* c) { EntityAnimDeleteProp(c); }

// Busy while the exit clip runs, even though the active asset is already none. An instance that is
// finished or no longer found falls through to the asset test.
bool EntityAnimComponent_IsIdle(EntityAnimComponent* c) {
  if (c->exitInstanceId && c->instance) {
    AnimInstance* a = AnimSet_FindInstance(&c->instance->animSet, c->exitInstanceId);
    if (a && !a->IsFinished()) return false;
  }
  return c->active.assetId == kAnimAssetNone;
}

bool EntityAnimComponent_CanPlayExitClip(EntityAnimComponent* c) {
  if (!c->instance) return false;
  return (AnimSet_CollectMarkers(&c->instance->animSet) & kEntityMarkerExitAllowed) != 0;
}

void EntityAnimComponent_OnUpdated(EntityAnimComponent* c) {
  if (!c->ownerObject || !c->instance) return;
  // Passing false only looks for the node; reading markers must not create one.
  AnimBlendNode* node = ObjectAnimComponent_GetNode(c, false);
  const uint32_t bits = node ? node->GetMarkerBits() : 0;
  if ((bits & kEntityMarkerSpawnProp) && c->asset) EntityAnimSpawnProp(c);
  else if ((bits & kEntityMarkerRemoveProp) && c->propKey && c->ownerObject->childTable)
    EntityAnimDeleteProp(c);
  // Item bits are handled apart from the prop bits, and one action runs per update: take goes
  // before stow, stow before the other item. The item-in-hand test keeps a lingering take marker
  // from sending again once the item is held.
  if (bits & kEntityMarkerTakeItem) {
    Actor* actor = GameCharactersBodies_Get()->ActorSet_FindByGuid(c->ownerObject->guid);
    if (actor && !GameCharactersBodyItems_Get()->Actor_IsItemInHand(actor)) EntityAnimSend(c, kEntityMsgTakeItem);
  } else if (bits & kEntityMarkerStowItem) {
    // The prop goes even when no actor is found or the weapon is busy.
    EntityAnimDeleteProp(c);
    Actor* actor = GameCharactersBodies_Get()->ActorSet_FindByGuid(c->ownerObject->guid);
    if (actor && GameCharactersBodyItems_Get()->Actor_IsItemInHand(actor) &&
        !GameCharactersBodyItems_Get()->Actor_IsWeaponBusy(actor))
      EntityAnimSend(c, kEntityMsgStowItem);
  } else if (bits & kEntityMarkerOtherItem) {
    Actor* actor = GameCharactersBodies_Get()->ActorSet_FindByGuid(c->ownerObject->guid);
    if (actor && !GameCharactersBodyItems_Get()->Actor_IsItemInHand(actor)) EntityAnimSend(c, kEntityMsgOtherItem);
  }
}

void EntityAnimComponent_PlayExitClip(EntityAnimComponent* c, const AnimTagQuery& tags, const AnimAssetClip* clip) {
  if (!c->asset || !c->ownerObject || !clip) return;
  const uint32_t animId = AnimClip_ResolveAnimId(clip, tags);
  if (!animId) return;
  if (Actor* actor = GameCharactersBodies_Get()->ActorSet_FindByGuid(c->ownerObject->guid)) {
    // An actor with a current move, or with health at or below zero, gets no exit clip. Owners
    // without an actor skip this test.
    if (GameCharactersBodyMoves_Get()->Actor_HasCurrentMove(actor) ||
        GameCharactersBodies_Get()->Actor_Health(actor) <= 0.0f)
      return;
  }
  AnimBlendNode* node = ObjectAnimComponent_GetNode(c, true);
  if (!c->instance || !node) return;
  // The link is made after the last early return, because from here
  // ObjectAnimComponent_PlayOnLayer takes it over.
  BlendLink* link = ObjectAnimComponent_MakeLink(clip, 0.0f, false);
  // A failed start stores 0, which IsIdle reads as no exit clip.
  c->exitInstanceId = ObjectAnimComponent_PlayOnLayer(c, 0x80007, c->mainLayer, animId, link, node, -1.0f);
}
