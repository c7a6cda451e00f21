/*
 * Turns the RSCF and RSFL chunks of a resource file into engine resources. ResourceChunk_Load
 * reads the stored name, then picks a loader by the type word in the chunk header: render data,
 * textures, sound waves or a link to another file. Loaders that consume payload run inside
 * RscfWithRegion, which fixes where the data ends and moves the reader there however much was
 * read. Texture loading also goes through the streaming service, whose slot and group decide
 * whether a texture is created at all. The handlers must be installed with
 * ResourceChunks_InstallChunkHandlers before the dispatcher can route either tag here.
 */
#include "resources/resource_chunks/resource_chunks.h"

#include <cstdio>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_util.h"
#include "resources/async_loader.h"
#include "resources/chunk_body.h"
#include "resources/dispatch_internal.h"
#include "resources/language_companion.h"
#include "resources/resource_load.h"
#include "resources/res_file.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_sound_data.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"
#include "resources/services/texture_service.h"
#include "resources/language_companion.h"

namespace {

constexpr uint32_t kRscfNameBytes = kResFileStringSize;
constexpr uint32_t kRscfLinkMaxChars = 199;
// With links held to 199 characters, a 300-byte path keeps 100 bytes beyond the text and its NUL
// for the "." and language code that RscfLoadLink may append.
constexpr uint32_t kRscfPathBytes = 300;

bool RscfIsSeparator(char c) { return c == '\\' || c == '/'; }

// The position after the last separator of path (the file's own name).
const char* RscfFileName(const char* path) {
  // A path without a separator is returned whole; one that ends in a separator gives an empty
  // name, not null.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (RscfIsSeparator(*p)) name = p + 1;
  return name;
}

// Reads a blob or shader payload of `size` bytes into a heap block and
// hands it on; false when it does not fit the chunk.
bool RscfReadPayload(ChunkReader* r, uint32_t size, uint8_t** out) {
  *out = nullptr;
  if (!ChunkBody_CountFits(r, size, 1, "entry size larger than the chunk; refused")) return false;
  // A size of 0 still allocates one byte, so a null result can only mean that the allocation
  // failed. On success the caller owns the block and frees it; on false nothing is left to free.
  uint8_t* data = static_cast<uint8_t*>(Heap_Alloc(size ? size : 1));
  if (!data) return false;
  if (size && !ChunkReader_ReadChecked(r, data, size)) {
    Heap_Free(data);
    return false;
  }
  *out = data;
  return true;
}

// Type 6: a link to another resource file.
bool RscfLoadLink(const ChunkHeader& header, ChunkReader* r, const char* name) {
  if (String_Length(name) > kRscfLinkMaxChars) {
    Dispatch_Report(r, "RSCF", "linked file name longer than 199 characters; refused");
    return false;
  }
  char path[kRscfPathBytes];
  String_CopyN(path, name, sizeof path);
  const int32_t slot = r->GetFileIndex();
  // The prefix is rewritten in place with one of equal length, so the file name after it does not
  // move.
  if (slot >= 0) ResFile_MatchFolderPrefix(slot, path);
  if (header.Flags() & 1u) {
    // The dot is searched in the file name alone, so a dot in a folder name is not mistaken for an
    // extension. With flag bit 0 set, "Envs\v1.2\Farm.pc" keeps its folder and becomes
    // "Envs\v1.2\Farm." plus the language code.
    char* fileName = const_cast<char*>(RscfFileName(path));
    char* dot = strrchr(fileName, '.');
    if (dot) *dot = 0;
    String_AppendN(path, ".", sizeof path);
    String_AppendN(path, Resource_LanguageCode(Resource_Language()), sizeof path);
  }
  char safe[kRscfPathBytes];
  // Checked last, so that the test covers the exact path to be loaded, including the rewritten
  // folder and the added language code.
  if (!Resource_ConfineDataPath(path, safe, sizeof safe)) {
    Dispatch_Report(r, "RSCF", "linked file name is not a plain data path; refused");
    return false;
  }
  return Resource_LoadFile(safe);
}

// Hands the data region to `read` and skips what it left.
template <class Fn>
bool RscfWithRegion(ChunkReader* r, uint32_t dataSize, Fn read) {
  if (!ChunkBody_CountFits(r, dataSize, 1, "data size larger than the chunk; refused")) return false;
  // The region starts at the current position, so the name must already have been read. With
  // Tell() at 120 and a dataSize of 64, end is 184; a reader that stops at 150 has the other 34
  // bytes skipped.
  const uint32_t end = r->Tell() + dataSize;
  const bool result = read(end);
  // The skip runs even when read returned false, which leaves the reader at the region's end
  // either way. A failed skip overrides a successful read.
  if (!ChunkBody_SkipTo(r, end, "the resource's reader passed its data; file stopped")) return false;
  return result;
}

}  // namespace

// ---- texture paths ------------------------------------------------------------

void TexturePath_Split(const char* path, char* folder, uint32_t folderSize, char* base, uint32_t baseSize,
                       char* ext, uint32_t extSize) {
  const char* name = RscfFileName(path);
  // The separator itself belongs to neither part: "Envs\Farm\wall.v2.dds" splits into "Envs\Farm",
  // "wall.v2" and "dds". For "\wall.dds" the count is 0 and the folder is empty.
  const uint32_t folderChars = name > path ? uint32_t(name - path - 1) : 0;
  // A size of 0 leaves that output untouched; without the test, folderSize - 1 would wrap to the
  // largest uint32_t and the copy would be unbounded.
  if (folderSize) {
    const uint32_t n = folderChars < folderSize - 1 ? folderChars : folderSize - 1;
    std::memcpy(folder, path, n);
    folder[n] = 0;
  }
  const char* dot = strrchr(name, '.');
  const uint32_t baseChars = dot ? uint32_t(dot - name) : String_Length(name);
  if (baseSize) {
    const uint32_t n = baseChars < baseSize - 1 ? baseChars : baseSize - 1;
    std::memcpy(base, name, n);
    base[n] = 0;
  }
  if (extSize) String_CopyN(ext, dot ? dot + 1 : "", extSize);
}

// Names without "\AutoWKL_" are copied unchanged. Otherwise a WKL folder is inserted before the
// file name: "Envs\AutoWKL_wall.dds" becomes "Envs\WKL\AutoWKL_wall.dds".
bool TexturePath_MakeAuto(const char* name, char* out, uint32_t outSize) {
  uint32_t at = 0;
  if (!String_FindNoCase(name, "\\AutoWKL_", &at))
    return String_CopyN(out, name, outSize) == String_Length(name);
  char folder[kRscfPathBytes], base[kRscfPathBytes], ext[kRscfPathBytes];
  TexturePath_Split(name, folder, sizeof folder, base, sizeof base, ext, sizeof ext);
  const int n = snprintf(out, outSize, "%s\\WKL\\%s.%s", folder, base, ext);
  // snprintf returns the length the full text needs, so a value of outSize or more means the path
  // was cut, and a cut path counts as failure.
  return n >= 0 && uint32_t(n) < outSize;
}

// Drops leading separators and replaces the extension: "\Envs\wall.tga" gives "Envs\wall.dds", and
// "wall.tga" gives "wall.dds" with no separator in front.
bool TexturePath_MakeDds(const char* name, char* out, uint32_t outSize) {
  char folder[kRscfPathBytes], base[kRscfPathBytes], ext[kRscfPathBytes];
  TexturePath_Split(name, folder, sizeof folder, base, sizeof base, ext, sizeof ext);
  const char* f = folder;
  while (RscfIsSeparator(*f)) ++f;
  const int n = *f ? snprintf(out, outSize, "%s\\%s.dds", f, base) : snprintf(out, outSize, "%s.dds", base);
  return n >= 0 && uint32_t(n) < outSize;
}

// ---- textures -------------------------------------------------------------------

bool TextureChunk_Load(ChunkReader* r, uint32_t dataSize, const char* name, uint32_t slotFlags,
                       uint32_t textureFlags, uint32_t variant, bool external) {
  return RscfWithRegion(r, dataSize, [&](uint32_t) {
    name = String_SkipSpaces(name);
    // The name is used from kTextureNamePrefix onward below; a shorter one would put that pointer
    // past its terminator.
    if (String_Length(name) < kTextureNamePrefix) {
      Dispatch_Report(r, "RSCF", "texture name shorter than its prefix; refused");
      return false;
    }
    TextureStreamingService* streaming = TextureStreamingService_Get();
    const uint32_t group = streaming->CurrentGroup();
    const int32_t slot = streaming->AddTexture(name + kTextureNamePrefix, group);
    // Returning true without a slot lets the file go on loading; RscfWithRegion passes over the
    // texture's data.
    if (slot < 0) return true;
    if (slotFlags != 0 && slot < 2048) streaming->OrSlotFlags(slot, slotFlags);
    // A slot whose group is already above 0 gets no second texture. This test comes after
    // OrSlotFlags, so the flags of a repeated entry are still merged into the slot.
    if (streaming->SlotGroup(slot) > 0) return true;
    streaming->SetSlotGroup(slot, group);
    RenderService* render = RenderService_Get();
    if (!external) {
      render->CreateTextureFromData(r, dataSize, slot, textureFlags, name, variant);
      streaming->SetSlotSize(slot, dataSize);
      return true;
    }
    // An external texture stores only a word here, and its pixels come from a .dds file. Bit 0 of
    // the word adds 0x80 to the texture flags.
    uint32_t word = 0;
    if (dataSize < 4 || !ChunkReader_ReadChecked(r, &word, 4)) return false;
    char autoName[kRscfPathBytes], dds[kRscfPathBytes], safe[kRscfPathBytes];
    if (!TexturePath_MakeAuto(name, autoName, sizeof autoName) || !TexturePath_MakeDds(autoName, dds, sizeof dds) ||
        !Resource_ConfineDataPath(dds, safe, sizeof safe)) {
      Dispatch_Report(r, "RSCF", "texture file name is not a plain data path; refused");
      return false;
    }
    // Opened without ResFile_Probe, so the renderer gets the file's own bytes from position 0. If
    // it cannot be opened, the load still succeeds, with the slot's group already set but no
    // texture created.
    const int32_t file = ResFile_Open(safe, false);
    if (file < 0) return true;
    const uint32_t bytes = uint32_t(ResFile_Size(file));
    render->CreateTextureFromFile(file, bytes, slot, textureFlags | ((word & 1u) ? 0x80u : 0u), name, variant);
    streaming->SetSlotSize(slot, bytes);
    ResFile_Close(file, nullptr);
    return true;
  });
}

// ---- render data ------------------------------------------------------------------

bool BlobCacheBlock_Read(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t v = header.Version();
  if (v > 2) return false;
  const uint32_t keyBytes = v >= 2 ? 8 : 4;
  RenderService* render = RenderService_Get();
  // Version 0 has one list with 4-byte keys, version 1 two lists with 4-byte keys, version 2 two
  // lists with 8-byte keys. The first list is only skipped, so a version 0 block adds nothing to
  // the cache.
  for (uint32_t list = 0; list < (v >= 1 ? 2u : 1u); ++list) {
    uint32_t count = 0;
    if (!ChunkBody_ReadCount(r, keyBytes + 4, &count, "blob count larger than the chunk; refused")) return false;
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t key = 0;
      if (!ChunkReader_ReadChecked(r, &key, keyBytes)) return false;
      // A 4-byte key fills the low half of the zeroed 64-bit value and gets bit 63 as a mark:
      // 0x1234 becomes 0x8000000000001234.
      if (keyBytes == 4) key |= uint64_t(1) << 63;
      uint32_t size = 0;
      if (!ChunkReader_ReadChecked(r, &size, 4)) return false;
      if (list == 0) {
        if (!ChunkBody_CountFits(r, size, 1, "blob size larger than the chunk; refused") ||
            !ChunkBody_Skip(r, size))
          return false;
        continue;
      }
      uint8_t* data = nullptr;
      if (!RscfReadPayload(r, size, &data)) return false;
      render->AddCachedBlob(key, data, size);
      // The block is freed as soon as the call returns, so the render service must not hold on to
      // this pointer.
      Heap_Free(data);
    }
  }
  return true;
}

bool ParticleShaderBlock_Read(ChunkReader* r) {
  uint32_t count = 0;
  // The smallest entry is 12 bytes, an 8-byte key and a 4-byte size with no payload, which bounds
  // the count before the loop starts.
  if (!ChunkBody_ReadCount(r, 12, &count, "shader count larger than the chunk; refused")) return false;
  RenderEffectsParticles* effects = RenderEffectsParticles_Get();
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t key = 0;
    uint32_t size = 0;
    if (!ChunkReader_ReadChecked(r, &key, 8) || !ChunkReader_ReadChecked(r, &size, 4)) return false;
    uint8_t* data = nullptr;
    if (!RscfReadPayload(r, size, &data)) return false;
    effects->PrecompileParticleShader(key, data, size);
    Heap_Free(data);
  }
  return true;
}

bool RenderDataChunk_Load(const ChunkHeader& header, ChunkReader* r, const char* name) {
  const uint32_t kind = header.Extra(kResourceKindWord);
  const uint32_t dataSize = header.Extra(kResourceDataSizeWord);
  RenderService* render = RenderService_Get();
  return RscfWithRegion(r, dataSize, [&](uint32_t end) {
    switch (kind) {
      case 11:
      case 12:
      case 16:
      case 18:
        return render->ReadRenderData(kind, header.Version(), header.Flags(), name, r, dataSize);
      case 14: {
        // The blocks are read within the data region only.
        const uint32_t outerEnd = r->chunkEnd;
        // Narrowing chunkEnd makes the block's count and size checks measure against this region
        // instead of the whole chunk. The outer end is put back afterwards unless the reader has
        // failed.
        r->chunkEnd = end;
        const bool ok = BlobCacheBlock_Read(header, r);
        if (r->state != kChunkFailed) r->chunkEnd = outerEnd;
        return ok;
      }
      case 15:
        if (header.Version() != 4) return false;
        return render->ReadSkinnedModel(NameHash_Compute(name), r, dataSize);
      case 17: {
        const uint32_t outerEnd = r->chunkEnd;
        r->chunkEnd = end;
        const bool ok = ParticleShaderBlock_Read(r);
        if (r->state != kChunkFailed) r->chunkEnd = outerEnd;
        return ok;
      }
      default:
        return false;
    }
  });
}

// ---- the chunk -----------------------------------------------------------------------

bool ResourceChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  TextureStreamingService* streaming = TextureStreamingService_Get();
  const int32_t fileSlot = r->GetFileIndex();
  if (streaming->Present() && !streaming->TestFileSlot(fileSlot)) streaming->TakeChunk(fileSlot, header);

  char name[kRscfNameBytes];
  ChunkReader_ReadString(r, name, sizeof name);
  if (!ChunkBody_Ok(r)) return false;
  const uint32_t type = header.Extra(kResourceTypeWord);
  // The meaning of this word depends on the type: RenderDataChunk_Load reads it as the kind, while
  // textures take it as streaming slot flags.
  const uint32_t word = header.Extra(kResourceKindWord);
  const uint32_t dataSize = header.Extra(kResourceDataSizeWord);
  switch (type) {
    case 0:
      return RenderDataChunk_Load(header, r, name);
    case 2:
    case 8:
      // An embedded texture without data succeeds before any streaming slot is requested for it.
      if (dataSize == 0) return true;
      return TextureChunk_Load(r, dataSize, name, word, header.Flags(), type == 8 ? 1 : 0, false);
    case 7:
      return TextureChunk_Load(r, dataSize, name, word, header.Flags(), 0, true);
    case 3:
      return RscfWithRegion(r, dataSize, [&](uint32_t) {
        return AudioSoundData_Get()->ReadWave(NameHash_Compute(name), header.Flags(), r, dataSize);
      });
    case 6:
      return RscfLoadLink(header, r, name);
    default:
      return false;
  }
}

bool ResourceFileList_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t count = header.Extra(0);
  // An entry takes at least 16 bytes: 4 for the shortest padded string and 12 that are skipped
  // below.
  if (!ChunkBody_CountFits(r, count, 16, "file count larger than the chunk; refused")) return false;
  for (uint32_t i = 0; i < count; ++i) {
    char path[kRscfNameBytes];
    ChunkReader_ReadString(r, path, sizeof path);
    char folder[kRscfPathBytes], base[kRscfPathBytes], ext[kRscfPathBytes];
    TexturePath_Split(path, folder, sizeof folder, base, sizeof base, ext, sizeof ext);
    for (char* c = base; *c; ++c) *c = Char_ToLowerAscii(*c);
    const char* current = Loader_CurrentBaseName();
    // The base name only has to occur somewhere in the current one, so "farm" is accepted for
    // "farm_night". Only base is lowered and strstr is case-sensitive, so capitals in the current
    // name can prevent a match.
    if (String_StartsWith(ext, "gi", true) && current && !std::strstr(current, base)) Loader_SetLightingMismatch();
    if (!ChunkBody_Skip(r, 12)) return false;
  }
  return false;
}

void ResourceChunks_InstallChunkHandlers() {
  // The dispatcher is given the addresses of these handlers, so they are static and outlive this
  // call.
  static ChunkFunctionHandler resource(&ResourceChunk_Load);
  static ChunkFunctionHandler list(&ResourceFileList_Load);
  ChunkDispatcher_Install(ChunkTag("RSCF"), &resource);
  ChunkDispatcher_Install(ChunkTag("RSFL"), &list);
}
