// The pickup body part's operations: the pickup set, the state word with
// its visual and effects, the definition's effects and child objects.
#include "entity/objects/pickups/pickup_body_part.h"

#include "entity/core/entity_set.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/game_object.h"
#include "entity/objects/pickups/pickup_object.h"
#include "entity/objects/pickups/pickup_tree.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "entity/objects/services/render_model.h"
#include "foundation/containers/array.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "resources/blueprint.h"

namespace {

// An id of 0 means no idle effect, so a second call does nothing.
void PickupDeactivateIdle(PickupBodyPart* part) {
  if (part->idleEffect != 0) Fx_QueueSetActive(part->idleEffect, false);
  part->idleEffect = 0;
}

}  // namespace

// Sets the blueprint key that PickupBodyPart_Definition looks up, so it must run before the
// functions that need the definition. The result of the insert is kept because the destructor may
// remove the owner only if this part put it in.
void PickupBodyPart_Construct(GameObject* owner, PickupBodyPart* part) {
  owner->blueprintKey = kPickupDefinitionsBlueprint;
  part->inPickupSet = EntitySet_InsertRuntimeUnique(EntitySets_Pickups(), owner);
  PickupTree_SetDirty();
  part->holder.owner = owner;
}

void PickupBodyPart_Destruct(GameObject* owner, PickupBodyPart* part) {
  PickupDeactivateIdle(part);
  if (part->inPickupSet) EntitySet_RemoveRuntimeBoth(EntitySets_Pickups(), owner);
  part->inPickupSet = false;
  PickupTree_SetDirty();
  if (owner->runtimeFlags & kRuntimeInUpdateSet) PlacedObject_DisableUpdates(owner);
  // Deletes the node or, if it still hangs on a mesh, detaches it so that it deletes itself.
  AttachNodeHolder_Release(&part->holder);
}

const AttribSet* PickupBodyPart_Definition(const GameObject* owner) {
  return Blueprint_FindProperty(owner->blueprintKey, owner->blueprintEntry);
}

// Returns 0 when there is no definition or the attribute names no effect, which callers can store
// directly as "no effect".
uint32_t PickupBodyPart_SpawnDefinitionEffect(GameObject* owner, uint32_t attributeHash) {
  const AttribSet* definition = PickupBodyPart_Definition(owner);
  if (!definition) return 0;
  const uint32_t templateId = AttribSet_GetHash(definition, attributeHash, 0);
  if (templateId == 0) return 0;
  Matrix3 orientation;
  Matrix3_FromDirection(&orientation, Vec3{0.0f, -1.0f, 0.0f});
  // The qualified call uses GameObject's own position even if a derived class overrides
  // GetPosition.
  const Vec3 position = owner->GameObject::GetPosition();
  return Fx_SpawnEffect(position, orientation, templateId, kFxKindObject, kEntityGuidNone);
}

// Effects follow changes of the taken bit, not its value: setting the same state twice, or
// changing other bits, spawns nothing.
void PickupBodyPart_SetState(GameObject* owner, PickupBodyPart* part, uint32_t newState) {
  const uint32_t old = part->state;
  part->state = newState;
  const bool taken = (newState & kPickupStateTaken) != 0;
  const bool wasTaken = (old & kPickupStateTaken) != 0;
  // Without a visual node a taken pickup is hidden as a whole.
  if (!part->holder.node) PlacedObject_SetSuppressed(owner, 0, taken);
  // Hiding comes before this test, so a pickup without a definition still disappears when taken;
  // it just has no effects.
  if (!PickupBodyPart_Definition(owner)) return;
  if (taken && !wasTaken) {
    PickupDeactivateIdle(part);
    PickupBodyPart_SpawnDefinitionEffect(owner, kPickupAttrTakenEffect);
  } else if (!taken && wasTaken) {
    // The idle effect's id is kept so that it can be switched off when the pickup is taken; the
    // respawn effect is started and not tracked.
    part->idleEffect = PickupBodyPart_SpawnDefinitionEffect(owner, kPickupAttrIdleEffect);
    PickupBodyPart_SpawnDefinitionEffect(owner, kPickupAttrRespawnEffect);
  }
}

// Adds the definition's child objects, then starts the idle effect. Without a definition neither
// happens.
void PickupBodyPart_Start(GameObject* owner, PickupBodyPart* part, PickupChildFilter accepts) {
  const AttribSet* definition = PickupBodyPart_Definition(owner);
  if (!definition) return;
  const uint32_t childBlueprint = AttribSet_GetHash(definition, kPickupAttrChildBlueprint, 0);
  if (childBlueprint != 0) {
    ChildObjectTable* table = owner->GetChildTable();
    Array<int32_t> entries;
    Attrib_ReadNumberedIntList(definition, kPickupAttrChildList, 0, &entries);
    for (uint32_t i = 0; table && i < entries.count; ++i) {
      // The filter receives the position in the list, not the entry number stored there; a null
      // filter accepts every entry. A skipped child does not shift the positions of those after
      // it.
      if (accepts && !accepts(owner, i)) continue;
      const AttribSet* child = Blueprint_FindProperty(childBlueprint, uint32_t(entries[i]));
      if (child) table->AddChild(child, 0, 0, 0);
    }
  }
  // A pickup that is already taken starts without the idle effect; PickupBodyPart_SetState spawns
  // it when the taken bit clears.
  if (EntityCore_IsRunning(owner) && !EntityCore_IsPending(owner) && !(part->state & kPickupStateTaken))
    part->idleEffect = PickupBodyPart_SpawnDefinitionEffect(owner, kPickupAttrIdleEffect);
}

// True means that a visual node exists, even when its selected component has no model and nothing
// was submitted.
bool PickupBodyPart_SubmitForRender(PickupBodyPart* part) {
  if (!part->holder.node) return false;
  ModelComponent* c = AttachNodeHolder_Component(&part->holder);
  if (c && c->model) RenderModel_Submit(c->model, 0);
  return true;
}
