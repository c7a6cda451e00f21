// Writers of the effect template chunks ("FXPT", "FXST", "FXET", "FXTT")
// and of the fog, light-sample, screen-effect and alias chunks ("FOG ",
// "GISN", "FSX2", "AFSO", "APFO"), field for field in the layout of each
// version, for tests, fuzz seeds and sample data.
//
//   ChunkBuilder b;
//   b.FileHeader();
//   FxptWriter p;  p.version = 27;  p.id = 5;  p.flags = 4;
//   FxptWriter_Write(b, p);
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/blueprint_writer.h"

class ChunkBuilder;

// A curve record of N components holding `samples` (table-only record).
CurveWriterRecord CurveWriter_Table(uint32_t components, std::vector<float> samples);

struct FxTextureRefWriter {
  uint32_t version = 3;  // 0 or above 3: the block is the version word only
  std::string name = "tex";
  uint32_t word = 0;
  uint32_t listVersion = 1;
  std::vector<std::vector<uint32_t>> frames;  // five words each
  float value = 0.0f;   // version 3: a constant curve of this value
  uint32_t valueWord = 0;  // below version 3
  uint8_t flags[4] = {};
};
void FxTextureRefWriter_Write(ChunkBuilder& b, const FxTextureRefWriter& t);

struct FxptWriter {
  uint32_t version = 27;  // 18..27
  uint32_t id = 1;
  std::string name = "particle";
  CurveWriterRecord a = CurveWriter_Table(4, {1, 1, 1, 1});
  CurveWriterRecord b = CurveWriter_Table(2, {0.5f, 0.0f});  // below 20: one component
  CurveWriterRecord c = CurveWriter_Table(1, {2});
  CurveWriterRecord d = CurveWriter_Table(1, {3});
  FxTextureRefWriter texture;
  uint32_t words[12] = {};  // w1..w11 in words[1..11]
  uint32_t flags = 0;
};
void FxptWriter_Write(ChunkBuilder& b, const FxptWriter& t);

struct FxstWriter {
  uint32_t version = 14;  // 8..14
  uint32_t id = 1;
  std::string name = "spawn";
  float temporary = 0.25f;  // version 9 and later: becomes word 6
  uint32_t words[18] = {};  // words 1..17
  uint32_t flags = 0;
};
void FxstWriter_Write(ChunkBuilder& b, const FxstWriter& t);

struct FxEmitterWriter {
  uint32_t particleId = 0;
  uint32_t targetKind = 2;
  std::string targetName = "bone";
  uint8_t byte = 0;
  bool trail = false;
};

struct FxetWriter {
  uint32_t version = 21;  // 19..21
  uint32_t id = 1;
  std::string name = "effect";
  uint32_t words[9] = {};  // words 1..8
  std::vector<FxEmitterWriter> emitters;
  uint32_t flags = 0;
  uint32_t skippedBlocks = 0;
  int64_t storedEmitterCount = -1;  // hostile data
};
void FxetWriter_Write(ChunkBuilder& b, const FxetWriter& t);

struct FxttWriter {
  uint32_t version = 8;
  uint32_t id = 1;
  std::string name = "trail";
  FxTextureRefWriter texture;
  uint32_t flags = 0;
};
void FxttWriter_Write(ChunkBuilder& b, const FxttWriter& t);

// An id map block: groups of {key, pairs (from, to)}.
struct IdMapWriterGroup {
  uint32_t key = 0;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  int64_t storedPairCount = -1;  // hostile data
};
void IdMapWriter_WriteBlock(ChunkBuilder& b, const std::vector<IdMapWriterGroup>& groups);
// "APFO": the spawn block, the particle block and (version 2) the trail block.
void EffectAliasWriter_Write(ChunkBuilder& b, uint32_t version, const std::vector<IdMapWriterGroup>& spawn,
                             const std::vector<IdMapWriterGroup>& particle,
                             const std::vector<IdMapWriterGroup>& trail);
// "AFSO" (version 0).
void FsfxRemapWriter_Write(ChunkBuilder& b, const std::vector<IdMapWriterGroup>& groups);

// "FOG " with flags (bit 0 fog, bit 1 second feature); version 1 carries the
// ten values (the fourth word unused).
void FogWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t flags, const float* values10);
// "GISN": count nodes of 15 floats (node i holds i + j / 16), count stored
// in the header (storedCount replaces it when not negative).
void LightSampleWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t flags, uint32_t count,
                             int64_t storedCount = -1);
// "FSX2" with an opaque preset body.
void FsfxPresetWriter_Write(ChunkBuilder& b, uint32_t version, const std::vector<uint8_t>& body);

// Seeds of fuzz_effect_chunks_fuzz: chunk files with every effect chunk.
std::vector<std::vector<uint8_t>> EffectChunkWriter_FuzzSeeds();
