// Writer of "pasd" animation-set grid chunks on a ChunkBuilder: the
// fixtures and fuzz seeds of the grid reader. Every record version the
// reader knows can be written; counts and byte sizes can be stored apart
// from the records (hostile data).
//
//   PasdGridDesc g;
//   g.gridId = 7;
//   PasdEntryDesc cell;
//   cell.clip.animation = NameHash_Compute("walk");
//   g.cells.push_back({0, 0, 1, cell});
//   ChunkBuilder b;
//   PasdWriter_Chunk(b, g);
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

constexpr uint32_t kPasdCellClass = 0x0F5125B8;
constexpr uint32_t kPasdCellExClass = 0xAA26D04F;
constexpr uint32_t kPasdRegionSetClass = 0x59952F0F;

struct PasdClipDesc {
  uint32_t version = 2;
  uint32_t entryVersion = 0;
  uint32_t animation = 0;
  float speedFactor = 1.0f;
  uint32_t word1 = 0, word2 = 0;
  uint32_t flags = 0;                          // version 1 and later
  float angleA = 1.5707964f, angleB = 1.5707964f;  // version 2
};

struct PasdItemDesc {
  float keyAngle = 0.0f;
  uint32_t word = 0;
  uint32_t version = 0;
  PasdClipDesc clip;
};

struct PasdRegionDesc {
  uint32_t version = 0;
  float coreMin = 0.0f, coreMax = 0.0f;
  uint32_t holdingAnim = 0, itemPoseAnim = 0;
  float poseMin = 0.0f, poseMax = 0.0f;
  uint32_t words[3] = {};
  uint32_t leanA = 0, leanB = 0;
  std::vector<PasdItemDesc> items;
  int64_t itemCount = -1;  // >= 0: stored instead of items.size()
};

enum PasdEntryKind : uint32_t { kPasdCell = 0, kPasdCellEx = 1, kPasdRegionSet = 2, kPasdRaw = 3 };

struct PasdEntryDesc {
  PasdEntryKind kind = kPasdCell;
  uint32_t format = 2;
  uint32_t classHash = 0;  // 0: the kind's class
  int64_t byteSize = -1;   // >= 0: stored instead of the body's size
  // Cell and extended cell.
  uint32_t cellVersion = 1;
  PasdClipDesc clip;
  uint32_t holdingAnim = 0, itemPoseAnim = 0;
  float poseMin = 0.0f, poseMax = 0.0f;
  uint32_t cellWords[3] = {};
  int32_t tag = -1;  // cell version 1; region set version 1
  uint32_t cellExVersion = 1;
  uint32_t extraWords[6] = {};
  uint32_t droppedWord = 0x5EEDu;  // the extended cell's word of version 0
  // Region set.
  uint32_t setVersion = 1;
  uint32_t setEntryVersion = 0;
  uint32_t setWord = 0;
  std::vector<PasdRegionDesc> regions;
  int64_t regionCount = -1;
  // Raw: these bytes are the body.
  std::vector<uint8_t> raw;
};

struct PasdCellDesc {
  uint32_t state, posture, speed;
  PasdEntryDesc entry;
};

struct PasdGridDesc {
  uint32_t chunkVersion = 2;
  bool present = true;
  uint32_t gridId = 1;
  uint32_t stateCount = 4, postureCount = 11, speedCount = 4;
  // Cells not listed are written as absent. The loops run over the stored
  // counts (at most 16 each) unless cellLimit >= 0 stops them earlier.
  std::vector<PasdCellDesc> cells;
  int64_t cellLimit = -1;
};

// The entry body of the kind (no reference words).
void PasdWriter_EntryBody(ChunkBuilder& b, const PasdEntryDesc& e);
// One entry reference: format word, class hash, for format 2 the byte size,
// then the body.
void PasdWriter_EntryReference(ChunkBuilder& b, const PasdEntryDesc& e);
// The chunk body after the header.
void PasdWriter_Body(ChunkBuilder& b, const PasdGridDesc& g);
// A whole "pasd" chunk.
ChunkBuilder& PasdWriter_Chunk(ChunkBuilder& b, const PasdGridDesc& g);
// A small grid: plain cells for every speed of (state, posture), and a
// region set of two regions for speed 2.
PasdGridDesc PasdWriter_Sample(uint32_t gridId, uint32_t state, uint32_t posture);
// Seeds of fuzz_anim_set_grid_fuzz: files of one grid chunk each.
std::vector<std::vector<uint8_t>> PasdWriter_FuzzSeeds();
