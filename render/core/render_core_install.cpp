#include "app/engine.h"
#include "app/platform_glue/shell_services.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_player_object.h"
#include "game/flow/services/hud_screens.h"
#include "animation/services/camera_service.h"
#include "app/settings/display_settings.h"
#include "foundation/view/view_rect.h"
#include "foundation/streams/chunk_stream.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/glyph_batch.h"
#include "render/core/draw2d/line_renderer.h"
#include "render/core/draw2d/pointer_quads.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/draw2d/screen.h"
#include "render/core/draw2d/screenshot.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/materials/material_binding.h"
#include "render/core/materials/material_caches.h"
#include "render/core/materials/material_draw.h"
#include "render/core/materials/materials.h"
#include "render/core/options/graphics_options.h"
#include "render/core/render_core.h"
#include "render/core/render_display_services.h"
#include "render/core/frame/stereo_resources.h"
#include "render/core/resources/environment_geometry.h"
#include "render/core/resources/material_rows.h"
#include "render/core/resources/volume_textures.h"
#include "render/core/text/console_view.h"
#include "render/core/text/fonts_load.h"
#include "render/core/text/text.h"
#include "render/core/text/text_bindings.h"
#include "render/core/text/text_buttons.h"
#include "render/core/textures/model_textures.h"
#include "render/core/textures/texture_table.h"
#include "resources/fonts/font_chunks.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_photo_mode.h"
#include "resources/services/renderer_services.h"
#include "resources/textures/texture_streaming.h"

#include <vector>

// The display settings' screen aspect is the one the camera projects with.
void RenderDisplayServices::SetScreenAspect(float aspect) { View_SetScreenAspect(aspect); }
bool RenderDisplayServices::Render_Stereo3DAvailable() { return Stereo_RefreshCapable(); }
// The settings file's graphics entries.
void RenderDisplayServices::Render_SetTextureBudget(int32_t level) { Render_SetTextureDetail(level); }
void RenderDisplayServices::Shadows_SetDetail(int32_t level) { Render_SetShadowDetail(level); }
void RenderDisplayServices::Render_SetBrightness(float brightness) { ::Render_SetBrightness(brightness); }
void RenderDisplayServices::Render_SetAnisotropy(int32_t value) {
  GraphicsOptions_Get()->maxAnisotropy = uint32_t(value < 1 ? 1 : value > 16 ? 16 : value);
}
void RenderDisplayServices::Render_RebuildSamplers() { Render_SetDefaultSamplers(); }
void RenderDisplayServices::Render_SetRenderScale(float scale) { Render_SetSupersampling(scale); }
void RenderDisplayServices::Render_SetSwitch(DisplaySwitch which, float value) {
  GraphicsOptions* o = GraphicsOptions_Get();
  const bool on = value != 0.0f;
  switch (which) {
    case kDisplaySwitchVSync: o->vsync = on; break;
    case kDisplaySwitchMotionBlur: o->motionBlur = on; break;
    case kDisplaySwitchAmbientOcclusion: o->ambientOcclusion = on; break;
    case kDisplaySwitchComputeShader: o->computeShaders = on; break;
    // The settings hand the level on as 1 to 4: the setting is one less.
    case kDisplaySwitchAntiAliasing: Render_SetAntiAliasing(int32_t(value) - 1); break;
    case kDisplaySwitchStereo: StereoResources_Get()->enabled = on; break;
    case kDisplaySwitchStereoScoped: StereoResources_Get()->scoped = on; break;
    case kDisplaySwitchStereoStrength: StereoResources_Get()->strength = value; break;
    default: break;
  }
}

namespace {
// The window's renderer questions; the display-settings answers stay the
// shell's.
class RenderWindowServices final : public ShellWindowServices {
 public:
  bool RendererUp() override { return RenderDevice_Get()->ready; }
  bool Render_ResizeBackBuffers(int32_t width, int32_t height) override { return Render_SetResolution(width, height); }
  void Render_SetDisplayMode(int32_t mode, bool keepSize) override { ::Render_SetDisplayMode(mode, keepSize); }
  bool RendererOffersMode(int32_t width, int32_t height) override { return Render_FindBestRefresh(width, height) >= 0; }
  // The shell's pause request is the pause screen's.
  void InGamePage_RequestPause() override { HudScreens_Get()->InGamePage_RequestPause(); }
  bool ShouldPauseOnFocusLoss() override { return HudPlayerObject_Get()->ShouldPauseOnFocusLoss(); }
};
RenderWindowServices g_renderWindowServices;

RenderDisplayServices g_renderDisplayServices;

class RenderCoreService final : public RenderService {
 public:
  bool Present() override { return true; }
  // The current fog's constants and density ramp belong to the scene's fog.
  void FogConstantsUpdate(const FogSettings& fog, bool levelEnabled) override {
    SceneService_Get()->FogConstants_Update(fog, levelEnabled);
  }
  void ResetEnvironmentSets() override { SceneService_Get()->Weather_Release(); }
  void ApplyDefaultEnvironmentSet() override { SceneService_Get()->Weather_CreateDefault(); }
  void RenderMutex_Lock() override { ::RenderMutex_Lock(); }
  void RenderMutex_Unlock() override { ::RenderMutex_Unlock(); }
  void BeginFrame() override {
    Render_BeginFrame();
    ConsoleView_Update();
  }
  // The developer console's view lies over everything the frame drew.
  void EndFrame() override {
    ConsoleView_Draw();
    Render_EndFrame();
  }
  bool QualitySettings(RenderQualitySettings* out) override {
    const RenderDevice* rd = RenderDevice_Get();
    const GraphicsOptions* o = GraphicsOptions_Get();
    out->width = rd->backBufferWidth;
    out->height = rd->backBufferHeight;
    out->textureDetail = o->textureDetail;
    out->shadowDetail = o->shadowDetail;
    out->drawDistance = o->lodMultiplier;
    out->antiAliasing = o->antiAliasing;
    out->supersampling = rd->supersampling;
    out->anisotropy = int32_t(o->maxAnisotropy);
    out->computeShaders = o->computeShaders;
    out->ambientOcclusion = o->ambientOcclusion;
    out->motionBlur = o->motionBlur;
    out->verticalSync = o->vsync;
    return true;
  }
  // Level textures go into the base column; the chunk's variant 1 is a
  // packed image.
  void CreateTextureFromFile(int32_t fileSlot, uint32_t bytes, int32_t streamSlot, uint32_t textureFlags,
                             const char* name, uint32_t variant) override {
    Texture_LoadFromFile(fileSlot, bytes, streamSlot, textureFlags, name, variant == 1, 0);
  }
  void CreateTextureFromData(ChunkReader* r, uint32_t bytes, int32_t streamSlot, uint32_t textureFlags,
                             const char* name, uint32_t variant) override {
    std::vector<uint8_t> data(bytes <= kTexturePackedMaxBytes ? bytes : 0);
    const bool ok = bytes <= kTexturePackedMaxBytes && ChunkReader_ReadChecked(r, data.data(), bytes) &&
                    Texture_LoadFromMemory(data.data(), bytes, streamSlot, textureFlags, name, variant == 1, false, 0);
    if (!ok && uint32_t(streamSlot) < kTextureTableSize) TextureStreaming_SetSlotGroup(streamSlot, kTextureGroupFailed);
  }
  void FillScreen(uint32_t colour) override { Render_FillScreen(colour); }
  void ModelMarking_CreateStates() override { ::ModelMarking_CreateStates(); }
  void ModelMarking_ReleaseStates() override { ::ModelMarking_ReleaseStates(); }
  void FlushQuadsAndLines() override {
    QuadRenderer_Flush();
    LineRenderer_Flush();
  }
  void RenderTargetSize(int32_t* width, int32_t* height) override {
    const RenderDevice* rd = RenderDevice_Get();
    if (!rd->ready) return RenderService::RenderTargetSize(width, height);
    *width = rd->renderWidth;
    *height = rd->renderHeight;
  }
  // Level render data: environment geometry (11) and material rows (12),
  // each bounded by the resource's size, and the scene renderer's
  // instanced meshes (16 full, 18 simple); the compiled pixel-shader
  // variants of the blob cache.
  bool ReadRenderData(uint32_t kind, uint32_t version, uint32_t flags, const char* name, ChunkReader* r,
                      uint32_t bytes) override {
    if (kind == 11) return EnvironmentGeometry_Load(version, flags, r, bytes);
    if (kind == 12) return MaterialRows_Load(version, r, bytes);
    if (kind == 16 || kind == 18) return SceneService_Get()->Instancing_ReadMesh(r, version, kind == 16 ? 0 : 1, bytes);
    return RenderService::ReadRenderData(kind, version, flags, name, r, bytes);
  }
  // Skin meshes belong to the scene renderer's mesh table.
  bool ReadSkinnedModel(uint32_t nameHash, ChunkReader* r, uint32_t bytes) override {
    return SceneService_Get()->SkinMesh_ReadResource(nameHash, r, bytes);
  }
  void AddCachedBlob(uint64_t key, const uint8_t* data, uint32_t size) override {
    bool present = false;
    MaterialShaders_Add(key, data, size, &present);
  }
  // Fonts: the start-up load of the font files.
  void LoadFonts() override { Fonts_Load(); }
  // The pointer's image: its texture slot as the handle the pointer keeps.
  const void* FindTexture(uint32_t nameHash) override {
    return TextureHandle_FromIndex(TextureStreaming_FindSlot(nameHash));
  }
  // ---- environment geometry passes: the streaming distance (the update
  // job's 30.0 until a caller sets another) and one step of the environment
  // items' texture requests at it.
  float SetStreamingDistanceScale(float scale) override {
    const float previous = streamingDistance_;
    streamingDistance_ = scale;
    return previous;
  }
  void StreamingStep() override { SceneService_Get()->EnvGeometry_UpdateStreaming(streamingDistance_); }
  float streamingDistance_ = kTextureStreamingRadius;
};
RenderCoreService g_renderCoreService;

// The renderer's texture table and quad batch; the material and text
// answers come with materials and fonts and answer as absent until then.
class RenderCoreRendererServices final : public RendererServices {
 public:
  // A slot given up by streaming empties both of its cells.
  void GpuTexture_ReleaseRef(int32_t slot) override {
    Texture_ReleaseFull(slot);
    Texture_ReleaseBase(slot);
  }
  void StreamedTexture_Release(uint32_t recordIndex) override {
    if (const StreamedTexture* r = StreamedTexture_Get(recordIndex)) Texture_ReleaseFull(r->slot);
  }
  bool StreamTexture_Load(const StreamedTexture& record, uint32_t recordIndex, DiskFileBase* file,
                          uint32_t* loadedSize) override {
    return TextureStreaming_LoadEntry(record, recordIndex, file, loadedSize);
  }
  void BlankTexture_Create() override { Texture_CreateBlank(); }
  void BlankTexture_Release() override { Texture_ReleaseBlank(); }
  void QuadRenderer_Flush() override { ::QuadRenderer_Flush(); }
  void LineRenderer_Flush() override { ::LineRenderer_Flush(); }
  // Materials: the per-material constants of every loaded material.
  void RenderMaterial_Update(const MaterialRecord& record) override { MaterialConstants_Register(record); }
  // Fonts and text: the subtitles' and cutscenes' text is data, drawn as
  // it stands (never as a format).
  bool Font_SelectByNameHash(uint32_t nameHash) override {
    const int32_t index = Font_FindByNameHash(nameHash);
    Font_Select(index);
    return index >= 0;
  }
  void Text_DrawStringInRect(const char16_t* text, const TextDrawParams& p) override {
    const TextRect rect{p.left, p.top, p.right, p.bottom};
    ::Text_DrawStringInRect(text, &rect, p.offsetX, p.offsetY, 1.0f, p.size * p.scale, p.colour,
                            p.flags & ~kTextFlagFormat, nullptr, nullptr);
  }
  // ---- environment geometry passes: the update job's requests.
  void EnvironmentTextures_Request(float radius) override { SceneService_Get()->EnvGeometry_UpdateStreaming(radius); }
  // ---- the drawn model instances texture streaming weighs, as the scene
  // renderer reports them, and their materials' texture requests.
  uint32_t DrawnInstance_Count() override { return SceneService_Get()->DrawnInstance_Count(); }
  bool DrawnInstance_Get(uint32_t index, StreamingInstance* out) override {
    SceneDrawnInstance inst;
    if (!SceneService_Get()->DrawnInstance_Get(index, &inst)) return false;
    for (int i = 0; i < 3; ++i) {
      out->boundsMin[i] = inst.boundsMin[i];
      out->boundsMax[i] = inst.boundsMax[i];
    }
    out->hasStreamedTextures = inst.hasStreamedTextures;
    return true;
  }
  void ModelInstance_RequestTextures(uint32_t index, uint32_t priority) override {
    ModelInstance_RequestMaterialTexturesAt(index, priority);
  }
  // Movie subtitles follow the profile's subtitles switch.
  bool Hud_SubtitlesEnabled() override { return Profile_Get().progress.subtitlesEnabled != 0; }
  // ---- photo mode, which the post effects keep.
  bool PhotoMode_IsActive() override { return RenderEffectsPhotoMode_Get()->PhotoMode_IsActive(); }
  bool PhotoMode_HidesPlayer() override { return RenderEffectsPhotoMode_Get()->PhotoMode_HidesPlayer(); }
  bool PhotoMode_HidesEnemies() override { return RenderEffectsPhotoMode_Get()->PhotoMode_HidesEnemies(); }
  void PhotoMode_Enter() override { RenderEffectsPhotoMode_Get()->PhotoMode_Enter(); }
  void PhotoMode_Leave() override { RenderEffectsPhotoMode_Get()->PhotoMode_Exit(); }
};
RenderCoreRendererServices g_renderCoreRendererServices;

class RenderCoreViewRenderer final : public ViewRenderer {
 public:
  void BackBufferSize(int32_t* width, int32_t* height) override {
    const RenderDevice* rd = RenderDevice_Get();
    if (!rd->ready) return ViewRenderer::BackBufferSize(width, height);
    *width = rd->backBufferWidth;
    *height = rd->backBufferHeight;
  }
  void DrawBlackRect(float left, float top, float right, float bottom) override {
    QuadRenderer_AddQuad(RenderQuad_Rect(left, top, right, bottom, 0xFF000000u, -1, 0));
  }
  void FlushBatches() override {
    QuadRenderer_Flush();
    LineRenderer_Flush();
  }
  void SetScissor(int32_t left, int32_t top, int32_t right, int32_t bottom, bool /*restricted*/) override {
    RenderMutex_Lock();
    Render_SetScissor(left, top, right, bottom);
    RenderMutex_Unlock();
  }
};
RenderCoreViewRenderer g_renderCoreViewRenderer;

// The window's services are set once the shell has installed its own (the
// renderer's start-up runs in the first engine phase, after them).
void RenderCoreInit() {
  g_renderWindowServices.SetDisplayMode(WindowServices_Get().DisplayMode());
  WindowServices_Install(&g_renderWindowServices);
  Render_Init();
  Render_RegisterScreenshotCommand();
  Render_RegisterPlainFrameMessages();
}
}  // namespace

void RenderCore_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, 0, "Render_Init", &RenderCoreInit);
  // The text styles right after the renderer, before texture streaming.
  Engine_AddStep(kEnginePhaseInitFirst, 10010, "TextStyles_Create", &TextStyles_Create);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Fxaa_Release", &Fxaa_Release);
  Engine_AddStep(kEnginePhaseShutdown, 0, "FullscreenPass_Release", &Render_ReleaseFullscreenPass);
  Engine_AddStep(kEnginePhaseShutdown, 16010, "TextStyles_Release", &TextStyles_Release);
  Engine_AddStep(kEnginePhaseShutdown, 0, "QuadRenderer_Release", &QuadRenderer_Release);
  Engine_AddStep(kEnginePhaseShutdown, 0, "LineRenderer_Release", &LineRenderer_Release);
  Engine_AddStep(kEnginePhaseShutdown, 0, "QuadRenderer_ReleaseStates", &BlendStates_Release);
  // The texture table's cells and the blank go just before the device.
  Engine_AddStep(kEnginePhaseShutdown, 16190, "Texture_ReleaseAll", &Texture_ReleaseAll);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Render_ReleaseDevice", &Render_Shutdown);
  // Materials, volume textures, environment buffers and material rows.
  Engine_AddStep(kEnginePhaseInitFirst, 0, "Materials_InitRender", &Materials_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Materials_ReleaseRender", &Materials_Shutdown);
  Engine_AddStep(kEnginePhaseShutdown, 0, "VolumeTexture_ReleaseAll", &VolumeTextures_Clear);
  Engine_AddStep(kEnginePhaseShutdown, 14070, "EnvironmentGeometry_Release", &EnvironmentGeometry_Release);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "VolumeTexture_ReleaseAll", &VolumeTextures_Clear);
  Engine_AddStep(kEnginePhaseUnloadLevel, 10030, "EnvironmentGeometry_Release", &EnvironmentGeometry_Release);
  Engine_AddStep(kEnginePhaseUnloadLevel, 10035, "MaterialRows_Reset", &MaterialRows_Reset);
  VolumeTextures_InstallHandler();
  // Fonts and text: button and colour units answer the glyph lookup first.
  ButtonGlyphs_Install();
  // Button units show the keys and pad buttons bound in the input contexts
  // and the binding blueprints.
  InputButtonBindings_Install();
  // Every model draw's per-draw constants take the instance's lighting.
  Materials_SetLightingSource(&Materials_ObjectLighting);
  RenderService_Install(&g_renderCoreService);
  RendererServices_Install(&g_renderCoreRendererServices);
  View_SetRenderer(&g_renderCoreViewRenderer);
  DisplayServices_Install(&g_renderDisplayServices);
  // The game pointer's quads.
  PointerQuads_Install();
}
