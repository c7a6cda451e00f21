// The tactical node (class 32783): a node of the graph over which the AI
// plans tactical moves. List 1 holds the GUIDs of the linked tactical nodes
// (the graph's edges); list 2 is a second list read and written the same
// way. Each list is doubly linked, every entry owning its GUID value.
//
//   TacticalNode* n = TacticalNode_FindById(guid);
//   for (uint32_t i = 0; n && i < TacticalNode_LinkCount(n); ++i) Visit(TacticalNode_LinkAt(n, i));
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/node.h"

constexpr uint16_t kTacticalNodeClassId = 32783;
constexpr const char* kTacticalNodeClassName = "CORVANE_ENTITYCLASS_TACTICALNODE";
constexpr uint32_t kTacticalNodeVersion = 2;

struct TacticalGuidEntry {
  TacticalGuidEntry* prev;
  TacticalGuidEntry* next;
  uint32_t* guid;
};

struct TacticalGuidList {
  TacticalGuidEntry* head = nullptr;
  TacticalGuidEntry* tail = nullptr;
  uint32_t count = 0;
};

// False without memory (the list unchanged).
bool TacticalGuidList_Append(TacticalGuidList* list, uint32_t guid);
void TacticalGuidList_Clear(TacticalGuidList* list);

class TacticalNode : public Node {
 public:
  explicit TacticalNode(EntityGuid guid);
  ~TacticalNode() override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override {
    return Node::GetProperty(nameHash, out, argument);
  }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  TacticalGuidList links;   // list 1: the linked tactical nodes
  TacticalGuidList second;  // list 2
};

Entity* TacticalNode_Create(EntityGuid guid);
TacticalNode* TacticalNode_FindById(EntityGuid guid);
uint32_t TacticalNode_LinkCount(const TacticalNode* n);
// The i-th linked GUID in list order; 999 past the end.
uint32_t TacticalNode_LinkAt(const TacticalNode* n, uint32_t i);
