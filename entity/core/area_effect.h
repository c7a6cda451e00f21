// Area effects (messages 117 and 201): an explosion definition set off at a
// position, delivered to one receiver or to the owners of every body near
// the position. The physics broadphase, the physical objects and the
// containers live in later libraries; they fill the narrow interfaces below
// (null defaults: no bodies, no physical objects, no containers).
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"

struct ExplosionDefinition;
struct NetMessage;

constexpr uint32_t kAreaEffectMaxOwners = 128;

// Owners (GUIDs) of the bodies whose boxes overlap a box.
class AreaEffectBroadphase {
 public:
  virtual ~AreaEffectBroadphase() = default;
  virtual uint32_t OwnersInBox(const float* /*minXyz*/, const float* /*maxXyz*/, EntityGuid* /*out*/,
                               uint32_t /*capacity*/) {
    return 0;
  }
};

// The objects that can receive an area effect: physical objects and
// containers, looked up by GUID.
class AreaEffectReceivers {
 public:
  virtual ~AreaEffectReceivers() = default;
  virtual bool PhysicalObjectPosition(EntityGuid /*guid*/, float* /*outXyz*/) { return false; }
  virtual void PhysicalObjectReceive(EntityGuid /*guid*/, const float* /*positionXyz*/,
                                     const ExplosionDefinition& /*definition*/, NetMessage* /*message*/) {}
  virtual bool ContainerPosition(EntityGuid /*guid*/, float* /*outXyz*/) { return false; }
  virtual bool ContainerReceive(EntityGuid /*guid*/, const float* /*positionXyz*/,
                                const ExplosionDefinition& /*definition*/, NetMessage* /*message*/) {
    return false;
  }
};

// The game's area handler (null: the engine gathers the owners itself).
using AreaEffectGameHandler = bool (*)(NetMessage* message, const float* positionXyz,
                                       const ExplosionDefinition& definition, EntityGuid excluded);

void AreaEffect_SetBroadphase(AreaEffectBroadphase* broadphase);
void AreaEffect_SetReceivers(AreaEffectReceivers* receivers);
void AreaEffect_SetGameHandler(AreaEffectGameHandler handler);
bool AreaEffect_GameHandlerInstalled();

// Type 117 {u32 source GUID, u32 definition}; type 201 {f32 x, y, z, u32
// definition, u32 excluded GUID, u32 receiver GUID}. A payload shorter than
// its fields is dropped; other types are left alone (false).
bool AreaEffect_Deliver(NetMessage* message);
