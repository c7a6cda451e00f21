// The animation tree of a model instance: blend nodes (inner nodes with a
// pose buffer) and animation instances (playing clips), siblings joined by
// blend links. A node owns its out-link, a link owns the node behind it, so
// destroying the first child of a blend node destroys the whole chain.
// Nodes are addressed by 32-bit ids through the set's two tables
// (animation/playback/anim_set.h).
#pragma once
#include <cstdint>

#include "animation/playback/anim_clip.h"
#include "animation/playback/pose_buffer.h"
#include "foundation/containers/array.h"
#include "foundation/containers/hash_table.h"

class BlendLink;
class ModelInstance;
struct Aabb;
struct SkinnedModel;

constexpr uint32_t kAnimRootNodeId = 3506402;
constexpr uint32_t kAnimRootSortKey = 0x4000;
constexpr uint32_t kAnimDefaultClipHash = 0xC1FF0752;
constexpr uint32_t kAnimStoredPoseId = 0xA7F301D4;

// Node flags (shared meaning unless marked).
constexpr uint32_t kNodeEnabled = 0x1;
constexpr uint32_t kNodeRemoveWhenFinished = 0x2;
constexpr uint32_t kNodeFirstFreeId = 0x4;
constexpr uint32_t kNodeRemovableByStop = 0x8;
constexpr uint32_t kNodeFullRootTranslation = 0x10;
constexpr uint32_t kNodeFullRootTurn = 0x20;
constexpr uint32_t kNodeFullRootTransform = 0x40;
constexpr uint32_t kNodeLoop = 0x10000;        // instance: loop for ever; blend node: ignore bare stop 3/4
constexpr uint32_t kNodeReversed = 0x20000;    // instance: reversed; blend node: keep buffer when disabled
constexpr uint32_t kNodeMirrored = 0x40000;    // instance: mirrored; blend node: share the parent's buffer
constexpr uint32_t kNodeComplete = 0x80000;    // instance: reported complete
constexpr uint32_t kNodeFullRootBoneTranslation = 0x100000;
constexpr uint32_t kNodeFullRootBoneRotation = 0x200000;
constexpr uint32_t kNodeRootTranslation = 0x400000;
constexpr uint32_t kNodeRootTurn = 0x800000;
constexpr uint32_t kNodeRootTransform = 0x1000000;
constexpr uint32_t kNodeRotateRootTranslation = 0x2000000;

// Node kinds, for IsA tests.
constexpr uint32_t kAnimNodeBlend = 0x424C4E44;     // "BLND"
constexpr uint32_t kAnimNodeInstance = 0x414E494E;  // "ANIN"

// Command codes.
enum AnimCommand : int32_t {
  kAnimCmdPlay = 0,
  kAnimCmdPause = 1,
  kAnimCmdStop = 2,
  kAnimCmdStopRemove = 3,
  kAnimCmdStopBeneath = 4,
  kAnimCmdFollow = 5,
};
struct AnimFollowArg {
  uint32_t id;
  float dt;
};

class AnimBlendNode;

class AnimNode {
 public:
  AnimNode(uint32_t id, uint32_t flags, uint32_t sortKey) : id(id), flags(flags), sortKey(sortKey) {}
  virtual ~AnimNode();  // destroys the out-link and so the rest of the chain
  AnimNode(const AnimNode&) = delete;
  AnimNode& operator=(const AnimNode&) = delete;

  virtual uint32_t TypeId() const = 0;
  bool IsA(uint32_t type) const { return TypeId() == type; }

  virtual void Enable() { flags |= kNodeEnabled; }
  virtual void Disable() { flags &= ~kNodeEnabled; }
  virtual uint32_t GetMarkerBits() = 0;
  virtual int32_t EvaluateBones(const SkinnedModel* skeleton, int32_t first, int32_t last, int32_t fillLimit,
                                float weight, bool layerBlend, AnimBlendNode* parent) = 0;
  virtual int32_t GetBounds(Aabb* box) = 0;
  virtual int32_t EvaluateRootMotion(const SkinnedModel* skeleton, float weight, bool layerBlend, bool spherical,
                                     AnimBlendNode* parent) = 0;
  // arg: the node for code 4, an AnimFollowArg for code 5, else null.
  virtual bool HandleCommand(int32_t code, const void* arg) = 0;
  virtual void Update(float dt, bool force) = 0;
  virtual bool IsAdditive() const = 0;
  virtual bool IsComplete() const = 0;
  virtual bool IsFinished() const = 0;
  virtual bool ShouldRemove() const = 0;
  virtual float GetRemainingTime() const = 0;
  virtual bool CloneInto(ModelInstance* target) = 0;

  uint64_t userValue = 0;
  ModelInstance* owner = nullptr;
  uint32_t id;
  uint32_t parentId = kAnimRootNodeId;
  uint32_t flags;
  uint32_t sortKey;
  BlendLink* outLink = nullptr;  // owned
  BlendLink* inLink = nullptr;   // owned by the previous sibling
};

// Blend-node bits beside the child count.
constexpr uint32_t kBlendAllComplete = 0x10000;
constexpr uint32_t kBlendAdditiveLayers = 0x20000;
constexpr uint32_t kBlendOwnsPose = 0x40000;

class AnimBlendNode : public AnimNode {
 public:
  // A node sharing its parent's buffer passes it; null makes an own one.
  AnimBlendNode(uint32_t id, uint32_t flags, uint32_t sortKey, PoseBuffer* sharedPose);
  ~AnimBlendNode() override;

  uint32_t TypeId() const override { return kAnimNodeBlend; }
  void Disable() override;
  uint32_t GetMarkerBits() override;
  int32_t EvaluateBones(const SkinnedModel* skeleton, int32_t first, int32_t last, int32_t fillLimit, float weight,
                        bool layerBlend, AnimBlendNode* parent) override;
  int32_t GetBounds(Aabb* box) override;
  int32_t EvaluateRootMotion(const SkinnedModel* skeleton, float weight, bool layerBlend, bool spherical,
                             AnimBlendNode* parent) override;
  bool HandleCommand(int32_t code, const void* arg) override;
  void Update(float dt, bool force) override;
  bool IsAdditive() const override;
  bool IsComplete() const override { return (nodeBits & kBlendAllComplete) != 0; }
  bool IsFinished() const override { return ChildCount() == 0; }
  bool ShouldRemove() const override { return (flags & kNodeRemoveWhenFinished) && IsFinished(); }
  float GetRemainingTime() const override { return 1e30f; }
  bool CloneInto(ModelInstance* target) override;

  uint32_t ChildCount() const { return nodeBits & 0xFFFF; }

  uint32_t nodeBits = 0;  // child count in the low 16 bits
  PoseBuffer* pose = nullptr;
  AnimNode* firstChild = nullptr;
  AnimNode* lastChild = nullptr;
  uint32_t lastUpdateFrame = 0xFFFFFFFFu;
};

// Play states and play-word bits.
constexpr uint32_t kPlayPaused = 1, kPlayPlaying = 2, kPlayFinished = 3;
constexpr uint32_t kPlayCountedLoop = 0x10000;
constexpr uint32_t kPlayAdditive = 0x20000;
constexpr uint32_t kPlayRemovable = 0x40000;
constexpr uint32_t kPlayRemovablePrev = 0x80000;
constexpr uint32_t kPlayEvents = 0x100000;

class AnimInstance : public AnimNode {
 public:
  AnimInstance(uint32_t id, uint32_t flags, uint32_t sortKey, uint32_t clipHash);
  ~AnimInstance() override;

  uint32_t TypeId() const override { return kAnimNodeInstance; }
  uint32_t GetMarkerBits() override;
  int32_t EvaluateBones(const SkinnedModel* skeleton, int32_t first, int32_t last, int32_t fillLimit, float weight,
                        bool layerBlend, AnimBlendNode* parent) override;
  int32_t GetBounds(Aabb* box) override;
  int32_t EvaluateRootMotion(const SkinnedModel* skeleton, float weight, bool layerBlend, bool spherical,
                             AnimBlendNode* parent) override;
  bool HandleCommand(int32_t code, const void* arg) override;
  void Update(float dt, bool force) override;
  bool IsAdditive() const override { return (playWord & kPlayAdditive) != 0; }
  bool IsComplete() const override { return (flags & kNodeComplete) != 0; }
  bool IsFinished() const override { return PlayState() == kPlayFinished; }
  bool ShouldRemove() const override { return (playWord & kPlayRemovablePrev) != 0; }
  float GetRemainingTime() const override { return remainingTime; }
  bool CloneInto(ModelInstance* target) override;

  uint32_t PlayState() const { return playWord & 0xFF; }
  uint32_t PendingState() const { return (playWord >> 8) & 0xFF; }
  void SetPending(uint32_t s) { playWord = (playWord & ~0xFF00u) | ((s & 0xFF) << 8); }

  uint32_t clipHash;
  AnimClip* clip = nullptr;
  bool ownsClip = false;  // the stored-pose kind owns its captured clip
  float duration = 0.0f;
  float rate = 0.0f;
  float delay = 0.0f;
  float windowStart = 0.0f;
  float windowEnd = 1.0f;
  float time = 0.0f;
  float loopTarget = 0.0f;
  float phase = 0.0f;
  float previousPhase = 0.0f;
  float remainingTime = 0.0f;
  KeyCursor* cursors = nullptr;  // one per clip track, owned
  uint32_t cursorCount = 0;
  const IntArray* boneMap = nullptr;  // the shared bone-map cache's, or none
  uint32_t playWord = 0x100001;
};

bool AnimInstance_BindClip(AnimInstance* instance);
bool AnimInstance_Play(AnimInstance* instance);
// False for a null instance (a clip that could not start).
bool AnimInstance_Pause(AnimInstance* instance);
void AnimInstance_SetTime(AnimInstance* instance, float t);
void AnimInstance_UpdatePhase(AnimInstance* instance, bool keepPrevious);
void AnimInstance_MatchSpeed(AnimInstance* instance, const SkinnedModel* skeleton, float speed);
float AnimInstance_WrappedPhase(const AnimInstance* instance);
bool AnimInstance_FindMarker(const AnimInstance* instance, uint32_t mask, float* outStart);
bool AnimInstance_SampleBone(AnimInstance* instance, const SkinnedModel* skeleton, int32_t bone, BoneTransform* out);
// Counted looping over loopTarget passes (the target counts normalised units).
void AnimInstance_SetLoopCount(AnimInstance* instance, float loopTarget);

// Passes the clip's effect events crossed this update to the owner's event
// sounds and triggers.
void AnimInstance_FireEffectEvents(AnimInstance* instance);
// The game time at which the first marker with bit 0x8000000 of the first
// such instance of the table (bucket order) was passed; false when none.
bool AnimTable_StampMarkerTime(const HashTable* table, float* outTimeStamp);

// The reference transform of a captured pose (an implementation places a
// ragdoll's pose); false declines, and the model's transform is used.
class PosePlacement {
 public:
  virtual ~PosePlacement() = default;
  virtual bool Place(const PoseBuffer* pose, Vec3* outPosition, Quat* outRotation) = 0;
};
// The one-key clip "Stored Pose" of every bone set in the buffer, bound to
// the instance, which owns it. False when no memory.
bool AnimClip_CaptureStoredPose(AnimInstance* instance, const PoseBuffer* pose, const ModelInstance* model,
                                Vec3* outPosition, Quat* outRotation, PosePlacement* hook);

bool AnimBlendNode_AddChild(AnimBlendNode* node, AnimNode* child, BlendLink* link);
bool AnimBlendNode_RemoveChild(AnimBlendNode* node, AnimNode* child);
int32_t AnimBlendNode_ClearChildren(AnimBlendNode* node);
void AnimNode_ReplaceInLink(AnimNode* node, BlendLink* link);
