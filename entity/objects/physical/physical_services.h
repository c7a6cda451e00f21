// What physical objects use of later subsystems, each behind a narrow
// interface whose null default reports "absent":
// - behaviour trees: BTInstance and the factory that makes one on an owner
//   (none installed: no tree is made);
// - navigation: blocking a waypoint link, the waypoint settings' radius R
//   and the height vector of a waypoint's kind (none: nothing is blocked);
// - spawners: the spawned-entity set and the removal notices (none: no set);
// - the game's shape provider (none) and the model table's locators, rest
//   transforms and collision shapes (none: no model is known).
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class BoxVolume;
class ChunkReader;
using ChunkWriter = ChunkReader;
class PhysicalObjectBTOwner;
struct AttribSet;
struct NetMessage;
struct VariantPtr;

// ---- behaviour trees ------------------------------------------------------------

constexpr uint32_t kBTInstancePaused = 0x4u;

// A behaviour-tree instance on its owner. An idle instance (busyCount 0)
// handles a posted event at once; a busy one queues a copy at the head of
// its pending list.
class BTInstance {
 public:
  explicit BTInstance(PhysicalObjectBTOwner* owner) : owner(owner) {}
  virtual ~BTInstance();
  BTInstance(const BTInstance&) = delete;
  BTInstance& operator=(const BTInstance&) = delete;
  virtual void Start() {}
  virtual void Restart() {}
  virtual void Stop() {}
  virtual void ApplyBlueprint(const AttribSet* /*blueprint*/) {}
  virtual void Load(ChunkReader* /*reader*/) {}
  virtual void Save(ChunkWriter* /*writer*/) {}
  virtual bool GetProperty(uint32_t /*nameHash*/, VariantPtr* /*out*/, const VariantPtr* /*argument*/) {
    return false;
  }
  virtual bool SetProperty(uint32_t /*nameHash*/, const VariantPtr* /*value*/) { return false; }
  virtual bool HandleMessage(NetMessage* /*message*/) { return false; }

  PhysicalObjectBTOwner* owner;
  int32_t busyCount = 0;
  uint32_t flags = 0;
  // Pending messages (copies owned by the instance), newest first.
  struct Pending {
    NetMessage* message;
    Pending* next;
  };
  Pending* pending = nullptr;
  uint32_t pendingCount = 0;
};

// Handles at once when idle, else queues a copy (nothing when no copy can
// be made).
void BTInstance_PostEvent(BTInstance* instance, NetMessage* message);
// Queues a copy at the head of the pending list.
void BTInstance_QueueCopy(BTInstance* instance, const NetMessage* message);
// Hands the pending messages to the instance, oldest first, while it is
// idle.
void BTInstance_DrainPending(BTInstance* instance);

class BehaviourTreeFactory {
 public:
  virtual ~BehaviourTreeFactory() = default;
  // A new instance on the owner, or null.
  virtual BTInstance* Create(PhysicalObjectBTOwner* /*owner*/) { return nullptr; }
};
void BehaviourTrees_SetFactory(BehaviourTreeFactory* factory);
BehaviourTreeFactory* BehaviourTrees_Factory();

// ---- navigation -----------------------------------------------------------------

class NavLinkService {
 public:
  virtual ~NavLinkService() = default;
  // Counts one block more or less on a link of the level's waypoint table.
  virtual void SetLinkBlocked(uint16_t /*node*/, uint16_t /*link*/, bool /*blocked*/) {}
  // The radius value of the level's waypoint settings.
  virtual float Radius() { return 0.0f; }
  // The height vector of the kind of a waypoint.
  virtual Vec3 KindHeight(uint16_t /*waypoint*/) { return Vec3{0.0f, 0.0f, 0.0f}; }
};
void NavLinks_SetService(NavLinkService* service);
NavLinkService* NavLinks_Service();
void Waypoint_SetLinkBlocked(uint16_t node, uint16_t link, bool blocked);

// ---- spawners -------------------------------------------------------------------

class SpawnerService {
 public:
  virtual ~SpawnerService() = default;
  virtual bool InSpawnedSet(EntityGuid /*guid*/) { return false; }
  virtual void RemoveFromSpawnedSet(EntityGuid /*guid*/) {}
  // True when a spawn point claimed the object.
  virtual bool SpawnPointsNotifyRemoved(EntityGuid /*guid*/, bool /*killed*/) { return false; }
  virtual void SpawnControllersNotifyRemoved(EntityGuid /*guid*/, bool /*killed*/) {}
};
void Spawners_SetService(SpawnerService* service);
SpawnerService* Spawners_Service();
bool SpawnPoints_NotifyObjectRemoved(EntityGuid guid, bool killed);
void SpawnControllers_NotifyObjectRemoved(EntityGuid guid, bool killed);

// ---- shapes and models ---------------------------------------------------------

// The game's shape provider (shape key, GUID) -> shape or null.
using GameShapeProviderFn = BoxVolume* (*)(uint32_t shapeKey, EntityGuid guid);
void Game_SetShapeProvider(GameShapeProviderFn provider);
GameShapeProviderFn Game_ShapeProvider();

class ModelTableService {
 public:
  virtual ~ModelTableService() = default;
  // A model's locator in model space; false when absent.
  virtual bool Locator(uint32_t /*modelHash*/, uint32_t /*nameHash*/, Vec3* /*position*/, Matrix3* /*rotation*/) {
    return false;
  }
  // A bone's rest transform in model space; false when absent.
  virtual bool RestTransform(uint32_t /*modelHash*/, uint32_t /*boneHash*/, Vec3* /*position*/,
                             Matrix3* /*rotation*/) {
    return false;
  }
  virtual BoxVolume* CollisionShape(uint32_t /*modelHash*/) { return nullptr; }
};
void ModelTable_SetService(ModelTableService* service);
ModelTableService* ModelTable_Service();

// ---- network message descriptors --------------------------------------------------

// The descriptor a class builds for a message type: fields by type code,
// byte offset, bits, count, flag byte and range or precision. The network
// keeps them; without it (null default) nothing is built.
struct NetMsgDesc;
class NetMsgDescService {
 public:
  virtual ~NetMsgDescService() = default;
  virtual NetMsgDesc* Create(uint32_t /*category*/, uint32_t /*id*/, uint32_t /*maxFields*/, uint32_t /*recordSize*/) {
    return nullptr;
  }
  virtual void AddField(NetMsgDesc* /*descriptor*/, uint32_t /*typeCode*/, uint32_t /*offset*/, uint32_t /*bits*/,
                        uint32_t /*count*/, uint8_t /*flags*/, float /*rangeA*/, float /*rangeB*/) {}
  // The packed size.
  virtual uint32_t Finalise(NetMsgDesc* /*descriptor*/) { return 0; }
};
void NetMsgDesc_SetService(NetMsgDescService* service);
NetMsgDescService* NetMsgDesc_Service();
