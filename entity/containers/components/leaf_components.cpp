// Body, health, joint and volume components, and the component creators of
// the container factory.
#include "entity/containers/components/leaf_components.h"

#include <cstring>
#include <new>

#include "entity/containers/bindings/block_tree.h"
#include "entity/containers/definitions/definition_types.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"

namespace {
constexpr NameHash kMaxHealthKey = 0x00960CC0u;
constexpr NameHash kInitialHealthKey = 0x19E0D6A0u;

// Does not set the path id, which has to be in place already for components that register under
// it. The guid stored here is what later finds the container and its blocks.
void AttachLeaf(ContainerComponent* c, ContainerComponent* parent, ComponentAttachContext* context) {
  c->parent = parent;
  c->ownerGuid = context->guid;
}

// Each entry is a 32-bit path id followed by a 32-bit float, and the count must rise with each one
// to match the stream.
void WritePathValue(ComponentWriter* w, int32_t pathId, float value) {
  ChunkWriter_WriteU32(w->stream, uint32_t(pathId));
  ChunkWriter_WriteF32(w->stream, value);
  ++w->count;
}
}  // namespace

// ---- health ----------------------------------------------------------------------

float HealthComponent_Maximum(const HealthComponent* c) {
  const HealthDefinition* d = static_cast<const HealthDefinition*>(c->definition);
  return BlockDefinition_SettingFloat(d, kMaxHealthKey, d->maximumHealth);
}

float HealthComponent_Initial(const HealthComponent* c) {
  const HealthDefinition* d = static_cast<const HealthDefinition*>(c->definition);
  return BlockDefinition_SettingFloat(d, kInitialHealthKey, d->initialHealth);
}

HealthComponent::HealthComponent(HealthDefinition* d, ComponentOwner* o) : ContainerComponent(d, o, kBlockType_Health) {
  health = HealthComponent_Initial(this);
  // The initial value may lie above the maximum: with 150 initial and 100 maximum the component
  // starts at 100.
  HealthComponent_Clamp(this);
}

void HealthComponent_Clamp(HealthComponent* c) {
  const float maximum = HealthComponent_Maximum(c);
  // The comparison is false for NaN as well as for negative numbers, so both become 0 before the
  // upper limit is applied.
  float h = c->health > 0.0f ? c->health : 0.0f;
  c->health = h < maximum ? h : maximum;
}

float HealthComponent_GetPercent(const HealthComponent* c) {
  const float maximum = HealthComponent_Maximum(c);
  // The negated test catches a zero, negative or NaN maximum before the division and reports such
  // a component as full. Equal values return exactly 100 without rounding.
  if (!(maximum > 0.0f) || c->health == maximum) return 100.0f;
  // With a maximum of 120, a health of 30 gives 25 percent. The clamp below covers a health that
  // was set without HealthComponent_Clamp.
  const float p = c->health * 100.0f / maximum;
  return p < 0.0f ? 0.0f : (p > 100.0f ? 100.0f : p);
}

void HealthComponent::Attach(ContainerComponent* p, ComponentAttachContext* context) {
  AttachLeaf(this, p, context);
  // Counts a value that may be written, whether or not it will be: WriteValues skips unchanged
  // health, so this is an upper bound on the entries, not their number.
  ++context->savedValueCount;
  ++context->healthCount;
}

void HealthComponent::WriteValues(ComponentWriter* w) {
  // A missing entry stands for the initial health, so only a differing value is written. The
  // comparison is exact, and any small difference counts.
  if (health != HealthComponent_Initial(this)) WritePathValue(w, pathId, health);
}

// ---- bodies ----------------------------------------------------------------------

bool BodyComponent_KeepsValue(const BlockDefinition* d) {
  if (!d || d->typeId != kBlockType_Body) return false;
  const BodyDefinition* b = static_cast<const BodyDefinition*>(d);
  // This bit alone is enough; the conditions below matter only when it is clear.
  if (b->bodyFlags & 0x20000u) return true;
  // Both bits of 0x800040 must be set, 0x10 must be clear and an animation key must exist. Flags
  // 0x800040 with a nonzero key pass, while 0x800050 fails on the 0x10 bit and 0x40 fails for lack
  // of 0x800000.
  return (b->bodyFlags & 0x800040u) == 0x800040u && !(b->bodyFlags & 0x10u) && b->animationKey != 0;
}

BodyComponent::BodyComponent(BlockDefinition* d, ComponentOwner* o) : ContainerComponent(d, o, kBlockType_Body) {}
BodyComponent::~BodyComponent() { TransformRecord_Free(&transform); }

void BodyComponent::Attach(ContainerComponent* p, ComponentAttachContext* context) {
  AttachLeaf(this, p, context);
  // Uses the same test as BodyComponent_WriteScalar, so a body that can write a value has been
  // counted. Changing one test without the other would break that match.
  if (BodyComponent_KeepsValue(definition)) ++context->savedValueCount;
}

bool BodyComponent_CaptureTransform(BodyComponent* c, PhysicsHandle* body) {
  return TransformRecord_Capture(&c->transform, body);
}
void BodyComponent_ClampPosition(BodyComponent* c, const ComponentBox& box) { TransformRecord_Clamp(c->transform, box); }
void BodyComponent_FreeTransform(BodyComponent* c) { TransformRecord_Free(&c->transform); }
TransformRecord* BodyComponent_GetTransformRecord(BodyComponent* c) { return c->transform; }
void BodyComponent_WriteTransform(BodyComponent* c, ComponentWriter* w) {
  TransformRecord_Write(c->transform, c->pathId, w);
}
void BodyComponent_CollectTransform(BodyComponent* c, TransformSnapshot** cursor, uint32_t* remaining) {
  TransformRecord_Collect(c->transform, c->pathId, cursor, remaining);
}

namespace {
// A body without its own record borrows its parent's. The search goes up one level only: a parent
// group answers with its own record and does not ask further up.
const TransformRecord* OwnOrParentRecord(BodyComponent* c) {
  if (c->transform) return c->transform;
  return c->parent ? c->parent->GetTransformRecord() : nullptr;
}
}  // namespace

// Reports the velocities stored at the last capture, not live ones. When neither the body nor its
// parent has a record, the outputs are left untouched.
bool BodyComponent_GetVelocities(BodyComponent* c, Vec3* linear, Vec3* angular) {
  const TransformRecord* r = OwnOrParentRecord(c);
  if (!r) return false;
  *linear = r->linearVelocity;
  *angular = r->angularVelocity;
  return true;
}

// With a borrowed record the result is the parent's recorded position, with no offset for this
// body.
bool BodyComponent_GetPosition(BodyComponent* c, Vec3* out) {
  const TransformRecord* r = OwnOrParentRecord(c);
  if (!r) return false;
  *out = r->position;
  return true;
}

bool BodyComponent_GetBounds(BodyComponent* c, ComponentBox* out) {
  ContainerBlockTree* tree = ContainerBlockTree_Get();
  // Bounds are refreshed only when both the container's root block and the block at this path are
  // found; otherwise the ones stored earlier are used.
  if (ContainerBlock* root = tree->ObjectRoot(c->ownerGuid))
    if (ContainerBlock* block = tree->FindByPath(root, PathId_ToCode(c->pathId))) tree->FillBounds(block, c->bounds.v);
  const float* b = c->bounds.v;
  // Each maximum must reach its minimum, so a flat box such as {0, 2, 1, 1, 0, 3} passes, while an
  // inverted or NaN range fails and leaves the output unwritten.
  if (!(b[1] >= b[0] && b[3] >= b[2] && b[5] >= b[4])) return false;
  *out = c->bounds;
  return true;
}

void BodyComponent_WriteScalar(BodyComponent* c, ComponentWriter* w) {
  // A kept value of 0 is the default and is expressed by leaving the entry out.
  if (BodyComponent_KeepsValue(c->definition) && c->keptValue != 0.0f) WritePathValue(w, c->pathId, c->keptValue);
}

void BodyComponent::WriteTransforms(ComponentWriter* w) { BodyComponent_WriteTransform(this, w); }
void BodyComponent::CollectTransforms(TransformSnapshot** cursor, uint32_t* remaining) {
  BodyComponent_CollectTransform(this, cursor, remaining);
}
void BodyComponent::WriteValues(ComponentWriter* w) { BodyComponent_WriteScalar(this, w); }
bool BodyComponent::CaptureTransform(PhysicsHandle* body) { return BodyComponent_CaptureTransform(this, body); }
void BodyComponent::ClampPosition(const ComponentBox& box) { BodyComponent_ClampPosition(this, box); }
void BodyComponent::FreeTransforms() { BodyComponent_FreeTransform(this); }
bool BodyComponent::GetVelocities(Vec3* linear, Vec3* angular) {
  return BodyComponent_GetVelocities(this, linear, angular);
}
bool BodyComponent::GetPosition(Vec3* out) { return BodyComponent_GetPosition(this, out); }
bool BodyComponent::GetBounds(ComponentBox* out) { return BodyComponent_GetBounds(this, out); }

// ---- joints ----------------------------------------------------------------------

float JointComponent_Default(const BlockDefinition* d) {
  // Null or a definition of another type keeps the zero word and so yields 0.0.
  uint32_t word = 0;
  if (d && d->typeId == kBlockType_Joint) word = static_cast<const JointDefinition*>(d)->wordA;
  if (d && d->typeId == kBlockType_SimpleJoint) word = static_cast<const SimpleJointDefinition*>(d)->wordA;
  float value;
  // The word holds the bits of a float, not an integer to convert: 0x3F800000 becomes 1.0. Copying
  // the bytes avoids reading an integer through a float pointer.
  std::memcpy(&value, &word, 4);
  return value;
}

// The definition is dereferenced in the initializer list, so it must not be null; the creators
// check this before constructing.
JointComponentBase::JointComponentBase(BlockDefinition* d, ComponentOwner* o)
    : ContainerComponent(d, o, d->typeId), value(JointComponent_Default(d)) {}

JointComponentBase::~JointComponentBase() {
  if (!owner) return;
  void** slot = AvlMap_Find(&owner->joints, uint32_t(pathId));
  // A joint whose path was already taken was never stored, so it must not remove the entry of the
  // joint that holds the path. The path id must also be the one used in Attach, or the entry would
  // stay behind with a dangling pointer.
  if (slot && *slot == this) AvlMap_Remove(&owner->joints, uint32_t(pathId));
}

void JointComponentBase::Attach(ContainerComponent* p, ComponentAttachContext* context) {
  AttachLeaf(this, p, context);
  ++context->savedValueCount;
  // The map is keyed by path id, so the id must be assigned before Attach. The result is ignored:
  // a refused joint stays in the tree but is not reached by ComponentOwner_VisitJoints.
  ComponentOwner_AddJoint(owner, this);
}

void JointComponentBase::WriteValues(ComponentWriter* w) {
  // The default comes from the definition again, so a joint still at that value needs no entry.
  if (value != JointComponent_Default(definition)) WritePathValue(w, pathId, value);
}

bool ComponentOwner_AddJoint(ComponentOwner* owner, JointComponentBase* c) {
  if (!owner) return false;
  // Adding the same joint twice succeeds without a second entry; another joint at the same path is
  // refused and the first one stays.
  if (void** slot = AvlMap_Find(&owner->joints, uint32_t(c->pathId))) return *slot == c;
  return AvlMap_Insert(&owner->joints, uint32_t(c->pathId), c) != nullptr;
}

void ComponentOwner_VisitJoints(ComponentOwner* owner, ComponentVisitor* visitor) {
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &owner->joints);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) visitor->Visit(static_cast<ContainerComponent*>(n->value));
  // The snapshot has to be released after the walk, so any early exit added to the loop must still
  // pass through here.
  AvlMapSnapshot_Release(&snap);
}

void SimpleJointComponent_Bind(JointComponentBase* c, ContainerBlock* block) {
  ContainerJointView view;
  // The order matters: the view's fields are read only after JointView has filled it. A missing
  // block, view or record, or a record with flag bit 0 set, gives the value -1.
  if (!block || !ContainerBlockTree_Get()->JointView(block, &view) || !view.hasRecord || (view.recordFlags & 1u))
    c->value = -1.0f;
  else
    c->value = view.recordValue;
}

void JointComponent_Bind(JointComponent* c, ContainerBlock* block) {
  // The value is bound first, so it is up to date even when the frames are missing or cannot be
  // allocated.
  SimpleJointComponent_Bind(c, block);
  ContainerJointView view;
  // Returning here leaves frames from an earlier bind in place rather than clearing them.
  if (!block || !ContainerBlockTree_Get()->JointView(block, &view) || !view.hasFrames) return;
  // The storage is allocated once and overwritten on later binds. It comes raw from the heap,
  // without a constructor, so the loop has to fill both positions and both rotations.
  if (!c->frames) {
    void* mem = Heap_Alloc(sizeof(JointFrames));
    if (!mem) return;
    c->frames = static_cast<JointFrames*>(mem);
  }
  for (int i = 0; i < 2; ++i) {
    c->frames->position[i] = view.positions[i];
    Matrix3_ToQuat(&c->frames->rotation[i], view.bases[i]);
  }
}

void SimpleJointComponent::Bind(ContainerBlock* block) { SimpleJointComponent_Bind(this, block); }
void JointComponent::Bind(ContainerBlock* block) { JointComponent_Bind(this, block); }
// The frames come from Heap_Alloc, so they go back through Heap_Free and not delete.
JointComponent::~JointComponent() { Heap_Free(frames); }

// ---- volumes ---------------------------------------------------------------------

VolumeComponent::VolumeComponent(BlockDefinition* d, ComponentOwner* o) : ContainerComponent(d, o, kBlockType_Volume) {}
// Unlike health and joints, a volume adds nothing to the context's counts.
void VolumeComponent::Attach(ContainerComponent* p, ComponentAttachContext* context) { AttachLeaf(this, p, context); }

// ---- creators ----------------------------------------------------------------------

ContainerComponent* HealthComponent_Create(BlockDefinition* d, void* owner, uint32_t) {
  // The type is checked before the cast, since a definition of another type would be read with the
  // wrong layout. The owner arrives as a void pointer and must really be a ComponentOwner.
  if (!d || d->typeId != kBlockType_Health) return nullptr;
  // The non-throwing new returns null when memory runs out, so callers get null both for that and
  // for a wrong definition.
  return new (std::nothrow) HealthComponent(static_cast<HealthDefinition*>(d), static_cast<ComponentOwner*>(owner));
}
ContainerComponent* BodyComponent_Create(BlockDefinition* d, void* owner, uint32_t) {
  if (!d || d->typeId != kBlockType_Body) return nullptr;
  return new (std::nothrow) BodyComponent(d, static_cast<ComponentOwner*>(owner));
}
ContainerComponent* JointComponent_Create(BlockDefinition* d, void* owner, uint32_t) {
  if (!d || d->typeId != kBlockType_Joint) return nullptr;
  return new (std::nothrow) JointComponent(d, static_cast<ComponentOwner*>(owner));
}
ContainerComponent* SimpleJointComponent_Create(BlockDefinition* d, void* owner, uint32_t) {
  if (!d || d->typeId != kBlockType_SimpleJoint) return nullptr;
  return new (std::nothrow) SimpleJointComponent(d, static_cast<ComponentOwner*>(owner));
}
ContainerComponent* VolumeComponent_Create(BlockDefinition* d, void* owner, uint32_t) {
  if (!d || d->typeId != kBlockType_Volume) return nullptr;
  return new (std::nothrow) VolumeComponent(d, static_cast<ComponentOwner*>(owner));
}

void ContainerComponents_InstallCreators() {
  const struct {
    BlockTypeId type;
    ComponentCreateFn create;
  } kCreators[] = {
      {kBlockType_Body, &BodyComponent_Create},   {kBlockType_Group, &ComponentGroup_Create},
      {kBlockType_Health, &HealthComponent_Create}, {kBlockType_Joint, &JointComponent_Create},
      {kBlockType_SimpleJoint, &SimpleJointComponent_Create}, {kBlockType_Volume, &VolumeComponent_Create},
  };
  for (const auto& c : kCreators) {
    ContainerFactoryEntry* kind = ContainerFactory_Kind(BlockTypeId_FactoryKind(c.type));
    // An entry that already has a creator is left alone, so one installed earlier wins and a
    // second call changes nothing. Types without a factory entry are skipped.
    if (kind && !kind->createComponent) kind->createComponent = c.create;
  }
}
