/*
 * Owns the GPU objects shared by the full-screen effects and moves the image between passes. Two
 * images the size of the screen take turns, the scene colour and the ping-pong texture, and
 * latestInPingPong says which holds the newest result. A frame runs from FSFX_BeginFrame through
 * passes that flip, bind a shader, upload constants and draw, to FSFX_EndFrame, which brings the
 * result back to the scene colour. With a partial region set, a flip copies the image instead of
 * swapping, so pixels outside the scissor survive. FSFX_Init must succeed first, and the
 * size-dependent targets are rebuilt on each resize.
 */
#include "render/effects/fullscreen/fsfx_frame.h"

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_pass_modules.h"

namespace {
// The single state behind all functions here, handed out by FsfxFrame_Get.
FsfxFrame g_fx;

// The compiled programs of the full-screen effects: each blob carries the
// program tag, the number the software rasteriser runs it by (0xFF: not
// run there) and a name that makes its bytes its own.
struct FsfxBlob {
  // Bytes 0 to 3 are the tag, byte 4 the program number, 5 to 7 stay zero and the name starts at
  // 8, which leaves room for 40 characters.
  uint8_t bytes[48];
};
FsfxBlob MakeBlob(const char* name, uint8_t program) {
  FsfxBlob b{};
  b.bytes[0] = 'O';
  b.bytes[1] = 'V';
  b.bytes[2] = 'S';
  b.bytes[3] = 'H';
  b.bytes[4] = program;
  // Stops at the end of the name or of the array, so a longer name is cut and then has no
  // terminating zero.
  for (uint32_t i = 0; name[i] && i + 8 < sizeof b.bytes; ++i) b.bytes[8 + i] = uint8_t(name[i]);
  return b;
}
// Indexed by the pixel shader id, side by side with kPixelShaderPrograms: entry i of both
// describes the same shader, so a new one goes into both at the same place.
const char* const kPixelShaderNames[kFsfxShaderPixelCount] = {
    "FSFX Copy",          "FSFX BrightnessAndContrast", "FSFX DesaturateAndTint", "FSFX Gamma",
    "FSFX ColourMap",     "FSFX ColourCorrection",      "FSFX DoubleVision",      "FSFX Noise",
    "FSFX TextureBlend",  "FSFX TextureBlendClamp",     "FSFX WKCustomFilter0",   "FSFX WKCustomFilter1",
    "FSFX WKCustomFilter2", "FSFX WKCustomFilter3",     "FSFX WKCustomFilter4",   "FSFX WKCustomFilter5",
};

// The custom filters take consecutive program numbers counted from kFsfxProgramCustomFilter0.
const uint8_t kPixelShaderPrograms[kFsfxShaderPixelCount] = {
    kFsfxProgramCopy,     kFsfxProgramBrightnessContrast, kFsfxProgramDesaturateTint, kFsfxProgramGamma,
    kFsfxProgramColourMap, kFsfxProgramColourCorrection,  kFsfxProgramDoubleVision,   kFsfxProgramNoise,
    kFsfxProgramTextureBlendWrap, kFsfxProgramTextureBlendClamp, kFsfxProgramCustomFilter0,
    uint8_t(kFsfxProgramCustomFilter0 + 1), uint8_t(kFsfxProgramCustomFilter0 + 2),
    uint8_t(kFsfxProgramCustomFilter0 + 3), uint8_t(kFsfxProgramCustomFilter0 + 4),
    uint8_t(kFsfxProgramCustomFilter0 + 5),
};

struct ConstantLayout {
  const char* name;
  uint32_t bytes;
};
// Indexed by FsfxConstantId, so the order must follow that enum. Names are only labels and may
// repeat, as the two colour map buffers do; each size is a multiple of 16.
const ConstantLayout kConstants[kFsfxConstCount] = {
    {"FSFXGlobalConstants", 16},    {"BrightnessAndContrastConstants", 16}, {"DesaturateAndTintConstants", 16},
    {"GammaConstants", 64},         {"ColourMapConstants", 16},             {"ColourMapConstants", 16},
    {"DoubleVisionConstants", 32},  {"NoiseConstants", 32},                 {"TextureBlendVSConstants", 48},
    {"TextureBlendPSConstants", 32}, {"WKCustomFiltersConstants", 64},
};

// Three vertices of (u, v) then (x, y, z, w): one triangle over the screen.
const float kTextureBlendVertices[18] = {0, 0, -1, 1, 0, 1, 2, 0, 3, 1, 0, 1, 0, 2, -1, -3, 0, 1};

gpu::Context* Ctx() { return RenderDevice_Get()->context; }

GpuShader* PixelShader(const char* name, uint8_t program) {
  const FsfxBlob b = MakeBlob(name, program);
  GpuShader* s = GpuShader_CreatePixel(b.bytes, sizeof b.bytes);
  // The label is set only when both the wrapper and the device object exist; the caller gets the
  // wrapper either way, or null.
  if (s && s->shader) s->shader->SetName(name);
  return s;
}

GpuRasterizerState* FullscreenRaster(bool scissor) {
  GpuRasterizerDesc d;
  GpuRasterizerDesc_Init(&d);
  d.cullMode = 0;
  d.scissor = scissor ? 1 : 0;
  return GpuRasterizerState_Create(d);
}

void SetRaster(GpuRasterizerState* s) {
  // A state that could not be created is passed on as null and not dereferenced.
  if (gpu::Context* c = Ctx()) c->SetRasterizerState(s ? s->state : nullptr);
}

void DropSizeTargets() {
  // The view goes before the texture it looks at.
  GpuObject_Drop(g_fx.pingPongTarget);
  GpuObject_Drop(g_fx.pingPong);
}

struct SavedTargets {
  GpuRenderTarget* targets[8];
  GpuDepthTarget* depth;
  uint32_t count;
};
SavedTargets SaveTargets() {
  const RenderBindings* b = RenderBindings_Get();
  SavedTargets s{};
  for (uint32_t i = 0; i < 8; ++i) {
    s.targets[i] = b->targets[i];
    // The count reaches to the highest bound target, so gaps survive: with targets 0 and 2 bound
    // it is 3 and entry 1 stays null.
    if (b->targets[i]) s.count = i + 1;
  }
  s.depth = b->depth;
  return s;
}
void RestoreTargets(const SavedTargets& s) { Render_SetRenderTargets(s.targets, s.count, s.depth); }

// Draws slot 0's image unchanged into the bound target (opaque, no scissor).
void DrawCopy() {
  // Sets its own blend, shader and raster state, so callers only choose the target and slot 0. The
  // scissor is off because the whole image must be copied even while a region is active.
  FSFX_SelectBlend(0);
  FSFX_BindPixelShader(g_fx.pixelShaders[kFsfxShaderCopy]);
  Render_BeginFullscreenPass(true);
  SetRaster(g_fx.rasterNoScissor);
  FSFX_DrawTriangle();
}
}  // namespace

FsfxFrame* FsfxFrame_Get() { return &g_fx; }

bool FSFX_DeviceReady() { return RenderDevice_Get()->ready && Ctx(); }

void FSFX_CreateSizeTargets() {
  RenderMutex_Lock();
  // The old pair goes first, so a device without a usable size ends up with null targets and not
  // with ones of the former size.
  DropSizeTargets();
  const RenderDevice* rd = RenderDevice_Get();
  if (rd->device && rd->renderWidth > 0 && rd->renderHeight > 0) {
    // Takes the back buffer's format and the render size, and can be both drawn to and read, since
    // the two images swap roles.
    g_fx.pingPong = GpuTexture_Create2D(rd->backBufferFormat, kGpuBindShaderResource | kGpuBindRenderTarget,
                                        uint32_t(rd->renderWidth), uint32_t(rd->renderHeight), kGpuUsageDefault,
                                        kGpuCpuNone, nullptr);
    if (g_fx.pingPong) {
      g_fx.pingPong->SetName("FSFX T0");
      if (g_fx.pingPong->resource) g_fx.pingPong->resource->SetName("FSFX T0");
    }
    g_fx.pingPongTarget = GpuRenderTarget_Create(g_fx.pingPong, kGpuFormatNone);
    if (g_fx.pingPongTarget && g_fx.pingPongTarget->view)
      g_fx.pingPongTarget->view->SetName("FSFX Ping Pong Back Buffer");
  }
  RenderMutex_Unlock();
}

uint8_t FSFX_PixelShaderProgram(uint32_t id) {
  return id < kFsfxShaderPixelCount ? kPixelShaderPrograms[id] : uint8_t(kFsfxProgramNone);
}

void FSFX_Init() {
  // Repeated calls do nothing. With no device yet nothing is marked as done, so a later call can
  // still initialise.
  if (g_fx.initialised || !FSFX_DeviceReady()) return;
  FSFX_RegisterPassPrograms();
  RenderMutex_Lock();
  for (uint32_t i = 0; i < kFsfxShaderPixelCount; ++i) g_fx.pixelShaders[i] = PixelShader(kPixelShaderNames[i], kPixelShaderPrograms[i]);
  const FsfxBlob vs = MakeBlob("FSFX TextureBlendVS", kFsfxProgramTextureBlendVs);
  g_fx.textureBlendVs = GpuShader_CreateVertex(vs.bytes, sizeof vs.bytes);
  // Matches the vertex table: two floats of texture coordinate at byte 0, then four of position at
  // byte 8, 24 bytes for each vertex.
  const GpuInputElement elements[2] = {{"TEXCOORD", 0, kGpuFormatRG32Float, 0, 0, 0, 0},
                                       {"SV_Position", 0, kGpuFormatRGBA32Float, 0, 8, 0, 0}};
  // The layout is made from the vertex shader, so the shader has to be created before it.
  g_fx.textureBlendLayout = GpuInputLayout_Create({elements, 2}, g_fx.textureBlendVs, 0);
  g_fx.textureBlendVertices =
      GpuBuffer_CreateVertex(sizeof kTextureBlendVertices, kTextureBlendVertices, kGpuUsageImmutable, kGpuCpuNone);
  if (g_fx.textureBlendVertices && g_fx.textureBlendVertices->buffer)
    g_fx.textureBlendVertices->buffer->SetName("FSFX Texture Blend VB");
  for (uint32_t i = 0; i < kFsfxConstCount; ++i) {
    g_fx.constants[i] = GpuConstantBuffer_Create(kConstants[i].bytes);
    if (g_fx.constants[i] && g_fx.constants[i]->buffer) g_fx.constants[i]->buffer->SetName(kConstants[i].name);
  }
  GpuRasterizerDesc d;
  GpuRasterizerDesc_Init(&d);
  g_fx.rasterDefault = GpuRasterizerState_Create(d);
  g_fx.rasterNoScissor = FullscreenRaster(false);
  g_fx.rasterScissor = FullscreenRaster(true);
  GpuDepthStencilDesc ds;
  // The passes cover the screen as a flat triangle, so depth is neither tested nor written.
  ds.depthTest = 0;
  ds.depthWrite = 0;
  g_fx.depthOff = GpuDepthStencilState_Create(ds);
  RenderMutex_Unlock();
  // Called after the unlock, since it takes the render lock itself. The same function is then
  // registered to run on each resize.
  FSFX_CreateSizeTargets();
  Render_RegisterResizeCallback(&FSFX_CreateSizeTargets);
  g_fx.latestInPingPong = false;
  g_fx.scissorRegion = g_fx.copyRegion = false;
  g_fx.initialised = true;
  // Comes last, when the shared objects exist and the state is marked as initialised.
  FSFX_InitPassModules();
}

void FSFX_Release() {
  // The reverse of FSFX_Init: the pass modules go while the shared objects still exist, and only
  // if they were set up.
  if (g_fx.initialised) FSFX_ReleasePassModules();
  RenderMutex_Lock();
  DropSizeTargets();
  for (GpuShader*& s : g_fx.pixelShaders) GpuObject_Drop(s);
  GpuObject_Drop(g_fx.textureBlendVs);
  GpuObject_Drop(g_fx.textureBlendLayout);
  GpuObject_Drop(g_fx.textureBlendVertices);
  for (GpuConstantBuffer*& c : g_fx.constants) GpuObject_Drop(c);
  GpuObject_Drop(g_fx.rasterDefault);
  GpuObject_Drop(g_fx.rasterNoScissor);
  GpuObject_Drop(g_fx.rasterScissor);
  GpuObject_Drop(g_fx.depthOff);
  RenderMutex_Unlock();
  // Clears the flags and region along with the pointers, so FSFX_Init can run again from a clean
  // state.
  g_fx = FsfxFrame();
}

// ---- the frame ------------------------------------------------------------------
void FSFX_BeginFrame() {
  if (!FSFX_DeviceReady()) return;
  const uint8_t zeros[16] = {};
  // Binds the global constants, all zero, to pixel slot 1 for the frame's passes.
  FSFX_UploadConstants(kFsfxConstGlobal, sizeof zeros, zeros, kGpuStagePixel, 1);
  SetRaster(g_fx.rasterDefault);
  // The scene colour is the image to read; while it is still the bound
  // target the device would refuse the view (the first flip binds it).
  if (RenderBindings_Get()->targets[0] != Render_GetSceneColourTarget())
    Render_BindShaderResource(kGpuStagePixel, 0, Render_GetSceneColourTexture());
  // Each frame starts with the scene colour as the newest image, whatever the previous frame left
  // behind.
  g_fx.latestInPingPong = false;
}

void FSFX_EndFrame() {
  if (!FSFX_DeviceReady()) return;
  // True after an odd number of swapping flips; after an even number the result is already in the
  // scene colour and no copy is needed.
  if (g_fx.latestInPingPong) {
    // A region-free flip: the scene colour becomes the destination.
    const bool scissor = g_fx.scissorRegion, copy = g_fx.copyRegion;
    // With copyRegion left on, the flip would take its copying path and the result would stay in
    // the ping-pong texture. Both flags are put back after the copy.
    g_fx.scissorRegion = g_fx.copyRegion = false;
    FSFX_FlipPingPong();
    DrawCopy();
    g_fx.scissorRegion = scissor;
    g_fx.copyRegion = copy;
  }
  // Releases the image from slot 0, so it can be bound as a target again.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
}

void FSFX_SetRegion(float x, float y, float w, float h) {
  const RenderDevice* rd = RenderDevice_Get();
  const int32_t W = rd->renderWidth, H = rd->renderHeight;
  const int32_t cx = W / 2, cy = H / 2;
  // Fractions of the screen become pixels, worked from the centre. At 1280 by 720, x = 0.25, y =
  // 0.5, w = 0.5 and h = 0.25 give left 320, top 360, right 960 and bottom 540.
  const int32_t left = int32_t((x - 0.5f) * float(W) + float(cx));
  const int32_t top = int32_t((y - 0.5f) * float(H) + float(cy));
  const int32_t right = left + int32_t(float(W) * w);
  const int32_t bottom = top + int32_t(float(H) * h);
  g_fx.scissor[0] = left;
  g_fx.scissor[1] = top;
  g_fx.scissor[2] = right;
  g_fx.scissor[3] = bottom;
  Render_SetScissor(left, top, right, bottom);
  // The full region 0, 0, 1, 1 is not partial and turns both flags off, which brings back the
  // cheaper swapping flip.
  const bool partial = x > 0.0f || y > 0.0f || w < 1.0f || h < 1.0f;
  g_fx.scissorRegion = partial;
  g_fx.copyRegion = partial;
}

void FSFX_SetRegionIfChanged(float x, float y, float w, float h) {
  float* r = g_fx.region;
  // An exact comparison with the last region passed through here, so an unchanged region costs no
  // device call.
  if (r[0] == x && r[1] == y && r[2] == w && r[3] == h) return;
  r[0] = x;
  r[1] = y;
  r[2] = w;
  r[3] = h;
  FSFX_SetRegion(x, y, w, h);
}

void FSFX_SetFullScissor() {
  const RenderDevice* rd = RenderDevice_Get();
  // Only the rectangle changes; scissorRegion and copyRegion stay as they are.
  g_fx.scissor[0] = g_fx.scissor[1] = 0;
  g_fx.scissor[2] = rd->renderWidth;
  g_fx.scissor[3] = rd->renderHeight;
  Render_SetScissor(0, 0, rd->renderWidth, rd->renderHeight);
}

void FSFX_FlipPingPong() {
  if (!FSFX_DeviceReady()) return;
  // latestInPingPong is not toggled on this path, because the pass draws over the newest image in
  // place.
  if (g_fx.copyRegion) {
    // The pass writes over the latest image inside the scissor only and
    // reads an unchanged copy of the whole of it.
    Render_BindShaderResource(kGpuStagePixel, 0, FSFX_CopySceneToPingPong());
    return;
  }
  RenderTargets* t = RenderTargets_Get();
  // The image about to be written must not stay bound for reading.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  // The first flip of a frame draws into the ping-pong texture and reads the scene colour; the
  // second does the opposite. The target is set before the source is bound, since the source was
  // the target until then.
  if (g_fx.latestInPingPong) {
    Render_SetRenderTarget(Render_GetSceneColourTarget(), t->depth);
    Render_BindShaderResource(kGpuStagePixel, 0, g_fx.pingPong);
  } else {
    Render_SetRenderTarget(g_fx.pingPongTarget, t->depth);
    Render_BindShaderResource(kGpuStagePixel, 0, Render_GetSceneColourTexture());
  }
  // Toggled before the pass has drawn: the flag already names the image that the coming draw will
  // fill.
  g_fx.latestInPingPong = !g_fx.latestInPingPong;
}

GpuTexture* FSFX_CopySceneToPingPong() {
  if (!FSFX_DeviceReady() || !g_fx.pingPong) return nullptr;
  GpuTexture* scene = Render_GetSceneColourTexture();
  // Copies the newest image into the other one. The flag is left alone, so the source still counts
  // as the newest afterwards.
  GpuTexture* source = g_fx.latestInPingPong ? g_fx.pingPong : scene;
  GpuRenderTarget* destination = g_fx.latestInPingPong ? Render_GetSceneColourTarget() : g_fx.pingPongTarget;
  GpuTexture* copy = g_fx.latestInPingPong ? scene : g_fx.pingPong;
  // The caller's targets are put back at the end, so this can run in the middle of a pass's setup.
  const SavedTargets saved = SaveTargets();
  // The destination may still be bound for reading from an earlier flip, and an image cannot be
  // read and drawn to at once.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  Render_SetRenderTarget(destination, nullptr);
  Render_BindShaderResource(kGpuStagePixel, 0, source);
  DrawCopy();
  // The restored targets may include the image just read, so it leaves slot 0 first. The caller
  // binds the returned copy itself.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  RestoreTargets(saved);
  return copy;
}

// ---- shared pass steps ----------------------------------------------------------
void FSFX_SelectBlend(int32_t blend) {
  // Skips the device call when the frame already has this blend state.
  if (RenderFrame_Get()->blendIndex != blend) Render_SetBlendState(blend);
}

void FSFX_BindPixelShader(GpuShader* shader) {
  if (gpu::Context* c = Ctx()) c->SetShader(gpu::kStagePixel, shader ? shader->shader : nullptr);
}

void FSFX_BeginPass(bool standardVs) {
  Render_BeginFullscreenPass(standardVs);
  // Picks the scissored state only while a partial region is set. Call this before
  // FSFX_DrawTriangle, which sets no state of its own.
  SetRaster(g_fx.scissorRegion ? g_fx.rasterScissor : g_fx.rasterNoScissor);
}

void FSFX_DrawTriangle() {
  // Three vertices from the first one; one oversized triangle covers the screen.
  if (gpu::Context* c = Ctx()) c->Draw(3, 0);
}

void FSFX_UploadConstants(FsfxConstantId id, uint32_t bytes, const void* data, uint32_t stage, uint32_t slot) {
  GpuConstantBuffer* cb = g_fx.constants[id];
  // Without the buffer neither the update nor the bind happens, so the slot keeps what it had. The
  // id is used as an index unchecked and must be below kFsfxConstCount.
  if (!cb) return;
  // The byte count should fit the size listed for this id in kConstants; the frame start, for
  // example, sends 16 bytes to the 16-byte global buffer.
  GpuConstantBuffer_Update(cb, bytes, data);
  Render_BindConstantBuffer(stage, slot, cb);
}
