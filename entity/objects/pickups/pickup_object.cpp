#include "entity/objects/pickups/pickup_object.h"

#include "entity/core/entity_set.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/pickups/pickup_tree.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "entity/objects/services/render_model.h"
#include "foundation/containers/array.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/blueprint.h"

namespace {

struct PickupSetHolder {
  EntitySet set;
  bool made = false;
  ~PickupSetHolder() {
    if (made) EntitySet_Destroy(&set);
  }
};
PickupSetHolder g_pickupSet;

IdList PickupListOf(uint32_t id) {
  IdList list;
  list.count = 1;
  list.ids[0] = id;
  return list;
}

void PickupDeactivateIdle(PickupObject* object) {
  if (object->idleEffect != 0) Fx_QueueSetActive(object->idleEffect, false);
  object->idleEffect = 0;
}

}  // namespace

EntitySet* EntitySets_Pickups() {
  if (!g_pickupSet.made) g_pickupSet.made = EntitySet_InitRuntime(&g_pickupSet.set, 4);
  return &g_pickupSet.set;
}

PickupObject::PickupObject(EntityGuid guid) : GameObject(guid) { PickupObject_Construct(this); }

PickupObject::~PickupObject() { PickupObject_Destruct(this); }

void PickupObject_Construct(PickupObject* object) {
  object->blueprintKey = kPickupDefinitionsBlueprint;
  object->inPickupSet = EntitySet_InsertRuntimeUnique(EntitySets_Pickups(), object);
  PickupTree_SetDirty();
  object->holder.owner = object;
}

void PickupObject_Destruct(PickupObject* object) {
  PickupDeactivateIdle(object);
  if (object->inPickupSet) EntitySet_RemoveRuntimeBoth(EntitySets_Pickups(), object);
  object->inPickupSet = false;
  PickupTree_SetDirty();
  if (object->runtimeFlags & kRuntimeInUpdateSet) PlacedObject_DisableUpdates(object);
  AttachNodeHolder_Release(&object->holder);
}

void PickupObject::ReadState(ChunkReader* reader) { ChunkReader_ReadU32(reader, &state); }

void PickupObject::ShowVisual() {
  if (ModelComponent* c = AttachNodeHolder_Component(&holder)) {
    IdList list;
    GetDefaultIdList(&list);
    ModelComponent_SetIdList(c, list, holder.node);
  }
}

void PickupObject::HideVisual() {
  if (ModelComponent* c = AttachNodeHolder_Component(&holder))
    ModelComponent_SetIdList(c, PickupListOf(kPickupIdHidden), holder.node);
}

void PickupObject::GetDefaultIdList(IdList* out) { *out = PickupListOf(kPickupIdShown); }

void PickupObject::SubmitForRender() {
  if (!holder.node) {
    GameObject::SubmitForRender();
    return;
  }
  ModelComponent* c = AttachNodeHolder_Component(&holder);
  if (c && c->model) RenderModel_Submit(c->model, 0);
}

void PickupObject::Update() { PickupObject_Update(this); }

void PickupObject::ApplyBlueprint(const AttribSet* blueprint) {
  definitionId = blueprint ? AttribSet_GetHash(blueprint, kPickupAttrDefinitionId, 0) : 0;
}

void PickupObject::Start() { PickupObject_Start(this); }

const AttribSet* PickupObject_Definition(const PickupObject* object) {
  return Blueprint_FindProperty(object->blueprintKey, object->blueprintEntry);
}

uint32_t PickupObject_SpawnDefinitionEffect(PickupObject* object, uint32_t attributeHash) {
  const AttribSet* definition = PickupObject_Definition(object);
  if (!definition) return 0;
  const uint32_t templateId = AttribSet_GetHash(definition, attributeHash, 0);
  if (templateId == 0) return 0;
  Matrix3 orientation;
  Matrix3_FromDirection(&orientation, Vec3{0.0f, -1.0f, 0.0f});
  const Vec3 position = object->GameObject::GetPosition();
  return Fx_SpawnEffect(position, orientation, templateId, kFxKindObject, kEntityGuidNone);
}

void PickupObject_SetState(PickupObject* object, uint32_t newState) {
  const uint32_t old = object->state;
  object->state = newState;
  const bool taken = (newState & kPickupStateTaken) != 0;
  const bool wasTaken = (old & kPickupStateTaken) != 0;
  // Without a visual node a taken pickup is hidden as a whole.
  if (!object->holder.node) PlacedObject_SetSuppressed(object, 0, taken);
  if (!PickupObject_Definition(object)) return;
  if (taken && !wasTaken) {
    PickupDeactivateIdle(object);
    PickupObject_SpawnDefinitionEffect(object, kPickupAttrTakenEffect);
  } else if (!taken && wasTaken) {
    object->idleEffect = PickupObject_SpawnDefinitionEffect(object, kPickupAttrIdleEffect);
    PickupObject_SpawnDefinitionEffect(object, kPickupAttrRespawnEffect);
  }
}

void PickupObject_Update(PickupObject* object) {
  if (!object->holder.node) return;
  if (object->state & kPickupStateTaken)
    object->HideVisual();
  else
    object->ShowVisual();
  AttachNodeHolder_Update(&object->holder);
}

void PickupObject_Start(PickupObject* object) {
  const AttribSet* definition = PickupObject_Definition(object);
  if (!definition) return;
  const uint32_t childBlueprint = AttribSet_GetHash(definition, kPickupAttrChildBlueprint, 0);
  if (childBlueprint != 0) {
    ChildObjectTable* table = object->GetChildTable();
    Array<int32_t> entries;
    Attrib_ReadNumberedIntList(definition, kPickupAttrChildList, 0, &entries);
    for (uint32_t i = 0; table && i < entries.count; ++i) {
      if (!object->AcceptsChildEntry(i)) continue;
      const AttribSet* child = Blueprint_FindProperty(childBlueprint, uint32_t(entries[i]));
      if (child) table->AddChild(child, 0, 0, 0);
    }
  }
  if (EntityCore_IsRunning(object) && !EntityCore_IsPending(object) && !(object->state & kPickupStateTaken))
    object->idleEffect = PickupObject_SpawnDefinitionEffect(object, kPickupAttrIdleEffect);
}
