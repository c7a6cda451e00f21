/*
 * Hands out light records from a chain of fixed-size chunks and keeps the state shared by the
 * light passes: the tree, the camera light and the changed, locked and release flags. Creating or
 * freeing a record marks the set changed. While the set is locked nothing is created, and a
 * release only marks its record; the unlock then frees the marked ones and counts the frame.
 * Iterators walk the used records and pick up the camera light on the way. Initialisation must
 * come first, since without a pool allocation gives -1 and lookups give null.
 */
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/streams/chunk_stream.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_tree.h"
#include "render/scene/lights/light_volume.h"

namespace {
struct LightSystem {
  LightPool* pool = nullptr;
  LightTree* tree = nullptr;
  Light* cameraLight = nullptr;
  bool changed = false;
  bool locked = false;
  bool releasePending = false;  // some record waits for the unlock
  uint32_t frame = 0;
};
LightSystem g_lights;

// Clears the whole record first, so the values that must not start at zero have to be set after
// the memset.
void LightFreshRecord(Light* l) {
  std::memset(static_cast<void*>(l), 0, sizeof *l);
  l->interaction = LightInteraction{};
  l->nextVisibilityCheck = 0;
  l->volumetric = 0;
  l->noiseTexture = -1;
  l->noiseRateU = 0.2f;
  l->noiseRateV = -0.3f;
  l->noiseScale = 0.2f;
}

// Finds the chunk by address range and not by the handle field, so it needs nothing stored in the
// record. A pointer outside the pool gives null and leaves `local` unset.
LightChunk* LightChunkOf(const Light* light, uint32_t* local) {
  if (!g_lights.pool || !light) return nullptr;
  for (LightChunk* c = g_lights.pool->first; c; c = c->next)
    if (light >= c->records && light < c->records + kLightChunkSize) {
      *local = uint32_t(light - c->records);
      return c;
    }
  return nullptr;
}

// Returns the record's index to its chunk's free list.
void LightFree(Light* light) {
  // Swaps the index with the last used one, so the used entries stay packed at the front. With
  // used = 3 and the list 0, 1, 2, freeing 1 gives 0, 2, 1 and used = 2, and the next allocation
  // in this chunk takes 1 again. A record that is already free is not found among the used
  // entries, so the count cannot drop twice.
  uint32_t local = 0;
  LightChunk* c = LightChunkOf(light, &local);
  if (!c) return;
  for (uint32_t i = 0; i < c->used; ++i)
    if (c->freeList[i] == local) {
      c->freeList[i] = c->freeList[c->used - 1];
      c->freeList[c->used - 1] = uint8_t(local);
      --c->used;
      break;
    }
  // Forgets the camera light with its slot, or Light_CameraLight would return a free record.
  if (g_lights.cameraLight == light) g_lights.cameraLight = nullptr;
  light->releasePending = 0;
  g_lights.changed = true;
}

bool LightAccepted(const Light& l) {
  if (!(l.flags & kLightBitEnabled)) return false;
  return l.owner || !Light_IsBlack(&l);
}

// An iterator's light is null when it has no chunk or its entry is past the used part; the other
// iterator functions take that null as the end.
void LightIteratorLoad(LightIterator* it) {
  it->light = (it->chunk && it->entry < it->chunk->used)
                  ? &it->chunk->records[it->chunk->freeList[it->entry]]
                  : nullptr;
}

// Moves one used entry back: earlier entries of the chunk, then the next
// chunk's last used entry.
void LightIteratorStep(LightIterator* it) {
  if (it->entry > 0) {
    --it->entry;
  } else {
    LightChunk* c = it->chunk ? it->chunk->next : nullptr;
    while (c && c->used == 0) c = c->next;
    it->chunk = c;
    // Empty chunks were skipped above, so used - 1 cannot wrap. With 2 used entries in the newest
    // chunk and 1 in the next, the walk takes entries 1, 0, then 0.
    it->entry = c ? c->used - 1 : 0;
  }
  LightIteratorLoad(it);
}

// Advances until an accepted record (or the end).
void LightIteratorSettle(LightIterator* it) {
  while (it->light) {
    Light* l = it->light;
    if (LightAccepted(*l)) {
      if (!(l->flags & kLightBitCameraBox)) return;
      // The camera light is never returned by the walk, only noted, and the first one met wins. It
      // is noted as the walk passes it, so it may still be null until the iterator reaches the
      // end.
      if (it->recordCamera && !g_lights.cameraLight) g_lights.cameraLight = l;
    }
    LightIteratorStep(it);
  }
}

void LightFreeChunks() {
  if (!g_lights.pool) return;
  for (LightChunk* c = g_lights.pool->first; c;) {
    // Reads the link before the delete, as it lives inside the chunk.
    LightChunk* next = c->next;
    delete c;
    c = next;
  }
  g_lights.pool->first = nullptr;
}
}  // namespace

// The stored record: version, flags, values A and B, and from version 1 the
// scale (1.0 before it). All or nothing: a short record, or one of a later
// version than this reader's, changes nothing.
bool LightInteraction_Read(LightInteraction* out, ChunkReader* r) {
  // The part common to versions 0 and 1: version at byte 0, flags at 4, A at 8 and B at 12.
  // Version 0 ends here, so the scale is read separately. A refused record has still used up these
  // bytes of the stream.
  uint8_t bytes[16];
  if (!ChunkReader_ReadChecked(r, bytes, sizeof bytes)) return false;
  uint32_t version = 0;
  std::memcpy(&version, bytes, 4);
  if (version > kLightInteractionVersion) return false;
  float scale = 1.0f;
  if (version != 0 && !ChunkReader_ReadChecked(r, &scale, sizeof scale)) return false;
  std::memcpy(&out->flags, bytes + 4, 4);
  std::memcpy(out->values, bytes + 8, 8);
  out->values[2] = scale;
  return true;
}

void LightInteraction_Write(const LightInteraction& in, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kLightInteractionVersion);
  ChunkWriter_WriteU32(w, in.flags);
  for (float v : in.values) ChunkWriter_WriteF32(w, v);
}

LightPool* Light_Pool() { return g_lights.pool; }
LightTree* Light_Tree() { return g_lights.tree; }
Light* Light_CameraLight() { return g_lights.cameraLight; }

LightChunk* LightPool_AddChunk(uint32_t count, int32_t base) {
  // The record and index arrays have a fixed length, so no other count can be served. The caller
  // links the new chunk into the pool.
  if (count != kLightChunkSize) return nullptr;
  LightChunk* c = new (std::nothrow) LightChunk;
  if (!c) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    LightFreshRecord(&c->records[i]);
    c->freeList[i] = uint8_t(i);
  }
  c->used = 0;
  c->base = base;
  c->next = nullptr;
  return c;
}

// Returns a handle without filling in the record or looking at the lock; Light_Create does both.
int32_t Light_Allocate() {
  LightPool* pool = g_lights.pool;
  if (!pool) return -1;
  for (LightChunk* c = pool->first; c; c = c->next)
    if (c->used < pool->chunkSize) return c->base + c->freeList[c->used++];
  // The first multiple of the chunk size from firstHandle no chunk uses.
  int32_t base = pool->firstHandle;
  // Restarts the scan after each clash, because the chain is not sorted by base. With firstHandle
  // 0 and chunks at 16 and 0, base goes 0, 16, 32, and the first new handle is 32. A gap left in
  // the sequence would be filled first.
  for (bool taken = true; taken;) {
    taken = false;
    for (LightChunk* c = pool->first; c; c = c->next)
      if (c->base == base) {
        taken = true;
        base += int32_t(pool->chunkSize);
        break;
      }
  }
  LightChunk* c = LightPool_AddChunk(pool->chunkSize, base);
  if (!c) return -1;
  c->next = pool->first;
  pool->first = c;
  return c->base + c->freeList[c->used++];
}

// Checks that the index is among the used entries, so the handle of a freed record gives null
// until its slot is allocated again. A record waiting for the unlock is still found.
Light* Light_Get(int32_t handle) {
  if (handle < 0 || !g_lights.pool) return nullptr;
  for (LightChunk* c = g_lights.pool->first; c; c = c->next) {
    if (handle < c->base || handle >= c->base + int32_t(kLightChunkSize)) continue;
    const uint32_t local = uint32_t(handle - c->base);
    for (uint32_t i = 0; i < c->used; ++i)
      if (c->freeList[i] == local) return &c->records[local];
    return nullptr;
  }
  return nullptr;
}

Light* Light_Create() {
  if (g_lights.locked) return nullptr;
  const int32_t handle = Light_Allocate();
  // Also covers a failed allocation, since a handle of -1 gives null here.
  Light* l = Light_Get(handle);
  if (!l) return nullptr;
  l->handle = handle;
  l->releasePending = 0;
  Light_InitDefaults(l);
  g_lights.changed = true;
  return l;
}

void Light_InitDefaults(Light* l) {
  l->position = Vec3{0, 0, 0};
  l->nearDistance = 1.0f;
  l->radius = 20.0f;
  l->colour[0] = l->colour[1] = l->colour[2] = 1.0f;
  l->flags = kLightBitEnabled;
  l->interaction = LightInteraction{};
  l->falloffScale = 1.0f;
  l->falloffExponent = 1.0f;
  l->fadeStart = 0.0f;
  l->fadeLength = 0.0f;
  l->fadeEnabled = 0;
  l->fieldOfView = 0.7853982f;
  l->spotCosOuter = 0.0f;
  l->spotScale = 1.0f;
  l->pointTexture0 = l->pointTexture1 = -1;
  l->pointTextureScale = 0.0f;
  l->orientation = Matrix3_Identity();
  l->owner = nullptr;
  l->boundsValid = 0;
  l->aspect = 1.0f;
  l->orthoHalfSize = 1.0f;
  l->textureTilingU = l->textureTilingV = 4.0f;
  l->projectorIntensity = 1.0f;
  l->projectorTexture = l->reserved = l->projectorTexture2 = -1;
  l->scrollRateU = l->scrollRateV = 0.0f;
  l->waveAmplitudeU = l->waveAmplitudeV = 0.0f;
  l->offsetU = l->offsetV = 0.0f;
  l->volumetric = 0;
  l->noiseTexture = -1;
  l->noiseRateU = 0.2f;
  l->noiseRateV = -0.3f;
  l->noiseScale = 0.2f;
  Light_UpdateProjectorFrustum(l);
  // Cleared again after the frustum update, so a new light leaves here with its bounds marked out
  // of date whatever that call did.
  l->boundsValid = 0;
}

// With the set locked, a second release of the same light only repeats the marks, so its slot is
// returned once. Iterators skip the light from now on because it is no longer enabled.
void Light_Release(Light* light) {
  if (!light) return;
  if (g_lights.locked) {
    // The drawing passes still hold the set: the light goes dark and loses
    // its owner now, its slot returns at the unlock.
    light->flags &= ~kLightBitEnabled;
    light->owner = nullptr;
    light->releasePending = 1;
    g_lights.releasePending = true;
    return;
  }
  LightFree(light);
}

// A projector's intensity scales the sum: white at intensity 0.003 gives 0.009 and counts as
// black, while at 0.01 it gives 0.03 and does not.
bool Light_IsBlack(const Light* l) {
  float sum = l->colour[0] + l->colour[1] + l->colour[2];
  if (l->flags & kLightBitProjector) sum *= l->projectorIntensity;
  return sum < 0.01f;
}

namespace {
// A rate of zero or less resets the offset, an amplitude above zero swings it with game time, and
// otherwise it scrolls by frame time. At rate 0.5 and a 0.1 s frame, 0.98 becomes 1.03 and wraps
// to 0.03. One subtraction is enough while a step is at most 1.
void LightAnimateAxis(float rate, float amplitude, float* offset, float gameTime, float frameTime) {
  if (rate <= 0.0f) {
    *offset = 0.0f;
  } else if (amplitude > 0.0f) {
    *offset = std::sin(rate * gameTime) * amplitude;
  } else {
    *offset += rate * frameTime;
    if (*offset > 1.0f) *offset -= 1.0f;
  }
}
}  // namespace

void Light_AnimateTextures(Light* l, float gameTime, float frameTime) {
  if (l->projectorTexture2 == -1) return;
  LightAnimateAxis(l->scrollRateU, l->waveAmplitudeU, &l->offsetU, gameTime, frameTime);
  LightAnimateAxis(l->scrollRateV, l->waveAmplitudeV, &l->offsetV, gameTime, frameTime);
}

bool LightSetChanged() { return g_lights.changed; }
bool LightSetLocked() { return g_lights.locked; }
void LightSet_MarkChanged() { g_lights.changed = true; }
void LightSet_ClearChanged() { g_lights.changed = false; }
void LightSystem_Lock() { g_lights.locked = true; }
uint32_t LightSystem_Frame() { return g_lights.frame; }

void LightSystem_Unlock() {
  g_lights.locked = false;
  // Counted before the early return, so frames without pending releases count too.
  ++g_lights.frame;
  if (!g_lights.releasePending || !g_lights.pool) return;
  g_lights.releasePending = false;
  // Runs from the last used entry down because LightFree moves the last used index into the freed
  // place; that index has already been visited, so none is missed.
  for (LightChunk* c = g_lights.pool->first; c; c = c->next)
    for (uint32_t i = c->used; i-- > 0;) {
      Light* l = &c->records[c->freeList[i]];
      if (l->releasePending) LightFree(l);
    }
}

// Stops at the newest used record without testing it; LightIterator_First goes on to the first
// accepted one.
void LightIterator_Reset(LightIterator* it) {
  LightChunk* c = g_lights.pool ? g_lights.pool->first : nullptr;
  while (c && c->used == 0) c = c->next;
  it->chunk = c;
  it->entry = c ? c->used - 1 : 0;
  LightIteratorLoad(it);
}

void LightIterator_First(LightIterator* it, bool recordCamera) {
  it->recordCamera = recordCamera;
  // Forgets the last walk's camera light, so one that has since been disabled does not linger.
  // Walks that do not record leave it alone.
  if (recordCamera) g_lights.cameraLight = nullptr;
  LightIterator_Reset(it);
  LightIteratorSettle(it);
}

void LightIterator_Next(LightIterator* it) {
  if (!it->light) return;
  LightIteratorStep(it);
  LightIteratorSettle(it);
}

bool LightIterator_AtEnd(const LightIterator* it) { return it->light == nullptr; }

// A repeated call keeps the pool and its lights but empties the tree; the changed flag then asks
// for a rebuild.
void LightSystem_Init() {
  if (!g_lights.pool) g_lights.pool = new (std::nothrow) LightPool;
  if (!g_lights.tree) g_lights.tree = new (std::nothrow) LightTree;
  if (g_lights.tree) LightTree_Clear(g_lights.tree);
  g_lights.cameraLight = nullptr;
  g_lights.changed = true;
  g_lights.locked = false;
  g_lights.releasePending = false;
}

// Frees the chunks, so every Light pointer dies here, but keeps the pool object: the next light
// starts again at firstHandle.
void LightSystem_Clear() {
  if (g_lights.tree) LightTree_Clear(g_lights.tree);
  LightFreeChunks();
  g_lights.cameraLight = nullptr;
  g_lights.changed = true;
  g_lights.locked = false;
  g_lights.releasePending = false;
}

void LightSystem_Shutdown() {
  // Must come before the deletes, as deleting the pool does not free its chunks.
  LightSystem_Clear();
  delete g_lights.pool;
  delete g_lights.tree;
  g_lights.pool = nullptr;
  g_lights.tree = nullptr;
}
