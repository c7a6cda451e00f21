// Ambient obscurance fields: the analytic occlusion volumes queued around
// characters' bones each frame (the occluder list, at most 1023) are
// evaluated per pixel by a compute pass, tile by tile, into the screen-sized
// "OBSCURANCE TEXTURE", which a full-screen pass multiplies into the current
// colour target. Runs only with "Render.GraphicsOptions.UseComputeShaders"
// and "Render.Obscurance.Enable" both on.
//
//   Obscurance_Init();      // engine start (also registers the resize hook)
//   Obscurance_Render();    // lighting frame, when fields were queued
//   Obscurance_Release();
#pragma once
#include <cstdint>

struct Mat44;
struct OccluderShape;

constexpr uint32_t kObscuranceTile = 16;
constexpr uint32_t kObscuranceConstantsBytes = 96;

// "Orvex_ComputeShaderConstants" in the ObscuranceConstants layout (96 bytes).
struct ObscuranceConstants {
  float frustumConst1[4];     // 0  g_xFrustumConst1
  float frustumConst2[4];     // 16 g_xFrustumConst2
  uint32_t fieldCount;        // 32 g_uTotalNumberOfFields
  uint32_t fieldCountPad[3];  // 36
  int32_t screen[4];          // 48 g_xScreenDimensions
  float twoOverScreen[4];     // 64 g_xTwoOverScreenDimensions
  float tanHalfFov[2];        // 80 g_xCameraTanHalfFOV
  float padding[2];           // 88
};
static_assert(sizeof(ObscuranceConstants) == kObscuranceConstantsBytes, "ObscuranceConstants is 96 bytes");

// The constants of a screen of w x h pixels: P the camera projection, the
// camera's viewport scale (sx, sy) and offset (ox, oy), its half-angle
// tangents, and the number of queued fields.
ObscuranceConstants Obscurance_BuildConstants(const Mat44& projection, uint32_t w, uint32_t h, const float scale[2],
                                              const float offset[2], const float tanHalfFov[2], uint32_t fields);
// One field's entries of the two buffers: (centre, radius^2) for the cull
// buffer, and per axis k the row (a_k, dot(centre, a_k)) with a_k the k-th
// column of the field's axes.
void Obscurance_CullEntry(const OccluderShape& field, float out[4]);
void Obscurance_FieldRows(const OccluderShape& field, float out[12]);

// What the compute and composite shaders compute (reference arithmetic):
// one field's occlusion of a point p with world normal n from its rows, the
// texel written for the fields that cover a pixel (visibility^8), and the
// composite's output (the doubled texel, saturated).
float Obscurance_FieldOcclusion(const float rows[12], const float p[3], const float n[3]);
float Obscurance_Texel(const float* rows, uint32_t fieldCount, const float p[3], const float n[3]);
float Obscurance_Composite(float texel);

// The software rasteriser's compute program (one 16 x 16 tile per group:
// its fields culled by the tile's points, then each pixel's texel) and the
// composite's pixel program.
void Obscurance_RegisterPrograms();

void Obscurance_Init();
void Obscurance_CreateTargets();
void Obscurance_Release();
void Obscurance_Render();
// Whether the pass may run: compute shaders and "Render.Obscurance.Enable".
bool Obscurance_Enabled();
bool* Obscurance_EnableSwitch();
