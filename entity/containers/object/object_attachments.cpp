/*
 * Hangs models on the blocks of a container object and keeps a linked list of records on that
 * object, so that the models can be hung again once its block tree has been rebuilt. Attaching
 * puts the model on first and links the record in at the head of the list if that worked.
 * Reattaching searches the current tree by the recorded path, bone or key and writes back where
 * the model ended up. The list owns its records; freeing one leaves its model and node alone.
 */
#include "entity/containers/object/object_attachments.h"

#include <new>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "entity/containers/blocks/body_block.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/object/container_object.h"
#include "resources/models/skinned_model.h"

namespace {
// Counts the bones of the first skeleton; no model or no skeleton gives 0, so the range checks
// against it refuse every bone.
int32_t ContainerAttachBoneCount(ModelInstance* m) {
  return m && m->skeletons[0] ? m->skeletons[0]->boneCount : 0;
}

bool ContainerAttachCarries(ModelInstance* m, ModelInstance* child) {
  if (!m) return false;
  for (AttachNode* n = m->nodes; n; n = n->nextSibling)
    if (AttachNode_AsModelInstance(n->ChildMesh()) == child) return true;
  return false;
}

bool ContainerAttachOn(ModelInstance* m, const ContainerAttachment* r, int32_t bone) {
  if (!m || bone < 0 || bone >= ContainerAttachBoneCount(m)) return false;
  return ModelInstance_AttachAtBone(m, r->model, r->offset, r->rotation, bone);
}

// The first body block of a group that takes the model: at the recorded
// bone only, or (anyBone) at it when the skeleton has it, else at bone 0.
class ContainerReattachVisitor : public BlockVisitor {
 public:
  void GetFilter(BlockFilter* out) override { *out = BlockFilter{0, 1u << kBlockType_Body, 2}; }
  // A block that refuses the model leaves the record as it was, and the next block gets its turn.
  // Once one has taken it, done turns the remaining visits into no-ops, so the model is hung once.
  void Visit(ContainerBlock* block) override {
    if (done || block->TypeId() != kBlockType_Body) return;
    ModelInstance* m = block->GetModel();
    if (!m) return;
    int32_t bone = record->bone;
    if (bone < 0 || bone >= ContainerAttachBoneCount(m)) {
      if (!anyBone) return;
      bone = 0;
    }
    if (!ContainerAttachOn(m, record, bone)) return;
    // The record moves with the model, so the next rebuild starts from what took it. With anyBone,
    // a record for bone 7 on a skeleton of 4 bones reads bone 0 from then on.
    record->pathId = uint32_t(block->path);
    record->bone = bone;
    done = true;
  }
  ContainerAttachment* record = nullptr;
  bool anyBone = false;
  bool done = false;
};

class ContainerDetachVisitor : public BlockVisitor {
 public:
  void GetFilter(BlockFilter* out) override { *out = BlockFilter{0, 1u << kBlockType_Body, 2}; }
  void Visit(ContainerBlock* block) override {
    if (done || block->TypeId() != kBlockType_Body) return;
    ModelInstance* m = block->GetModel();
    if (m && ContainerAttachCarries(m, model)) done = ModelInstance_DetachInstance(m, model);
  }
  ModelInstance* model = nullptr;
  bool done = false;
};
}  // namespace

bool ContainerObject_AttachModel(ContainerObject* o, ModelInstance* model, const Vec3& offset, const Quat& rotation,
                                 int32_t bone, int32_t pathId) {
  if (!o || !o->root || !model || pathId == -1) return false;
  ContainerBlock* block = ContainerObject_FindBlock(o, pathId);
  ModelInstance* m = block ? block->GetModel() : nullptr;
  if (!m || bone < 0 || bone >= ContainerAttachBoneCount(m)) return false;
  // Allocated before the model is hung: if memory runs out, the model isn't left on the block
  // without a record to bring it back.
  auto* record = new (std::nothrow) ContainerAttachment;
  if (!record) return false;
  if (!ModelInstance_AttachAtBone(m, model, offset, rotation, bone)) {
    delete record;
    return false;
  }
  record->model = model;
  record->offset = offset;
  record->rotation = rotation;
  record->bone = bone;
  record->pathId = uint32_t(pathId);
  record->next = o->attachments;
  o->attachments = record;
  return true;
}

AttachNode* ContainerObject_AttachNode(ContainerObject* o, ObjectModel* owner, int32_t pathId, uint32_t key) {
  if (!o || !o->root || !owner || pathId == -1) return nullptr;
  ContainerBlock* block = ContainerObject_FindBlock(o, pathId);
  ModelInstance* m = block ? block->GetModel() : nullptr;
  ModelInstance* carried = AttachNode_AsModelInstance(owner);
  if (!m || !carried) return nullptr;
  auto* record = new (std::nothrow) ContainerAttachment;
  auto* node = record ? new (std::nothrow) ChildInstanceAttach(carried, false) : nullptr;
  // One exit covers a missing record, a missing node and a refused attach; deleting null does
  // nothing, so both deletes can run in all three cases.
  if (!node || !node->Attach(m, key, false)) {
    delete node;
    delete record;
    return nullptr;
  }
  block->RequestUpdate();
  record->model = carried;
  record->bone = -1;
  record->pathId = uint32_t(pathId);
  record->key = key;
  record->node = node;
  record->next = o->attachments;
  o->attachments = record;
  return node;
}

AttachNode* ContainerObject_AttachNodeAtPoint(ContainerObject* o, ObjectModel* owner, uint32_t key) {
  if (!o || !o->root) return nullptr;
  bool found = false;
  ContainerBlock* block = o->root->FindAttachPoint(key, &found);
  return block ? ContainerObject_AttachNode(o, owner, block->path, key) : nullptr;
}

// List and tree are handled separately. The first record of the model is dropped if there is one,
// then the body blocks are searched either way, so the result tells whether a block let the model
// go, not whether a record existed.
bool ContainerObject_DetachModel(ContainerObject* o, ModelInstance* model) {
  if (!o || !model) return false;
  for (ContainerAttachment** at = &o->attachments; *at; at = &(*at)->next) {
    if ((*at)->model != model) continue;
    ContainerAttachment* gone = *at;
    *at = gone->next;
    delete gone;
    break;
  }
  if (!o->root) return false;
  ContainerDetachVisitor visitor;
  visitor.model = model;
  BlockFilter filter;
  visitor.GetFilter(&filter);
  o->root->Walk(&visitor, &filter);
  return visitor.done;
}

void ContainerObject_Reattach(ContainerObject* o, ContainerAttachment* r) {
  if (!o || !o->root || !r || !r->model) return;
  if (r->key != 0 && r->node) {
    // A node the old tree's model let go of: on the point's block again.
    if (r->node->parent) return;
    bool found = false;
    // The point is looked up by key first, since the rebuilt tree may hold it at another path; the
    // recorded path is the fallback.
    ContainerBlock* block = o->root->FindAttachPoint(r->key, &found);
    if (!block) block = ContainerObject_FindBlock(o, int32_t(r->pathId));
    ModelInstance* m = block ? block->GetModel() : nullptr;
    if (m && r->node->Attach(m, r->key, false)) {
      r->pathId = uint32_t(block->path);
      block->RequestUpdate();
    }
    return;
  }
  ContainerBlock* block = ContainerObject_FindBlock(o, int32_t(r->pathId));
  ModelInstance* m = block ? block->GetModel() : nullptr;
  // Already in place: hanging it again would put the model on the block twice.
  if (m && ContainerAttachCarries(m, r->model)) return;
  if (m && r->bone < ContainerAttachBoneCount(m) && ContainerAttachOn(m, r, r->bone)) return;
  // The block is gone or lacks the bone: another body block of its group.
  int32_t parent = PathId_Parent(int32_t(r->pathId));
  // Path 0x203 has parent 2, so the search starts at the block at path 2; path 3 has parent 0, so
  // it starts at the root.
  ContainerBlock* group = parent == 0 ? o->root : ContainerObject_FindBlock(o, parent);
  if (!group) return;
  ContainerReattachVisitor visitor;
  visitor.record = r;
  BlockFilter filter;
  visitor.GetFilter(&filter);
  group->Walk(&visitor, &filter);
  if (visitor.done) return;
  // Second pass, after no body block visited could take the recorded bone. Two passes let a later
  // block that has the bone win over an earlier one that could offer just bone 0.
  visitor.anyBone = true;
  group->Walk(&visitor, &filter);
}

void ContainerObject_ReattachAll(ContainerObject* o) {
  if (!o) return;
  for (ContainerAttachment* r = o->attachments; r; r = r->next) ContainerObject_Reattach(o, r);
}

void ContainerObject_ClearAttachments(ContainerObject* o) {
  if (!o) return;
  while (ContainerAttachment* r = o->attachments) {
    o->attachments = r->next;
    delete r;
  }
}
