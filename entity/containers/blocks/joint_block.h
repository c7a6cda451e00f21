// Joint blocks: one physics constraint each, kept in the physics
// constraint tables under an id taken from their shared counter. A
// JointBlock (type 17) ties the bodies of two body blocks of its container
// together; a SimpleJointBlock (type 18) ties one body block to the world.
// The record is made with the block (only while a network game is set up);
// every transform schedules a rebuild, run once the whole container has
// moved, which builds the constraint the first time its bodies are all
// there and afterwards only rebinds them.
//
//   ContainerBlock* j = BlockDefinitionTable_Instantiate(jointId, &owner, group);
//   j->SetTransform(position, rotation);      // rebuild at the next timer pass
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"

struct ConstraintBase;
struct JointLimits;
struct OneBodyConstraint;
struct TwoBodyConstraint;

constexpr uint32_t kEventJointRebuild = 0x7D70446Du;
// Block flag: the constraint has been built once.
constexpr uint32_t kJointBuilt = 0x10000;

class JointBlockBase : public ContainerBlock {
 public:
  JointBlockBase(BlockDefinition* definition, BlockOwner* owner);
  void Destroy(uint32_t free) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void OnEvent(uint32_t eventId) override;
  void SetValue(float value) override { limitValue = value; }
  virtual void Rebuild(const Vec3& position, const Matrix3& rotation) = 0;
  virtual ConstraintBase* GetConstraint() = 0;

  int32_t constraintId = -1;
  float limitValue;  // starts as the first word of the definition's limits
};

class JointBlock : public JointBlockBase {
 public:
  using JointBlockBase::JointBlockBase;
  void Rebuild(const Vec3& position, const Matrix3& rotation) override;
  ConstraintBase* GetConstraint() override;
};

class SimpleJointBlock : public JointBlockBase {
 public:
  using JointBlockBase::JointBlockBase;
  void Rebuild(const Vec3& position, const Matrix3& rotation) override;
  ConstraintBase* GetConstraint() override;
};

ContainerBlock* JointBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
ContainerBlock* SimpleJointBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
// True without a network game (no record is made) and when the record was
// inserted; false when the insertion failed (the id stays -1).
bool JointBlock_CreateConstraint(JointBlock* block);
bool SimpleJointBlock_CreateConstraint(SimpleJointBlock* block);
void JointBlock_Rebuild(JointBlock* block, const Vec3& position, const Matrix3& rotation);
void SimpleJointBlock_Rebuild(SimpleJointBlock* block, const Vec3& position, const Matrix3& rotation);
// The saved frames of the joint's component, when the container has any.
void JointBlock_ApplyFrames(JointBlock* block, TwoBodyConstraint* record);
// The limits into the constraint: a value of 0 or more becomes its first
// parameter; a negative one releases the joint (broken, not attached).
void JointLimits_Apply(const JointLimits* limits, ConstraintBase* out, float value);
// Removes the record of an id from the one-body table, else from the
// two-body table; false when neither holds it.
bool JointConstraint_Remove(int32_t id);
