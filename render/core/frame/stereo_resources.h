// The renderer's share of stereoscopic output: the reprojection's two
// programs and its 32-byte "StereovisionConsts" buffer, the second-eye
// target beside the main colour target, whether the device can show a
// stereo pair at all, the frame's stereo flag, and the display settings'
// "Stereo3D", "Stereo3DStrength" and "Stereo3DScoped". The scene renderer's
// stereo pass draws with them; the overlay stages drawn again for the second
// eye are the engine's second stage list.
//
// The device stand-in cannot show a stereo pair: the capable flag stays off
// unless a test sets it or the program runs with "-stereocapable".
#pragma once
#include <cstdint>

class GpuConstantBuffer;
class GpuRenderTarget;
class GpuShader;
class GpuTexture;

constexpr uint32_t kStereoConstantsSlot = 7;

// "StereovisionConsts" (32 bytes, vertex and pixel slot 7).
struct StereovisionConsts {
  float g_fDepthProjViewUnpackX;
  float g_fDepthProjViewUnpackY;
  float g_fZPP;
  float g_fMaxSeperation;
  float g_fShowDepthFactor;
  float g_fShowDepthDivisor;
  float g_fShowParallaxFactor;
  float g_fShowParallaxMult;
};
static_assert(sizeof(StereovisionConsts) == 32, "StereovisionConsts is 32 bytes");

struct StereoResources {
  GpuShader* vertexShader = nullptr;
  GpuShader* pixelShader = nullptr;
  GpuConstantBuffer* constants = nullptr;
  GpuTexture* secondEye = nullptr;
  GpuRenderTarget* secondEyeTarget = nullptr;
  bool capable = false;      // the device can show a stereo pair
  bool stereoFrame = false;  // this frame was drawn as two eyes
  bool enabled = false;      // "Stereo3D"
  bool scoped = false;       // "Stereo3DScoped"
  float strength = 1.0f;     // "Stereo3DStrength"
};
StereoResources* StereoResources_Get();

// With the frame targets: the programs, the buffer and the second-eye
// target at the render size; the capable flag from the command line.
void Stereo_CreateResources(uint32_t width, uint32_t height);
void Stereo_ReleaseResources();
// The capable flag, set first when the command line asks for a stereo
// device ("-stereocapable").
bool Stereo_RefreshCapable();
