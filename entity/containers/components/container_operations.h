// The container entity's operations that the component tree and the event
// bindings call: group states, damage, block positions and bodies,
// navigation-link blocking, the binding context and the runtime's deferred
// set. The container entity installs the real ones; the null default
// answers as if each were done at once (states and damage land nowhere,
// blocking is accepted, no block has a body or a position).
//
//   class Recording : public ContainerOperations { ... };
//   ContainerOperations_Install(&recording);   // null restores the default
//   Container_SendGroupState(entity, 0x01, vector, true);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class Entity;
class BlockDefinition;
class ContainerComponent;
struct ExplosionDefinition;
struct JointFrames;
struct PhysicsHandle;
struct StateVector;

// An amount of damage at a world position.
struct ContainerHit {
  float amount = 0.0f;
  Vec3 position{0, 0, 0};
};

// What one damage did to a group's health.
struct ContainerDamageResult {
  float oldHealth = 0.0f;
  float newHealth = 0.0f;
  float oldPercent = 0.0f;
  float newPercent = 0.0f;
  uint8_t touched = 0;
  uint8_t changed = 0;
  uint8_t stateChanged = 0;
};

// The hit a container takes, laid out as the payload of its hit message
// 116: an offset for the impulse point, the source (999 for damage blocks),
// the area-damage key and the direction as yaw and pitch.
struct ContainerHitPayload {
  float offset[3] = {0, 0, 0};
  uint32_t sourceGuid = 999;
  uint32_t damageKey = 0;
  float yaw = 0.0f;
  float pitch = 0.0f;
};
static_assert(sizeof(ContainerHitPayload) == 28);

class ContainerOperations {
 public:
  virtual ~ContainerOperations() = default;
  virtual void SendGroupState(Entity* /*container*/, int32_t /*pathId*/, const StateVector& /*incoming*/,
                              bool /*lockFlag*/) {}
  // blockRef is a packed group reference (path << 8 | child + 1).
  virtual bool DamageBlock(Entity* /*container*/, ContainerDamageResult* /*result*/, const ContainerHit& /*hit*/,
                           int32_t /*blockRef*/, bool /*replicate*/, void* /*beginArg*/, void* /*applyArg*/,
                           void* /*endArg*/) {
    return false;
  }
  virtual PhysicsHandle* GetBlockBody(Entity* /*container*/, int32_t /*pathId*/) { return nullptr; }
  virtual bool GetBlockPosition(Entity* /*container*/, int32_t /*pathId*/, Vec3* /*out*/) { return false; }
  // The body's position, else the block's, else the container's.
  virtual Vec3 GetBlockWorldPosition(Entity* /*container*/, int32_t /*pathId*/) { return Vec3{0, 0, 0}; }
  virtual Vec3 GetPosition(Entity* /*container*/) { return Vec3{0, 0, 0}; }
  // True when the container applied (or released) the blocks of the path.
  virtual bool SetNavBlocking(Entity* /*container*/, int32_t /*pathId*/, const BlockDefinition* /*definition*/,
                              bool /*on*/) {
    return true;
  }
  virtual bool IsRunningAndActive(Entity* /*container*/) { return true; }
  virtual void FillContextTable(Entity* /*container*/) {}
  // Queues the container's dirty groups for the end of the frame.
  virtual void DeferBindings(uint32_t /*containerGuid*/) {}
  // Area damage from origin along direction, described by info; bodyId
  // names the part that was hit (-1: none in particular).
  virtual void ApplyHit(Entity* /*container*/, const Vec3& /*origin*/, const Vec3& /*direction*/,
                        const ContainerHitPayload& /*payload*/, const ExplosionDefinition& /*info*/,
                        uint32_t /*targetId*/, int32_t /*bodyId*/) {}
  // The saved frames of the joint component at a path, null without any.
  virtual const JointFrames* GetJointFrames(Entity* /*container*/, int32_t /*pathId*/) { return nullptr; }
  // The root of the container's runtime component tree, null without one.
  virtual ContainerComponent* ComponentRoot(Entity* /*container*/) { return nullptr; }
};

void ContainerOperations_Install(ContainerOperations* operations);
ContainerOperations* ContainerOperations_Get();

inline void Container_SendGroupState(Entity* c, int32_t pathId, const StateVector& incoming, bool lockFlag) {
  ContainerOperations_Get()->SendGroupState(c, pathId, incoming, lockFlag);
}
inline bool Container_DamageBlock(Entity* c, ContainerDamageResult* result, const ContainerHit& hit, int32_t blockRef,
                                  bool replicate, void* beginArg, void* applyArg, void* endArg) {
  return ContainerOperations_Get()->DamageBlock(c, result, hit, blockRef, replicate, beginArg, applyArg, endArg);
}
inline PhysicsHandle* Container_GetBlockBody(Entity* c, int32_t pathId) {
  return ContainerOperations_Get()->GetBlockBody(c, pathId);
}
inline bool Container_GetBlockPosition(Entity* c, int32_t pathId, Vec3* out) {
  return ContainerOperations_Get()->GetBlockPosition(c, pathId, out);
}
inline Vec3 Container_GetBlockWorldPosition(Entity* c, int32_t pathId) {
  return ContainerOperations_Get()->GetBlockWorldPosition(c, pathId);
}
inline bool Container_SetNavBlocking(Entity* c, int32_t pathId, const BlockDefinition* d, bool on) {
  return ContainerOperations_Get()->SetNavBlocking(c, pathId, d, on);
}
inline void Container_FillContextTable(Entity* c) { ContainerOperations_Get()->FillContextTable(c); }
inline void Container_ApplyHit(Entity* c, const Vec3& origin, const Vec3& direction, const ContainerHitPayload& payload,
                               const ExplosionDefinition& info, uint32_t targetId, int32_t bodyId) {
  ContainerOperations_Get()->ApplyHit(c, origin, direction, payload, info, targetId, bodyId);
}
