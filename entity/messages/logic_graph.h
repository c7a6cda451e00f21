// Logic graphs: small node-and-arrow programs loaded from level and audio
// data. A graph holds a start node (id 0), an end node (id 1) and nodes in
// between; each update serves the first node in list order that is not idle.
// Owners (flow-graph blocks, dialogue entities, the music system) tick the
// graph every frame while it runs:
//
//   LogicGraph* g = LogicGraph_Construct();      // start -> end
//   if (!g->Load(reader)) ...                    // replaces the nodes
//   LogicGraph_SetOwner(g, ownerGuid);
//   LogicGraph_Start(g);
//   while (LogicGraph_IsRunning(g)) LogicGraph_Update(g, nullptr);   // per frame
//   delete g;
//
// Node states: 0 idle, 2 start pending, 3 running; any other non-zero value
// holds the graph at that node without calling it. Node classes are made by
// type hash through a LogicNodeFactory; subsystems with node classes of their
// own derive from the extended factory and fall back to it.
//
// Stream form (version 0): u32 version, u8 paused, u32 node count and per
// node {u32 type hash, node record}, u32 link count and per link {u32 version,
// u32 id, name, 8 bytes, 1 byte}, u8 has-variables and a NamedValueSet.
// Node record: u32 class version, the base block {u32 version, u32 id, u32
// output count, the outputs, 8 bytes, u8 latent, 1 byte, name, u32 state},
// then the class data. Names are read and dropped and written as the null
// string word. A nested-graph node holds a whole graph record; nesting is
// bounded by kLogicGraphMaxNesting.
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/containers/list.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
class LogicGraph;
class LogicNodeFactory;
struct NamedValueSet;
struct NetMessage;
struct VariantPtr;

constexpr uint32_t kLogicNodeMaxOutputCapacity = 16;
constexpr uint32_t kLogicNodeIdle = 0;
constexpr uint32_t kLogicNodeStartPending = 2;
constexpr uint32_t kLogicNodeRunning = 3;
constexpr int32_t kLogicNodeStartId = 0;
constexpr int32_t kLogicNodeEndId = 1;
// Graphs nested inside nested-graph nodes deeper than this refuse to load.
constexpr uint32_t kLogicGraphMaxNesting = 16;
// Loaded node and link ids above this are refused, so the id counter
// (loaded id + 1) never wraps.
constexpr uint32_t kLogicNodeMaxId = 0x7FFFFFFEu;

enum LogicNodeType : uint32_t {
  kLogicNodeTypeStart = 0x81217164u,
  kLogicNodeTypeEnd = 0xa03f515du,
  kLogicNodeTypeRelay = 0xd23ecd83u,
  kLogicNodeTypeWait = 0x317be8f8u,
  kLogicNodeTypeRandom = 0x06f07945u,
  kLogicNodeTypeCondition = 0x50b332a4u,
  kLogicNodeTypeAction = 0x3d2c1f71u,
  kLogicNodeTypeSwitch = 0xeb58ab36u,
  kLogicNodeTypeMessageScript = 0xc5fe277fu,
  kLogicNodeTypeNested = 0x1e8a8ae2u,
  kLogicNodeTypeNestedOld = 0x9cd7e0c1u,  // older data; loads as a nested graph
};

// Base of every node class.
class LogicNode {
 public:
  LogicNode();
  virtual ~LogicNode();
  LogicNode(const LogicNode&) = delete;
  LogicNode& operator=(const LogicNode&) = delete;

  virtual uint32_t GetTypeHash() const = 0;
  virtual uint32_t MaxOutputs() const { return 1; }
  virtual LogicGraph* GetSubGraph() { return nullptr; }
  virtual void Start(const VariantPtr* /*argument*/) {}
  virtual void Update() {}
  virtual void Pause(bool /*paused*/) {}
  virtual void OnExit() {}
  // Class version, the base block, then LoadData; false on a version above
  // 0, an id out of range, or when the class data fails.
  virtual bool Load(ChunkReader* reader);
  virtual void Save(ChunkWriter* writer);
  virtual bool HandleMessage(NetMessage* /*message*/) { return false; }
  // The graph's owner GUID (999 without a graph).
  virtual EntityGuid GetOwnerGuid() const;

  LogicGraph* graph = nullptr;
  LogicNode* next = nullptr;  // the graph's node list
  bool latent = true;
  uint32_t outputCount = 0;
  uint32_t outputs[kLogicNodeMaxOutputCapacity] = {};
  int32_t id = -1;
  uint32_t state = kLogicNodeIdle;

 protected:
  // The data after the base block.
  virtual bool LoadData(ChunkReader* /*reader*/) { return true; }
  virtual void SaveData(ChunkWriter* /*writer*/) {}
};

void LogicNode_AddOutput(LogicNode* node, uint32_t id);
// Leaves the node along output id (-1: its first output) and enters the
// node there; non-latent nodes are passed through at once.
void LogicNode_Advance(LogicNode* node, int32_t id);

class LogicNodeFactory {
 public:
  virtual ~LogicNodeFactory() = default;
  // A new node of the type, or null for an unknown hash.
  virtual LogicNode* Create(uint32_t typeHash) = 0;
  // The hashes the factory offers (for tools; Create does not consult it).
  List offered;
};

// Start, end and relay nodes; also the nested graph under its older hash.
class LogicBaseNodeFactory : public LogicNodeFactory {
 public:
  LogicBaseNodeFactory();
  LogicNode* Create(uint32_t typeHash) override;
};

// The default of every graph: adds wait, random, condition, action, switch,
// message script and nested graph, falling back to the base factory.
class LogicExtendedNodeFactory : public LogicBaseNodeFactory {
 public:
  LogicExtendedNodeFactory();
  LogicNode* Create(uint32_t typeHash) override;
};
LogicExtendedNodeFactory* LogicNodeFactory_Extended();
// Removes every occurrence of a hash from a factory's offered list.
void LogicNodeFactory_RemoveOffered(LogicNodeFactory* factory, uint32_t typeHash);

struct LogicLink {
  uint32_t id;
  LogicGraph* graph;
  LogicLink* next;
};

class LogicGraph {
 public:
  LogicGraph();
  virtual ~LogicGraph();
  LogicGraph(const LogicGraph&) = delete;
  LogicGraph& operator=(const LogicGraph&) = delete;

  virtual bool HandleMessage(NetMessage* message);
  virtual LogicNode* FindNode(int32_t id);
  virtual void RemoveNode(int32_t id);
  // Destroys every node and link; creates start (0) and end (1), start -> end.
  virtual void Reset();
  // Replaces the nodes, links and variables; false on a refused record
  // (what was read so far stays).
  virtual bool Load(ChunkReader* reader);
  virtual void Save(ChunkWriter* writer);

  // Appends a node (takes ownership).
  void AddNode(LogicNode* node);
  // The factory nodes are made by: the root graph's.
  LogicNodeFactory* Factory();
  uint32_t NodeCount() const;
  // Graphs above this one.
  uint32_t NestingDepth() const;

  LogicNode* firstNode = nullptr;
  LogicNode* lastNode = nullptr;
  LogicLink* firstLink = nullptr;
  bool paused = false;
  EntityGuid owner = kEntityGuidNone;
  NamedValueSet* variables = nullptr;
  LogicGraph* parent = nullptr;
  LogicNodeFactory* factory = nullptr;  // null: the extended factory
};

// A new graph (reset: start -> end); null when out of memory.
LogicGraph* LogicGraph_Construct();
void LogicGraph_Start(LogicGraph* graph);
void LogicGraph_Update(LogicGraph* graph, const VariantPtr* argument);
void LogicGraph_Pause(LogicGraph* graph);
void LogicGraph_JumpToEnd(LogicGraph* graph);
bool LogicGraph_IsRunning(LogicGraph* graph);
void LogicGraph_SetOwner(LogicGraph* graph, EntityGuid owner);

// The process-wide node id counter (the next id a created node takes).
uint32_t LogicNode_IdCounter();
void LogicNode_SetIdCounter(uint32_t next);

// Runs message script `index` of the level's message-script table with the
// subject GUID and no delay (the message-script node). Installed by the
// message scripts; null: nothing is run.
using LogicScriptRunHook = void (*)(uint16_t index, EntityGuid subject);
void LogicScriptRunHook_Install(LogicScriptRunHook hook);
LogicScriptRunHook LogicGraph_ScriptRunHook();

// Installs the graph record reader as the music service's graph operations
// while the audio system has installed none (the "DYMC" graphs).
void LogicGraph_InstallMusicGraphs();
