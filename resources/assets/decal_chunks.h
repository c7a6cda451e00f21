// The decal definitions of a "DCAL" chunk: the decal materials (here decal
// types) and the decal sets (each a list of rectangles of a decal texture
// atlas). A chunk replaces both tables; the decal system then rebuilds its
// derived tables (DecalServices::RebuildTables) and reads these tables
// while it draws.
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"

class ChunkReader;
struct ChunkHeader;

// One material record of the chunk: how a family of decals is drawn, how
// many may live at once and how they fade (times in seconds). The defaults
// are those a record holds before its fields are read.
struct DecalType {
  String name;
  uint32_t materialId = 0;        // the key sets refer to
  uint32_t renderMaterialId = 0;  // the render material's name hash (version 4 on)
  int32_t capacity = 64;
  bool restrictToGroup = false;   // version 5 on
  bool hasLifetime = true;
  float fadeIn = 0.2f, fadeOut = 5.0f, lifetime = 30.0f;
  bool extraFlags[3] = {true, true, true};  // version 1 on; kept, not read
  // U and V wobble frequencies (radians per second), then U and V
  // amplitudes (texture units); version 3 on.
  float wobble[4] = {};
};

// One variant of a set: a rectangle of the texture atlas and its size in
// the world.
struct DecalAtlasRect {
  float u = 0.0f, v = 0.0f, width = 1.0f, height = 1.0f;  // texture units
  uint32_t flags = 0;  // 1 mirrors along U, 2 along V
  float halfU = 0.25f, halfV = 0.25f;  // world units at scale 1
};

// One decal set: a named group of variants of one decal material. The last
// two fields are filled by the decal system when it builds its tables.
struct DecalSet {
  String name;
  uint32_t materialId = 0;
  uint32_t setId = 0;
  bool randomRoll = true;
  uint32_t variantCount = 0;
  DecalAtlasRect* variants = nullptr;
  uint32_t firstVariant = 0;   // its first entry in the variant table
  uint32_t materialIndex = 0;  // its entry in the material table (0: none)
};

struct DecalTypeTable {
  uint32_t count = 0;
  DecalType* types = nullptr;
};
struct DecalSetTable {
  uint32_t count = 0;
  DecalSet* sets = nullptr;
};

// What the decal system does with the tables.
class DecalServices {
 public:
  virtual ~DecalServices() = default;
  // Decals_RebuildTables: derive the per-type and per-rectangle records.
  virtual void RebuildTables() {}
};
void DecalServices_Install(DecalServices* services);  // null: the absent default

// The tables of the last "DCAL" chunk.
const DecalTypeTable* Decals_Types();
const DecalSetTable* Decals_Sets();

// "DCAL": replaces both tables and calls RebuildTables. False (the tables
// emptied, nothing rebuilt) when counts do not fit the chunk or it ends
// early.
bool DecalChunk_Load(const ChunkHeader& header, ChunkReader* stream);
// Destroys every set (variants and name) and frees the table.
void DecalSets_Free(DecalSetTable* table);
void DecalTypes_Free(DecalTypeTable* table);
// Both global tables (decal system shutdown).
void Decals_FreeTables();
