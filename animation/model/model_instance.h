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
#include "foundation/containers/list.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

struct AttachNode;
struct EventSoundRecord;
struct SkinnedModel;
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

struct ModelBounds {
  Vec3 centre{0, 0, 0};
  float radius = -1.0f;
  Aabb box = Aabb_Empty();
  uint32_t revision[2] = {};
};

class ModelInstance {
 public:
  ModelInstance();
  virtual ~ModelInstance();
  ModelInstance(const ModelInstance&) = delete;
  ModelInstance& operator=(const ModelInstance&) = delete;

  virtual void CopyFrom(const ModelInstance* source, bool rebindSkeletons, uint32_t reserved, bool cloneAttachments);
  virtual void TriggerEvent(uint32_t eventId, AnimInstance* instance, const Vec3* position, uint32_t flags);
  virtual void UpdateSpatialQuery(const Vec3& point);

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
  AttachNode* attachments = nullptr;
  uint32_t ownerGuid = 999;
  float tint[3] = {1.0f, 1.0f, 1.0f};
  float renderValue = 1.0f;
  ModelClock clock;
  ModelClockExtra* clockExtra = nullptr;  // owned
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  Quat orientation{0, 0, 0, 1};
  uint16_t stateFlags = 0;
  ModelInstance* parentInstance = nullptr;
  MeshGroupFlags meshGroupFlags;
  MarkedBones markedBones;
  EventSoundRecord* eventSounds = nullptr;
  bool spatialQueryHeld = false;  // the point query's state: a point stored
  Vec3 spatialQueryPoint{0, 0, 0};
  bool spatialQueryCreated = false;
  ModelBounds bounds;
  AnimSet animSet;
  HashTable boneCache;
  PoseBuffer storedPose;
  uint32_t storedPoseRevision = 0;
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
void ModelInstance_UpdateAmbient(ModelInstance* instance, uint32_t flags);
// The root buffer: the model's pose.
inline PoseBuffer* ModelInstance_Pose(ModelInstance* instance) {
  return instance->animSet.root ? instance->animSet.root->pose : nullptr;
}

// Later parts of the model instance, with empty bodies until they are built:
// event sounds, attachments, bounds, bone cache and skinning.
void ModelInstance_StartEventSound(ModelInstance* instance, uint32_t eventHash, const AnimClip* clip, uint32_t flags);
void ModelInstance_StopEventSounds(ModelInstance* instance);
void ModelInstance_UpdateSkinning(ModelInstance* instance, void* skinningArgument, uint32_t flags);
void ModelBounds_Update(ModelInstance* instance);
void Pose_CaptureFromModel(ModelInstance* instance);
