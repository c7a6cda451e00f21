// BTOwner: the entity a behaviour-tree instance works for (an actor's
// character, a container, a physical object). The instance and its nodes
// never touch the entity; they ask its owner. Every operation has a null
// default, so an owner overrides only what its entity can answer.
//
// In the owner's slot order: its GUID; the think check (IsUsable: false
// while the entity is flagged removed or entities are locked); its
// blueprint reference; position (bone 0: the object's own); a move
// (MoveTo); velocities and orientation; teleport (SetTransform); the
// animation parameters (FillAnimLayers) and animated point; two body flag
// bits; the state value (GetPhysicsType, 4 without a body) and its setter;
// collision; the shape queries; the named sound operations.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct AnimLayerList;

class BTOwner {
 public:
  BTOwner() = default;
  virtual ~BTOwner() = default;
  BTOwner(const BTOwner&) = delete;
  BTOwner& operator=(const BTOwner&) = delete;

  virtual uint32_t GetGuid() { return kEntityGuidNone; }
  virtual bool IsUsable() { return true; }
  // out[0] the blueprint key, out[1] the property key.
  virtual void GetBlueprintRef(uint32_t out[2]) { out[0] = out[1] = 0; }
  virtual Vec3 GetPosition(uint32_t /*boneHash*/) { return Vec3{0.0f, 0.0f, 0.0f}; }
  virtual bool MoveTo(const Vec3& /*position*/, bool /*forced*/) { return false; }
  virtual Vec3 GetAngularVelocity() { return Vec3{0.0f, 0.0f, 0.0f}; }
  virtual Vec3 GetVelocity() { return Vec3{0.0f, 0.0f, 0.0f}; }
  virtual void SetVelocity(const Vec3& /*v*/) {}
  virtual Matrix3 GetOrientation() { return Matrix3_Identity(); }
  virtual void SetOrientation(const Matrix3& /*m*/) {}
  virtual void SetTransform(const Vec3& /*position*/, const Matrix3& /*rotation*/, bool /*send*/) {}
  virtual void FillAnimLayers(AnimLayerList* /*layers*/) {}
  virtual bool GetAnimPoint(Vec3* /*out*/) { return false; }
  virtual bool GetBodyFlag0() { return false; }
  virtual void SetBodyFlag0(bool /*on*/) {}
  virtual bool GetBodyFlag1() { return false; }
  virtual void SetBodyFlag1(bool /*on*/) {}
  virtual uint32_t GetPhysicsType() { return 4; }
  virtual void SetPhysicsType(uint32_t /*type*/) {}
  virtual void SetCollidable(bool /*collidable*/) {}
  virtual bool GetShapeBox(Aabb* /*out*/) { return false; }
  // out[0] the body's shape kind (0 without a body), out[1] the handle id (-1).
  virtual void GetShapeInfo(int32_t out[2]) {
    out[0] = 0;
    out[1] = -1;
  }
  virtual void PlaySoundEvent(uint32_t /*eventHash*/) {}
  virtual bool IsPlayingSoundEvent(uint32_t /*eventHash*/) { return false; }
  virtual void PlaySound(uint32_t /*soundHash*/) {}
  virtual bool IsPlayingSound(uint32_t /*soundId*/) { return false; }

  // ---- for the instance commands: the velocity the animation controller
  // gives the body (false without one).
  virtual bool GetAnimatedVelocity(Vec3* /*out*/) { return false; }
};
