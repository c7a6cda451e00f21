// The texture table: for each of the 2048 texture indices the base texture
// (loaded with the level's files) and the full texture (loaded later by
// texture streaming), the 4 x 4 white "Blank Texture" that stands in for
// anything missing, the loading of one DDS image (optionally zlib-packed)
// into either column, and the texture-detail rule that limits the size of
// the character, scenery and effect textures.
//
//   Texture_CreateBlank();                       // start of texture streaming
//   Texture_LoadFromMemory(image, bytes, 12, 0, "Textures\\Rock.dds", false, false, 0);
//   Render_BindShaderResource(kGpuStagePixel, 0, Texture_GetByIndex(12));
//
// Loads run on the loader and streaming threads, lookups on the main thread:
// cells are published with release stores and read with acquire loads, and a
// texture a cell drops is released under the render mutex, so a frame that
// binds it never sees it go half-way.
#pragma once
#include <cstdint>
#include <vector>

class DiskFileBase;
class GpuTexture;
struct StreamedTexture;

constexpr uint32_t kTextureTableSize = 2048;
// The largest unpacked image a packed texture may claim.
constexpr uint32_t kTexturePackedMaxBytes = 64u << 20;

// Creates, names and fills the blank texture (once; later calls keep it).
// A device that cannot make it is fatal: the start-up failure box, exit 1.
void Texture_CreateBlank();
void Texture_ReleaseBlank();
GpuTexture* Texture_Blank();

// Null above 2047 (as unsigned); the full texture when its streamed record
// is resident (state 2); else the base texture; else the blank one.
GpuTexture* Texture_GetByIndex(int32_t index);
// The cells themselves (null when empty), for tests and the release calls.
GpuTexture* Texture_Full(int32_t index);
GpuTexture* Texture_Base(int32_t index);

// Inflates a packed image: u32 compressed size at 4, u32 unpacked size at 8,
// the zlib stream from 12. False for a size that does not fit the block, an
// unpacked size of 0 or above the cap, or a stream that is bad, short or
// decodes to another size.
bool Texture_Unpack(const uint8_t* packed, uint32_t bytes, std::vector<uint8_t>* out);

// Whether a texture name lies in a detail-scaled folder (any letter case).
bool Texture_NameIsDetailScaled(const char* name);
// Whether the texture of the index was loaded under a detail-scaled name.
bool Texture_IsDetailScaled(int32_t index);
// The size limit of the texture-detail setting (0: none).
uint32_t Texture_DetailMaxSize();

// Creates the texture of one image and stores it in the index's full or base
// column (dropping what the cell held). maxSize 0: the detail rule decides.
// On a bad image the cell holds the blank texture and the answer is false;
// an index outside the table stores nothing.
bool Texture_LoadFromMemory(const uint8_t* image, uint32_t bytes, int32_t index, uint32_t textureFlags,
                            const char* name, bool packed, bool intoFull, uint32_t maxSize);
// Reads `bytes` from the stream first; false without storing when the read
// comes short.
bool Texture_LoadFromStream(DiskFileBase* stream, uint32_t bytes, int32_t index, uint32_t textureFlags,
                            const char* name, bool packed, bool intoFull, uint32_t maxSize);
// The base column from a resource-file slot at its position; a failure
// marks the index's load as failed in texture streaming.
bool Texture_LoadFromFile(int32_t fileSlot, uint32_t bytes, int32_t index, uint32_t textureFlags, const char* name,
                          bool packed, uint32_t maxSize);

// The streaming thread's load of one record (its file open at the record's
// offset) into the full column. *residentSize receives the full texture's
// memory size whatever the load answered (a failed load leaves the blank).
bool TextureStreaming_LoadEntry(const StreamedTexture& record, uint32_t recordIndex, DiskFileBase* file,
                                uint32_t* residentSize);

// Puts `texture` (a reference is added; null empties) into the base cell.
void Texture_StoreBase(int32_t index, GpuTexture* texture);
// Drops the reference of a cell and empties it.
void Texture_ReleaseFull(int32_t index);
void Texture_ReleaseBase(int32_t index);
// Every cell and the blank texture (shutdown).
void Texture_ReleaseAll();
