/*
 * Ties joint blocks to constraint records that live in the constraint table, holding only the
 * record's id and looking it up at each use. Creation inserts a default record, SetTransform
 * schedules a rebuild event, and the rebuild finds the bodies by path and binds the record to
 * them. The first successful rebuild sets the frame and limits from the block; later ones change
 * only the bodies. Records are made and rebuilds scheduled only while NetGame_IsRunning holds, and
 * Destroy removes the record.
 */
#include "entity/containers/blocks/joint_block.h"

#include <cstring>
#include <new>

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/components/leaf_components.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/core/entity_set.h"
#include "network/base/net_game.h"
#include "physics/constraints/constraints.h"

namespace {

// Any type other than kBlockType_Joint is read as a simple joint, so pass blocks of these two
// types only.
const JointLimits* JointLimitsOf(const ContainerBlock* b) {
  return b->TypeId() == kBlockType_Joint ? &static_cast<const JointDefinition*>(b->definition)->limits
                                         : &static_cast<const SimpleJointDefinition*>(b->definition)->limits;
}

float JointFirstLimitWord(const BlockDefinition* d) {
  const JointLimits* l = d->typeId == kBlockType_Joint ? &static_cast<const JointDefinition*>(d)->limits
                                                       : &static_cast<const SimpleJointDefinition*>(d)->limits;
  float v;
  // Copies the raw bytes instead of converting the number: the bits 0x3F800000 give 1.0, where a
  // conversion from an integer would give 1065353216.
  std::memcpy(&v, &l->kind, 4);
  return v;
}

void JointFrameRows(const Matrix3& m, Vec4 rows[3]) {
  for (int k = 0; k < 3; ++k) rows[k] = Vec4{m.m[k][0], m.m[k][1], m.m[k][2], 0.0f};
}

// The body id of the body block at a path of the block's container (-1:
// none, or not dynamic, or disabled).
int32_t JointFindBody(const ContainerBlock* b, uint32_t pathWord) {
  FindBodyVisitor find{int32_t(pathWord)};
  ContainerBlockTree_Collect(b->blockOwner, &find);
  return find.foundBodyId;
}

}  // namespace

// A negative value, or NaN, marks the constraint broken and no longer attached, with health 0; a
// value of exactly 0 leaves the state bits as they are. The limits are copied in either case.
void JointLimits_Apply(const JointLimits* l, ConstraintBase* out, float value) {
  if (!l || !out) return;
  if (value >= 0.0f) {
    out->params.health = value;
  } else {
    out->params.health = 0.0f;
    out->state = (out->state | kConstraintBroken) & ~kConstraintAttached;
  }
  out->params.breakSpeed = l->distance;
  out->params.reserved = 0.0f;
  out->params.tolerance = l->tolerance;
  out->params.swingLimit1 = l->angles[0];
  out->params.swingLimit2 = l->angles[1];
  out->params.twistLimit = l->angles[2];
  out->params.options = l->finalWord;
}

// The id does not tell which kind of record it names, so the one-body lookup runs first and the
// two-body lookup second. False means neither found it.
bool JointConstraint_Remove(int32_t id) {
  if (OneBodyConstraintNode* n = ConstraintTable_FindOneBody(id)) {
    ConstraintTable_DestroyOneBody(n);
    return true;
  }
  if (TwoBodyConstraintNode* n = ConstraintTable_FindTwoBody(id)) {
    ConstraintTable_DestroyTwoBody(n);
    return true;
  }
  return false;
}

// ---- the shared part ------------------------------------------------------------

JointBlockBase::JointBlockBase(BlockDefinition* d, BlockOwner* owner)
    : ContainerBlock(d, owner), limitValue(JointFirstLimitWord(d)) {}

void JointBlockBase::Destroy(uint32_t free) {
  // The record may already be gone from the table, so the result is ignored.
  if (constraintId != -1) JointConstraint_Remove(constraintId);
  constraintId = -1;
  ContainerBlock::Destroy(free);
}

void JointBlockBase::SetTransform(const Vec3& p, const Matrix3& r) {
  ContainerBlock::SetTransform(p, r);
  // Rebuilt once the rest of the container has taken its transform too.
  if (NetGame_IsRunning()) Block_AddTimer(this, 0.0f, kEventJointRebuild);
}

void JointBlockBase::OnEvent(uint32_t eventId) {
  // Uses the transform stored last, so when several SetTransform calls come before the event, the
  // rebuild sees the latest one.
  if (eventId == kEventJointRebuild) Rebuild(position, rotation);
}

namespace {
// A stored id still naming a record goes first; a new record is made only
// for id -1. True when one is to be made.
bool JointNeedsRecord(JointBlockBase* b) {
  if (b->constraintId != -1 && JointConstraint_Remove(b->constraintId)) b->constraintId = -1;
  return b->constraintId == -1;
}
}  // namespace

// The defaults go in under the counter's next id; the counter moves on only
// when the table took it.
bool JointBlock_CreateConstraint(JointBlock* b) {
  // True means the block may be kept, not that it has a record: outside a running game it is kept
  // without one.
  if (!NetGame_IsRunning() || !JointNeedsRecord(b)) return true;
  const int32_t id = ConstraintIds_Next();
  if (ConstraintTable_InsertTwoBody(id, TwoBodyConstraint{}) >= kConstraintBuckets) return false;
  ConstraintIds_Raise();
  b->constraintId = id;
  return true;
}

bool SimpleJointBlock_CreateConstraint(SimpleJointBlock* b) {
  if (!NetGame_IsRunning() || !JointNeedsRecord(b)) return true;
  const int32_t id = ConstraintIds_Next();
  // The ids come from the same counter as those of the two-body joints, which lets
  // JointConstraint_Remove work from the id alone.
  if (ConstraintTable_InsertOneBody(id, OneBodyConstraint{}) >= kConstraintBuckets) return false;
  ConstraintIds_Raise();
  b->constraintId = id;
  return true;
}

// ---- two bodies -------------------------------------------------------------------

ConstraintBase* JointBlock::GetConstraint() {
  TwoBodyConstraintNode* n = constraintId == -1 ? nullptr : ConstraintTable_FindTwoBody(constraintId);
  return n ? &n->constraint : nullptr;
}

void JointBlock::Rebuild(const Vec3& p, const Matrix3& r) { JointBlock_Rebuild(this, p, r); }

// With both bodies found, the record is attached on the first rebuild and given the current bodies
// on later ones. If it is attached and a body is missing, the ids are stored as found, for example
// 7 and -1. If it is neither attached nor complete, the binding stays as it is and a later rebuild
// can still do the first attach.
void JointBlock_Rebuild(JointBlock* b, const Vec3& position, const Matrix3& rotation) {
  TwoBodyConstraintNode* n = b->constraintId == -1 ? nullptr : ConstraintTable_FindTwoBody(b->constraintId);
  if (!n) return;
  TwoBodyConstraint* c = &n->constraint;
  const auto* d = static_cast<const JointDefinition*>(b->definition);
  const int32_t bodyA = JointFindBody(b, d->wordA);
  const int32_t bodyB = JointFindBody(b, d->wordB);
  const bool complete = bodyA != -1 && bodyB != -1;
  if ((c->state & kConstraintAttached) && !complete) {
    TwoBodyConstraint_SetBodyA(c, bodyA);
    TwoBodyConstraint_SetBodyB(c, bodyB);
  } else if (complete) {
    // The frame and limits are set once. Running them again would take the joint's present pose as
    // its frame and put limitValue back over the health the record has now.
    if (b->flags & kJointBuilt) {
      TwoBodyConstraint_SetBodyA(c, bodyA);
      TwoBodyConstraint_SetBodyB(c, bodyB);
    } else {
      b->flags |= kJointBuilt;
      Vec4 rows[3];
      JointFrameRows(rotation, rows);
      TwoBodyConstraint_Attach(c, Vec4_FromVec3(position), rows, bodyA, bodyB);
      // Has to follow the attach, which works from the block's transform: frames stored for the
      // container replace those anchors and rows.
      JointBlock_ApplyFrames(b, c);
      // Comes last because a negative limitValue clears the attached bit, and that must outlast
      // the attach.
      JointLimits_Apply(&d->limits, c, b->limitValue);
    }
  }
  // Reached from each branch above, so a rebuild that found its record leaves it unsettled.
  c->state &= ~kConstraintSettled;
}

// Without a container entity or stored frames the constraint keeps what the attach gave it. Frame
// 0 goes to side a and frame 1 to side b.
void JointBlock_ApplyFrames(JointBlock* b, TwoBodyConstraint* c) {
  Entity* container = ContainerEntity_FindByGuid(b->objectGuid, true);
  if (!container) return;
  const JointFrames* f = ContainerOperations_Get()->GetJointFrames(container, b->path);
  if (!f) return;
  ConstraintAttachment* sides[2] = {&c->a, &c->b};
  for (int s = 0; s < 2; ++s) {
    sides[s]->localAnchor = Vec4_FromVec3(f->position[s]);
    float rows[12];
    Quat_ToMatrix3Rows(f->rotation[s], rows);
    // The 12 floats are three rows of four: row 1 takes elements 4, 5 and 6, and element 7 is
    // passed over for a w of 0.
    for (int k = 0; k < 3; ++k) sides[s]->rows[k] = Vec4{rows[4 * k], rows[4 * k + 1], rows[4 * k + 2], 0.0f};
  }
}

// ---- one body -----------------------------------------------------------------------

ConstraintBase* SimpleJointBlock::GetConstraint() {
  OneBodyConstraintNode* n = constraintId == -1 ? nullptr : ConstraintTable_FindOneBody(constraintId);
  return n ? &n->constraint : nullptr;
}

void SimpleJointBlock::Rebuild(const Vec3& p, const Matrix3& r) { SimpleJointBlock_Rebuild(this, p, r); }

void SimpleJointBlock_Rebuild(SimpleJointBlock* b, const Vec3& position, const Matrix3& rotation) {
  OneBodyConstraintNode* n = b->constraintId == -1 ? nullptr : ConstraintTable_FindOneBody(b->constraintId);
  if (!n) return;
  OneBodyConstraint* c = &n->constraint;
  const int32_t body = JointFindBody(b, static_cast<const SimpleJointDefinition*>(b->definition)->wordA);
  // Skipped only for an attached record whose body is not found; that case falls through and
  // stores -1 as the body.
  if (!(c->state & kConstraintAttached) || body != -1) {
    // Nothing to bind yet. The settled bit is left alone here, unlike in JointBlock_Rebuild.
    if (body == -1) return;
    if (!(b->flags & kJointBuilt)) {
      b->flags |= kJointBuilt;
      Vec4 rows[3];
      JointFrameRows(rotation, rows);
      // The frame comes from the block's transform alone; one-body joints have no step that
      // applies stored frames.
      OneBodyConstraint_Attach(c, Vec4_FromVec3(position), rows, body);
      JointLimits_Apply(JointLimitsOf(b), c, b->limitValue);
      c->state &= ~kConstraintSettled;
      return;
    }
  }
  // Bound without its body, or built before: the stored frame, the body found.
  OneBodyConstraint_SetBody(c, body);
  c->state &= ~kConstraintSettled;
}

// ---- creation -------------------------------------------------------------------------

ContainerBlock* JointBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  if (!d || d->typeId != kBlockType_Joint) return nullptr;
  auto* b = new (std::nothrow) JointBlock(d, owner);
  if (b && !JointBlock_CreateConstraint(b)) {
    // A block whose record the table refused is torn down through Destroy, not returned without
    // its constraint. A failed allocation skips this and returns null below.
    b->Destroy(1);
    return nullptr;
  }
  return b;
}

ContainerBlock* SimpleJointBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  if (!d || d->typeId != kBlockType_SimpleJoint) return nullptr;
  auto* b = new (std::nothrow) SimpleJointBlock(d, owner);
  // Reached with a block but no record only when the insert failed; a game that is not running
  // counts as success.
  if (b && !SimpleJointBlock_CreateConstraint(b)) {
    b->Destroy(1);
    return nullptr;
  }
  return b;
}
