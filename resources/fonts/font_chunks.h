// Fonts for the text renderer: "FONT" chunks (versions 3 to 5) build Font
// records into a table of 6 fonts, "FNTK" attaches a kerning table to the
// font its file registered just before. Text drawing works on the current
// font.
//
//   Font_Select(Font_FindByNameHash(hash));
//   const FontPage* page = nullptr;
//   const FontGlyph* g = Font_FindGlyph(Fonts_Current(), u'A', 0, &page);
//   float k = Font_Kerning(u'A', u'V', scale);
//
// The table is filled under LoaderTablesScope (the loading page draws text
// from it while the loader thread reads fonts).
#pragma once
#include <cstdint>

class ChunkReader;
struct ChunkHeader;

constexpr uint32_t kFontTableSize = 6;
constexpr uint32_t kFontNameSize = 100;
constexpr uint16_t kFontNoKerning = 0xFFFF;
// Font_FindGlyph flag: look "a".."z" up as upper case.
constexpr uint32_t kFontFlagUpperCase = 0x200;

struct FontGlyph {
  float u, v, width;
  float fieldU, fieldWidth;  // distance-field fonts: the glyph with its padding; version 4 and later
  uint16_t character;
  uint16_t kerningIndex;  // kFontNoKerning = none
};
static_assert(sizeof(FontGlyph) == 24, "a glyph record is 24 bytes");

struct FontPage {
  char textureName[kFontNameSize];
  int32_t textureSlot;  // streaming slot, -1 = no texture
  FontGlyph* glyphs;
  uint16_t firstChar, lastChar;
  uint32_t textureWidth, textureHeight;
  uint32_t glyphCount;
};

struct Font {
  float lineHeight;
  float verticalOffset;  // 0 before version 5
  FontPage* pages;
  uint32_t pageCount;
  char name[kFontNameSize];  // "\fonts\" + stored name up to its first ".", cut to fit
  float scale;
  uint16_t* kerning;  // null when absent
  uint32_t kerningCount;
  uint8_t distanceField;
};

bool FontChunk_Load(const ChunkHeader& header, ChunkReader* stream);
bool FontKerningChunk_Load(const ChunkHeader& header, ChunkReader* stream);
void Font_Free(Font* font);

// The glyph of the character (see the file comment for the page rules); a
// character found nowhere is looked up as "?", except carriage return (null).
// Button and colour code units are answered first by the finder the text
// renderer installs.
const FontGlyph* Font_FindGlyph(const Font* font, uint32_t character, uint32_t flags, const FontPage** outPage);
using FontButtonGlyphFinder = const FontGlyph* (*)(uint32_t character, uint32_t flags, const FontPage** outPage);
void Fonts_SetButtonGlyphFinder(FontButtonGlyphFinder finder);
// The texture group new font pages go into (-1: the resource context's).
void Fonts_SetTextureGroup(int32_t group);
// Kerning in the current font between two characters, times scale (0
// without a kerning entry).
float Font_Kerning(uint32_t previous, uint32_t next, float scale);

// The font becomes current when the index names a used slot, otherwise the
// default font does.
void Font_Select(int32_t index);
int32_t Font_FindByName(const char* name);  // ignoring case; -1 = none
int32_t Font_FindByNameHash(uint32_t hash);  // -1 = none
void Fonts_SetDefault(int32_t index);
int32_t Fonts_DefaultIndex();

const Font* Fonts_At(uint32_t index);  // null for an empty entry
const Font* Fonts_Current();
int32_t Fonts_CurrentIndex();  // -1 = none
// Set when the first font is registered; cleared when the fonts are released.
bool Fonts_Ready();
// The fonts-changed flag: set when a font is added; Take clears it.
bool Fonts_TakeChanged();
// Frees every font and clears the ready flag (renderer shutdown, tests).
void Fonts_ReleaseAll();
