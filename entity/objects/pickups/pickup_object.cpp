/*
 * Runs the in-world pickup on top of PickupBodyPart, which does the work for construction, state
 * changes, effects, start and drawing. What is decided here is the visual: each update picks the
 * shown or hidden id list from bit 0 of the state word and then updates the holder. The set of
 * runtime pickups also lives here and is made on first use.
 */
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

}  // namespace

EntitySet* EntitySets_Pickups() {
  if (!g_pickupSet.made) g_pickupSet.made = EntitySet_InitRuntime(&g_pickupSet.set, 4);
  return &g_pickupSet.set;
}

// GameObject is a virtual base, so this initialiser counts only when PickupObject is the
// most-derived class; a deriving class must initialise GameObject itself. Overrides in a deriving
// class are not yet reachable while this constructor runs.
PickupObject::PickupObject(EntityGuid guid) : GameObject(guid) { PickupObject_Construct(this); }

PickupObject::~PickupObject() { PickupObject_Destruct(this); }

void PickupObject_Construct(PickupObject* object) { PickupBodyPart_Construct(object, object); }

void PickupObject_Destruct(PickupObject* object) { PickupBodyPart_Destruct(object, object); }

// Only the word is stored, without going through PickupObject_SetState; the next Update brings the
// visual into line with it.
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

// Override this to change the shown look; HideVisual does not consult it.
void PickupObject::GetDefaultIdList(IdList* out) { *out = PickupListOf(kPickupIdShown); }

void PickupObject::SubmitForRender() {
  if (!PickupBodyPart_SubmitForRender(this)) GameObject::SubmitForRender();
}

void PickupObject::Update() { PickupObject_Update(this); }

void PickupObject::ApplyBlueprint(const AttribSet* blueprint) {
  // Unlike the level entity, a null blueprint here resets the definition to 0.
  definitionId = blueprint ? AttribSet_GetHash(blueprint, kPickupAttrDefinitionId, 0) : 0;
}

void PickupObject::Start() { PickupObject_Start(this); }

const AttribSet* PickupObject_Definition(const PickupObject* object) { return PickupBodyPart_Definition(object); }

uint32_t PickupObject_SpawnDefinitionEffect(PickupObject* object, uint32_t attributeHash) {
  return PickupBodyPart_SpawnDefinitionEffect(object, attributeHash);
}

void PickupObject_SetState(PickupObject* object, uint32_t newState) { PickupBodyPart_SetState(object, object, newState); }

void PickupObject_Update(PickupObject* object) {
  if (!object->holder.node) return;
  if (object->state & kPickupStateTaken)
    object->HideVisual();
  else
    object->ShowVisual();
  AttachNodeHolder_Update(&object->holder);
}

void PickupObject_Start(PickupObject* object) {
  // The lambda captures nothing, so it converts to the plain function pointer the filter type
  // needs. AsPickupObject does the downcast because static_cast cannot go down from a virtual
  // base.
  PickupBodyPart_Start(object, object, [](GameObject* owner, uint32_t index) {
    return owner->AsPickupObject()->AcceptsChildEntry(index);
  });
}
