// Playing one animation on a model instance.
#include "animation/model/play_animation.h"

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"

AnimInstance* ModelInstance_PlayAnimation(ModelInstance* model, uint32_t flags, uint32_t priority,
                                          uint32_t animationHash, BlendLink* link, AnimBlendNode* parent) {
  // Returns before the link reaches the set, so with a null model the link stays with the caller.
  if (!model) return nullptr;
  // Replaced before the call so that id and clip both carry the default hash, not 0.
  const uint32_t hash = animationHash ? animationHash : kDefaultAnimationHash;
  return AnimSet_PlayAnim(&model->animSet, hash, flags | 4u, priority, hash, link, parent, model);
}
