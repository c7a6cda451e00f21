// PhysicalObjectBTOwner: what a behaviour-tree instance reaches its
// physical object through. It answers position, orientation, velocity,
// bones, sounds and body questions from the PhysicalObject (physics side)
// and the GameObject with the same GUID (mesh and sound side), looked up
// again before each use.
//
//   PhysicalObjectBTOwner* owner = PhysicalObjectBTOwner_Create(target);
//   BTInstance* tree = BehaviourTrees_Factory()->Create(owner);
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_owner.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class GameObject;
class PhysicalObject;
struct AnimLayerList;

// The owner's operations, slot for slot those of BTOwner.
class PhysicalObjectBTOwner : public BTOwner {
 public:
  explicit PhysicalObjectBTOwner(PhysicalObject* target);

  uint32_t GetGuid() override;
  bool IsUsable() override;
  void GetBlueprintRef(uint32_t out[2]) override;
  Vec3 GetPosition(uint32_t boneHash) override;
  bool MoveTo(const Vec3& position, bool forced) override;
  Vec3 GetAngularVelocity() override { return Vec3{0.0f, 0.0f, 0.0f}; }
  Vec3 GetVelocity() override;
  void SetVelocity(const Vec3& v) override;
  Matrix3 GetOrientation() override;
  void SetOrientation(const Matrix3& m) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation, bool send) override;
  void FillAnimLayers(AnimLayerList* layers) override;
  bool GetAnimPoint(Vec3* out) override;
  bool GetBodyFlag0() override;
  void SetBodyFlag0(bool on) override;
  bool GetBodyFlag1() override;
  void SetBodyFlag1(bool on) override;
  uint32_t GetPhysicsType() override;
  void SetPhysicsType(uint32_t type) override;
  void SetCollidable(bool collidable) override;
  bool GetShapeBox(Aabb* out) override;
  // out[0] the body's shape kind (0 without a body), out[1] the handle id (-1).
  void GetShapeInfo(int32_t out[2]) override;
  void PlaySoundEvent(uint32_t eventHash) override;
  bool IsPlayingSoundEvent(uint32_t eventHash) override;
  void PlaySound(uint32_t soundHash) override;
  bool IsPlayingSound(uint32_t soundId) override;
  virtual GameObject* Resolve();

  GameObject* gameObject = nullptr;
  uint32_t frameStamp = 0;
  PhysicalObject* target;
};

PhysicalObjectBTOwner* PhysicalObjectBTOwner_Create(PhysicalObject* target);
// The bone's world transform: the mesh's cached bone transform, else the
// rest transform of skeleton slot 0's model placed by the target; false
// without a game object, a model or the bone.
bool PhysicalObjectBTOwner_GetBoneTransform(PhysicalObjectBTOwner* owner, uint32_t boneHash, Vec3* outPosition,
                                            Matrix3* outRotation, uint32_t flags, int32_t attachSlot);

// The user flags word of a body (behaviour-tree marks); 0 without a body.
uint32_t PhysicalObject_BodyUserFlags(const PhysicalObject* object);
