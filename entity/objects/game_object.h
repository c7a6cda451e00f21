// GameObject: the visible in-world object of a game class. On top of the
// placed object it has a render model with its mesh, a time-ordered health,
// attachment to a bone of another game object or of a container, an
// optional motion controller, animation component and child-object table,
// and one sound voice and one sound event that follow it. Every game object
// is in the game-object table (unique by GUID) and joins the runtime update
// set when it is made.
//
//   class Crate : public GameObject {
//    public:
//     Crate(EntityGuid id) : EntityCore(kCrateClass, id), GameObject(id) {}
//     void OnKilled(float health, float time) override { ... }
//   };
//   GameObject_SetHealthAt(crate, 0.0f, netTime);   // OnKilled once
//   GameObject* g = GameObject_FindByGuid(guid);
#pragma once
#include <cstdint>

#include "entity/objects/services/object_model.h"
#include "entity/objects/services/render_model.h"
#include "entity/placed/placed_object.h"

class AttachNode;
class ChildObjectTable;
class MoveManager;
class ObjectModel;
class AnimComponentBase;
class PickupObject;
struct AnimLayerList;
struct AnimSequenceRequest;
struct NetMessage;

// objectFlags.
constexpr uint32_t kGameObjNetTransformApplied = 0x1u;
constexpr uint32_t kGameObjApplyNextTransform = 0x2u;
constexpr uint32_t kGameObjIgnoreNetRender = 0x4u;
constexpr uint32_t kGameObjAttachFlag = 0x8u;
constexpr uint32_t kGameObjInTintedSet = 0x10u;
constexpr uint32_t kGameObjUpdateForAnim = 0x20u;

constexpr float kGameObjReleaseTime = 1e30f;

// A contact of a game object's physics body with another body: where and
// along which normal they touch, how fast they meet, both body ids and the
// contact's flag word.
struct ObjectContact {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  Vec3 relativeVelocity{0, 0, 0};
  int32_t bodyId = -1;
  int32_t otherBodyId = -1;
  uint32_t flags = 0;
};
// The contact comes from a trajectory probe, not from a real touch.
constexpr uint32_t kObjectContactProbe = 0x1u;
constexpr uint32_t kChildTableKindHash = 0x4735B36Fu;

// The optional sub-object that gets the first chance at every message and
// may drive position, orientation and velocity.
class MotionController {
 public:
  virtual ~MotionController() = default;
  virtual void Update() {}
  virtual void OnTransform() {}
  // True when it consumed the message.
  virtual bool FilterMessage(NetMessage* /*message*/) { return false; }
  virtual void OnRelease() {}
  bool DrivesPosition() const { return mode && (*mode & 0x1E000u) == 0x4000u; }
  bool DrivesOrientation() const { return mode && (*mode & 0x1E00u) == 0x200u; }

  const uint32_t* mode = nullptr;
  Vec3 position{0, 0, 0};
  Vec3 velocity{0, 0, 0};
  Quat orientation = Quat_Identity();
};

class GameObject : public PlacedObject {
 public:
  // The most-derived class builds the core first (EntityCore(class, guid)).
  explicit GameObject(EntityGuid guid);
  ~GameObject() override;

  bool IsAlive() override { return health > 0.0f; }
  const Vec3& GetPosition() override;
  const Matrix3& GetOrientation() override;
  void GetVelocity(Vec3* out) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void OnSuppressionChanged() override;
  void SyncModel() override;
  void SubmitForRender() override;
  bool IsVisible() override;
  void UpdateTextureStreaming(float distanceFactor) override;
  void GetBounds(Aabb* out) override;
  bool TestQuery(const RayQuery& query, RayHit* hit) override;
  void GetQueryBounds(Aabb* out) override { GetBounds(out); }
  void OnMovingChanged(bool moving) override;
  virtual float GetHealth() { return health; }
  virtual void OnKilled(float /*health*/, float /*time*/) {}
  virtual ObjectModel* GetModelInstance() { return renderModel.modelInstance; }
  virtual void SetSuppressionBit2(bool on);
  virtual bool AttachWithNode(EntityGuid parent, uint32_t boneHash, uint16_t value, const uint32_t words[3],
                              float time);
  virtual bool AttachAtOffset(EntityGuid parent, const Vec3& offset, const Quat& rotation, int32_t boneIndex,
                              float time, int32_t extra);
  virtual bool AttachToBone(EntityGuid parent, uint32_t boneHash, float time, uint32_t flags);
  virtual bool Detach(float time);
  virtual bool HasController() { return controller != nullptr; }
  virtual ChildObjectTable* GetChildTable();
  virtual void FillAnimLayers(AnimLayerList* /*layers*/) {}
  virtual void DefaultWord(uint64_t* out) { *out = 0; }
  virtual void DefaultNothing() {}
  virtual void PlayAnimSequence(const AnimSequenceRequest& request);
  virtual AnimComponentBase* CreateAnimComponent();
  virtual void DestroyAnimComponent(AnimComponentBase* component);
  virtual void UpdateAnimComponent();
  virtual void UpdateModel();
  virtual void UpdateSoundEvent();
  virtual void OnHealthChanged(float /*health*/, float /*time*/) {}
  virtual bool OnAttached() { return false; }
  // A contact of the object's body with another (null when the other body
  // belongs to no game object); true when the object took it. The base
  // takes none.
  virtual bool OnContact(const ObjectContact* /*contact*/, GameObject* /*other*/) { return false; }
  // An event of the object's model (its name hash), fired while the model
  // processes its animation events; the base has no use for it.
  virtual void OnModelEvent(uint32_t /*eventId*/) {}
  // The move query: whether moves run on the object (the base: whether a
  // move manager is attached).
  virtual bool RunsMoves() { return moveManager != nullptr; }
  // The pickup this game object is (the pickup class answers itself).
  virtual PickupObject* AsPickupObject() { return nullptr; }

  void RequestDestroy() override { RuntimeObject::RequestDestroy(); }
  void OnDestroyNotice() override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool GetPosition(float* outXyz) override { return PlacedObject::GetPosition(outXyz); }
  void EnableUpdates() override;
  void DisableUpdates() override { PlacedObject::DisableUpdates(); }

  bool IsAttached() const { return parentGuid != kEntityGuidNone; }

  MotionController* controller = nullptr;
  ChildObjectTable* childTable = nullptr;
  AnimComponentBase* animComponent = nullptr;
  MoveManager* moveManager = nullptr;  // owned by the object's own class
  float health = 0.0f;
  float healthTime = 0.0f;
  RenderModel renderModel;
  float animTime = 0.0f;
  uint32_t objectFlags = 0;
  EntityGuid parentGuid = kEntityGuidNone;
  AttachNode* attachment = nullptr;
  float attachTime = 0.0f;
  int32_t soundEvent = -1;
  int32_t voice = -1;

  // The command component's count of commands not yet worked off (none: 0).
  virtual uint32_t PendingCommandCount() { return 0; }
  // The type of the command the object's command executor runs (0: none).
  virtual uint32_t RunningCommandType() { return 0; }

 private:
  Matrix3 orientationCache_ = Matrix3_Identity();
  Vec3 positionCache_{0, 0, 0};
};

// While it lives, the point events `model` fires reach the object's
// OnModelEvent; the model's previous listener comes back at its end.
//
//   { GameObjectModelEvents hear(object, mesh); mesh->ProcessAnimEvents(); }
class GameObjectModelEvents : public ModelEventListener {
 public:
  GameObjectModelEvents(GameObject* object, ObjectModel* model);
  ~GameObjectModelEvents() override;
  GameObjectModelEvents(const GameObjectModelEvents&) = delete;
  GameObjectModelEvents& operator=(const GameObjectModelEvents&) = delete;
  void OnModelEvent(uint32_t eventId) override { object_->OnModelEvent(eventId); }

 private:
  GameObject* object_;
  ObjectModel* model_;
  ModelEventListener* previous_;
};

// A game object that also keeps a voice of message 191; it handles 152 and
// 191 and answers false for everything else, which the owning class
// handles.
class VoicedGameObject : public virtual GameObject {
 public:
  explicit VoicedGameObject(EntityGuid guid);
  ~VoicedGameObject() override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  int32_t voice = -1;
};

// The voiced object's two steps on any game object with a voice of its own
// (the classes whose chain is a game object of another kind): 152 applies
// the replicated state, 191 stops the voice and plays the payload's sound
// (its voice kept when looped); false for every other message. The step
// moves a set voice to the object.
bool VoicedGameObject_HandleMessage(GameObject* object, int32_t* voice, NetMessage* message);
void VoicedGameObject_StepVoice(GameObject* object, int32_t voice);

// A game object that only applies message 152 itself.
class ReplicatedGameObject : public virtual GameObject {
 public:
  explicit ReplicatedGameObject(EntityGuid guid) : GameObject(guid) {}
  bool HandleMessage(NetMessage* message) override;
};

EntitySet* EntitySets_GameObjects();
EntitySet* EntitySets_TintedCopies();
// The registry of render-model owners: every game object, asked once a
// frame by the renderer's gather to submit its models (SubmitForRender).
EntitySet* EntitySets_RenderModelOwners();

void GameObject_Construct(GameObject* object);
void GameObject_Destruct(GameObject* object);
GameObject* GameObject_FindByGuid(EntityGuid guid);
ChildObjectTable* GameObject_GetChildTable(GameObject* object);
void GameObject_EnableUpdates(GameObject* object);
void GameObject_SetHealthAt(GameObject* object, float health, float time);
bool GameObject_IsPlayingSoundEvent(GameObject* object, uint32_t eventHash);
bool GameObject_HandleMessage(GameObject* object, NetMessage* message);
void GameObject_OnDestroyNotice(GameObject* object);
void GameObject_Update(GameObject* object);

// The checks every message from another machine passes before a game
// object acts on it: long enough for the fields it carries, and sent by the
// host or by the machine that owns the object. A refusal is printed.
bool GameObject_AcceptMessage(const GameObject* object, const NetMessage* message);
// The least payload a handled message type carries (0: none needed).
uint32_t GameObject_MinPayload(uint32_t type);

// Replicated state (message 152) and the tinted-copy set.
constexpr uint32_t kGameObjNetStateBytes = 80;
void GameObject_ApplyNetState(GameObject* object, const void* record, float time);
// The record length checked first: shorter records change nothing.
bool GameObject_ApplyNetStateChecked(GameObject* object, const void* record, uint32_t length, float time);
void GameObject_RenderTintedCopy(GameObject* object, const Vec3& offset, bool updateMesh);
// The scene renderer's pass over the tinted-copy set.
void SceneRenderer_DrawTintedCopies(const Vec3& offset, bool updateMesh);
// ---- AI vehicles' gun tasks: a bone of the object's model, its position and
// orientation (world or model space); false for hash 0, no model or no such
// bone.
bool GameObject_GetBoneTransform(GameObject* object, uint32_t boneHash, Vec3* outPosition, Matrix3* outRotation,
                                 bool world);
