#include "entity/objects/pickups/attach_node_holder.h"

#include "entity/objects/game_object.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/render_model.h"

ModelComponent* AttachNodeHolder_Component(AttachNodeHolder* holder) {
  if (!holder->node) return nullptr;
  return &holder->node->components[holder->variant ? 0 : 1];
}

void AttachNodeHolder_Update(AttachNodeHolder* holder) {
  if (!holder->owner || !holder->node) return;
  RenderModel& model = holder->owner->renderModel;
  if (holder->owner->IsAttached())
    model.flags &= ~kRenderLyingForm;
  else
    model.flags |= kRenderLyingForm;
}

void AttachNodeHolder_Release(AttachNodeHolder* holder) {
  IdListAttachment* node = holder->node;
  holder->node = nullptr;
  if (!node) return;
  // A node still hanging on a mesh is given up to it: detaching a node that
  // owns itself deletes it.
  if (node->IsAttached()) {
    node->flags |= kAttachOwnsSelf;
    node->Detach();
    return;
  }
  delete node;
}
