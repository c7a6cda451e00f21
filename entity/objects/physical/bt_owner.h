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

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class GameObject;
class PhysicalObject;
struct AnimLayerList;

class PhysicalObjectBTOwner {
 public:
  explicit PhysicalObjectBTOwner(PhysicalObject* target);
  virtual ~PhysicalObjectBTOwner() = default;
  PhysicalObjectBTOwner(const PhysicalObjectBTOwner&) = delete;
  PhysicalObjectBTOwner& operator=(const PhysicalObjectBTOwner&) = delete;

  virtual uint32_t GetGuid();
  virtual bool IsUsable();
  virtual void GetBlueprintRef(uint32_t out[2]);
  virtual Vec3 GetPosition(uint32_t boneHash);
  virtual bool MoveTo(const Vec3& position, bool forced);
  virtual Vec3 GetAngularVelocity() { return Vec3{0.0f, 0.0f, 0.0f}; }
  virtual Vec3 GetVelocity();
  virtual void SetVelocity(const Vec3& v);
  virtual Matrix3 GetOrientation();
  virtual void SetOrientation(const Matrix3& m);
  virtual void SetTransform(const Vec3& position, const Matrix3& rotation, bool send);
  virtual void FillAnimLayers(AnimLayerList* layers);
  virtual bool GetAnimPoint(Vec3* out);
  virtual bool GetBodyFlag0();
  virtual void SetBodyFlag0(bool on);
  virtual bool GetBodyFlag1();
  virtual void SetBodyFlag1(bool on);
  virtual uint32_t GetPhysicsType();
  virtual void SetPhysicsType(uint32_t type);
  virtual void SetCollidable(bool collidable);
  virtual bool GetShapeBox(Aabb* out);
  // out[0] the body's shape kind (0 without a body), out[1] the handle id (-1).
  virtual void GetShapeInfo(int32_t out[2]);
  virtual void PlaySoundEvent(uint32_t eventHash);
  virtual bool IsPlayingSoundEvent(uint32_t eventHash);
  virtual void PlaySound(uint32_t soundHash);
  virtual bool IsPlayingSound(uint32_t soundId);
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
