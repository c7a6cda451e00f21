/*
 * Wraps a logic graph in two kinds of trigger entity and gives scripts a handle to the graph's
 * variables. Both entities own their graph and share the same start, resume, pause and end steps;
 * messages are offered to the graph before the base class. The graph pointer can be null after a
 * failed allocation or a load without a graph, so each use tests it. The block also keeps named
 * boolean inputs, reached by message or as properties under the same ids.
 */
#include "entity/engine_classes/logic/flow_graph_block.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/core/entity_core.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/messages/logic_graph.h"
#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/values/named_value_set.h"
#include "network/base/net_message.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_dialogue.h"

// ---- the graph scope and its value ---------------------------------------------

bool GraphScope::Find(uint32_t key, VariantPtr* out) const {
  uint32_t depth = 0;
  // Searches from the inner graph outwards, so a variable hides one of the same key in a parent.
  // The depth limit ends the walk even if the parent links were to form a loop.
  for (const LogicGraph* g = graph; g && depth <= kLogicGraphMaxNesting; g = g->parent, ++depth)
    if (g->variables && NamedValueSet_GetValue(g->variables, key, out)) return true;
  return false;
}

// The copy refers to the same graph; the graph itself is not duplicated.
GraphScope* GraphScope::Clone() const { return new (std::nothrow) GraphScope(graph); }

GraphScopeValue* GraphScopeValue_New(LogicGraph* graph) {
  static_assert(sizeof(GraphScopeValue) <= 16, "the scope value fits the 16-byte pool");
  GraphScope* scope = new (std::nothrow) GraphScope(graph);
  if (!scope) return nullptr;
  // The value lives in a pool block, so it is built in place below. The scope was allocated
  // beforehand and has to be deleted here if the pool gives no block.
  void* block = BlockPool_Alloc(BlockPool_ForSize(16));
  if (!block) {
    delete scope;
    return nullptr;
  }
  return new (block) GraphScopeValue(scope);
}

Variant* GraphScopeValue::Clone() const {
  // Created with no graph and then pointed at the source's graph, so the copy owns a scope object
  // of its own.
  GraphScopeValue* copy = GraphScopeValue_New(nullptr);
  if (!copy) return nullptr;
  copy->scope->graph = scope ? scope->graph : nullptr;
  return copy;
}

bool GraphScopeValue::Equals(const Variant& other) const {
  // Compares the scope objects, not the graphs they refer to: two values with separate scopes over
  // one graph are unequal.
  return other.TypeId() == kTypeId && static_cast<const GraphScopeValue&>(other).scope == scope;
}

void GraphScopeValue::CopyFrom(const Variant& other) {
  if (&other == this || other.TypeId() != kTypeId) return;
  const GraphScope* theirs = static_cast<const GraphScopeValue&>(other).scope;
  // Cloned before the old scope is deleted, so a failed allocation leaves this value as it was.
  GraphScope* copy = theirs ? theirs->Clone() : nullptr;
  if (theirs && !copy) return;
  delete scope;
  scope = copy;
}

bool GraphScope_Answer(LogicGraph* graph, VariantPtr* out) {
  if (!graph || !out) return false;
  // A value that already holds a scope is updated in place. Anything else is released and
  // replaced, and out ends up empty if the new value cannot be made.
  if (auto* held = Variant_Cast<GraphScopeValue>(out->value)) {
    GraphScopeValue fresh(new (std::nothrow) GraphScope(graph));
    if (!fresh.scope) return false;
    held->CopyFrom(fresh);
    return true;
  }
  VariantPtr_Release(out);
  out->value = GraphScopeValue_New(graph);
  return out->value != nullptr;
}

// ---- the steps both owners share ------------------------------------------------

bool GraphOwner_HandleMessage(LogicGraph* graph, NetMessage* m) {
  // The message must not be null, as its type is read here; both callers test it first. True means
  // consumed, false lets the caller pass it to its base class.
  if (!graph) return false;
  if (graph->HandleMessage(m)) return true;
  if (m->type != kMsgPauseFlowgraph) return false;
  // A pause message counts as handled even when the graph is not running and nothing is paused.
  if (LogicGraph_IsRunning(graph)) LogicGraph_Pause(graph);
  return true;
}

void GraphOwner_Trigger(LogicGraph* graph) {
  if (!graph) return;
  // A paused graph resumes where it stood instead of starting anew. Only nodes that are not idle
  // are woken, since idle ones have nothing to continue.
  if (!graph->paused) {
    LogicGraph_Start(graph);
    return;
  }
  graph->paused = false;
  for (LogicNode* n = graph->firstNode; n; n = n->next)
    if (n->state != kLogicNodeIdle) n->Pause(false);
}

void GraphOwner_Untrigger(LogicGraph* graph) {
  // Ends the graph through its own jump to the end; a graph that is not running is left alone.
  if (graph && LogicGraph_IsRunning(graph)) LogicGraph_JumpToEnd(graph);
}

// ---- DialogueGraph ----------------------------------------------------------------

namespace {
// The audio side's dialogue graph, or a plain one while audio makes none.
LogicGraph* DialogueGraphMake(EntityGuid owner) {
  LogicGraph* g = AudioDialogue_Get()->DialogueGraph_Construct();
  if (!g) g = LogicGraph_Construct();
  if (g) LogicGraph_SetOwner(g, owner);
  return g;
}
}  // namespace

ClassObjectTable* DialogueGraph_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 32);
  (void)made;
  return &table;
}

DialogueGraph::DialogueGraph(EntityGuid id) : Trigger(kDialogueGraphClassId, id) {
  // Made here so that the entity has a graph to trigger even if nothing is ever loaded into it.
  graph = DialogueGraphMake(guid);
  ClassObjectTable_Insert(DialogueGraph_Table(), this);
}

DialogueGraph::~DialogueGraph() {
  // Leaves the table before the graph is deleted, so a walk over the table cannot meet an entity
  // whose graph is gone.
  ClassObjectTable_Remove(DialogueGraph_Table(), this);
  delete graph;
}

Entity* DialogueGraph_Create(EntityGuid guid) { return new (std::nothrow) DialogueGraph(guid); }

bool DialogueGraph::HandleMessage(NetMessage* m) {
  if (m && GraphOwner_HandleMessage(graph, m)) return true;
  return Trigger_HandleMessage(this, m);
}

void DialogueGraph::Update() {
  if (graph) LogicGraph_Update(graph, nullptr);
}

void DialogueGraph::OnTrigger() { GraphOwner_Trigger(graph); }
void DialogueGraph::OnUntrigger() { GraphOwner_Untrigger(graph); }
bool DialogueGraph::IsBusy() { return graph && LogicGraph_IsRunning(graph); }

bool DialogueGraph::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kEntityPropContextObject) return GraphScope_Answer(graph, out);
  return Trigger::GetProperty(nameHash, out, argument);
}

void DialogueGraph::Load(ChunkReader* reader) {
  Trigger_Load(this, reader);
  uint32_t version = 1;
  ChunkReader_ReadU32(reader, &version);
  // Other versions keep the graph held.
  if (version != kDialogueGraphVersion) return;
  // The stored graph goes into a new object, so nothing of the former graph mixes with it. After a
  // partial load the new graph is kept with whatever it took in.
  delete graph;
  graph = DialogueGraphMake(guid);
  if (graph && !graph->Load(reader))
    Console_PrintfNarrow("DialogueGraph %u: its graph did not load whole", guid);
  // Set again after loading, so the owner is this entity whatever the load did to it.
  if (graph) LogicGraph_SetOwner(graph, guid);
}

void DialogueGraph::Save(ChunkWriter* writer) {
  Trigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, kDialogueGraphVersion);
  if (graph) {
    graph->Save(writer);
  } else {
    // Without a graph an empty one is stored, so the body reads back.
    LogicGraph empty;
    empty.Reset();
    empty.Save(writer);
  }
}

// ---- FlowGraphBlock ----------------------------------------------------------------

namespace {
void FlowGraphFreeInputs(FlowGraphBlock* b) {
  // Ids and values are parallel arrays of inputCount entries. Pointers and count are cleared
  // together, so the block reads as having no inputs afterwards.
  Heap_Free(b->inputIds);
  Heap_Free(b->inputValues);
  b->inputIds = nullptr;
  b->inputValues = nullptr;
  b->inputCount = 0;
}

int32_t FlowGraphFindInput(const FlowGraphBlock* b, uint32_t id) {
  // Linear search; with duplicate ids the first entry wins. Callers must test for -1 before using
  // the result as an index.
  for (uint32_t i = 0; i < b->inputCount; ++i)
    if (b->inputIds[i] == id) return int32_t(i);
  return -1;
}

LogicGraph* FlowGraphMake(EntityGuid owner) {
  LogicGraph* g = LogicGraph_Construct();
  if (g) LogicGraph_SetOwner(g, owner);
  return g;
}

// The stored inputs: a count, then {id, value byte, a name read and dropped}
// each. False (nothing kept) when the list is cut or does not fit.
bool FlowGraphReadInputs(FlowGraphBlock* b, ChunkReader* r) {
  uint32_t count = 0;
  if (!ChunkReader_ReadChecked(r, &count, 4)) return false;
  // An input takes at least nine bytes: its id, its value and a name word.
  if (uint64_t(count) * 9 > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("FlowGraphBlock %u: %u inputs do not fit the data; none read", b->guid, count);
    return false;
  }
  uint32_t* ids = count ? static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), count)) : nullptr;
  bool* values = count ? static_cast<bool*>(Heap_AllocArray(sizeof(bool), count)) : nullptr;
  // An empty list is valid and has null arrays; otherwise both allocations must have succeeded.
  bool ok = count == 0 || (ids && values);
  char name[2048];
  for (uint32_t i = 0; ok && i < count; ++i) {
    uint8_t value = 0;
    ok = ChunkReader_ReadChecked(r, &ids[i], 4) && ChunkReader_ReadChecked(r, &value, 1);
    values[i] = value != 0;
    // The name is not kept, but it must be read to bring the reader to the next record. Its
    // failure shows in the reader's state, tested below.
    if (ok) ChunkReader_ReadString(r, name, sizeof(name));
    ok = ok && r->state != kChunkFailed;
  }
  if (!ok) {
    Heap_Free(ids);
    Heap_Free(values);
    return false;
  }
  // The old inputs are given up only now, once the whole list has been read; each failure above
  // leaves them in place.
  FlowGraphFreeInputs(b);
  b->inputIds = ids;
  b->inputValues = values;
  b->inputCount = count;
  return true;
}
}  // namespace

FlowGraphBlock::FlowGraphBlock(EntityGuid id) : Trigger(kFlowGraphBlockClassId, id) {
  graph = FlowGraphMake(guid);
}

FlowGraphBlock::~FlowGraphBlock() {
  delete graph;
  FlowGraphFreeInputs(this);
}

Entity* FlowGraphBlock_Create(EntityGuid guid) { return new (std::nothrow) FlowGraphBlock(guid); }

bool FlowGraphBlock::HandleMessage(NetMessage* m) {
  if (m && GraphOwner_HandleMessage(graph, m)) return true;
  if (m && (m->type == kMsgSetInputOn || m->type == kMsgSetInputOff)) {
    // A short payload is logged and still reported as handled, so the base class does not see it.
    if (!m->payload || m->payloadLength < 4) {
      Console_PrintfNarrow("FlowGraphBlock %u: message %u with %u payload bytes dropped", guid, uint32_t(m->type),
                           m->payload ? uint32_t(m->payloadLength) : 0u);
      return true;
    }
    uint32_t id = 0;
    std::memcpy(&id, m->payload, 4);
    // Unknown inputs are passed over.
    const int32_t i = FlowGraphFindInput(this, id);
    // Stores the value and nothing more; the graph is not notified here.
    if (i >= 0) inputValues[i] = m->type == kMsgSetInputOn;
    return true;
  }
  return Trigger_HandleMessage(this, m);
}

void FlowGraphBlock::Update() {
  if (graph) LogicGraph_Update(graph, nullptr);
}

void FlowGraphBlock::OnTrigger() { GraphOwner_Trigger(graph); }
void FlowGraphBlock::OnUntrigger() { GraphOwner_Untrigger(graph); }
bool FlowGraphBlock::IsBusy() { return graph && LogicGraph_IsRunning(graph); }

bool FlowGraphBlock::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  // Tested before the inputs, so an input whose id equals this property hash cannot be read
  // through here.
  if (nameHash == kEntityPropContextObject) return GraphScope_Answer(graph, out);
  const int32_t i = FlowGraphFindInput(this, nameHash);
  if (i >= 0) {
    VariantPtr_SetBool(out, inputValues[i]);
    return true;
  }
  return EntityCore_GetProperty(this, nameHash, out, argument);
}

bool FlowGraphBlock::SetProperty(uint32_t nameHash, const VariantPtr* value) {
  const int32_t i = FlowGraphFindInput(this, nameHash);
  if (i < 0) return EntityCore_SetProperty(this, nameHash, value);
  const uint8_t* b = Variant_AsBool(value);
  // Once the name matches an input, a value that cannot be read as a bool fails the call; the base
  // class is not tried.
  if (!b) return false;
  inputValues[i] = *b != 0;
  return true;
}

void FlowGraphBlock::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // The version stands ahead of the base state, so a newer body leaves the entity wholly as it
  // was.
  if (version > kFlowGraphBlockVersion) return;
  Trigger_Load(this, reader);
  uint8_t hasGraph = 0;
  if (!ChunkReader_ReadChecked(reader, &hasGraph, 1)) return;
  if (!hasGraph) {
    // A block stored without a graph drops the one its constructor made; triggering it then does
    // nothing.
    delete graph;
    graph = nullptr;
  } else {
    if (!graph) graph = FlowGraphMake(guid);
    if (graph && !graph->Load(reader)) {
      Console_PrintfNarrow("FlowGraphBlock %u: its graph did not load whole", guid);
      // After a partial graph the reader's position is unreliable, so the inputs behind it are not
      // read and the former ones stay.
      return;
    }
    if (graph) LogicGraph_SetOwner(graph, guid);
  }
  // Version 0 bodies carry no input list, so the inputs held are kept.
  if (version == 1) FlowGraphReadInputs(this, reader);
}

void FlowGraphBlock::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kFlowGraphBlockVersion);
  Trigger_Save(this, writer);
  ChunkWriter_WriteU8(writer, graph ? 1 : 0);
  if (graph) graph->Save(writer);
  ChunkWriter_WriteU32(writer, inputCount);
  for (uint32_t i = 0; i < inputCount; ++i) {
    ChunkWriter_WriteU32(writer, inputIds[i]);
    ChunkWriter_WriteU8(writer, inputValues[i] ? 1 : 0);
    // The name field is written empty because the reader drops it, but it has to be present to
    // keep the record's layout.
    ChunkWriter_WriteString(writer, nullptr);
  }
}
