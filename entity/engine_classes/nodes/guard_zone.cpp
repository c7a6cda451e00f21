/*
 * Saves and loads a zone's node ids, radius and boxes, and draws one of its available nodes at
 * random. Load replaces the two heap arrays, which the zone owns and its destructor frees, and
 * passes each count through GuardZoneCount before allocating. Ids become nodes only at pick time,
 * so an id without a node is passed over.
 */
#include "entity/engine_classes/nodes/guard_zone.h"

#include <new>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/random.h"

namespace {
// A count read from the stream, refused (0, with a console line) when its
// records could not fit in what is left.
int32_t GuardZoneCount(GuardZone* z, ChunkReader* r, uint32_t recordBytes, const char* what) {
  int32_t count = 0;
  ChunkReader_ReadI32(r, &count);
  if (count <= 0) return 0;
  // The product is taken in 64 bits so that a large count cannot wrap; 3 boxes of 40 bytes need
  // 120 bytes left.
  if (uint64_t(count) * recordBytes > ChunkReader_BytesAvailable(r)) {
    Console_PrintfNarrow("GuardZone %u: %d %s past the end of its data dropped", z->guid, count, what);
    ChunkReader_SkipChecked(r, uint32_t(ChunkReader_BytesAvailable(r) & 0xFFFFFFFFu));
    return 0;
  }
  return count;
}
}  // namespace

GuardZone::GuardZone(EntityGuid id, uint16_t cls) : Node(id, cls) {}

GuardZone::~GuardZone() {
  Heap_Free(zoneNodes);
  Heap_Free(boxes);
}

Entity* GuardZone_Create(EntityGuid guid) { return new (std::nothrow) GuardZone(guid); }

void GuardZone::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kGuardZoneVersion);
  Node_SaveBlock(this, w);
  ChunkWriter_WriteI32(w, zoneNodeCount);
  for (int32_t i = 0; i < zoneNodeCount; ++i) ChunkWriter_WriteU32(w, zoneNodes[i]);
  ChunkWriter_WriteF32(w, radius);
  ChunkWriter_WriteU32(w, hasBoxes ? 1u : 0u);
  // With hasBoxes off a count of 0 is written, so boxes still in memory are not saved.
  const int32_t boxes_ = hasBoxes ? boxCount : 0;
  ChunkWriter_WriteI32(w, boxes_);
  for (int32_t i = 0; i < boxes_; ++i)
    for (uint32_t word : boxes[i].words) ChunkWriter_WriteU32(w, word);
}

void GuardZone::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  Node_LoadBlock(this, r);
  if (version > kGuardZoneVersion) return;
  Heap_Free(zoneNodes);
  zoneNodes = nullptr;
  zoneNodeCount = GuardZoneCount(this, r, 4, "zone nodes");
  if (zoneNodeCount) {
    zoneNodes = static_cast<uint32_t*>(Heap_AllocArray(4, uint64_t(zoneNodeCount)));
    if (!zoneNodes) zoneNodeCount = 0;
    for (int32_t i = 0; i < zoneNodeCount; ++i) ChunkReader_ReadU32(r, &zoneNodes[i]);
  }
  ChunkReader_ReadF32(r, &radius);
  if (version == 0) return;
  // Version 2 holds the flag in four bytes, version 1 in one; the wrong width would shift the box
  // count after it.
  if (version == 2) {
    uint32_t word = 0;
    ChunkReader_ReadU32(r, &word);
    hasBoxes = word != 0;
  } else {
    uint8_t byte = 0;
    ChunkReader_ReadU8(r, &byte);
    hasBoxes = byte != 0;
  }
  Heap_Free(boxes);
  boxes = nullptr;
  boxCount = GuardZoneCount(this, r, sizeof(GuardZoneBox), "boxes");
  if (boxCount) {
    boxes = static_cast<GuardZoneBox*>(Heap_AllocArray(sizeof(GuardZoneBox), uint64_t(boxCount)));
    if (!boxes) boxCount = 0;
    for (int32_t i = 0; i < boxCount; ++i)
      for (uint32_t& word : boxes[i].words) ChunkReader_ReadU32(r, &word);
  }
}

Node* GuardZone_PickAvailableNode(GuardZone* z) {
  uint32_t k = 0;
  for (int32_t i = 0; i < z->zoneNodeCount; ++i) {
    Node* n = Node_FindById(z->zoneNodes[i]);
    if (n && n->IsAvailable()) ++k;
  }
  if (k == 0) return nullptr;
  // With k = 3 and a draw of 11, 11 >> 1 is 5 and 5 % 3 is 2: two available nodes are passed over
  // and the third is returned.
  uint32_t pick = (Random_Next() >> 1) % k;
  for (int32_t i = 0; i < z->zoneNodeCount; ++i) {
    Node* n = Node_FindById(z->zoneNodes[i]);
    // pick counts down on available nodes only, since && stops before it for the others.
    if (n && n->IsAvailable() && pick-- == 0) return n;
  }
  return nullptr;
}
