/*
 * Keeps timed subtitle lines per movie and draws the one that fits the current playback time. A
 * chunk fills the global hash table, which owns its sets. For each frame the key leads to a set,
 * the time to a line, and the line's key to a text in the default text table, which is then drawn
 * with its fade. Half of a split text is returned in one shared buffer, so it must be used before
 * the next lookup.
 */
#include "resources/text/subtitles.h"

#include <cstring>

#include "foundation/containers/hash_table.h"
#include "foundation/memory/heap.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/renderer_services.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kSubtitleBuckets = 256;
constexpr uint32_t kSubtitleSplitUnits = 128;

// A null buckets pointer means the table is not set up yet.
HashTable g_subtitleSets;
char16_t g_subtitleSplit[kSubtitleSplitUnits];

void SubtitleSet_Destroy(SubtitleSet* set) {
  if (!set) return;
  Heap_Free(set->lines);
  Heap_Free(set);
}

void Subtitle_DestroyValue(uint32_t /*key*/, void* value, void* /*context*/) {
  // The table passes the address of its stored pointer, hence the double pointer.
  SubtitleSet_Destroy(*static_cast<SubtitleSet**>(value));
}

class SubtitleChunkHandler : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& /*header*/, ChunkReader* stream) override {
    return Subtitles_ReadChunk(stream);
  }
};
SubtitleChunkHandler g_subtitleHandler;

uint32_t SubtitleText_Length(const char16_t* text) {
  uint32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Copies [from, from + units) into the shared buffer, cut to 127 units.
const char16_t* Subtitle_CopyPart(const char16_t* from, uint32_t units) {
  // Leaves room for the zero: 200 units become 127, and the zero goes to index 127, the last one.
  if (units > kSubtitleSplitUnits - 1) units = kSubtitleSplitUnits - 1;
  std::memcpy(g_subtitleSplit, from, units * sizeof(char16_t));
  g_subtitleSplit[units] = 0;
  return g_subtitleSplit;
}

}  // namespace

void SubtitleTable_Init() {
  if (!g_subtitleSets.buckets) HashTable_Init(&g_subtitleSets, kSubtitleBuckets);
}

bool SubtitleTable_Insert(uint32_t key, SubtitleSet* set) {
  SubtitleTable_Init();
  // A result equal to bucketCount, one past the last bucket index, means that nothing was
  // inserted.
  return HashTable_Insert(&g_subtitleSets, key, set) != g_subtitleSets.bucketCount;
}

const SubtitleSet* SubtitleTable_Find(uint32_t key) {
  if (!g_subtitleSets.buckets) return nullptr;
  return static_cast<const SubtitleSet*>(HashTable_FindValue(&g_subtitleSets, key));
}

uint32_t SubtitleTable_Count() { return uint32_t(g_subtitleSets.entryCount); }

void Subtitles_ReleaseAll() {
  if (!g_subtitleSets.buckets) return;
  // The sets must be freed before the clear, which drops the only pointers to them.
  HashTable_ForEach(&g_subtitleSets, &Subtitle_DestroyValue, nullptr);
  HashTable_Clear(&g_subtitleSets);
}

bool Subtitles_ReadChunk(ChunkReader* s) {
  LoaderTablesScope tables;
  // The old sets go before the new count is checked, so a chunk that fails leaves only the new
  // sets read up to that point.
  Subtitles_ReleaseAll();
  SubtitleTable_Init();
  uint32_t setCount = 0;
  if (!ChunkReader_ReadChecked(s, &setCount, 4)) return false;
  // A set takes at least 12 bytes, so 100 bytes left allow 8 sets. Dividing avoids the overflow
  // that setCount * 12 could have.
  if (setCount > ChunkReader_BytesLeft(s) / 12) return false;
  for (uint32_t i = 0; i < setCount; ++i) {
    uint32_t words[3] = {};
    if (!ChunkReader_ReadChecked(s, words, 12)) return false;
    const uint32_t key = words[1], lineCount = words[2];
    // Checked before the allocation, so a false count cannot ask for more lines than the chunk can
    // hold.
    if (lineCount > ChunkReader_BytesLeft(s) / 16) return false;
    SubtitleSet* set = static_cast<SubtitleSet*>(Heap_Alloc(sizeof(SubtitleSet)));
    SubtitleLine* lines = static_cast<SubtitleLine*>(Heap_AllocArray(sizeof(SubtitleLine), lineCount));
    if (!set || !lines) {
      Heap_Free(set);
      Heap_Free(lines);
      return false;
    }
    *set = SubtitleSet{key, lineCount, lines};
    for (uint32_t l = 0; l < lineCount; ++l) {
      uint32_t line[4] = {};
      if (!ChunkReader_ReadChecked(s, line, 16)) {
        // This set is not in the table yet, so nothing else would free it.
        SubtitleSet_Destroy(set);
        return false;
      }
      lines[l].textKey = line[1];
      // Copies the bits of the word unchanged into the float.
      std::memcpy(&lines[l].start, &line[2], 4);
      std::memcpy(&lines[l].end, &line[3], 4);
    }
    // A key already present keeps its first set.
    if (!SubtitleTable_Insert(key, set)) SubtitleSet_Destroy(set);
  }
  return true;
}

bool Subtitles_InstallHandler() { return ChunkDispatcher_Install(ChunkTag("SUBT"), &g_subtitleHandler); }

const char16_t* Subtitle_FindText(uint32_t key, float t, float* alpha) {
  const SubtitleSet* set = SubtitleTable_Find(key);
  if (!set) return nullptr;
  const SubtitleLine* line = nullptr;
  for (uint32_t i = 0; i < set->lineCount; ++i) {
    // Both ends are exclusive, and where lines overlap the first in file order wins.
    if (set->lines[i].start < t && t < set->lines[i].end) {
      line = &set->lines[i];
      break;
    }
  }
  if (!line) return nullptr;
  // Four times the distance to the nearer end, so full strength comes 0.25 s in. For a line from
  // 2.0 to 5.0, t = 2.1 gives 0.4 and t = 3.0 gives 4.0, cut to 1.
  float a = (t - line->start < line->end - t ? t - line->start : line->end - t) * 4.0f;
  if (alpha) *alpha = a > 1.0f ? 1.0f : a;
  if (line->textKey == 0) return nullptr;
  const char16_t* text = TextTable_Find(kTextTableDefaultId, line->textKey);
  if (!text) return nullptr;
  const uint32_t n = SubtitleText_Length(text);
  for (uint32_t i = 0; i < n; ++i) {
    if (text[i] != u'|') continue;
    float s = line->start;
    // A bar at index 0 leaves the switch at the line's start, so the second part shows from the
    // beginning.
    if (line->end != line->start && i > 0) {
      // "ab|cdefg" has i = 2 and n = 8, so a line from 2.0 to 6.0 switches at 3.0.
      const float fraction = float(i) / float(n);
      s = fraction >= 1.0f ? line->end : line->start + (line->end - line->start) * fraction;
    }
    if (t >= s) return Subtitle_CopyPart(text + i + 1, n - i - 1);
    return Subtitle_CopyPart(text, i);
  }
  return text;
}

void Subtitle_OnMovieFrame(uint32_t key, float time) {
  float alpha = 1.0f;
  if (const char16_t* text = Subtitle_FindText(key, time, &alpha)) Subtitle_Draw(text, alpha);
}

void Subtitle_Draw(const char16_t* text, float alpha) {
  RendererServices* r = RendererServices_Get();
  if (!text || r->PhotoMode_IsActive()) return;
  // Only the first unit is tested, so in a split text each part needs its own marker.
  if (text[0] == u'}') {
    ++text;  // always shown, without its marker
  } else if (!r->Hud_SubtitlesEnabled()) {
    return;
  }
  r->Font_SelectByNameHash(kSubtitleFontHash);
  TextDrawParams p{};
  p.left = 0.25f;
  p.top = 0.74f;
  p.right = 0.75f;
  p.bottom = 1.0f;
  p.size = 0.8f;
  p.scale = r->Gui_Width() > 3000 ? 2.0f : 1.0f;
  // Clamped so that the alpha byte stays within 0 to 255: 0.5 gives 127, or 0x7F in the top byte.
  float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
  p.colour = (uint32_t(a * 255.0f) << 24) | 0xFFFFFFu;
  p.flags = kSubtitleTextFlags;
  r->Text_DrawStringInRect(text, p);
  r->QuadRenderer_Flush();
  r->LineRenderer_Flush();
}
