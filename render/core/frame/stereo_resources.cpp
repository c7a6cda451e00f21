/*
 * Keeps one shared StereoResources record and fills or empties its GPU objects. Creation drops the
 * old set first, so it can run again at a new render size. Release also clears the frame flag, but
 * the capable flag and the settings fields survive both calls. Readers must expect null members,
 * since a zero size or a refused creation leaves some unset.
 */
#include "render/core/frame/stereo_resources.h"

#include "app/command_line.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/frame/shader_blobs.h"

namespace {
StereoResources g_stereo;
}  // namespace

StereoResources* StereoResources_Get() { return &g_stereo; }

bool Stereo_RefreshCapable() {
  uint32_t token = 0, offset = 0;
  // The option can only turn the flag on; without it the earlier value stays.
  if (CmdLine_HasOption("-stereocapable", &token, &offset)) g_stereo.capable = true;
  return g_stereo.capable;
}

void Stereo_CreateResources(uint32_t width, uint32_t height) {
  Stereo_ReleaseResources();
  StereoResources& s = g_stereo;
  Stereo_RefreshCapable();
  const RenderShaderBlob vs = RenderShader_Blob(kShaderStereoVs);
  const RenderShaderBlob ps = RenderShader_Blob(kShaderStereoPs);
  s.vertexShader = GpuShader_CreateVertex(vs.code, vs.size);
  s.pixelShader = GpuShader_CreatePixel(ps.code, ps.size);
  s.constants = GpuConstantBuffer_Create(sizeof(StereovisionConsts));
  if (s.constants && s.constants->buffer) s.constants->buffer->SetName("StereovisionConsts");
  // The programs and the buffer do not depend on the size, so a zero size still creates them.
  if (width == 0 || height == 0) return;
  s.secondEye =
      GpuTexture_Create2D(kGpuFormatRGBA8Srgb, kGpuBindShaderResource | kGpuBindRenderTarget, width, height, 0, 0, nullptr);
  if (s.secondEye) {
    s.secondEye->SetName("Second Eye Texture");
    // With no format code given, the target takes the texture's own sRGB format.
    s.secondEyeTarget = GpuRenderTarget_Create(s.secondEye, kGpuFormatNone);
  }
}

void Stereo_ReleaseResources() {
  StereoResources& s = g_stereo;
  GpuObject_Drop(s.secondEyeTarget);
  GpuObject_Drop(s.secondEye);
  GpuObject_Drop(s.constants);
  GpuObject_Drop(s.pixelShader);
  GpuObject_Drop(s.vertexShader);
  s.stereoFrame = false;
}
