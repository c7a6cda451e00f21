// A game entity double that answers a small tactical-node graph: its
// nodes in order (a removed one is skipped) and their links.
#pragma once
#include <map>
#include <vector>

#include "ai/actors/tasks/services/game_entities_ai_markup.h"

class TacticalGraph : public GameEntitiesAiMarkup {
 public:
  bool TacticalNode_Links(uint32_t id, uint32_t* ids, uint32_t max, uint32_t* count) override {
    auto it = links.find(id);
    if (it == links.end()) {
      for (const Node& n : nodes)
        if (n.id == id) {
          *count = 0;
          return true;
        }
      return false;
    }
    *count = uint32_t(it->second.size());
    for (uint32_t i = 0; i < max && i < *count; ++i) ids[i] = it->second[i];
    return true;
  }
  uint32_t TacticalNodes_Count() override { return uint32_t(nodes.size()); }
  bool TacticalNode_At(uint32_t index, uint32_t* id, Vec3* position) override {
    if (index >= nodes.size() || nodes[index].removed) return false;
    *id = nodes[index].id;
    *position = nodes[index].at;
    return true;
  }
  struct Node {
    uint32_t id;
    Vec3 at;
    bool removed = false;
  };
  std::vector<Node> nodes;
  std::map<uint32_t, std::vector<uint32_t>> links;
};
