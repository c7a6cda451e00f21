// The decal definitions of a "DCAL" chunk: the decal types and the decal
// atlas sets (each a list of rectangles of a decal texture atlas). A chunk
// replaces both tables; the decal system then rebuilds its derived tables
// (DecalServices::RebuildTables) and reads these tables while it draws.
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"

class ChunkReader;
struct ChunkHeader;

struct DecalType {
  String name;
  uint32_t typeId = 0;
  uint32_t word2 = 0;
  uint32_t word3 = 64;
  bool flag1 = false;
  bool flag2 = true;
  float values[3] = {0.2f, 5.0f, 30.0f};
  bool flags345[3] = {true, true, true};
  uint32_t words4to7[4] = {};
};

struct DecalAtlasRect {
  uint32_t leading = 0;
  float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
  float size1 = 0.25f, size2 = 0.25f;
  uint32_t mirror = 0;  // bit 0 horizontal, bit 1 vertical
};

struct DecalAtlasSet {
  String name;
  uint32_t decalTypeId = 0;
  uint32_t word = 0;
  uint32_t rectCount = 0;
  bool flag = true;
  DecalAtlasRect* rects = nullptr;
};

struct DecalTypeTable {
  uint32_t count = 0;
  DecalType* types = nullptr;
};
struct DecalAtlasSetTable {
  uint32_t count = 0;
  DecalAtlasSet* sets = nullptr;
};

// What the decal system does with the tables.
class DecalServices {
 public:
  virtual ~DecalServices() = default;
  // Decals_RebuildTables: derive the per-type and per-rectangle records.
  virtual void RebuildTables() {}
};
void Decals_SetServices(DecalServices* services);  // null: the absent default

// The tables of the last "DCAL" chunk.
const DecalTypeTable* Decals_Types();
const DecalAtlasSetTable* Decals_AtlasSets();

// "DCAL": replaces both tables and calls RebuildTables. False (the tables
// emptied, nothing rebuilt) when counts do not fit the chunk or it ends
// early.
bool DecalChunk_Load(const ChunkHeader& header, ChunkReader* stream);
// Destroys every atlas set (rectangles and name) and frees the table.
void DecalAtlasSets_Free(DecalAtlasSetTable* table);
void DecalTypes_Free(DecalTypeTable* table);
// Both global tables (decal system shutdown).
void Decals_FreeTables();
