/*
 * Turns the bodies of "mhdr" chunks into heap entries and keeps them in one global list that owns
 * them. LevelHeaderChunk_Read copies a body out of the chunk, and LevelHeaderEntry_Read parses
 * that copy and lists the entry unless its id is already there. Lookups hold the lock only while
 * they search, so the pointers they return stay valid just until LevelHeaders_Clear deletes the
 * entries. The pack mask and count are computed from the list on request and do not follow later
 * additions by themselves.
 */
#include "game/flow/levels/level_header.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/levels/game_type.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/language_companion.h"
#include "resources/resource_load.h"

namespace {

std::vector<LevelHeaderEntry*> g_levelHeaders;  // index 0 is the list head
uint32_t g_levelHeaderPackMask = 0;
uint8_t g_levelHeaderPackCount = 0;
uint8_t g_levelHeadersLoaded = 0;

// A copy of `units` UTF-16 units and a terminator; null without memory.
char16_t* LevelHeader_CopyText(const char16_t* text, uint32_t units) {
  // The count is widened before the terminator is added, so the largest 32-bit count cannot wrap
  // round to a tiny block.
  char16_t* out = static_cast<char16_t*>(std::malloc((uint64_t(units) + 1) * sizeof(char16_t)));
  if (!out) return nullptr;
  std::memcpy(out, text, units * sizeof(char16_t));
  out[units] = 0;
  return out;
}

// Reads one language variant: byteLength, the text cut to `limit` bytes
// (terminator included; the rest is consumed), languageNumber. When the
// language is the current one, *target receives a copy.
void LevelHeader_ReadText(ChunkReader* s, uint32_t limit, bool evenOnly, char16_t** target) {
  // Sized for the larger of the two limits and zeroed, so one buffer serves names and descriptions
  // and the unit after the kept text is zero.
  char16_t buffer[kLevelHeaderDescriptionBytes / 2] = {};
  uint32_t byteLength = 0;
  ChunkReader_ReadU32(s, &byteLength);
  uint64_t available = ChunkReader_BytesAvailable(s);
  uint64_t take = byteLength;
  if (take > available) take = available;  // a hostile length reads what is there
  // Two bytes of the limit are held back for the terminator: with limit 256, a text of 300 bytes
  // keeps 254 (127 units) and the other 46 are skipped below.
  uint64_t keep = take < limit - 2 ? take : limit - 2;
  if (evenOnly) keep &= ~uint64_t(1);
  if (keep) s->Read(uint32_t(keep), buffer);
  // The cut part has to be consumed, because the language number follows the whole text and the
  // next variant follows that.
  if (take > keep) s->Skip(uint32_t(take - keep));
  uint32_t language = 0;
  ChunkReader_ReadU32(s, &language);
  if (language != Resource_Language()) return;
  uint32_t units = 0;
  while (units < keep / 2 && buffer[units]) ++units;
  char16_t* copy = LevelHeader_CopyText(buffer, units);
  if (!copy) return;
  // The old text goes only once its replacement exists, so a failed allocation keeps it. When two
  // variants carry the current language, the later one stays.
  std::free(*target);
  *target = copy;
}

// The caller must hold LoaderTablesScope.
LevelHeaderEntry* LevelHeader_FindLocked(uint32_t id) {
  for (LevelHeaderEntry* e : g_levelHeaders) {
    if (e->id == id) return e;
  }
  return nullptr;
}

}  // namespace

// Both texts were allocated with malloc by LevelHeader_CopyText, hence free; it accepts the null
// of a text that matched no language.
LevelHeaderEntry::~LevelHeaderEntry() {
  std::free(displayName);
  std::free(description);
}

bool LevelHeaderChunk_Read(const ChunkHeader& header, ChunkReader* stream) {
  if (header.Version() >= 4) return false;
  uint32_t length = 0;
  ChunkReader_ReadU32(stream, &length);
  // Checked before the allocation, so a damaged length cannot ask for more memory than the chunk
  // has bytes.
  if (uint64_t(length) > ChunkReader_BytesAvailable(stream)) {
    const char* file = Loader_CurrentBaseName();
    Console_PrintfNarrow("Level header (%s, \"mhdr\"): entry of %u bytes is longer than its chunk", file ? file : "?",
                         length);
    return false;
  }
  // An empty body still asks for one byte, since malloc(0) may return null and would pass for a
  // lack of memory.
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  if (!bytes) return false;
  if (length && stream->Read(length, bytes) != length) {
    std::free(bytes);
    return false;
  }
  bool ok = false;
  {
    MemReadStream mem(bytes, length);
    // Inside a body of its own length, every count is bounded by the bytes
    // of the entry.
    ChunkReader_EnterBody(&mem, length);
    ok = LevelHeaderEntry_Read(header, &mem);
  }
  std::free(bytes);
  return ok;
}

// An entry whose id is already listed is parsed, dropped and still reported as true, because a
// duplicate is no read failure.
bool LevelHeaderEntry_Read(const ChunkHeader& header, ChunkReader* s) {
  const uint32_t version = header.Version();
  uint32_t id = 0;
  ChunkReader_ReadU32(s, &id);
  LevelHeaderEntry* e = new (std::nothrow) LevelHeaderEntry;
  if (!e) return false;
  e->id = id;
  ChunkReader_ReadStringOwned(s, &e->name);
  // Versions 0 and 1 store no count and hold seven variants of each text.
  uint32_t textCount = 7;
  if (version >= 2) ChunkReader_ReadU32(s, &textCount);
  // Each variant takes at least its two words.
  const uint64_t most = ChunkReader_BytesAvailable(s) / 8;
  // Limits the loops on a damaged count: with 40 bytes left, at most 5 variants are tried.
  if (textCount > most) textCount = uint32_t(most);
  for (uint32_t i = 0; i < textCount; ++i) LevelHeader_ReadText(s, kLevelHeaderDisplayBytes, false, &e->displayName);
  for (uint32_t i = 0; i < textCount; ++i)
    LevelHeader_ReadText(s, kLevelHeaderDescriptionBytes, true, &e->description);
  bool hasDetails = false;
  ChunkReader_ReadBool(s, &hasDetails);
  if (hasDetails) {
    ChunkReader_ReadU32(s, &e->detailWord1);
    ChunkReader_ReadU32(s, &e->detailWord2);
    ChunkReader_ReadBool(s, &e->detailFlag);
    ChunkReader_ReadU32(s, &e->packNumber);
    ChunkReader_ReadStringOwned(s, &e->environment);
    ChunkReader_ReadU32(s, &e->gameMode);
    // Version 0 codes above 3 lie two lower than the current ones: 4 becomes 6, while 3 stays 3.
    // Versions 1 and 2 hold the current code as it is, and version 3 holds a hash that is
    // translated on the next line.
    if (version == 0 && e->gameMode > 3) e->gameMode += 2;
    if (version > 2) e->gameMode = GameType_FromModeHash(e->gameMode);
    ChunkReader_ReadU32(s, &e->detailWord3);
    ChunkReader_ReadU32(s, &e->detailWord4);
    ChunkReader_ReadU32(s, &e->detailWord5);
    ChunkReader_ReadU32(s, &e->detailWord6);
    ChunkReader_ReadStringOwned(s, &e->mission);
    ChunkReader_ReadStringOwned(s, &e->extraName);
    ChunkReader_ReadU32(s, &e->detailWord7);
    ChunkReader_ReadU32(s, &e->detailWord8);
    ChunkReader_ReadBool(s, &e->hasMap);
    if (e->hasMap) {
      ChunkReader_ReadBool(s, &e->mapFirstElement);
      ChunkReader_ReadBool(s, &e->mapFlagB);
      for (float& b : e->mapBounds) ChunkReader_ReadF32(s, &b);
      ChunkReader_ReadF32(s, &e->mapZoomStep);
      ChunkReader_ReadF32(s, &e->mapPanStep);
      ChunkReader_ReadU32(s, &e->mapWord7);
    }
  }
  // The first entry of an id wins; a later one was read in full and goes.
  bool keep = false;
  {
    // The search and the insertion share one lock, so no other holder can list the same id between
    // them. Parsing is done by then, which keeps the lock short.
    LoaderTablesScope lock;
    if (!LevelHeader_FindLocked(id)) {
      // Inserting at the head moves every older entry up by one, so an index for LevelHeaders_At
      // does not survive an addition.
      g_levelHeaders.insert(g_levelHeaders.begin(), e);
      keep = true;
    }
  }
  if (!keep) delete e;
  return true;
}

const LevelHeaderEntry* LevelHeaders_Find(uint32_t id) {
  LoaderTablesScope lock;
  return LevelHeader_FindLocked(id);
}

uint32_t LevelHeaders_Count() {
  LoaderTablesScope lock;
  return uint32_t(g_levelHeaders.size());
}

const LevelHeaderEntry* LevelHeaders_At(uint32_t index) {
  LoaderTablesScope lock;
  return index < g_levelHeaders.size() ? g_levelHeaders[index] : nullptr;
}

bool LevelHeader_GetLevelPath(uint32_t id, String* out) {
  const LevelHeaderEntry* e = LevelHeaders_Find(id);
  if (!e) return false;
  String path("envs\\");
  String_Append(&path, String_Text(&e->environment));
  String_Append(&path, "\\");
  String_Append(&path, String_Text(&e->mission));
  String_Append(&path, ".pc");
  // The path is put together in a local string and assigned at the end; when the id is unknown,
  // out keeps its old value.
  String_Assign(out, String_Text(&path));
  return true;
}

bool LevelHeader_FindGameMode(uint32_t levelId, uint32_t* mode) {
  // Id 0 is never looked up and counts as not found.
  const LevelHeaderEntry* e = levelId ? LevelHeaders_Find(levelId) : nullptr;
  if (!e) return false;
  if (mode) *mode = e->gameMode;
  return true;
}

void LevelHeaders_UpdatePacks() {
  LoaderTablesScope lock;
  uint32_t mask = 0;
  uint32_t count = 0;
  for (const LevelHeaderEntry* e : g_levelHeaders) {
    // The mask keeps the shift within 32 bits, so pack numbers 1 and 33 share bit 1 and count as
    // one pack. The count therefore never exceeds 32 and fits its byte.
    const uint32_t bit = 1u << (e->packNumber & 31);
    if (!(mask & bit)) {
      mask |= bit;
      ++count;
    }
  }
  g_levelHeaderPackMask = mask;
  g_levelHeaderPackCount = uint8_t(count);
}

void LevelHeaders_LoadExtra() {
  static const char* const kExtra[] = {
      "ENVS\\OstrandConvoy\\OstrandConvoy.hdr",
      "ENVS\\Village\\Village.hdr",
      "ENVS\\FuelDump\\FuelDump.hdr",
      "ENVS\\Planetarium\\Planetarium.hdr",
  };
  for (const char* path : kExtra) Resource_LoadFile(path);
  // Has to follow the loads, so that entries from the extra files are counted too.
  LevelHeaders_UpdatePacks();
  g_levelHeadersLoaded = 1;
}

uint32_t LevelHeaders_PackMask() { return g_levelHeaderPackMask; }
uint32_t LevelHeaders_PackCount() { return g_levelHeaderPackCount; }
bool LevelHeaders_Loaded() { return g_levelHeadersLoaded != 0; }

void LevelHeaders_Clear() {
  std::vector<LevelHeaderEntry*> all;
  {
    LoaderTablesScope lock;
    // The list is emptied under the lock and the entries are deleted outside it. Lookups from then
    // on find nothing, but a pointer fetched earlier dangles, so callers must have dropped theirs.
    all.swap(g_levelHeaders);
  }
  for (LevelHeaderEntry* e : all) delete e;
  g_levelHeadersLoaded = 0;
}
