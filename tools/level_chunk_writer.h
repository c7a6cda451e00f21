// Writers of the resource chunks ("RSCF", "RSFL") and the level data chunks
// ("SBSN", "ASTS", "TXAN", "WPSG", "WTHR") in the layout of each version,
// for tests, fuzz seeds and sample data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

// "RSCF": type, kind or slot flags, data size (the data's own size unless
// storedSize is not negative), the name and the data.
void ResourceChunkWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t flags, uint32_t type, uint32_t kindOrFlags,
                               const char* name, const std::vector<uint8_t>& data, int64_t storedSize = -1);
// Blob cache block data (kind 14) of a version: the skipped list and the
// handed list, entries of {key, size, bytes}.
std::vector<uint8_t> BlobCacheWriter_Block(uint32_t version,
                                           const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& skipped,
                                           const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& handed);
// Particle shader block data (kind 17).
std::vector<uint8_t> ParticleShaderWriter_Block(const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& shaders);
// "RSFL" with its paths (count in the header).
void ResourceFileListWriter_Write(ChunkBuilder& b, const std::vector<std::string>& paths, int64_t storedCount = -1);

struct SoundZoneWriter {
  uint32_t wordA = 0;
  float box1[6] = {};
  float box2[6] = {0, 2, 0, 4, 0, 6};
  float params[4] = {1, 2, 3, 4};
  uint32_t wordF = 0;
  std::string name = "zone";
  uint32_t flags = 0, zoneId = 0, guid = 0;
  float distances[2] = {1, 2};
  float centre[3] = {};
  uint32_t wordG = 0, wordH = 0;
  float moreDistances[2] = {3, 4};
  uint32_t volumeWord = 0x766F6C31u;  // flags bit 2: one word the test double reads
};
struct SoundZonesWriter {
  uint32_t version = 14;
  uint32_t counter = 0;
  uint32_t setCount = 1;
  uint32_t setMask = 1, valueP = 0, valueR = 0, valueS = 0;
  std::string setName = "set";
  uint32_t nameHashQ = 0;  // version 13 and later
  std::vector<SoundZoneWriter> zones;
  int64_t storedCount = -1;
  // A zone tree that finds the zones: the zones' outer boxes together as
  // the root and a chain of nodes whose children keep their parent's box
  // (false: a fixed root and placeholder nodes).
  bool zoneTree = false;
};
void SoundZonesWriter_Write(ChunkBuilder& b, const SoundZonesWriter& z);

struct SoundStreamWriterEntry {
  std::string name;
  bool loop = false;
  uint32_t size = 0;
  uint32_t offset = 0;  // version 1 and later
};
void SoundStreamsWriter_Write(ChunkBuilder& b, uint32_t version, bool companion,
                              const std::vector<SoundStreamWriterEntry>& entries);

struct TextureAnimWriterSequence {
  float duration = 1.0f;
  uint32_t flags = 0;
  struct Frame {
    float u, v, start;
    uint32_t flags, mask;
  };
  std::vector<Frame> frames;
};
void TextureAnimWriter_Write(ChunkBuilder& b, uint32_t version, const char* name,
                             const std::vector<TextureAnimWriterSequence>& sequences);

void WpsgWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t value);

struct WeatherWriterZone {
  std::string name = "zone";
  uint32_t params[14] = {};
  std::string texture;
};
struct WeatherWriter {
  uint32_t version = 17;
  uint32_t oldWords[6] = {};  // below version 10 (the first: a count of 36-byte blocks in 4..9)
  uint32_t values[10] = {};   // weather values 1..9
  std::vector<uint32_t> list10;  // versions 13..16
  std::vector<uint32_t> list11;  // versions 12..16
  std::vector<WeatherWriterZone> zones;  // above version 15
};
void WeatherWriter_Write(ChunkBuilder& b, const WeatherWriter& w);
