// BodyBlock (type 1): the visible and physical part of a container. It owns
// one model instance that plays one animation and one physics handle whose
// body is static, simulated (type 2, only while a network game object
// exists, single player included) or moved by the game (type 3). A passive
// body follows the container; a simulated one drives its group; a body that
// waits for its animation turns loose when the animation-end event comes.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"

class BodyDefinition;
struct PhysicsHandle;

// Body block flag bits beside the shared ones.
constexpr uint32_t kBodySimulated = 0x2;
constexpr uint32_t kBodyDrivesGroup = 0x10;
constexpr uint32_t kBodyOwnsPose = 0x40;
constexpr uint32_t kBodyRestored = 0x10000;
constexpr uint32_t kBodyDisabledOutside = 0x20000;
constexpr uint32_t kBodyWaitsForAnimation = 0x40000;
constexpr uint32_t kBodyAnimationEndPending = 0x80000;

// Body flags of the definition.
constexpr uint32_t kBodyDefNoBody = 0x10;
constexpr uint32_t kBodyDefNoRays = 0x20;
constexpr uint32_t kBodyDefDynamic = 0x40;
constexpr uint32_t kBodyDefKeepPath = 0x100;
constexpr uint32_t kBodyDefRandomPhase = 0x1000;
constexpr uint32_t kBodyDefInvertWindow = 0x4000;
constexpr uint32_t kBodyDefPassiveUntilEnd = 0x80000;
constexpr uint32_t kBodyDefLooseOnEnd = 0x800000;

constexpr uint32_t kEventTurnLoose = 0x17821C57u;
constexpr uint32_t kEventAnimationEnd = 0x3C2DECAAu;
// Remaining times at or above this are endless.
constexpr float kAnimationEndless = 1e30f;
constexpr int32_t kBodyNotHeld = 4;

class BodyBlock : public ContainerBlock {
 public:
  BodyBlock(BlockDefinition* definition, BlockOwner* owner);
  ~BodyBlock() override;

  void Destroy(uint32_t free) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void Draw(uint32_t flags, const BlockFilter* filter) override;
  void Submit(bool excludeModelList, bool excludeRenderList) override;
  void ForEachModel(void (*callback)(ModelInstance*, void*), void* argument, bool checkWindow) override;
  bool GetBoundingSphere(float* radius, Vec3* centre) override;
  bool GetBounds(Aabb* out) override;
  bool RayTest(const RayQuery& ray, RayHit* hit) override;
  // The model's texture requests (the model facade's streaming step).
  void StreamTextures(float priority) override;
  // An instance whose attach key names an attach point of this model rides
  // on it.
  bool TryAttachBlock(ContainerBlock* other) override;
  // This block when its model has an attach point of the key.
  ContainerBlock* FindAttachPoint(uint32_t key, bool* found) override;
  ModelInstance* GetModel() override { return model; }
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  void Carry() override;
  ContainerBlock* FindByBodyHandle(int32_t handleId) override;
  void SyncFromPhysics() override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;
  void Update(float dt) override;
  void OnEvent(uint32_t eventId) override;
  bool AffectsParentBounds() override { return true; }
  void SetValue(float value) override { phaseOverride = value; }
  virtual void AddImpulse(const Vec3& impulse, const Vec3& worldPoint, bool asVelocityChange);
  virtual void AddVelocity(const Vec3& velocity, bool ignoreMass);

  const BodyDefinition* Definition() const;
  // The visibility window: shown after the delay, or with the inverted
  // window only before it.
  bool InsideWindow() const;

  ModelInstance* model = nullptr;
  PhysicsHandle* body = nullptr;
  uint8_t boundsValid = 0;
  Aabb bounds = Aabb_Empty();
  int32_t animationId = 0;
  float phaseOverride = 0;
  float createdTime;
  int32_t heldType = kBodyNotHeld;
  float inverseMass = 0;  // as last given to the body
};

ContainerBlock* BodyBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
// The body type the block's body is made with (see the header).
int32_t BodyBlock_ChooseType(BodyBlock* block);
void BodyBlock_CreatePhysics(BodyBlock* block);
void BodyBlock_ApplyPhysicsParams(BodyBlock* block);
void BodyBlock_UpdateDisabled(BodyBlock* block);
void BodyBlock_SetHeld(BodyBlock* block, bool held);
// The body's position (teleported on the first transform, from the exact
// origin and for jumps of 15 or more) and orientation.
void BodyBlock_MoveBody(BodyBlock* block, const Vec3& position, const Matrix3& rotation);
bool BodyBlock_GetPose(BodyBlock* block, bool useBodyCentre, Vec3* position, Matrix3* rotation);
bool BodyBlock_GetBodyTransform(BodyBlock* block, Vec3* centre, Vec3* position, Quat* rotation);
// The start phase of a body's animation (0 without a key): the group's
// stored phase, a fixed one, a random one or 0.
float AnimPhase_Choose(const class GroupBlock* parent, uint32_t animation, uint32_t groupKey, bool useGroup,
                       bool randomise, float fixed);
// Wakes a dynamic, enabled body; true when it did.
bool BodyBlock_WakeIfDynamic(BodyBlock* block);
// Inverse mass of a physics-parameter mass: 1 / m, 10 for m <= 0.
float BodyBlock_InverseMass(float mass);

// Visitors the container object walks its blocks with.
// The body id of the enabled dynamic body at a path, and the first such.
class FindBodyVisitor : public BlockVisitor {
 public:
  explicit FindBodyVisitor(int32_t wantedPath) : wantedPath(wantedPath) {}
  void Visit(ContainerBlock* block) override;
  int32_t wantedPath;
  int32_t foundBodyId = -1;
  int32_t firstBodyId = -1;
};
// Holds or releases every body block.
class SetBodyHeldVisitor : public BlockVisitor {
 public:
  explicit SetBodyHeldVisitor(bool held) : held(held) {}
  void Visit(ContainerBlock* block) override;
  bool held;
};
// Disables or enables every body from outside (body blocks only).
class SetBodyDisabledVisitor : public BlockVisitor {
 public:
  explicit SetBodyDisabledVisitor(bool disabled) : disabled(disabled) {}
  void GetFilter(BlockFilter* out) override { *out = BlockFilter{0, 2, 2}; }
  void Visit(ContainerBlock* block) override;
  bool disabled;
};
