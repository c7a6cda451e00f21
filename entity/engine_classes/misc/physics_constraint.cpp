/*
 * Links constraint entities to joints that live in the physics constraint tables; an entity holds
 * the joint's id and looks the joint up for each use. Construction files a default joint, Load
 * replaces it with the stored one under a newly taken id, and Attach resolves the guids to bodies
 * and hands these to the joint. A container that is asked for a body also learns which constraint
 * asked, and PhysicsConstraints_AttachUsers runs Attach again for a list of guids.
 */
#include "entity/engine_classes/misc/physics_constraint.h"

#include <new>

#include "app/console.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/services/object_services.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_handle.h"
#include "physics/constraints/constraints.h"

namespace {
constexpr uint16_t kConstraintMessageDestroy = 2;
constexpr uint32_t kConstraintBlockKind = 1;
constexpr uint32_t kConstraintBlockPhysicsKind = 2;
constexpr uint32_t kConstraintBlockPhysicsDisabled = 0x4;

// Returns its argument so that a function's static pointer can run the set-up exactly once, on
// first use.
ClassObjectTable* MakeTable(ClassObjectTable* table) {
  ClassObjectTable_Init(table, 16);
  return table;
}
// Holds constraints of both kinds, for lookup by guid alone; each is also in the table of its own
// kind.
ClassObjectTable* ConstraintBaseTable() {
  static ClassObjectTable table;
  static ClassObjectTable* made = MakeTable(&table);
  return made;
}
ClassObjectTable* OneBodyTable() {
  static ClassObjectTable table;
  static ClassObjectTable* made = MakeTable(&table);
  return made;
}
ClassObjectTable* TwoBodyTable() {
  static ClassObjectTable table;
  static ClassObjectTable* made = MakeTable(&table);
  return made;
}

// Takes the joint filed under the id out of both tables (ids are shared).
void ConstraintRemoveJoint(PhysicsConstraint* c) {
  if (OneBodyConstraintNode* n = ConstraintTable_FindOneBody(c->jointId)) ConstraintTable_DestroyOneBody(n);
  if (TwoBodyConstraintNode* n = ConstraintTable_FindTwoBody(c->jointId)) ConstraintTable_DestroyTwoBody(n);
  // Forgetting the id makes a second call harmless: HandleMessage removes the joint and the
  // destructor calls this again later.
  c->jointId = kPhysicsConstraintNoJoint;
}

// Files a copy under the next shared id: the id, or -1 when the table
// refused it (the id is taken or no node could be made).
int32_t ConstraintFileOneBody(const OneBodyConstraint& joint) {
  const int32_t id = ConstraintIds_Next();
  // An answer of kConstraintBuckets or more means refused. The shared id is raised only after a
  // successful insert, so a refused joint does not use one up.
  if (ConstraintTable_InsertOneBody(id, joint) >= kConstraintBuckets) return kPhysicsConstraintNoJoint;
  ConstraintIds_Raise();
  return id;
}
int32_t ConstraintFileTwoBody(const TwoBodyConstraint& joint) {
  const int32_t id = ConstraintIds_Next();
  if (ConstraintTable_InsertTwoBody(id, joint) >= kConstraintBuckets) return kPhysicsConstraintNoJoint;
  ConstraintIds_Raise();
  return id;
}

// The constraint has nothing to do each frame.
void ConstraintLeaveUpdateSet(Entity* e) {
  // The flag mirrors membership of the update set, so the two are changed together.
  if (e->regFlags & kEntityRegInUpdateSet) {
    EntitySet_RemoveEntityBoth(EntitySets_Update(), e);
    e->regFlags &= ~kEntityRegInUpdateSet;
  }
}

// Carries the search through the block visitor. With first set, the first fitting block wins;
// without it, each later fit replaces the one before, so the last wins.
struct BlockChoice {
  uint32_t key;
  bool first;
  bool found;
  int32_t bodyId;
};
void ConstraintChooseBlock(void* context, const ContainerService::ConstraintBlockView& b) {
  BlockChoice* choice = static_cast<BlockChoice*>(context);
  if (b.definitionKind != kConstraintBlockKind || b.key != choice->key) return;
  // A block counts only with the right physics kind and without the disabled bit, even when its
  // key matches.
  if (b.physicsKind != kConstraintBlockPhysicsKind || (b.physicsFlags & kConstraintBlockPhysicsDisabled)) return;
  // The visitor cannot stop the walk, so later fits are turned away here.
  if (choice->first && choice->found) return;
  choice->bodyId = b.bodyId;
  choice->found = true;
}

// The joint readers take their words straight from the stream. They are
// given a copy of at most what the body has left, so a cut block ends inside
// the body instead of running on into the chunk after it.
constexpr uint32_t kConstraintJointBlockMax = 148;  // the two-body block
// Answers how many bytes were copied, 0 when nothing is left or the read fails. The one-body
// loader may also take up to 148 bytes, so the joint has to be the last thing in a constraint's
// body.
uint32_t ConstraintCopyJointBlock(ChunkReader* r, uint8_t* buffer) {
  const uint64_t left = ChunkReader_BytesAvailable(r);
  const uint32_t n = uint32_t(left < kConstraintJointBlockMax ? left : kConstraintJointBlockMax);
  if (n && !ChunkReader_ReadChecked(r, buffer, n)) return 0;
  return n;
}

void ConstraintReportShort(const PhysicsConstraint* c) {
  Console_PrintfNarrow("Physics constraint %u: its joint block ends early; the joint keeps what was read", c->guid);
}
}  // namespace

// ---- the base ----------------------------------------------------------------

PhysicsConstraint::PhysicsConstraint(uint16_t cls, EntityGuid id) : Entity(cls, id) {
  ClassObjectTable_Insert(ConstraintBaseTable(), this);
  ConstraintLeaveUpdateSet(this);
}

PhysicsConstraint::~PhysicsConstraint() {
  ClassObjectTable_Remove(ConstraintBaseTable(), this);
  ConstraintRemoveJoint(this);
}

void PhysicsConstraint::InitialiseState() {
  Entity::InitialiseState();
  Attach();
}

// The joint goes at once, without waiting for the entity to be destroyed. Other message types, and
// a null message, answer false and change nothing.
bool PhysicsConstraint::HandleMessage(NetMessage* message) {
  if (!message || message->type != kConstraintMessageDestroy) return false;
  ConstraintRemoveJoint(this);
  RequestDestroy();
  return true;
}

PhysicsConstraint* PhysicsConstraint_FindByGuid(EntityGuid guid) {
  return static_cast<PhysicsConstraint*>(ClassObjectTable_Find(ConstraintBaseTable(), guid));
}

// Finds the body id for one end of a joint, or -1. A physical object is tried first, and one
// without a handle answers -1 without a look at the containers.
int32_t PhysicsConstraint_ResolveBody(PhysicsConstraint* c, EntityGuid guid, uint32_t key, bool second) {
  if (PhysicalObject* object = PhysicalObject_FindByGuid(guid)) return object->handle ? object->handle->bodyId : -1;
  Entity* container = ContainerEntity_FindByGuid(guid, true);
  if (!container) return -1;
  ContainerService* containers = ContainerService_Get();
  // Registered before the block is looked for, so the container knows its user even when no body
  // is found yet.
  containers->Container_AddConstraintUser(container, c->guid);
  RuntimeObject* runtime = Container_FindByGuid(guid, true);
  if (!runtime) return -1;
  // The second end takes the first fitting block and the other end the last. If both name the same
  // container and key, and the fitting blocks have bodies 7 and 9 in that order, A gets 9 and B
  // gets 7; with a single fit both get the same body.
  BlockChoice choice{key, second, false, -1};
  containers->Container_VisitConstraintBlocks(runtime, &ConstraintChooseBlock, &choice);
  return choice.found ? choice.bodyId : -1;
}

uint32_t PhysicsConstraints_AttachUsers(const EntityGuid* guids, uint32_t count) {
  uint32_t attached = 0;
  for (uint32_t i = 0; guids && i < count; ++i) {
    PhysicsConstraint* c = PhysicsConstraint_FindByGuid(guids[i]);
    if (!c) continue;
    c->Attach();
    // Counts the constraints found, not those that got a body; a guid listed twice is attached and
    // counted twice.
    ++attached;
  }
  return attached;
}

// ---- one body -------------------------------------------------------------------

OneBodyPhysicsConstraint::OneBodyPhysicsConstraint(EntityGuid id)
    : PhysicsConstraint(kOneBodyPhysicsConstraintClassId, id) {
  ClassObjectTable_Insert(OneBodyTable(), this);
  ConstraintRemoveJoint(this);
  // A default joint is filed right away, so there is one to set frames on or save before any Load.
  const OneBodyConstraint joint;
  jointId = ConstraintFileOneBody(joint);
}

OneBodyPhysicsConstraint::~OneBodyPhysicsConstraint() { ClassObjectTable_Remove(OneBodyTable(), this); }

void OneBodyPhysicsConstraint::InitialiseState() {
  PhysicsConstraint::InitialiseState();
  Attach();
}

// The pointer leads into the table's node and ends with it: Load and the destroy message remove
// that node, so ask again instead of keeping it.
void* OneBodyPhysicsConstraint::GetJoint() {
  OneBodyConstraintNode* n = ConstraintTable_FindOneBody(jointId);
  return n ? &n->constraint : nullptr;
}

void OneBodyPhysicsConstraint::Attach() {
  OneBodyConstraint* joint = Joint();
  if (!HasBodies() || !joint) return;
  const int32_t body = PhysicsConstraint_ResolveBody(this, bodyGuid, bodyKey, false);
  // A joint not yet attached waits until there is a body. One already attached is given the -1
  // too, so it does not hold on to a body that is gone.
  if (!(joint->state & kConstraintAttached) && body == -1) return;
  OneBodyConstraint_SetBody(joint, body);
  if (EngineClasses_Tracing())
    Console_PrintfNarrow("EngineClasses.Trace: constraint %u holds body %d of %u", guid, body, bodyGuid);
}

void OneBodyPhysicsConstraint::SetFrames(const PhysicsConstraintFrames& f) {
  // Moves the frame but passes the joint's present body back in, so the link stays as it was.
  if (OneBodyConstraint* joint = Joint()) OneBodyConstraint_Attach(joint, f.point, f.rows, joint->attachment.bodyId);
}

void OneBodyPhysicsConstraint::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  // A newer version is refused before anything is changed, so the old joint stays in use.
  if (version > kPhysicsConstraintVersion) return;
  ChunkReader_ReadU32(r, &bodyGuid);
  // Version 0 has no block key; bodyKey then keeps its value.
  if (version >= 1) ChunkReader_ReadU32(r, &bodyKey);
  ConstraintRemoveJoint(this);
  uint8_t block[kConstraintJointBlockMax];
  const uint32_t size = ConstraintCopyJointBlock(r, block);
  MemReadStream copy(block, size);
  ChunkReader_EnterBody(&copy, size);
  OneBodyConstraint joint;
  // A short block is reported but not refused: the joint is filed with what was read.
  if (!OneBodyConstraint_Load(&joint, &copy)) ConstraintReportShort(this);
  jointId = ConstraintFileOneBody(joint);
  // Reading links no body, but the loaded copy must keep no link behind.
  OneBodyConstraint_Detach(&joint);
}

void OneBodyPhysicsConstraint::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kPhysicsConstraintVersion);
  ChunkWriter_WriteU32(w, bodyGuid);
  ChunkWriter_WriteU32(w, bodyKey);
  // Written last, as the loader expects; without a joint the body ends after the key.
  if (OneBodyConstraint* joint = Joint()) OneBodyConstraint_Save(*joint, w);
}

Entity* OneBodyPhysicsConstraint_Create(EntityGuid guid) { return new (std::nothrow) OneBodyPhysicsConstraint(guid); }

// ---- two bodies -------------------------------------------------------------------

TwoBodyPhysicsConstraint::TwoBodyPhysicsConstraint(EntityGuid id)
    : PhysicsConstraint(kTwoBodyPhysicsConstraintClassId, id) {
  ClassObjectTable_Insert(TwoBodyTable(), this);
  ConstraintRemoveJoint(this);
  const TwoBodyConstraint joint;
  jointId = ConstraintFileTwoBody(joint);
}

TwoBodyPhysicsConstraint::~TwoBodyPhysicsConstraint() { ClassObjectTable_Remove(TwoBodyTable(), this); }

void TwoBodyPhysicsConstraint::InitialiseState() {
  PhysicsConstraint::InitialiseState();
  Attach();
}

void* TwoBodyPhysicsConstraint::GetJoint() {
  TwoBodyConstraintNode* n = ConstraintTable_FindTwoBody(jointId);
  return n ? &n->constraint : nullptr;
}

void TwoBodyPhysicsConstraint::Attach() {
  TwoBodyConstraint* joint = Joint();
  if (!joint) return;
  // Both ends are resolved before either is tested, so both containers learn of this constraint
  // even if one body is missing.
  const int32_t a = PhysicsConstraint_ResolveBody(this, bodyGuidA, bodyKeyA, false);
  const int32_t b = PhysicsConstraint_ResolveBody(this, bodyGuidB, bodyKeyB, true);
  // With bodies 12 and -1, a joint not yet attached is left alone, while an attached one is given
  // both values and so loses its second body.
  if (!(joint->state & kConstraintAttached) && (a == -1 || b == -1)) return;
  TwoBodyConstraint_SetBodyA(joint, a);
  TwoBodyConstraint_SetBodyB(joint, b);
  if (EngineClasses_Tracing())
    Console_PrintfNarrow("EngineClasses.Trace: constraint %u joins bodies %d of %u and %d of %u", guid, a, bodyGuidA, b,
                         bodyGuidB);
}

void TwoBodyPhysicsConstraint::SetFrames(const PhysicsConstraintFrames& f) {
  TwoBodyConstraint* joint = Joint();
  if (joint) TwoBodyConstraint_Attach(joint, f.point, f.rows, joint->a.bodyId, joint->b.bodyId);
}

void TwoBodyPhysicsConstraint::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version > kPhysicsConstraintVersion) return;
  ChunkReader_ReadU32(r, &bodyGuidA);
  ChunkReader_ReadU32(r, &bodyGuidB);
  // Both keys follow both guids, so version 0 data is the same layout with the pair left out.
  if (version >= 1) {
    ChunkReader_ReadU32(r, &bodyKeyA);
    ChunkReader_ReadU32(r, &bodyKeyB);
  }
  ConstraintRemoveJoint(this);
  uint8_t block[kConstraintJointBlockMax];
  const uint32_t size = ConstraintCopyJointBlock(r, block);
  MemReadStream copy(block, size);
  ChunkReader_EnterBody(&copy, size);
  TwoBodyConstraint joint;
  if (!TwoBodyConstraint_Load(&joint, &copy)) ConstraintReportShort(this);
  jointId = ConstraintFileTwoBody(joint);
  // The table has its own copy by now; the local joint is detached so that no link to it outlives
  // this call.
  TwoBodyConstraint_Detach(&joint);
}

void TwoBodyPhysicsConstraint::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kPhysicsConstraintVersion);
  ChunkWriter_WriteU32(w, bodyGuidA);
  ChunkWriter_WriteU32(w, bodyGuidB);
  ChunkWriter_WriteU32(w, bodyKeyA);
  ChunkWriter_WriteU32(w, bodyKeyB);
  if (TwoBodyConstraint* joint = Joint()) TwoBodyConstraint_Save(*joint, w);
}

Entity* TwoBodyPhysicsConstraint_Create(EntityGuid guid) { return new (std::nothrow) TwoBodyPhysicsConstraint(guid); }
