// The software rasteriser's programs of the model decals: the vertex program
// moves each 52-byte decal vertex with its bone of the model's palette
// ("SkinConstants" at vertex slot 5, uploaded for the decal's model), and the
// pixel programs fill the geometry buffers as the model's own fill does: the
// decal material's albedo modifier (times its albedo map where one is bound)
// in the colour and albedo targets, the vertex normal in the normal target;
// the blended one takes the map's alpha.
//
//   ModelDecalPrograms_Register();   // with the renderer's other programs
#pragma once
#include <cstdint>

// Program numbers of the model decals' blobs.
constexpr uint8_t kModelDecalVsProgram = 0x44;
constexpr uint8_t kModelDecalOpaquePsProgram = 0x45;
constexpr uint8_t kModelDecalBlendedPsProgram = 0x46;

void ModelDecalPrograms_Register();
