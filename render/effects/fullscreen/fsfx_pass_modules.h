// The heavier full-screen passes, each a module of free functions over its
// own GPU objects: advanced bloom, bokeh and gaussian depth of field, the
// fish-eye lens, radial blur and camera motion blur. FSFX_Init creates them
// (radial blur, bloom, gaussian, fish-eye, motion blur, bokeh) and
// FSFX_Release releases them; each effect setting's Render draws its pass.
//
//   AdvancedBloom_Render(bloom, 1.0f);   // inside the effect frame
//
// The constant builders and the CPU forms of the kernels are plain
// functions, so the arithmetic is testable without a device.
#pragma once
#include <cstdint>

#include "foundation/math/mat44.h"

class FSFXAdvancedBloom;
class FSFXGaussianDof;
class FSFXFishEye;
struct FsfxMask;
class GpuTexture;
class GpuRenderTarget;
class GpuShader;
class GpuConstantBuffer;
class GpuRasterizerState;
class GpuDepthStencilState;
class GpuBuffer;

// ---- advanced bloom --------------------------------------------------------------------
struct AdvancedBloomConstants {
  float blurSize[4];         // g_xBlurRTSize at 0
  float framebufferSize[4];  // g_xFramebufferRTSize at 16
  float uvOffset[4];         // g_xUVOffset at 32
  float threshold[4];        // g_xInputThreshold at 48
  float outputColour[4];     // g_xOutputColour at 64
  float saturation;          // g_fSaturation at 80
  float inputScale;          // g_fInputScale at 84
  float accumFade;           // g_fAccumFade at 88
  float pad;
};
static_assert(sizeof(AdvancedBloomConstants) == 96, "AdvancedBloomConstants are 96 bytes");
constexpr uint32_t kAdvancedBloomUploadBytes = 92;

struct AdvancedBloomModule {
  GpuShader* threshold = nullptr;
  GpuShader* blur = nullptr;
  GpuShader* composite = nullptr;
  GpuConstantBuffer* constants = nullptr;
  GpuDepthStencilState* depthOff = nullptr;
  GpuRasterizerState* raster = nullptr;
  GpuTexture* buffers[3] = {};  // blur 0, blur 1, accumulation
  GpuRenderTarget* targets[3] = {};
  bool accumFilled = false;
  GpuRenderTarget* source = nullptr;
  int32_t halfW = 0, halfH = 0, fullW = 0, fullH = 0;
  float half[4] = {}, full[4] = {};
};
AdvancedBloomModule* AdvancedBloom_Get();
void AdvancedBloom_Init();
void AdvancedBloom_Release();
void AdvancedBloom_CreateTargets();
void AdvancedBloom_UpdateScaledSizes();
void AdvancedBloom_Render(const FSFXAdvancedBloom& e, float weight);
AdvancedBloomConstants AdvancedBloom_BuildConstants(const FSFXAdvancedBloom& e, float weight, const float* half,
                                                    const float* full, float du, float dv);
// The threshold kernel of one colour: rgb out, alpha = the fade.
void AdvancedBloom_Threshold(const AdvancedBloomConstants& k, const float* colour, float out[4]);

// ---- bokeh depth of field ------------------------------------------------------------------
struct BokehDofModule {
  GpuShader* coc = nullptr;
  GpuShader* bright = nullptr;
  GpuShader* blur1 = nullptr;
  GpuShader* blur2 = nullptr;
  GpuShader* combine = nullptr;
  GpuConstantBuffer* cocConstants = nullptr;      // "CocConstants", 16
  GpuConstantBuffer* bokehConstants = nullptr;    // "BokehConstants", 32 (24 uploaded)
  GpuConstantBuffer* brightConstants = nullptr;   // "BokehBrightnessConstants", 16 (12)
  GpuConstantBuffer* combineConstants = nullptr;  // "BokehCombineConstants", 16 (8)
  GpuDepthStencilState* depthOff = nullptr;
  // Depth and coc, bright pass, temporary 0 and 1, hexagon result.
  GpuTexture* textures[5] = {};
  GpuRenderTarget* targets[5] = {};
  int32_t fullW = 0, fullH = 0, quarterW = 0, quarterH = 0;
};
BokehDofModule* BokehDof_Get();
void BokehDof_Init();
void BokehDof_Release();
void BokehDof_CreateTargets();
float BokehDof_QuarterWidth();
float BokehDof_QuarterHeight();
float BokehDof_FullWidth();
float BokehDof_FullHeight();
// v: the bokeh effect's floats (blur size, rotation, four focal depths).
void BokehDof_Render(const float* v, float weight);
// coc = min(1 - a + b, 1), ramps held to at least 0.01.
float BokehDof_CircleOfConfusion(float depth, const float d[4]);
// Direction i (0..2) for a rotation in degrees: (cos, -sin) of
// rotation + 90 degrees + i x 120 degrees.
void BokehDof_Direction(float rotationDegrees, uint32_t i, float out[2]);

// ---- gaussian depth of field ------------------------------------------------------------------
struct GaussianDofConstants {
  float blurSize[4];         // 0
  float framebufferSize[4];  // 16
  float focal[4];            // 32
  float uvOffset[4];         // 48
  float strength;            // 64
  float bleedScale;          // 68
  float saturation;          // 72
  float yMinusX;             // 76
  uint32_t desaturate;       // 80
  float pad[3];
};
static_assert(sizeof(GaussianDofConstants) == 96, "DepthOfFieldConstants are 96 bytes");
constexpr uint32_t kGaussianDofUploadBytes = 84;
// Three rows of "g_xTextureScaleOffset".
struct FsfxMaskRows {
  float rows[3][4];
};

struct GaussianDofModule {
  GpuShader* downsample = nullptr;
  GpuShader* downsampleDesaturate = nullptr;
  GpuShader* blur = nullptr;
  GpuShader* maskVs = nullptr;
  GpuShader* composite = nullptr;
  GpuShader* compositeMasked = nullptr;
  GpuConstantBuffer* constants = nullptr;    // "DepthOfFieldConstants"
  GpuConstantBuffer* constantsVs = nullptr;  // "DepthOfFieldConstantsVS"
  GpuDepthStencilState* depthOff = nullptr;
  GpuRasterizerState* raster = nullptr;
  GpuTexture* buffers[2] = {};
  GpuRenderTarget* targets[2] = {};
  uint32_t lastDrawn = 0;
  int32_t blurW = 0, blurH = 0, fullW = 0, fullH = 0;
  float blurSize[4] = {}, fullSize[4] = {};
};
GaussianDofModule* GaussianDof_Get();
void GaussianDof_Init();
void GaussianDof_Release();
void GaussianDof_CreateTargets();
void GaussianDof_UpdateScaledSizes();
GaussianDofConstants GaussianDof_BuildConstants(const float* focal, float strength, float bleedScale, float saturation,
                                                float du, float dv);
bool GaussianDof_UploadConstants(const float* focal, float strength, float bleedScale, float saturation, float du,
                                 float dv);
void GaussianDof_Render(const FSFXGaussianDof& e, float weight);
// The composite's alpha before the strength: max(near, far), ramps held to
// at least 0.01.
float GaussianDof_BlurAmount(float depth, const float f[4]);
// The mask rows of a mask (identity without a texture); `aspect` is the
// screen width / height.
FsfxMaskRows FSFX_MaskRows(const FsfxMask& mask, float aspect);

// ---- fish-eye ---------------------------------------------------------------------------------------
struct FishEyeConstants {
  float scale[4];  // g_xScale at 0
  float fov;       // 16
  float mult;      // 20
  float oneOverTanFov;  // 24
  float sinHalfFov;     // 28
  float tanHalfFov;     // 32
  float pad[3];
};
static_assert(sizeof(FishEyeConstants) == 48, "FishEyeConstants are 48 bytes");
constexpr uint32_t kFishEyeUploadBytes = 36;
constexpr float kFishEyeK = 0.70710677f;

struct FishEyeModule {
  GpuShader* projections[4] = {};
  GpuShader* vs = nullptr;
  GpuBuffer* layout = nullptr;
  GpuBuffer* vertices = nullptr;  // "FSFX FishEye VB"
  GpuConstantBuffer* constants = nullptr;
  GpuConstantBuffer* constantsVs = nullptr;
};
FishEyeModule* FishEye_Get();
void FishEye_Init();
void FishEye_Release();
void FishEye_Render(const FSFXFishEye& e, float weight);
// The projection drawn for an index: 0 outside 0 to 3.
uint32_t FishEye_Projection(int32_t index);
// The pulse factor at game time `time`.
float FishEye_PulseFactor(const FSFXFishEye& e, float time);
FishEyeConstants FishEye_BuildConstants(const FSFXFishEye& e, float weight);
// The lens angle theta(r) of a projection (0: r itself is not displaced).
float FishEye_Theta(uint32_t projection, float r, float a);
// The kernel: the image coordinate for lens point p (mask alpha m).
void FishEye_SourceUv(const FishEyeConstants& k, uint32_t projection, const float p[2], float m, float uv[2]);

// ---- radial blur ------------------------------------------------------------------------------------
struct RadialBlurConstants {
  float transforms[4][4][4];  // g_axVertexTransforms at 0
  float weights[4];           // g_xSampleWeights at 256
};
static_assert(sizeof(RadialBlurConstants) == 272, "RadialBlurConstants are 272 bytes");

struct RadialBlurModule {
  GpuShader* vs = nullptr;
  GpuShader* ps = nullptr;
  GpuConstantBuffer* constants = nullptr;
  GpuDepthStencilState* depthOff = nullptr;
  GpuRasterizerState* raster = nullptr;
};
RadialBlurModule* RadialBlur_Get();
void RadialBlur_Init();
void RadialBlur_Release();
// v: the radial blur effect's floats (zoom, strength, spare, offset x, y).
void RadialBlur_Render(const float* v, float weight);
void RadialBlur_BuildTransform(Mat44* out, const float pivot[2], const float scale[2], const float offset[2]);
void RadialBlur_MultiplyMatrix(Mat44* out, const Mat44& a, const Mat44& b);
void RadialBlur_Weights(float weight, float strength, float out[4]);
// Tap k's scale (k = 1..3; tap 0 is 1).
float RadialBlur_TapScale(uint32_t k, float zoom, float screenHeight);
// The constants of one pass (vertical when `vertical`).
RadialBlurConstants RadialBlur_BuildConstants(const float* v, float weight, float screenHeight, bool vertical);

// ---- camera motion blur --------------------------------------------------------------------------
struct MotionBlurConstants {
  float screenSize[4];      // 0
  float halfScreenSize[4];  // 16
  float invView[4][4];      // 32
  float viewProj[4][4];     // 96
  float prevViewProj[4][4];  // 160
  float screenToWorld[4];   // 224
  float depthCutoff[4];     // 240
  float packUnpack[4];      // 256
  float other[4];           // 272
};
static_assert(sizeof(MotionBlurConstants) == 288, "MotionBlurConstants are 288 bytes");

struct MotionBlurModule {
  GpuShader* velocity = nullptr;
  GpuShader* halfCopy = nullptr;
  GpuShader* iteration = nullptr;
  GpuShader* composite = nullptr;
  GpuConstantBuffer* constants = nullptr;
  GpuConstantBuffer* iterationConstants = nullptr;
  GpuDepthStencilState* depthOff = nullptr;
  GpuRasterizerState* raster = nullptr;
  GpuTexture* textures[3] = {};  // half 0, half 1, velocity
  GpuRenderTarget* targets[3] = {};
  GpuTexture* noise = nullptr;
  bool enabled = true;
  const void* lastEffect = nullptr;  // identity only
  bool historyValid = false;
  Mat44 history = Mat44_Identity();
  float prevPosition[3] = {};
  float prevQuat[4] = {0, 0, 0, 1};
  bool drawn = false;
  uint32_t lastFrame = 0;
  // The effect whose fields the console variables write.
  float* boundFields = nullptr;
};
MotionBlurModule* MotionBlur_Get();
void MotionBlur_Init();
void MotionBlur_Release();
void MotionBlur_CreateTargets();
// v: the motion blur effect's floats (blur amount, spare, cutoff from, to).
void MotionBlur_Render(float* v, float weight);
void MotionBlur_DetectCameraCut();
void MotionBlur_UpdateHistory(float rate);
void MotionBlur_BlendHistoryMatrix(const Mat44& view, float factor);
bool MotionBlur_IsBlurVisible(const Mat44& invView, const Mat44& prevViewProj, const Mat44& viewProj, float testDepth,
                              float tanX, float tanY, float width, float height);
// The history's rate for a blur amount: 20 / max(amount, 0.00001).
float MotionBlur_Rate(float amount);
// The blend factor of one frame: 1 - exp(-min(1 / fps, 0.05) x rate).
float MotionBlur_Factor(float fps, float rate);
// The four console variables (unregistered first when they exist).
void MotionBlur_RegisterVariables(float* fields);
void MotionBlur_UnregisterVariables();
// An effect's fields are about to be freed: the variables that point into
// them go.
void MotionBlur_ForgetEffect(const float* fields);
// The frame of the last draw; false when it never drew.
bool MotionBlur_LastFrame(uint32_t* frame);

// ---- the set -------------------------------------------------------------------------------------
void FSFX_InitPassModules();
void FSFX_ReleasePassModules();
