/*
 * Ties the world's rendering helpers into the engine: start-up, per-frame update, drawing stages,
 * level reset and shutdown. RenderSceneWorld_Install registers the life-cycle steps, and
 * RenderWorld_BindStages puts the frame functions into the update list and the two drawing lists.
 * The update copies the level fog into the current fog and blends the environment volumes over it,
 * so drawing sees the merged result. Sky state, the sky object set and the replaceable callbacks
 * live in g_world. Level fog, environment parameters and weather sets are touched under the render
 * mutex during the frame, because the loader thread can replace them.
 */
#include "render/scene/world/render_world.h"

#include "app/engine.h"
#include "entity/core/entity_set.h"
#include "entity/placed/placed_object.h"
#include "foundation/environment/affectors.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/clock.h"
#include "foundation/updates/update_registry.h"
#include "foundation/values/accumulating_values.h"
#include "foundation/view/view_rect.h"
#include "game/cameras/view/camera.h"
#include "game/entities/effects/plane_probe.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/line_renderer.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/scene/atmosphere/hdr.h"
#include "render/scene/atmosphere/skybox.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/scene_switches.h"
#include "render/scene/visibility/coronas.h"
#include "render/scene/visibility/light_shafts.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "render/scene/world/env_volumes.h"
#include "render/scene/world/noise.h"
#include "resources/level/level_chunks.h"
#include "render/scene/world/screen_fade.h"
#include "render/scene/world/sun_glare.h"
#include "resources/effects/fog_settings.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_world.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_post_passes.h"
#include "resources/services/render_effects_startup.h"
#include "resources/services/render_effects_world_steps.h"
#include "render/scene/queue/render_queue.h"

namespace {

// skyObjects may be used only while skyObjectsMade is true, and cutscenes is never null, so the
// overlay stage calls it without a check.
struct RenderWorldState {
  RenderWorldSky sky;
  EntitySet skyObjects;
  bool skyObjectsMade = false;
  SkyObjectDrawFn drawSkyObject = nullptr;
  bool assetReset = false;
  RenderWorldCutsceneCountFn cutscenes = &Cutscene_CameraCutsceneCount;
};
RenderWorldState g_world;

void RenderWorldStopFade() { ScreenFade_Get()->state = kScreenFadeNone; }

// The curves of the level's and the current fog.
void RenderWorldReleaseFogCurves() {
  FogSettings_Release(LevelFog());
  FogSettings_Release(CurrentFog());
}

// The model-decal worker drained and its finished requests deleted.
void RenderWorldDrainModelDecals(RenderEffectsWorldSteps* fx) {
  fx->ModelDecalWorker_Drain();
  fx->ModelDecals_DeleteReady();
}

// The volumes' entries and the parameter list emptied.
void RenderWorldClearEnvironment() {
  EnvVolumes_Release();
  EnvParams_Clear();
}

// Asked in turn while a cutscene runs; the first that answers true ends the
// walk (the visitor's false).
bool RenderWorldQueryRenderable(uint32_t /*key*/, UpdateRegistryObject** slot, void* /*context*/) {
  // An empty slot counts as a no, and the walk goes on to the next object.
  return !(*slot && (*slot)->Query());
}

bool RenderWorldFadeRuns() { return ScreenFade_Get()->state != kScreenFadeNone; }

// The camera motion blur ran in this frame or the one before (FXAA would
// then blur the blurred image once more).
bool RenderWorldMotionBlurRanLately() {
  uint32_t last = 0;
  // False means there is no frame number to compare, so FXAA is free to run.
  if (!RenderEffectsPostPasses_Get()->MotionBlur_LastFrame(&last)) return false;
  const uint32_t now = FrameClock_Get().frameCounter;
  // With the blur last run in frame 41, this holds in frames 41 and 42 and ends at 43. The
  // unsigned sum also carries over when the frame counter wraps to 0.
  return last == now || last + 1 == now;
}

}  // namespace

RenderWorldSky* RenderWorld_Sky() { return &g_world.sky; }

EntitySet* RenderWorld_SkyObjects() {
  // Makes the set on first use. A failed attempt leaves the flag false, so this call returns null
  // and the next one tries again.
  if (!g_world.skyObjectsMade) g_world.skyObjectsMade = EntitySet_InitRuntime(&g_world.skyObjects, 4);
  return g_world.skyObjectsMade ? &g_world.skyObjects : nullptr;
}

void RenderWorld_SetSkyObjectDraw(SkyObjectDrawFn draw) { g_world.drawSkyObject = draw; }
void RenderWorld_SetAssetReset(bool on) { g_world.assetReset = on; }
void RenderWorld_SetCutsceneCount(RenderWorldCutsceneCountFn count) {
  // Null puts the default counter back instead of clearing the callback.
  g_world.cutscenes = count ? count : &Cutscene_CameraCutsceneCount;
}

// Empties the set but keeps it made, so pointers from RenderWorld_SkyObjects stay valid across a
// level reset. It also raises the first update flag again, which RenderWorld_SkyObjectPass lowers
// when it draws.
void RenderWorld_ClearSkyLists() {
  if (g_world.skyObjectsMade) EntitySet_Clear(&g_world.skyObjects);
  g_world.sky.updateFlags[0] = 1;
  g_world.sky.effectsLayer2 = 1;
}

void RenderWorld_Init() {
  RenderEffectsStartup* fx = RenderEffectsStartup_Get();
  fx->Decals_InitGpu();
  fx->DecalNodes_Init();
  fx->DecalRenderer_Create();
  fx->ModelDecalWorker_Init();
  Coronas_CreatePool();
  fx->Corona_Init();
  fx->LensFlare_Init();
  RenderWorldSky& sky = g_world.sky;
  sky.tint[0] = sky.tint[1] = sky.tint[2] = 255.0f;
  sky.updateFlags[0] = sky.updateFlags[1] = 1;
  sky.effectsLayer2 = 1;
  RenderWorld_ClearSkyLists();
  Skybox_Init();
  Weather_Settings()->values[0] = 0;
  fx->Fx_Init();
  // Both calls return early once their tables are filled, and RenderWorld_Release leaves the
  // tables alone, so a second start-up keeps the same noise.
  Noise_InitPerlin();
  Noise_InitSimplex();
  RenderWorldStopFade();
  Affectors_Init();
  // The render models' start-up: the sun cascades' set-up.
  ShadowCascades_Init();
  RenderWorldClearEnvironment();
}

void RenderWorld_Release() {
  RenderEffectsStartup* fx = RenderEffectsStartup_Get();
  Cascades_ReleaseTargets();
  fx->DecalDefs_Release();
  Affectors_Shutdown();
  RenderWorldStopFade();
  Weather_Release();
  RenderWorldReleaseFogCurves();
  RenderWorld_ClearSkyLists();
  Skybox_Release();
  fx->LensFlare_Release();
  Coronas_ReleaseAll();
  // Has to come before the worker's release below, since draining and deleting the finished
  // requests still goes through the worker.
  RenderWorldDrainModelDecals(RenderEffectsWorldSteps_Get());
  fx->ModelDecalWorker_Release();
  fx->Decals_Release();
  fx->Fx_Release();
  RenderWorldClearEnvironment();
  fx->FxGroups_Release();
  if (g_world.skyObjectsMade) EntitySet_Destroy(&g_world.skyObjects);
  // With the flag lowered, a later RenderWorld_SkyObjects makes a new set instead of handing out
  // the destroyed one.
  g_world.skyObjectsMade = false;
}

// The level-unload counterpart of RenderWorld_Release: it empties per-level state such as fog
// curves, weather, decals and effects, but leaves the sky object set, the model-decal worker and
// the skybox standing for the next level.
void RenderWorld_Reset() {
  RenderEffectsWorldSteps* fx = RenderEffectsWorldSteps_Get();
  RenderModel_ResetQueues();
  Affectors_Reset();
  RenderWorldStopFade();
  RenderWorldReleaseFogCurves();
  Weather_Release();
  RenderWorld_ClearSkyLists();
  Coronas_FreeBlocks();
  CoronaTree_Release();
  fx->StaticDecals_DeleteAll();
  fx->Fx_ResetAll();
  // Effect assets survive a level change unless RenderWorld_SetAssetReset turned this on.
  if (g_world.assetReset) fx->Fx_ClearAssets();
  RenderWorldDrainModelDecals(fx);
  RenderWorldClearEnvironment();
}

void RenderWorld_SkyObjectPass() {
  // With the sky switched off, the function leaves before lowering the update flag, so the flag
  // stays raised until the sky is drawn again.
  if (!RenderSwitches[kSwitchSky]) return;
  g_world.sky.updateFlags[0] = 0;
  Skybox_Render();
  // The sky objects draw without fog of their own; the fields they may
  // change come back afterwards.
  FogSettings* fog = CurrentFog();
  const uint8_t useCurve = fog->useCurve;
  const float start = fog->start, end = fog->end;
  Camera* view0 = Camera_Record(0);
  if (view0 && view0->active && g_world.skyObjectsMade) {
    Camera_Select(0);
    // Half of each channel: the start-up tint of 255 reaches the draw callback as 127.5.
    const float halfTint[3] = {g_world.sky.tint[0] * 0.5f, g_world.sky.tint[1] * 0.5f, g_world.sky.tint[2] * 0.5f};
    // Walks the whole set twice, so every object has had its first draw before any gets its
    // second. The callback tells the two apart by its last argument.
    for (int32_t pass = 0; pass < 2; ++pass) {
      EntitySetListWalk walk(&g_world.skyObjects, true);
      while (void* member = walk.Next()) {
        // The set hands out members as void pointers, so the cast goes through RuntimeObject
        // first. Casting straight to PlacedObject would skip any adjustment between base and
        // derived address.
        PlacedObject* object = static_cast<PlacedObject*>(static_cast<RuntimeObject*>(member));
        if (g_world.drawSkyObject) g_world.drawSkyObject(object, *view0, halfTint, pass == 1);
      }
    }
  }
  fog->useCurve = useCurve;
  fog->start = start;
  fog->end = end;
  // Runs even when no sky object was drawn, so the shader constants match the restored fields
  // before later stages draw.
  Fog_UpdateConstants();
}

void RenderWorld_NotifyRenderables() { UpdateRegistry_NotifyAll(UpdateRegistry_Get()); }

// ---- the frame ----------------------------------------------------------------------

void RenderWorld_Update() {
  RenderEffectsWorldSteps* fx = RenderEffectsWorldSteps_Get();
  ScreenFade_Update();
  fx->FSFXPresetMix_AdvanceAll();
  Affectors_Update(GameClock_Step());
  AccumulatingValues_Step(GameClock_Step());
  fx->ModelDecals_Update();
  // Must come before the blend: it overwrites the current fog, so running it later would discard
  // what the volumes merged. It takes and gives back the render mutex itself, which is why it
  // stands outside the locked section below. Without a current camera the frame keeps the plain
  // level fog.
  RenderWorld_CopyLevelFog();
  if (Camera* camera = Camera_Current()) {
    // The parameters reach the weather sets, which a "WTHR" read on the
    // loader thread replaces under the same mutex.
    RenderService* render = RenderService_Get();
    render->RenderMutex_Lock();
    EnvVolumes_Blend(camera->position);
    EnvParams_ApplyAll();
    render->RenderMutex_Unlock();
  }
}

void RenderWorld_CopyLevelFog() {
  // The level's fog is the start the environment blends from each frame; the
  // loader thread writes it under the same mutex while it reads a "FOG ".
  RenderService* render = RenderService_Get();
  render->RenderMutex_Lock();
  // Starting afresh from the level's values keeps the blend from piling up: otherwise each frame
  // would merge the volumes over the previous frame's already merged fog.
  FogSettings_Copy(CurrentFog(), LevelFog());
  Fog_UpdateConstants();
  render->RenderMutex_Unlock();
}

void RenderWorld_DrawStaticDecals() {
  if (RenderSwitches[kSwitchStaticDecals]) RenderEffectsPostPasses_Get()->DecalRenderer_Draw();
}

void RenderWorld_DrawEffectsLayer2() {
  if (g_world.sky.effectsLayer2) RenderEffectsPostPasses_Get()->Fx_DrawLayer(2);
}

void RenderWorld_DrawGlows() {
  Coronas_RenderFrame();
  LightShafts_RenderFrame();
  RenderEffectsPostPasses_Get()->Fx_DrawLayer(0);
  // Flushed after effect layer 0 has drawn and before the sun glare is updated.
  SkinEffectQueue_Flush();
  SunGlare_Update();
}

void RenderWorld_DrawHdr() {
  Hdr_Render();
  RenderEffectsPostPasses_Get()->LensFlare_RenderAll();
  // Lowered last, so the lens flares above still draw before the device leaves its HDR phase.
  RenderDevice_Get()->hdrPhase = false;
}

void RenderWorld_DrawPost() {
  RenderEffectsPostPasses* fx = RenderEffectsPostPasses_Get();
  if (RenderSwitches[kSwitchFxaa] && !RenderWorldMotionBlurRanLately()) Fxaa_Apply();
  fx->FSFX_RenderCutscenePreset();
  fx->FSFX_RenderMixes();
  // Quads go out before lines, and both before the weather step, so anything queued up to here is
  // drawn ahead of the weather effect.
  QuadRenderer_Flush();
  LineRenderer_Flush();
  RenderService* render = RenderService_Get();
  // One lock covers the check and both calls. If it were released in between, the loader thread
  // could replace the sets after Weather_HasSets had answered.
  render->RenderMutex_Lock();
  if (RenderSwitches[kSwitchWeather] && Weather_HasSets()) {
    Weather_UpdateEffect();
    Weather_Tick();
  }
  render->RenderMutex_Unlock();
}

void RenderWorld_DrawOverlayStart() {
  RenderEffectsPostPasses_Get()->Fx_DrawLayer(1);
  Render_BeginOverlayPass();
}

void RenderWorld_DrawOverlay() {
  // lateDraw decides which of two stages draws a running fade: here, beneath whatever this stage
  // list draws afterwards, or in RenderWorld_DrawLateFade. The opposite tests keep it from being
  // drawn in both.
  if (RenderWorldFadeRuns() && !ScreenFade_Get()->lateDraw) ScreenFade_Draw();
  // The order of the tests matters: the renderables are queried only while a camera cutscene runs
  // and the aspect is not suspended. One that answers true ends the walk and so holds back the
  // aspect update.
  if (g_world.cutscenes() > 0 && !View_AspectSuspended() &&
      UpdateRegistry_ForEach(UpdateRegistry_Get(), &RenderWorldQueryRenderable, nullptr))
    View_UpdateAspect();
  // Notifies the renderables in every overlay pass, with or without a cutscene, and after any
  // aspect update, so they see the view as it now stands.
  RenderWorld_NotifyRenderables();
  AudioWorld_Get()->UpdateListener();
}

void RenderWorld_DrawLateFade() {
  if (RenderWorldFadeRuns() && ScreenFade_Get()->lateDraw) ScreenFade_Draw();
}

void RenderWorld_BindStages() {
  StageList* update = Engine_StageList(kStageListUpdate);
  StageList* first = Engine_StageList(kStageListFirst);
  StageList* second = Engine_StageList(kStageListSecond);
  StageList_SetFunctor(update, kRenderWorldUpdateKey, FunctionFunctor(&RenderWorld_Update));
  StageList_SetFunctor(first, kRenderWorldStaticDecalsKey, FunctionFunctor(&RenderWorld_DrawStaticDecals));
  StageList_SetFunctor(first, kRenderWorldSkyObjectsKey, FunctionFunctor(&RenderWorld_SkyObjectPass));
  StageList_SetFunctor(first, kRenderWorldEffectsLayer2Key, FunctionFunctor(&RenderWorld_DrawEffectsLayer2));
  StageList_SetFunctor(first, kRenderWorldGlowsKey, FunctionFunctor(&RenderWorld_DrawGlows));
  StageList_SetFunctor(first, kRenderWorldHdrKey, FunctionFunctor(&RenderWorld_DrawHdr));
  StageList_SetFunctor(first, kRenderWorldPostKey, FunctionFunctor(&RenderWorld_DrawPost));
  // The overlay steps go into both drawing lists under the same keys, while the world's own
  // drawing steps above are bound to the first list only. A new step that must show in both
  // belongs in this loop.
  for (StageList* list : {first, second}) {
    StageList_SetFunctor(list, kRenderWorldOverlayStartKey, FunctionFunctor(&RenderWorld_DrawOverlayStart));
    StageList_SetFunctor(list, kRenderWorldOverlayKey, FunctionFunctor(&RenderWorld_DrawOverlay));
    StageList_SetFunctor(list, kRenderWorldLateFadeKey, FunctionFunctor(&RenderWorld_DrawLateFade));
  }
}

void RenderSceneWorld_Install() {
  // Takes effect at once, unlike the steps below, which are only registered here and run when the
  // engine reaches their phase.
  EnvVolumes_InstallFogSets();
  Engine_AddStep(kEnginePhaseInitSecond, 0, "RenderWorld_Init", &RenderWorld_Init);
  Engine_AddStep(kEnginePhaseInitSecond, 1040, "Render world steps", &RenderWorld_BindStages);
  // The step's label differs from the function it runs: shutdown goes to RenderWorld_Release,
  // while RenderWorld_Reset belongs to the level unload.
  Engine_AddStep(kEnginePhaseShutdown, 0, "RenderWorld_Shutdown", &RenderWorld_Release);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "RenderWorld_Reset", &RenderWorld_Reset);
}
