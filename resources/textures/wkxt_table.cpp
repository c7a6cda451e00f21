/*
 * Reads atlas rectangles from chunks into one hash table and drops them again by texture group.
 * Wkxt_ReadChunk fills a base record with the atlas fields, copies it for each rectangle and hands
 * the copy to WkxtRecord_Add, which stamps it with the current texture group.
 * WkxtTable_ReleaseGroups later picks records by that stamp.
 */
#include "resources/textures/wkxt_table.h"

#include <new>

#include "foundation/containers/hash_table.h"
#include "foundation/memory/heap.h"
#include "resources/chunk_dispatcher.h"
#include "resources/textures/texture_streaming.h"

namespace {

constexpr uint32_t kWkxtBuckets = 64;
HashTable g_wkxt;

// Records are built with placement new in the table's memory, so the destructor their String needs
// is run through this callback.
void WkxtRecord_ReleaseValue(void* value) { static_cast<WkxtRecord*>(value)->~WkxtRecord(); }

struct WkxtReleaseWalk {
  int32_t group;
  uint32_t* keys;
  uint32_t count;
};

// Only gathers keys, so that the table is not changed while it is being walked. The key array has
// room for every entry.
void Wkxt_CollectGroup(uint32_t key, void* value, void* context) {
  WkxtReleaseWalk* walk = static_cast<WkxtReleaseWalk*>(context);
  const WkxtRecord* r = static_cast<const WkxtRecord*>(value);
  if (r->active && r->group >= walk->group) walk->keys[walk->count++] = key;
}

struct WkxtSlotQuery {
  int32_t slot;
  bool used;
};

void Wkxt_FindSlotUser(uint32_t /*key*/, void* value, void* context) {
  WkxtSlotQuery* q = static_cast<WkxtSlotQuery*>(context);
  const WkxtRecord* r = static_cast<const WkxtRecord*>(value);
  if (r->active && r->slot == q->slot) q->used = true;
}

}  // namespace

void WkxtTable_Init() {
  if (!g_wkxt.buckets) HashTable_Init(&g_wkxt, kWkxtBuckets, nullptr, sizeof(WkxtRecord), &WkxtRecord_ReleaseValue);
}

const WkxtRecord* WkxtTable_Find(uint32_t key) {
  return g_wkxt.buckets ? static_cast<const WkxtRecord*>(HashTable_Find(&g_wkxt, key)) : nullptr;
}

bool WkxtRecord_Add(const WkxtRecord& record) {
  WkxtTable_Init();
  if (HashTable_Find(&g_wkxt, record.key)) return false;
  void* slot = nullptr;
  if (HashTable_InsertSlot(&g_wkxt, record.key, &slot) == g_wkxt.bucketCount) return false;
  WkxtRecord* stored = new (slot) WkxtRecord(record);
  stored->group = TextureStreaming_CurrentGroup();
  stored->active = 1;
  return true;
}

uint32_t WkxtTable_Count() { return uint32_t(g_wkxt.entryCount); }

void WkxtTable_ReleaseGroups(int32_t group) {
  if (!g_wkxt.buckets || g_wkxt.entryCount == 0) return;
  WkxtReleaseWalk walk{group, static_cast<uint32_t*>(Heap_AllocArray(4, uint32_t(g_wkxt.entryCount))), 0};
  if (!walk.keys) return;
  HashTable_ForEach(&g_wkxt, &Wkxt_CollectGroup, &walk);
  for (uint32_t i = 0; i < walk.count; ++i) {
    WkxtRecord* r = static_cast<WkxtRecord*>(HashTable_Find(&g_wkxt, walk.keys[i]));
    if (!r) continue;
    // Cleared before the walk below, or the record would count as a user of its own slot. If two
    // leaving records share slot 7, the first still finds the second active and keeps the texture;
    // the second finds no user and releases it.
    r->active = 0;
    WkxtSlotQuery q{r->slot, false};
    if (r->slot >= 0) HashTable_ForEach(&g_wkxt, &Wkxt_FindSlotUser, &q);
    if (r->slot >= 0 && !q.used) TextureStreaming_ReleaseTexture(r->slot);
    HashTable_RemoveKey(&g_wkxt, walk.keys[i]);
  }
  Heap_Free(walk.keys);
}

bool Wkxt_ReadChunk(const ChunkHeader& header, ChunkReader* s) {
  const uint32_t v = header.Version();
  const uint32_t n = header.Extra(0);
  WkxtRecord base{};
  char name[kChunkMaxStringBytes];
  ChunkReader_ReadString(s, name, sizeof name);
  if (s->state == kChunkFailed) return false;
  String_Assign(&base.textureName, name);
  if (v < 2) {
    base.textureHash = NameHash_ComputeNoExtension(name);
  } else if (!ChunkReader_ReadChecked(s, &base.textureHash, 4)) {
    return false;
  }
  // Each rectangle takes 24 bytes and at least one word of name.
  if (n > ChunkReader_BytesLeft(s) / 28) return false;
  for (uint32_t i = 0; i < n; ++i) {
    WkxtRecord r(base);
    float f[6];
    if (!ChunkReader_ReadChecked(s, f, sizeof f)) return false;
    r.u0 = f[0];
    r.v0 = f[1];
    r.u1 = f[2];
    r.v1 = f[3];
    r.width = f[4];
    r.height = f[5];
    if (v < 3) {
      // A width of 256 lowers u0 and u1 by 0.5 / 256, about 0.00195, so their distance stays the
      // same. A zero size gives no shift instead of a division by zero.
      const float du = r.width != 0.0f ? 0.5f / r.width : 0.0f;
      const float dv = r.height != 0.0f ? 0.5f / r.height : 0.0f;
      r.u0 -= du;
      r.u1 -= du;
      r.v0 -= dv;
      r.v1 -= dv;
    }
    if (v < 2) {
      char rect[kChunkMaxStringBytes];
      ChunkReader_ReadString(s, rect, sizeof rect);
      r.key = NameHash_Compute(rect);
      r.slot = -1;
    } else {
      ChunkReader_SkipString(s);
      if (!ChunkReader_ReadChecked(s, &r.key, 4)) return false;
      // Looked up once, at read time. Records below version 2 keep -1 and so release no texture.
      r.slot = TextureStreaming_FindSlot(base.textureHash);
    }
    if (s->state == kChunkFailed) return false;
    // The result is ignored: a key already in the table keeps its first record and reading goes
    // on.
    WkxtRecord_Add(r);
  }
  return true;
}
