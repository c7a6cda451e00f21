// The render world: the start-up, shutdown and between-levels reset of the
// scene-side modules (decals, coronas, lens flares, sky, effects, noise, wind)
// and the handlers that run them at fixed places of every frame, plus the
// screen fade (screen_fade.h), the sun glare (sun_glare.h) and the sky-object
// pass of its own.
//
//   RenderSceneWorld_Install();   // the scene renderer's installation
//   // the engine then runs RenderWorld_Init at its second start-up phase,
//   // RenderWorld_Reset between levels, RenderWorld_Release at shutdown,
//   // and the frame runs the handlers under their stage ids below.
//
// The post effects are reached through the effect seams (resources/services/render_effects_*.h; null: nothing drawn).
// Main thread only.
#pragma once
#include <cstdint>

struct Camera;
struct EntitySet;
class PlacedObject;

// Update list.
constexpr uint32_t kRenderWorldUpdateKey = 0xFFC57530u;
// Render list (the keys marked "both" are also in the second-eye list).
constexpr uint32_t kRenderWorldStaticDecalsKey = 0x9E058569u;
constexpr uint32_t kRenderWorldSkyObjectsKey = 0xA09DA96Cu;
constexpr uint32_t kRenderWorldEffectsLayer2Key = 0x2093F70Au;
constexpr uint32_t kRenderWorldGlowsKey = 0xB87B10EBu;
constexpr uint32_t kRenderWorldHdrKey = 0x901C57E3u;
constexpr uint32_t kRenderWorldPostKey = 0x4E73D872u;
constexpr uint32_t kRenderWorldOverlayStartKey = 0xBBA8B0BDu;  // both
constexpr uint32_t kRenderWorldOverlayKey = 0xC3EFB9E2u;       // both
constexpr uint32_t kRenderWorldLateFadeKey = 0x3A00F677u;      // both
constexpr uint32_t kRenderWorldOcclusionDebugKey = 0x72AA5A51u;  // both; the occlusion module's

// The sky's state that the render world keeps: the tint the sky chunks
// write (255 each at start-up; sky objects are tinted with half of it), the
// sky's two update flags and the effects' layer-2 switch.
struct RenderWorldSky {
  float tint[3] = {255.0f, 255.0f, 255.0f};
  uint8_t updateFlags[2] = {1, 1};
  uint8_t effectsLayer2 = 1;
};
RenderWorldSky* RenderWorld_Sky();

// The placed objects that make up the sky (a runtime-object set, made on
// first use); their owners insert and remove them.
EntitySet* RenderWorld_SkyObjects();
// Draws one sky object at the camera position plus its own offset, tinted
// with `halfTint`, in the first or second walk of the pass. Installed by the
// owner of the sky objects; null draws nothing.
using SkyObjectDrawFn = void (*)(PlacedObject* object, const Camera& camera, const float halfTint[3], bool secondPass);
void RenderWorld_SetSkyObjectDraw(SkyObjectDrawFn draw);

// The game's asset-reset switch, set at its pre-initialisation: the reset
// then also clears the effect asset stores.
void RenderWorld_SetAssetReset(bool on);
// Where the overlay stage reads the count of running camera cutscenes (null:
// the cutscene player's).
using RenderWorldCutsceneCountFn = uint32_t (*)();
void RenderWorld_SetCutsceneCount(RenderWorldCutsceneCountFn count);

// Life cycle (the engine's places "RenderWorld_Init", "RenderWorld_Reset"
// and "RenderWorld_Shutdown").
void RenderWorld_Init();
void RenderWorld_Release();
void RenderWorld_Reset();
// Empties the sky objects, raises the sky's update flag and switches the
// effects' layer 2 on.
void RenderWorld_ClearSkyLists();
// The sky objects, twice (the second walk with the second-pass flag).
void RenderWorld_SkyObjectPass();
// The general notification of every object of the renderable registry.
void RenderWorld_NotifyRenderables();

// The frame handlers.
void RenderWorld_Update();
// The level's fog copied into the current fog under the render mutex.
void RenderWorld_CopyLevelFog();
void RenderWorld_DrawStaticDecals();
void RenderWorld_DrawEffectsLayer2();
void RenderWorld_DrawGlows();
void RenderWorld_DrawHdr();
void RenderWorld_DrawPost();
void RenderWorld_DrawOverlayStart();
void RenderWorld_DrawOverlay();
void RenderWorld_DrawLateFade();

// Binds the handlers to their stages (a step of the second start-up phase,
// after the stage lists are registered).
void RenderWorld_BindStages();
void RenderSceneWorld_Install();
