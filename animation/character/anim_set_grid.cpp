/*
 * Keeps one map from grid id to a table of owned entry pointers, fills it from chunk data and
 * answers lookups. The chunk reader registers an empty table first, then parses the entries one by
 * one and stores each into its cell. Lookups find the table by id and clamp the three indices, so
 * an out-of-range request lands on the last row instead of failing. Everything that touches the
 * map takes the loader lock, while the state-name builder works only on its arguments and the name
 * tables.
 */
#include "animation/character/anim_set_grid.h"

#include <cstring>

#include "animation/character/anim_set_entry.h"
#include "app/console.h"
#include "foundation/containers/avl_map.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"

namespace {
AvlMap g_gridStore;

const char* const kGridStateNames[kAnimGridStates] = {"Aim", "Cook", "AimLow", "Neutral"};
const char* const kGridPostureNames[kAnimGridPostures] = {
    "Stand",         "Crouch", "Prone",        "Cover",        "Cover.FaceLeft", "Cover.FaceRight",
    "Incapacitated", "Patrol", "CarryingBody", "BeingCarried", "CrouchHigh"};
const char* const kGridSpeedNames[kAnimGridSpeeds] = {"Idle", "Slow", "Medium", "Fast"};

void GridDestroyEntries(AnimSetGrid* grid) {
  for (auto& state : grid->cells)
    for (auto& posture : state)
      for (AnimSetEntry*& e : posture) {
        AnimSetEntry_Destroy(e);
        e = nullptr;
      }
}

// Frees the entries before the grid, because the cells hold plain pointers that deleting the grid
// alone would not follow.
void GridDestroyNodeValue(uint32_t, void** value, void*) {
  AnimSetGrid* grid = static_cast<AnimSetGrid*>(*value);
  GridDestroyEntries(grid);
  delete grid;
  *value = nullptr;
}

// Appends text when the whole result with its NUL still fits.
bool GridNameAppend(char* out, uint32_t capacity, uint32_t* length, const char* text) {
  const size_t n = strlen(text);
  // The sum is done in 64 bits so it cannot wrap. With capacity 8 and "Prone" written, "." needs
  // 5+1+1 = 7 bytes and fits, but "Move" then needs 6+4+1 = 11 and is refused, leaving the text as
  // it was.
  if (uint64_t(*length) + n + 1 > capacity) return false;
  memcpy(out + *length, text, n);
  *length += uint32_t(n);
  out[*length] = 0;
  return true;
}
}  // namespace

AnimSetGrid* AnimSetGrid_Create(uint32_t gridId) {
  LoaderTablesScope lock;
  if (AvlMap_IsIterated(&g_gridStore)) return nullptr;
  AnimSetGrid* grid = new AnimSetGrid();
  if (!AvlMap_Insert(&g_gridStore, gridId, grid)) {
    // A refused insert leaves the new grid outside the map, so it has to be deleted here.
    delete grid;
    return nullptr;
  }
  return grid;
}

AnimSetGrid* AnimSetGrid_Find(uint32_t gridId) {
  LoaderTablesScope lock;
  void** slot = AvlMap_Find(&g_gridStore, gridId);
  return slot ? static_cast<AnimSetGrid*>(*slot) : nullptr;
}

AnimSetEntry* AnimSetGrid_GetCell(uint32_t gridId, uint32_t state, uint32_t posture, uint32_t speed) {
  AnimSetGrid* grid = AnimSetGrid_Find(gridId);
  if (!grid) return nullptr;
  if (state > kAnimGridStates - 1) state = kAnimGridStates - 1;
  if (posture > kAnimGridPostures - 1) posture = kAnimGridPostures - 1;
  if (speed > kAnimGridSpeeds - 1) speed = kAnimGridSpeeds - 1;
  return grid->cells[state][posture][speed];
}

int32_t AnimSetGrid_Count() {
  LoaderTablesScope lock;
  return g_gridStore.count;
}

void AnimSetGrid_DestroyAll() {
  LoaderTablesScope lock;
  // The grids go first: the map's nodes hold the pointers to them, so destroying the nodes earlier
  // would lose the grids.
  AvlMap_ForEach(&g_gridStore, g_gridStore.root, &GridDestroyNodeValue, nullptr);
  AvlMap_Destroy(&g_gridStore);
}

void AnimSetGridChunk_Read(const ChunkHeader& header, ChunkReader* stream) {
  if (header.Version() != kAnimGridChunkVersion) return;
  uint8_t present = 0;  // any non-zero byte is true
  if (!ChunkReader_ReadChecked(stream, &present, 1) || !present) return;
  uint32_t gridId = 0;
  uint32_t counts[3] = {};
  if (!ChunkReader_ReadChecked(stream, &gridId, 4)) return;
  // The grid is registered before its counts and cells are read, so a chunk that stops early
  // leaves an empty or partly filled grid under this id.
  AnimSetGrid* grid = AnimSetGrid_Create(gridId);
  if (!grid) Console_PrintfNarrow("\"pasd\": grid 0x%08x exists already; its cells are read and dropped\n", gridId);
  if (!ChunkReader_ReadChecked(stream, counts, 12)) return;
  const uint32_t states = counts[0] < kAnimGridStates ? counts[0] : kAnimGridStates;
  const uint32_t postures = counts[1] < kAnimGridPostures ? counts[1] : kAnimGridPostures;
  const uint32_t speeds = counts[2] < kAnimGridSpeeds ? counts[2] : kAnimGridSpeeds;
  if (states == 0) return;
  for (uint32_t s = 0; s < states; ++s)
    for (uint32_t p = 0; p < postures; ++p)
      for (uint32_t v = 0; v < speeds; ++v) {
        if (stream->state == kChunkFailed) return;
        if (ChunkReader_BytesAvailable(stream) == 0) {
          // A short chunk: stop at its end rather than fail the file.
          Console_PrintfNarrow("\"pasd\": grid 0x%08x ends before its cell %u.%u.%u\n", gridId, s, p, v);
          return;
        }
        uint8_t hasEntry = 0;
        if (!ChunkReader_ReadChecked(stream, &hasEntry, 1)) return;
        if (!hasEntry) continue;
        AnimSetEntry* entry = nullptr;
        AnimSetEntry_ReadReference(AnimSetEntryRegistry_Get(), stream, &entry);
        if (!grid) {
          AnimSetEntry_Destroy(entry);
          continue;
        }
        // The lock is taken per cell and only after the entry has been parsed, so the main thread
        // is not held up during stream reads.
        LoaderTablesScope lock;
        AnimSetEntry_Destroy(grid->cells[s][p][v]);
        grid->cells[s][p][v] = entry;
      }
}

// Joins the parts with dots, adding a dot only when text precedes it. State 0, posture 2, speed 3
// gives "Prone.Move.Fast.Aim"; state 2 with posture 0 and speed 0 adds nothing and becomes "Idle".
bool AnimSetGrid_FormatStateName(char* out, uint32_t capacity, uint32_t state, uint32_t posture, uint32_t speed) {
  if (!out || capacity == 0) return false;
  out[0] = 0;
  uint32_t length = 0;
  bool ok = true;
  if (posture > kAnimGridPostures - 1) posture = kAnimGridPostures - 1;
  if (posture != 0) ok = GridNameAppend(out, capacity, &length, kGridPostureNames[posture]);
  if (speed > kAnimGridSpeeds - 1) speed = kAnimGridSpeeds - 1;
  if (ok && speed != 0) {
    if (length) ok = GridNameAppend(out, capacity, &length, ".");
    ok = ok && GridNameAppend(out, capacity, &length, "Move");
    if (ok && speed != 2)
      ok = GridNameAppend(out, capacity, &length, ".") && GridNameAppend(out, capacity, &length, kGridSpeedNames[speed]);
  }
  if (state > kAnimGridStates - 1) state = kAnimGridStates - 1;
  if (ok && state != 2) {
    if (length) ok = GridNameAppend(out, capacity, &length, ".");
    ok = ok && GridNameAppend(out, capacity, &length, kGridStateNames[state]);
  }
  if (ok && length == 0) ok = GridNameAppend(out, capacity, &length, "Idle");
  // A partial name is cleared, so a caller that ignores the result sees an empty string and not a
  // cut-off state name.
  if (!ok) {
    out[0] = 0;
    return false;
  }
  return true;
}
