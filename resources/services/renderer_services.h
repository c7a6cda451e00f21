// What texture streaming, the material tables and the subtitles need of the
// renderer (its per-slot texture tables, the streamed-texture loader, the
// material records it keeps, fonts and text drawing), of the scene (the
// drawn model instances and the scenery that request textures) and of the
// HUD and photo mode. The renderer installs its implementation when it
// starts; the default answers "absent": no textures are created, nothing is
// drawn. Tests install recording doubles. Calls may come from the main
// thread, the loader thread and the streaming thread.
#pragma once
#include <cstdint>

class DiskFileBase;
struct MaterialRecord;
struct StreamedTexture;

// The view texture streaming measures from.
struct StreamingView {
  float position[3];
  float forward[3];  // unit length
  float lodSetting;
  float zoom;
};

// A drawn model instance as texture streaming sees it.
struct StreamingInstance {
  float boundsMin[3];
  float boundsMax[3];
  bool hasStreamedTextures;
};

// The rectangle text is drawn into, in screen fractions, and its style.
struct TextDrawParams {
  float left, top, right, bottom;
  float offsetX, offsetY;
  float size;
  float scale;
  uint32_t colour;  // alpha in the top byte
  uint32_t flags;
};

class RendererServices {
 public:
  virtual ~RendererServices() = default;

  // ---- Textures ----
  // Drops the renderer's reference to the texture of table slot `slot`.
  virtual void GpuTexture_ReleaseRef(int32_t /*slot*/) {}
  // Drops the texture loaded for streamed record `recordIndex`.
  virtual void StreamedTexture_Release(uint32_t /*recordIndex*/) {}
  // Reads the record's data from `file` (open; its offset is the record's)
  // and creates its texture; *loadedSize receives the size of what the
  // record now holds, also when false (the data could not be read or the
  // texture not created, and a stand-in took its place).
  virtual bool StreamTexture_Load(const StreamedTexture& /*record*/, uint32_t /*recordIndex*/,
                                  DiskFileBase* /*file*/, uint32_t* /*loadedSize*/) {
    return false;
  }
  virtual void BlankTexture_Create() {}
  virtual void BlankTexture_Release() {}
  // The streaming memory budget in the unit of the data sizes (0 = none).
  virtual uint32_t TextureStreaming_Budget() { return 0; }

  // ---- Materials ----
  virtual void RenderMaterial_Update(const MaterialRecord& /*record*/) {}

  // ---- Requests from the scene ----
  virtual bool View_Get(uint32_t /*viewIndex*/, StreamingView* /*out*/) { return false; }
  virtual uint32_t DrawnInstance_Count() { return 0; }
  virtual bool DrawnInstance_Get(uint32_t /*index*/, StreamingInstance* /*out*/) { return false; }
  // Asks drawn instance `index` to request its textures with `priority`.
  virtual void ModelInstance_RequestTextures(uint32_t /*index*/, uint32_t /*priority*/) {}
  virtual void InstancedScenery_RequestTextures() {}
  // The entity manager's pending texture update, when its flag is set.
  virtual void EntityManager_PendingTextureUpdate() {}
  // Asks the scenery objects overlapping the box to request their textures.
  virtual void SceneryTree_RequestInBox(const float* /*boxMin3*/, const float* /*boxMax3*/) {}

  // ---- Fonts and text ----
  // Makes the loaded font of the name hash current; false when there is none
  // (the default font is made current then).
  virtual bool Font_SelectByNameHash(uint32_t /*nameHash*/) { return false; }
  virtual void Text_DrawStringInRect(const char16_t* /*text*/, const TextDrawParams& /*params*/) {}
  virtual void QuadRenderer_Flush() {}
  virtual void LineRenderer_Flush() {}
  virtual uint32_t Gui_Width() { return 0; }

  // ---- HUD and photo mode ----
  virtual bool PhotoMode_IsActive() { return false; }
  // Photo mode's "Wendrak.PhotoMode.HideBrom" and "Wendrak.PhotoMode.
  // HideEnemies": the player's body and the enemies' bodies are not drawn
  // while photo mode is active (null: both shown).
  virtual bool PhotoMode_HidesPlayer() { return false; }
  virtual bool PhotoMode_HidesEnemies() { return false; }
  // The player's photo-mode key enters photo mode (PhotoMode_Leave below
  // leaves it); entering blocks the local player's binoculars toggle (action
  // 63), which leaving or the binoculars key frees again.
  virtual void PhotoMode_Enter() {}
  virtual bool Hud_SubtitlesEnabled() { return false; }
  // ---- what cutscenes ask: the frame's triangle counter of one of the
  // eleven render passes, leaving photo mode, and the subtitle font.
  virtual uint32_t PassTriangleCount(uint32_t /*pass*/) { return 0; }
  virtual void PhotoMode_Leave() {}
  virtual void SelectSubtitleFont() {}
  // ---- environment geometry passes: the visible environment items raise
  // their textures' priorities within the radius (the update job's 30.0).
  virtual void EnvironmentTextures_Request(float /*radius*/) {}
};

// Installs the services (null restores the absent default).
void RendererServices_Install(RendererServices* services);
RendererServices* RendererServices_Get();
