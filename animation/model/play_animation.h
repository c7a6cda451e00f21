// Plays one animation on a model instance's animation set: the general form
// cutscene actors and other callers start clips with.
//
//   AnimInstance* a = ModelInstance_PlayAnimation(model, 0x1000D, 0x8000, hash, new BlendLink(), nullptr);
#pragma once
#include <cstdint>

class AnimBlendNode;
class AnimInstance;
class BlendLink;
class ModelInstance;

// The default animation a hash of 0 plays.
constexpr uint32_t kDefaultAnimationHash = 0xC1FF0752u;

// AnimSet_PlayAnim with the hash as id and clip (0 plays the default
// animation), flags | 4 and the priority as sort key; the set owns the link
// from then on. Null when the set refused it.
AnimInstance* ModelInstance_PlayAnimation(ModelInstance* model, uint32_t flags, uint32_t priority,
                                          uint32_t animationHash, BlendLink* link, AnimBlendNode* parent);
