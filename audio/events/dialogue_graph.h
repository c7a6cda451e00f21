// Dialogue graphs: logic graphs with a speaker map, a default line type, a
// priority and two answers to trouble, whose line nodes play one line each
// on every machine (system message 209, stopped by 210) and wait for the
// reply 175 of this machine's player before the graph moves on.
#pragma once
#include <cstdint>

#include "audio/events/sound_events.h"
#include "entity/messages/logic_graph.h"

constexpr uint32_t kDialogueLineNodeType = 0xD5C9C5CEu;
constexpr uint32_t kDialogueSubGraphNodeType = 0xCFE5700Au;
constexpr uint32_t kDialogueGraphPlayMessage = 209;
constexpr uint32_t kDialogueGraphStopMessage = 210;
// Answers to a refused or interrupted line.
constexpr uint32_t kDialogueAnswerRestart = 0, kDialogueAnswerRetry = 1, kDialogueAnswerFinish = 2;

class DialogueLogicGraph : public LogicGraph {
 public:
  DialogueLogicGraph();
  ~DialogueLogicGraph() override;
  void Reset() override;
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  SpeakerMap* speakers = nullptr;  // owned
  uint32_t defaultLineType;
  uint32_t priority = 100;
  uint32_t refusalAnswer = kDialogueAnswerRetry;
  uint32_t interruptionAnswer = kDialogueAnswerFinish;
};

class DialogueLineNode : public LogicNode {
 public:
  DialogueLineNode();
  uint32_t GetTypeHash() const override { return kDialogueLineNodeType; }
  void Start(const VariantPtr* argument) override;
  void Update() override;
  void OnExit() override;
  bool HandleMessage(NetMessage* message) override;
  void Play();
  void Stop();

  uint32_t lineId;
  bool retryPending = false;
  bool retryOnRefusal = false;
  bool finished = false;
  float lastSendTime = 0.0f;
  uint32_t lineTypeId = 0;

 protected:
  bool LoadData(ChunkReader* reader) override;
  void SaveData(ChunkWriter* writer) override;
};

// A new dialogue graph (reset: start -> end); null when out of memory.
LogicGraph* DialogueGraph_Construct();
// Copies the source into the graph: the logic graph's nodes, links and
// settings, then the speaker map, the default line type, the priority and
// both answers. The copy goes through the graph's own record, so it holds
// what a save and a load would; false, the graph as it was, when that
// record cannot be made or read back.
bool DialogueGraph_Copy(DialogueLogicGraph* graph, DialogueLogicGraph* source);
// The factory of dialogue graphs: line nodes, then the extended factory.
LogicNodeFactory* DialogueNodeFactory();
// The network time the retries count in.
float DialogueGraph_NetworkTime();
