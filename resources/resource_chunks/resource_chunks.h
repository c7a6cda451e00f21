// "RSCF" chunks: one named resource of a level or menu file, routed by its
// type: textures (in the chunk or in a ".dds" file beside the resource
// files) to texture streaming and the renderer, render data blocks to the
// renderers, wave data to the audio system, and links to other resource
// files, which are loaded in place. "RSFL" chunks list resource files; a
// lighting data file that does not belong to the file being loaded marks
// the loader's lighting mismatch.
//
// Names in these chunks come from data: links and ".dds" paths are confined
// to plain data paths below the game root before they are opened, and the
// nesting bound of Resource_LoadFile ends link cycles.
#pragma once
#include <cstdint>

class ChunkReader;
struct ChunkHeader;

// RSCF header words after tag, size, version and flags.
constexpr uint32_t kResourceTypeWord = 0;      // Extra(0): type 0..8
constexpr uint32_t kResourceKindWord = 1;      // Extra(1): render kind or slot flags
constexpr uint32_t kResourceDataSizeWord = 2;  // Extra(2): data size in bytes

// Texture names carry a nine-character prefix that texture streaming does
// not use.
constexpr uint32_t kTextureNamePrefix = 9;

bool ResourceChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool RenderDataChunk_Load(const ChunkHeader& header, ChunkReader* r, const char* name);
// The data region of dataSize bytes follows at the stream's position.
// variant 0 or 1; external: the data is one word and the texture a ".dds"
// file named after the texture.
bool TextureChunk_Load(ChunkReader* r, uint32_t dataSize, const char* name, uint32_t slotFlags,
                       uint32_t textureFlags, uint32_t variant, bool external);
bool BlobCacheBlock_Read(const ChunkHeader& header, ChunkReader* r);
bool ParticleShaderBlock_Read(ChunkReader* r);
// Always false: the chunk only informs the loader.
bool ResourceFileList_Load(const ChunkHeader& header, ChunkReader* r);

// Texture paths: folder (before the last "\" or "/"), base name, extension
// (after the last "." of the base). Each part is cut to its buffer.
void TexturePath_Split(const char* path, char* folder, uint32_t folderSize, char* base, uint32_t baseSize,
                       char* ext, uint32_t extSize);
// The ".dds" path of a texture name: folder without leading separators,
// "\", base name, ".dds". False when it does not fit.
bool TexturePath_MakeDds(const char* name, char* out, uint32_t outSize);
// A name containing "\AutoWKL_" moves into the folder's "WKL" subfolder
// (folder\WKL\base.ext); other names are copied. False when it does not fit.
bool TexturePath_MakeAuto(const char* name, char* out, uint32_t outSize);

void ResourceChunks_InstallChunkHandlers();
