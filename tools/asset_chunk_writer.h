// Writers of the asset-level chunks for tests, fuzz seeds and sample data:
// "EMOD" and "STPS" (asset entries and start points), "DCAL" (decals),
// "FONT" and "FNTK" (fonts), "SKYB"/"SKYS" (sky), "UIAN" (interface
// animations with opaque bodies) and "DLRU" (content packs). Each appends
// one whole chunk to a ChunkBuilder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkBuilder;

void AssetWriter_Model(ChunkBuilder& b, const char* path);
// rotation: 9 floats (rows), position: 3; index from version 2, extra from 3.
void AssetWriter_StartPoint(ChunkBuilder& b, uint32_t version, const float* rotation9, const float* position3,
                            uint32_t index, float extra);

struct DecalWriterType {
  std::string name;
  uint32_t typeId = 0, word2 = 0, word3 = 64;
  uint8_t flag1 = 0, flag2 = 1;
  float values[3] = {0.2f, 5.0f, 30.0f};
  uint8_t flags345[3] = {1, 1, 1};
  uint32_t words4to7[4] = {};
};
struct DecalWriterRect {
  float x, y, width, height;
  uint32_t mirror;
  float size1, size2;
};
struct DecalWriterSet {
  std::string name;
  uint32_t word = 0, decalTypeId = 0;
  uint8_t flag = 1;
  std::vector<DecalWriterRect> rects;
};
// The fields the version stores (the dropped strings are written as "x").
void DecalWriter_Chunk(ChunkBuilder& b, uint32_t version, const std::vector<DecalWriterType>& types,
                       const std::vector<DecalWriterSet>& sets);

struct FontWriterGlyph {
  float u, v, width;
  float fieldU, fieldWidth;  // version 4 and later
  uint16_t character, kerningIndex;
};
struct FontWriterPage {
  std::string texture;
  uint16_t first, last;
  uint32_t width, height;
  std::vector<FontWriterGlyph> glyphs;
};
void FontWriter_Chunk(ChunkBuilder& b, uint32_t version, const char* fileName, float lineHeight, uint8_t distanceField,
                      float verticalOffset, const std::vector<FontWriterPage>& pages);
// Glyphs of the characters first..last in order, 0.1 apart in u, 8 texels
// wide (field u 1, field width 2).
FontWriterPage FontWriter_DensePage(const char* texture, uint16_t first, uint16_t last, uint32_t size);
void FontWriter_Kerning(ChunkBuilder& b, const std::vector<uint16_t>& entries);

struct SkyWriterChunk {
  const char* tag = "SKYB";  // or "SKYS"
  uint32_t version = 8;
  std::vector<std::string> names;  // as many as the version stores
  uint32_t enableWord = 1;         // version 4 and later
  std::vector<uint32_t> legacyWords;  // w of each legacy entry (versions 7 to 11)
  float colour[3] = {10.0f, 20.0f, 30.0f};
  uint8_t settings[107] = {};  // the "SKYS" block from version 13, switch last
  uint8_t skyByte = 0;
};
void SkyWriter_Chunk(ChunkBuilder& b, const SkyWriterChunk& c);
// The values of the "SKYS" settings block (version 13 on) in stream order:
// base colour; haze colours 1 and 2; disable haze, disable haze 2, mirror
// haze 1 and mirror haze 2 below the horizon; sun colours 1 and 2; disable
// suns, disable sun 2; haze gradient powers 1, 2; sun gradient powers 1, 2;
// sun directions 1 and 2; the sky switch (the sky drawn). The defaults are
// the sky's own.
struct SkyWriterSettings {
  float baseColour[3] = {0.0f, 0.0f, 76.5f};
  float hazeColours[6] = {178.5f, 204.0f, 229.5f, 255.0f, 255.0f, 255.0f};
  uint8_t hazeFlags[4] = {0, 1, 0, 0};
  float sunColours[6] = {510.0f, 459.0f, 382.5f, 255.0f, 204.0f, 127.5f};
  uint8_t sunFlags[2] = {1, 1};
  float hazePowers[2] = {1.0f, 1.0f};
  float sunPowers[2] = {98.0f, 91.0f};
  float sunDirections[6] = {};
  uint8_t skySwitch = 1;
};
// Packs the values into SkyWriterChunk::settings.
void SkyWriter_PackSettings(const SkyWriterSettings& s, uint8_t out[107]);

struct InterfaceAnimWriterEntry {
  std::string name;
  std::vector<uint8_t> body;  // the GUI's bytes, opaque here
};
// Version 1 appends a trailing tree: a chain of `treeDepth` nested nodes
// (0: one leaf).
void InterfaceAnimWriter_Chunk(ChunkBuilder& b, uint32_t version, const std::vector<InterfaceAnimWriterEntry>& anims,
                               uint32_t treeDepth = 0);

void ContentPackWriter_Chunk(ChunkBuilder& b, uint32_t nameKey, uint32_t nameTableId, uint32_t blueprintKey);
