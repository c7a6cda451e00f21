// The movie's pictures on the screen: three 8-bit plane textures (Y at the
// picture's size, U and V at half of it) filled from the decoder's image by
// three tasks, and one quad whose pixel program turns the planes into
// colour (BT.601, limited range), fitted inside the back buffer with the
// movie's aspect kept.
//
//   FmvVideo_EnsurePlanes(w, h, w, h);
//   FmvVideo_UploadPlanes(reader);
//   FmvVideo_DrawFrame(hook, "FMV\\intro", seconds);
//   ...
//   FmvVideo_Release();
#pragma once
#include <cstdint>

struct IvfReader;
class GpuTexture;

// Program numbers of the two blobs (one byte of each).
constexpr uint8_t kFmvProgramVs = 0x1C;
constexpr uint8_t kFmvProgramPs = 0x1D;
constexpr uint32_t kFmvVertexBytes = 28;

// Called with the movie name's hash and the seconds shown so far.
using FmvSubtitleHook = void (*)(uint32_t nameHash, float seconds);

// Registers the two programs with the software rasteriser.
void FmvVideo_RegisterPrograms();
// Makes the planes and the quad when the Y texture does not exist. A later
// picture of another size makes them again (the planes always match the
// picture copied into them).
void FmvVideo_EnsurePlanes(uint32_t width, uint32_t height, uint32_t videoWidth, uint32_t videoHeight);
void FmvVideo_CreateQuad(uint32_t videoWidth, uint32_t videoHeight);
void FmvVideo_UploadPlanes(const IvfReader* reader);
void FmvVideo_DrawFrame(FmvSubtitleHook subtitleHook, const char* movieName, float seconds);
void FmvVideo_Release();

// What the module holds (tests): the plane textures and the quad's corners.
struct FmvVideoView {
  GpuTexture* planes[3];
  uint32_t planeWidth, planeHeight;
  float x0, y0, x1, y1;
};
FmvVideoView FmvVideo_View();
