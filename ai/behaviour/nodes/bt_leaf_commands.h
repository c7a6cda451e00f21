// What the simple leaves ask of their instance's commands: the animation
// request and the teleport. Until the instance carries its own animation
// request, this service stands in: the null default plays nothing and
// reports every animation as done, and teleports through the owner.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class BTInstance;

class BTLeafCommands {
 public:
  virtual ~BTLeafCommands() = default;
  // target (1e30, 1e30, 1e30) = no target point.
  virtual void PlayAnimation(BTInstance* /*instance*/, int32_t /*animationId*/, bool /*loop*/,
                             const Vec3& /*target*/, const Matrix3& /*rotation*/) {}
  virtual void StopAnimation(BTInstance* /*instance*/) {}
  virtual bool IsAnimationDone(BTInstance* /*instance*/, int32_t /*animationId*/) { return true; }
  virtual void TeleportActor(BTInstance* instance, const Vec3& position, const Matrix3& rotation, bool send);
};

BTLeafCommands* BTLeafCommands_Get();
// Null restores the default.
void BTLeafCommands_Install(BTLeafCommands* commands);
