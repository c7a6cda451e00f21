// Fonts for the text renderer: "FONT" chunks (versions 3 to 5) build Font
// records into a table of 6 fonts, "FNTK" attaches a kerning table to the
// font loaded last. Text drawing finds glyphs with Font_FindGlyph.
//
//   const FontPage* page = nullptr;
//   const FontGlyph* g = Font_FindGlyph(Fonts_Current(), u'A', 0, &page);
//   float k = Font_Kerning(Fonts_Current(), g, u'V', scale);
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
  float u, v, third;
  uint32_t metrics[2];  // version 4 and later; zero otherwise
  uint16_t character;
  uint16_t kerningIndex;  // kFontNoKerning = none
};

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
  uint32_t secondMetric;
  FontPage* pages;
  uint32_t pageCount;
  char name[kFontNameSize + 8];  // "\fonts\" + file name up to its first "."
  float scale;
  uint16_t* kerning;  // null when absent
  uint32_t kerningCount;
  uint8_t oldLayout;
};


bool FontChunk_Load(const ChunkHeader& header, ChunkReader* stream);
bool FontKerningChunk_Load(const ChunkHeader& header, ChunkReader* stream);
void Font_Delete(Font* font);

// The glyph of the character (see the file comment for the page rules); a
// character found nowhere is looked up as "?", except carriage return (null).
const FontGlyph* Font_FindGlyph(const Font* font, uint32_t character, uint32_t flags, const FontPage** outPage);
// Kerning between the glyph and the following character, times scale (0
// without a kerning entry).
float Font_Kerning(const Font* font, const FontGlyph* glyph, uint32_t next, float scale);

const Font* Fonts_At(uint32_t index);  // null for an empty entry
const Font* Fonts_Current();
int32_t Fonts_CurrentIndex();  // -1 = none
// The fonts-changed flag: set when a font is added; Take clears it.
bool Fonts_TakeChanged();
// Deletes every font (renderer shutdown, tests).
void Fonts_ReleaseAll();
