/*
 * Loads decal types and decal sets from one chunk into two global tables. Each load throws away
 * the previous tables first, reads all types and then all sets, and asks the installed decal
 * services to rebuild only when both are complete. A failure at any point leaves both tables
 * empty. Array elements are constructed by hand on the engine heap, so the free functions also
 * destroy them by hand.
 */
#include "resources/assets/decal_chunks.h"

#include <new>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_dispatcher.h"

namespace {

// Stands in while no services are installed, so the loader can call through the pointer without a
// null test.
DecalServices g_absentDecalServices;
DecalServices* g_decalServices = &g_absentDecalServices;
DecalTypeTable g_decalTypes;
DecalSetTable g_decalSets;

// Defined after both tables, so at exit it runs while they still exist.
struct DecalTablesAtExit {
  ~DecalTablesAtExit() { Decals_FreeTables(); }
} g_decalTablesAtExit;

// Returns null both for a count of 0 and for a failed allocation, so callers test the count as
// well. Every element is constructed, which gives fields a chunk does not store their default
// values.
template <class T>
T* DecalNewArray(uint32_t count) {
  if (count == 0) return nullptr;
  T* items = static_cast<T*>(Heap_AllocArray(sizeof(T), count));
  if (items)
    for (uint32_t i = 0; i < count; ++i) new (&items[i]) T();
  return items;
}

// Values pass through locals where the file form differs from the field, such as bytes turned into
// bool. Once one checked read fails, the chain of ok tests skips the remaining ones.
bool DecalReadType(DecalType* t, ChunkReader* s, uint32_t v) {
  ChunkReader_ReadStringOwned(s, &t->name);
  ChunkReader_SkipString(s);
  // Strings to drop after the name: three in versions 0 and 1, four in versions 2 and 3, one from
  // version 4. A wrong number here would shift every field that follows.
  if (v <= 3) {
    ChunkReader_SkipString(s);
    ChunkReader_SkipString(s);
  }
  if (v == 2 || v == 3) ChunkReader_SkipString(s);
  uint32_t dropped = 0;
  // Version 0 stores no extra flags, so all three count as set; below version 5 the group
  // restriction is off.
  uint8_t restrict = 0, lifetime = 0, extra[3] = {1, 1, 1};
  float times[3];
  bool ok = ChunkReader_ReadChecked(s, &t->materialId, 4);
  if (v >= 4) ok = ok && ChunkReader_ReadChecked(s, &t->renderMaterialId, 4);
  ok = ok && ChunkReader_ReadChecked(s, &t->capacity, 4) && ChunkReader_ReadChecked(s, &dropped, 4);
  if (v >= 5) ok = ok && ChunkReader_ReadChecked(s, &restrict, 1);
  ok = ok && ChunkReader_ReadChecked(s, &lifetime, 1) && ChunkReader_ReadChecked(s, times, 12);
  if (v >= 1) ok = ok && ChunkReader_ReadChecked(s, extra, 3);
  if (v >= 3) ok = ok && ChunkReader_ReadChecked(s, t->wobble, 16);
  if (!ok || s->state == kChunkFailed) return false;
  t->restrictToGroup = restrict != 0;
  t->hasLifetime = lifetime != 0;
  t->fadeIn = times[0];
  t->fadeOut = times[1];
  t->lifetime = times[2];
  for (int i = 0; i < 3; ++i) t->extraFlags[i] = extra[i] != 0;
  return true;
}

bool DecalReadSet(DecalSet* set, ChunkReader* s) {
  ChunkReader_ReadStringOwned(s, &set->name);
  uint32_t count = 0;
  uint8_t roll = 0;
  if (!ChunkReader_ReadChecked(s, &set->materialId, 4) || !ChunkReader_ReadChecked(s, &set->setId, 4) ||
      !ChunkReader_ReadChecked(s, &roll, 1) || !ChunkReader_ReadChecked(s, &count, 4))
    return false;
  set->randomRoll = roll != 0;
  // A variant takes 28 bytes: four floats, the flags and two more 4-byte values. With 100 bytes
  // left, at most 3 fit. Dividing the space avoids a product that could overflow.
  if (count > ChunkReader_BytesLeft(s) / 28) {
    Console_PrintfNarrow("DCAL: decal set \"%s\" holds more variants than the chunk", String_Text(&set->name));
    return false;
  }
  set->variants = DecalNewArray<DecalAtlasRect>(count);
  if (count && !set->variants) return false;
  // Set only once the array exists, so the count never describes a missing array.
  set->variantCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    DecalAtlasRect& r = set->variants[i];
    float f[4];
    if (!ChunkReader_ReadChecked(s, f, 16) || !ChunkReader_ReadChecked(s, &r.flags, 4) ||
        !ChunkReader_ReadChecked(s, &r.halfU, 4) || !ChunkReader_ReadChecked(s, &r.halfV, 4))
      return false;
    r.u = f[0];
    r.v = f[1];
    r.width = f[2];
    r.height = f[3];
  }
  return true;
}

}  // namespace

void DecalServices_Install(DecalServices* services) {
  g_decalServices = services ? services : &g_absentDecalServices;
}

const DecalTypeTable* Decals_Types() { return &g_decalTypes; }
const DecalSetTable* Decals_Sets() { return &g_decalSets; }

void DecalTypes_Free(DecalTypeTable* table) {
  if (!table) return;
  for (uint32_t i = 0; i < table->count; ++i) table->types[i].~DecalType();
  Heap_Free(table->types);
  table->types = nullptr;
  table->count = 0;
}

void DecalSets_Free(DecalSetTable* table) {
  if (!table) return;
  for (uint32_t i = 0; i < table->count; ++i) {
    DecalSet& set = table->sets[i];
    // The set's variants are a separate heap block, freed while the set that points to them is
    // still alive.
    Heap_Free(set.variants);
    set.~DecalSet();
  }
  Heap_Free(table->sets);
  table->sets = nullptr;
  table->count = 0;
}

void Decals_FreeTables() {
  DecalTypes_Free(&g_decalTypes);
  DecalSets_Free(&g_decalSets);
}

bool DecalChunk_Load(const ChunkHeader& header, ChunkReader* stream) {
  const uint32_t v = header.Version();
  Decals_FreeTables();
  uint32_t typeCount = 0;
  if (!ChunkReader_ReadChecked(stream, &typeCount, 4)) return false;
  // A material record takes at least 21 bytes, a set 16.
  if (typeCount > ChunkReader_BytesLeft(stream) / 21) {
    Console_PrintfNarrow("DCAL: %u decal materials do not fit in the chunk", typeCount);
    return false;
  }
  g_decalTypes.types = DecalNewArray<DecalType>(typeCount);
  if (typeCount && !g_decalTypes.types) return false;
  // Set before the records are read. All elements are already constructed, so if a read fails
  // halfway, Decals_FreeTables destroys the unread ones too.
  g_decalTypes.count = typeCount;
  for (uint32_t i = 0; i < typeCount; ++i) {
    if (!DecalReadType(&g_decalTypes.types[i], stream, v)) {
      Console_PrintfNarrow("DCAL: decal material %u is cut short", i);
      Decals_FreeTables();
      return false;
    }
  }
  uint32_t setCount = 0;
  if (!ChunkReader_ReadChecked(stream, &setCount, 4) || setCount > ChunkReader_BytesLeft(stream) / 16) {
    Console_PrintfNarrow("DCAL: the decal sets do not fit in the chunk");
    // The types were read in full by now, but they are dropped as well, so types never remain
    // without their sets.
    Decals_FreeTables();
    return false;
  }
  g_decalSets.sets = DecalNewArray<DecalSet>(setCount);
  if (setCount && !g_decalSets.sets) {
    Decals_FreeTables();
    return false;
  }
  g_decalSets.count = setCount;
  for (uint32_t i = 0; i < setCount; ++i) {
    if (!DecalReadSet(&g_decalSets.sets[i], stream)) {
      Console_PrintfNarrow("DCAL: decal set %u is cut short", i);
      Decals_FreeTables();
      return false;
    }
  }
  g_decalServices->RebuildTables();
  return true;
}
