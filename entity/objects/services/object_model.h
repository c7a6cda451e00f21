// The animation system as game objects see it: the ObjectModel facade (a
// mesh with a world transform, skeleton slots, bones found by hash, an
// attachment list, texture-animation fields and a part-visibility mask),
// the attachment nodes that hang on its bones and the animation component
// of scripted sequences. The animation subsystem installs the real
// instances through AnimationService; without one no mesh is ever made.
//
//   ObjectModel* mesh = ObjectModel_Construct(modelHash);   // null: none
//   BoneAttachNode* node = new BoneAttachNode(childMesh);
//   if (!node->AttachTo(mesh, boneHash, 0)) delete node;
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class ObjectModel;
struct RayQuery;
struct RayHit;
struct BoneTransform;
struct SkinnedModel;

constexpr uint32_t kAttachNodeHidden = 0x2000000u;
constexpr uint32_t kAttachNodeFlag4 = 0x4u;
constexpr uint32_t kModelPartMaskBytes = 64;

enum AttachNodeKind : uint32_t {
  kAttachNodeBone = 1,
  kAttachNodeIdList = 2,
  kAttachNodeEffect = 3,
};

// Flags of the nodes that ride on a model instance's attachment points
// and bones (bits 0 to 6).
constexpr uint32_t kAttachOwnsSelf = 0x1;       // deleted when detached
constexpr uint32_t kAttachOwnsContent = 0x2;    // ReleaseContent destroys what it carries
constexpr uint32_t kAttachRayTest = 0x4;        // takes part in the owner's ray test
constexpr uint32_t kAttachFixedRotation = 0x8;  // rotation kept, taken as a world rotation
constexpr uint32_t kAttachFixedPosition = 0x10; // position kept, taken as a world position
constexpr uint32_t kAttachLocalOffset = 0x20;   // localOffset and localRotation applied
constexpr uint32_t kAttachWorldPose = 0x40;     // last computed from a world-space pose

// The walker the scene renderer hands down an attachment chain: it receives
// every model to draw with the pass (0 or 1) and the node's set mask.
class RenderVisitor {
 public:
  virtual ~RenderVisitor() = default;
  virtual void Visit(ObjectModel* /*model*/, int32_t /*pass*/, uint32_t /*flags*/) {}
};

// One node of a mesh's attachment list. The same node hangs a model, an
// effect, a visibility record, a block object or a container on an
// attachment point or a bone of an animated model: `parent` is its owner,
// `nextSibling` the next node of the owner's chain, and the virtual
// operations below are what the owner drives every frame (the base does
// nothing; the kinds of the animation system override them). `kind` is the
// node's 32-bit type id.
class AttachNode {
 public:
  explicit AttachNode(uint32_t kind) : kind(kind) {}
  virtual ~AttachNode();
  AttachNode(const AttachNode&) = delete;
  AttachNode& operator=(const AttachNode&) = delete;
  virtual void OnFrame() {}
  virtual void OnUpdate() {}
  virtual void SetHidden(bool hidden);
  // The mesh the node carries (bone nodes), or null.
  virtual ObjectModel* ChildMesh() { return nullptr; }

  // Attaches to a bone of `mesh` (false when the bone is missing or the
  // node hangs elsewhere already).
  bool AttachTo(ObjectModel* mesh, uint32_t boneHash, uint32_t flags);
  // Moves to another bone of the mesh it hangs on (or of `mesh` when given).
  bool MoveToBone(ObjectModel* mesh, uint32_t boneHash);
  // Leaves the mesh it hangs on; false when it hangs nowhere. A node with
  // kAttachOwnsSelf deletes itself (never touch it again).
  virtual bool Detach();
  bool IsAttached() const { return parent != nullptr; }

  // On an attachment point of `owner` (or of a model hung on it) by name
  // hash; false for a null owner, a node attached already, or no point (a
  // node with ownsSelf then deletes itself).
  virtual bool Attach(ObjectModel* owner, uint32_t pointHash, bool ownsSelf);
  virtual bool AttachByName(ObjectModel* owner, const char* pointName, bool ownsSelf);
  virtual bool Reattach(ObjectModel* owner, uint32_t pointHash, bool ownsSelf);
  virtual bool ReattachByName(ObjectModel* owner, const char* pointName, bool ownsSelf);
  // On a bone with an offset (the offset kinds); false in the base.
  virtual bool AttachAtOffset(ObjectModel* /*owner*/, const Vec3& /*offset*/, const Quat& /*offsetRotation*/,
                              int32_t /*anchorBone*/, bool /*ownsSelf*/) {
    return false;
  }
  // A finished node is removed by the owner's update.
  virtual bool IsFinished() { return false; }
  virtual void SyncOwnerTransform() {}
  virtual void SetAttachId(int32_t id) { attachId = id; }
  virtual bool RayTest(const Vec3& /*position*/, const Matrix3& /*rotation*/, const RayQuery& /*query*/,
                       RayHit* /*hit*/) {
    return false;
  }
  // A copy hung on newOwner (with copies of the nodes after it), or null
  // for kinds that cannot be copied.
  virtual AttachNode* Clone(ObjectModel* /*newOwner*/) { return nullptr; }
  virtual void Update(float /*dt*/, bool /*force*/) {}
  virtual void SetWorldTransform(const Vec3& /*position*/, const Matrix3& /*rotation*/, uint32_t /*flags*/) {}
  virtual void VisitForRender(RenderVisitor* /*visitor*/, int32_t /*pass*/, uint32_t /*flags*/) {}
  virtual void SetRenderValue(float /*value*/, uint32_t /*flags*/) {}
  virtual void SetTint(float /*r*/, float /*g*/, float /*b*/, bool /*recursive*/) {}
  // The bone the node follows, or -1.
  virtual int32_t GetAnchorBone() { return -1; }
  // Takes the owner's model-space (or world-space) bone transforms.
  virtual bool UpdateFromPose(const BoneTransform* /*transforms*/, const SkinnedModel* /*skeleton*/,
                              bool /*worldSpace*/) {
    return false;
  }
  uint32_t GetTypeId() const { return kind; }
  virtual bool GetBoundingSphere(Vec3* /*centre*/, float* /*radius*/) { return false; }
  // An area event (an explosion) that the entity carrying the node hands
  // on to it: the event's position, its key and the event itself. True
  // when the node took it; the base takes nothing.
  virtual bool HandleEvent(const Vec3& /*position*/, uint32_t /*eventKey*/, const void* /*event*/) { return false; }
  virtual void ReleaseContent() {}

  uint32_t kind;
  uint32_t flags = 0;
  uint32_t key = 0;
  uint32_t boneHash = 0;
  int32_t boneIndex = -1;
  Vec3 offset{0, 0, 0};
  Quat rotation = Quat_Identity();
  ObjectModel* parent = nullptr;  // the mesh it hangs on
  AttachNode* nextSibling = nullptr;
  bool ownedByMesh = false;  // deleted with the mesh (effect and offset nodes)

  // The attachment point (index in the skeleton of skeletonSlot), the local
  // offset applied with kAttachLocalOffset, the creator's id, the last
  // computed transform (model space, or world space with the fixed and
  // world-pose flags) and the owner's pose counter it was computed for (-2
  // never). For the offset kinds boneIndex is the anchor bone and offset,
  // rotation the offset on it.
  int32_t pointIndex = -1;
  int32_t skeletonSlot = 0;
  Vec3 localOffset{0, 0, 0};
  Quat localRotation = Quat_Identity();
  int32_t attachId = 0;
  Vec3 storedPosition{0, 0, 0};
  Quat storedRotation = Quat_Identity();
  int32_t poseRevision = -2;
  int32_t lastUpdateFrame = -2;
  uint32_t setMask = 0;
  uint32_t clearMask = 0;
};

// The bone attachment node that carries a mesh; its variant keeps three
// extra words and a 16-bit value.
class BoneAttachNode : public AttachNode {
 public:
  explicit BoneAttachNode(ObjectModel* carried) : AttachNode(kAttachNodeBone), carried(carried) {
    flags = kAttachNodeFlag4;
  }
  ObjectModel* ChildMesh() override { return carried; }
  // The owner's frame advances the carried mesh's animation by its own
  // step, once a frame: a body on a seat or a shoulder is not stepped by
  // itself while it hangs (its owner places it).
  void Update(float dt, bool force) override;
  ObjectModel* carried;
  float weight = 1.0f;
  int32_t revision = -2;
  uint32_t nodeValue = 256;
  float factor = -1.0f;
  bool variant = false;
  uint32_t words[3] = {0, 0, 0};
  uint16_t value16 = 0;
};

constexpr uint32_t kIdListMax = 8;
struct IdList {
  uint32_t count = 0;
  uint32_t ids[kIdListMax] = {};
};

struct ModelComponent {
  IdList list;
  bool flag40 = false;
  const void* node = nullptr;
  ObjectModel* model = nullptr;  // the component's model, when it has one
};
void ModelComponent_SetIdList(ModelComponent* component, const IdList& list, const void* node);
void ModelComponent_SetFlag40(ModelComponent* component, bool on);

// Shows a container block definition with a list of ids.
class IdListAttachment : public AttachNode {
 public:
  IdListAttachment() : AttachNode(kAttachNodeIdList) {}
  uint32_t definitionId = 0;
  IdList list;
  EntityGuid owner = kEntityGuidNone;
  ModelComponent components[2];
};
void IdListAttachment_Construct(IdListAttachment* node, uint32_t definitionId, const IdList& list, EntityGuid owner);

// Carries an effect instance at a bone or at a point.
class EffectAttachNode : public AttachNode {
 public:
  EffectAttachNode() : AttachNode(kAttachNodeEffect) {}
  uint32_t templateId = 0;
  EntityGuid owner = kEntityGuidNone;
  bool point = false;
};
void EffectAttachNode_ConstructBone(EffectAttachNode* node, uint32_t templateId, EntityGuid owner);
void EffectAttachNode_ConstructPoint(EffectAttachNode* node, uint32_t templateId, EntityGuid owner);

// Who hears the point events a model fires while it processes its
// animation events (each by its name hash).
class ModelEventListener {
 public:
  virtual ~ModelEventListener() = default;
  virtual void OnModelEvent(uint32_t eventId) = 0;
};

// The mesh facade. The base keeps the records (transform, slots, fields,
// attachment list); bones, bounds, ray tests and animation come from the
// animation subsystem's derived instance.
class ObjectModel {
 public:
  explicit ObjectModel(uint32_t modelHash);
  virtual ~ObjectModel();
  ObjectModel(const ObjectModel&) = delete;
  ObjectModel& operator=(const ObjectModel&) = delete;

  virtual void Update(float /*dt*/) {}
  virtual void ProcessAnimEvents() {}
  // A bone's world rotation and position; false when the mesh lacks it.
  virtual bool FindBoneByHash(uint32_t /*boneHash*/, Matrix3* /*outRotation*/, Vec3* /*outPosition*/,
                              uint32_t /*flags*/, int32_t /*slot*/) {
    return false;
  }
  // A model-space transform expressed in a bone's frame (index; 0 the root),
  // as attachment offsets at that bone need it.
  virtual bool TransformByBone(const Vec3& localPosition, const Quat& localRotation, int32_t boneIndex,
                               Vec3* outPosition, Quat* outRotation);
  virtual bool GetAnimPoint(Vec3* /*out*/) { return false; }
  // An attachment point by name hash in the skeleton slots 0, 1, 2: its
  // index and slot; false when none has it.
  virtual bool FindAttachPoint(uint32_t /*pointHash*/, int32_t* /*index*/, int32_t* /*slot*/) { return false; }
  virtual void SetTransform(const Vec3& position, const Matrix3& rotation);
  // The 32-bit type id of the model kind (0 for the facade itself).
  virtual uint32_t ModelTypeId() const { return 0; }
  virtual void GetBounds(Aabb* out) { *out = bounds; }
  virtual bool RayTest(const RayQuery& /*query*/, RayHit* /*hit*/) { return false; }
  virtual void UpdateTextureStreaming(float /*factor*/) {}
  virtual void SetModel(uint32_t modelHash, uint32_t slot);
  // The model kind's attachment set (hats and gear hung by part name):
  // whether it has one, and a part added by its name. The facade has none.
  virtual bool HasAttachmentSet() { return false; }
  virtual bool AttachSetPartByName(const char* /*name*/) { return false; }

  // The attachment list.
  bool AttachNodeAt(AttachNode* node, uint32_t boneHash);
  // At a bone index with a local offset and rotation (TransformByBone
  // decides whether the index exists).
  bool AttachNodeAtIndex(AttachNode* node, int32_t boneIndex, const Vec3& offset, const Quat& rotation);
  bool DetachNode(AttachNode* node);
  bool HasNode(const AttachNode* node) const;

  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  uint32_t modelHashes[3] = {0, 0, 0};
  EntityGuid ownerGuid = kEntityGuidNone;
  // Set only around an owner's event processing (GameObjectModelEvents):
  // null otherwise, so a model never points at an owner that is gone.
  ModelEventListener* eventListener = nullptr;
  int32_t texAnimIndex = 0;
  float texAnimClock = 0.0f;
  float texAnimSpeed = 0.0f;
  uint8_t partMask[kModelPartMaskBytes] = {};
  uint32_t partMaskCount = 0;
  int32_t eventFrame = -1;
  Aabb bounds = Aabb_Empty();
  AttachNode* nodes = nullptr;  // attachment list (not owned)
  void** backPointer = nullptr; // cleared before the render model deletes it
};

ObjectModel* ObjectModel_Construct(uint32_t modelHash);
void ObjectModel_SetModel(ObjectModel* mesh, uint32_t modelHash, uint32_t slot);
void ObjectModel_SetTransform(ObjectModel* mesh, const Vec3& position, const Matrix3& rotation);
// Puts the mesh a bone node carries at the world place of that bone on the
// mesh the node hangs on; false (nothing moved) when it hangs nowhere or the
// bone is missing.
bool BoneAttachNode_PlaceCarried(BoneAttachNode* node);
void ObjectModel_Update(ObjectModel* mesh, float dt);
bool ObjectModel_FindBoneByHash(ObjectModel* mesh, uint32_t boneHash, Matrix3* outRotation, Vec3* outPosition,
                                  uint32_t flags, int32_t slot);
bool ObjectModel_AttachAtBone(ObjectModel* parent, ObjectModel* child, const Vec3& offset, const Quat& rotation,
                                int32_t boneIndex);
bool ObjectModel_DetachInstance(ObjectModel* parent, ObjectModel* child);
// Every node told to update (after the mesh moved) or to take a hidden state.
void ObjectModel_UpdateNodes(ObjectModel* mesh);
void ObjectModel_SetNodesHidden(ObjectModel* mesh, bool hidden);

// The game object's side of the animation component of a scripted sequence
// (the animation subsystem's ObjectAnimComponent derives from it).
struct AnimLayer {
  uint32_t id;
  uint32_t mode;
};
struct AnimLayerList {
  uint32_t count = 0;
  AnimLayer layers[16];
};
void AnimLayerList_Default(AnimLayerList* list);
struct AnimSequenceRequest {
  float startTime = -1e30f;  // -1e30: none
  uint32_t sequenceId = 0;
  uint32_t parameters[4] = {0, 0, 0, 0};
  // Where the sequence plays, as a replicated animation record gives it.
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
};
class AnimComponentBase {
 public:
  virtual ~AnimComponentBase() = default;
  // A request identical to the running one is ignored.
  virtual void Start(const AnimLayerList& layers, const AnimSequenceRequest& request);
  // The base has no animation system behind it: it finishes at once.
  virtual void Update(const AnimLayerList& /*layers*/) { finished = true; }
  virtual bool IsFinished() { return finished; }
  void* owner = nullptr;
  ObjectModel* model = nullptr;
  AnimSequenceRequest running;
  bool started = false;
  bool finished = false;
  // ---- the rows' layer weights: below 0 a row's own default, above 0 a
  // timed blend on the row's layer. The base has no rows.
  virtual uint32_t RowCount() const { return 0; }
  virtual void SetLayerWeight(uint32_t /*row*/, float /*weight*/) {}
};

// The animation subsystem's factory (null default: no meshes, base
// components).
class AnimationService {
 public:
  virtual ~AnimationService() = default;
  virtual ObjectModel* ConstructModel(uint32_t /*modelHash*/) { return nullptr; }
  virtual AnimComponentBase* NewAnimComponent() { return new AnimComponentBase(); }
};
void AnimationService_Install(AnimationService* service);
AnimationService* AnimationService_Get();
