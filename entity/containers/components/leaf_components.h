// The leaf components: bodies (type 1), health (12), joints (17), simple
// joints (18) and volumes (19). Each keeps the one value its block must
// remember across saves and network updates.
#pragma once
#include <cstdint>

#include "entity/containers/components/container_component.h"

class ContainerBlock;
class HealthDefinition;

class HealthComponent final : public ContainerComponent {
 public:
  HealthComponent(HealthDefinition* definition, ComponentOwner* owner);
  void Attach(ContainerComponent* parent, ComponentAttachContext* context) override;
  void WriteValues(ComponentWriter* w) override;
  void LoadState(ChunkReader* r, uint32_t version, ComponentStateCounts* counts) override;
  void SaveState(ChunkWriter* w) override;
  float health;
};
// The maximum and initial health with their settings overrides.
float HealthComponent_Maximum(const HealthComponent* c);
float HealthComponent_Initial(const HealthComponent* c);
// In [0, 100]; 100 at full health or with a maximum of 0 or less.
float HealthComponent_GetPercent(const HealthComponent* c);
void HealthComponent_Clamp(HealthComponent* c);

class BodyComponent final : public ContainerComponent {
 public:
  BodyComponent(BlockDefinition* definition, ComponentOwner* owner);
  ~BodyComponent() override;
  void Attach(ContainerComponent* parent, ComponentAttachContext* context) override;
  void WriteTransforms(ComponentWriter* w) override;
  void CollectTransforms(TransformSnapshot** cursor, uint32_t* remaining) override;
  void WriteValues(ComponentWriter* w) override;
  bool CaptureTransform(PhysicsHandle* body) override;
  void ClampPosition(const ComponentBox& box) override;
  void FreeTransforms() override;
  bool GetVelocities(Vec3* linear, Vec3* angular) override;
  bool GetPosition(Vec3* out) override;
  TransformRecord* GetTransformRecord() override { return transform; }
  bool GetBounds(ComponentBox* out) override;
  void LoadState(ChunkReader* r, uint32_t version, ComponentStateCounts* counts) override;
  void SaveState(ChunkWriter* w) override;

  TransformRecord* transform = nullptr;
  float keptValue = 0.0f;
  ComponentBox bounds = {{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f}};
};
// Whether the body's definition keeps the model's animation value.
bool BodyComponent_KeepsValue(const BlockDefinition* d);
bool BodyComponent_CaptureTransform(BodyComponent* c, PhysicsHandle* body);
void BodyComponent_ClampPosition(BodyComponent* c, const ComponentBox& box);
void BodyComponent_FreeTransform(BodyComponent* c);
bool BodyComponent_GetVelocities(BodyComponent* c, Vec3* linear, Vec3* angular);
bool BodyComponent_GetPosition(BodyComponent* c, Vec3* out);
TransformRecord* BodyComponent_GetTransformRecord(BodyComponent* c);
bool BodyComponent_GetBounds(BodyComponent* c, ComponentBox* out);
void BodyComponent_WriteTransform(BodyComponent* c, ComponentWriter* w);
void BodyComponent_CollectTransform(BodyComponent* c, TransformSnapshot** cursor, uint32_t* remaining);
void BodyComponent_WriteScalar(BodyComponent* c, ComponentWriter* w);

// Two frames of {position, rotation}: one per body of the constraint.
struct JointFrames {
  Vec3 position[2];
  Quat rotation[2];
};
static_assert(sizeof(JointFrames) == 56);

// Types 17 and 18: the joint value, starting at the definition's default.
class JointComponentBase : public ContainerComponent {
 public:
  JointComponentBase(BlockDefinition* definition, ComponentOwner* owner);
  // Leaves the owner's joint map first.
  ~JointComponentBase() override;
  void Attach(ContainerComponent* parent, ComponentAttachContext* context) override;
  void WriteValues(ComponentWriter* w) override;
  virtual void Bind(ContainerBlock* block) = 0;
  float value;
};
// The definition's default: its first value word.
float JointComponent_Default(const BlockDefinition* d);

class SimpleJointComponent final : public JointComponentBase {
 public:
  using JointComponentBase::JointComponentBase;
  void Bind(ContainerBlock* block) override;
  void LoadState(ChunkReader* r, uint32_t version, ComponentStateCounts* counts) override;
  void SaveState(ChunkWriter* w) override;
};

class JointComponent final : public JointComponentBase {
 public:
  using JointComponentBase::JointComponentBase;
  ~JointComponent() override;
  void Bind(ContainerBlock* block) override;
  void LoadState(ChunkReader* r, uint32_t version, ComponentStateCounts* counts) override;
  void SaveState(ChunkWriter* w) override;
  JointFrames* frames = nullptr;
};
void SimpleJointComponent_Bind(JointComponentBase* c, ContainerBlock* block);
void JointComponent_Bind(JointComponent* c, ContainerBlock* block);

class VolumeComponent final : public ContainerComponent {
 public:
  VolumeComponent(BlockDefinition* definition, ComponentOwner* owner);
  void Attach(ContainerComponent* parent, ComponentAttachContext* context) override;
};

// True when the map holds this component under its path id afterwards.
bool ComponentOwner_AddJoint(ComponentOwner* owner, JointComponentBase* c);
// Every registered joint in ascending path order.
void ComponentOwner_VisitJoints(ComponentOwner* owner, ComponentVisitor* visitor);

ContainerComponent* HealthComponent_Create(BlockDefinition* d, void* owner, uint32_t argument);
ContainerComponent* BodyComponent_Create(BlockDefinition* d, void* owner, uint32_t argument);
ContainerComponent* JointComponent_Create(BlockDefinition* d, void* owner, uint32_t argument);
ContainerComponent* SimpleJointComponent_Create(BlockDefinition* d, void* owner, uint32_t argument);
ContainerComponent* VolumeComponent_Create(BlockDefinition* d, void* owner, uint32_t argument);
