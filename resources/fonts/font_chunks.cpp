/*
 * Turns font chunks into heap-owned records, keeps them in a small fixed table and answers glyph
 * and kerning lookups from it. A font is read and checked in full before it enters the table;
 * entering also makes it current, raises the changed flag and marks it as the target of a kerning
 * chunk. Kerning is checked against that target's glyphs before it is attached, so the glyphs must
 * be loaded first. The table owns its fonts until all are released together.
 */
#include "resources/fonts/font_chunks.h"

#include <cstring>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_util.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/resource_context.h"
#include "resources/services/texture_service.h"

namespace {

Font* g_fontTable[kFontTableSize];
int32_t g_currentFont = -1;
int32_t g_defaultFont = 0;
bool g_fontsChanged = false;
bool g_fontsReady = false;
// The font the last "FONT" chunk registered; a "FNTK" chunk belongs to it
// alone (null after a font was refused or dropped, or once kerned).
Font* g_kerningTarget = nullptr;
FontButtonGlyphFinder g_buttonFinder = nullptr;
int32_t g_textureGroup = -1;  // -1: the resource context's group

struct FontsAtExit {
  ~FontsAtExit() { Fonts_ReleaseAll(); }
} g_fontsAtExit;

// Reads one page record with its glyphs; false when the page is refused.
bool FontReadPage(FontPage* page, ChunkReader* s, uint32_t version) {
  uint32_t stored = 0, unused = 0;
  if (!ChunkReader_ReadChecked(s, page->textureName, kFontNameSize) || !ChunkReader_ReadChecked(s, &stored, 4) ||
      !ChunkReader_ReadChecked(s, &unused, 4) || !ChunkReader_ReadChecked(s, &page->firstChar, 2) ||
      !ChunkReader_ReadChecked(s, &page->lastChar, 2) || !ChunkReader_ReadChecked(s, &page->textureWidth, 4) ||
      !ChunkReader_ReadChecked(s, &page->textureHeight, 4) || !ChunkReader_ReadChecked(s, &page->glyphCount, 4))
    return false;
  page->textureName[kFontNameSize - 1] = 0;
  // Version 3 glyphs store three floats and two 16-bit values, 12 + 4 = 16 bytes; later versions
  // add two floats for 24. The size feeds the count check below, which runs before any glyph
  // memory is allocated.
  const uint32_t glyphBytes = version == 3 ? 16 : 24;
  // The half-texel shift divides by the texture size, and the lookup needs
  // at least one glyph per page.
  if (page->glyphCount == 0 || page->textureWidth == 0 || page->textureHeight == 0 ||
      page->glyphCount > ChunkReader_BytesLeft(s) / glyphBytes) {
    const uint32_t count = page->glyphCount;
    page->glyphCount = 0;
    Console_PrintfNarrow("FONT: page \"%s\" with %u glyphs on a %ux%u texture refused", page->textureName, count,
                         page->textureWidth, page->textureHeight);
    return false;
  }
  page->glyphs = static_cast<FontGlyph*>(Heap_AllocArray(sizeof(FontGlyph), page->glyphCount));
  if (!page->glyphs) {
    page->glyphCount = 0;
    return false;
  }
  for (uint32_t i = 0; i < page->glyphCount; ++i) {
    FontGlyph& g = page->glyphs[i];
    g.fieldU = g.fieldWidth = 0.0f;
    bool ok = ChunkReader_ReadChecked(s, &g.u, 4) && ChunkReader_ReadChecked(s, &g.v, 4) &&
              ChunkReader_ReadChecked(s, &g.width, 4);
    if (version >= 4) ok = ok && ChunkReader_ReadChecked(s, &g.fieldU, 4) && ChunkReader_ReadChecked(s, &g.fieldWidth, 4);
    ok = ok && ChunkReader_ReadChecked(s, &g.character, 2) && ChunkReader_ReadChecked(s, &g.kerningIndex, 2);
    if (!ok) return false;
  }
  const NameHash hash = NameHash_Compute(page->textureName);
  // Font pages name their textures in the streaming table.
  TextureStreamingService* textures = TextureStreamingService_Get();
  // A slot already registered under this name is reused. Otherwise the texture is added to the
  // group set by Fonts_SetTextureGroup, or to the resource context's group when that is negative.
  page->textureSlot = textures->FindSlot(hash);
  const uint32_t group = g_textureGroup >= 0 ? uint32_t(g_textureGroup) : ResourceContext_TextureGroup();
  if (page->textureSlot < 0) page->textureSlot = textures->AddTexture(page->textureName, group);
  return true;
}

// Walks the pages in order and returns the first match, so with overlapping ranges the earlier
// page wins. outPage may be null and is written only on a hit.
const FontGlyph* FontFindInPages(const Font* font, uint32_t c, const FontPage** outPage) {
  for (uint32_t p = 0; p < font->pageCount; ++p) {
    const FontPage& page = font->pages[p];
    if (c < page.firstChar || c > page.lastChar || page.glyphCount == 0) continue;
    const FontGlyph* g = nullptr;
    // A page without gaps has one glyph for each character of its range, so the offset is the
    // index: for 32 to 126 with 95 glyphs, 'A' (65) is glyph 33. The first character is glyph 0
    // even on a page with gaps.
    if (uint32_t(page.lastChar - page.firstChar) + 1 == page.glyphCount || c == page.firstChar) {
      if (c - page.firstChar < page.glyphCount) g = &page.glyphs[c - page.firstChar];
    } else if (c == page.lastChar) {
      g = &page.glyphs[page.glyphCount - 1];
    } else {
      // Lower-bound search for a page with gaps; it needs the glyphs sorted by character. lo ends
      // on the first glyph not below c, so the equality test after the loop tells a hit from a
      // gap.
      uint32_t lo = 0, hi = page.glyphCount;
      while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (page.glyphs[mid].character < c) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      if (lo < page.glyphCount && page.glyphs[lo].character == c) g = &page.glyphs[lo];
    }
    if (g) {
      if (outPage) *outPage = &page;
      return g;
    }
  }
  return nullptr;
}

}  // namespace

// Also serves half-read fonts: the loader zeroes the page array and raises pageCount as each page
// is started, so this visits only pages that were begun, including one refused midway.
void Font_Free(Font* font) {
  if (!font) return;
  for (uint32_t p = 0; p < font->pageCount; ++p) Heap_Free(font->pages[p].glyphs);
  Heap_Free(font->pages);
  Heap_Free(font->kerning);
  Heap_Free(font);
}

bool FontChunk_Load(const ChunkHeader& header, ChunkReader* stream) {
  const uint32_t v = header.Version();
  // Cleared ahead of the checks, so that after a refused font the next kerning chunk cannot land
  // on the font before it.
  g_kerningTarget = nullptr;
  if (v < 3 || v > 5) {
    Console_PrintfNarrow("FONT: version %u is not supported", v);
    return false;
  }
  Font* font = static_cast<Font*>(Heap_Alloc(sizeof(Font)));
  if (!font) return false;
  std::memset(font, 0, sizeof *font);
  font->scale = 1.0f;
  char fileName[kFontNameSize];
  bool ok = ChunkReader_ReadChecked(stream, fileName, kFontNameSize) &&
            ChunkReader_ReadChecked(stream, &font->lineHeight, 4) &&
            ChunkReader_ReadChecked(stream, &font->pageCount, 4);
  if (ok && v >= 4) ok = ChunkReader_ReadChecked(stream, &font->distanceField, 1);
  if (ok && v == 5) ok = ChunkReader_ReadChecked(stream, &font->verticalOffset, 4);
  font->distanceField = font->distanceField != 0;
  fileName[kFontNameSize - 1] = 0;
  // Cut at the first dot: "main.v2.fnt" ends up as "\fonts\main".
  if (char* dot = std::strchr(fileName, '.')) *dot = 0;
  String_CopyN(font->name, "\\fonts\\", sizeof font->name);
  // The prefix and a full stored name pass the field: the name is cut.
  String_AppendN(font->name, fileName, sizeof font->name);
  font->name[kFontNameSize - 1] = 0;
  // A page record takes 128 bytes before its glyphs.
  if (ok && font->pageCount > ChunkReader_BytesLeft(stream) / 128) {
    Console_PrintfNarrow("FONT: %u pages do not fit in the chunk", font->pageCount);
    ok = false;
  }
  const uint32_t pageCount = ok ? font->pageCount : 0;
  font->pageCount = 0;
  if (pageCount) {
    font->pages = static_cast<FontPage*>(Heap_AllocArray(sizeof(FontPage), pageCount));
    if (!font->pages) ok = false;
    if (font->pages) std::memset(font->pages, 0, sizeof(FontPage) * pageCount);
  }
  for (uint32_t p = 0; ok && p < pageCount; ++p) {
    font->pageCount = p + 1;
    ok = FontReadPage(&font->pages[p], stream, v);
  }
  if (!ok) {
    Console_PrintfNarrow("FONT: font \"%s\" refused", font->name);
    Font_Free(font);
    return false;
  }
  if (v < 5) font->verticalOffset = 0.0f;
  for (uint32_t p = 0; p < font->pageCount; ++p) {
    FontPage& page = font->pages[p];
    for (uint32_t i = 0; i < page.glyphCount; ++i) {
      // Moves the glyph origin back by half a texel: on a 256-wide texture u drops by 0.5 / 256,
      // about 0.00195. This runs once, before the font is registered, so lookups hand out shifted
      // values.
      page.glyphs[i].u -= 0.5f / float(page.textureWidth);
      page.glyphs[i].v -= 0.5f / float(page.textureHeight);
    }
  }
  LoaderTablesScope tables;
  for (uint32_t i = 0; i < kFontTableSize; ++i) {
    if (!g_fontTable[i]) {
      g_fontTable[i] = font;
      g_currentFont = int32_t(i);
      g_fontsChanged = true;
      g_fontsReady = true;
      g_kerningTarget = font;
      return true;
    }
  }
  Console_PrintfNarrow("FONT: the font table is full; \"%s\" dropped", font->name);
  // The chunk was read in full, so a full table still counts as handled. g_kerningTarget stays
  // null, and a kerning chunk that follows is skipped.
  Font_Free(font);
  return true;
}

// Reads a table of 16-bit words in which an entry is a pair count followed by that many pairs of
// next character and signed amount. A glyph's kerningIndex points at the count. The font is
// changed only after the whole table has passed.
bool FontKerningChunk_Load(const ChunkHeader&, ChunkReader* stream) {
  Font* font = g_kerningTarget;
  if (!font) {
    Console_PrintfNarrow("FNTK: no font was registered just before; kerning skipped");
    return true;
  }
  uint32_t count = 0;
  if (!ChunkReader_ReadChecked(stream, &count, 4)) return false;
  if (count > ChunkReader_BytesLeft(stream) / 2) {
    Console_PrintfNarrow("FNTK: %u kerning entries do not fit in the chunk", count);
    return false;
  }
  uint16_t* table = count ? static_cast<uint16_t*>(Heap_AllocArray(2, count)) : nullptr;
  if (count && !table) return false;
  if (count && !ChunkReader_ReadChecked(stream, table, count * 2)) {
    Heap_Free(table);
    return false;
  }
  // Every glyph's entry must lie inside the table with all of its pairs.
  for (uint32_t p = 0; p < font->pageCount; ++p) {
    const FontPage& page = font->pages[p];
    for (uint32_t i = 0; i < page.glyphCount; ++i) {
      const uint32_t k = page.glyphs[i].kerningIndex;
      if (k == kFontNoKerning) continue;
      // An entry at k with n pairs takes words k to k + 2n: k = 10 with 2 pairs ends at word 14,
      // so the table needs at least 15 words.
      if (k >= count || uint64_t(k) + 1 + 2 * uint64_t(table[k]) > count) {
        Console_PrintfNarrow("FNTK: glyph %u of \"%s\" names kerning entry %u outside the table of %u; refused",
                             page.glyphs[i].character, font->name, k, count);
        Heap_Free(table);
        return false;
      }
    }
  }
  LoaderTablesScope tables;
  Heap_Free(font->kerning);
  font->kerning = table;
  font->kerningCount = count;
  g_kerningTarget = nullptr;
  return true;
}

const FontGlyph* Font_FindGlyph(const Font* font, uint32_t character, uint32_t flags, const FontPage** outPage) {
  if (!font || character == 0) return nullptr;
  if (g_buttonFinder) {
    if (const FontGlyph* g = g_buttonFinder(character, flags, outPage)) return g;
  }
  // Button and colour units show nothing when the finder has nothing.
  if ((character >= 0xE800 && character <= 0xE8A0) || (character >= 0xE900 && character <= 0xE907)) return nullptr;
  // Applied after the finder, which therefore sees the character as given. Only the ASCII letters
  // move: 'a' (97) becomes 'A' (65).
  if ((flags & kFontFlagUpperCase) && character >= 'a' && character <= 'z') character -= 32;
  if (const FontGlyph* g = FontFindInPages(font, character, outPage)) return g;
  if (character == '\r') return nullptr;
  return FontFindInPages(font, '?', outPage);
}

void Fonts_SetTextureGroup(int32_t group) { g_textureGroup = group; }

void Fonts_SetButtonGlyphFinder(FontButtonGlyphFinder finder) { g_buttonFinder = finder; }

// Finds the previous character's entry and scans its pairs for next. Amounts are signed 16-bit
// values, so a stored 0xFFFE at scale 0.5 gives -1.0.
float Font_Kerning(uint32_t previous, uint32_t next, float scale) {
  const Font* font = Fonts_Current();
  if (!font || !font->kerning) return 0.0f;
  // The page search alone: button units and "?" carry no kerning of their own.
  const FontGlyph* glyph = previous ? FontFindInPages(font, previous, nullptr) : nullptr;
  if (!glyph || !font->kerning || glyph->kerningIndex == kFontNoKerning) return 0.0f;
  const uint32_t k = glyph->kerningIndex;
  if (k >= font->kerningCount) return 0.0f;
  const uint32_t n = font->kerning[k];
  if (uint64_t(k) + 1 + 2 * uint64_t(n) > font->kerningCount) return 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    if (font->kerning[k + 1 + 2 * i] == next) return float(int16_t(font->kerning[k + 2 + 2 * i])) * scale;
  }
  return 0.0f;
}

void Font_Select(int32_t index) {
  if (index >= 0 && uint32_t(index) < kFontTableSize && g_fontTable[index]) {
    g_currentFont = index;
    return;
  }
  // g_defaultFont needs no range test because Fonts_SetDefault ignores indices outside the table.
  // If the default entry is empty, nothing is current and Fonts_Current gives null.
  g_currentFont = g_fontTable[g_defaultFont] ? g_defaultFont : -1;
}

// The name must carry the "\fonts\" prefix and no extension, as stored. Of two fonts with the same
// name the lower entry wins.
int32_t Font_FindByName(const char* name) {
  for (uint32_t i = 0; i < kFontTableSize; ++i) {
    if (g_fontTable[i] && String_EqualNoCase(g_fontTable[i]->name, name)) return int32_t(i);
  }
  return -1;
}

// The hash must cover the prefix too, since it is compared with one computed over the full stored
// name.
int32_t Font_FindByNameHash(uint32_t hash) {
  for (uint32_t i = 0; i < kFontTableSize; ++i) {
    if (g_fontTable[i] && NameHash_Compute(g_fontTable[i]->name) == hash) return int32_t(i);
  }
  return -1;
}

void Fonts_SetDefault(int32_t index) {
  if (index >= 0 && uint32_t(index) < kFontTableSize) g_defaultFont = index;
}

int32_t Fonts_DefaultIndex() { return g_defaultFont; }

bool Fonts_Ready() { return g_fontsReady; }

const Font* Fonts_At(uint32_t index) { return index < kFontTableSize ? g_fontTable[index] : nullptr; }

const Font* Fonts_Current() { return g_currentFont >= 0 ? g_fontTable[g_currentFont] : nullptr; }

int32_t Fonts_CurrentIndex() { return g_currentFont; }

bool Fonts_TakeChanged() {
  const bool changed = g_fontsChanged;
  g_fontsChanged = false;
  return changed;
}

// Entries are emptied as they are freed, so a second call, such as the one at exit, finds nothing
// to free. Pointers handed out by Fonts_At, Fonts_Current or the page search are dead afterwards.
// The button finder and the texture group stay set.
void Fonts_ReleaseAll() {
  for (Font*& f : g_fontTable) {
    Font_Free(f);
    f = nullptr;
  }
  g_currentFont = -1;
  g_defaultFont = 0;
  g_fontsChanged = false;
  g_fontsReady = false;
  g_kerningTarget = nullptr;
}
