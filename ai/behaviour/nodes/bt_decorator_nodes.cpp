// The decorator runtime nodes, their saved states and the two queries that
// look for decorators from below.
#include "ai/behaviour/nodes/bt_decorator_nodes.h"

#include <new>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/core/bt_param.h"
#include "ai/behaviour/nodes/bt_child_rules.h"
#include "ai/behaviour/nodes/bt_control_defs.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "foundation/values/named_value_set.h"
#include "network/base/net_message.h"
#include "resources/expressions/expr_node.h"

namespace {

// The two result bits that CopyChild takes over from a child together.
constexpr uint32_t kBTDecoratorDoneFailed = kBTNodeDone | kBTNodeFailed;

// Writes *out only when the evaluation succeeds and gives a float, so a caller's preset value
// survives a failure. The payload is copied before the variant is released.
bool BTDecorator_EvaluateFloat(const BTParam* p, BTNode* node, float* out) {
  VariantPtr v{nullptr};
  bool ok = BTParam_Evaluate(p, node, &v, nullptr);
  const VariantFloat* f = ok ? Variant_Cast<VariantFloat>(v.value) : nullptr;
  if (f) *out = f->payload;
  VariantPtr_Release(&v);
  return f != nullptr;
}

// The same contract for a tree variable: a missing variable and one of another type both give
// false and leave *out alone.
bool BTDecorator_ReadFloat(BTNode* node, const BTVarKey& key, float* out) {
  VariantPtr v{nullptr};
  const bool got = BTNode_GetVariable(node, key, &v);
  const VariantFloat* f = got ? Variant_Cast<VariantFloat>(v.value) : nullptr;
  if (f) *out = f->payload;
  VariantPtr_Release(&v);
  return f != nullptr;
}

bool BTDecorator_WriteFloat(BTNode* node, const BTVarKey& key, float value) {
  VariantPtr v{nullptr};
  VariantPtr_SetFloat(&v, value);
  const bool ok = BTNode_SetVariable(node, key, &v);
  VariantPtr_Release(&v);
  return ok;
}

bool BTDecorator_Skip(ChunkReader* reader, uint32_t n) {
  RecordReader in{reader};
  in.Skip(n);
  return in.ok;
}

// Fewer than four remaining bytes are refused before the string is touched; a failure inside the
// string shows only in the reader's state.
bool BTDecorator_ReadString(ChunkReader* reader, String* s) {
  RecordReader in{reader};
  if (!in.Has(4)) return false;
  ChunkReader_ReadStringOwned(reader, s);
  return reader->state != kChunkFailed;
}

uint32_t BTDecorator_OwnerGuid(BTInstance* instance) {
  return instance && instance->owner ? instance->owner->GetGuid() : kEntityGuidNone;
}

// The pass-through Start from its second step.
bool BTDecorator_PassStart(BTDecoratorNode* node) {
  // The caller has already run BeginStart. A decorator without a child finishes at once without
  // failing, and the start still counts as made.
  BTNode* c = node->firstChild;
  if (!c) {
    node->Finish(false);
    return true;
  }
  if (!c->Start()) {
    node->Finish(true);
    return false;
  }
  // The child may already have finished inside its Start; copying now passes that result up
  // without waiting for a tick.
  node->CopyChild(c);
  return true;
}

// Mirrors the child's result bits on each tick, so unlike BTDecorator_ResultTick it does not hold
// on to an earlier result.
void BTDecorator_PassTick(BTDecoratorNode* node) {
  if (node->firstChild) node->CopyChild(node->firstChild);
  else node->Finish(false);
}

// The result-passing forms of the annotations.
bool BTDecorator_ResultStart(BTDecoratorNode* node) {
  // Differs from BTDecorator_PassStart in taking a result only once the child is done; a failed
  // flag on a running child is not passed on.
  node->BeginStart();
  if (BTNode* c = node->firstChild) {
    if (!c->Start()) {
      node->Finish(true);
      return false;
    }
    if (BTChild_IsDone(c)) node->Finish(BTChild_IsFailed(c));
    return true;
  }
  node->Finish(false);
  return true;
}

void BTDecorator_ResultTick(BTDecoratorNode* node) {
  if (BTChild_IsDone(node)) return;
  if (BTNode* c = node->firstChild) {
    if (BTChild_IsDone(c)) node->Finish(BTChild_IsFailed(c));
    return;
  }
  // Start finishes a childless node at once, so this is reached only when a node without a child
  // is ticked while not done.
  node->Finish(true);
}

// 803 and 804.
class BTForceNode final : public BTDecoratorNode {
 public:
  BTForceNode(BTInstance* instance, uint32_t type) : BTDecoratorNode(instance, type, 0) {}
  bool Start() override {
    BeginStart();
    // 803 turns every outcome into a failure and 804 into a success, including a missing child and
    // a child that will not start. In the last case Start still returns false, so the parent sees
    // the refusal.
    const bool failure = type == 803;
    BTNode* c = firstChild;
    if (!c) {
      Finish(failure);
      return true;
    }
    if (!c->Start()) {
      Finish(failure);
      return false;
    }
    if (BTChild_IsDone(c)) Finish(failure);
    return true;
  }
  void Tick(float) override {
    if (firstChild && !BTChild_IsDone(firstChild)) return;
    Finish(type == 803);
  }
};

// 811 and 812: found by the queries from below.
class BTPassThroughNode final : public BTDecoratorNode {
 public:
  BTPassThroughNode(BTInstance* instance, uint32_t type) : BTDecoratorNode(instance, type, type == 811 ? 2 : 1) {}
  bool Start() override {
    BeginStart();
    return BTDecorator_PassStart(this);
  }
  void Tick(float) override { BTDecorator_PassTick(this); }
  // 812's pace, which the instance's search from below asks for: 0.5 when
  // the binding is missing or not a float; 811 has none.
  float GetFactor() override {
    if (type != 812) return 0.0f;
    BTDefNode* d = GetDefinition();
    float pace = 0.5f;
    if (!d || !d->IsA(812) || !BTDecorator_EvaluateFloat(&static_cast<BTPaceDef*>(d)->pace, this, &pace)) return 0.5f;
    return pace;
  }
  // The newest versions, 2 for 811 and 1 for 812, carry no state. Older bodies hold bytes that no
  // longer matter but must be skipped so that the next record is read from the right place: 8 or
  // 16 for 811, 4 for 812.
  bool LoadState(ChunkReader* reader, uint32_t version) override {
    if (type == 811) return version == 2 || BTDecorator_Skip(reader, version == 1 ? 16 : 8);
    return version == 1 || BTDecorator_Skip(reader, 4);
  }
};

// 814 and 815 (815 keeps two saved bytes it never uses).
class BTAnnotationNode final : public BTDecoratorNode {
 public:
  BTAnnotationNode(BTInstance* instance, uint32_t type) : BTDecoratorNode(instance, type, 0) {}
  bool Start() override { return BTDecorator_ResultStart(this); }
  void Tick(float) override { BTDecorator_ResultTick(this); }
  // 814 has no body, so nothing may be read for it. For 815 both bytes are read before either is
  // stored.
  bool LoadState(ChunkReader* reader, uint32_t) override {
    if (type != 815) return true;
    RecordReader in{reader};
    const uint8_t a = in.U8(), b = in.U8();
    if (!in.ok) return false;
    saved[0] = a;
    saved[1] = b;
    return true;
  }
  void SaveState(ChunkWriter* w) override {
    if (type != 815) return;
    ChunkWriter_WriteU8(w, saved[0]);
    ChunkWriter_WriteU8(w, saved[1]);
  }
  uint8_t saved[2] = {0, 0};
};

// Gives the factory one plain function per node class. T needs a constructor taking the instance
// and the type, and the memory must be at least sizeof(T).
template <class T>
BTNode* BTDecoratorConstruct(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) T(instance, type);
}

}  // namespace

// ---- the shared rules ---------------------------------------------------------------------------

void BTDecoratorNode::CopyChild(const BTNode* child) {
  // Replaces both bits, so a result the child no longer has is cleared here too; the other flags
  // stay. A running node whose child is done and failed becomes done and failed.
  flags = (flags & ~kBTDecoratorDoneFailed) | (child->flags & kBTDecoratorDoneFailed);
  // The flags were written directly rather than through Finish, so a node that wants a tick on
  // completion has it requested here.
  if ((flags & kBTNodeDone) && (flags & kBTNodeTickOnDone) && instance) BTInstance_RequestTick(instance);
}

// Reads the version, the bound word, the bound record and then the class's own state. A version
// above newest is accepted with the rest unread, and the node keeps the state it has.
bool BTDecoratorNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // The cooldown tests its version only after the bound record.
  const bool lateTest = type == 808;
  if (version > newest && !lateTest) return true;
  const uint32_t bound = in.U32();
  if (!in.ok) return false;
  // A bound word of 0 means that the record follows; any other value means there is none.
  if (bound == 0 && !BTNode_LoadBound(this, reader)) return false;
  if (version > newest) return true;
  return LoadState(reader, version);
}

// Writes the newest version, so each SaveState must produce exactly what its LoadState reads for
// that version.
void BTDecoratorNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, newest);
  ChunkWriter_WriteU32(w, 0);
  BTNode_SaveBound(this, w);
  SaveState(w);
}

// ---- 801 time limit -----------------------------------------------------------------------------

bool BTTimeLimitNode::Start() {
  interruptRequested = 0;
  BeginStart();
  BTNode* c = firstChild;
  if (!c) {
    Finish(false);
    return true;
  }
  if (!c->Start()) {
    Finish(true);
    return false;
  }
  if (BTChild_IsDone(c)) {
    Finish(BTChild_IsFailed(c));
    return true;
  }
  // The limit is evaluated only after the child has started and is still running, so a child that
  // ends inside its Start never needs a usable duration.
  BTDefNode* d = GetDefinition();
  float seconds = 0.0f;
  if (!d->IsA(801) || !BTDecorator_EvaluateFloat(&static_cast<BTTimeLimitDef*>(d)->duration, this, &seconds)) {
    // No limit to run by: ends without failing, the child runs on until
    // the parent stops this node.
    Finish(false);
    return false;
  }
  remaining = seconds;
  if (remaining > 0.0f) return true;
  // A limit of zero or less has expired already. With a duration of 0, an interruptible child lets
  // the node finish at once; any other is asked to finish, and the node runs until Tick sees it
  // done.
  if (BTNode_CanInterruptTree(c)) {
    Finish(false);
  } else {
    BTChild_AskToFinish(c);
    interruptRequested = 1;
  }
  return true;
}

void BTTimeLimitNode::Tick(float dt) {
  if (BTChild_IsDone(this)) return;
  remaining -= dt;
  BTNode* c = firstChild;
  // Tested before the limit so that a child ending on the very tick the time runs out still
  // decides the result. With 0.1 s left, a dt of 0.2 and a failed child, the node fails instead of
  // ending as a plain timeout.
  if (c && BTChild_IsDone(c)) {
    flags &= ~kBTNodeFailed;
    Finish(BTChild_IsFailed(c));
    return;
  }
  if (remaining > 0.0f) return;
  // Running out of time is not a failure. The test is repeated on later ticks, so a child that
  // becomes interruptible ends the wait, while the request to finish goes out only once.
  if (!c || BTNode_CanInterruptTree(c)) {
    Finish(false);
  } else if (!interruptRequested) {
    BTChild_AskToFinish(c);
    interruptRequested = 1;
  }
}

// Versions 0 and 1 are skipped over and leave the current values. Version 2 has only the remaining
// time and keeps the request flag; version 3 adds the byte that SaveState writes.
bool BTTimeLimitNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (version <= 1) return BTDecorator_Skip(reader, version == 1 ? 17 : 8);
  RecordReader in{reader};
  const float r = in.F32();
  const uint8_t asked = version == 3 ? in.U8() : interruptRequested;
  if (!in.ok) return false;
  remaining = r;
  interruptRequested = asked != 0;
  return true;
}

void BTTimeLimitNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteF32(w, remaining);
  ChunkWriter_WriteU8(w, interruptRequested);
}

// ---- 802 repeat ---------------------------------------------------------------------------------

void BTRepeatNode::Bind(BTDefNode* d) {
  // The settings are copied into the node because LoadState may replace them with saved ones. A
  // definition of another type is still bound but leaves the settings as they are.
  BTNode_BindDefinition(this, d);
  if (!d || !d->IsA(802)) return;
  const BTRepeatDef* def = static_cast<const BTRepeatDef*>(d);
  limitKind = def->limitKind;
  stopOn = def->stopOn;
  count = def->count;
  duration = def->duration;
}

// Needs a child, which both callers have checked. A child that finishes inside this Start is
// handled on the next tick, so a child that ends instantly runs once per tick instead of looping
// here.
void BTRepeatNode::Restart() {
  BTNode* c = firstChild;
  BTNode_StopTree(c);
  c->Start();
  anyFailed |= BTChild_IsFailed(c) ? 1 : 0;
}

// Decides after a finished run whether the repeat ends; if no test fires the caller restarts the
// child. The stopOn test comes first, so a run that meets it ends the repeat whatever the count.
void BTRepeatNode::EndTests(bool childFailed, bool inTick) {
  if (stopOn == 0 && childFailed) {
    Finish(true);
    return;
  }
  if (stopOn == 1 && !childFailed) {
    Finish(false);
    return;
  }
  // A count of zero or less, such as the default -1, sets no limit. With count 3, stopOn 2 and
  // runs that fail, succeed and succeed, the third makes iterations 3 and the node fails because
  // one run failed.
  if (limitKind == 0 && count > 0 && ++iterations >= count) {
    BTChild_SetFailed(this, anyFailed != 0);
    Finish(anyFailed != 0);
    return;
  }
  if (inTick && stopRequested) Finish(false);
}

bool BTRepeatNode::Start() {
  BeginStart();
  stopRequested = anyFailed = 0;
  iterations = 0;
  elapsed = 0.0f;
  BTNode* c = firstChild;
  if (!c) {
    Finish(false);
    return true;
  }
  if (!c->Start()) {
    Finish(true);
    return false;
  }
  anyFailed |= BTChild_IsFailed(c) ? 1 : 0;
  if (!BTChild_IsDone(c)) return true;
  // A child that finishes inside Start counts as a full run, so with count 1 the repeat can end
  // here without a tick.
  EndTests(BTChild_IsFailed(c), false);
  if (!BTChild_IsDone(this)) Restart();
  return true;
}

void BTRepeatNode::Tick(float dt) {
  BTNode* c = firstChild;
  if (!c) {
    Finish(false);
    return;
  }
  // Sampled before anything stops or restarts the child, since either may change its flags.
  const bool childDone = BTChild_IsDone(c), childFailed = BTChild_IsFailed(c);
  anyFailed |= childFailed ? 1 : 0;
  if (limitKind == 1) {
    elapsed += dt;
    // The time includes the child's running time. With a duration of 10, an elapsed of 9.9 and a
    // dt of 0.2, the limit is met now: a finished child is not restarted, an interruptible one is
    // cut short, and any other is asked once to finish.
    if (elapsed >= duration) {
      if (childDone) {
        BTNode_StopTree(c);
        BTChild_SetFailed(this, anyFailed != 0);
        Finish(anyFailed != 0);
        return;
      }
      if (BTNode_CanInterruptTree(c)) {
        BTChild_SetFailed(this, anyFailed != 0);
        Finish(anyFailed != 0);
        return;
      }
      if (!stopRequested) BTChild_AskToFinish(c);
      // The node stays running for now. As elapsed only grows, the tick that finds the child done
      // takes the first branch above and ends the repeat.
      stopRequested = 1;
      BTChild_SetFailed(this, anyFailed != 0);
    }
  }
  if (!childDone) return;
  EndTests(childFailed, true);
  if (!BTChild_IsDone(this)) Restart();
}

// Restores the settings along with the progress, so saved values win over those copied by Bind.
// Version 0 lacks the last byte and counts as no stop requested.
bool BTRepeatNode::LoadState(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  const int32_t kind = int32_t(in.U32()), stop = int32_t(in.U32()), n = int32_t(in.U32());
  const float seconds = in.F32();
  const uint8_t failed = in.U8();
  const int32_t runs = int32_t(in.U32());
  const float spent = in.F32();
  const uint8_t stopping = version >= 1 ? in.U8() : 0;
  if (!in.ok) return false;
  limitKind = kind;
  stopOn = stop;
  count = n;
  duration = seconds;
  anyFailed = failed != 0;
  iterations = runs;
  elapsed = spent;
  stopRequested = stopping != 0;
  return true;
}

void BTRepeatNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteI32(w, limitKind);
  ChunkWriter_WriteI32(w, stopOn);
  ChunkWriter_WriteI32(w, count);
  ChunkWriter_WriteF32(w, duration);
  ChunkWriter_WriteU8(w, anyFailed);
  ChunkWriter_WriteI32(w, iterations);
  ChunkWriter_WriteF32(w, elapsed);
  ChunkWriter_WriteU8(w, stopRequested);
}

// ---- 808 cooldown -------------------------------------------------------------------------------

void BTCooldownNode::Bind(BTDefNode* d) {
  BTNode_BindDefinition(this, d);
  if (!d || !d->IsA(808)) return;
  const BTCooldownDef* def = static_cast<const BTCooldownDef*>(d);
  duration = def->duration;
  // Clears only the three restart bits, so binding again does not forget that the child was
  // started.
  cooldownFlags &= ~(kBTCooldownRestartOnSuccess | kBTCooldownRestartOnFailure | kBTCooldownRestartOnStop);
  if (def->restartOnSuccess) cooldownFlags |= kBTCooldownRestartOnSuccess;
  if (def->restartOnFailure) cooldownFlags |= kBTCooldownRestartOnFailure;
  if (def->restartOnStop) cooldownFlags |= kBTCooldownRestartOnStop;
}

// Reports role 0 while cooling down. The comparison is the one Start uses, so at exactly readyTime
// both treat the node as ready.
uint32_t BTCooldownNode::GetRole() {
  if (GameClock_Time() < readyTime) return 0;
  return BTDecoratorNode::GetRole();
}

// Needs a child that is done. With the definition's defaults, a success at time 20 and a duration
// of 1 set readyTime to 21, while a failure leaves it unchanged.
void BTCooldownNode::ChildFinished() {
  const bool failed = BTChild_IsFailed(firstChild);
  const uint16_t restartBit = failed ? kBTCooldownRestartOnFailure : kBTCooldownRestartOnSuccess;
  if (cooldownFlags & restartBit) readyTime = GameClock_Time() + duration;
  Finish(failed);
}

bool BTCooldownNode::Start() {
  BeginStart();
  cooldownFlags &= ~kBTCooldownChildStarted;
  BTNode* c = firstChild;
  // A start during the cooldown finishes without failing and without touching the child. The
  // started bit stays clear, so the Stop that follows does not prolong the cooldown.
  if (!c || GameClock_Time() < readyTime) {
    Finish(false);
    return true;
  }
  // Set before the child's Start, so a child that refuses to start also counts as started when
  // Stop looks at the bit.
  cooldownFlags |= kBTCooldownChildStarted;
  if (!c->Start()) {
    Finish(true);
    return false;
  }
  if (BTChild_IsDone(c)) ChildFinished();
  return true;
}

void BTCooldownNode::Tick(float) {
  // Without this guard a finished child would push readyTime further back on each tick.
  if (BTChild_IsDone(this)) return;
  if (!firstChild) {
    Finish(false);
    return;
  }
  if (BTChild_IsDone(firstChild)) ChildFinished();
}

void BTCooldownNode::Stop() {
  flags &= ~kBTNodeActive;
  const uint16_t both = kBTCooldownChildStarted | kBTCooldownRestartOnStop;
  // The started bit is not cleared when the child finishes, so with restart on stop set, stopping
  // after a normal end also begins a new cooldown.
  if ((cooldownFlags & both) == both) readyTime = GameClock_Time() + duration;
}

// Turns the saved time left back into a time on the current clock. The saved flags bring the
// restart settings with them, replacing those from Bind.
bool BTCooldownNode::LoadState(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const float seconds = in.F32(), left = in.F32();
  const uint16_t f = in.U16();
  if (!in.ok) return false;
  duration = seconds;
  readyTime = GameClock_Time() + left;
  cooldownFlags = f;
  return true;
}

void BTCooldownNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteF32(w, duration);
  // Stored relative to now because the clock may differ at load. A readyTime of 125 at time 120 is
  // saved as 5 and, loaded at time 10, becomes 15; a negative value stays in the past and means
  // ready.
  ChunkWriter_WriteF32(w, readyTime - GameClock_Time());
  ChunkWriter_WriteU16(w, cooldownFlags);
}

// ---- 805 variable scope -------------------------------------------------------------------------

BTVariableScopeNode::~BTVariableScopeNode() {
  NamedValueSet_Delete(variables);
  variables = nullptr;
}

void BTVariableScopeNode::Bind(BTDefNode* d) {
  BTNode_BindDefinition(this, d);
  if (!d || !d->IsA(805)) return;
  const NamedValueSet* source = static_cast<const BTVariableScopeDef*>(d)->variables;
  if (!source) return;
  // The node fills a set of its own, so that SetVariable does not write into the one the
  // definition owns. A set that already exists is reused, and a definition without variables
  // leaves it as it is.
  if (!variables) variables = NamedValueSet_New();
  if (variables) NamedValueSet_Assign(variables, source);
}

bool BTVariableScopeNode::Start() {
  BeginStart();
  return BTDecorator_PassStart(this);
}

void BTVariableScopeNode::Tick(float) { BTDecorator_PassTick(this); }

NamedValueSet* BTVariableScopeNode::FindScope(uint32_t scopeId) {
  return variables && variables->key == scopeId ? variables : nullptr;
}

// Answers only for its own scope key; false means that this scope does not hold the variable.
bool BTVariableScopeNode::GetVariable(const BTVarKey& key, VariantPtr* out) {
  return variables && variables->key == key.scope && NamedValueSet_GetValue(variables, key.name, out);
}

bool BTVariableScopeNode::SetVariable(const BTVarKey& key, const VariantPtr* value) {
  // Only present entries of the same type change: a scope gains no names.
  return variables && variables->key == key.scope && NamedValueSet_SetValue(variables, key.name, value);
}

bool BTVariableScopeNode::LoadState(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint8_t present = in.U8();
  if (!in.ok) return false;
  // The old set goes before the new one is read, so after a failure the node has no variables
  // rather than a half-read set. A presence byte of 0 is a valid state with none.
  NamedValueSet_Delete(variables);
  variables = nullptr;
  if (!present) return true;
  variables = NamedValueSet_New();
  if (variables && NamedValueSet_Read(variables, reader)) return true;
  NamedValueSet_Delete(variables);
  variables = nullptr;
  return false;
}

void BTVariableScopeNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU8(w, variables ? 1 : 0);
  if (variables) NamedValueSet_Write(variables, w);
}

// ---- 806 occupy node ----------------------------------------------------------------------------

bool BTOccupyNodeNode::ResolveNode() {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(806)) return false;
  VariantPtr v{nullptr};
  const bool ok = BTParam_Evaluate(&static_cast<BTOccupyNodeDef*>(d)->node, this, &v, nullptr);
  const VariantEntityRef* ref = ok ? Variant_Cast<VariantEntityRef>(v.value) : nullptr;
  // The guid is copied out before the variant is released. A reference that holds no entity still
  // counts as resolved: the child runs and no node is marked.
  if (ref) nodeGuid = ref->payload.guid;
  VariantPtr_Release(&v);
  return ref != nullptr;
}

bool BTOccupyNodeNode::Start() {
  BeginStart();
  if (!ResolveNode()) {
    Finish(true);
    return false;
  }
  EngineEntityService* entities = EngineEntityService_Get();
  // Marked before the child starts, so the node is already taken when the child's Start runs.
  if (nodeGuid != kEntityGuidNone && entities->Node_FindById(nodeGuid)) entities->Node_SetOccupied(nodeGuid, true);
  return BTDecorator_PassStart(this);
}

// Uses the stored guid instead of evaluating the parameter again, so the node that was marked is
// the one released even if the variable has changed since. The lookup covers a node that has
// disappeared meanwhile.
void BTOccupyNodeNode::Stop() {
  EngineEntityService* entities = EngineEntityService_Get();
  if (nodeGuid != kEntityGuidNone && entities->Node_FindById(nodeGuid)) entities->Node_SetOccupied(nodeGuid, false);
  flags &= ~kBTNodeActive;
}

void BTOccupyNodeNode::Tick(float) { BTDecorator_PassTick(this); }

// Restores only the guid, which Stop needs to release the node; the occupied mark itself is not
// set again here.
bool BTOccupyNodeNode::LoadState(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t guid = in.U32();
  if (in.ok) nodeGuid = guid;
  return in.ok;
}

void BTOccupyNodeNode::SaveState(ChunkWriter* w) { ChunkWriter_WriteU32(w, nodeGuid); }

// ---- 813 stopwatch ------------------------------------------------------------------------------

bool BTStopwatchNode::Start() {
  BeginStart();
  BTDefNode* d = GetDefinition();
  if (!d->IsA(813)) return false;
  const BTStopwatchDef* def = static_cast<const BTStopwatchDef*>(d);
  // The node keeps only the key; the measured time lives in the tree variable. A zero scope or
  // name is refused as no variable.
  variable = BTVarKey{def->scopeId, def->nameHash};
  if (variable.scope == 0 || variable.name == 0) return false;
  float now = 0.0f;
  // Either branch proves the variable usable before the child starts: a reset must be able to
  // write 0, and without one the variable must already read as a float. The value read is not
  // used.
  if (def->resetOnStart ? !BTDecorator_WriteFloat(this, variable, 0.0f) : !BTDecorator_ReadFloat(this, variable, &now))
    return false;
  return BTDecorator_PassStart(this);
}

void BTStopwatchNode::Tick(float dt) {
  // The tick counts before the child is looked at.
  float now = 0.0f;
  if (BTDecorator_ReadFloat(this, variable, &now) && BTDecorator_WriteFloat(this, variable, now + dt))
    BTDecorator_PassTick(this);
  else Finish(true);
}

void BTStopwatchNode::Stop() {
  BTDefNode* d = GetDefinition();
  if (d->IsA(813) && static_cast<BTStopwatchDef*>(d)->resetOnStop) BTDecorator_WriteFloat(this, variable, 0.0f);
  flags &= ~kBTNodeActive;
}

// Version 0 has a third word, which is read and dropped to keep the stream in step.
bool BTStopwatchNode::LoadState(ChunkReader* reader, uint32_t version) {
  RecordReader in{reader};
  const uint32_t scope = in.U32(), name = in.U32();
  if (version == 0) in.U32();
  if (!in.ok) return false;
  variable = BTVarKey{scope, name};
  return true;
}

void BTStopwatchNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, variable.scope);
  ChunkWriter_WriteU32(w, variable.name);
}

// ---- 809, 810, 816 phases -----------------------------------------------------------------------

bool BTPhaseNode::Start() {
  BeginStart();
  const bool counts = type != 809;  // the events never fail
  // When an assignment or script fails in the start phase, the child is never started. A failed
  // event phase would be ignored.
  if (!RunPhase(kBTPhaseStart) && counts) {
    flags |= kBTNodeFailed;
    return false;
  }
  BTNode* c = firstChild;
  if (!c) {
    Finish(false);
    return true;
  }
  if (!c->Start()) {
    Finish(true);
    return false;
  }
  if (!BTChild_IsDone(c)) return true;
  // A child that finishes inside Start gets its result phase here, because Tick returns early once
  // the node is done.
  if (BTChild_IsFailed(c)) {
    const bool ok = RunPhase(kBTPhaseFailure);
    flags |= kBTNodeFailed;
    if (!ok && counts) return false;
  } else if (!RunPhase(kBTPhaseSuccess) && counts) {
    flags |= kBTNodeFailed;
    return false;
  }
  Finish(false);
  return true;
}

void BTPhaseNode::Tick(float) {
  // Keeps the success or failure phase to a single run per start.
  if (BTChild_IsDone(this)) return;
  BTNode* c = firstChild;
  if (!c) {
    Finish(type != 809);
    return;
  }
  if (!BTChild_IsDone(c)) return;
  // A failed child fails the node whatever its phase returns; after a success, only a failing
  // assignment or script phase does so.
  if (BTChild_IsFailed(c)) {
    RunPhase(kBTPhaseFailure);
    flags |= kBTNodeFailed;
  } else if (!RunPhase(kBTPhaseSuccess) && type != 809) {
    flags |= kBTNodeFailed;
  }
  Finish(false);
}

void BTPhaseNode::Stop() {
  // The stop phase runs on each Stop, also after a success or failure phase has run, and before
  // the active flag is cleared.
  if (!RunPhase(kBTPhaseStop) && type != 809) flags |= kBTNodeFailed;
  flags &= ~kBTNodeActive;
}

void BTPhaseEventsNode::Bind(BTDefNode* d) {
  BTNode_BindDefinition(this, d);
  if (!d || !d->IsA(809)) return;
  const BTPhaseEventsDef* def = static_cast<const BTPhaseEventsDef*>(d);
  // Copied into the node because LoadState may replace the keys and tags with saved ones.
  for (uint32_t i = 0; i < kBTPhaseCount; ++i) {
    tags[i] = def->entries[i].tag;
    eventKeys[i] = def->entries[i].eventKey;
  }
}

bool BTPhaseEventsNode::RunPhase(uint32_t phase) {
  const uint32_t key = eventKeys[phase];
  if (key == 0) return true;
  // Message 130 {event key} runs the owner's scripts linked to the key.
  NetMessage* m = NetMessage_Alloc(130, 4, 0, &key);
  // A message that cannot be allocated is dropped and the phase still counts as done; this
  // RunPhase returns true on every path.
  if (!m) return true;
  const uint32_t guid = BTDecorator_OwnerGuid(instance);
  m->destination = guid;
  m->target = guid;
  NetMessage_Route(m, true, true);
  return true;
}

bool BTPhaseEventsNode::LoadState(ChunkReader* reader, uint32_t) {
  RecordReader in{reader};
  const uint32_t n = in.U32();
  // An entry takes at least 10 bytes: key 4, tag 2 and a string of 4 or more. The product is
  // formed in 64 bits because a count of 429496730 would wrap to 4 in 32 bits and pass the test.
  if (!in.ok || uint64_t(n) * 10 > ChunkReader_BytesAvailable(reader)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t key = in.U32();
    const uint16_t tag = in.U16();
    String dropped;
    const bool ok = in.ok && BTDecorator_ReadString(reader, &dropped);
    String_Free(&dropped);
    if (!ok) return false;
    // Entries past the fourth are read but not kept, so the stream ends up behind the whole list.
    // Entries are stored one by one, so a failure midway leaves the earlier ones replaced.
    if (i < kBTPhaseCount) {
      eventKeys[i] = key;
      tags[i] = tag;
    }
  }
  return true;
}

void BTPhaseEventsNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kBTPhaseCount);
  for (uint32_t i = 0; i < kBTPhaseCount; ++i) {
    ChunkWriter_WriteU32(w, eventKeys[i]);
    ChunkWriter_WriteU16(w, tags[i]);
    // Stands in the place where LoadState reads a string and drops it.
    ChunkWriter_WriteU32(w, 0x00FFFF00u);
  }
}

bool BTPhaseAssignNode::RunPhase(uint32_t phase) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(810)) return false;
  const BTPhaseAssignDef* def = static_cast<const BTPhaseAssignDef*>(d);
  VariantPtr v{nullptr};
  // A trial evaluation only: its value is released unused, and the variant then carries the value
  // to assign.
  const bool resolved = BTParam_Evaluate(&def->target[phase], this, &v, nullptr);
  VariantPtr_Release(&v);
  if (!resolved) return true;  // nothing to write to: the phase has nothing to do
  bool ok = BTParam_Evaluate(&def->value[phase], this, &v, nullptr);
  // Tried only when the value could be evaluated; a failure in either step makes the phase fail.
  if (ok) ok = BTParam_Assign(&def->target[phase], this, &v);
  VariantPtr_Release(&v);
  return ok;
}

bool BTPhaseAssignNode::LoadState(ChunkReader* reader, uint32_t version) {
  // Version 1 has no body. Older ones list parameters that are read and thrown away, since
  // RunPhase takes its parameters from the definition; the reading only moves the stream past
  // them.
  if (version == 1) return true;
  RecordReader in{reader};
  const uint32_t n = in.U32();
  if (!in.ok || uint64_t(n) * 12 > ChunkReader_BytesAvailable(reader)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    in.Skip(8);
    if (!in.ok) return false;
    BTParam p;
    BTParam_Init(&p);
    const bool ok = BTParam_Load(&p, reader);
    BTParam_Destruct(&p);
    if (!ok) return false;
  }
  return true;
}

bool BTPhaseScriptNode::RunPhase(uint32_t phase) {
  BTDefNode* d = GetDefinition();
  if (!d->IsA(816)) return false;
  const BTPhaseScript& entry = static_cast<BTPhaseScriptDef*>(d)->entries[phase];
  // A disabled phase succeeds without doing anything, whereas an enabled one with no script fails.
  if (!entry.enabled) return true;
  if (!entry.script.root) return false;
  // The resolver, its holder and the context are locals that point at one another, so they are
  // valid only during this evaluation.
  ValueSetScopeResolver resolver(this);
  const ValueSetResolverPtr holder{&resolver};
  const ExprContext context{BTDecorator_OwnerGuid(instance), &holder};
  VariantPtr v{nullptr};
  // Only whether the evaluation worked counts. The value is dropped, so a script that yields false
  // does not fail the phase.
  const bool ok = entry.script.root->Evaluate(&v, &context);
  VariantPtr_Release(&v);
  return ok;
}

bool BTPhaseScriptNode::LoadState(ChunkReader* reader, uint32_t version) {
  // As with the assignments, version 1 has no body and older trees are read only to get past them;
  // each is cleared even when its reading failed.
  if (version == 1) return true;
  RecordReader in{reader};
  const uint32_t n = in.U32();
  if (!in.ok || uint64_t(n) * 10 > ChunkReader_BytesAvailable(reader)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    in.U8();
    if (!in.ok) return false;
    NodeTree dropped{nullptr};
    const bool ok = NodeTree_Read(&dropped, reader);
    NodeTree_Clear(&dropped);
    if (!ok) return false;
  }
  return true;
}

// ---- 807 comment list ---------------------------------------------------------------------------

BTCommentListNode::~BTCommentListNode() {
  for (String& s : lines) String_Free(&s);
}

void BTCommentListNode::Bind(BTDefNode* d) {
  BTNode_BindDefinition(this, d);
  // Only a comment-list definition carries lines.
  if (!d || !d->IsA(807)) return;
  BTCommentListDef* def = static_cast<BTCommentListDef*>(d);
  for (uint32_t i = 0; i < 4; ++i)
    if (def->lines[i].data != lines[i].data) String_Assign(&lines[i], String_Text(&def->lines[i]));
}

bool BTCommentListNode::Start() { return BTDecorator_ResultStart(this); }
void BTCommentListNode::Tick(float) { BTDecorator_ResultTick(this); }

bool BTCommentListNode::LoadState(ChunkReader* reader, uint32_t version) {
  // Version 0 has a single string without a count, which goes into the first line; the other three
  // keep their text.
  if (version == 0) return BTDecorator_ReadString(reader, &lines[0]);
  RecordReader in{reader};
  const uint32_t n = in.U32();
  if (!in.ok || uint64_t(n) * 4 > ChunkReader_BytesAvailable(reader)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    String dropped;
    // Strings past the fourth are read into a temporary that is freed on each pass. The count was
    // checked at four bytes a string, the least that BTDecorator_ReadString accepts.
    const bool ok = BTDecorator_ReadString(reader, i < 4 ? &lines[i] : &dropped);
    String_Free(&dropped);
    if (!ok) return false;
  }
  return true;
}

void BTCommentListNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 4);
  for (String& s : lines) ChunkWriter_WriteString(w, &s);
}

// ---- the queries from below ---------------------------------------------------------------------

BTWaypointQueryScopeDef* BTDecorators_FindEnclosingQuerySettings(BTNode* node) {
  uint32_t depth = 0;
  // Starts at the parent, so a node never finds itself; the depth limit ends the walk even if the
  // parent links do not.
  for (BTNode* p = node ? node->parent : nullptr; p && depth <= kBTMaxTreeDepth; p = p->parent, ++depth) {
    if (!p->IsA(811)) continue;
    BTDefNode* d = p->GetDefinition();
    // The nearest 811 settles the search: if its definition is of another type the answer is null,
    // and scopes further up are not tried.
    return d->IsA(811) ? static_cast<BTWaypointQueryScopeDef*>(d) : nullptr;
  }
  return nullptr;
}

float BTDecorators_GetEnclosingFactor(BTNode* node) {
  uint32_t depth = 0;
  for (BTNode* p = node ? node->parent : nullptr; p && depth <= kBTMaxTreeDepth; p = p->parent, ++depth) {
    // The nearest 812 wins, and its own fallback of 0.5 applies when its pace cannot be evaluated.
    // The 0 below means that no 812 encloses the node.
    if (p->IsA(812)) return p->GetFactor();
  }
  return 0.0f;
}

// ---- registration -------------------------------------------------------------------------------

void BTDecoratorNodes_Register() {
  // The size and the constructor in a line must name the same class, since the node is built in
  // place in memory of that size. 803 and 804, 811 and 812, and 814 and 815 share a class and
  // branch on the type passed in.
  BTNodeFactory_Register(801, sizeof(BTTimeLimitNode), &BTDecoratorConstruct<BTTimeLimitNode>);
  BTNodeFactory_Register(802, sizeof(BTRepeatNode), &BTDecoratorConstruct<BTRepeatNode>);
  BTNodeFactory_Register(803, sizeof(BTForceNode), &BTDecoratorConstruct<BTForceNode>);
  BTNodeFactory_Register(804, sizeof(BTForceNode), &BTDecoratorConstruct<BTForceNode>);
  BTNodeFactory_Register(805, sizeof(BTVariableScopeNode), &BTDecoratorConstruct<BTVariableScopeNode>);
  BTNodeFactory_Register(806, sizeof(BTOccupyNodeNode), &BTDecoratorConstruct<BTOccupyNodeNode>);
  BTNodeFactory_Register(807, sizeof(BTCommentListNode), &BTDecoratorConstruct<BTCommentListNode>);
  BTNodeFactory_Register(808, sizeof(BTCooldownNode), &BTDecoratorConstruct<BTCooldownNode>);
  BTNodeFactory_Register(809, sizeof(BTPhaseEventsNode), &BTDecoratorConstruct<BTPhaseEventsNode>);
  BTNodeFactory_Register(810, sizeof(BTPhaseAssignNode), &BTDecoratorConstruct<BTPhaseAssignNode>);
  BTNodeFactory_Register(811, sizeof(BTPassThroughNode), &BTDecoratorConstruct<BTPassThroughNode>);
  BTNodeFactory_Register(812, sizeof(BTPassThroughNode), &BTDecoratorConstruct<BTPassThroughNode>);
  BTNodeFactory_Register(813, sizeof(BTStopwatchNode), &BTDecoratorConstruct<BTStopwatchNode>);
  BTNodeFactory_Register(814, sizeof(BTAnnotationNode), &BTDecoratorConstruct<BTAnnotationNode>);
  BTNodeFactory_Register(815, sizeof(BTAnnotationNode), &BTDecoratorConstruct<BTAnnotationNode>);
  BTNodeFactory_Register(816, sizeof(BTPhaseScriptNode), &BTDecoratorConstruct<BTPhaseScriptNode>);
}
