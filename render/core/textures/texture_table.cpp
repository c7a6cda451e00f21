/*
 * Keeps a fixed table of texture pointers in two columns and fills it from DDS images that arrive
 * in memory, from a stream or from a resource file. The loads all end in Texture_LoadFromMemory,
 * which unpacks, creates and then swaps the finished texture into a cell, so a reader sees either
 * the old pointer or the new one. A filled cell owns one reference, also when it holds the shared
 * blank. Streaming fills the full column and notes which record did it; lookups use that column
 * only while the record still reports itself loaded. The blank has to exist before loads start,
 * because a failed load without it leaves the cell empty.
 */
#include "render/core/textures/texture_table.h"

#include <zlib.h>

#include <atomic>
#include <cstring>

#include "app/console.h"
#include "app/files.h"
#include "foundation/text/text_util.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "resources/res_file.h"
#include "resources/textures/texture_streaming.h"

namespace {
struct TextureCells {
  std::atomic<GpuTexture*> full[kTextureTableSize] = {};
  std::atomic<GpuTexture*> base[kTextureTableSize] = {};
  // The streamed record whose load filled the full cell (-1: none).
  std::atomic<int32_t> record[kTextureTableSize];
  // Written only by loads that carry a name. Streamed loads pass none, so they inherit the answer
  // stored by the earlier named load of the same index.
  std::atomic<uint8_t> detailScaled[kTextureTableSize] = {};
  // Zero is a valid record index, so zero-initialising the array would tie each cell to record 0;
  // -1 has to be stored explicitly.
  TextureCells() {
    for (auto& r : record) r.store(-1, std::memory_order_relaxed);
  }
};
TextureCells g_cells;
std::atomic<GpuTexture*> g_blank{nullptr};

// The size limit by "Render.GraphicsOptions.MaxTextureSize" (0 .. 3).
constexpr uint32_t kDetailMaxSize[4] = {256, 512, 1024, 0};

// The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is far
// above 2047.
bool InTable(int32_t index) { return uint32_t(index) < kTextureTableSize; }

// Loaded images keep their resource only through the shader view.
gpu::Resource* ResourceOf(GpuTexture* t) {
  if (!t) return nullptr;
  return t->resource ? t->resource : t->shaderView ? t->shaderView->GetResource() : nullptr;
}

void NameTexture(GpuTexture* t, const char* name) {
  if (gpu::Resource* r = ResourceOf(t); r && name) r->SetName(name);
}

// Publishes `texture` (its reference passes to the cell) and drops what the
// cell held. The old texture may be bound by a frame on the main thread, so
// it goes under the render mutex.
void StoreCell(std::atomic<GpuTexture*>& cell, GpuTexture* texture) {
  // The exchange hands each old pointer to exactly one caller, so two threads storing into the
  // same cell cannot both release it. The new texture is visible before the old one is dropped,
  // and the lock is skipped when the cell was empty.
  GpuTexture* old = cell.exchange(texture, std::memory_order_acq_rel);
  if (!old) return;
  RenderMutex_Lock();
  GpuObject_Release(old);
  RenderMutex_Unlock();
}

// The blank is shared by many cells, so each one takes its own reference; StoreCell later releases
// it like that of any other texture. Without a blank the cell becomes null.
void StoreBlank(std::atomic<GpuTexture*>& cell) {
  GpuTexture* blank = g_blank.load(std::memory_order_acquire);
  if (blank) GpuObject_AddRef(blank);
  StoreCell(cell, blank);
}

// Assembles the value byte by byte in little-endian order, so the pointer needs no alignment.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}  // namespace

void Texture_CreateBlank() {
  if (g_blank.load(std::memory_order_acquire)) return;
  RenderMutex_Lock();
  GpuTexture* t = GpuTexture_Create2D(kGpuFormatBGRA8, kGpuBindShaderResource, 4, 4, kGpuUsageDynamic, kGpuCpuWrite,
                                      nullptr);
  if (!t) {
    RenderMutex_Unlock();
    Render_FailStartup(1);
    return;
  }
  NameTexture(t, "Blank Texture");
  gpu::Context* c = RenderDevice_Get()->context;
  gpu::Mapped m{};
  if (c && t->resource && c->Map(t->resource, 0, gpu::kMapWriteDiscard, &m) >= 0 && m.data) {
    // Rows are filled one at a time because rowPitch may be larger than the 16 bytes that four
    // BGRA8 pixels take.
    for (uint32_t row = 0; row < 4; ++row) std::memset(static_cast<uint8_t*>(m.data) + row * m.rowPitch, 0xFF, 16);
    c->Unmap(t->resource, 0);
  }
  g_blank.store(t, std::memory_order_release);
  RenderMutex_Unlock();
}

void Texture_ReleaseBlank() {
  GpuTexture* t = g_blank.exchange(nullptr, std::memory_order_acq_rel);
  // The exchange makes a second call harmless. Cells that hold the blank have references of their
  // own and keep it alive until they are emptied.
  if (!t) return;
  RenderMutex_Lock();
  GpuObject_Release(t);
  RenderMutex_Unlock();
}

GpuTexture* Texture_Blank() { return g_blank.load(std::memory_order_acquire); }

// Returns a borrowed pointer: no reference is added for the caller. The full texture needs a
// record that names this same index and is in the loaded state, so a cell filled while its load is
// still being finished is passed over in favour of the base.
GpuTexture* Texture_GetByIndex(int32_t index) {
  if (!InTable(index)) return nullptr;
  GpuTexture* full = g_cells.full[index].load(std::memory_order_acquire);
  if (full) {
    const int32_t r = g_cells.record[index].load(std::memory_order_acquire);
    const StreamedTexture* record = r >= 0 ? StreamedTexture_Get(uint32_t(r)) : nullptr;
    if (record && record->slot == index && record->state.load(std::memory_order_acquire) == kStreamedLoaded)
      return full;
  }
  GpuTexture* base = g_cells.base[index].load(std::memory_order_acquire);
  return base ? base : g_blank.load(std::memory_order_acquire);
}

GpuTexture* Texture_Full(int32_t index) {
  return InTable(index) ? g_cells.full[index].load(std::memory_order_acquire) : nullptr;
}
GpuTexture* Texture_Base(int32_t index) {
  return InTable(index) ? g_cells.base[index].load(std::memory_order_acquire) : nullptr;
}

bool Texture_Unpack(const uint8_t* packed, uint32_t bytes, std::vector<uint8_t>* out) {
  out->clear();
  if (!packed || bytes < 12) return false;
  const uint64_t compressed = ReadU32(packed + 4);
  const uint64_t unpacked = ReadU32(packed + 8);
  // Sizes are compared in 64 bits, and the subtraction cannot wrap because blocks under 12 bytes
  // have already been refused. A block of 100 bytes may claim at most 88 compressed bytes.
  if (compressed > uint64_t(bytes) - 12 || unpacked == 0 || unpacked > kTexturePackedMaxBytes) return false;
  z_stream z{};
  // 13 window bits mean an 8 KB window with a zlib header. A stream whose header asks for a larger
  // window is refused by inflate.
  if (inflateInit2(&z, 13) != Z_OK) return false;
  out->resize(size_t(unpacked));
  z.next_in = const_cast<Bytef*>(packed + 12);
  z.avail_in = uInt(compressed);
  z.next_out = out->data();
  z.avail_out = uInt(unpacked);
  // The output buffer has exactly the claimed size, so Z_FINISH must reach the stream end in this
  // one call; a longer stream runs out of room and fails, a shorter one fails the total_out
  // comparison.
  const int rc = inflate(&z, Z_FINISH);
  const bool ok = rc == Z_STREAM_END && z.total_out == unpacked;
  inflateEnd(&z);
  if (!ok) out->clear();
  return ok;
}

bool Texture_NameIsDetailScaled(const char* name) {
  if (!name) return false;
  uint32_t at = 0;
  // Has to come before the folder loop, since this name also contains "specialfx\\" and would
  // otherwise match there.
  if (String_FindNoCase(name, "specialfx\\fsfx\\filmgrain.tga", &at)) return false;
  static const char* const kFolders[] = {"carpet\\", "characters\\", "environments\\", "objects\\", "specialfx\\"};
  for (const char* f : kFolders)
    if (String_FindNoCase(name, f, &at)) return true;
  return false;
}

bool Texture_IsDetailScaled(int32_t index) {
  return InTable(index) && g_cells.detailScaled[index].load(std::memory_order_relaxed) != 0;
}

uint32_t Texture_DetailMaxSize() {
  const int32_t level = GraphicsOptions_Get()->textureDetail;
  return level >= 0 && level < 4 ? kDetailMaxSize[level] : 0;
}

bool Texture_LoadFromMemory(const uint8_t* image, uint32_t bytes, int32_t index, uint32_t textureFlags,
                            const char* name, bool packed, bool intoFull, uint32_t maxSize) {
  if (!InTable(index)) return false;
  // Stored before the size limit is chosen below, which reads the flag back through
  // Texture_IsDetailScaled.
  if (name) g_cells.detailScaled[index].store(Texture_NameIsDetailScaled(name) ? 1 : 0, std::memory_order_relaxed);
  std::atomic<GpuTexture*>& cell = intoFull ? g_cells.full[index] : g_cells.base[index];
  std::vector<uint8_t> unpacked;
  if (packed) {
    if (!Texture_Unpack(image, bytes, &unpacked)) {
      Console_PrintfNarrow("Texture %s: its packed image is damaged", name ? name : "");
      StoreBlank(cell);
      return false;
    }
    // From here the image points into the local vector, which must stay alive until the texture
    // has been created.
    image = unpacked.data();
    bytes = uint32_t(unpacked.size());
  }
  if (maxSize == 0 && Texture_IsDetailScaled(index)) maxSize = Texture_DetailMaxSize();
  GpuTexture* t = GpuTexture_CreateFromDds(image, bytes, (textureFlags & 2u) != 0, maxSize);
  if (!t) {
    StoreBlank(cell);
    return false;
  }
  NameTexture(t, name);
  StoreCell(cell, t);
  return true;
}

bool Texture_LoadFromStream(DiskFileBase* stream, uint32_t bytes, int32_t index, uint32_t textureFlags,
                            const char* name, bool packed, bool intoFull, uint32_t maxSize) {
  if (!stream || !InTable(index)) return false;
  // This failure and a short read leave the cell as it was; a damaged image, found later in
  // Texture_LoadFromMemory, replaces its contents with the blank.
  if (bytes > kTexturePackedMaxBytes) {
    Console_PrintfNarrow("Texture %s: %u bytes is more than a texture image may hold", name ? name : "", bytes);
    return false;
  }
  std::vector<uint8_t> data(bytes);
  if (stream->Read(bytes, data.data()) != bytes) return false;
  return Texture_LoadFromMemory(data.data(), bytes, index, textureFlags, name, packed, intoFull, maxSize);
}

bool Texture_LoadFromFile(int32_t fileSlot, uint32_t bytes, int32_t index, uint32_t textureFlags, const char* name,
                          bool packed, uint32_t maxSize) {
  std::vector<uint8_t> data(bytes <= kTexturePackedMaxBytes ? bytes : 0);
  // The tests run left to right: an oversized request got an empty buffer above, and the size test
  // stops the chain before the read could write into it.
  const bool ok = InTable(index) && bytes <= kTexturePackedMaxBytes && ResFile_Read(fileSlot, data.data(), bytes) &&
                  Texture_LoadFromMemory(data.data(), bytes, index, textureFlags, name, packed, false, maxSize);
  if (!ok && InTable(index)) TextureStreaming_SetSlotGroup(index, kTextureGroupFailed);
  return ok;
}

bool TextureStreaming_LoadEntry(const StreamedTexture& record, uint32_t recordIndex, DiskFileBase* file,
                                uint32_t* residentSize) {
  int32_t index = record.slot;
  // A record without a fixed slot is resolved by its name hash; if that gives no index inside the
  // table, nothing is stored and the resident size stays 0.
  if (index == -1) index = TextureStreaming_FindSlot(record.nameHash);
  *residentSize = 0;
  if (!InTable(index)) return false;
  // The record is published before the texture it will describe; the
  // lookup checks the state, which streaming stores after this returns.
  g_cells.record[index].store(int32_t(recordIndex), std::memory_order_release);
  const bool ok = Texture_LoadFromStream(file, record.dataSize, index, record.wordA, nullptr, record.flag != 0, true, 0);
  // A short read fails without touching the cell, which may still hold an older texture, so the
  // blank is put there now. When the image itself was bad the blank is already in place and the
  // comparison avoids a second swap.
  if (!ok && g_cells.full[index].load(std::memory_order_acquire) != Texture_Blank()) StoreBlank(g_cells.full[index]);
  *residentSize = uint32_t(GpuTexture_MemorySize(g_cells.full[index].load(std::memory_order_acquire)));
  return ok;
}

void Texture_ReleaseFull(int32_t index) {
  if (!InTable(index)) return;
  // The cell is emptied before its record is forgotten; a lookup between the two steps finds null
  // and falls back to the base texture.
  StoreCell(g_cells.full[index], nullptr);
  g_cells.record[index].store(-1, std::memory_order_release);
}

void Texture_StoreBase(int32_t index, GpuTexture* texture) {
  if (!InTable(index)) return;
  // StoreCell takes over a reference, so the caller's own is left alone. Adding it first also
  // keeps the texture alive when it is already the one in the cell.
  if (texture) GpuObject_AddRef(texture);
  StoreCell(g_cells.base[index], texture);
}

void Texture_ReleaseBase(int32_t index) {
  if (InTable(index)) StoreCell(g_cells.base[index], nullptr);
}

void Texture_ReleaseAll() {
  for (uint32_t i = 0; i < kTextureTableSize; ++i) {
    Texture_ReleaseFull(int32_t(i));
    Texture_ReleaseBase(int32_t(i));
    g_cells.detailScaled[i].store(0, std::memory_order_relaxed);
  }
  Texture_ReleaseBlank();
}
