// Definition nodes: the base, the common block, the GS2 step classes and
// the definition factory.
#include "ai/behaviour/core/bt_def_node.h"

#include <cstring>
#include <new>

#include "ai/behaviour/core/bt_messages.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "network/base/net_message.h"

namespace {

// One registered class: the type code and the maker that BTDefNode_Create calls for it.
struct BTDefFactoryEntry {
  uint32_t typeCode;
  BTDefMakeFn make;
};
constexpr uint32_t kBTDefFactoryMax = 256;
BTDefFactoryEntry g_btDefFactory[kBTDefFactoryMax];
// Only the first g_btDefFactoryCount entries are live, so setting the count to 0 forgets them all
// without clearing the table.
uint32_t g_btDefFactoryCount = 0;
BTDefMakeFn g_btDefGame = nullptr;

// A padded string read and dropped; a string that runs past the chunk fails
// the stream and with it the reader.
void BTDefSkipString(RecordReader& in) {
  if (!in.Has(4)) return;
  ChunkReader_SkipString(in.r);
  if (in.r->state == kChunkFailed) in.ok = false;
}

// Makes a node of class T without throwing, so a failed allocation reaches the caller of
// BTDefNode_Create as null.
template <class T>
BTDefNode* BTDefMake(uint32_t typeCode, uint32_t runtimeType) {
  return new (std::nothrow) T(typeCode, runtimeType);
}

}  // namespace

// Deletes the children one at a time, each of which deletes its own subtree. The child is taken
// out of the list before the delete, so firstChild never points at a dead node. The node's own
// siblings are left alone.
BTDefNode::~BTDefNode() {
  while (BTDefNode* child = firstChild) {
    firstChild = child->nextSibling;
    child->nextSibling = nullptr;
    child->parent = nullptr;
    delete child;
  }
}

bool BTDefNode::Load(ChunkReader* reader) { return BTDefNode_Load(this, reader); }
void BTDefNode::Save(ChunkWriter* writer) { BTDefNode_Save(this, writer); }

// Reads the fields in the order their versions brought them in. A field the version lacks keeps
// the value it had, so a body older than version 8 leaves the tickOnDone that the class
// constructor set. The strings, the byte and the words without a target are read only to move the
// stream past them.
bool BTDefNode_Load(BTDefNode* node, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version < 3 || version > 8) return true;
  node->id = in.U32();
  if (version >= 5) node->enabled = in.U8() != 0 ? 1 : 0;
  if (version >= 8) node->tickOnDone = in.U8() != 0 ? 1 : 0;
  BTDefSkipString(in);
  if (version >= 4) BTDefSkipString(in);
  in.U8();
  if (version >= 6) in.U32();
  // Version 6 alone carries two more words; versions 7 and 8 go straight on.
  if (version == 6) {
    in.U32();
    in.U32();
  }
  return in.ok;
}

// Writes the version 8 layout that BTDefNode_Load reads. The values the loader drops are written
// as null strings and zeros, since leaving one out would shift everything after it.
void BTDefNode_Save(const BTDefNode* node, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 8);
  ChunkWriter_WriteU32(w, node->id);
  ChunkWriter_WriteU8(w, node->enabled);
  ChunkWriter_WriteU8(w, node->tickOnDone);
  ChunkWriter_WriteCString(w, nullptr);
  ChunkWriter_WriteCString(w, nullptr);
  ChunkWriter_WriteU8(w, 0);
  ChunkWriter_WriteU32(w, 0);
}

// ---- type 2 ---------------------------------------------------------------------

BTGS2WaitDef::BTGS2WaitDef(uint32_t typeCode, uint32_t runtimeType) : BTDefNode(typeCode, runtimeType) {
  tickOnDone = 1;
}

// The body is nested: this class's version, the common block with its own version, then the
// fields. Both readers work on the same stream, but each has its own ok, so the result of the
// common block must be checked separately.
bool BTGS2WaitDef::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 1) return true;
  if (!BTDefNode_Load(this, reader)) return false;
  waitHere = in.U8() != 0 ? 1 : 0;
  animationId = in.U32();
  waitKind = in.U32();
  minWait = in.F32();
  maxWait = in.F32();
  // Version 0 always means 1 here, whatever the common block held.
  if (version == 0) tickOnDone = 1;
  return in.ok;
}

void BTGS2WaitDef::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  BTDefNode_Save(this, w);
  ChunkWriter_WriteU8(w, waitHere);
  ChunkWriter_WriteU32(w, animationId);
  ChunkWriter_WriteU32(w, waitKind);
  ChunkWriter_WriteF32(w, minWait);
  ChunkWriter_WriteF32(w, maxWait);
}

// Each field has its own mask bit and a fixed place in the payload. A mask of 0x18, for example,
// changes minWait and maxWait and leaves the other three fields as they were.
bool BTGS2WaitDef::HandleMessage(NetMessage* m) {
  if (m->type != 67) return false;
  // Definitions are shared by every machine's copy of the level: only the
  // host changes them.
  if (!BTMessage_Accept(m, 0, true, "shared definition")) return false;
  const uint32_t mask = BTMessage_Word(m, 0);
  if (mask & 0x1u) waitHere = BTMessage_Byte(m, 4) != 0 ? 1 : 0;
  if (mask & 0x2u) animationId = BTMessage_Word(m, 8);
  if (mask & 0x4u) waitKind = BTMessage_Word(m, 12);
  // The floats are copied as bytes, so the payload needs no float alignment.
  if (mask & 0x8u) std::memcpy(&minWait, static_cast<const uint8_t*>(m->payload) + 16, 4);
  if (mask & 0x10u) std::memcpy(&maxWait, static_cast<const uint8_t*>(m->payload) + 20, 4);
  return true;
}

// ---- type 3 ---------------------------------------------------------------------

BTGS2SplineDef::BTGS2SplineDef(uint32_t typeCode, uint32_t runtimeType) : BTDefNode(typeCode, runtimeType) {
  tickOnDone = 1;
}

// Each version from 1 to 4 appends one field. A version 2 body therefore ends after hasDuration:
// count keeps its default 1, flagB becomes 0 and tickOnDone is forced to 1.
bool BTGS2SplineDef::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 5) return true;
  if (!BTDefNode_Load(this, reader)) return false;
  animationId = in.U32();
  mode = in.U32();
  duration = in.F32();
  if (version >= 1) flagA = in.U8() != 0 ? 1 : 0;
  // Versions 0 and 1 have no such byte, so it is derived from the duration: 0.5 gives 1, while 0.0
  // gives 0.
  if (version >= 2) hasDuration = in.U8() != 0 ? 1 : 0;
  else hasDuration = duration > 0.005f ? 1 : 0;
  if (version >= 3) count = in.U32();
  flagB = version >= 4 ? (in.U8() != 0 ? 1 : 0) : 0;
  // Only version 5 lets the common block's tickOnDone stand.
  if (version <= 4) tickOnDone = 1;
  return in.ok;
}

void BTGS2SplineDef::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 5);
  BTDefNode_Save(this, w);
  ChunkWriter_WriteU32(w, animationId);
  ChunkWriter_WriteU32(w, mode);
  ChunkWriter_WriteF32(w, duration);
  ChunkWriter_WriteU8(w, flagA);
  ChunkWriter_WriteU8(w, hasDuration);
  ChunkWriter_WriteU32(w, count);
  ChunkWriter_WriteU8(w, flagB);
}

// ---- type 4 ---------------------------------------------------------------------

bool BTGS2ApproachDef::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (version > 3) return true;
  if (!BTDefNode_Load(this, reader)) return false;
  // Read only to step over it; later versions do not have this word.
  if (version <= 1) in.U32();
  if (version == 0) {
    radius = in.F32();
    // Version 0 has no flag, so a radius above 0.005 stands for it: 1.5 turns the offset on, 0
    // leaves it off.
    useOffset = radius > 0.005f ? 1 : 0;
  } else {
    useOffset = in.U8() != 0 ? 1 : 0;
    radius = in.F32();
    if (version == 3) attempts = in.U32();
  }
  return in.ok;
}

void BTGS2ApproachDef::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 3);
  BTDefNode_Save(this, w);
  ChunkWriter_WriteU8(w, useOffset);
  ChunkWriter_WriteF32(w, radius);
  ChunkWriter_WriteU32(w, attempts);
}

// ---- factory --------------------------------------------------------------------

BTDefNode* BTDefNode_Create(uint32_t typeCode, uint32_t runtimeType) {
  // A null from the game's factory means it does not make this code, and the search goes on.
  if (g_btDefGame)
    if (BTDefNode* n = g_btDefGame(typeCode, runtimeType)) return n;
  // A table entry wins over the built-in class of the same code. Its answer is final: if the maker
  // returns null, the switch below is not tried.
  for (uint32_t i = 0; i < g_btDefFactoryCount; ++i)
    if (g_btDefFactory[i].typeCode == typeCode) return g_btDefFactory[i].make(typeCode, runtimeType);
  switch (typeCode) {
    case 1: return BTDefMake<BTDefNode>(typeCode, runtimeType);
    case 2: return BTDefMake<BTGS2WaitDef>(typeCode, runtimeType);
    case 3: return BTDefMake<BTGS2SplineDef>(typeCode, runtimeType);
    case 4: return BTDefMake<BTGS2ApproachDef>(typeCode, runtimeType);
    default: return nullptr;
  }
}

// Only the table is searched for duplicates, so codes 1 to 4 can be registered and then replace
// the engine's classes.
bool BTDefFactory_Register(uint32_t typeCode, BTDefMakeFn make) {
  if (!make || g_btDefFactoryCount >= kBTDefFactoryMax) return false;
  for (uint32_t i = 0; i < g_btDefFactoryCount; ++i)
    if (g_btDefFactory[i].typeCode == typeCode) return false;
  g_btDefFactory[g_btDefFactoryCount++] = BTDefFactoryEntry{typeCode, make};
  return true;
}

void BTDefFactory_SetGame(BTDefMakeFn make) { g_btDefGame = make; }

void BTDefFactory_Reset() {
  g_btDefFactoryCount = 0;
  g_btDefGame = nullptr;
}

// One shared static object that every caller gets; it must never be deleted or linked into a tree.
BTDefNode* BTDefNode_Empty() {
  static BTDefNode empty(0, 0);
  return &empty;
}

namespace {
// The node answers before its children, and |= calls every child even after one has answered true.
// The root is depth 0, so depths 0 to 127 are visited.
bool BTDefBroadcastAt(BTDefNode* node, NetMessage* message, uint32_t depth) {
  if (depth >= kBTMaxTreeDepth) return false;
  bool answer = node->HandleMessage(message);
  for (BTDefNode* c = node->firstChild; c; c = c->nextSibling) answer |= BTDefBroadcastAt(c, message, depth + 1);
  return answer;
}
// The id is compared before the depth check, so nodes at depth 128 can still be found but their
// children are not searched. With duplicate ids the first in depth-first order wins.
BTDefNode* BTDefFindAt(BTDefNode* node, uint32_t id, uint32_t depth) {
  if (node->id == id) return node;
  if (depth >= kBTMaxTreeDepth) return nullptr;
  for (BTDefNode* c = node->firstChild; c; c = c->nextSibling)
    if (BTDefNode* f = BTDefFindAt(c, id, depth + 1)) return f;
  return nullptr;
}
}  // namespace

bool BTDefNode_Broadcast(BTDefNode* node, NetMessage* message) {
  return node && message && BTDefBroadcastAt(node, message, 0);
}

BTDefNode* BTDefNode_FindById(BTDefNode* node, uint32_t id) { return node ? BTDefFindAt(node, id, 0) : nullptr; }

// Changes only the last link: node's parent is not set, and whatever chain already hangs on node
// comes along. A node already in the chain must not be passed, or the chain becomes a loop.
void BTDefNode_AppendSibling(BTDefNode* first, BTDefNode* node) {
  if (!first || !node) return;
  while (first->nextSibling) first = first->nextSibling;
  first->nextSibling = node;
}

// Compares only the successors, so first itself is never removed; the owner of the list has to
// move its head. The parent pointer of the removed node stays set.
bool BTDefNode_UnlinkSibling(BTDefNode* first, BTDefNode* node) {
  for (BTDefNode* p = first; p && p->nextSibling; p = p->nextSibling)
    if (p->nextSibling == node) {
      p->nextSibling = node->nextSibling;
      node->nextSibling = nullptr;
      return true;
    }
  return false;
}

// Clears the child's sibling link, so the child must already be out of its former chain. From here
// on the parent's destructor deletes it.
void BTDefNode_AddChild(BTDefNode* parent, BTDefNode* child) {
  child->parent = parent;
  child->nextSibling = nullptr;
  if (!parent->firstChild) parent->firstChild = child;
  else BTDefNode_AppendSibling(parent->firstChild, child);
}
