// The registry of the level's behaviour trees and the definition stream.
//
// Every tree of the running level is one BTTreeRecord under its tree id in
// BTDefinitionRegistry (256 buckets, bucket = id & 255, new entries at the
// head). Trees arrive in "AXBT" library chunks and from the GS2 entities,
// which insert their own tree and remove it when they go.
//
//   BTTreeRecord* r = BTTreeRecord_New();
//   if (!BTTreeRecord_Load(r, reader) ||
//       BTDefinitionRegistry_Insert(r->treeId, r) >= kBTRegistryBuckets)
//     BTTreeRecord_Delete(r);                 // refused: still the caller's
//
// Stream (little-endian u32 words): a tree record is {version 0..3, tree
// id, node count, reserved words (v1: one, v2-3: three), root frame}; a
// node frame is {0, type code, runtime type, child count, child frames,
// body}, a null node the three words 0, 0, 0.
#pragma once
#include <cstdint>

class BTDefNode;
class ChunkReader;
using ChunkWriter = ChunkReader;

struct BTTreeRecord {
  uint32_t treeId = 0;
  uint32_t nodeCount = 0;
  BTDefNode* root = nullptr;  // owning; null for an empty tree
};

constexpr uint32_t kBTRegistryBuckets = 256;

// A new empty record from the heap (null when out of memory) and its
// destruction with its tree.
BTTreeRecord* BTTreeRecord_New();
void BTTreeRecord_Delete(BTTreeRecord* record);
// Destroys the record's tree (for records on the stack).
void BTTreeRecord_Destruct(BTTreeRecord* record);
// Reads a record; false (the root left null, partial definitions destroyed)
// for a version above 3, a tree that cannot be built or a short stream.
bool BTTreeRecord_Load(BTTreeRecord* record, ChunkReader* reader);
bool BTTreeRecord_Save(const BTTreeRecord* record, ChunkWriter* writer);
// Attaches a freshly built tree and numbers its nodes in pre-order from
// node count + 1. Null does nothing.
void BTTreeRecord_SetRoot(BTTreeRecord* record, BTDefNode* root);
void BTDefNode_Renumber(BTDefNode* node, BTTreeRecord* record);

// A node frame; ok is in/out (set it true first). Null for an empty frame
// (ok unchanged) or on failure (ok false). Frames nested deeper than
// kBTMaxTreeDepth, a child count larger than the bytes left can hold, a
// type no factory makes and a null child fail.
BTDefNode* BTDefNode_LoadTree(ChunkReader* reader, bool* ok);
void BTDefNode_SaveTree(const BTDefNode* node, ChunkWriter* writer);

BTTreeRecord* BTDefinitionRegistry_Find(uint32_t treeId);
// The bucket index on success (the record now the registry's), or
// kBTRegistryBuckets when the id is present or there are no buckets.
uint32_t BTDefinitionRegistry_Insert(uint32_t treeId, BTTreeRecord* record);
// Destroys the record of the id with its tree; nothing for an absent id.
void BTDefinitionRegistry_Remove(uint32_t treeId);
// Frees the entry only; the record stays its owner's. False when absent.
bool BTDefinitionRegistry_Unlink(uint32_t treeId);
// Destroys every record, empties the buckets and forgets the library reader.
void BTDefinitionRegistry_Clear();
// Frees everything and makes 256 empty buckets.
void BTDefinitionRegistry_Reset();
// Destroys the trees that library chunks inserted (a level's unload);
// the trees entities inserted stay theirs. A library load of an id whose
// tree a library chunk inserted replaces that tree instead of refusing it.
void BTDefinitionRegistry_DropLibraryTrees();
uint32_t BTDefinitionRegistry_Count();
// Bumped by every Remove and Clear: definition pointers cached before a
// change of the stamp may be gone.
uint32_t BTDefinitionRegistry_Stamp();

// The versioned library body: u32 library version (0), u32 tree count,
// the records. False at the first record that fails or is a duplicate;
// records inserted before stay.
bool BTDefinitionRegistry_LoadAll(ChunkReader* reader);
// The plain body: u32 tree count, the records.
bool BTDefinitionRegistry_LoadPlain(ChunkReader* reader);

// The tree-library reader the AI module makes at start-up; the "AXBT"
// handler reads versioned bodies through it, and Clear destroys it.
class BTLibraryReader {
 public:
  virtual bool LoadAll(ChunkReader* reader) { return BTDefinitionRegistry_LoadAll(reader); }
  virtual ~BTLibraryReader() = default;
};
// Takes ownership (a present reader is destroyed first); null forgets it.
void BTDefinitionRegistry_SetLibraryReader(BTLibraryReader* reader);
BTLibraryReader* BTDefinitionRegistry_LibraryReader();

// Installs the "AXBT" chunk handler.
void BTLibraryChunks_Install();
