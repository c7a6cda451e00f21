/*
 * Connects logic graphs to the music queue. A new graph is given the shared music factory, which
 * makes the two music node types itself and passes other type hashes to the extended factory. When
 * the graph reaches a state node, the node requests its stored state and advances at once.
 */
#include "audio/music/music_state_node.h"

#include <new>

#include "audio/music/music.h"
#include "foundation/streams/chunk_stream.h"

namespace {
// The music data's pass-through node.
class MusicPlainNode : public LogicNode {
 public:
  uint32_t GetTypeHash() const override { return kMusicPlainNodeType; }
  void Start(const VariantPtr*) override { LogicNode_Advance(this, -1); }
};

class MusicNodeFactory : public LogicNodeFactory {
 public:
  MusicNodeFactory() {
    LogicExtendedNodeFactory* standard = LogicNodeFactory_Extended();
    // Copied once, at construction: node types offered by the extended factory later do not appear
    // here.
    for (ListNode* n = List_First(&standard->offered); n != List_End(&standard->offered); n = List_Next(n))
      List_PushBack(&offered, n->value);
    LogicNodeFactory_RemoveOffered(this, kLogicNodeTypeMessageScript);
    List_PushFront(&offered, int32_t(kMusicStateNodeType));
  }
  LogicNode* Create(uint32_t typeHash) override {
    if (typeHash == kMusicStateNodeType) return new (std::nothrow) MusicStateNode;
    if (typeHash == kMusicPlainNodeType) return new (std::nothrow) MusicPlainNode;
    return LogicNodeFactory_Extended()->Create(typeHash);
  }
};
}  // namespace

void MusicStateNode::Start(const VariantPtr*) {
  Music_RequestState(stateId);
  // The request's result is not looked at, so a refused state does not hold the graph up.
  LogicNode_Advance(this, -1);
}

bool MusicStateNode::LoadData(ChunkReader* r) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4) || version > 0) return false;
  return ChunkReader_ReadChecked(r, &stateId, 4);
}

void MusicStateNode::SaveData(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteU32(w, stateId);
}

LogicNodeFactory* MusicStateNode_RegisterFactory() {
  static MusicNodeFactory factory;
  return &factory;
}

LogicGraph* MusicGraph_Construct() {
  LogicGraph* g = LogicGraph_Construct();
  // Set before the graph is handed out, so it is in place for any later load.
  if (g) g->factory = MusicStateNode_RegisterFactory();
  return g;
}
