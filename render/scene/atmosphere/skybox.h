// The sky: one full-screen triangle at the far end of the depth range,
// shaded per pixel from the view direction (a base colour, two haze
// gradients towards the horizon, two sun glows), drawn into the geometry
// buffers after the opaque scene so the deferred passes see a surface at the
// far distance + 500, and marking its pixels with stencil value 4 (which
// keeps the sun's last cascade away from them).
//
//   Skybox_Init();        // with the render world
//   Skybox_Render();      // the render world's sky stage
//   Skybox_Release();
//
// The settings come from the level's "SKYS" chunk (its settings block, read
// by the resource loader into the sky state) and persist between levels
// until another block changes them.
#pragma once
#include <cstdint>

struct Mat44;
struct SkyState;

constexpr uint32_t kSkyboxConstantSlot = 3;
constexpr uint32_t kSkyboxConstantsBytes = 224;
constexpr uint32_t kSkyboxConstantsWritten = 220;
constexpr uint8_t kSkyboxStencilRef = 4;
constexpr float kSkyboxDepth = 0.99999899f;
constexpr float kSkyboxColourLimit = 31.875f;

struct SkySettings {
  bool enabled = true;
  float baseColour[3] = {0.0f, 0.0f, 76.5f};
  float hazeColour1[3] = {178.5f, 204.0f, 229.5f};
  float hazeColour2[3] = {255.0f, 255.0f, 255.0f};
  float sunColour1[3] = {510.0f, 459.0f, 382.5f};
  float sunColour2[3] = {255.0f, 204.0f, 127.5f};
  float hazePower1 = 1.0f, hazePower2 = 1.0f;
  float sunPower1 = 98.0f, sunPower2 = 91.0f;
  float sunDirection1[3] = {0.0f, 0.0f, 0.0f};
  float sunDirection2[3] = {0.0f, 0.0f, 0.0f};
  bool disableHaze = false, mirrorHaze1 = false, mirrorHaze2 = false;
  bool disableHaze2 = true, disableSuns = true, disableSun2 = true;
};
SkySettings* Sky_Settings();
// Back to the defaults above.
void SkySettings_Reset();
// Takes the "SKYS" settings block of the sky state when one was read: base
// colour (group 1), haze colours 1 and 2 (group 2), disable haze, disable
// haze 2, mirror haze 1 and mirror haze 2 (group 3), sun colours 1 and 2
// (group 4), disable suns and disable sun 2 (group 5), haze powers (group
// 6), sun powers (group 7), sun directions 1 and 2 (group 8), and the sky
// switch as the enabled flag. False (nothing changed) without a block.
bool SkySettings_Apply(const SkyState& state);

// "SkyboxConstants" as the shaders declare them (224 bytes, 220 uploaded).
struct SkyboxConstants {
  float frustumToCamDir[16];                           // 0
  float skyColour[4];                                  // 64
  float hazeColour1[4];                                // 80
  float hazeColour2[4];                                // 96
  float sunDir1[4];                                    // 112
  float sunColour1[4];                                 // 128
  float sunDir2[4];                                    // 144
  float sunColour2[4];                                 // 160
  float hazePower1, hazePower2, sunPower1, sunPower2;  // 176
  float distance;                                      // 192 far distance + 500
  uint32_t disableHaze, disable2Haze, mirrorBelowHorizon, mirror2BelowHorizon, disableSun, disable2Sun;  // 196
  uint32_t pad;                                                                                          // 220
};
static_assert(sizeof(SkyboxConstants) == kSkyboxConstantsBytes, "SkyboxConstants is 224 bytes");

// The inverse of (view without its translation x projection); false when
// the product is singular (out then holds the identity).
bool Skybox_FrustumToCamDir(const Mat44& view, const Mat44& projection, Mat44* out);
SkyboxConstants Skybox_BuildConstants(const SkySettings& sky, const Mat44& frustumToCamDir, float farDistance);
// The sky pixel shader's colour for a normalised view direction
// (reference arithmetic; min(c, 31.875) per channel).
void Skybox_Shade(const SkyboxConstants& k, const float direction[3], float out[3]);

void Skybox_Init();
void Skybox_Release();
void Skybox_Render();
