// What the event bindings and the leaf components ask of a container
// object's block tree: blocks by path code and by definition id, a group
// block's state vector and children, a health block's percent, an instance
// block's flags and world placement, a body block's bounds and a joint
// block's constraint. The blocks answer it (ContainerBlockTree_Blocks(),
// the tree in place until a test sets another; Set(nullptr) brings it
// back): roots are found through the block owners by the GUID of the
// object their tree is attached to. The base class finds no block, so
// conditions of the block tree answer false, its actions do nothing and
// components keep what they hold. Health percents and joint constraints
// keep the base answers (100, none) until those kinds answer them.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class ContainerBlock;
struct StateVector;

// A joint block's constraint as a joint component binds to it.
struct ContainerJointView {
  bool hasRecord = false;   // the block has a constraint record
  uint32_t recordFlags = 0;
  float recordValue = 0.0f;  // the record's first float
  // Block flag 16 set and a live two-body constraint with flag bit 1:
  // the attachment point and basis of each body.
  bool hasFrames = false;
  Vec3 positions[2] = {{0, 0, 0}, {0, 0, 0}};
  Matrix3 bases[2] = {Matrix3_Identity(), Matrix3_Identity()};
};

class ContainerBlockTree {
 public:
  virtual ~ContainerBlockTree() = default;
  // The root group block of the live container object of a GUID.
  virtual ContainerBlock* ObjectRoot(uint32_t /*objectGuid*/) { return nullptr; }
  virtual ContainerBlock* FindByPath(ContainerBlock* /*root*/, uint32_t /*pathCode*/) { return nullptr; }
  // The group block itself or the first block below it of the definition.
  virtual ContainerBlock* GroupFindById(ContainerBlock* /*group*/, uint32_t /*definitionId*/) { return nullptr; }
  virtual const StateVector* GroupState(ContainerBlock* /*group*/) { return nullptr; }
  virtual ContainerBlock* GroupChild(ContainerBlock* /*group*/, uint32_t /*index*/) { return nullptr; }
  virtual float HealthPercent(ContainerBlock* /*health*/) { return 100.0f; }
  virtual uint32_t BlockFlags(ContainerBlock* /*block*/) { return 0; }
  virtual bool WorldTransform(ContainerBlock* /*block*/, Vec3* /*position*/, Matrix3* /*rotation*/) { return false; }
  // Lets the block fill (grow) the box {minX, maxX, minY, maxY, minZ, maxZ}.
  virtual void FillBounds(ContainerBlock* /*block*/, float* /*box6*/) {}
  virtual bool JointView(ContainerBlock* /*block*/, ContainerJointView* /*out*/) { return false; }
};

void ContainerBlockTree_Install(ContainerBlockTree* tree);
ContainerBlockTree* ContainerBlockTree_Get();
// The tree the blocks answer.
ContainerBlockTree* ContainerBlockTree_Blocks();
