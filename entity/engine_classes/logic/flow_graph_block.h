// Two triggers that own a logic graph and drive it from entity messages:
// DialogueGraph (class 93) owns the audio side's dialogue graph, and
// FlowGraphBlock (class 6) a plain graph with named boolean inputs that
// messages 20/21 and properties set. "Trigger" starts the graph from its
// entry, or resumes it when message 131 paused it; "Untrigger" sends a
// running graph to its end. Both answer the graph-scope property
// (kEntityPropContextObject) through which a script of message 150 finds
// the graph's variables.
//
//   Entity* b = FlowGraphBlock_Create(guid);
//   b->Load(reader);      // the graph and its inputs
//   ... message 5 ("Trigger") starts the graph; b->Update() ticks it each frame
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/trigger.h"
#include "foundation/streams/variant.h"

class LogicGraph;
struct ClassObjectTable;

constexpr uint16_t kDialogueGraphClassId = 93;
constexpr uint16_t kFlowGraphBlockClassId = 6;
constexpr uint32_t kDialogueGraphVersion = 0;
constexpr uint32_t kFlowGraphBlockVersion = 1;
constexpr int32_t kVariantType_GraphScope = 19;
constexpr uint16_t kMsgPauseFlowgraph = 131;
constexpr uint16_t kMsgSetInputOn = 20;
constexpr uint16_t kMsgSetInputOff = 21;

// What a script sees of a graph: the graph's variables, then those of each
// enclosing graph. It refers to the graph without owning it.
class GraphScope {
 public:
  explicit GraphScope(LogicGraph* g) : graph(g) {}
  virtual ~GraphScope() = default;
  // The first variable under the key, walking outwards; false when none.
  virtual bool Find(uint32_t key, VariantPtr* out) const;
  virtual GraphScope* Clone() const;

  uint32_t kind = 2;
  LogicGraph* graph;
};

// A typed value (type 19, from the 16-byte pool) holding one owned scope.
class GraphScopeValue final : public Variant {
 public:
  static constexpr int32_t kTypeId = kVariantType_GraphScope;
  explicit GraphScopeValue(GraphScope* s) : scope(s) {}
  ~GraphScopeValue() override { delete scope; }
  int32_t TypeId() const override { return kTypeId; }
  uint32_t Size() const override { return 16; }
  Variant* Clone() const override;
  bool Equals(const Variant& other) const override;
  void CopyFrom(const Variant& other) override;

  GraphScope* scope;
};
// A new pooled value holding a scope of the graph; null when out of memory.
GraphScopeValue* GraphScopeValue_New(LogicGraph* graph);
// Answers the graph's scope into out: a held type-19 value is overwritten in
// place, any other value deleted first. False without a graph.
bool GraphScope_Answer(LogicGraph* graph, VariantPtr* out);

class DialogueGraph : public Trigger {
 public:
  explicit DialogueGraph(EntityGuid guid);
  ~DialogueGraph() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void OnTrigger() override;
  void OnUntrigger() override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual bool IsBusy();

  LogicGraph* graph = nullptr;  // owned
};

class FlowGraphBlock : public Trigger {
 public:
  explicit FlowGraphBlock(EntityGuid guid);
  ~FlowGraphBlock() override;

  bool HandleMessage(NetMessage* message) override;
  void Update() override;
  void OnTrigger() override;
  void OnUntrigger() override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  bool SetProperty(uint32_t nameHash, const VariantPtr* value) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual bool IsBusy();

  LogicGraph* graph = nullptr;  // owned, or none
  uint32_t inputCount = 0;
  uint32_t* inputIds = nullptr;  // owned, inputCount name hashes
  bool* inputValues = nullptr;   // owned, inputCount values
};

Entity* DialogueGraph_Create(EntityGuid guid);
Entity* FlowGraphBlock_Create(EntityGuid guid);
ClassObjectTable* DialogueGraph_Table();

// The steps both classes share over their graph.
// The graph's own handling, then 131 "Pause Flowgraph"; true when taken.
bool GraphOwner_HandleMessage(LogicGraph* graph, NetMessage* message);
// A paused graph resumes its active nodes; any other is started from its entry.
void GraphOwner_Trigger(LogicGraph* graph);
// A running graph is sent to its end.
void GraphOwner_Untrigger(LogicGraph* graph);
