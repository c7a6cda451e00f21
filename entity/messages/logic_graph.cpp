/*
 * Builds, runs and serialises logic graphs, each owning a linked list of nodes and one of links.
 * Loading creates nodes by type hash through the root graph's factory and then lets each node read
 * its own record. Running passes activity along by node state: LogicGraph_Update serves one node,
 * and LogicNode_Advance sets that node idle and marks its target start pending. Record reads share
 * a sticky failure state in the reader, so a caller may do several reads and check once. The node
 * id counter and the script hook are process-wide.
 */
#include "entity/messages/logic_graph.h"

#include <new>

#include "app/console.h"
#include "entity/messages/logic_nodes.h"
#include "entity/messages/logic_record.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/values/named_value_set.h"
#include "resources/services/audio_service.h"

namespace {
uint32_t g_logicNodeIdCounter = 0;
LogicScriptRunHook g_logicScriptRunHook = nullptr;

// The fewest bytes one stored node and one stored link take.
constexpr uint64_t kLogicGraphMinNodeBytes = 4 + 4 + 4 + 4 + 4 + 8 + 1 + 1 + 4 + 4;
// This comes to 21 bytes, counting a name as just its length word, so a record claiming 100 links
// is refused unless 2100 bytes are left.
constexpr uint64_t kLogicGraphMinLinkBytes = 4 + 4 + 4 + 8 + 1;

void LogicGraphRaiseCounter(uint32_t id) {
  // Keeps the counter above each loaded id: loading id 7 while the counter is 3 moves it to 8. The
  // addition cannot wrap because ids are checked against kLogicNodeMaxId first.
  if (id + 1 > g_logicNodeIdCounter) g_logicNodeIdCounter = id + 1;
}

bool LogicGraphIdAllowed(uint32_t id, const char* what) {
  if (id <= kLogicNodeMaxId) return true;
  Console_PrintfNarrow("Logic graph: %s id %u out of range; graph refused", what, id);
  return false;
}

// Detaches each list head before deleting, so a destructor that looks at the graph finds no
// half-deleted list. Variables are left alone; callers that replace them do so separately.
void LogicGraphClear(LogicGraph* g) {
  LogicNode* n = g->firstNode;
  g->firstNode = g->lastNode = nullptr;
  while (n) {
    LogicNode* next = n->next;
    delete n;
    n = next;
  }
  LogicLink* l = g->firstLink;
  g->firstLink = nullptr;
  while (l) {
    LogicLink* next = l->next;
    delete l;
    l = next;
  }
}

// A latent node waits here for the next update to call its Start; a non-latent one is left at once
// along its first output, without Start being called.
void LogicGraphEnterPending(LogicNode* node) {
  node->state = kLogicNodeStartPending;
  if (!node->latent) LogicNode_Advance(node, -1);
}

// The graph record operations the "DYMC" reader uses while the audio system
// has not installed its own music service.
class LogicGraphMusicService final : public MusicService {
 public:
  // The music service handles graphs as untyped pointers; the three operations must agree that
  // each one is a LogicGraph.
  void* CreateGraph() override { return LogicGraph_Construct(); }
  bool LoadGraph(void* graph, ChunkReader* r) override { return graph && static_cast<LogicGraph*>(graph)->Load(r); }
  void DestroyGraph(void* graph) override { delete static_cast<LogicGraph*>(graph); }
};
LogicGraphMusicService g_logicGraphMusic;
}  // namespace

// ---- record reads ------------------------------------------------------------

bool LogicRecord_Read(ChunkReader* r, void* dst, uint32_t len) {
  // Marks the reader failed on a short read. The typed readers below return a value either way, so
  // it counts only once LogicRecord_Ok has confirmed the reader.
  if (ChunkReader_ReadChecked(r, dst, len)) return true;
  r->state = kChunkFailed;
  return false;
}
uint32_t LogicRecord_U32(ChunkReader* r) {
  uint32_t v = 0;
  LogicRecord_Read(r, &v, 4);
  return v;
}
uint16_t LogicRecord_U16(ChunkReader* r) {
  uint16_t v = 0;
  LogicRecord_Read(r, &v, 2);
  return v;
}
uint8_t LogicRecord_U8(ChunkReader* r) {
  uint8_t v = 0;
  LogicRecord_Read(r, &v, 1);
  return v;
}
float LogicRecord_F32(ChunkReader* r) {
  float v = 0.0f;
  LogicRecord_Read(r, &v, 4);
  return v;
}
bool LogicRecord_Skip(ChunkReader* r, uint32_t len) { return ChunkReader_SkipChecked(r, len); }
bool LogicRecord_Ok(const ChunkReader* r) { return r->state != kChunkFailed; }
bool LogicRecord_CountFits(ChunkReader* r, uint32_t count, uint64_t itemBytes, const char* what) {
  // Multiplied in 64 bits: a count of 0x40000000 with 4-byte items would wrap to 0 in 32 bits and
  // pass. Checking before allocating or looping keeps a bad count from causing huge work.
  if (uint64_t(count) * itemBytes <= ChunkReader_BytesAvailable(r)) return true;
  Console_PrintfNarrow("Logic graph: %u %s do not fit in the record; refused", count, what);
  r->state = kChunkFailed;
  return false;
}

// ---- nodes -------------------------------------------------------------------

LogicNode::LogicNode() = default;
LogicNode::~LogicNode() = default;

EntityGuid LogicNode::GetOwnerGuid() const { return graph ? graph->owner : kEntityGuidNone; }

// Reads the base block in the order Save writes it, then hands over to LoadData. A failed version
// read could look like a valid 0, which is why the reader state is checked beside each version.
bool LogicNode::Load(ChunkReader* r) {
  if (LogicRecord_U32(r) > 0 || !LogicRecord_Ok(r)) return false;  // class version
  if (LogicRecord_U32(r) > 0 || !LogicRecord_Ok(r)) return false;  // base block version
  const uint32_t loadedId = LogicRecord_U32(r);
  if (!LogicRecord_Ok(r) || !LogicGraphIdAllowed(loadedId, "node")) return false;
  id = int32_t(loadedId);
  const uint32_t count = LogicRecord_U32(r);
  if (!LogicRecord_Ok(r) || !LogicRecord_CountFits(r, count, 4, "node outputs")) return false;
  outputCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t out = LogicRecord_U32(r);
    // Outputs beyond the array are still read, then dropped, so the reader stays aligned with the
    // following fields: of 20 stored outputs the first 16 are kept.
    if (outputCount < kLogicNodeMaxOutputCapacity) outputs[outputCount++] = out;
  }
  LogicRecord_Skip(r, 8);
  latent = LogicRecord_U8(r) != 0;
  LogicRecord_Skip(r, 1);
  if (!LogicRecord_Ok(r)) return false;
  ChunkReader_SkipString(r);
  // The state is restored as stored, so a node saved while running continues with Update and does
  // not get a second Start.
  state = LogicRecord_U32(r);
  return LogicRecord_Ok(r) && LoadData(r) && LogicRecord_Ok(r);
}

void LogicNode::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, uint32_t(id));
  ChunkWriter_WriteU32(w, outputCount);
  for (uint32_t i = 0; i < outputCount; ++i) ChunkWriter_WriteU32(w, outputs[i]);
  // These two words fill the 8 bytes that Load skips; widths and order here must stay in step with
  // Load.
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU8(w, latent ? 1 : 0);
  ChunkWriter_WriteU8(w, 0);
  ChunkWriter_WriteU32(w, kChunkNullString);
  ChunkWriter_WriteU32(w, state);
  SaveData(w);
}

// Adding an id already present changes nothing. When the node is at its limit the oldest output
// gives way: with a limit of 1, adding 5 to {1} leaves {5}.
void LogicNode_AddOutput(LogicNode* node, uint32_t id) {
  const uint32_t max = node->MaxOutputs();
  if (max == 0) return;
  for (uint32_t i = 0; i < node->outputCount; ++i)
    if (node->outputs[i] == id) return;
  if (node->outputCount >= max && node->outputCount > 0) {
    for (uint32_t i = 1; i < node->outputCount; ++i) node->outputs[i - 1] = node->outputs[i];
    --node->outputCount;
  }
  // MaxOutputs is virtual and may exceed the array, so the fixed capacity is checked separately;
  // further ids are then ignored.
  if (node->outputCount < kLogicNodeMaxOutputCapacity) node->outputs[node->outputCount++] = id;
}

void LogicNode_Advance(LogicNode* node, int32_t id) {
  // Bounded by the node count: every step enters an idle node and the walk
  // only continues through non-latent ones, each left idle again at once;
  // a cycle of non-latent nodes could still run forever, so the walk stops
  // after as many steps as the graph has nodes.
  uint32_t steps = node->graph ? node->graph->NodeCount() + 1 : 1;
  while (node && node->state != kLogicNodeIdle && steps-- > 0) {
    // A node without outputs keeps -1, an id the range check refuses in loaded data, so the lookup
    // normally fails and the graph comes to rest.
    if (id == -1 && node->outputCount > 0) id = int32_t(node->outputs[0]);
    // Set idle before OnExit and before the target is looked up, so a node whose output leads back
    // to itself counts as idle and can be entered again.
    node->state = kLogicNodeIdle;
    if (node->latent) node->OnExit();
    LogicNode* target = node->graph ? node->graph->FindNode(id) : nullptr;
    // A target that is already active is not restarted; the walk just ends there.
    if (!target || target->state != kLogicNodeIdle) return;
    target->state = kLogicNodeStartPending;
    // The requested output applies to the first node only; nodes passed through afterwards leave
    // by their own first output.
    id = -1;
    if (target->latent) return;
    node = target;
  }
}

// ---- factories ---------------------------------------------------------------

LogicBaseNodeFactory::LogicBaseNodeFactory() {
  // Pushed in reverse, so the list reads start, then end. Relay and the older nested hash can be
  // created but are not offered.
  List_PushFront(&offered, int32_t(kLogicNodeTypeEnd));
  List_PushFront(&offered, int32_t(kLogicNodeTypeStart));
}

LogicNode* LogicBaseNodeFactory::Create(uint32_t typeHash) {
  switch (typeHash) {
    case kLogicNodeTypeStart: return new (std::nothrow) LogicStartNode();
    case kLogicNodeTypeEnd: return new (std::nothrow) LogicEndNode();
    case kLogicNodeTypeRelay: return new (std::nothrow) LogicRelayNode();
    case kLogicNodeTypeNestedOld: return new (std::nothrow) LogicNestedGraphNode();
    default: return nullptr;
  }
}

LogicExtendedNodeFactory::LogicExtendedNodeFactory() {
  static const uint32_t kLogicExtendedOffered[] = {kLogicNodeTypeNested,    kLogicNodeTypeMessageScript,
                                                   kLogicNodeTypeSwitch,    kLogicNodeTypeAction,
                                                   kLogicNodeTypeCondition, kLogicNodeTypeRandom,
                                                   kLogicNodeTypeWait};
  // These go in front of the base entries, so the finished list runs from wait to nested graph,
  // followed by start and end.
  for (uint32_t h : kLogicExtendedOffered) List_PushFront(&offered, int32_t(h));
}

LogicNode* LogicExtendedNodeFactory::Create(uint32_t typeHash) {
  switch (typeHash) {
    case kLogicNodeTypeWait: return new (std::nothrow) LogicWaitNode();
    case kLogicNodeTypeRandom: return new (std::nothrow) LogicRandomNode();
    case kLogicNodeTypeCondition: return new (std::nothrow) LogicConditionNode();
    case kLogicNodeTypeAction: return new (std::nothrow) LogicActionNode();
    case kLogicNodeTypeSwitch: return new (std::nothrow) LogicSwitchNode();
    case kLogicNodeTypeMessageScript: return new (std::nothrow) LogicMessageScriptNode();
    case kLogicNodeTypeNested: return new (std::nothrow) LogicNestedGraphNode();
    default: return LogicBaseNodeFactory::Create(typeHash);
  }
}

LogicExtendedNodeFactory* LogicNodeFactory_Extended() {
  // Built on the first call, so it is ready whatever the order of static initialisation. Every
  // graph without a factory of its own shares it, including changes to its offered list.
  static LogicExtendedNodeFactory factory;
  return &factory;
}

void LogicNodeFactory_RemoveOffered(LogicNodeFactory* factory, uint32_t typeHash) {
  ListNode* n = List_First(&factory->offered);
  while (n != List_End(&factory->offered)) {
    // The next entry is fetched first because removal may invalidate the current one.
    ListNode* next = List_Next(n);
    if (uint32_t(n->value) == typeHash) List_Remove(&factory->offered, n);
    n = next;
  }
}

// ---- graphs ------------------------------------------------------------------

LogicGraph::LogicGraph() { LogicGraph::Reset(); }

LogicGraph::~LogicGraph() {
  LogicGraphClear(this);
  NamedValueSet_Delete(variables);
  variables = nullptr;
}

// Overwrites the node's next pointer, so the node must not be in another graph's list. Appending
// matters, since the update serves active nodes in list order.
void LogicGraph::AddNode(LogicNode* node) {
  node->graph = this;
  node->next = nullptr;
  if (lastNode) lastNode->next = node;
  else firstNode = node;
  lastNode = node;
}

// Climbs to the topmost graph and uses its factory, so a factory set on a nested graph has no
// effect. The parent must therefore be set before a nested graph loads.
LogicNodeFactory* LogicGraph::Factory() {
  LogicGraph* root = this;
  for (uint32_t i = 0; root->parent && i <= kLogicGraphMaxNesting; ++i) root = root->parent;
  return root->factory ? root->factory : LogicNodeFactory_Extended();
}

uint32_t LogicGraph::NodeCount() const {
  uint32_t n = 0;
  for (const LogicNode* node = firstNode; node; node = node->next) ++n;
  return n;
}

// A root graph has depth 0 and a graph nested directly in it depth 1; the limit in the loop ends
// the walk even if the parent chain were circular.
uint32_t LogicGraph::NestingDepth() const {
  uint32_t depth = 0;
  for (const LogicGraph* g = parent; g && depth <= kLogicGraphMaxNesting; g = g->parent) ++depth;
  return depth;
}

bool LogicGraph::HandleMessage(NetMessage* message) {
  for (LogicNode* n = firstNode; n; n = n->next)
    if (n->HandleMessage(message)) return true;
  return false;
}

LogicNode* LogicGraph::FindNode(int32_t id) {
  for (LogicNode* n = firstNode; n; n = n->next)
    if (n->id == id) return n;
  return nullptr;
}

// Unlinks and deletes the first node with the id, then strips the id from the remaining nodes'
// outputs, keeping their order: {1, 5, 7} becomes {1, 7} when 5 is removed. The stripping happens
// even if no such node was found.
void LogicGraph::RemoveNode(int32_t id) {
  LogicNode* previous = nullptr;
  for (LogicNode* n = firstNode; n; previous = n, n = n->next) {
    if (n->id != id) continue;
    if (previous) previous->next = n->next;
    else firstNode = n->next;
    if (lastNode == n) lastNode = previous;
    delete n;
    // Leaving the loop here is required, as its step expression would read the deleted node.
    break;
  }
  for (LogicNode* n = firstNode; n; n = n->next) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n->outputCount; ++i)
      if (n->outputs[i] != uint32_t(id)) n->outputs[kept++] = n->outputs[i];
    n->outputCount = kept;
  }
}

// Rebuilds nodes and links only; variables, owner, parent, factory and the paused flag keep their
// values. If an allocation fails, the graph is left without that node, so code using start or end
// must allow for null.
void LogicGraph::Reset() {
  LogicGraphClear(this);
  LogicNode* start = new (std::nothrow) LogicStartNode();
  LogicNode* end = new (std::nothrow) LogicEndNode();
  if (start) {
    start->id = kLogicNodeStartId;
    AddNode(start);
  }
  if (end) {
    end->id = kLogicNodeEndId;
    AddNode(end);
  }
  if (start) LogicNode_AddOutput(start, uint32_t(kLogicNodeEndId));
}

bool LogicGraph::Load(ChunkReader* r) {
  // Nested-graph nodes call Load again from inside their own load, so this check bounds the
  // recursion: depths 0 to 15 load and depth 16 is refused.
  if (NestingDepth() >= kLogicGraphMaxNesting) {
    Console_PrintfNarrow("Logic graph: nested deeper than %u graphs; refused", kLogicGraphMaxNesting);
    r->state = kChunkFailed;
    return false;
  }
  const uint32_t version = LogicRecord_U32(r);
  if (!LogicRecord_Ok(r) || version > 0) return false;
  paused = LogicRecord_U8(r) != 0;
  // The old contents go only after the version is accepted. From here on a refusal cannot bring
  // them back, and the caller is left with a partly loaded graph.
  LogicGraphClear(this);
  NamedValueSet_Delete(variables);
  variables = nullptr;
  const uint32_t nodes = LogicRecord_U32(r);
  if (!LogicRecord_Ok(r) || !LogicRecord_CountFits(r, nodes, kLogicGraphMinNodeBytes, "nodes")) return false;
  LogicNodeFactory* made = Factory();
  for (uint32_t i = 0; i < nodes; ++i) {
    const uint32_t hash = LogicRecord_U32(r);
    if (!LogicRecord_Ok(r)) return false;
    LogicNode* node = made->Create(hash);
    if (!node) {
      Console_PrintfNarrow("Logic graph: unknown node type 0x%08x; graph refused", hash);
      return false;
    }
    // A provisional id, which the base Load replaces with the stored one. It stops at
    // kLogicNodeMaxId once the counter has passed it.
    node->id = int32_t(g_logicNodeIdCounter <= kLogicNodeMaxId ? g_logicNodeIdCounter : kLogicNodeMaxId);
    if (g_logicNodeIdCounter <= kLogicNodeMaxId) ++g_logicNodeIdCounter;
    // Set before the node loads because a nested-graph node takes its child's parent and owner
    // from this pointer.
    node->graph = this;
    if (!node->Load(r)) {
      // The node has not joined the list yet, so it must be deleted here; nodes added earlier
      // remain with the graph.
      delete node;
      return false;
    }
    AddNode(node);
    LogicGraphRaiseCounter(uint32_t(node->id));
  }
  const uint32_t links = LogicRecord_U32(r);
  if (!LogicRecord_Ok(r) || !LogicRecord_CountFits(r, links, kLogicGraphMinLinkBytes, "links")) return false;
  for (uint32_t i = 0; i < links; ++i) {
    if (LogicRecord_U32(r) > 0 || !LogicRecord_Ok(r)) return false;
    const uint32_t id = LogicRecord_U32(r);
    if (!LogicRecord_Ok(r) || !LogicGraphIdAllowed(id, "link")) return false;
    ChunkReader_SkipString(r);
    // The 8 bytes and the single byte after the name, neither of which is kept.
    LogicRecord_Skip(r, 9);
    if (!LogicRecord_Ok(r)) return false;
    LogicLink* link = new (std::nothrow) LogicLink{id, this, firstLink};
    if (!link) return false;
    firstLink = link;
    LogicGraphRaiseCounter(id);
  }
  const uint8_t hasVariables = LogicRecord_U8(r);
  if (!LogicRecord_Ok(r)) return false;
  // Only the exact value 1 announces a variable set; any other value is read as none.
  if (hasVariables == 1) {
    variables = NamedValueSet_New();
    if (!variables || !NamedValueSet_Read(variables, r)) {
      // Dropped on failure so the graph never keeps a half-read set.
      NamedValueSet_Delete(variables);
      variables = nullptr;
      return false;
    }
  }
  return LogicRecord_Ok(r);
}

void LogicGraph::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU8(w, paused ? 1 : 0);
  ChunkWriter_WriteU32(w, NodeCount());
  for (LogicNode* n = firstNode; n; n = n->next) {
    ChunkWriter_WriteU32(w, n->GetTypeHash());
    n->Save(w);
  }
  // Links are kept newest first; they are written in load order.
  uint32_t count = 0;
  for (LogicLink* l = firstLink; l; l = l->next) ++count;
  ChunkWriter_WriteU32(w, count);
  // Walks from the head to the k-th link, counting down: links held as c, b, a are written a, b,
  // c, and loading them pushes them back into the same c, b, a order. The cost grows with the
  // square of the link count.
  for (uint32_t k = count; k > 0; --k) {
    LogicLink* l = firstLink;
    for (uint32_t j = 1; j < k; ++j) l = l->next;
    ChunkWriter_WriteU32(w, 0);
    ChunkWriter_WriteU32(w, l->id);
    ChunkWriter_WriteU32(w, kChunkNullString);
    ChunkWriter_WriteU32(w, 0);
    ChunkWriter_WriteU32(w, 0);
    ChunkWriter_WriteU8(w, 0);
  }
  ChunkWriter_WriteU8(w, variables ? 1 : 0);
  if (variables) NamedValueSet_Write(variables, w);
}

LogicGraph* LogicGraph_Construct() { return new (std::nothrow) LogicGraph(); }

// An end node that is not idle marks a finished run, so it is cleared first to let the graph run
// again. The closing update then serves the first active node within this same call.
void LogicGraph_Start(LogicGraph* g) {
  if (LogicNode* end = g->FindNode(kLogicNodeEndId)) {
    if (end->state != kLogicNodeIdle) {
      end->state = kLogicNodeIdle;
      if (end->latent) end->OnExit();
    }
  }
  g->paused = false;
  LogicNode* start = g->FindNode(kLogicNodeStartId);
  if (start && start->state == kLogicNodeIdle) LogicGraphEnterPending(start);
  LogicGraph_Update(g, nullptr);
}

// Serves one node per call. A latent node entered during this call gets its Start on a later one,
// so a chain of latent nodes takes several updates.
void LogicGraph_Update(LogicGraph* g, const VariantPtr* argument) {
  if (g->paused) return;
  LogicNode* n = g->firstNode;
  while (n && n->state == kLogicNodeIdle) n = n->next;
  if (!n) return;
  if (n->state == kLogicNodeStartPending) {
    n->Start(argument);
    // Start may already have left the node and set it idle, so only a node still pending becomes
    // running.
    if (n->state == kLogicNodeStartPending) n->state = kLogicNodeRunning;
  } else if (n->state == kLogicNodeRunning) {
    n->Update();
  }
}

// The flag stops further updates until LogicGraph_Start or LogicGraph_JumpToEnd clears it, or Load
// overwrites it.
void LogicGraph_Pause(LogicGraph* g) {
  g->paused = true;
  for (LogicNode* n = g->firstNode; n; n = n->next)
    if (n->state != kLogicNodeIdle) n->Pause(true);
}

// Does nothing on a graph that is finished or has no active node. Otherwise each active node is
// shut down, with OnExit for latent ones; a nested-graph node passes the jump on to its child that
// way.
void LogicGraph_JumpToEnd(LogicGraph* g) {
  LogicNode* end = g->FindNode(kLogicNodeEndId);
  if (!end || end->state != kLogicNodeIdle) return;
  bool active = false;
  for (LogicNode* n = g->firstNode; n && !active; n = n->next) active = n->state != kLogicNodeIdle;
  if (!active) return;
  for (LogicNode* n = g->firstNode; n; n = n->next) {
    if (n->state == kLogicNodeIdle) continue;
    n->state = kLogicNodeIdle;
    if (n->latent) n->OnExit();
  }
  LogicGraphEnterPending(end);
  g->paused = false;
}

// An end node that is not idle counts as finished even before its Start is called; a graph without
// an end node never counts as running.
bool LogicGraph_IsRunning(LogicGraph* g) {
  LogicNode* end = g->FindNode(kLogicNodeEndId);
  if (!end || end->state != kLogicNodeIdle) return false;
  for (LogicNode* n = g->firstNode; n; n = n->next)
    if (n->state != kLogicNodeIdle) return true;
  return false;
}

// Nodes ask their graph for the owner, so only graphs store it; the recursion carries it down
// through every nested level.
void LogicGraph_SetOwner(LogicGraph* g, EntityGuid owner) {
  g->owner = owner;
  for (LogicNode* n = g->firstNode; n; n = n->next)
    if (LogicGraph* sub = n->GetSubGraph()) LogicGraph_SetOwner(sub, owner);
}

uint32_t LogicNode_IdCounter() { return g_logicNodeIdCounter; }
void LogicNode_SetIdCounter(uint32_t next) { g_logicNodeIdCounter = next; }

void LogicScriptRunHook_Install(LogicScriptRunHook hook) { g_logicScriptRunHook = hook; }
LogicScriptRunHook LogicGraph_ScriptRunHook() { return g_logicScriptRunHook; }

void LogicGraph_InstallMusicGraphs() {
  if (!MusicService_Get()->Present()) MusicService_Install(&g_logicGraphMusic);
}
