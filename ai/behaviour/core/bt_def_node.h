// Behaviour-tree definitions: the shared, immutable description of a tree
// that level data carries. Every definition class derives from BTDefNode,
// answers IsA by numeric type code (1 for every class, 99 for every
// category class, the category code for its members), reads and writes its
// own body, and names the runtime node type instances make from it.
//
//   BTDefNode* n = BTDefNode_Create(2, 7);     // a GS2 wait step
//   n->Load(reader);                           // common block, then fields
//   BTDefNode_AppendSibling(parent->firstChild, child);
//
// Later libraries add their classes through BTDefFactory_Register; the
// game's factory (BTDefFactory_SetGame) is asked before every other.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
struct NetMessage;

class BTDefNode {
 public:
  BTDefNode(uint32_t typeCode, uint32_t runtimeType) : typeCode(typeCode), runtimeType(runtimeType) {}
  // Destroys the children first (each unlinked, its parent cleared).
  virtual ~BTDefNode();
  BTDefNode(const BTDefNode&) = delete;
  BTDefNode& operator=(const BTDefNode&) = delete;

  virtual bool IsA(uint32_t code) const { return code == 1; }
  // A transparent definition makes no runtime node; its first child stands
  // in its place.
  virtual bool IsTransparent() const { return false; }
  // The node body. False when the stream ran short or failed (the tree
  // reader then refuses the tree); a version the class does not know reads
  // nothing more and keeps the defaults.
  virtual bool Load(ChunkReader* reader);
  virtual void Save(ChunkWriter* writer);
  virtual bool HandleMessage(NetMessage* /*message*/) { return false; }

  uint32_t id = 0;
  uint32_t typeCode;
  uint32_t runtimeType;
  BTDefNode* parent = nullptr;
  BTDefNode* firstChild = nullptr;  // owning
  BTDefNode* nextSibling = nullptr;
  uint8_t enabled = 1;
  uint8_t tickOnDone = 0;
};

// The common block at the start of every body: versions 3 to 8 read, 8
// written. False when the stream ran short.
bool BTDefNode_Load(BTDefNode* node, ChunkReader* reader);
void BTDefNode_Save(const BTDefNode* node, ChunkWriter* writer);

// Type 2: wait at a GS2 place.
class BTGS2WaitDef : public BTDefNode {
 public:
  BTGS2WaitDef(uint32_t typeCode, uint32_t runtimeType);
  bool IsA(uint32_t code) const override { return code == 2 || code == 1; }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // Message 67 (a payload of at least 24 bytes) overwrites the fields its
  // mask selects.
  bool HandleMessage(NetMessage* message) override;
  uint8_t waitHere = 0;
  uint32_t animationId = 0xFFFFFFFFu;
  uint32_t waitKind = 0;
  float minWait = 0.0f;
  float maxWait = 0.0f;
};

// Type 3: follow a GS2 spline.
class BTGS2SplineDef : public BTDefNode {
 public:
  BTGS2SplineDef(uint32_t typeCode, uint32_t runtimeType);
  bool IsA(uint32_t code) const override { return code == 3 || code == 1; }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  uint32_t animationId = 0xFFFFFFFFu;
  uint32_t mode = 3;
  float duration = 0.0f;
  uint8_t flagA = 0;
  uint8_t hasDuration = 0;
  uint8_t flagB = 0;
  uint32_t count = 1;
};

// Type 4: approach a GS2 attractor.
class BTGS2ApproachDef : public BTDefNode {
 public:
  BTGS2ApproachDef(uint32_t typeCode, uint32_t runtimeType) : BTDefNode(typeCode, runtimeType) {}
  bool IsA(uint32_t code) const override { return code == 4 || code == 1; }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  uint8_t useOffset = 0;
  float radius = 0.0f;
  uint32_t attempts = 1;
};

// The definition factory: the game's factory first, then the classes the
// libraries registered, then the engine's own (types 1 to 4). Null for any
// other code and when memory runs out.
BTDefNode* BTDefNode_Create(uint32_t typeCode, uint32_t runtimeType);

// A maker of one type code's class (null when out of memory).
using BTDefMakeFn = BTDefNode* (*)(uint32_t typeCode, uint32_t runtimeType);
// Registers the class of a type code; false when the code has one already
// or the table (256 entries) is full.
bool BTDefFactory_Register(uint32_t typeCode, BTDefMakeFn make);
// The game's factory, asked before every other (null: none).
void BTDefFactory_SetGame(BTDefMakeFn make);
// Forgets every registration (tests).
void BTDefFactory_Reset();

// The static empty definition (type 0) that runtime nodes whose definition
// is gone point to; its IsA answers true only for 1.
BTDefNode* BTDefNode_Empty();

// Sends the message to the node and its whole subtree; the OR of the
// answers. Subtrees deeper than kBTMaxTreeDepth are not visited.
bool BTDefNode_Broadcast(BTDefNode* node, NetMessage* message);
// The node of that id in the subtree (the node first, then each child's
// subtree in order), or null.
BTDefNode* BTDefNode_FindById(BTDefNode* node, uint32_t id);
// Appends node at the end of the sibling chain starting at first.
void BTDefNode_AppendSibling(BTDefNode* first, BTDefNode* node);
// Removes node from the chain after first; false when it is not there.
bool BTDefNode_UnlinkSibling(BTDefNode* first, BTDefNode* node);
// Links child as the last child of parent.
void BTDefNode_AddChild(BTDefNode* parent, BTDefNode* child);

// The deepest nesting the readers, walks and finds of trees follow.
constexpr uint32_t kBTMaxTreeDepth = 128;
