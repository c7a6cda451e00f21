// The condition base with its interval cache and saved state, the plain
// conditions and the has-threat console switch.
#include "ai/behaviour/nodes/bt_condition.h"

#include <initializer_list>
#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"

namespace {

// Answers conditions on demand and remembers each answer until an interval has passed. Start, Tick
// and a parent's Test all go through Evaluate, which calls the virtual Test only once the cached
// answer is old enough. Because combining nodes ask their child conditions this way, a condition
// under a condition does not settle its own flags in Start or Tick. Bind copies the monitor
// setting from the definition to the node, while the interval is read from the definition at each
// Evaluate. The flag below is one value shared by every has-threat node, set by the console
// command or BTHasThreat_Set.
bool g_hasThreat = false;

// Must list the same codes as BTConditions_Register, since BTConditionDef::IsA admits a
// definition's own type code only when it is found here.
bool BTIsPlainCondition(uint32_t code) {
  return code == 901 || code == 908 || code == 909 || code == 915 || code == 916 || code == 917;
}

// The newest type version of a plain condition's type block.
uint32_t BTPlainTypeVersion(uint32_t code) { return (code == 908 || code == 909 || code == 915) ? 1 : 0; }

bool BTParentIsCondition(const BTNode* node) { return node->parent && node->parent->IsA(900); }

// True when no child condition answers false. Having no children gives false, while children that
// are not conditions are passed over. The walk stops at the first false answer, so later children
// keep their older cached results.
class BTAllNode final : public BTConditionNode {
 public:
  using BTConditionNode::BTConditionNode;
  bool Start() override { return BTConditionNode_StartWithChildren(this); }
  bool Test(uint32_t reason) override {
    if (!firstChild) return false;
    for (BTNode* c = firstChild; c; c = c->nextSibling)
      if (c->IsA(900) && !static_cast<BTConditionNode*>(c)->Evaluate(reason)) return false;
    return true;
  }
};

// True at the first child condition that holds; with no children, or none that are conditions, the
// answer is false.
class BTAnyNode final : public BTConditionNode {
 public:
  using BTConditionNode::BTConditionNode;
  bool Start() override { return BTConditionNode_StartWithChildren(this); }
  bool Test(uint32_t reason) override {
    for (BTNode* c = firstChild; c; c = c->nextSibling)
      if (c->IsA(900) && static_cast<BTConditionNode*>(c)->Evaluate(reason)) return true;
    return false;
  }
};

// Looks at the first child only. A missing child or one that is not a condition gives false rather
// than the inverse of nothing.
class BTNotNode final : public BTConditionNode {
 public:
  using BTConditionNode::BTConditionNode;
  bool Start() override { return BTConditionNode_StartWithChildren(this); }
  bool Test(uint32_t reason) override {
    return firstChild && firstChild->IsA(900) && !static_cast<BTConditionNode*>(firstChild)->Evaluate(reason);
  }
};

class BTTrueNode final : public BTConditionNode {
 public:
  using BTConditionNode::BTConditionNode;
  bool Test(uint32_t) override { return true; }
};

class BTFalseNode final : public BTConditionNode {
 public:
  using BTConditionNode::BTConditionNode;
  bool Test(uint32_t) override { return false; }
};

class BTHasThreatNode final : public BTConditionNode {
 public:
  BTHasThreatNode(BTInstance* instance, uint32_t type) : BTConditionNode(instance, type) {
    // Runs for each node built, so the command exists as soon as one such node does; later calls
    // find it and return.
    BTHasThreat_RegisterCommand();
  }
  bool Test(uint32_t) override { return g_hasThreat; }
};

// Builds the node in memory the caller supplies, so the size registered beside this function must
// be that of the same T.
template <class T>
BTNode* BTConditionConstruct(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) T(instance, type);
}

BTDefNode* BTConditionDefMake(uint32_t typeCode, uint32_t runtimeType) {
  return new (std::nothrow) BTConditionDef(typeCode, runtimeType);
}

}  // namespace

void BTHasThreat_RegisterCommand() {
  if (Console_FindCommand(u"AI.Actor.SetHasThreat")) return;
  ConsoleCommand* command = ConsoleCommand_InitBoolArg(new (std::nothrow) ConsoleCommand, u"AI.Actor.SetHasThreat",
                                                       &BTHasThreat_OnCommand);
  if (!command) return;
  int32_t* owner = Console_RegisterCommand(u"AI.Actor.SetHasThreat", command);
  // A refused registration hands the object back.
  if (Console_IsRejected(owner)) delete command;
  else *owner = 1;
}

// ---- definitions ----------------------------------------------------------------

BTConditionDef::BTConditionDef(uint32_t typeCode, uint32_t runtimeType) : BTDefNode(typeCode, runtimeType) {
  // With -1 any elapsed time from zero up exceeds the interval, so each Evaluate runs the test
  // again.
  BTParam_InitConstFloat(&interval, -1.0f);
}

BTConditionDef::~BTConditionDef() { BTParam_Destruct(&interval); }

bool BTConditionDef::IsA(uint32_t code) const {
  return code == 900 || code == 99 || code == 1 || (code == typeCode && BTIsPlainCondition(code));
}

bool BTConditionDef::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // A newer version is accepted without reading further, leaving the constructor's settings in
  // place.
  if (version > BTPlainTypeVersion(typeCode)) return true;
  if (!BTConditionDef_LoadBlock(this, reader)) return false;
  // For 908, 909 and 915 a version 0 record does not keep its stored interval. This has to follow
  // the block load, which would otherwise overwrite the -1.
  if (version == 0 && BTPlainTypeVersion(typeCode) == 1) BTParam_InitConstFloat(&interval, -1.0f);
  return true;
}

void BTConditionDef::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, BTPlainTypeVersion(typeCode));
  BTConditionDef_SaveBlock(this, w);
}

bool BTConditionDef_LoadBlock(BTConditionDef* def, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 2) return true;
  if (!BTCommonDef_Load(def, reader)) return false;
  const bool monitor = in.U8() != 0;
  if (version >= 1) {
    // Read into a local first, so a failed read leaves the definition's monitor and interval as
    // they were. The local is destructed on both paths.
    BTParam read;
    BTParam_Init(&read);
    const bool ok = in.ok && BTParam_Load(&read, reader);
    if (ok) {
      // Version 1 records with monitor off, or with a constant interval of 0, are turned into -1;
      // version 2 keeps what was stored.
      if (version == 1 && (!monitor || BTParam_IsConstFloat(&read, 0.0f))) BTParam_InitConstFloat(&read, -1.0f);
      def->monitor = monitor ? 1 : 0;
      BTParam_Copy(&def->interval, &read);
    }
    BTParam_Destruct(&read);
    return ok;
  }
  const float value = in.F32();
  if (!in.ok) return false;
  def->monitor = monitor ? 1 : 0;
  // Version 0 holds a plain float: with monitor on, 0.5 stays 0.5 and 0 becomes -1; with monitor
  // off, either becomes -1.
  BTParam_InitConstFloat(&def->interval, (!monitor || value == 0.0f) ? -1.0f : value);
  return true;
}

void BTConditionDef_SaveBlock(const BTConditionDef* def, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  BTCommonDef_Save(def, w);
  ChunkWriter_WriteU8(w, def->monitor);
  BTParam_Save(&def->interval, w);
}

// ---- runtime base -----------------------------------------------------------------

void BTConditionNode::Bind(BTDefNode* d) {
  BTNode_BindDefinition(this, d);
  if (d && d->IsA(900)) monitor = static_cast<BTConditionDef*>(d)->monitor;
}

// Gives -1 when there is no condition definition, the parameter fails to evaluate or its value is
// not a float. The payload is copied out before the variant is released.
float BTConditionNode_GetInterval(BTConditionNode* node) {
  BTDefNode* d = node->GetDefinition();
  if (!d || !d->IsA(900)) return -1.0f;
  VariantPtr v{nullptr};
  float limit = -1.0f;
  if (BTParam_Evaluate(&static_cast<BTConditionDef*>(d)->interval, node, &v, nullptr))
    if (const VariantFloat* f = Variant_Cast<VariantFloat>(v.value)) limit = f->payload;
  VariantPtr_Release(&v);
  return limit;
}

bool BTConditionNode::Evaluate(uint32_t reason) {
  const float now = GameClock_Time();
  const float elapsed = now - lastEvalTime;
  // The comparison is strict. With interval 0.5 and a last test at 10.0, a call at 10.5 returns
  // the cached answer and one at 10.75 tests again. With interval 0, a second call at the same
  // clock time reuses the first answer.
  if (!(elapsed > BTConditionNode_GetInterval(this))) return lastResult != 0;
  const bool result = Test(reason);
  lastEvalTime = now;
  lastResult = result ? 1 : 0;
  return result;
}

bool BTConditionNode::Start() {
  flags = (flags & ~(kBTNodeSuspended | kBTNodeDone | kBTNodeFailed)) | kBTNodeActive;
  // A condition under a condition answers only through its parent's test.
  if (BTParentIsCondition(this)) return true;
  const bool result = Evaluate(1);
  if (!result) flags |= kBTNodeFailed;
  // Only a monitored condition that holds stays active without Done, so that later ticks can watch
  // it. A failing one gets Done and Failed together, and Start still returns true.
  if (!(monitor && result)) flags |= kBTNodeDone;
  if ((flags & kBTNodeDone) && (flags & kBTNodeTickOnDone) && instance) BTInstance_RequestTick(instance);
  return true;
}

bool BTConditionNode_StartWithChildren(BTConditionNode* node) {
  // The qualified call bypasses virtual dispatch; the derived Start calls this function, so a
  // virtual call would recurse without end. It also runs the node's own test before its children
  // are started.
  node->BTConditionNode::Start();
  for (BTNode* c = node->firstChild; c; c = c->nextSibling) {
    if (!c->Start()) return false;
    // Checked before Done, because a failed child can carry both flags and would otherwise be
    // handled as merely done.
    if (c->flags & kBTNodeFailed) {
      node->flags |= kBTNodeFailed;
      return false;
    }
    if (c->flags & kBTNodeDone) {
      node->Finish(false);
      return true;
    }
  }
  return true;
}

void BTConditionNode::Tick(float) {
  if (BTParentIsCondition(this)) return;
  // Both flags follow the latest answer, so a condition that holds again loses Done and Failed.
  if (Evaluate(2)) flags &= ~(kBTNodeDone | kBTNodeFailed);
  else flags |= kBTNodeDone | kBTNodeFailed;
  if ((flags & kBTNodeDone) && (flags & kBTNodeTickOnDone) && instance) BTInstance_RequestTick(instance);
}

void BTConditionNode::PostLoad() {
  const float now = GameClock_Time();
  // A saved time may lie ahead of the current clock. With 120 saved and the clock at 5, elapsed
  // would be -115, below even the -1 interval, and the old answer would stick. Moving the time to
  // 5 makes elapsed 0. The negated test also catches NaN.
  if (!(lastEvalTime <= now)) lastEvalTime = now;
}

bool BTConditionNode::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  // Two version words are stored: this one for the class, then another inside the state block. Any
  // class version but 0 succeeds with the state left unread.
  return version != 0 || BTConditionNode_LoadState(this, reader);
}

void BTConditionNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  BTConditionNode_SaveState(this, w);
}

bool BTConditionNode_LoadState(BTConditionNode* node, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 2) return true;
  if (!BTNode_LoadBound(node, reader)) return false;
  const uint8_t monitor = in.U8() != 0 ? 1 : 0;
  const uint8_t lastResult = in.U8() != 0 ? 1 : 0;
  // Versions 0 and 1 carry an extra field here, a 32-bit word or a parameter. It is read and
  // discarded so that the time after it is read from the right position.
  if (version == 1) {
    BTParam dropped;
    BTParam_Init(&dropped);
    const bool ok = in.ok && BTParam_Load(&dropped, reader);
    BTParam_Destruct(&dropped);
    if (!ok) return false;
  } else if (version == 0) {
    in.U32();
  }
  const float lastEvalTime = in.F32();
  if (!in.ok) return false;
  // Assigned only after the last read succeeds, so a truncated record does not leave a new answer
  // paired with an old time. The loaded monitor replaces the one copied by Bind.
  node->monitor = monitor;
  node->lastResult = lastResult;
  node->lastEvalTime = lastEvalTime;
  return true;
}

// Field order must match the version 2 path of BTConditionNode_LoadState.
void BTConditionNode_SaveState(BTConditionNode* node, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  BTNode_SaveBound(node, w);
  ChunkWriter_WriteU8(w, node->monitor);
  ChunkWriter_WriteU8(w, node->lastResult);
  ChunkWriter_WriteF32(w, node->lastEvalTime);
}

// ---- has-threat --------------------------------------------------------------------

bool BTHasThreat_Get() { return g_hasThreat; }
void BTHasThreat_Set(bool on) { g_hasThreat = on; }

bool BTHasThreat_OnCommand(bool value, bool noArgument, bool helpRequested) {
  if (helpRequested) {
    Console_Print(u"AI.Actor.SetHasThreat");
    return true;
  }
  // Without an argument the command just reports the current state; a help request returns earlier
  // and changes nothing.
  if (!noArgument) g_hasThreat = value;
  Console_Printf(u"Has Threat: %s", g_hasThreat ? u"On" : u"Off");
  return true;
}

// ---- registration ------------------------------------------------------------------

void BTConditions_Register() {
  // All six codes share one definition class and differ by type code alone; the node classes below
  // supply the separate tests.
  for (uint32_t code : {901u, 908u, 909u, 915u, 916u, 917u}) BTDefFactory_Register(code, &BTConditionDefMake);
  BTNodeFactory_Register(901, sizeof(BTHasThreatNode), &BTConditionConstruct<BTHasThreatNode>);
  BTNodeFactory_Register(908, sizeof(BTAllNode), &BTConditionConstruct<BTAllNode>);
  BTNodeFactory_Register(909, sizeof(BTAnyNode), &BTConditionConstruct<BTAnyNode>);
  BTNodeFactory_Register(915, sizeof(BTNotNode), &BTConditionConstruct<BTNotNode>);
  BTNodeFactory_Register(916, sizeof(BTTrueNode), &BTConditionConstruct<BTTrueNode>);
  BTNodeFactory_Register(917, sizeof(BTFalseNode), &BTConditionConstruct<BTFalseNode>);
}
