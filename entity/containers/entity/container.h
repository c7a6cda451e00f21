// Container: the level entity of class 83 ("OrvexEntityClass_Container"),
// the authority half of a container. It loads and saves the container,
// owns the runtime component tree built from its root definition, keeps
// the state vector, the navigation blocks and an optional behaviour tree,
// and announces every change as an entity message to its container object
// (the same GUID on every machine): 153 the full state, 152/196/197 the
// state with moved pieces, 184 the transform, 199/200 held bodies.
//
//   Entity* e = Container_CreateDefault(guid);   // the factory's creator
//   e->Load(reader);                              // "ENTI" body, v0..11
//   e->InitialiseState();                         // tree with its state
//   Container_SetStateVector(c, vector);          // applied, replicated
//
// A container lives in the container table and out of the GUID table; it
// enters the GUID table only while some body of its object moves.
#pragma once
#include <cstdint>

#include "entity/containers/components/container_component.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/states/state_table.h"
#include "entity/core/entity_core.h"
#include "entity/engine_classes/misc/container_support.h"
#include "foundation/containers/array.h"
#include "foundation/logic/logic.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class BTInstance;
class BlockDefinition;
class ContainerBTOwner;
class ContainerBlock;
struct PhysicsHandle;
struct StateTable;

constexpr uint32_t kContainerBodyVersion = 11;
constexpr const char* kContainerClassName = "OrvexEntityClass_Container";

// Bits of Container::flags.
constexpr uint32_t kContainerAnnounced = 1u << 0;
constexpr uint32_t kContainerInGuidTable = 1u << 1;
constexpr uint32_t kContainerWantsGuidTable = 1u << 2;
constexpr uint32_t kContainerReleaseVelocities = 1u << 3;
constexpr uint32_t kContainerIntactHealth = 1u << 4;
constexpr uint32_t kContainerIntactHealthValid = 1u << 5;
constexpr uint32_t kContainerBehaviourRunning = 1u << 6;
constexpr uint32_t kContainerHeld = 1u << 7;
constexpr uint32_t kContainerHasHealth = 1u << 8;
constexpr uint32_t kContainerStoredFlag9 = 1u << 9;
constexpr uint32_t kContainerStoredFlag10 = 1u << 10;
// Set while a bullet-camera shot shows the container (not stored).
constexpr uint32_t kContainerBulletCam = 1u << 11;

// Entity messages of class 83.
constexpr uint16_t kContainerMsgDestroy = 2;
constexpr uint16_t kContainerMsgRestore = 104;
constexpr uint16_t kContainerMsgHit = 116;
constexpr uint16_t kContainerMsgState = 152;
constexpr uint16_t kContainerMsgFullState = 153;
constexpr uint16_t kContainerMsgFullStateRequest = 156;
constexpr uint16_t kContainerMsgTransform = 184;
constexpr uint16_t kContainerMsgStateOne = 196;
constexpr uint16_t kContainerMsgStateMany = 197;
constexpr uint16_t kContainerMsgHealth = 195;      // {u32 path id, f32 health}
constexpr uint16_t kContainerMsgGroupState = 198;  // {u32 path id, u32 lock word, 8 x u32}
constexpr uint16_t kContainerMsgHold = 199;
constexpr uint16_t kContainerMsgRelease = 200;
constexpr uint16_t kContainerMsgMark = 211;  // {u32 path id}
constexpr uint16_t kContainerEventDestroyed = 119;
// Event keys 15..114: the health percent fell to or below key - 15.
constexpr uint16_t kContainerEventHealthFirst = 15;
constexpr uint16_t kContainerEventHealthLast = 114;
constexpr uint32_t kContainerFullStateBuffer = 16 * 1024;

// Property hashes the container answers itself.
constexpr uint32_t kContainerPropPosition = 0x02A6AF24u;
constexpr uint32_t kContainerPropRotation = 0x359CD9F5u;
constexpr uint32_t kContainerPropAxisX = 0x8EECF456u;
constexpr uint32_t kContainerPropAxisUpNeg = 0x288598ABu;
constexpr uint32_t kContainerPropAxisZ = 0xEDF9833Fu;

// The two velocities a container gives its moving parts.
struct ContainerVelocities {
  Vec3 linear{0, 0, 0};
  Vec3 angular{0, 0, 0};
};

class Container : public Entity {
 public:
  explicit Container(EntityGuid guid);
  ~Container() override;

  // The entity framework's operations.
  void OnDestroyNotice() override;  // Container_Release, then the core's
  void InitialiseState() override;  // Container_Start
  void SendInitialState(uint8_t newState) override;
  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  bool IsA(uint32_t id) override { return id == 83; }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  bool GetPosition(float* outXyz) override;
  void ApplyBlueprint(const AttribSet* blueprint) override;
  void EnableUpdates() override;
  void DisableUpdates() override;
  void OnActivated() override;
  void OnDeactivated() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsReplicated() override { return true; }
  bool IsSavedInState() override { return true; }
  bool SkipsRuntimeOnLoad() override { return false; }
  bool IsPlaceable() override { return true; }
  bool IsVisibleToTools() override { return true; }
  bool HasRuntimeClass() override { return true; }
  // The full state (153) to one player (999: routed to every machine).
  void SendRuntimeCreate(uint32_t toPlayer, bool reliable) override;
  void NetUpdate() override;  // Container_SendSync

  // The container's own operations; a game subclass may override each.
  virtual void StartBehaviour();
  virtual void StopBehaviour();
  virtual void OnNavBlockChanged(const BlockedLink* /*entry*/, int32_t /*pathId*/,
                                 const BlockDefinition* /*definition*/, bool /*on*/) {}
  virtual bool Query() { return false; }
  // The container's own block of its full state (153), at most
  // kContainerExtraBlockMax bytes; the engine container writes none.
  virtual void WriteBodyState(ChunkWriter* /*writer*/) {}
  // A hit from origin along direction (zero: no direction), described by
  // the area-damage record; `extra` filters the body id (-1: any).
  virtual void ApplyHit(const Vec3& origin, const Vec3& direction, const void* hitPayload, const void* damageInfo,
                        int32_t targetId, int32_t extra);
  virtual BTInstance* CreateBehaviour();
  virtual void DestroyBehaviour(BTInstance* instance);
  // Message 116; acted on only on the host.
  virtual bool HandleHitMessage(NetMessage* message);
  virtual bool ApplyPointDamage(int32_t groupRef, float amount, const Vec3& position, uint32_t flags);
  virtual void BeforeChange() {}
  virtual void AfterChange();
  virtual void RefreshUpdateNeed();

  uint32_t definitionId = 0;
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
  ContainerBTOwner* ownerAdapter = nullptr;
  BTInstance* behaviour = nullptr;
  ContainerVelocities* storedVelocities = nullptr;
  uint32_t flags = 0;
  BlockedLinkSet navBlocks;
  int32_t activeNavBlocks = 0;
  StateVector state;
  uint32_t movingParts = 0;
  uint32_t awakeBodies = 0;
  uint32_t bodyCountFrame = 0;
  ComponentOwner componentOwner;
  ContainerComponent* root = nullptr;
  uint32_t attachCount = 0;
  uint32_t markedCount = 0;
  int32_t lockedGroups = 0;
  uint32_t driverPoseCount = 0;
  float destroyTime = -1.0f;
  Vec3 moveDirection{0, -1, 0};
  Vec3 moveVelocity{0, 0, 0};
  ContextTable* contextTable = nullptr;  // 16 buckets
  uint32_t contextKind = 1;
  Array<EntityGuid> constraintEntities;  // unique, in arrival order
};

// The container entity of a GUID (live only), or null.
Container* Container_FromGuid(EntityGuid guid);
// The entity as a container when it is of class 83.
Container* Container_Cast(Entity* entity);

// The factory's entity creator of class 83.
Entity* Container_CreateDefault(EntityGuid guid);
// What a spawned container does once made (the factory's spawn start).
void Container_SpawnStart(Entity* container, uint32_t definitionId, const StateVector* states,
                          const TransformRecord* transform, bool moving);

// A bodiless or small message from the container to its object on every
// machine (reliable when asked); nothing when no message is free.
void Container_Post(Container* c, uint16_t type, const void* payload, uint32_t length, bool reliable);
void Container_SetStateVector(Container* c, const StateVector& vector);
void Container_BuildComponents(Container* c, bool applyState);
void Container_DeleteComponents(Container* c);
void Container_ClampStateCount(Container* c);
void Container_CountBodies(Container* c, bool force);
void Container_SendFullState(Container* c, uint32_t toPlayer, bool reliable);
void Container_SendSync(Container* c);
void Container_SetHeld(Container* c, bool held);
void Container_AddConstraintEntity(Container* c, EntityGuid guid);
void Container_NotifyConstraintEntities(Container* c);
void Container_FillContextTable(Container* c);
// Runs the bindings of the dirty groups (the runtime's deferred pass).
void Container_RunBindings(EntityGuid guid);

// Queries.
Vec3 Container_GetCentre(Container* c);
PhysicsHandle* Container_GetBlockBody(Container* c, int32_t pathId);
bool Container_GetBlockPosition(Container* c, int32_t pathId, Vec3* out);
Vec3 Container_GetBlockWorldPosition(Container* c, int32_t pathId);
bool Container_GetBlockVelocity(Container* c, int32_t pathId, Vec3* linear, Vec3* angular, bool useStored);
const BlockDefinition* Container_FindBlueprintLink(Container* c, uint32_t key);
const StateTable* Container_GetRootStateTable(Container* c);
void Container_SetStoredVelocities(Container* c, const Vec3& linear, const Vec3& angular);
void Container_SetTransform(Container* c, const Vec3& position, const Matrix3& rotation, bool replicate);
void Container_WakeBodies(Container* c);
void Container_CaptureBodyScalars(Container* c);
// Whether some health component is neither at rest nor dead (cached).
bool Container_HasIntactHealthBlock(Container* c);

// Damage, restore, group states and marks (damage/container_damage.cpp).
// The three arguments of the damage are the listeners (ComponentVisitor*,
// each may be null) of the group's visit before, its state apply and its
// visit after a health change that moves a channel.
bool Container_DamageBlock(Container* c, ContainerDamageResult* result, const ContainerHit& hit, int32_t blockRef,
                           bool replicate, void* beginArg, void* applyArg, void* endArg);
// Runs the scripts of links 15..114 whose threshold the health crossed.
void Container_FireHealthLinks(Container* c, float oldPercent, float newPercent);
void Container_UpdateGroupMotion(Container* c, int32_t pathId);
// Message 104: health and locks back to their start; sent on to the object
// only when something changed.
void Container_Restore(Container* c, const NetMessage* message);
void Container_SendGroupState(Container* c, int32_t pathId, const StateVector& incoming, bool lockFlag);
bool Container_MarkBlock(Container* c, int32_t pathId, bool replicate);
bool Container_SetNavBlocking(Container* c, int32_t pathId, const BlockDefinition* definition, bool on);

// ---- the container object as the entity sees it ----------------------------------

// What the entity asks of the container object of its GUID. The object
// installs the real answers; the default finds the object through the
// container service and reports no root block and no bodies.
class ContainerObjectLink {
 public:
  virtual ~ContainerObjectLink() = default;
  virtual bool Exists(EntityGuid guid, bool liveOnly);
  // The object's root block, or null.
  virtual ContainerBlock* RootBlock(EntityGuid /*guid*/) { return nullptr; }
  // The block at a path id (the root's search with the path normalised),
  // and the physics handle of a body block there; null when absent.
  virtual ContainerBlock* FindBlock(EntityGuid guid, int32_t pathId);
  virtual PhysicsHandle* BlockBodyHandle(EntityGuid guid, int32_t pathId);
  // Every record of the object's block-body map that has a body, in key
  // order: its path code and its body.
  virtual void VisitBodies(EntityGuid /*guid*/, void (*/*visit*/)(void* context, uint32_t pathCode, PhysicsHandle* body),
                           void* /*context*/) {}
};
void ContainerObjectLink_Install(ContainerObjectLink* link);  // null: the default
ContainerObjectLink* ContainerObjectLink_Get();

// ---- installation ------------------------------------------------------------------

// The entity creator, the spawn start, the operations the components call,
// the runtime's entity bindings, the peer rules of class 83's entity and
// the console trace switch.
void ContainerEntity_Install();
// "Containers.EntityTrace": prints each full-state announcement.
bool ContainerEntity_Tracing();
void ContainerEntity_SetTracing(bool on);
bool* ContainerEntity_TraceSwitch();
