#include "entity/containers/queries/object_tree.h"

#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/queries/body_picker.h"
#include "entity/objects/game_object.h"
#include "entity/objects/services/render_model.h"

void PhysicalObject_AttachComponentTree(PhysicalTreeLink* link, uint32_t definitionId, const StateVector* initial) {
  if (!link || !link->object || link->root) return;
  ContainerComponent* root = BlockDefinitionTable_CreateComponent(definitionId, &link->owner, 0);
  if (!root) return;
  link->root = root;
  root->pathId = 0;
  ComponentAttachContext context;
  context.guid = kComponentGuidNone;
  root->Attach(nullptr, &context);
  if (initial) root->ApplyState(*initial, nullptr, 0);

  ContainerBodyPicker picker;
  root->VisitFiltered(&picker, ComponentFilter{});
  const BodyDefinition* body = ContainerBodyPicker_Definition(&picker);
  if (!body || body->modelKey == 0) return;
  link->modelKey = body->modelKey;
  link->animationKey = body->animationKey;
  link->bodyReleased = true;
}

PhysicalTreeLink::~PhysicalTreeLink() { PhysicalTreeLink_Release(this); }

void PhysicalTreeLink_Release(PhysicalTreeLink* link) {
  if (!link || !link->root) return;
  ContainerComponent_Delete(link->root);
  link->root = nullptr;
}

void HeldObjectSync(HeldObjectLink* link) {
  if (!link || !link->enabled || !link->model || !link->object) return;
  HeldModelSlot& slot = link->model->slots[link->layout ? 1 : 0];
  RenderModel& render = link->object->renderModel;
  if (!link->object->IsAttached()) {
    render.flags |= kRenderLyingForm;
    slot.flags = (slot.flags & ~kHeldModelHeld) | kHeldModelFree;
    if (link->sync && link->state == 1) {
      link->state = 0;
      if (slot.component) slot.component->SetState(0);
    }
    return;
  }
  if (!link->keepFree) render.flags &= ~kRenderLyingForm;
  slot.flags = (slot.flags & ~kHeldModelFree) | kHeldModelHeld;
  if (link->sync && link->state != 1) {
    link->state = 1;
    if (slot.component) slot.component->SetState(1);
  }
}
