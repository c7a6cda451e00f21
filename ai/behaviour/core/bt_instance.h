// BTInstance: the per-entity runner of behaviour trees. It instantiates
// runtime trees from BTDefinitionRegistry, keeps a stack of trees of which
// only the top one runs, updates it every frame and ticks it on a 0.1 s
// timer, feeds it entity messages (queueing those that arrive while it is
// busy), saves and restores its trees, and chooses pool and class of every
// runtime node. The AI brains derive from it; containers and physical
// objects hold one.
//
//   BTInstance* tree = new BTInstance(owner);   // disabled, no trees
//   BTInstance_PostEvent(tree, activate);       // message 3: default tree
//   ... every frame the AI module: tree->Update(dt) and tree->EndFrame()
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class BTNode;
class BTOwner;
class ChunkReader;
using ChunkWriter = ChunkReader;
struct AttribSet;
struct NamedValueSet;
struct NetMessage;
struct TimerList;
struct VariantPtr;
struct BTVarKey;
class BTDefNode;
class WaypointFilter;
class WaypointQueryNode;
struct Aabb;
struct NavTargetRegion;

constexpr uint8_t kBTInstanceTicking = 0x1u;
constexpr uint8_t kBTInstancePaused = 0x2u;
constexpr uint8_t kBTInstanceEnabled = 0x4u;
constexpr uint8_t kBTInstanceUpdatesOn = 0x8u;
constexpr uint8_t kBTInstanceWalkerSnap = 0x10u;
constexpr uint8_t kBTInstanceUpdatedThisFrame = 0x20u;
constexpr uint8_t kBTInstanceSaveTrees = 0x40u;
constexpr uint8_t kBTInstanceNewFlags = 0x50u;

// The attribute of an owner's blueprint property naming its default tree.
constexpr uint32_t kBTDefaultTreeAttribute = 0x08B9412Eu;
constexpr uint32_t kBTNoWalkerNode = kEntityGuidNone;
constexpr uint32_t kBTWalkerNodeType = 6;
constexpr float kBTTickInterval = 0.1f;

// The instance's animation record (the owner plays one animation asset
// from a start time towards a target transform).
struct BTAnimationRecord {
  float startTime = -1e30f;
  uint32_t animationId = 0xFFFFFFFFu;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t flags = 0;
};

struct BTAnimationRequest {
  uint32_t state = 0;  // 0 none, 1 play, 2 stop
  float startTime = -1e30f;
  uint32_t animationId = 0xFFFFFFFFu;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t flags = 0;
};

struct BTEventCell {
  NetMessage* message;
  BTEventCell* prev;  // towards the head (newer)
  BTEventCell* next;  // towards the tail (older)
};

// What a velocity, orientation or facing request carries: forced requests
// pass the gate whatever the channel holds.
struct BTCommandPriority {
  uint8_t force = 0;
  uint32_t priority = 0;
};
constexpr uint32_t kBTFacingChannel = 0;
constexpr uint32_t kBTVelocityChannel = 1;
constexpr uint32_t kBTOrientationChannel = 2;

// The instance's own type id for IsA; each brain class adds its own.
constexpr uint32_t kBTInstanceTypeId = 0x42544930u;  // 'BTI0'

class BTInstance {
 public:
  // BTInstance_Construct: flags 0x50, no trees, no timer; linked into the
  // AI module's instance list.
  explicit BTInstance(BTOwner* owner);
  // Stops the timer, pops every tree, frees the queue; unlinked.
  virtual ~BTInstance();
  BTInstance(const BTInstance&) = delete;
  BTInstance& operator=(const BTInstance&) = delete;

  // Whether the instance is of the class with this type id (or derives
  // from it): the test before a service casts an instance it was handed.
  virtual bool IsA(uint32_t typeId) const { return typeId == kBTInstanceTypeId; }
  virtual void Init() {}
  virtual void PostLoad();
  virtual void Shutdown(NetMessage* message);
  virtual void Update(float dt);
  virtual void EndFrame();
  virtual void ApplySettings(const AttribSet* settings);
  // The state record (version 16 written, 0 to 16 read). False when the
  // stream ran short or a tree frame was bad (trees read before stay).
  virtual bool Load(ChunkReader* reader);
  virtual void Save(ChunkWriter* writer);
  virtual void Begin();
  virtual NamedValueSet* FindScope(uint32_t /*scopeId*/) { return nullptr; }
  virtual bool GetVariable(const BTVarKey& /*key*/, VariantPtr* /*out*/) { return false; }
  virtual bool SetVariable(const BTVarKey& /*key*/, const VariantPtr* /*value*/) { return false; }
  virtual bool GetProperty(uint32_t /*nameHash*/, VariantPtr* /*out*/, const VariantPtr* /*argument*/) {
    return false;
  }
  virtual bool SetProperty(uint32_t /*nameHash*/, const VariantPtr* /*value*/) { return false; }
  virtual bool IsTargetValid(uint32_t /*id*/, float /*value*/) { return false; }
  virtual uint32_t GetDefaultTreeId();
  virtual bool HasWalker() { return walkerCount != 0; }
  virtual void OnEnable(NetMessage* message);
  virtual void OnDisable(NetMessage* message);
  virtual void OnPause(NetMessage* message);
  virtual void OnUnpause(NetMessage* message);
  virtual void StartUpdates();
  virtual void StopUpdates();
  virtual bool HandleMessage(NetMessage* message);
  virtual void Tick(float dt);
  virtual uint32_t GetNodeSize(uint32_t runtimeType);
  virtual BTNode* CreateNodeAt(uint32_t runtimeType, void* memory);
  virtual void ApplyOwnSettings(const AttribSet* /*settings*/) {}
  virtual void SetDefaultSettings() {}

  BTOwner* owner;
  int32_t timerId = -1;
  BTNode* treeStack = nullptr;
  uint8_t flags = kBTInstanceNewFlags;
  uint8_t walkerCount = 0;
  uint8_t flagBytes[2] = {0, 0};
  BTEventCell* queueHead = nullptr;  // newest
  BTEventCell* queueTail = nullptr;  // oldest
  uint32_t queueCount = 0;
  uint32_t pendingWalkerNode = kBTNoWalkerNode;
  uint32_t defaultTreeId = 0;
  uint32_t* modeStack = nullptr;
  uint32_t modeCount = 0;
  uint32_t modeCapacity = 0;
  uint32_t priorityChannels[3] = {0, 0, 0};
  BTAnimationRecord animation;
  BTAnimationRequest pendingAnimation;
  uint32_t busy = 0;
  // The timer list the timer was added to (the AI module's tree timers).
  TimerList* timerList = nullptr;
  // The GS2 node Begin hands the walker it pushes (999 none); the walker
  // starts there, snapping to it when WalkerSnap is set.
  uint32_t walkerStartNode = kBTNoWalkerNode;

  // ---- the commands nodes give the actor (bt_commands.cpp): forwarded to
  // the owner; velocity and orientation requests pass the priority gate of
  // their channel, which every Update clears. The brains override them.
  virtual Vec3 GetActorPosition(uint32_t boneHash);
  virtual bool SetActorPosition(const Vec3& position, bool flag);
  virtual void GetFacingTarget(Vec3* /*out*/) {}
  virtual void SetActorFacing(const Vec3& /*direction*/, const BTCommandPriority& /*priority*/) {}
  virtual void FacePoint(const Vec3& /*point*/, const BTCommandPriority& /*priority*/) {}
  virtual Vec3 GetActorVelocity();
  virtual void SetActorVelocity(const Vec3& velocity, const BTCommandPriority& priority);
  virtual Matrix3 GetActorOrientation();
  // Turns the owner about the up vector, keeping its present second column.
  virtual void SetActorUp(const Vec3& up, const BTCommandPriority& priority);
  virtual void SetActorOrientation(const Matrix3& orientation, const BTCommandPriority& priority);
  virtual void TeleportActor(const Vec3& position, const Matrix3& orientation, bool flag);
  // Saves the owner's state value on the mode stack, then sets the value.
  virtual void PushActorMode(uint32_t value);
  // Restores the last saved value; nothing on an empty stack.
  virtual void PopActorMode();
  virtual void SetActorCollision(bool collidable);
  virtual bool GetActorBodyFlag0();
  virtual void SetActorBodyFlag0(bool on);
  virtual bool GetActorBodyFlag1();
  virtual void SetActorBodyFlag1(bool on);
  virtual bool GetAnimatedVelocity(Vec3* out);
  // 2 without an animated velocity, else 0.4 x its length within 2 .. 4.
  virtual float GetSettleTime();
  virtual bool CanOverride(uint32_t current, uint32_t requested);
  virtual const NavTargetRegion* GetNavTargetRegion();
  virtual const WaypointFilter* GetNavFilter();
  // A query of the type from the navigation's query pool (null: none).
  virtual WaypointQueryNode* CreateWaypointQuery(uint32_t type);
  virtual void DestroyWaypointQuery(WaypointQueryNode* query);
  // The definition of the first ancestor of kind 811 (null: none).
  virtual BTDefNode* FindEnclosingQuerySettings(BTNode* node);
  // The factor of the first ancestor of kind 812 (0: none).
  virtual float GetEnclosingFactor(BTNode* node);
  virtual void SetActorMode(uint32_t value);
  // The owner's body box and its shape kind and body id (kind 0 and -1
  // without a body), for the condition nodes' sweeps.
  virtual bool GetActorBounds(Aabb* out);
  virtual void GetActorShapeInfo(int32_t out[2]);
  // Whether a walker of the stacked trees stands at the GS2 place (none
  // without a walker): the root when it is a walker, else its first direct
  // child that is one, else the first found deeper.
  virtual bool IsWalkerAt(uint32_t nodeId);
};

// The engine's default filter, which the base's GetNavFilter answers.
const WaypointFilter* BTInstance_DefaultNavFilter();

// Pushes the tree of the id; with check the root must start. Null (the old
// top kept running) when the tree is absent, cannot be made whole or
// refuses.
BTNode* BTInstance_PushTree(BTInstance* instance, uint32_t treeId, bool check);
BTNode* BTInstance_PushWalker(BTInstance* instance, bool check);
void BTInstance_PopTree(BTInstance* instance);
void BTInstance_PopAll(BTInstance* instance);
void BTInstance_ActivateTop(BTInstance* instance);
// Handles at once while idle (the handler's answer), else queues a copy at
// the head (false). A copy that cannot be made is dropped.
bool BTInstance_PostEvent(BTInstance* instance, NetMessage* message);
// Handles the queued messages, oldest first, including those posted meanwhile.
void BTInstance_DrainEvents(BTInstance* instance);
BTNode* BTInstance_CreateNode(BTInstance* instance, uint32_t runtimeType);
BTNode* BTInstance_InstantiateTree(BTInstance* instance, BTDefNode* definition, uint32_t treeId, bool* ok);
void BTInstance_RequestTick(BTInstance* instance);
// Appends a mode value (the mode stack grows by doubling); false when out
// of memory.
bool BTInstance_PushModeValue(BTInstance* instance, uint32_t value);
uint32_t BTInstance_TreeCount(const BTInstance* instance);

// ---- node classes and pools -----------------------------------------------

// Constructs a runtime class in place (memory of at least its size).
using BTNodeConstructFn = BTNode* (*)(void* memory, BTInstance* instance, uint32_t runtimeType);
// Registers a runtime class: type, byte size (1 to 1024) and constructor.
// False when the type has one already, the size is out of range or the
// table is full.
bool BTNodeFactory_Register(uint32_t runtimeType, uint32_t size, BTNodeConstructFn construct);
// Forgets every registration (tests).
void BTNodeFactory_Reset();
// The registered size of a type, 0 when none.
uint32_t BTNodeSizeTable_Find(uint32_t runtimeType);

// Makes the three node pools (88 B x 150, 128 B x 64, 1024 B x 8 per
// chunk); the AI module's start-up runs it. Nodes cannot be made before.
void BTInstance_RegisterNodeSizes();
// Deletes the pools (the AI module's shutdown, after every instance went).
void BTInstance_DeletePools();
// The pool for a node size (null above 1024 or before the pools exist).
struct BlockPool;
BlockPool* BTInstance_PoolForSize(uint32_t size);

// ---- what the trees use of the AI module -----------------------------------

class BTCoreServices {
 public:
  virtual ~BTCoreServices() = default;
  // The AI module's list of every instance.
  virtual void Instances_Link(BTInstance* /*instance*/) {}
  virtual void Instances_Unlink(BTInstance* /*instance*/) {}
  // The behaviour-tree timer list that runs every instance's Tick (none:
  // trees are only updated per frame).
  virtual TimerList* TreeTimers() { return nullptr; }

  // ---- for the instance commands and the animation request (null: no
  // query pool, no animation asset).
  virtual WaypointQueryNode* Queries_Create(uint32_t /*type*/) { return nullptr; }
  virtual void Queries_Destroy(WaypointQueryNode* /*query*/) {}
  virtual bool Animation_Exists(uint32_t /*id*/) { return false; }
  // The asset's length under the owner's animation parameters (0: none).
  virtual float Animation_Length(uint32_t /*id*/, BTOwner* /*owner*/) { return 0.0f; }
  // The asset's end offset and rotation under the owner's animation
  // parameters; false when it has none.
  virtual bool Animation_EndTransform(uint32_t /*id*/, BTOwner* /*owner*/, Vec3* /*offset*/, float* /*quat4*/) {
    return false;
  }
};
void BTCoreServices_Install(BTCoreServices* services);
BTCoreServices* BTCoreServices_Get();

// ---- the animation request (bt_commands.cpp) -----------------------------------

// The no-point target of BTInstance_PlayAnimation.
constexpr float kBTNoPoint = 1e30f;
// While the instance is Ticking the request waits for EndFrame (a later stop
// replaces it); otherwise it starts at once, or ends the current animation
// when the asset is not registered.
void BTInstance_PlayAnimation(BTInstance* instance, uint32_t animationId, bool loop, const Vec3& target,
                              const Matrix3& rotation);
void BTInstance_StopAnimation(BTInstance* instance);
// False while the animation plays, and for a play of the id still pending.
bool BTInstance_IsAnimationDone(BTInstance* instance, uint32_t animationId);
float BTInstance_GetAnimationLength(BTInstance* instance, uint32_t animationId);
// Applies a pending play or stop (EndFrame runs it).
void BTInstance_ApplyAnimationRequest(BTInstance* instance);
// Routes message 61 (subtype 0, the 40-byte record) addressed to the owner.
void BTInstance_SendAnimationState(BTInstance* instance);
