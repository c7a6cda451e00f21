#include "resources/assets/decal_chunks.h"

#include <new>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_dispatcher.h"

namespace {

DecalServices g_absentDecalServices;
DecalServices* g_decalServices = &g_absentDecalServices;
DecalTypeTable g_decalTypes;
DecalAtlasSetTable g_decalAtlasSets;

struct DecalTablesAtExit {
  ~DecalTablesAtExit() { Decals_FreeTables(); }
} g_decalTablesAtExit;

template <class T>
T* DecalNewArray(uint32_t count) {
  if (count == 0) return nullptr;
  T* items = static_cast<T*>(Heap_AllocArray(sizeof(T), count));
  if (items)
    for (uint32_t i = 0; i < count; ++i) new (&items[i]) T();
  return items;
}

bool DecalReadType(DecalType* t, ChunkReader* s, uint32_t v) {
  ChunkReader_ReadStringOwned(s, &t->name);
  ChunkReader_SkipString(s);
  if (v <= 3) {
    ChunkReader_SkipString(s);
    ChunkReader_SkipString(s);
  }
  if (v == 2 || v == 3) ChunkReader_SkipString(s);
  uint32_t dropped = 0;
  uint8_t f1 = 0, f2 = 0, f345[3] = {1, 1, 1};
  bool ok = ChunkReader_ReadChecked(s, &t->typeId, 4);
  if (v >= 4) ok = ok && ChunkReader_ReadChecked(s, &t->word2, 4);
  ok = ok && ChunkReader_ReadChecked(s, &t->word3, 4) && ChunkReader_ReadChecked(s, &dropped, 4);
  if (v >= 5) ok = ok && ChunkReader_ReadChecked(s, &f1, 1);
  ok = ok && ChunkReader_ReadChecked(s, &f2, 1) && ChunkReader_ReadChecked(s, t->values, 12);
  if (v >= 1) ok = ok && ChunkReader_ReadChecked(s, f345, 3);
  if (v >= 3) ok = ok && ChunkReader_ReadChecked(s, t->words4to7, 16);
  t->flag1 = f1 != 0;
  t->flag2 = f2 != 0;
  for (int i = 0; i < 3; ++i) t->flags345[i] = f345[i] != 0;
  return ok && s->state != kChunkFailed;
}

bool DecalReadSet(DecalAtlasSet* set, ChunkReader* s) {
  ChunkReader_ReadStringOwned(s, &set->name);
  uint32_t count = 0;
  uint8_t flag = 0;
  if (!ChunkReader_ReadChecked(s, &set->word, 4) || !ChunkReader_ReadChecked(s, &set->decalTypeId, 4) ||
      !ChunkReader_ReadChecked(s, &flag, 1) || !ChunkReader_ReadChecked(s, &count, 4))
    return false;
  set->flag = flag != 0;
  if (count > ChunkReader_BytesLeft(s) / 28) {
    Console_PrintfNarrow("DCAL: atlas set \"%s\" holds more rectangles than the chunk", String_Text(&set->name));
    return false;
  }
  set->rects = DecalNewArray<DecalAtlasRect>(count);
  if (count && !set->rects) return false;
  set->rectCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    DecalAtlasRect& r = set->rects[i];
    float f[4];
    if (!ChunkReader_ReadChecked(s, f, 16) || !ChunkReader_ReadChecked(s, &r.mirror, 4) ||
        !ChunkReader_ReadChecked(s, &r.size1, 4) || !ChunkReader_ReadChecked(s, &r.size2, 4))
      return false;
    r.x = f[0];
    r.y = f[1];
    r.width = f[2];
    r.height = f[3];
  }
  return true;
}

}  // namespace

void Decals_SetServices(DecalServices* services) {
  g_decalServices = services ? services : &g_absentDecalServices;
}

const DecalTypeTable* Decals_Types() { return &g_decalTypes; }
const DecalAtlasSetTable* Decals_AtlasSets() { return &g_decalAtlasSets; }

void DecalTypes_Free(DecalTypeTable* table) {
  if (!table) return;
  for (uint32_t i = 0; i < table->count; ++i) table->types[i].~DecalType();
  Heap_Free(table->types);
  table->types = nullptr;
  table->count = 0;
}

void DecalAtlasSets_Free(DecalAtlasSetTable* table) {
  if (!table) return;
  for (uint32_t i = 0; i < table->count; ++i) {
    DecalAtlasSet& set = table->sets[i];
    Heap_Free(set.rects);
    set.~DecalAtlasSet();
  }
  Heap_Free(table->sets);
  table->sets = nullptr;
  table->count = 0;
}

void Decals_FreeTables() {
  DecalTypes_Free(&g_decalTypes);
  DecalAtlasSets_Free(&g_decalAtlasSets);
}

bool DecalChunk_Load(const ChunkHeader& header, ChunkReader* stream) {
  const uint32_t v = header.Version();
  Decals_FreeTables();
  uint32_t typeCount = 0;
  if (!ChunkReader_ReadChecked(stream, &typeCount, 4)) return false;
  // A type record takes at least 21 bytes, an atlas set 16.
  if (typeCount > ChunkReader_BytesLeft(stream) / 21) {
    Console_PrintfNarrow("DCAL: %u decal types do not fit in the chunk", typeCount);
    return false;
  }
  g_decalTypes.types = DecalNewArray<DecalType>(typeCount);
  if (typeCount && !g_decalTypes.types) return false;
  g_decalTypes.count = typeCount;
  for (uint32_t i = 0; i < typeCount; ++i) {
    if (!DecalReadType(&g_decalTypes.types[i], stream, v)) {
      Console_PrintfNarrow("DCAL: decal type %u is cut short", i);
      Decals_FreeTables();
      return false;
    }
  }
  uint32_t setCount = 0;
  if (!ChunkReader_ReadChecked(stream, &setCount, 4) || setCount > ChunkReader_BytesLeft(stream) / 16) {
    Console_PrintfNarrow("DCAL: the atlas sets do not fit in the chunk");
    Decals_FreeTables();
    return false;
  }
  g_decalAtlasSets.sets = DecalNewArray<DecalAtlasSet>(setCount);
  if (setCount && !g_decalAtlasSets.sets) {
    Decals_FreeTables();
    return false;
  }
  g_decalAtlasSets.count = setCount;
  for (uint32_t i = 0; i < setCount; ++i) {
    if (!DecalReadSet(&g_decalAtlasSets.sets[i], stream)) {
      Console_PrintfNarrow("DCAL: atlas set %u is cut short", i);
      Decals_FreeTables();
      return false;
    }
  }
  g_decalServices->RebuildTables();
  return true;
}
