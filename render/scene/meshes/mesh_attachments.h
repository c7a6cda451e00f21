// The walks of the mesh renderers over the models hung on a model (the X-ray
// view and the skin effect draw them with their own state): a visitor that
// hands each attached model instance with a primary slot to a draw, and the
// slots such a model draws.
#pragma once
#include <cstdint>

#include "animation/model/model_instance.h"
#include "entity/objects/services/object_model.h"

// Attachments hang at most this deep under a drawn model.
constexpr int32_t kMeshAttachMaxDepth = 8;

// Slots 0..m-1 of an attached model: m = its filled slots when at most 1,
// else all 3.
inline uint32_t MeshAttachment_Slots(const ModelInstance* model) {
  uint32_t filled = 0;
  for (const SkinnedModel* s : model->skeletons) filled += s ? 1 : 0;
  return filled <= 1 ? filled : 3;
}

class MeshAttachmentVisitor final : public RenderVisitor {
 public:
  using DrawFn = void (*)(void* state, ModelInstance* model, int32_t depth);
  MeshAttachmentVisitor(DrawFn draw, void* state, int32_t depth) : draw_(draw), state_(state), depth_(depth) {}
  void Visit(ObjectModel* object, int32_t, uint32_t) override {
    ModelInstance* model = object && object->ModelTypeId() == ModelInstance::kModelInstanceTypeId
                               ? static_cast<ModelInstance*>(object)
                               : nullptr;
    if (model && model->skeletons[0]) draw_(state_, model, depth_);
  }

 private:
  DrawFn draw_;
  void* state_;
  int32_t depth_;
};
