// ContainerBTOwner: what a container's behaviour-tree instance sees of its
// container entity. It answers the GUID, the liveness, the blueprint
// reference, the transform (moves are replicated), the velocities it stores
// for its moving parts and the hold mode; every other question keeps the
// owner interface's do-nothing answer (no velocity, no point, no shape).
//
//   ContainerBTOwner* owner = new ContainerBTOwner(container);
//   BTInstance* tree = new BTInstance(owner);   // Container::CreateBehaviour
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_owner.h"

class Container;

class ContainerBTOwner final : public BTOwner {
 public:
  explicit ContainerBTOwner(Container* c) : container(c) {}

  uint32_t GetGuid() override;
  // False while the container is pending destruction or the level is
  // cleared; else whether its GUID is in use or its object lives.
  bool IsUsable() override;
  void GetBlueprintRef(uint32_t out[2]) override;
  Vec3 GetPosition(uint32_t boneHash) override;
  bool MoveTo(const Vec3& position, bool forced) override;
  Vec3 GetVelocity() override { return Vec3{0.0f, 0.0f, 0.0f}; }
  // Stored in the container for its moving parts (the angular one kept).
  void SetVelocity(const Vec3& v) override;
  Matrix3 GetOrientation() override;
  void SetOrientation(const Matrix3& m) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation, bool send) override;
  // A container tracks no point: the origin, false.
  bool GetAnimPoint(Vec3* out) override;
  // 3 while the bodies are held, else 4; 3 holds them, anything else lets go.
  uint32_t GetPhysicsType() override;
  void SetPhysicsType(uint32_t type) override;

  Container* container;
};
