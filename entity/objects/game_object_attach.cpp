// Attachment of game objects to bones of other game objects and of
// containers, ordered by network time.
#include "entity/objects/game_object.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "network/base/net_game.h"

namespace {
// The common refusals of every attach: a stale time answers true and does
// nothing; an attached object, one without a mesh and one named as its own
// parent refuse. 0 = go on, 1 = answer true, 2 = answer false.
int AttachPrecheck(const GameObject* o, EntityGuid parent, float time) {
  if (time < o->attachTime) return 1;
  if (o->IsAttached() || !o->renderModel.modelInstance || parent == o->guid || parent == kEntityGuidNone) return 2;
  return 0;
}

void AttachReplaceNode(GameObject* o, AttachNode* node) {
  if (o->attachment && o->attachment != node) delete o->attachment;
  o->attachment = node;
}

// The carried mesh at the bone from the attach on, the parent's mesh first
// brought to the parent's place (a parent that stands on its own pushes
// its place into its mesh only when it is drawn).
void AttachPlaceCarried(GameObject* target, BoneAttachNode* node) {
  if (!target->IsAttached())
    ObjectModel_SetTransform(target->renderModel.modelInstance, target->GetPosition(), target->GetOrientation());
  BoneAttachNode_PlaceCarried(node);
}

void AttachCommit(GameObject* o, EntityGuid parent, float time) {
  o->attachTime = time;
  o->parentGuid = parent;
  if (o->attachment) o->attachment->SetHidden(o->suppression != 0);
}
}  // namespace

bool GameObject::AttachToBone(EntityGuid parent, uint32_t boneHash, float time, uint32_t flags) {
  if (int r = AttachPrecheck(this, parent, time)) return r == 1;
  ObjectModel* mesh = renderModel.modelInstance;
  GameObject* target = GameObject_FindByGuid(parent);
  if (target && target->renderModel.modelInstance) {
    auto* node = new BoneAttachNode(mesh);
    AttachReplaceNode(this, node);
    OnAttached();
    if (!node->AttachTo(target->renderModel.modelInstance, boneHash, flags)) {
      delete node;
      attachment = nullptr;
      return false;
    }
    // The mesh stands at the bone from the attach on: the object takes its
    // place from the mesh (SyncModel) before the owner's next step moves it.
    AttachPlaceCarried(target, node);
  } else if (RuntimeObject* container = target ? nullptr : Container_FindByGuid(parent, true)) {
    ContainerService* containers = ContainerService_Get();
    AttachNode* node = containers->AttachObject(container, mesh, boneHash, time);
    if (!node) return false;
    AttachReplaceNode(this, node);
    OnAttached();
    if ((flags & 1) && NetGame_IsRunning())
      GameObjectPhysics_Link()->SetIgnoredHandle(guid, containers->BonePartHandleId(container, boneHash));
  } else {
    return false;
  }
  if (flags & 1)
    objectFlags |= kGameObjAttachFlag;
  else
    objectFlags &= ~kGameObjAttachFlag;
  AttachCommit(this, parent, time);
  return true;
}

bool GameObject::AttachAtOffset(EntityGuid parent, const Vec3& offset, const Quat& rotation, int32_t boneIndex,
                                float time, int32_t extra) {
  if (int r = AttachPrecheck(this, parent, time)) return r == 1;
  ObjectModel* mesh = renderModel.modelInstance;
  bool done = false;
  if (RuntimeObject* container = Container_FindByGuid(parent, true)) {
    done = ContainerService_Get()->AttachAtOffset(container, mesh, offset, rotation, boneIndex, extra);
  } else if (GameObject* target = GameObject_FindByGuid(parent)) {
    done = target->renderModel.modelInstance &&
           ObjectModel_AttachAtBone(target->renderModel.modelInstance, mesh, offset, rotation, boneIndex);
  }
  if (!done) return false;
  attachTime = time;
  parentGuid = parent;
  return true;
}

bool GameObject::AttachWithNode(EntityGuid parent, uint32_t boneHash, uint16_t value, const uint32_t words[3],
                                float time) {
  if (int r = AttachPrecheck(this, parent, time)) return r == 1;
  GameObject* target = GameObject_FindByGuid(parent);
  if (!target || !target->renderModel.modelInstance) return false;
  auto* node = new BoneAttachNode(renderModel.modelInstance);
  node->variant = true;
  node->value16 = value;
  for (int i = 0; i < 3; ++i) node->words[i] = words[i];
  if (!node->AttachTo(target->renderModel.modelInstance, boneHash, 0)) {
    delete node;
    return false;
  }
  AttachPlaceCarried(target, node);
  AttachReplaceNode(this, node);
  AttachCommit(this, parent, time);
  return true;
}

bool GameObject::Detach(float time) {
  if (time < attachTime) return true;
  if (!IsAttached()) return false;
  ObjectModel* mesh = renderModel.modelInstance;
  if (!mesh) return false;
  GameObject* target = GameObject_FindByGuid(parentGuid);
  RuntimeObject* container = target ? nullptr : Container_FindAnyByGuid(parentGuid);
  if (!target && !container) {
    attachTime = time;
    parentGuid = kEntityGuidNone;
    return false;
  }
  bool released;
  if (target)
    released = target->renderModel.modelInstance && ObjectModel_DetachInstance(target->renderModel.modelInstance, mesh);
  else
    released = ContainerService_Get()->DetachObject(container, mesh);
  if (!released) return false;
  const Vec3 p = mesh->position;
  const Matrix3 r = mesh->rotation;
  delete attachment;
  attachment = nullptr;
  objectFlags &= ~kGameObjAttachFlag;
  attachTime = time;
  parentGuid = kEntityGuidNone;
  SetTransform(p, r);
  return true;
}
