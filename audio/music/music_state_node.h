// Music graphs: logic graphs whose music state nodes ask for a music state
// as the graph passes them. Their nodes come from the music node factory:
// the extended factory without its message-script node, with the music
// state node and the music's plain pass-through node.
#pragma once
#include <cstdint>

#include "entity/messages/logic_graph.h"

constexpr uint32_t kMusicStateNodeType = 0xBD0E9965u;
constexpr uint32_t kMusicPlainNodeType = 0xCACAD316u;

class MusicStateNode : public LogicNode {
 public:
  uint32_t GetTypeHash() const override { return kMusicStateNodeType; }
  // Asks for the state, then passes the graph on.
  void Start(const VariantPtr* argument) override;

  uint32_t stateId = 0;

 protected:
  // u32 version (0; later ones are refused) and the state id.
  bool LoadData(ChunkReader* reader) override;
  void SaveData(ChunkWriter* writer) override;
};

// The factory, made once (at start-up).
LogicNodeFactory* MusicStateNode_RegisterFactory();
// A new music graph (start -> end) whose nodes come from the music factory;
// null when out of memory.
LogicGraph* MusicGraph_Construct();
