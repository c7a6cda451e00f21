// Writers of the table chunks for tests, fuzz seeds and sample data: "ENTI",
// "TEXT", "TXST", "WKXT", "HTXT", "SUBT", "MARE" and "AMRO", each appended
// to a ChunkBuilder as one chunk.
//
//   ChunkBuilder b;
//   b.FileHeader();
//   TableChunkWriter_TextTable(b, 1, 0x1234, {{key, u"Hello"}});
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

void TableChunkWriter_Entity(ChunkBuilder& b, uint32_t flags, uint32_t guid, uint16_t classId,
                             const std::vector<uint8_t>& body);
void TableChunkWriter_TextureList(ChunkBuilder& b, const std::vector<std::string>& names);

struct StreamedTextureWriterRecord {
  uint32_t nameHash;
  uint32_t offset;
  uint32_t dataSize;
  uint32_t wordA;
  int32_t group;  // local group index, or -2
  uint32_t secondKey;
  uint32_t wordB;
  uint8_t flag;
};
void TableChunkWriter_StreamedTextures(ChunkBuilder& b, uint32_t version, const std::vector<std::string>& groups,
                                       const std::vector<StreamedTextureWriterRecord>& records);

struct WkxtWriterRect {
  float u0, v0, u1, v1, width, height;
  std::string name;  // versions below 2: the key is its name hash
  uint32_t key;      // versions 2 and above
};
void TableChunkWriter_Wkxt(ChunkBuilder& b, uint32_t version, const char* textureName, uint32_t textureHash,
                           const std::vector<WkxtWriterRect>& rects);

struct TextWriterEntry {
  uint32_t key;
  std::u16string text;  // the zero unit is added
};
// Header version 0 stores no id and size (the id is the default table's).
void TableChunkWriter_TextTable(ChunkBuilder& b, uint32_t version, uint32_t tableId,
                                const std::vector<TextWriterEntry>& entries);

struct SubtitleWriterLine {
  uint32_t textKey;
  float start, end;
};
struct SubtitleWriterSet {
  uint32_t key;
  std::vector<SubtitleWriterLine> lines;
};
void TableChunkWriter_Subtitles(ChunkBuilder& b, const std::vector<SubtitleWriterSet>& sets);

// One material of a "MARE" chunk: the id, the render-index word (the share
// id for version 29), texture hashes and animation hash, mode and option
// flags, the albedo modifier (versions 23 and later); every other field is
// written as a recognisable pattern.
struct MaterialWriterRecord {
  uint32_t id;
  uint32_t indexWord;
  uint32_t textureHash[10];
  uint32_t animHash;
  uint32_t mode;
  uint32_t optionFlags;
  uint32_t wordI;
  float albedo[4] = {700.0f, 701.0f, 702.0f, 703.0f};
  // A water material (word D 1) keeps its parameters in blocks L, M and Q;
  // other records get the writer's counting words there.
  bool water = false;
  float blockL[13] = {}, blockM[6] = {}, blockQ[6] = {};
};
void TableChunkWriter_Materials(ChunkBuilder& b, uint32_t version, const std::vector<MaterialWriterRecord>& records);

struct MaterialRemapWriterGroup {
  uint32_t key;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
};
void TableChunkWriter_MaterialRemap(ChunkBuilder& b, uint32_t version,
                                    const std::vector<MaterialRemapWriterGroup>& groups);

// Fuzz seeds: chunk files of one kind.
std::vector<std::vector<uint8_t>> TableChunkWriter_FuzzSeeds(const char* tag);
