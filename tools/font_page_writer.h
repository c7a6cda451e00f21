// Writer of a font page image for tests and sample data: the printable
// ASCII characters drawn from a 5 x 7 dot pattern at twice its size (10 x
// 14 texels, one texel in from the cell's corner) in cells of 16 x 16
// texels, 16 to a row, white with the dots in alpha, as an uncompressed
// RGBA DDS of one level.
//
//   std::vector<uint8_t> image = FontPageWriter_AsciiImage();   // 256 x 128
//   FontWriterPage page = FontPageWriter_AsciiPage("Fonts\\text.dds");
#pragma once
#include <cstdint>
#include <vector>

#include "tools/asset_chunk_writer.h"

constexpr uint32_t kFontPageCell = 16;
constexpr uint32_t kFontPageWidth = 256, kFontPageHeight = 128;
// Texels a glyph takes in width, and the line height its font should have.
constexpr float kFontPageGlyphWidth = 12.0f, kFontPageLineHeight = 16.0f;

// Whether dot (column, row) of the character's 5 x 7 pattern is set
// (false outside ' '..'~' and the pattern).
bool FontPageWriter_Dot(uint32_t c, uint32_t column, uint32_t row);
// The page image of ' '..'~'.
std::vector<uint8_t> FontPageWriter_AsciiImage();
// The page record naming `texture`: ' '..'~' at their cells.
FontWriterPage FontPageWriter_AsciiPage(const char* texture);

// The stored file names of the two text fonts: the default font
// ("\fonts\Textezigasha", name hash 0xC9966885) and the subtitles' font,
// named so that its name hash is their font key 0x7430BBF4.
constexpr const char* kFontPageTextFontFile = "Textezigasha.fnt";
constexpr const char* kFontPageSubtitleFontFile = "Subtitles_ameqkunb.fnt";
// A fonts file ("Fonts\fonts.ovx" of the sample data): the page image as a
// resource texture, then both fonts over that one page.
std::vector<uint8_t> FontPageWriter_FontsFile();
