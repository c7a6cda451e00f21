/*
 * Reads corona records from a chunk into one growing list and hands the new ones to a callback, if
 * one is set. Space for the whole chunk is reserved first, and the callback runs only after the
 * last record has been read, so a truncated chunk never reaches it. Later chunks append to the
 * same list until it is cleared.
 */
#include "resources/regions/corona_chunk.h"

#include "app/console.h"
#include "foundation/containers/array.h"
#include "resources/chunk_dispatcher.h"

namespace {
Array<Corona> g_coronas;
CoronaRegisterFn g_coronaRegister = nullptr;
}  // namespace

void Corona_SetRegister(CoronaRegisterFn fn) { g_coronaRegister = fn; }
uint32_t Coronas_Count() { return g_coronas.count; }
const Corona* Coronas_At(uint32_t i) { return i < g_coronas.count ? &g_coronas.items[i] : nullptr; }
void Coronas_Clear() { Array_Free(g_coronas); }

bool CoronaChunk_Load(const ChunkHeader& h, ChunkReader* r) {
  const uint32_t n = h.Extra(0), v = h.Version();
  if (n == 0) return false;
  // Smallest size of one record: 12 words make 48 bytes, the string counts as 4, and version 4
  // comes to 72. A count the chunk cannot hold is refused before memory is reserved for it.
  const uint64_t each = 48 + (v >= 1 ? 12 : 0) + (v >= 2 ? 4 : 0) + (v >= 3 ? 4 : 0) + (v >= 4 ? 4 : 0);
  if (uint64_t(n) * each > ChunkReader_BytesLeft(r)) {
    Console_PrintfNarrow("CRNA: %u coronas beyond the chunk, refused", n);
    return false;
  }
  if (uint64_t(g_coronas.count) + n > 0xFFFFFFu || !Array_Reserve(g_coronas, g_coronas.count + n)) return false;
  uint32_t skipped = 0;
  if (v >= 1) ChunkReader_ReadU32(r, &skipped);
  const uint32_t first = g_coronas.count;
  for (uint32_t i = 0; i < n; ++i) {
    Corona c{};
    c.words[13] = 0xFFFFFFFFu;  // registered under no id yet
    if (v >= 1) r->Skip(12);
    for (int w = 0; w <= 4; ++w) ChunkReader_ReadU32(r, &c.words[w]);
    // Word 5 is passed over here: it stays 0 before version 4, which stores it at the end of the
    // record.
    for (int w = 6; w <= 12; ++w) ChunkReader_ReadU32(r, &c.words[w]);
    if (v >= 2) ChunkReader_SkipString(r);
    if (v >= 3) ChunkReader_ReadU32(r, &skipped);
    if (v >= 4) ChunkReader_ReadU32(r, &c.words[5]);
    // 0xFFFFFFFF means no texture and must not go through the lookup.
    if (c.words[4] != 0xFFFFFFFFu) {
      const uint32_t index = c.words[4];
      c.words[4] = uint32_t(ChunkDispatcher_FileTextureId(index));
    }
    if (r->state == kChunkFailed) {
      g_coronas.count = first;  // nothing of a truncated chunk is kept
      return false;
    }
    Array_Append(g_coronas, c);
  }
  for (uint32_t i = first; i < g_coronas.count; ++i)
    if (g_coronaRegister) g_coronaRegister(&g_coronas.items[i]);
  return true;
}
