// The runtime component tree of a container entity: one component per
// block definition that has one (groups, bodies, health, joints, volumes),
// addressed by path. The root's path id is 0; child k of a component with id
// p has p * 256 + k + 1 (every position of the children counts, empty ones
// too), or -1 when p is above 0xFFFFFF or k above 254. A path code is the id
// left-justified (first step in the top byte); descending consumes it top
// byte first. A packed group reference is a group's path id in the upper 24
// bits and 0 (the group) or child index + 1 in the low byte.
//
//   ComponentOwner owner;
//   ContainerComponent* root = BlockDefinition_CreateComponent(def, &owner, 0);
//   ComponentAttachContext ctx{};
//   root->Attach(nullptr, &ctx);
//   root->ApplyState(vector, nullptr, 0);      // groups mark themselves dirty
//   ComponentOwner_EvaluateDirty(&owner, context);  // end of the frame
//   ContainerComponent_Delete(root);
#pragma once
#include <cstdint>

#include "entity/containers/path_id.h"
#include "entity/containers/states/state_table.h"
#include "entity/containers/transform_record.h"
#include "foundation/containers/array.h"
#include "foundation/containers/avl_map.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/logic/logic.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class BlockDefinition;
class ContainerComponent;
class ComponentGroup;
class Entity;
struct ComponentStateCounts;
class GroupDefinition;
struct PhysicsHandle;

// Flags of every component.
constexpr uint32_t kComponentAtRest = 1u << 0;
constexpr uint32_t kComponentMarked = 1u << 1;
constexpr uint32_t kComponentNavBlocking = 1u << 2;
constexpr uint32_t kComponentEventsClimb = 1u << 19;

constexpr uint32_t kComponentGuidNone = kEntityGuidNone;
// Deeper nesting of groups than the block trees allow is cut off here.
constexpr uint32_t kComponentDepthLimit = 8;
// Components one tree build makes at most (a group listing itself several
// times would otherwise grow exponentially within that depth).
constexpr uint32_t kComponentTreeMaxComponents = 4096;


// The owner's part of a container entity.
struct ComponentOwner {
  AvlMap dirty;   // path id -> group with bindings to evaluate
  AvlMap joints;  // path id -> joint component
  ContextTable* context = nullptr;
  Entity* entity = nullptr;

  ComponentOwner() = default;
  ComponentOwner(const ComponentOwner&) = delete;
  ComponentOwner& operator=(const ComponentOwner&) = delete;
  ~ComponentOwner();
};

struct ComponentAttachContext {
  uint32_t savedValueCount = 0;
  uint32_t healthCount = 0;
  Entity* entity = nullptr;
  uint32_t guid = kComponentGuidNone;
};

// Position, rotation {x, y, z, w}, linear and angular velocity (52 bytes).
void TransformRecord_Init(TransformRecord* r);
// Position and rotation of the body; its velocities only while it is
// dynamic and awake, else zeros.
void TransformRecord_FromBody(TransformRecord* r, PhysicsHandle* body);

struct TransformSnapshot {
  Vec3 position;
  Quat rotation;
  int32_t pathId;
};

struct ComponentWriter;
struct ComponentBox;
// The steps groups and bodies share over their own record: capture (made
// when missing; true when made now), clamp, free, write {path id, position,
// rotation} and collect one snapshot.
bool TransformRecord_Capture(TransformRecord** record, PhysicsHandle* body);
void TransformRecord_Clamp(TransformRecord* r, const ComponentBox& box);
void TransformRecord_Free(TransformRecord** record);
void TransformRecord_Write(const TransformRecord* r, int32_t pathId, ComponentWriter* w);
void TransformRecord_Collect(const TransformRecord* r, int32_t pathId, TransformSnapshot** cursor,
                             uint32_t* remaining);

// The driver pose of a group block, as saved.
struct DriverPoseRecord {
  int32_t pathId;
  Quat rotation;
  Vec3 centre;
  Vec3 position;
};
static_assert(sizeof(DriverPoseRecord) == 44);

// {minX, maxX, minY, maxY, minZ, maxZ}.
struct ComponentBox {
  float v[6];
};

// A stream and the number of entries written to it.
struct ComponentWriter {
  ChunkWriter* stream = nullptr;
  uint32_t count = 0;
};

// Selection of a filtered visit (the block filter's layout).
struct ComponentFilter {
  uint32_t categoryMask = 0;
  uint32_t typeMask = 0;
  uint8_t flags = 0;  // bit 0: test categories, bit 1: test types
};

class ComponentVisitor {
 public:
  virtual ~ComponentVisitor() = default;
  virtual void Visit(ContainerComponent* component) = 0;
};

class ContainerComponent {
 public:
  ContainerComponent(BlockDefinition* definition, ComponentOwner* owner, uint32_t type);
  // Releases applied navigation blocking.
  virtual ~ContainerComponent();
  virtual void Attach(ContainerComponent* parent, ComponentAttachContext* context) = 0;
  virtual void WriteTransforms(ComponentWriter*) {}
  virtual void CollectTransforms(TransformSnapshot** /*cursor*/, uint32_t* /*remaining*/) {}
  virtual void WriteValues(ComponentWriter*) {}
  virtual void WriteMarked(ComponentWriter* w);
  virtual void WriteStates(ComponentWriter*) {}
  virtual void WriteDriverPoses(ComponentWriter*) {}
  virtual bool CaptureTransform(PhysicsHandle*) { return false; }
  virtual void ClampPosition(const ComponentBox&) {}
  virtual void FreeTransforms() {}
  virtual bool GetVelocities(Vec3* /*linear*/, Vec3* /*angular*/) { return false; }
  virtual bool GetPosition(Vec3*) { return false; }
  virtual TransformRecord* GetTransformRecord() { return nullptr; }
  virtual bool GetBounds(ComponentBox*) { return false; }
  virtual ContainerComponent* FindChild(uint32_t code) { return code == 0 ? this : nullptr; }
  virtual void Mark();
  virtual void VisitAll(ComponentVisitor* v) { v->Visit(this); }
  virtual bool ApplyState(const StateVector& vector, ComponentVisitor* listener, uint32_t argument);
  virtual void VisitAll2(ComponentVisitor* v) { v->Visit(this); }
  virtual StateVector GetState();
  // Reads a saved record's payload (the reader holds exactly the payload)
  // of the given version and counts what it restored; the saved-state
  // block's loader calls it only for a record of this definition and type.
  virtual void LoadState(ChunkReader*, uint32_t /*version*/, ComponentStateCounts*) {}
  // Appends the component's saved records (a group: its children's first).
  virtual void SaveState(ChunkWriter*) {}
  virtual void VisitFiltered(ComponentVisitor* v, const ComponentFilter&) { v->Visit(this); }
  virtual void VisitFiltered2(ComponentVisitor* v, const ComponentFilter&) { v->Visit(this); }
  virtual bool AcceptsDirtyFromParent() { return false; }

  uint32_t Type() const;

  BlockDefinition* definition;
  uint32_t flags = 0;
  int32_t pathId = -1;
  uint32_t categoryMask = 0;
  uint32_t typeMask;
  uint32_t maskUse = 3;
  ContainerComponent* parent = nullptr;
  ComponentOwner* owner;
  uint32_t ownerGuid = kComponentGuidNone;
  float activationTime;
};

bool ContainerComponent_ApplyState(ContainerComponent* c, const StateVector& vector, ComponentVisitor* listener,
                                   uint32_t argument);
void ContainerComponent_Mark(ContainerComponent* c);
StateVector ContainerComponent_GetState(const ContainerComponent* c);
void ContainerComponent_SetNavBlocking(ContainerComponent* c, bool on);
void ContainerComponent_WriteIfMarked(ContainerComponent* c, ComponentWriter* w);
void ContainerComponent_Visit(ContainerComponent* c, ComponentVisitor* v);
// Deletes a tree (or one component) made by a component creator.
void ContainerComponent_Delete(ContainerComponent* c);

// A runtime binding: either part may be null.
struct ComponentBinding {
  Condition* check;
  Action* call;
};

// Definition type 3: owns its children and its bindings.
class ComponentGroup final : public ContainerComponent {
 public:
  ComponentGroup(GroupDefinition* definition, ComponentOwner* owner);
  ~ComponentGroup() override;
  void Attach(ContainerComponent* parent, ComponentAttachContext* context) override;
  void WriteTransforms(ComponentWriter* w) override;
  void CollectTransforms(TransformSnapshot** cursor, uint32_t* remaining) override;
  void WriteValues(ComponentWriter* w) override;
  void WriteMarked(ComponentWriter* w) override;
  void WriteStates(ComponentWriter* w) override;
  void WriteDriverPoses(ComponentWriter* w) override;
  bool CaptureTransform(PhysicsHandle* body) override;
  void ClampPosition(const ComponentBox& box) override;
  void FreeTransforms() override;
  bool GetVelocities(Vec3* linear, Vec3* angular) override;
  TransformRecord* GetTransformRecord() override { return transform; }
  ContainerComponent* FindChild(uint32_t code) override;
  void Mark() override;
  void VisitAll(ComponentVisitor* v) override;
  bool ApplyState(const StateVector& vector, ComponentVisitor* listener, uint32_t argument) override;
  void VisitAll2(ComponentVisitor* v) override;
  StateVector GetState() override { return state; }
  void LoadState(ChunkReader* r, uint32_t version, ComponentStateCounts* counts) override;
  void SaveState(ChunkWriter* w) override;
  void VisitFiltered(ComponentVisitor* v, const ComponentFilter& f) override;
  void VisitFiltered2(ComponentVisitor* v, const ComponentFilter& f) override;
  bool AcceptsDirtyFromParent() override;

  GroupDefinition* Group() const;

  Array<ContainerComponent*> children;
  Array<ComponentBinding> bindings;
  StateVector state;
  uint32_t lockMask = 0;
  TransformRecord* transform = nullptr;
  DriverPoseRecord* driverPose = nullptr;
};

// The component as a group when its definition is of type 3, else null.
ComponentGroup* Component_AsGroup(ContainerComponent* c);

// The type-3 component creator of the container factory.
ContainerComponent* ComponentGroup_Create(BlockDefinition* definition, void* owner, uint32_t argument);
void ComponentGroup_UpdateMasks(ComponentGroup* g);
void ComponentGroup_DestroyChildren(ComponentGroup* g);
void ComponentGroup_DestroyBindings(ComponentGroup* g);
void ComponentGroup_EvaluateBindings(ComponentGroup* g, ContextTable* context);
// The group itself or the first component below it (depth first, children
// in order) made from the definition id.
ContainerComponent* ComponentGroup_FindById(ComponentGroup* g, uint32_t definitionId);
// The health percent the group resolves its states at (100 without a
// health child).
float ComponentGroup_HealthPercent(ComponentGroup* g);

// Lookups from a root by path id or code; null for another type.
ComponentGroup* Component_FindGroup(ContainerComponent* root, int32_t pathIdOrCode);
ContainerComponent* Component_FindBody(ContainerComponent* root, int32_t pathIdOrCode);
ContainerComponent* Component_FindByPathId(ContainerComponent* root, int32_t pathId);
ComponentGroup* Component_FindGroupByRef(ContainerComponent* root, int32_t reference);

// Runs the bindings of the component and, while each next one lets events
// climb, of its ancestors, for the block of definition `sourceId` that fired.
void Component_FireEvent(ContainerComponent* component, uint32_t sourceId);
bool ComponentOwner_MarkDirty(ComponentOwner* owner, ContainerComponent* component, bool toParent, bool toChildren);
// Evaluates every dirty group in ascending path order, then empties the map.
void ComponentOwner_EvaluateDirty(ComponentOwner* owner, ContextTable* context);

// Puts the component creators of groups, bodies, health, joints and volumes
// into the container factory where no creator is set yet.
void ContainerComponents_InstallCreators();
