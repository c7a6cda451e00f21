// The asset registry: one entry per asset path named by an "EMOD" chunk,
// keyed by the path's NameHash (letters lowered, "\" counted as "/"). The
// last "EMOD" chunk read makes its entry current; later chunks of the file
// fill the current entry (the "STPS" start points), and the game reads start
// points by index from it when it places the player.
//
//   AssetEntry* e = AssetRegistry_GetOrCreate("Envs\\Farm");
//   AssetRegistry_SetCurrent(e);
//   const StartPoint* p = AssetEntry_StartPoint(AssetRegistry_Current(), 0);
//
// The tree is an AvlMap (insertions refused and removals queued while it is
// walked); the registry owns its entries. Entries live until level unload
// or shutdown (AssetRegistry_Clear, which forgets the current entry too).
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/containers/string.h"

class ChunkReader;
struct ChunkHeader;
struct AvlMap;

// A start point: position, rotation (3 x 3, rows in order), extra value.
struct StartPoint {
  float position[3];
  float rotation[9];
  float extra;
};
// Position (0, -0.2, 0), identity rotation, extra 0.
void StartPoint_InitDefault(StartPoint* point);

// An item of an asset entry (three words; not interpreted here).
struct AssetItem {
  uint32_t words[3];
};

struct AssetEntry {
  String name;  // the path as last given
  Array<AssetItem> items;
  int32_t startPointCount = 0;
  StartPoint* startPoints = nullptr;
};

// Highest start-point index an "STPS" chunk may name.
constexpr uint32_t kStartPointMaxIndex = 1023;

// The entry of the path (looked up along the registry's chain, made when
// missing); a differing spelling of the path replaces the entry's name. The
// entry becomes current only when none is. Null when no entry can be made
// (a walk in progress, no memory).
AssetEntry* AssetRegistry_GetOrCreate(const char* path);
// A new empty entry under the key; null while the registry is walked or when
// the key is present.
AssetEntry* AssetRegistry_NewEntry(uint32_t key);
AssetEntry* AssetRegistry_Find(uint32_t key);
uint32_t AssetRegistry_Count();
// Frees every entry and the deferred removals; forgets the current entry.
void AssetRegistry_Clear();
// The tree itself (for walks).
AvlMap* AssetRegistry_Map();
// Frees the items, the start-point table and the name.
void AssetEntry_Release(AssetEntry* entry);

AssetEntry* AssetRegistry_Current();
void AssetRegistry_SetCurrent(AssetEntry* entry);

// Start point `index` of the entry, or null.
const StartPoint* AssetEntry_StartPoint(const AssetEntry* entry, uint32_t index);
// Makes the table hold at least index + 1 points, keeping the stored ones
// and filling new ones with the defaults. False (table unchanged) for an
// index above kStartPointMaxIndex or without memory.
bool AssetEntry_GrowStartPoints(AssetEntry* entry, uint32_t index);

// "EMOD" (20-byte header): a padded path; its entry becomes current.
bool AssetModelChunk_Load(const ChunkHeader& header, ChunkReader* stream);
// "STPS" (64-byte header holding rotation and position): u32 index from
// version 2, f32 extra value from version 3, stored into the current entry.
// Ignored while no entry is current.
bool StartPointChunk_Load(const ChunkHeader& header, ChunkReader* stream);
