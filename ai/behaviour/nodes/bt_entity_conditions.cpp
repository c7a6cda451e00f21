// The entity state conditions: their definitions in every stored version,
// their saved states and their tests.
#include "ai/behaviour/nodes/bt_entity_conditions.h"

#include <new>

#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/system/ai_system.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "animation/services/engine_entity_service.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"

namespace {

// 914 compares two of these readings for exact equality, so its cached answer lasts as long as the
// clock's total stays the same.
float BTEntityRealClock() { return FrameClock_Get().realTotal; }

// The manager of the game object the binding names, or null.
MoveManager* BTEntityMoveManager(const BTParam* entity, BTNode* node) {
  // Null covers three cases that the caller cannot tell apart: the binding gives no entity, no
  // game object has that guid, or the object has no move manager.
  uint32_t id = kEntityGuidNone;
  if (!BTParam_EvalEntity(entity, node, &id)) return nullptr;
  GameObject* object = GameObject_FindByGuid(id);
  return object ? object->moveManager : nullptr;
}

// The three health-band fields (definition and saved node alike).
bool BTHealthBandRead(ChunkReader* reader, int32_t* mode, float* low, float* high) {
  RecordReader in{reader};
  const int32_t m = int32_t(in.U32());
  const float a = in.F32(), b = in.F32();
  // One test covers the three reads, and the outputs are written after it. A record that ends
  // early therefore leaves the caller's mode and band as they were.
  if (!in.ok) return false;
  *mode = m;
  *low = a;
  *high = b;
  return true;
}

// The order mode, low, high must match BTHealthBandRead. Both the definition's record and the
// node's saved state go through this pair, so a change here alters both formats.
void BTHealthBandWrite(ChunkWriter* w, int32_t mode, float low, float high) {
  ChunkWriter_WriteI32(w, mode);
  ChunkWriter_WriteF32(w, low);
  ChunkWriter_WriteF32(w, high);
}

}  // namespace

// ---- definitions ---------------------------------------------------------------------

bool BTHealthPercentDef::LoadFields(ChunkReader* reader, uint32_t) {
  // The version is ignored: the three fields have the same layout in whatever version the record
  // carries.
  return BTHealthBandRead(reader, &mode, &threshold, &upperThreshold);
}

void BTHealthPercentDef::SaveFields(ChunkWriter* w) { BTHealthBandWrite(w, mode, threshold, upperThreshold); }

// n is the newest record version and is handed on to the base. The class serves 910 and other type
// codes, and LoadFields tells them apart by typeCode.
BTMoveTestDef::BTMoveTestDef(uint32_t typeCode, uint32_t runtimeType, uint32_t n)
    : BTWorldConditionDef(typeCode, runtimeType, n, -1.0f) {
  // The destructor destructs this binding even when no record was ever loaded, so it has to be
  // initialised here.
  BTParam_Init(&entity);
}

BTMoveTestDef::~BTMoveTestDef() { BTParam_Destruct(&entity); }

bool BTMoveTestDef::LoadFields(ChunkReader* reader, uint32_t version) {
  // The binding is loaded straight into the member, while moveId and expected wait in locals until
  // both reads are known to be good.
  if (!BTParam_Load(&entity, reader)) return false;
  RecordReader in{reader};
  const uint32_t id = in.U32();
  // 910 of version 0 has no expected byte (it stays as it is).
  const bool hasExpected = typeCode != 910 || version >= 1;
  // A 910 record of version 0 ends after the move id, so reading a byte here would consume one
  // that belongs to whatever follows. Other type codes have the byte from version 0 on.
  const uint8_t e = hasExpected ? in.U8() : expected;
  if (!in.ok) return false;
  moveId = id;
  expected = e;
  return true;
}

// The expected byte is written unconditionally. A 910 record written here therefore matches what
// LoadFields reads for version 1 or later, not for version 0.
void BTMoveTestDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&entity, w);
  ChunkWriter_WriteU32(w, moveId);
  ChunkWriter_WriteU8(w, expected);
}

// The record is a version word, the common condition block, then the fields. The version must be
// read first because it decides how the fields are laid out.
bool BTCurrentMoveDef::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok || !BTConditionDef_LoadBlock(this, reader)) return false;
  // A version above newest still counts as loaded: the condition block has been taken, but the
  // fields are left unread and keep their present values.
  return version > newest || LoadFields(reader, version);
}

BTTargetValidDef::BTTargetValidDef(uint32_t typeCode, uint32_t runtimeType)
    : BTWorldConditionDef(typeCode, runtimeType, 0, -1.0f) {
  BTParam_Init(&observer);
  BTParam_Init(&target);
  // Until a record replaces it, the range is the constant 1.0, whereas observer and target start
  // as plain initialised bindings.
  BTParam_InitConstFloat(&range, 1.0f);
}

BTTargetValidDef::~BTTargetValidDef() {
  BTParam_Destruct(&observer);
  BTParam_Destruct(&target);
  BTParam_Destruct(&range);
}

bool BTTargetValidDef::LoadFields(ChunkReader* reader, uint32_t) {
  // The order is the stored order. The first binding that fails ends the load, and those before it
  // have already been replaced.
  return BTParam_Load(&observer, reader) && BTParam_Load(&target, reader) && BTParam_Load(&range, reader);
}

void BTTargetValidDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&observer, w);
  BTParam_Save(&target, w);
  BTParam_Save(&range, w);
}

BTCoverpointTestDef::BTCoverpointTestDef(uint32_t typeCode, uint32_t runtimeType)
    : BTWorldConditionDef(typeCode, runtimeType, 1, 0.0f) {
  BTParam_Init(&coverpoint);
  BTParam_Init(&position);
}

BTCoverpointTestDef::~BTCoverpointTestDef() {
  BTParam_Destruct(&coverpoint);
  BTParam_Destruct(&position);
}

bool BTCoverpointTestDef::LoadFields(ChunkReader* reader, uint32_t version) {
  if (!BTParam_Load(&coverpoint, reader) || !BTParam_Load(&position, reader)) return false;
  // Version 0 ends after the two bindings, so extendedTest keeps the value it had. Version 1 adds
  // one byte.
  if (version == 0) return true;
  RecordReader in{reader};
  const uint8_t e = in.U8();
  if (!in.ok) return false;
  // Whatever non-zero byte was stored becomes 1, so a record with 7 here is saved again with 1.
  extendedTest = e != 0 ? 1 : 0;
  return true;
}

void BTCoverpointTestDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&coverpoint, w);
  BTParam_Save(&position, w);
  ChunkWriter_WriteU8(w, extendedTest);
}

// The definition owns its expression tree, and nodes that evaluate it borrow the root through
// their definition.
BTExpressionDef::~BTExpressionDef() { NodeTree_Clear(&expression); }

bool BTExpressionDef::LoadFields(ChunkReader* reader, uint32_t) {
  // The tree is read into a local first. When the read fails, the part already built is cleared
  // and the present expression stays in use.
  NodeTree read{nullptr};
  if (!NodeTree_Read(&read, reader)) {
    NodeTree_Clear(&read);
    return false;
  }
  // The old tree has to be freed before the assignment drops the last pointer to it. The
  // assignment then hands over the new tree's ownership, so read must not be cleared afterwards.
  NodeTree_Clear(&expression);
  expression = read;
  return true;
}

void BTExpressionDef::SaveFields(ChunkWriter* w) { NodeTree_Write(&expression, w); }

BTSameNavAreaDef::BTSameNavAreaDef(uint32_t typeCode, uint32_t runtimeType)
    : BTWorldConditionDef(typeCode, runtimeType, 0, -1.0f) {
  BTParam_Init(&positionA);
  BTParam_Init(&positionB);
}

BTSameNavAreaDef::~BTSameNavAreaDef() {
  BTParam_Destruct(&positionA);
  BTParam_Destruct(&positionB);
}

bool BTSameNavAreaDef::LoadFields(ChunkReader* reader, uint32_t) {
  return BTParam_Load(&positionA, reader) && BTParam_Load(&positionB, reader);
}

void BTSameNavAreaDef::SaveFields(ChunkWriter* w) {
  BTParam_Save(&positionA, w);
  BTParam_Save(&positionB, w);
}

// ---- 903 ---------------------------------------------------------------------------------

void BTHealthPercentNode::Bind(BTDefNode* d) {
  BTConditionNode::Bind(d);
  // The mode and thresholds are copied into the node, so Test does not need the definition.
  // Binding null or another type keeps the present numbers, including those LoadState brought in.
  if (!d || !d->IsA(903)) return;
  const BTHealthPercentDef* def = static_cast<const BTHealthPercentDef*>(d);
  mode = def->mode;
  threshold = def->threshold;
  upperThreshold = def->upperThreshold;
}

bool BTHealthPercentNode::Test(uint32_t) {
  PhysicalObject* object = PhysicalObject_FindByGuid(BTNode_OwnerGuid(this));
  if (!object) return false;
  const float max = object->maxHealth;
  // Written as a negated comparison so that a NaN maximum is rejected together with zero and
  // negative ones, before the division.
  if (!(max > 0.0f)) return false;
  // Health 45 of 60 gives 75. With thresholds 25 and 75, mode 1 then answers false because both
  // ends of the band are excluded, while mode 2 answers true because 75 is above 25.
  const float percent = object->GetHealth() / max * 100.0f;
  switch (mode) {
    case 0: return percent < threshold;
    case 1: return threshold < percent && percent < upperThreshold;
    case 2: return percent > threshold;
    default: return false;
  }
}

// These values replace the ones copied by Bind, so a restored node tests against the band it was
// saved with until it is bound again.
bool BTHealthPercentNode::LoadState(ChunkReader* reader, uint32_t) {
  return BTHealthBandRead(reader, &mode, &threshold, &upperThreshold);
}

void BTHealthPercentNode::SaveState(ChunkWriter* w) { BTHealthBandWrite(w, mode, threshold, upperThreshold); }

// ---- 910 ---------------------------------------------------------------------------------

bool BTCurrentMoveNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(910)) return false;
  const BTCurrentMoveDef* def = static_cast<const BTCurrentMoveDef*>(d);
  uint32_t id = kEntityGuidNone;
  if (!BTParam_EvalEntity(&def->entity, this, &id)) return false;
  GameObject* object = GameObject_FindByGuid(id);
  if (!object) return false;
  // Only the lowest bit counts: a stored 2 means the same as 0.
  const bool expected = (def->expected & 1u) != 0;
  const EngineMove* current = object->moveManager ? object->moveManager->current : nullptr;
  // Having no manager or no current move counts as not playing the move, so the answer is true
  // when expected is 0. An entity that cannot be found answers false for either setting.
  if (!current) return !expected;
  // With expected 1 the ids must match; with expected 0 they must differ.
  return current->moveId == def->moveId ? expected : !expected;
}

bool BTCurrentMoveNode::LoadState(ChunkReader* reader, uint32_t version) {
  // Test works from the definition, so nothing has to be restored. Older states hold a binding, a
  // move id and, in version 1, the expected byte; they are read and dropped so that the reader
  // ends up past them.
  if (version >= 2) return true;
  if (!BTState_DropParams(reader, 1)) return false;
  RecordReader in{reader};
  in.U32();
  if (version == 1) in.U8();
  return in.ok;
}

// ---- 911 ---------------------------------------------------------------------------------

bool BTTargetValidNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(911)) return false;
  const BTTargetValidDef* def = static_cast<const BTTargetValidDef*>(d);
  uint32_t observerId = kEntityGuidNone, targetId = kEntityGuidNone;
  if (!BTParam_EvalEntity(&def->observer, this, &observerId)) return false;
  // The question is put to the observer's own AI instance, not to the one running this node. An
  // observer without an instance makes the test false before target and range are evaluated.
  BTInstance* observer = AIInstance_FindByOwner(observerId);
  if (!observer) return false;
  float range = 0.0f;
  if (!BTParam_EvalEntity(&def->target, this, &targetId) || !BTParam_EvalFloat(&def->range, this, &range))
    return false;
  return observer->IsTargetValid(targetId, range);
}

bool BTTargetValidNode::LoadState(ChunkReader* reader, uint32_t version) {
  // Version 0 states carry copies of the three bindings, which are skipped. Other versions return
  // true without touching the reader.
  return version != 0 || BTState_DropParams(reader, 3);
}

// ---- 912 ---------------------------------------------------------------------------------

bool BTCoverpointTestNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(912)) return false;
  const BTCoverpointTestDef* def = static_cast<const BTCoverpointTestDef*>(d);
  uint32_t id = kEntityGuidNone;
  Vec3 position{0.0f, 0.0f, 0.0f};
  if (!BTParam_EvalEntity(&def->coverpoint, this, &id) || !BTParam_EvalPoint(&def->position, this, &position))
    return false;
  EngineEntityService* service = EngineEntityService_Get();
  CoverpointEntityView view;
  // The view is read only after the lookup has succeeded, since nothing here gives it values
  // beforehand.
  if (!service->CoverpointNode_FindById(id, &view)) return false;
  // Usable: flag 0x2000 and running (both state bytes 1).
  if (!(view.entityFlags & 0x2000u) || view.ownState != 1 || view.inheritedState != 1) return false;
  return def->extendedTest ? service->CoverpointNode_IsShelteredExtended(id, position)
                           : service->CoverpointNode_IsSheltered(id, position);
}

// ---- 914 ---------------------------------------------------------------------------------

BTHasMoveNode::BTHasMoveNode(BTInstance* instance, uint32_t type)
    : BTWorldConditionNode(instance, type, 0), cacheStamp(BTEntityRealClock()) {}

// Finding the move and asking whether it can start is done once per clock reading; further tests
// at the same reading return the stored bit.
bool BTHasMoveNode::Test(uint32_t) {
  const float now = BTEntityRealClock();
  if (now == cacheStamp) return (cachedAnswer & 1u) != 0;
  // The bit is cleared and the stamp set before the early returns below, so a failed lookup is
  // remembered as false for this reading too.
  cachedAnswer &= ~1u;
  cacheStamp = now;
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(914)) return false;
  const BTHasMoveDef* def = static_cast<const BTHasMoveDef*>(d);
  MoveManager* manager = BTEntityMoveManager(&def->entity, this);
  EngineMove* move = manager ? MoveManager_FindMove(manager, def->moveId) : nullptr;
  if (!move) return false;
  // With the low bit of expected clear the answer is false and CanStart is not called; the result
  // is not inverted as it is for 910.
  const bool answer = (def->expected & 1u) != 0 && move->CanStart(nullptr);
  if (answer) cachedAnswer |= 1u;
  return answer;
}

// ---- 920 ---------------------------------------------------------------------------------

bool BTExpressionNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(920)) return false;
  const BTExpressionDef* def = static_cast<const BTExpressionDef*>(d);
  // Resolver, holder and context live on the stack and point to one another, so the evaluation
  // must not keep hold of them after this call.
  ValueSetScopeResolver resolver(this);
  const ValueSetResolverPtr holder{&resolver};
  const ExprContext context{BTNode_OwnerGuid(this), &holder};
  // An empty expression sets Failed as well as answering false, which lets others tell it from an
  // expression that came out false.
  if (!def->expression.root) {
    flags |= kBTNodeFailed;
    return false;
  }
  VariantPtr v{nullptr};
  const bool evaluated = def->expression.root->Evaluate(&v, &context);
  // b is null both when the evaluation fails and when it yields something other than a boolean. It
  // points into the value held by v.
  const VariantBool* b = evaluated ? Variant_Cast<VariantBool>(v.value) : nullptr;
  // The payload must be read before v is released. After that, b is merely compared with null.
  const bool answer = b && b->payload != 0;
  VariantPtr_Release(&v);
  if (!b) flags |= kBTNodeFailed;
  return answer;
}

bool BTExpressionNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (version >= 2) return true;
  // States before version 2 hold a copy of the expression. It is read to move the reader past it,
  // then cleared whether or not the read succeeded, because a failed read may leave part of a
  // tree.
  NodeTree dropped{nullptr};
  const bool ok = NodeTree_Read(&dropped, reader);
  NodeTree_Clear(&dropped);
  return ok;
}

// ---- 923 ---------------------------------------------------------------------------------

bool BTSameNavAreaNode::Test(uint32_t) {
  BTDefNode* d = GetDefinition();
  if (!d || !d->IsA(923)) return false;
  const BTSameNavAreaDef* def = static_cast<const BTSameNavAreaDef*>(d);
  Vec3 a{0.0f, 0.0f, 0.0f}, b{0.0f, 0.0f, 0.0f};
  if (!BTParam_EvalPoint(&def->positionA, this, &a) || !BTParam_EvalPoint(&def->positionB, this, &b)) return false;
  // The nearest waypoints are searched with the instance's own filter, so the same two positions
  // can give different answers for different instances.
  const WaypointFilter* filter = instance ? instance->GetNavFilter() : nullptr;
  if (!filter) return false;
  // Both indices are kept in the node because SaveState writes them. When no waypoint is found for
  // the first position, waypointB keeps its value from an earlier test.
  waypointA = Waypoint_FindNearest(a, filter);
  if (waypointA == kWaypointNone) return false;
  waypointB = Waypoint_FindNearest(b, filter);
  const WaypointTable* table = WaypointTable_Get();
  // Both indices are checked against the table's count before either is used. With a count of 100,
  // index 99 is the last one accepted.
  if (waypointB == kWaypointNone || waypointA >= table->count || waypointB >= table->count) return false;
  // The areas are compared, not the waypoints: waypoints 4 and 9 that both have area 2 give true,
  // as do two positions that share one nearest waypoint.
  return table->waypoints[waypointA].areaId == table->waypoints[waypointB].areaId;
}

bool BTSameNavAreaNode::LoadState(ChunkReader* reader, uint32_t version) {
  // Version 0 has no state of its own. From version 1 on there are two words, taken over together
  // or not at all.
  if (version == 0) return true;
  RecordReader in{reader};
  const uint32_t a = in.U32(), b = in.U32();
  if (!in.ok) return false;
  waypointA = a;
  waypointB = b;
  return true;
}

void BTSameNavAreaNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, waypointA);
  ChunkWriter_WriteU32(w, waypointB);
}

// ---- registration ------------------------------------------------------------------------

void BTEntityConditions_Register() {
  // A type code needs an entry in both factories: one makes the definition, the other the runtime
  // node that tests it.
  BTDefFactory_Register(903, &BTWorldCondition_MakeDef<BTHealthPercentDef>);
  BTDefFactory_Register(910, &BTWorldCondition_MakeDef<BTCurrentMoveDef>);
  BTDefFactory_Register(911, &BTWorldCondition_MakeDef<BTTargetValidDef>);
  BTDefFactory_Register(912, &BTWorldCondition_MakeDef<BTCoverpointTestDef>);
  BTDefFactory_Register(914, &BTWorldCondition_MakeDef<BTHasMoveDef>);
  BTDefFactory_Register(920, &BTWorldCondition_MakeDef<BTExpressionDef>);
  BTDefFactory_Register(923, &BTWorldCondition_MakeDef<BTSameNavAreaDef>);
  // The size and the construct function must name the same class, since the size describes the
  // storage for the node that function constructs.
  BTNodeFactory_Register(903, sizeof(BTHealthPercentNode), &BTWorldCondition_Construct<BTHealthPercentNode>);
  BTNodeFactory_Register(910, sizeof(BTCurrentMoveNode), &BTWorldCondition_Construct<BTCurrentMoveNode>);
  BTNodeFactory_Register(911, sizeof(BTTargetValidNode), &BTWorldCondition_Construct<BTTargetValidNode>);
  BTNodeFactory_Register(912, sizeof(BTCoverpointTestNode), &BTWorldCondition_Construct<BTCoverpointTestNode>);
  BTNodeFactory_Register(914, sizeof(BTHasMoveNode), &BTWorldCondition_Construct<BTHasMoveNode>);
  BTNodeFactory_Register(920, sizeof(BTExpressionNode), &BTWorldCondition_Construct<BTExpressionNode>);
  BTNodeFactory_Register(923, sizeof(BTSameNavAreaNode), &BTWorldCondition_Construct<BTSameNavAreaNode>);
}
