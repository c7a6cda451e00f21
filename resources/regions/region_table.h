// The level's region table ("ATRT"): small and large region records, a
// packed box tree over them and a GUID index. The records' state words are
// saved in checkpoints ("ATIG") and changed by host messages 190 and 206.
//
//   RegionTable* t = RegionTable_Get();
//   RegionRecord* r = RegionTable_FindByGuid(1234);
//   RegionTable_QueryBox(box, &visitor);     // records whose leaf box overlaps
#pragma once
#include <cstdint>

#include "foundation/containers/hash_set.h"
#include "foundation/spatial/packed_aabb_tree.h"

struct ChunkHeader;
class ChunkReader;
using ChunkWriter = ChunkReader;

class RegionRecord {
 public:
  virtual ~RegionRecord();
  // The record's point; false when it cannot be computed.
  virtual bool GetPoint(Vec3* out) const;

  uint32_t kindWord2 = 0, kindWord3 = 0;
  uint32_t guid = 0;
  uint32_t state = 1;  // the saved word
  uint32_t listCount = 0;
  const uint32_t* list = nullptr;  // into the shared list, or ownedList
  uint32_t* ownedList = nullptr;   // set by message 206
  Vec3 point{0.0f, 0.0f, 0.0f};
  float word13 = 1.0f;
  uint32_t word14 = 0;
  float word15 = 0.0f;
  uint32_t words16[3] = {};
};

// A record attached to an object: its point turns with that object.
class AttachedRegionRecord : public RegionRecord {
 public:
  bool GetPoint(Vec3* out) const override;
  uint32_t objectId = 0;  // word 20
  uint32_t words21[6] = {};  // words 21..26
};

// The attached object's 3 x 3 rotation by id (entity layer); absent: none.
using RegionObjectRotationFn = bool (*)(uint32_t objectId, Matrix3* rotation);
void RegionTable_SetObjectRotationSource(RegionObjectRotationFn fn);

struct RegionTable {
  RegionRecord* small = nullptr;
  uint32_t smallCount = 0;
  AttachedRegionRecord* large = nullptr;
  uint32_t largeCount = 0;
  PackedAabbTree tree;
  int8_t* treeNodes = nullptr;
  HashSet guidIndex;
  uint32_t* shared = nullptr;
  uint32_t sharedCount = 0;
};

// The engine's one table (set up empty on first use).
RegionTable* RegionTable_Get();
void RegionTable_Clear();

bool RegionTableChunk_Load(const ChunkHeader& header, ChunkReader* reader);
// Record i of the combined numbering (small records first), or null.
RegionRecord* RegionTable_Record(uint32_t index);
RegionRecord* RegionTable_FindByGuid(uint32_t guid);
// Visits the records whose tree leaves overlap the box.
using RegionVisitFn = void (*)(RegionRecord* record, void* context);
void RegionTable_QueryBox(const Aabb& box, RegionVisitFn visit, void* context);

// The "ATIG" chunk of the records' state words.
bool AtrtTable_SaveState(ChunkWriter* writer);
// Reads a whole "ATIG" chunk (tag and header included). False, and nothing
// changed, for another version or counts that differ from the table's.
bool AtrtTable_RestoreState(ChunkReader* reader);

// A system message delivered by the network layer with its sender.
constexpr uint32_t kRegionMessageSetState = 190;
constexpr uint32_t kRegionMessageSetList = 206;
struct RegionMessage {
  uint32_t id;
  bool fromHost;
  const uint8_t* payload;  // little-endian words
  uint32_t size;
};
// True when the message was applied. Only the host may send either; a
// payload shorter than its count says is dropped whole.
bool RegionTable_OnMessage(RegionTable* table, const RegionMessage& message);
