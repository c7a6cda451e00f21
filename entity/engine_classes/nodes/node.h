// Node (class 53): a point of the level that the AI and the level logic name
// by GUID, with a flags word and a list of linked GUIDs (normally splines
// leading on to further nodes). Every node-derived object of every subclass
// sits in the Node class table; NodeIndex_Build lays their positions out as
// a left-balanced k-d tree at each level's pre-start for radius searches.
//
//   if (Node* n = Node_FindById(guid); n && n->IsAvailable()) n->SetOccupied(true);
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"

struct ClassObjectTable;

constexpr uint16_t kNodeClassId = 53;
constexpr uint32_t kNodeVersion = 3;

constexpr uint32_t kNodeFlagStartActive = 0x1u;
constexpr uint32_t kNodeFlagOccupied = 0x2u;
constexpr uint32_t kNodeFlagEnabled = 0x2000u;
constexpr uint32_t kNodeLinkCountShift = 4;
constexpr uint32_t kNodeLinkCountMask = 0xFF0u;

constexpr uint32_t kNodePropOccupied = 0x8EDA9A38u;
constexpr uint32_t kNodePropPosition = 0x02A6AF24u;

class Node : public Entity {
 public:
  Node(EntityGuid guid, uint16_t classId = kNodeClassId);
  ~Node() override;

  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t cls) override { return cls == kNodeClassId || cls == classId; }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // The saved state holds the level's nodes (lift and route splines, spawn
  // points, cover): a restore clears the level before it loads the state,
  // and a lift or a spawn point without its nodes stays where it is.
  bool IsSavedInState() override { return true; }
  // Enabled, running and not occupied.
  virtual bool IsAvailable();
  virtual void SetOccupied(bool occupied);

  uint32_t LinkCount() const { return (flags & kNodeLinkCountMask) >> kNodeLinkCountShift; }

  uint32_t flags = 0x2001u;
  float position[3] = {0.0f, 0.0f, 0.0f};
  uint32_t* nodeLinks = nullptr;  // LinkCount() GUIDs, owned
};

Entity* Node_Create(EntityGuid guid);
Node* Node_FindById(EntityGuid guid);
ClassObjectTable* Node_Table();
// The node block: version 3, the entity base block, flags, position, links
// and a trailing 0.
void Node_SaveBlock(Node* node, ChunkWriter* writer);
void Node_LoadBlock(Node* node, ChunkReader* reader);

// The spatial index: entry k - 1 is tree slot k, children 2k and 2k + 1,
// split axis depth mod 3.
struct NodeIndexEntry {
  float x, y, z;
  Node* node;
};
struct NodeIndex {
  NodeIndexEntry* entries = nullptr;
  uint8_t* alive = nullptr;  // 1 usable, 0 destroyed since the build
  uint32_t count = 0;
};
const NodeIndex* NodeIndex_Get();
// Called with a tree slot (1 to count); false stops the search.
using NodeIndexVisitFn = bool (*)(uint32_t slot, void* context);
// Reports the slots whose entry lies within the radius of the point (squared
// distance against the squared radius, inclusive) and whose alive byte is
// set, in the order of a depth-first walk from the root: a slot, then its
// near child's subtree (the left one when the point lies below the slot's
// split, else the right one), then the far child's. The node itself is not
// tested. It passes over subtrees whose bounding box is out of reach, tests
// the levels above the last six in blocks of four levels (a block's entries
// and the boxes of the subtrees below it a few vector steps at once, then
// its answers and subtrees put in the walk's order) and scans the subtrees
// of the last six levels four or eight entries at a time from a copy of
// their positions, with the same answers in the same order as the plain walk.
void NodeIndex_Search(const float point[3], float radius, NodeIndexVisitFn visit, void* context);
// Builds the index over the live nodes of the Node class table (nodes
// pending destruction are left out); false without memory (no index).
bool NodeIndex_Build();
void NodeIndex_Free();
