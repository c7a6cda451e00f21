/*
 * Implements the built-in node classes: what each does when started or updated, and how its data
 * is stored. A node finishes by leaving through LogicNode_Advance; one that does not leave stays
 * active and holds its graph, which keeps updating it. Condition, action and switch nodes share
 * one evaluator that sees the graph's variables and owner. Each LoadData and SaveData pair must
 * keep the same field order and widths, since the stream carries no field names.
 */
#include "entity/messages/logic_nodes.h"

#include <new>

#include "entity/messages/logic_record.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"

namespace {
// The two clocks are separate readings, so a start time may only be compared with a later reading
// chosen by the same flag.
float LogicWaitNow(bool gameClock) { return gameClock ? GameClock_Time() : FrameClock_Get().realTotal; }

void LogicNodeLeaveTo(LogicNode* node, uint32_t target) { LogicNode_Advance(node, int32_t(target)); }

// Leaves along output `index`, or along the first when there is none.
void LogicNodeLeaveByIndex(LogicNode* node, uint32_t index) {
  if (index < node->outputCount) LogicNodeLeaveTo(node, node->outputs[index]);
  else LogicNode_Advance(node, -1);
}

// Writes a tree; an empty tree is written as a tree without a root.
void LogicNodeWriteTree(const NodeTree* tree, ChunkWriter* w) {
  if (!NodeTree_Write(tree, w)) {
    const NodeTree empty{nullptr};
    NodeTree_Write(&empty, w);
  }
}
}  // namespace

// A missing tree, a failed evaluation and a result without a boolean form all count as false. Only
// the node's own graph supplies variables; those of parent graphs are not consulted.
bool LogicNode_EvaluateTrue(LogicNode* node, NodeTree* tree) {
  if (!tree || !tree->root) return false;
  ValueSetListResolver resolver;
  if (node->graph && node->graph->variables) {
    resolver.sets[0] = node->graph->variables;
    resolver.count = 1;
  }
  ValueSetResolverPtr holder{&resolver};
  ExprContext context{node->GetOwnerGuid(), &holder};
  VariantPtr result{};
  const bool evaluated = tree->root->Evaluate(&result, &context);
  const uint8_t* b = Variant_AsBool(&result);
  // Read before the release below, because the pointer may refer to storage inside the result.
  const bool truth = evaluated && b && *b != 0;
  VariantPtr_Release(&result);
  return truth;
}

// ---- start, end, relay ---------------------------------------------------------

void LogicStartNode::Start(const VariantPtr*) { LogicNode_Advance(this, -1); }
void LogicRelayNode::Start(const VariantPtr*) { LogicNode_Advance(this, -1); }

// ---- wait --------------------------------------------------------------------

void LogicWaitNode::Start(const VariantPtr*) {
  // Pausing stops the graph's updates with this node still active; once the graph is unpaused, the
  // node's next Update leaves without consulting the clock.
  if (pauseGraph) {
    if (graph) LogicGraph_Pause(graph);
    return;
  }
  startTime = LogicWaitNow(gameClock);
}

void LogicWaitNode::Update() {
  // With a start time of 10 and a duration of 2.5, the first update at 12.5 or later leaves. A
  // duration of 0 still waits for one Update.
  if (pauseGraph || LogicWaitNow(gameClock) - startTime >= duration) LogicNode_Advance(this, -1);
}

bool LogicWaitNode::LoadData(ChunkReader* r) {
  // Start overwrites this on entry; the stored value matters for a node restored while running,
  // whose Start is not called again.
  startTime = LogicRecord_F32(r);
  duration = LogicRecord_F32(r);
  gameClock = LogicRecord_U8(r) != 0;
  pauseGraph = LogicRecord_U8(r) != 0;
  return LogicRecord_Ok(r);
}

void LogicWaitNode::SaveData(ChunkWriter* w) {
  ChunkWriter_WriteF32(w, startTime);
  ChunkWriter_WriteF32(w, duration);
  ChunkWriter_WriteU8(w, gameClock ? 1 : 0);
  ChunkWriter_WriteU8(w, pauseGraph ? 1 : 0);
}

// ---- random ------------------------------------------------------------------

LogicRandomNode::~LogicRandomNode() { Heap_Free(weights); }

// Picks an index in proportion to its weight. The random number is scaled to a fraction from 0 to
// 1 and multiplied by the sum, and the scan stops where the running total reaches it. With weights
// 1 and 3 and r = 0x80000000, the target is 0.5 * 4 = 2; 1 falls short, 4 does not, so index 1 is
// returned.
uint32_t LogicRandomNode::Pick(uint32_t r) const {
  float sum = 0.0f;
  for (uint32_t i = 0; i < weightCount; ++i) sum += weights[i];
  const float target = float(double(r >> 1) * (1.0 / 2147483648.0)) * sum;
  uint32_t i = 0;
  float running = 0.0f;
  while (i < weightCount) {
    running += weights[i];
    if (!(running < target)) break;
    ++i;
  }
  return i;
}

void LogicRandomNode::Start(const VariantPtr*) {
  if (outputCount == 0) return;  // stays active
  // Weights and outputs are stored separately and may differ in number; a pick without a matching
  // output leaves along the first one.
  LogicNodeLeaveByIndex(this, Pick(Random_Next()));
}

bool LogicRandomNode::LoadData(ChunkReader* r) {
  const uint32_t count = LogicRecord_U32(r);
  if (!LogicRecord_Ok(r) || !LogicRecord_CountFits(r, count, 4, "random weights")) return false;
  float* list = count ? static_cast<float*>(Heap_AllocArray(4, count)) : nullptr;
  if (count && !list) return false;
  for (uint32_t i = 0; i < count; ++i) list[i] = LogicRecord_F32(r);
  // The old weights are freed only once the new array exists, so a refused count or a failed
  // allocation leaves them in place.
  Heap_Free(weights);
  weights = list;
  weightCount = count;
  return LogicRecord_Ok(r);
}

void LogicRandomNode::SaveData(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, weightCount);
  for (uint32_t i = 0; i < weightCount; ++i) ChunkWriter_WriteF32(w, weights[i]);
}

// ---- condition and action ------------------------------------------------------

LogicConditionNode::~LogicConditionNode() { NodeTree_Clear(&expression); }

void LogicConditionNode::Start(const VariantPtr*) {
  const bool truth = LogicNode_EvaluateTrue(this, &expression);
  // Output 0 is the expected outcome and output 1 the other. A failed evaluation counts as false,
  // so it takes output 0 when false is expected. With just one output, both outcomes leave along
  // it.
  LogicNodeLeaveByIndex(this, truth == expectTrue ? 0 : 1);
}

bool LogicConditionNode::LoadData(ChunkReader* r) {
  expectTrue = LogicRecord_U8(r) != 0;
  NodeTree_Clear(&expression);
  return LogicRecord_Ok(r) && NodeTree_Read(&expression, r);
}

void LogicConditionNode::SaveData(ChunkWriter* w) {
  ChunkWriter_WriteU8(w, expectTrue ? 1 : 0);
  LogicNodeWriteTree(&expression, w);
}

LogicActionNode::~LogicActionNode() { NodeTree_Clear(&expression); }

void LogicActionNode::Start(const VariantPtr*) {
  // The truth value is dropped; the expression is evaluated for its effects, and the node leaves
  // even if evaluation fails.
  LogicNode_EvaluateTrue(this, &expression);
  LogicNode_Advance(this, -1);
}

bool LogicActionNode::LoadData(ChunkReader* r) {
  NodeTree_Clear(&expression);
  return NodeTree_Read(&expression, r);
}

void LogicActionNode::SaveData(ChunkWriter* w) { LogicNodeWriteTree(&expression, w); }

// ---- switch ------------------------------------------------------------------

LogicSwitchNode::~LogicSwitchNode() { SetCaseCount(0); }

// Releases the existing trees before the array, as freeing the array does not clear them. A count
// of 0 only releases, which is what the destructor relies on.
bool LogicSwitchNode::SetCaseCount(uint32_t count) {
  for (uint32_t i = 0; i < caseCount; ++i) NodeTree_Clear(&cases[i].expression);
  Heap_Free(cases);
  cases = nullptr;
  caseCount = 0;
  if (count == 0) return true;
  cases = static_cast<LogicSwitchCase*>(Heap_AllocArray(sizeof(LogicSwitchCase), count));
  if (!cases) return false;
  // Every case gets an empty tree straight away, so clearing works even if loading stops partway.
  for (uint32_t i = 0; i < count; ++i) cases[i] = LogicSwitchCase{{nullptr}, 0xFFFFFFFFu};
  caseCount = count;
  return true;
}

// Tests the cases in order and leaves along the first true one. On start with a default, the last
// usable case is not tested but serves as the fallback: of 3 cases with 3 outputs, cases 0 and 1
// are tested and case 2's target is the default. Without a default the node stays active and
// Update tests all usable cases again.
bool LogicSwitchNode::Choose(bool fromStart) {
  const uint32_t limit = caseCount < outputCount ? caseCount : outputCount;
  const uint32_t tested = (fromStart && hasDefault && limit > 0) ? limit - 1 : limit;
  for (uint32_t i = 0; i < tested; ++i) {
    if (LogicNode_EvaluateTrue(this, &cases[i].expression)) {
      // An unset target of 0xFFFFFFFF turns into -1, which LogicNode_Advance takes as the first
      // output.
      LogicNodeLeaveTo(this, cases[i].target);
      return true;
    }
  }
  if (fromStart && hasDefault && limit > 0) {
    const uint32_t target = cases[limit - 1].target;
    if (target == 0xFFFFFFFFu) LogicNode_Advance(this, -1);
    else LogicNodeLeaveTo(this, target);
    return true;
  }
  return false;
}

void LogicSwitchNode::Start(const VariantPtr*) { Choose(true); }
void LogicSwitchNode::Update() { Choose(false); }

bool LogicSwitchNode::LoadData(ChunkReader* r) {
  const uint32_t count = LogicRecord_U32(r);
  // A case is at least an empty tree (three words) and its target.
  if (!LogicRecord_Ok(r) || !LogicRecord_CountFits(r, count, 13, "switch cases")) return false;
  if (!SetCaseCount(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!NodeTree_Read(&cases[i].expression, r)) return false;
    cases[i].target = LogicRecord_U32(r);
    if (!LogicRecord_Ok(r)) return false;
  }
  hasDefault = LogicRecord_U8(r) != 0;
  return LogicRecord_Ok(r);
}

void LogicSwitchNode::SaveData(ChunkWriter* w) {
  // The number of outputs decides how many cases are stored: with 3 outputs and 1 case, two blank
  // cases are added, while cases beyond the outputs are not written.
  ChunkWriter_WriteU32(w, outputCount);
  for (uint32_t i = 0; i < outputCount; ++i) {
    if (i < caseCount) {
      LogicNodeWriteTree(&cases[i].expression, w);
      ChunkWriter_WriteU32(w, cases[i].target);
    } else {
      const NodeTree empty{nullptr};
      NodeTree_Write(&empty, w);
      ChunkWriter_WriteU32(w, 0xFFFFFFFFu);
    }
  }
  ChunkWriter_WriteU8(w, hasDefault ? 1 : 0);
}

// ---- message script ------------------------------------------------------------

void LogicMessageScriptNode::Start(const VariantPtr*) {
  // The index 0xFFFF means no script. With that, or with no hook installed, the node simply passes
  // on.
  if (scriptIndex != 0xFFFF) {
    if (LogicScriptRunHook run = LogicGraph_ScriptRunHook()) run(scriptIndex, GetOwnerGuid());
  }
  LogicNode_Advance(this, -1);
}

bool LogicMessageScriptNode::LoadData(ChunkReader* r) {
  scriptIndex = LogicRecord_U16(r);
  return LogicRecord_Ok(r);
}

void LogicMessageScriptNode::SaveData(ChunkWriter* w) { ChunkWriter_WriteU16(w, scriptIndex); }

// ---- nested graph --------------------------------------------------------------

LogicNestedGraphNode::~LogicNestedGraphNode() { delete child; }

LogicGraph* LogicNestedGraphNode::CreateChildGraph() { return LogicGraph_Construct(); }

void LogicNestedGraphNode::Start(const VariantPtr*) {
  // Starting the child also gives it its first update within this call.
  if (child) LogicGraph_Start(child);
}

void LogicNestedGraphNode::Update() {
  if (child) LogicGraph_Update(child, nullptr);
  LogicNode* end = child ? child->FindNode(kLogicNodeEndId) : nullptr;
  // The child is done once its end node has been entered. A missing child or end node also lets
  // this node leave, as the outer graph would otherwise be held here.
  if (!end || end->state != kLogicNodeIdle) LogicNode_Advance(this, -1);
}

void LogicNestedGraphNode::OnExit() {
  // Matters when the outer graph cuts this node short; after a normal finish the child's end node
  // is already active and the jump does nothing.
  if (child) LogicGraph_JumpToEnd(child);
}

bool LogicNestedGraphNode::HandleMessage(NetMessage* message) { return child && child->HandleMessage(message); }

bool LogicNestedGraphNode::LoadData(ChunkReader* r) {
  delete child;
  child = CreateChildGraph();
  if (!child) return false;
  // Parent and owner must be set before Load: the nesting check and the factory lookup follow the
  // parent, and deeper graphs copy the owner from this one.
  child->parent = graph;
  child->owner = graph ? graph->owner : kEntityGuidNone;
  return child->Load(r);
}

void LogicNestedGraphNode::SaveData(ChunkWriter* w) {
  if (child) {
    child->Save(w);
    return;
  }
  // Written as version, paused, node count, link count and variable flag, matching
  // LogicGraph::Load. Loaded back, it gives a child without an end node, so this node leaves on
  // its first Update.
  ChunkWriter_WriteU32(w, 0);  // an empty graph record
  ChunkWriter_WriteU8(w, 0);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU8(w, 0);
}
