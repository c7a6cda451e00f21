/*
 * Passes a behaviour tree's questions and commands on to one container entity. Reads come from the
 * container's fields, while moves, velocities and the hold mode go through the container's own
 * functions. The adapter's one field is its container pointer, used without a null test, so the
 * container must outlive it.
 */
#include "entity/containers/entity/container_bt_owner.h"

#include "entity/containers/entity/container.h"
#include "entity/core/entity_globals.h"
#include "foundation/math/quat.h"

uint32_t ContainerBTOwner::GetGuid() { return container->guid; }

// Pending destruction or a level being cleared wins over both later tests, so a GUID still in use
// can't make a dying container usable.
bool ContainerBTOwner::IsUsable() {
  if (EntityCore_IsPending(container) || EntityLevel_IsClearing()) return false;
  if (Entity_IsGuidInUse(container)) return true;
  return ContainerObjectLink_Get()->Exists(container->guid, true);
}

void ContainerBTOwner::GetBlueprintRef(uint32_t out[2]) {
  out[0] = container->blueprintKey;
  out[1] = container->blueprintEntry;
}

Vec3 ContainerBTOwner::GetPosition(uint32_t) { return container->position; }

// The move is done in one step, keeping the stored rotation; the second argument has no effect.
bool ContainerBTOwner::MoveTo(const Vec3& position, bool) {
  Matrix3 m;
  Quat_ToMatrix3(container->rotation, &m);
  Container_SetTransform(container, position, m, true);
  return true;
}

void ContainerBTOwner::SetVelocity(const Vec3& v) {
  // The setter below takes both velocities, so the stored angular one is read first and handed
  // back; with nothing stored it is zero.
  const Vec3 angular = container->storedVelocities ? container->storedVelocities->angular : Vec3{0.0f, 0.0f, 0.0f};
  Container_SetStoredVelocities(container, v, angular);
}

bool ContainerBTOwner::GetAnimPoint(Vec3* out) {
  if (out) *out = Vec3{0.0f, 0.0f, 0.0f};
  return false;
}

Matrix3 ContainerBTOwner::GetOrientation() {
  Matrix3 m;
  Quat_ToMatrix3(container->rotation, &m);
  return m;
}

void ContainerBTOwner::SetOrientation(const Matrix3& m) { Container_SetTransform(container, container->position, m, true); }

void ContainerBTOwner::SetTransform(const Vec3& position, const Matrix3& rotation, bool send) {
  Container_SetTransform(container, position, rotation, send);
}

uint32_t ContainerBTOwner::GetPhysicsType() { return (container->flags & kContainerHeld) ? 3 : 4; }
void ContainerBTOwner::SetPhysicsType(uint32_t type) { Container_SetHeld(container, type == 3); }
