// The animation set of a model instance: the root blend node, the id tables
// of blend nodes and animation instances, the collected marker bits and the
// counters that make evaluation lazy (nothing is produced twice for one
// value of changeCounter).
//
//   AnimInstance* a = AnimSet_PlayAnim(&model->animSet, hash, kNodeFirstFreeId, 10, hash,
//                                      new BlendLink(), nullptr, model);
//   if (a) a->HandleCommand(kAnimCmdPlay, nullptr);
//   ... ModelInstance_Update(model, dt);
//   AnimSet_Evaluate(&model->animSet, model, 0);
#pragma once
#include <cstdint>

#include "animation/playback/anim_node.h"
#include "foundation/containers/hash_table.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

struct AnimSet {
  AnimBlendNode* root = nullptr;  // owned; not in blendNodes
  HashTable blendNodes;
  HashTable instances;
  uint32_t markerBits = 0;
  uint32_t changeCounter = 1;
  uint32_t rootBoneCounter = 0;
  uint32_t poseCounter = 0;
  uint32_t rootMotionCounter = 0;
  uint32_t markerCounter = 0;
};

void AnimSet_Construct(AnimSet* set);
void AnimSet_Destroy(AnimSet* set);
AnimBlendNode* AnimSet_AddBlendNode(AnimSet* set, uint32_t id, uint32_t flags, uint32_t sortKey, BlendLink* link,
                                    AnimBlendNode* parent, ModelInstance* owner);
AnimInstance* AnimSet_PlayAnim(AnimSet* set, uint32_t id, uint32_t flags, uint32_t sortKey, uint32_t clipHash,
                               BlendLink* link, AnimBlendNode* parent, ModelInstance* owner);
bool AnimSet_RemoveById(AnimSet* set, uint32_t id);
AnimBlendNode* AnimSet_FindBlendNode(const AnimSet* set, uint32_t id);
AnimInstance* AnimSet_FindInstance(const AnimSet* set, uint32_t id);
// A blend node by id, the root for its own id or an unknown one.
AnimBlendNode* AnimSet_ParentOf(const AnimSet* set, const AnimNode* node);

// The whole evaluation: root bone, pose, pose modifiers, IK, and the push of
// bone transforms to the attachments. Main thread.
void AnimSet_Evaluate(AnimSet* set, ModelInstance* instance, int32_t lodMode);
// The pose-only form for task workers: root bone, pose and the root buffer
// only; the pose modifiers, IK and the push to attachments are left to
// AnimSet_FinishEvaluate on the main thread after the job.
bool AnimSet_EvaluatePoseOnly(AnimSet* set, ModelInstance* instance, int32_t lodMode);
void AnimSet_FinishEvaluate(AnimSet* set, ModelInstance* instance, int32_t lodMode);
void AnimSet_EvaluateRootBone(AnimSet* set, ModelInstance* instance);
bool AnimSet_EvaluatePose(AnimSet* set, ModelInstance* instance, int32_t lastBone, int32_t lodMode);
void AnimSet_SyncPlayer(AnimSet* set, ModelInstance* instance);
uint32_t AnimSet_CollectMarkers(AnimSet* set);
// Captures the root's buffer and plays it beneath every layer; null while
// the stored pose plays already.
AnimInstance* AnimSet_PlayStoredPose(AnimSet* set, BlendLink* link, ModelInstance* instance, Vec3* outPosition,
                                     Quat* outRotation, PosePlacement* captureHook);
// The bone limit of a pose evaluation (lodMode 0 distance rule, 1 lastBone,
// 2 the reduced bone count), capped at lastBone.
int32_t AnimSet_BoneLimit(const ModelInstance* instance, int32_t lastBone, int32_t lodMode);

// The global frame number blend nodes stamp their updates with.
uint32_t AnimSet_FrameNumber();

AnimInstance* ModelInstance_FindAnimInstance(ModelInstance* instance, uint32_t id);
