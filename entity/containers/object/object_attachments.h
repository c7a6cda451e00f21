// What other code does to single blocks of a container object: pushing its
// loose bodies when it is hit, and hanging models on its blocks so that
// they survive rebuilds of the block tree (each is re-attached to its block
// and bone, or to another body block of the same group).
//
//   ContainerObject_ApplyImpulse(o, origin, Vec3{0, 0, 0}, &payload, &explosion, -1);
//   ContainerObject_AttachModel(o, gun, offset, rotation, bone, pathId);
//   ContainerObject_DetachModel(o, gun);           // false: never attached
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class AttachNode;
class ContainerObject;
class ModelInstance;
class ObjectModel;
struct ContainerHitPayload;
struct ExplosionDefinition;

// One model hung on a block: the model, its offset and rotation on the
// bone, the bone, the block's path. A node record (another object's model
// hung at an attachment point) keeps the point's key and the node, which
// belongs to that object; bone -1.
struct ContainerAttachment {
  ModelInstance* model = nullptr;
  Vec3 offset{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
  int32_t bone = 0;
  uint32_t pathId = 0;
  uint32_t key = 0;           // 0 for a model record
  AttachNode* node = nullptr;  // null for a model record
  ContainerAttachment* next = nullptr;
};

// Pushes the dynamic bodies (all, or the one of targetBody unless it is
// -1) along the direction, or away from the origin when it is zero, by the
// explosion's push at the distance; beyond the outer radius nothing. Only
// with a network game object and a root block. An explosion whose radii or
// pushes are negative or not finite pushes nothing (console line).
void ContainerObject_ApplyImpulse(ContainerObject* object, const Vec3& origin, const Vec3& direction,
                                  const ContainerHitPayload* payload, const ExplosionDefinition* info,
                                  int32_t targetBody);
// Hands the impulse `argument` at the position to the body block the path
// leads to (frozen blocks pass it on; see the source). Only with a network
// game object and a root block; nothing when no body is reached.
void ContainerObject_TriggerBody(ContainerObject* object, const Vec3& argument, const Vec3& position,
                                 int32_t pathId);
// Attaches the model at the bone of the block's model and remembers it;
// false for path -1, no model, no root, a block without model or a bone
// the skeleton lacks.
bool ContainerObject_AttachModel(ContainerObject* object, ModelInstance* model, const Vec3& offset,
                                 const Quat& rotation, int32_t bone, int32_t pathId);
// Hangs the owner's model at the attachment point `key` of the block's
// model through a new node (the owner's from then on) and remembers it;
// null for no owner, no root, a block without model or a point the model
// lacks (the node is deleted again).
AttachNode* ContainerObject_AttachNode(ContainerObject* object, ObjectModel* owner, int32_t pathId, uint32_t key);
// The same for the block that holds the attachment point.
AttachNode* ContainerObject_AttachNodeAtPoint(ContainerObject* object, ObjectModel* owner, uint32_t key);
// Forgets the model and detaches it from the first body block carrying it;
// whether one did.
bool ContainerObject_DetachModel(ContainerObject* object, ModelInstance* model);
// After a rebuild: the record's model on its block again (see the header).
void ContainerObject_Reattach(ContainerObject* object, ContainerAttachment* record);
void ContainerObject_ReattachAll(ContainerObject* object);
// Frees every record (the models stay where they are).
void ContainerObject_ClearAttachments(ContainerObject* object);
