// Writer of "AXAT" chunks (animation assets: sequences and variation sets
// with their clips, rows and exit clips) on a ChunkBuilder, in every list
// and record version the reader knows. Independent of the engine's reader.
//
//   AxatAssetSpec a;
//   a.id = 7; a.clips.push_back(AxatClipSpec{}); a.clips[0].tags = {runTag};
//   ChunkBuilder b;
//   b.FileHeader();
//   AnimAssetWriter_Chunk(b, {a});      // header version 3: new list
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

struct AxatClipSpec {
  uint32_t version = 9;       // C: 0..9 are read, 10 and up end the record
  bool weighted = false;      // a variation set's clip: D, the clip, weight
  uint32_t weightedVersion = 2;
  uint32_t flags = 0;
  uint32_t loopValue = 0;     // a count, or f32 bits (flag 8)
  uint32_t blendKind = 0;
  float blendTime = 0.0f;
  uint32_t fadeInEase = 0;
  float fadeOutTime = 0.0f;
  uint32_t fadeOutEase = 0;
  float weightMin = 0.0f;
  float weightMax = 1.0f;
  uint32_t fixedAnimId = 0;
  uint32_t extra = 0;
  std::vector<uint32_t> tags;
  float weight = 1.0f;
};

struct AxatRowSpec {
  bool fixed = true;
  uint32_t assetId = 0xFFFFFFFFu;  // fixed rows (and every row of version 2)
  std::vector<uint32_t> tags;
};

struct AxatAssetSpec {
  bool variation = false;
  uint32_t oldKind = 0;         // old lists: 3 a variation set, else a sequence
  uint32_t version = 6;         // V: 2..6 are read
  uint32_t variationVersion = 3;  // W: 0..3 are read
  uint32_t legacyWord = 0;      // written before V for old-list sequences
  uint32_t id = 0;
  std::string name = "asset";
  std::vector<uint32_t> tags;
  std::vector<AxatClipSpec> clips;
  std::vector<AxatRowSpec> rows;
  bool hasExit = false;
  AxatClipSpec exitClip;
  uint32_t propSetKey = 0;
  float delayMax = 30.0f, delayMin = 10.0f, totalWeight = 0.0f;
  uint32_t selectMode = 0;
  float fadeStartDistance = 58.904865f, maxDistance = 70.685837f;
  bool hasMaxDistance = false;
};

void AnimAssetWriter_Clip(ChunkBuilder& b, const AxatClipSpec& clip);
void AnimAssetWriter_Asset(ChunkBuilder& b, const AxatAssetSpec& asset, bool newList, uint32_t headerVersion);
// One "AXAT" chunk: versions 0 and 1 old lists, 2 and 3 new lists; 1 and 2
// end with the trailing word.
ChunkBuilder& AnimAssetWriter_Chunk(ChunkBuilder& b, const std::vector<AxatAssetSpec>& assets,
                                    uint32_t headerVersion = 3);

// Chunk files for the "AXAT" fuzz target: every list version, both asset
// kinds, rows, exit clips and old clip versions.
std::vector<std::vector<uint8_t>> AnimAssetWriter_FuzzSeeds();
