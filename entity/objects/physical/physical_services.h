// What physical objects use of later subsystems, each behind a narrow
// interface whose null default reports "absent":
// - behaviour trees: the factory that makes a BTInstance on an owner (none
//   installed: no tree is made);
// - navigation: blocking a waypoint link, the waypoint settings' radius R
//   and the height vector of a waypoint's kind (none: nothing is blocked);
// - spawners: the spawned-entity set and the removal notices (none: no set);
// - the game's shape provider (none) and the model table's locators, rest
//   transforms and collision shapes (none: no model is known).
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_instance.h"
#include "entity/objects/physical/bt_owner.h"
#include "entity/core/entity_globals.h"
#include "entity/objects/services/net_msg_desc.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class BoxVolume;
class ChunkReader;
using ChunkWriter = ChunkReader;
struct AttribSet;
struct NetMessage;
struct VariantPtr;

// ---- behaviour trees ------------------------------------------------------------

// The instance is the behaviour-tree core's BTInstance; what makes one on a
// physical object is the AI's factory.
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
void NavLinkService_Install(NavLinkService* service);
NavLinkService* NavLinkService_Get();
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
void SpawnerService_Install(SpawnerService* service);
SpawnerService* SpawnerService_Get();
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
void ModelTableService_Install(ModelTableService* service);
ModelTableService* ModelTableService_Get();

// ---- network message descriptors --------------------------------------------------

// The descriptor service lives in entity/objects/services/net_msg_desc.h.

