// The animated model placed in the world: up to three skeletons bound by
// name hash (slot 0 the primary; slots 1 and 2 with the same bone count), a
// world transform, a clock, the animation set that poses the bones, two
// address-ordered lists of controllers and the per-instance render state
// (tint, mesh-group visibility, material-override flag).
//
//   ModelInstance* m = ModelInstance_Construct(NameHash_Compute("soldier"));
//   ModelInstance_Update(m, -1.0f);        // once per frame, from the owner
//   ModelInstance_RefreshPose(m, 0, nullptr);
//   delete m;
//
// Skeletons come from the skinned-model registry (resources/models); the
// masks and scratch arrays hold 128 bones, so larger skeletons are refused.
#pragma once
#include <cstdint>

#include "animation/playback/anim_set.h"
#include "entity/objects/services/object_model.h"
#include "foundation/containers/list.h"
#include "foundation/math/aabb.h"
#include "foundation/math/mat44.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "physics/lighting/lighting.h"
#include "physics/ragdolls/ragdoll_model.h"

struct EventSoundRecord;
struct SkinnedModel;
class ModelDecal;
using Skeleton = SkinnedModel;

constexpr uint32_t kModelMeshGroupCount = 139;
constexpr uint32_t kModelMaxBones = 128;

// A controller kept in the instance's lists: updaters receive Update once
// per frame, pose modifiers ModifyPose after each pose build.
class ModelController {
 public:
  virtual ~ModelController() = default;
  virtual void Update(float /*dt*/) {}
  virtual void ModifyPose(ModelInstance* /*instance*/, int32_t /*boneLimit*/) {}
  virtual void OnOwnerDestroyed(ModelInstance* /*instance*/) {}
};

// The inverse-kinematics controller applied after full pose evaluations.
class ModelIkController {
 public:
  virtual ~ModelIkController() = default;
  virtual void Apply(ModelInstance* instance, PoseBuffer* pose) = 0;
  // The controller's weight and the body offset it computed; the bounds
  // move by the offset while the weight is positive.
  virtual float Weight() const { return 0.0f; }
  virtual Vec3 BodyOffset() const { return Vec3{0, 0, 0}; }
};

// An object the instance owns and destroys with itself.
class ModelOwnedObject {
 public:
  virtual ~ModelOwnedObject() = default;
  ModelOwnedObject* nextOwned = nullptr;
};

struct ModelClock {
  float time = 0.0f;
  int32_t word0 = -1;
  int32_t word1 = 0;
  float speed = 1.0f;
};

// Opaque owner data hung on the clock; each instance frees only its own.
struct ModelClockExtra {
  uint32_t words[4];
};

struct MeshGroupFlags {
  uint32_t count = 0;
  uint8_t* bytes = nullptr;
};

struct MarkedBones {
  float* weights = nullptr;
  uint32_t count = 0;
  bool changed = false;
};

// Bounds: the sphere in world space, the box in model space, and the
// counters they were built for (box: the set's root-bone counter; sphere:
// the box revision; transform: the instance's transform counter).
struct ModelBounds {
  Vec3 centre{0, 0, 0};
  float radius = -1.0f;
  Aabb box = Aabb_Empty();
  uint32_t revision[2] = {};  // box, sphere
  uint32_t transformRevision = 0;
};

// The bone matrix palette the renderer skins with (row vectors): the world
// matrix of bone 0 and its inverse, one matrix per bone relative to bone 0,
// and the pose counter they were built for.
struct PosePalette {
  Mat44 world = Mat44_Identity();
  Mat44 inverseWorld = Mat44_Identity();
  uint32_t count = 0;
  Mat44* matrices = nullptr;  // owned
  int32_t revision = 0;
  PosePalette() = default;
  ~PosePalette();
  PosePalette(const PosePalette&) = delete;
  PosePalette& operator=(const PosePalette&) = delete;
};

// An entry of the attachment-point cache, keyed by the point's name hash.
struct BoneCacheEntry {
  Quat rotation;
  Vec3 position;
  uint32_t revision;  // the pose counter it was computed for
  uint8_t world;      // already in world space
};

// ModelInstance is the game objects' ObjectModel: position, rotation,
// ownerGuid (999 none) and the attachment chain (nodes, newest first) are
// the facade's records. It is also the ragdoll's view of the model: the
// pose entries are the root buffer's bones (model-space entries when the
// buffer is flagged world-space).
class ModelInstance : public ObjectModel, public RagdollModel {
 public:
  ModelInstance();
  ~ModelInstance() override;
  ModelInstance(const ModelInstance&) = delete;
  ModelInstance& operator=(const ModelInstance&) = delete;

  virtual void CopyFrom(const ModelInstance* source, bool rebindSkeletons, uint32_t reserved, bool cloneAttachments);
  virtual void TriggerEvent(uint32_t eventId, AnimInstance* instance, const Vec3* position, uint32_t flags);
  // The lighting step at a sample point: a point 0.1 or more from the one
  // held (or the first) is taken and its lighting gathered anew; then the
  // per-draw lighting constants (physics/lighting/lighting.h) are written.
  virtual void UpdateSpatialQuery(const Vec3& point);

  // The game-object facade.
  void Update(float dt) override;
  void ProcessAnimEvents() override;
  // flags bit 0: world space; slot: the attachment id to search (-1 all).
  bool FindBoneByHash(uint32_t boneHash, Matrix3* outRotation, Vec3* outPosition, uint32_t flags,
                      int32_t slot) override;
  // A model-space transform expressed in a bone's local frame.
  bool TransformByBone(const Vec3& modelPosition, const Quat& modelRotation, int32_t boneIndex, Vec3* outPosition,
                       Quat* outRotation) override;
  void GetBounds(Aabb* out) override;
  bool RayTest(const RayQuery& query, RayHit* hit) override;
  void SetModel(uint32_t modelHash, uint32_t slot) override;
  bool FindAttachPoint(uint32_t pointHash, int32_t* index, int32_t* slot) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  uint32_t ModelTypeId() const override { return kModelInstanceTypeId; }
  static constexpr uint32_t kModelInstanceTypeId = 0x4d4f444c;

  // The ragdoll's view (model/ragdoll_view.cpp).
  bool HasSkeleton() const override;
  uint32_t BoneCount() const override;
  int32_t BoneParent(uint32_t bone) const override;
  void SetTransform(const Vec4& position, const Matrix3& rotation) override;
  void GetTransform(Vec4* position, Matrix3* rotation) const override;
  void Evaluate() override;
  void PushBoneTransforms() override;
  void GetPoseBone(uint32_t bone, Vec4* position, Quat* rotation) const override;
  void SetPoseBone(uint32_t bone, const Vec4& position, const Quat& rotation) override;
  bool PoseIsModelSpace() const override;
  void SetPoseModelSpace(bool modelSpace) override;
  void MarkBoneOverridden(uint32_t bone) override;
  bool GetOwnerVelocity(Vec4* velocity) const override;
  bool GetRootVelocity(Vec4* velocity) const override;
  uint32_t OwnerGuid() const override;
  void PoseChanged(const Aabb& localPoseBox) override;

  uint32_t userWord = 0;
  ModelIkController* ikController = nullptr;
  uint32_t ikSolvedCounter = 0;
  bool ikEnabled = true;
  List updaters;       // payloads: ModelController*, ascending address
  List poseModifiers;  // the same
  uint32_t boundSlotCount = 0;
  const Skeleton* skeletons[3] = {};
  ModelOwnedObject* ownedObjects = nullptr;
  uint32_t ownedObjectCount = 0;
  BoneBox* boneBoxes = nullptr;  // primary bone count, while two or more slots are bound
  uint32_t boneHasBox[4] = {};
  uint32_t rayIgnoreMask[4] = {};
  int32_t lastUpdateFrame = -1;
  uint32_t lastEventFrame = 0;
  uint32_t lastSkinFrame = 0;
  uint32_t transformRevision = 0;
  float tint[3] = {1.0f, 1.0f, 1.0f};
  float renderValue = 1.0f;
  // The renderer's per-instance values: bit 0 of the material-remap switch
  // looks the instance's materials up through the current override group;
  // the instance whose lighting this one takes over (null: its own); and
  // the self-illumination used instead of the material's while it is on.
  uint32_t materialRemap = 0;
  ObjectModel* lightingParent = nullptr;
  struct SelfIllumOverride {
    float intensity = 0.0f;
    float colourMix = 0.0f;
    float colour[3] = {0.0f, 0.0f, 0.0f};
    uint8_t on = 0;
  } selfIllumOverride;
  ModelClock clock;
  ModelClockExtra* clockExtra = nullptr;  // owned
  Quat orientation{0, 0, 0, 1};
  uint16_t stateFlags = 0;
  ModelInstance* parentInstance = nullptr;
  MeshGroupFlags meshGroupFlags;
  MarkedBones markedBones;
  EventSoundRecord* eventSounds = nullptr;
  // The lighting cache at the instance's sample point (the point, its
  // ambient and the sun test): bit 0 is set once a point is held.
  LitObject lighting{};
  ModelBounds bounds;  // (the facade's box is not used)
  AnimSet animSet;
  HashTable boneCache;  // BoneCacheEntry by point name hash
  PosePalette storedPose;
  // ---- per-instance shader values: four values the scene renderer reads
  // with the model (a tank track's scroll speed is the fourth).
  float shaderValues[4] = {};
  // ---- the skinned renderer's damage-maps byte ("SkinPSConstants"): non-zero
  // swaps the dual-texture blend of the instance's meshes.
  uint8_t damageMaps = 0;
  // ---- the wounds projected onto this instance: the two ends of its
  // model-decal list (the decals link themselves in; the scene service's
  // RemoveModel detaches them when the instance goes).
  ModelDecal* decalOldest = nullptr;
  ModelDecal* decalNewest = nullptr;
};

// A new instance with hash bound into slot 0 (0 binds nothing), reset.
ModelInstance* ModelInstance_Construct(uint32_t skeletonHash);
// Binds the source's skeletons, resets, then copies it (rebind, clone attachments).
ModelInstance* ModelInstance_CopyConstruct(const ModelInstance* source);
void ModelInstance_Reset(ModelInstance* instance);
// Binds, replaces or clears a slot. False when nothing changed because the
// request was refused (secondary without primary, other bone count, more
// than 128 bones).
bool ModelInstance_SetModel(ModelInstance* instance, uint32_t hash, uint32_t slot);
const Skeleton* Skeleton_FindByHash(uint32_t hash);
void ModelInstance_Update(ModelInstance* instance, float dt);
void ModelInstance_SyncAnimSet(ModelInstance* instance);
void ModelInstance_RefreshPose(ModelInstance* instance, uint32_t flags, void* skinningArgument);
void ModelInstance_PushBoneTransforms(ModelInstance* instance);
// Whether a push would place anything (a skeleton, nodes and a complete pose).
bool ModelInstance_CanPushBoneTransforms(ModelInstance* instance);
bool ModelInstance_SetTransform(ModelInstance* instance, const Vec3& position, const Matrix3& rotation);
void ModelInstance_SetTintColour(ModelInstance* instance, float r, float g, float b, bool recursive);
void ModelInstance_SetStateFlag(ModelInstance* instance, bool on, bool recursive);
void ModelInstance_AddUpdater(ModelInstance* instance, ModelController* controller);
void ModelInstance_AddSecondaryUpdater(ModelInstance* instance, ModelController* controller);
void ModelInstance_RemoveController(ModelInstance* instance, ModelController* controller);
void ModelInstance_GetBounds(const ModelInstance* instance, Aabb* out);
const Aabb* ModelInstance_GetBoneEntry(const ModelInstance* instance, int32_t bone);
void ModelInstance_MarkBone(ModelInstance* instance, int32_t bone);
bool ModelInstance_GetRootVelocity(ModelInstance* instance, Vec3* out);
bool ModelInstance_GetRootDisplacement(ModelInstance* instance, Vec3* offset, Quat* rotation);
AnimBlendNode* ModelInstance_FindBlendNode(ModelInstance* instance, uint32_t id);
// The lighting step before a draw (an attached instance takes its
// parent's): flags 0x4000000 lights it with its tint alone, 0x400000 samples
// at its position instead of its skeletons' centre moved with the root bone.
void ModelInstance_UpdateAmbient(ModelInstance* instance, uint32_t flags);
// The root buffer: the model's pose.
inline PoseBuffer* ModelInstance_Pose(ModelInstance* instance) {
  return instance->animSet.root ? instance->animSet.root->pose : nullptr;
}

// Event sounds (model/event_sounds.cpp).
void ModelInstance_StartEventSound(ModelInstance* instance, uint32_t eventId, AnimInstance* anim, uint32_t flags);
void ModelInstance_StartEventSoundEvent(ModelInstance* instance, uint32_t eventId, AnimInstance* anim,
                                        uint32_t soundEventHash, uint32_t flags);
void ModelInstance_ProcessAnimEvents(ModelInstance* instance);
// The same at most once a frame (stamped in lastEventFrame).
void ModelInstance_ProcessAnimEventsOnce(ModelInstance* instance);
void ModelInstance_StopEventSounds(ModelInstance* instance);
// The event definition of an id in skeleton slots 0, 1, 2, then in the
// attached child instances (chain order); equal ids pick one at random.
const AnimSoundEvent* ModelInstance_FindEventDef(ModelInstance* instance, uint32_t eventId);
const AnimSoundEvent* EventDefTable_Find(uint32_t count, const AnimSoundEvent* definitions, uint32_t id);

// Bone matrices, bone cache, bounds and the skinning hand-off
// (playback/model_pose.cpp).
void Pose_FreeMatrices(PosePalette* pose);
bool Pose_CopyFrom(PosePalette* pose, const PosePalette* source);
void BoneTransform_ToMatrix4(const BoneTransform& transform, Mat44* out);
void Pose_CaptureFromModel(PosePalette* pose, ModelInstance* instance);
inline void Pose_CaptureFromModel(ModelInstance* instance) { Pose_CaptureFromModel(&instance->storedPose, instance); }
void Pose_ToSkinningMatrices(const PosePalette* pose, const Skeleton* skeleton, Mat44* out);
bool ModelInstance_ComputeAttachTransform(ModelInstance* instance, uint32_t pointHash, BoneCacheEntry* out);
void ModelInstance_RefreshBoneCacheEntry(HashTable* cache, ModelInstance* instance, uint32_t pointHash);
bool ModelInstance_GetCachedBoneTransform(HashTable* cache, uint32_t pointHash, Vec3* outPosition,
                                          Matrix3* outRotation, ModelInstance* instance, bool world);
void ModelBounds_UpdateBox(ModelBounds* bounds, ModelInstance* instance);
void ModelBounds_Update(ModelBounds* bounds, ModelInstance* instance);
inline void ModelBounds_Update(ModelInstance* instance) { ModelBounds_Update(&instance->bounds, instance); }
void ModelInstance_UpdateSkinning(ModelInstance* instance, void* skinningArgument, uint32_t flags);

// Attachments (model/attach_node.cpp).
bool ModelInstance_AttachAtBone(ModelInstance* instance, ModelInstance* child, const Vec3& modelPosition,
                                const Quat& modelRotation, int32_t boneIndex);
bool ModelInstance_DetachInstance(ModelInstance* instance, ModelInstance* child);
AttachNode* ModelInstance_FindAttachment(ModelInstance* instance, int32_t id);
AttachNode* AttachNodeList_FindById(AttachNode* chain, int32_t id);

// Bone queries and the ray test (model/bone_query.cpp).
bool ModelInstance_GetPointTransform(ModelInstance* instance, int32_t pointIndex, int32_t slot, Vec3* outPosition,
                                     Matrix3* outRotation, bool world);
bool ModelInstance_FindBoneByHash(ModelInstance* instance, uint32_t pointHash, Vec3* outPosition,
                                  Matrix3* outRotation, bool world, int32_t attachId);
bool ModelInstance_GetBoneTransformCached(ModelInstance* instance, uint32_t pointHash, Vec3* outPosition,
                                          Matrix3* outRotation, bool world, int32_t attachId);
bool ModelInstance_HasPoint(ModelInstance* instance, uint32_t pointHash);
bool ModelInstance_GetBoneTransformByIndex(ModelInstance* instance, int32_t bone, Vec3* outPosition,
                                           Matrix3* outRotation, bool world);
bool ModelInstance_TransformByBone(ModelInstance* instance, const Vec3& modelPosition, const Quat& modelRotation,
                                   int32_t bone, Vec3* outPosition, Quat* outRotation);
bool ModelInstance_GetBoneVelocity(ModelInstance* instance, uint32_t pointHash, Vec3* outVelocity);
// Inside a RayReadOnlyScope (physics/geometry/ray_read_only.h) a model
// that is not current for its place, pose or bounds gives the cast up
// rather than bringing itself up to date.
bool ModelInstance_RayTest(ModelInstance* instance, const Vec3& position, const Matrix3& rotation,
                           const RayQuery& query, RayHit* hit);
void ModelInstance_ComputeBoneWorldTransforms(ModelInstance* instance, const PoseBuffer* pose, const Vec3& position,
                                              const Matrix3& rotation);
// Bone b's world transform as the calling thread's last
// ComputeBoneWorldTransforms left it (each thread has a scratch of its
// own); false for a bone outside the scratch.
bool ModelInstance_BoneQueryTransform(int32_t bone, Vec3* outPosition, Matrix3* outRotation);

// How deep the walks through hung child instances go (chains come from data).
constexpr int32_t kModelAttachMaxDepth = 16;

// Makes ObjectModel_Construct build model instances (the game installs it
// at start-up; AnimationService_Install(nullptr) removes it).
void ModelInstance_InstallFactory();
