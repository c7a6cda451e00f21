// What IK chain sets ask of the animation system: the chains of the three
// limb kinds, their solvers and the model instance they move. The animation
// system installs a chain factory at start-up (IkChains_SetFactory); without
// one no chain is made and every set stays empty. Tests install fakes.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/angle.h"
#include "foundation/math/mat44.h"
#include "foundation/math/quat.h"

// Chain flags.
constexpr uint32_t kIkChainBodyOffset = 0x100;   // contributes to the body offset
constexpr uint32_t kIkChainKind2Bool = 0x400;
constexpr uint32_t kIkChainFlag1000 = 0x1000;
constexpr uint32_t kIkChainFlag2000 = 0x2000;
constexpr uint32_t kIkChainOwnedBySet = 0x4000;
// Chain state bits.
constexpr uint8_t kIkChainInactive = 1;  // no target this frame
constexpr uint8_t kIkChainDisabled = 4;  // switched off by game code

// The model instance a chain set moves.
class IkModel {
 public:
  virtual ~IkModel() = default;
  // Type id of the implementation (0 = none given), for IsA tests.
  virtual uint32_t TypeId() const { return 0; }
  virtual Vec3 Position() const = 0;
  virtual void SetPosition(const Vec3& position) = 0;
  virtual Quat Orientation() const = 0;
  // Rebuilds the bone transforms after the position moved.
  virtual void PushBoneTransforms() = 0;
};

class IkChain {
 public:
  virtual ~IkChain() = default;
  // Type id of the chain kind (0 = none given); IsA answers true for the
  // kind's own id and the ids of its bases, so callers test before they
  // cast.
  virtual uint32_t TypeId() const { return 0; }
  virtual bool IsA(uint32_t type) const { return type != 0 && type == TypeId(); }
  // Hands the chain the model's first skeleton.
  virtual void BindSkeleton(IkModel* model) = 0;
  // Returns a chain the set does not own to its idle state.
  virtual void Reset() = 0;
  virtual void Prepare(IkModel* model, void* pose) = 0;
  // The target point, false when there is none (target may be null).
  virtual bool FindTarget(Vec3* target) = 0;
  virtual bool IsReachable() = 0;
  // The point whose height the target's is compared with.
  virtual Vec3 ReferencePoint() = 0;
  // The body offset in the model's frame.
  virtual void SetBodyOffset(const Vec3& offset) = 0;
  virtual void Solve() = 0;
  virtual void Apply(float weight) = 0;

  uint32_t flags = 0;
  uint8_t state = 0;
  // t0..t4 (t4 in radians), t5, t6.
  float params[7] = {};
  IkChain* nextInSet = nullptr;
};

inline bool IkChain_IsActive(const IkChain* c) { return (c->state & (kIkChainInactive | kIkChainDisabled)) == 0; }

class IkChainFactory {
 public:
  virtual ~IkChainFactory() = default;
  // Bone lists of n entries (second may be null).
  virtual IkChain* CreateKind0(const uint32_t* bones, const uint32_t* second, uint32_t n, const Vec3& direction,
                               float extra) = 0;
  virtual IkChain* CreateKind1(const uint32_t* bones, const uint32_t* second, uint32_t n, uint32_t word,
                               IkModel* model, bool flagBit0) = 0;
  virtual IkChain* CreateKind2(const uint32_t* bones, const uint32_t* second, uint32_t n, const float five[5],
                               float sixth, bool flag) = 0;
};
void IkChains_SetFactory(IkChainFactory* factory);
IkChainFactory* IkChains_Factory();
