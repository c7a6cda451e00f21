// The entity class tree: EntityCore (flags, the two activity bytes, class id,
// GUID, blueprint reference, the operations every entity answers), Entity
// (the level entity made from an "ENTI" chunk) and RuntimeObject (the object
// that receives messages under a GUID). Both hold the core as a virtual base,
// so a class that is an Entity and a RuntimeObject has one core.
//
// Activity: ownState is this object's own wish (bit 0 active, bit 1 frozen),
// inheritedState what is imposed from outside. Effective state = (own with
// bit 0 kept only when inherited bit 0 is set) | (inherited bit 1): 0 off,
// 1 running, 2 frozen and off, 3 active but frozen. Only 1 runs.
//
// Objects are never deleted by their users: RequestDestroy queues them and
// the entity manager deletes them after OnDestroyNotice.
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
struct AttribSet;
struct NetMessage;
struct VariantPtr;

constexpr uint32_t kCoreFlagPendingDestroy = 0x1u;
constexpr uint32_t kCoreFlagStateAnnounced = 0x2u;
constexpr uint32_t kCoreFlagDestroyNoticeDone = 0x4u;
constexpr uint32_t kCoreFlagFreezable = 0x8u;

constexpr uint32_t kEntityRegWantsUpdates = 0x1u;
constexpr uint32_t kEntityRegWasInGuidTable = 0x2u;
constexpr uint32_t kEntityRegGuidTableContinuous = 0x4u;
constexpr uint32_t kEntityRegInUpdateSet = 0x8u;

constexpr uint32_t kRuntimeWantsUpdates = 0x1u;
constexpr uint32_t kRuntimeInUpdateSet = 0x2u;
constexpr uint32_t kRuntimeRemovalAnnounced = 0x4u;

// Property name hashes the core answers.
constexpr uint32_t kEntityPropBlueprintRef = 0x081975DDu;
constexpr uint32_t kEntityPropBlueprintLookup = 0x139F0FABu;
constexpr uint32_t kEntityPropRunning = 0xB346D520u;
constexpr uint32_t kEntityPropFrozen = 0xBCA068BAu;
constexpr uint32_t kEntityPropGuid = 0xC49CE204u;
constexpr uint32_t kEntityPropClassId = 0xCE76A1A1u;
constexpr uint32_t kEntityPropContextObject = 0x4D04EFF1u;

class EntityCore {
 public:
  EntityCore();
  EntityCore(uint16_t classId, EntityGuid guid);
  virtual ~EntityCore();
  EntityCore(const EntityCore&) = delete;
  EntityCore& operator=(const EntityCore&) = delete;

  virtual void RequestDestroy();
  virtual void OnDestroyNotice();
  virtual void InitialiseState() {}
  virtual bool HandleMessage(NetMessage* message);
  virtual void Update() {}
  virtual bool CanReload() { return false; }
  virtual bool IsA(uint32_t classId) { return classId == this->classId; }
  virtual bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument);
  virtual bool SetProperty(uint32_t nameHash, const VariantPtr* value);
  virtual bool GetPosition(float* /*outXyz*/) { return false; }
  virtual void ApplyBlueprint(const AttribSet* /*blueprint*/) {}
  virtual void EnableUpdates() {}
  virtual void DisableUpdates() {}
  virtual void OnActivated() {}
  virtual void OnDeactivated() {}
  virtual void SendInitialState(uint8_t newState);
  virtual void OnStateTransition(uint8_t oldState, uint8_t newState);
  virtual void Load(ChunkReader* /*reader*/) {}
  virtual void Save(ChunkWriter* /*writer*/) {}
  virtual void Start() {}

  uint32_t coreFlags = kCoreFlagFreezable;
  uint8_t ownState = 1;
  uint8_t inheritedState = 1;
  uint16_t classId = 0;
  EntityGuid guid = kEntityGuidNone;
  uint32_t blueprintEntry = 0;
  uint32_t blueprintKey = 0;
};

uint8_t EntityCore_EffectiveState(const EntityCore* object);
inline bool EntityCore_IsRunning(const EntityCore* o) { return o->ownState == 1 && o->inheritedState == 1; }
inline bool EntityCore_IsPending(const EntityCore* o) { return (o->coreFlags & kCoreFlagPendingDestroy) != 0; }
// Sets or clears the pending-destruction flag, and tells the watcher (the
// class tables, which keep a copy of the flag in their slots) when it
// changes. Every change of the flag goes through here.
void EntityCore_SetPending(EntityCore* object, bool pending);
using EntityPendingWatcher = void (*)(EntityCore* object);
// One watcher (null: none); the class tables install theirs with the first
// table.
void EntityCore_SetPendingWatcher(EntityPendingWatcher watcher);
void EntityCore_SetActive(EntityCore* object, bool active);
void EntityCore_SetFrozen(EntityCore* object, bool frozen);
void EntityCore_RequestDestroy(EntityCore* object);
bool EntityCore_HandleMessage(EntityCore* object, NetMessage* message);
bool EntityCore_GetProperty(EntityCore* object, uint32_t nameHash, VariantPtr* out, const VariantPtr* argument);
bool EntityCore_SetProperty(EntityCore* object, uint32_t nameHash, const VariantPtr* value);
void EntityCore_SendInitialState(EntityCore* object, uint8_t newState);
void EntityCore_OnStateTransition(EntityCore* object, uint8_t oldState, uint8_t newState);
void EntityCore_ApplyOwnBlueprint(EntityCore* object);

struct EventLink {
  uint16_t eventKey;     // 0 activated, 1 deactivated, others class events
  uint16_t scriptIndex;  // into the level's message scripts; 0xFFFF none
};
constexpr uint16_t kEventLinkNoScript = 0xFFFF;

class Entity : public virtual EntityCore {
 public:
  // Sets the core's class id and GUID (999: a new dynamic GUID) and joins
  // the all-entities set, the GUID table (continuous) and the update set.
  Entity(uint16_t classId, EntityGuid guid);
  ~Entity() override;

  void InitialiseState() override;
  bool HandleMessage(NetMessage* message) override;
  void EnableUpdates() override;
  void DisableUpdates() override;
  void OnActivated() override;
  void OnDeactivated() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  virtual bool IsReplicated() { return true; }
  virtual bool IsSavedInState() { return false; }
  virtual bool SkipsRuntimeOnLoad() { return false; }
  virtual bool IsPlaceable() { return true; }
  virtual bool IsVisibleToTools() { return true; }
  virtual bool HasRuntimeClass();
  virtual void SendRuntimeCreate(uint32_t /*playerId*/, bool /*notInGuidTable*/) {}
  virtual void NetUpdate() {}

  int32_t linkCount = 0;
  EventLink* links = nullptr;
  EntityGuid parentGuid = kEntityGuidNone;
  uint32_t regFlags = 0;
};

bool Entity_HandleMessage(Entity* entity, NetMessage* message);
void Entity_DestroyAndReplicate(Entity* entity);
// Fills in the destination (999: own GUID), the subtype (0: own class) and
// the target, then routes (freed after, time stamped).
bool Entity_PostMessage(Entity* entity, NetMessage* message, uint32_t destination);
bool Entity_HasRuntimeClass(const Entity* entity);
bool Entity_IsGuidInUse(const Entity* entity);
Entity* Entity_FindByGuid(EntityGuid guid);

// The base block of an entity in a plain record (EntityCore_ReadBase).
struct EntityBaseRecord {
  uint32_t blueprintEntry = 0;
  uint32_t blueprintKey = 0;
  uint8_t ownState = 1;
  uint8_t inheritedState = 1;
  bool freezable = true;
  uint32_t linkCount = 0;
  EventLink* links = nullptr;  // heap; filled only when wantLinks
  bool wantLinks = false;
};
constexpr uint32_t kEntityBaseVersion = 6;
// Longest link list a base block may carry (counts above are refused).
constexpr uint32_t kEntityBaseMaxLinks = 0x10000;
// False when the stream ended early or the link count is impossible; the
// record holds what was read.
bool EntityCore_ReadBase(ChunkReader* reader, EntityBaseRecord* target);
void EntityBaseRecord_Free(EntityBaseRecord* record);

class RuntimeObject : public virtual EntityCore {
 public:
  // The most-derived class has built the core: a core still without GUID
  // takes the pending GUID of the orphan message being handled.
  explicit RuntimeObject(EntityGuid guid);
  ~RuntimeObject() override;

  virtual bool IsAlive() { return true; }
  void RequestDestroy() override;
  bool HandleMessage(NetMessage* message) override;
  void EnableUpdates() override;
  void DisableUpdates() override;

  EntityCore* Core() { return this; }
  uint32_t runtimeFlags = 0;
};

void RuntimeObject_RequestDestroy(RuntimeObject* object);
bool RuntimeObject_HandleMessage(RuntimeObject* object, NetMessage* message);

// The pending-destroy list (emptied by the entity manager's flush).
constexpr uint32_t kPendingDestroyCapacity = 16;
struct PendingDestroyList {
  EntityCore* items[kPendingDestroyCapacity];
  uint32_t count;
  bool overflow;
  bool flushing;
};
PendingDestroyList* PendingDestroy_Get();

// Narrow hooks of later subsystems (null: nothing happens).
// Fires the event links of a key (message scripts).
using EntityEventLinkHook = void (*)(Entity* entity, uint16_t eventKey);
void EntityEventLinkHook_Install(EntityEventLinkHook hook);
// Runs the expression tree of message 150 read from `reader` against the
// entity with the given context object (may be null).
using EntityExpressionHook = void (*)(ChunkReader* reader, EntityGuid guid, const VariantPtr* context);
void EntityExpressionHook_Install(EntityExpressionHook hook);
