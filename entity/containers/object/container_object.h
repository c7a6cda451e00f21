// ContainerObject: the in-world half of a container, made on every machine
// (the host included) by the first full state (message 153) of a container
// entity and driven from then on by the messages the entity sends under its
// GUID. It owns the block tree built from the announced definition and state
// vector, one record per block body (BlockBodyMap, keyed by path code), the
// pending health values and constraint states that reach blocks made later,
// and the binding context of the tree. It does not own the bodies (their
// blocks do).
//
//   RuntimeObject* o = ContainerObject_CreateFromMessage(message153);
//   ContainerObject_HandleMessage(object, message);   // 104, 152 ... 211
//   ContainerObject* c = ContainerObjectTable_Find(guid, true);
//
// Every message that changes the object comes from the host (the delivery's
// peer table, ContainerObject_InstallPeerRules); a payload shorter than its
// fields, or holding a non-finite number, is dropped whole with a console
// line. "Containers.TraceObjects" prints every tree build and body placement.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"
#include "entity/containers/states/state_table.h"
#include "entity/placed/placed_object.h"
#include "foundation/containers/tree_map.h"
#include "foundation/math/quat.h"

struct NetMessage;
struct HashTable;
using ContextTable = HashTable;
struct PhysicsHandle;
struct TransformHistory;
struct TransformSnapshot;
class ChunkReader;
class ContainerObject;
struct ContainerAttachment;

// The 28-byte replicated pose of a block (with a network game object).
struct BlockPose {
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
};

struct BlockBodyRecord {
  TransformHistory* history = nullptr;  // without a network game object
  BlockPose* pose = nullptr;            // with one
  uint32_t pathCode = 0;
  PhysicsHandle* body = nullptr;        // not owned
  uint32_t bodyFlag = 0;
  int32_t blockPath = -1;               // of the block whose body it is
  uint8_t synced = 0;                   // the body is in the body-sync list
};

struct BlockBodyMap {
  TreeMap records;  // path code -> BlockBodyRecord*
  EntityGuid guid = kEntityGuidNone;
  int32_t ownerId = -1;
  uint32_t attached = 0;
};

// What the blocks of a tree count into while it attaches: a visible models,
// b bodies, c blocks wanting per-frame updates without a network game, d
// ray-testable models, e simulated bodies.
struct ContainerAttachRecord {
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  ContainerObject* object = nullptr;
  EntityGuid guid = kEntityGuidNone;
};

struct HealthValueEntry {
  int32_t pathId;  // -1 free
  float time;
  float health;
};
struct HealthValueList {
  HealthValueEntry* entries = nullptr;
  uint32_t count = 0;
};

struct ConstraintStateEntry {
  int32_t pathId;  // -1 free
  float time;
  DriverPose pose;
};
struct ConstraintStateList {
  ConstraintStateEntry* entries = nullptr;
  uint32_t count = 0;
};

// objectFlags.
constexpr uint32_t kContainerObjectDrawable = 0x1;
constexpr uint32_t kContainerObjectRayTestable = 0x2;
constexpr uint32_t kContainerObjectSyncA = 0x4;
constexpr uint32_t kContainerObjectSyncB = 0x8;
constexpr uint32_t kContainerObjectSimulated = 0x10;
// renderFlags set from the full state.
constexpr uint32_t kContainerRenderFlag9 = 0x40000000u;
constexpr uint32_t kContainerRenderFlag10 = 0x20000000u;

class ContainerObject : public PlacedObject {
 public:
  ContainerObject();
  ~ContainerObject() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void EnableUpdates() override;
  void DisableUpdates() override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void SyncModel() override;
  void SubmitForRender() override;
  bool IsVisible() override;
  void UpdateTextureStreaming(float priority) override;
  void GetBounds(Aabb* out) override;
  bool TestQuery(const RayQuery& query, RayHit* hit) override;
  // Hooks: after a rebuild or state change, after the root was released.
  virtual void OnStateChanged() {}
  virtual void OnRootReleased() {}
  // The container's own block of a full state, `size` bytes (at most
  // kContainerExtraBlockMax); the engine object keeps none and skips it.
  virtual void ReadState(const void* /*state*/, uint32_t /*size*/) {}

  uint32_t definitionId = 0;
  BlockOwner owner;
  ContextTable* contextTable = nullptr;  // owned: the block tree's binding context (the owner's value table)
  ContainerBlock* root = nullptr;
  StateVector state;
  float stateTime = 0;
  uint32_t objectFlags = 0;
  uint32_t renderFlags = 0;
  BlockBodyMap bodyMap;
  HealthValueList healthValues;
  ConstraintStateList constraintStates;
  Vec3 moveDirection{0, -1, 0};
  Vec3 moveVelocity{0, 0, 0};
  uint32_t contextKind = 2;
  uint8_t wantsUpdates = 0;  // joined the runtime update set
  ContainerAttachment* attachments = nullptr;  // models hung on blocks, newest first
};

// Numbers from other machines are used only when finite.
inline bool ContainerObject_Finite(float v) { return v - v == 0.0f; }
inline bool ContainerObject_Finite(const Vec3& v) {
  return ContainerObject_Finite(v.x) && ContainerObject_Finite(v.y) && ContainerObject_Finite(v.z);
}
inline bool ContainerObject_Finite(const Quat& q) {
  return ContainerObject_Finite(q.x) && ContainerObject_Finite(q.y) && ContainerObject_Finite(q.z) &&
         ContainerObject_Finite(q.w);
}

// ---- creation and lookup ---------------------------------------------------------

// The factory's object creator: an object with an empty tree (null without
// memory).
RuntimeObject* ContainerObject_CreateDefault();
// The container object of a GUID: 999 finds nothing; with liveOnly objects
// pending destruction are skipped and nothing is found while the level is
// cleared.
ContainerObject* ContainerObjectTable_Find(EntityGuid guid, bool liveOnly);
bool ContainerObjectTable_Add(ContainerObject* object);
bool ContainerObjectTable_Remove(ContainerObject* object);
void ContainerObjectTable_Clear();
// GUID -> body map, walked in GUID order by the physics budget.
bool ContainerObjectMap_Add(EntityGuid guid, BlockBodyMap* map);
bool ContainerObjectMap_Remove(EntityGuid guid);
BlockBodyMap* ContainerObjectMap_Find(EntityGuid guid);
void ContainerObjectMap_Clear();
// The physics budget's walk: every record holding a body, maps in GUID
// order and records in path order, offered to the policy; those it takes
// join the candidates while there is room.
class PhysicsBudgetPolicy;
struct PhysicsBudgetCandidate;
void ContainerObjectMap_WalkBudget(PhysicsBudgetPolicy* policy, PhysicsBudgetCandidate* out, uint32_t* count,
                                   uint32_t capacity);

// ---- messages --------------------------------------------------------------------

bool ContainerObject_HandleMessage(ContainerObject* object, NetMessage* message);
// The delivery's peer rows: the object's messages only from the host.
void ContainerObject_InstallPeerRules();
// The object's install: the factory's object creator (when empty), the peer
// rows and "Containers.TraceObjects".
void ContainerObjects_Install();
bool ContainerObjects_Tracing();
void ContainerObjects_SetTracing(bool on);

// ---- state -----------------------------------------------------------------------

bool ContainerObject_SetStateVector(ContainerObject* object, const StateVector* vector, float time);
// The channels of the object's states: its group definition's, else its
// vector's count.
uint32_t ContainerObject_ChannelCount(const ContainerObject* object);
bool ContainerObject_ApplyGroupState(ContainerObject* object, int32_t pathId, const uint32_t values[8],
                                     uint32_t lockWord);
void ContainerObject_SetHealth(ContainerObject* object, int32_t pathId, float health, float time);
void ContainerObject_Restore(ContainerObject* object, float time);
bool ContainerObject_MarkBlock(ContainerObject* object, int32_t pathId);
void ContainerObject_SetHeld(ContainerObject* object, bool held);
void ContainerObject_Rebuild(ContainerObject* object);
void ContainerObject_ReleaseRoot(ContainerObject* object);
void ContainerObject_SyncBodies(ContainerObject* object);
// The body sync after a taken state change: bodies placed, bit 3 rule, hook.
void ContainerObject_AfterStateChange(ContainerObject* object);
bool ContainerObject_IsRunning(const ContainerObject* object);

// Pending lists: re-created with `count` free entries.
void HealthValueList_Reset(HealthValueList* list, uint32_t count);
void ConstraintStateList_Reset(ConstraintStateList* list, uint32_t count);
void HealthValueList_Apply(const HealthValueList* list, ContainerBlock* root);
void ConstraintStateList_Apply(const ConstraintStateList* list, ContainerBlock* root);

// ---- the full state's stream (false: it ended early; what was read stays) --------

bool ContainerObject_ReadTransforms(ContainerObject* object, uint32_t count, ChunkReader* reader, float time);
bool ContainerObject_ReadHealthValues(ContainerObject* object, uint32_t listSize, uint32_t count, ChunkReader* reader,
                                      float time);
bool ContainerObject_ReadConstraintStates(ContainerObject* object, uint32_t count, ChunkReader* reader, float time);
bool ContainerObject_ReadGroupStates(ContainerObject* object, uint32_t count, ChunkReader* reader, float time);
bool ContainerObject_ReadMarkedBlocks(ContainerObject* object, uint32_t count, ChunkReader* reader, float time);
// moveDirection from a packed unit vector, moveVelocity = speed times it.
void ContainerObject_SetMotion(ContainerObject* object, const uint8_t packed[4], float speed);

// ---- transforms and bodies -------------------------------------------------------

void ContainerObject_SetBlockTransform(ContainerObject* object, uint32_t pathCode, const Vec3& position,
                                       const Quat& rotation, float time);
void ContainerObject_ApplyTransformArray(ContainerObject* object, uint32_t count, const TransformSnapshot* snapshots,
                                         float time);
bool ContainerObject_AttachBody(ContainerObject* object, PhysicsHandle* body, uint32_t key, int32_t blockPath,
                                bool placeFromParent, uint32_t bodyFlag);
// The attach record of the tree an owner holds while it attaches (null
// outside an object's rebuild).
ContainerAttachRecord* ContainerObject_AttachRecordOf(BlockOwner* owner);

BlockBodyRecord* BlockBodyMap_Find(BlockBodyMap* map, uint32_t pathCode);
BlockBodyRecord* BlockBodyMap_FindOrAdd(BlockBodyMap* map, uint32_t pathCode, bool* existed);
void BlockBodyMap_AttachBody(BlockBodyMap* map, BlockBodyRecord* record, PhysicsHandle* body, int32_t blockPath);
void BlockBodyMap_DetachBody(BlockBodyMap* map, BlockBodyRecord* record);
void BlockBodyMap_DetachAll(BlockBodyMap* map);
void BlockBodyMap_SyncBodies(BlockBodyMap* map);
void BlockBodyMap_ApplyStoredVelocity(BlockBodyMap* map, PhysicsHandle* body, int32_t pathId, bool useStored);
bool BlockBodyRecord_PlaceBody(BlockBodyRecord* record);
bool BlockBodyMap_PlaceFromParent(BlockBodyMap* map, BlockBodyRecord* record, BlockBodyRecord* parent,
                                  ContainerObject* object);
void BlockBodyMap_PruneUnused(BlockBodyMap* map);
void BlockBodyMap_Clear(BlockBodyMap* map);
// The velocities of a block the container entity answers (installed with
// the entity; the default answers none), and its hand-back once applied.
struct ContainerVelocitySource {
  bool (*blockVelocity)(EntityGuid guid, int32_t pathId, bool useStored, Vec3* linear, Vec3* angular) = nullptr;
  bool (*hasStored)(EntityGuid guid) = nullptr;
  void (*storedApplied)(EntityGuid guid) = nullptr;
};
void BlockBodyMap_SetVelocitySource(const ContainerVelocitySource& source);
// Links the container entity to the objects of this machine: the entity's
// view of its object (blocks, body handles, bodies) and the velocity source
// of the block-body maps (ContainerObjects_Install calls it).
void ContainerObjectLink_InstallObjects();
// The binding context of the block tree, filled once while it is empty:
// the object's GUID, its root block, the group path and event source.
void ContainerObject_FillContextTable(ContainerObject* object);
// The runtime's deferred bindings of an object: with a root, the context
// filled and the bindings of every group its owner queued run.
void ContainerObject_RunBindings(EntityGuid guid);

// ---- queries ---------------------------------------------------------------------

ContainerBlock* ContainerObject_FindBlock(ContainerObject* object, int32_t pathId);
ModelInstance* ContainerObject_GetBlockModel(ContainerObject* object, int32_t pathId);
PhysicsHandle* ContainerObject_GetBlockBodyHandle(ContainerObject* object, int32_t pathId);
int32_t ContainerObject_GetBodyId(ContainerObject* object, uint32_t key);
// Wakes every enabled dynamic body of the object's records.
void ContainerObject_WakeBodies(EntityGuid guid);
// Every body of the object's records ignores the physics handle.
void Container_SetPartsIgnoreHandle(EntityGuid guid, int32_t handleId);
