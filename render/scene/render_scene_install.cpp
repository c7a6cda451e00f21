#include "render/scene/environment/screen_parts.h"
#include "render/scene/render_scene.h"
#include "render/scene/stereo/stereo_pass.h"

#include <cstdint>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "foundation/containers/id_pool.h"
#include "foundation/tasks/stage_list.h"
#include "game/characters/actor/actor.h"
#include "render/scene/queue/occluders.h"
#include "render/scene/queue/render_model_ops.h"
#include "render/scene/queue/render_queue.h"
#include "render/scene/queue/scene_model_list.h"
#include "resources/materials/material_table.h"
#include "resources/models/skinned_model.h"
// sun shadows and instanced scenery
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "physics/queries/ray_cast.h"
#include "render/scene/instances/instances.h"
#include "render/scene/meshes/instancing.h"
#include "render/scene/meshes/world_passes.h"
#include "render/scene/lighting/level_probes.h"
#include "render/scene/lighting/obscurance.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/shadows/shadow_cascades.h"
// deferred lighting and environment geometry
#include "render/scene/environment/env_geometry.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/lighting/light_programs.h"
#include "render/scene/lighting/deferred_lighting.h"
#include "render/scene/meshes/skin_gui_pass.h"
// skinned meshes and the X-ray view
#include "render/scene/meshes/skin_effect.h"
#include "render/scene/meshes/skin_renderer.h"
#include "render/scene/meshes/xray_view.h"
// occlusion and the visibility trees
#include "render/scene/lights/light_shaft_record.h"
#include "render/scene/visibility/coronas.h"
#include "render/scene/visibility/occlusion.h"
// the render world
#include "render/scene/world/noise.h"
#include "render/scene/world/screen_fade.h"
// fog, sky, SSAO and obscurance
#include "render/scene/atmosphere/fog.h"
// the model passes' body render hooks and the model decals
#include "game/entities/base/game_entity_body.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/scene/scene_switches.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_world.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_world_steps.h"
#include "render/scene/world/env_volumes.h"

namespace {

// The scene renderer's answers to the animation system: the visibility
// record pool and the render queue that model draws submit to.
class RenderSceneService final : public SceneService {
 public:
  void Stereo_RenderEyes(bool flush) override { ::Stereo_RenderEyes(flush); }
  void Stereo_RenderSecondEyeStages() override { ::Stereo_RenderSecondEyeStages(); }
  void Stereo_SetAllowed(bool allowed) override { ::Stereo_SetAllowed(allowed); }
  IdPool* VisRecordPool() override { return Coronas_Pool(); }
  // A model instance going away takes its decals off the model-decal lists.
  void RemoveModel(ModelInstance* instance) override {
    RenderEffectsWorldSteps_Get()->ModelDecals_DetachModel(instance);
    SceneModelList_Remove(instance);
  }
  // The previews' models join the frame's scene model list (drawn at the
  // queue's flush).
  void SceneModelList_Add(ModelInstance* instance, uint32_t kind) override { ::SceneModelList_Add(instance, kind); }
  void VisibilityRemoveObject(int32_t* handle) override { Visibility_RemoveObject(handle); }
  int32_t VisRecordClone(int32_t id) override { return Visibility_CloneObject(id); }
  void VisRecordPool_MarkChanged() override { Coronas_MarkChanged(); }
  // The ranged visibility objects of the containers are light-shaft entries.
  int32_t VisObjectPool_Allocate() override { return LightShaft_AllocObject(); }
  LightShaftObject* VisObjectPool_Get(int32_t id) override { return LightShaft_GetObject(id); }
  void VisObject_Construct(LightShaftObject* object) override { LightShaftObject_SetDefaults(object); }
  void VisObject_UpdateBounds(LightShaftObject* object) override { ::VisObject_UpdateBounds(object); }
  void VisObjectPool_Release(int32_t id) override { LightShaft_RemoveObject(LightShaft_GetObject(id)); }
  void VisObjectPool_MarkChanged() override { LightShafts_MarkChanged(); }
  bool RenderQueue_Submit(ModelInstance* instance, uint32_t passMask, uint32_t flags) override {
    // The GUI's pass draws its models at once, into the menus' target.
    if (!RenderQueue_State()->open || SkinGuiPass_Active()) return false;
    ::RenderQueue_Submit(instance, int32_t(passMask), flags);
    ModelInstance_AddOccluderShapes(instance);
    return true;
  }
  // An actor's animation controller hands its model to the actor's render
  // model, which owns it from then on.
  bool RenderModel_SetMesh(Actor* actor, ModelInstance* model) override {
    if (!actor) return false;
    ::RenderModel_SetMesh(&actor->renderModel, model);
    return true;
  }
  void RenderModel_ClearMesh(Actor* actor) override {
    if (actor) ::RenderModel_SetMesh(&actor->renderModel, nullptr);
  }
  // ---- sun shadows and instanced scenery: rays, the sun and the caster reset.
  bool InstancesRayCast(const RayQuery& ray, RayHit* hit) override { return Instances_RayCastScenery(ray, hit); }
  void Scene_SetSunLight(const Light* light, float parameter, float shadowDistance) override {
    ShadowLight_Set(light, parameter, shadowDistance);
  }
  void ShadowCasters_Reset() override { ::ShadowCasters_Reset(); }
  void Shadows_SetDetail(int32_t level) override { ShadowCascades_SetDetail(level); }
  // ---- deferred lighting and environment geometry: the renderer's start-up
  // of the light passes and the environment items' texture requests.
  void DeferredLighting_Init() override { ::DeferredLighting_Init(); }
  void EnvGeometry_UpdateStreaming(float distance) override { ::EnvGeometry_UpdateStreaming(distance); }
  // ---- skinned meshes and the X-ray view: the skinning hand-off's draws,
  // the renderer's start-up of the skinned renderer, the mesh resources and
  // the level's X-ray objects.
  SkinningSwitches* Skinning() override { return SkinRenderer_Switches(); }
  // The lit models gather the dynamic lights and the sun while the point
  // lights are drawn.
  bool ObjectLightsOn() override { return RenderSwitches[kSwitchPointLights] != 0; }
  void SkinningDrawInstance(ModelInstance* instance, uint32_t passMask) override {
    SkinRenderer_DrawModel(instance, passMask);
  }
  void SkinningBuildMatrices(ModelInstance* instance, void*) override { SkinRenderer_DrawModelBound(instance); }
  void Skinning_Init() override { SkinRenderer_Init(); }
  bool SkinMesh_ReadResource(uint32_t meshId, ChunkReader* stream, uint32_t) override {
    return SkinRenderer_ReadMeshResource(meshId, stream);
  }
  bool Instancing_ReadMesh(ChunkReader* stream, uint32_t itemFormat, uint32_t format, uint32_t bytes) override {
    return ::Instancing_ReadMesh(stream, itemFormat, format, bytes);
  }
  void XRay_Init() override { ::XRay_Init(); }
  void XRay_Release() override { ::XRay_Release(); }
  void XRayObject_Draw(XRayObject* object, ModelInstance* model) override { ::XRayObject_Draw(object, model); }
  // The skin effect: a dissolving model's draw in each model pass, and the
  // scene-copy pass around the queued ones (the glow stage's drain).
  void PlaneEffect_Render(ModelInstance* model, PlaneProbe* probe) override { SkinEffect_DrawModel(probe, model); }
  void SkinEffect_SetSecondPass(bool on) override { SkinEffect_SetSceneCopyPass(on); }
  // ---- occlusion: culling switched off by "Visibility.RenderEverything".
  bool RenderEverything() override { return *Occlusion_RenderEverythingSwitch(); }
  // ---- the render world: the screen fade the game and the cutscenes drive
  // and the noise of the cutscene camera's shake.
  void ScreenFade_Start(int32_t state, float seconds, uint32_t colour, uint8_t alpha, bool mainStep) override {
    ::ScreenFade_Start(state, seconds, colour, alpha, mainStep);
  }
  void ScreenFade_SetLateDraw(bool late) override { ScreenFade_Get()->lateDraw = late ? 1 : 0; }
  void ScreenFade_Step() override { ScreenFade_Update(); }
  bool ScreenFade_IsDone() override { return ScreenFade_IsClear(); }
  bool ScreenFade_Running() override { return ScreenFade_Get()->state != kScreenFadeNone; }
  int32_t ScreenFade_State() override { return ScreenFade_Get()->state; }
  float Noise_Perlin1(float x) override { return ::Noise_Perlin1(x); }
  // ---- fog: made with the renderer's scene modules; every fog setter's
  // rebuild of the constants and ramp.
  void SceneModules_Init() override { Fog_Init(); }
  void FogConstants_Update(const FogSettings& fog, bool fogOn) override { ::FogConstants_Update(fog, fogOn); }
  void Weather_Release() override { ::Weather_Release(); }
  void Weather_CreateDefault() override { ::Weather_CreateDefault(); }

};
RenderSceneService g_sceneService;

// The queue's model draw: a skinned instance is one with a skeleton of more
// than one bone; the draw itself is the instance's skinning step, made with
// the queue closed.
class ModelQueueDrawer final : public RenderQueueDrawer {
 public:
  // A fading instance (fade below 1.0), or one whose model has a blended
  // material that is not a decal, draws with the blended ones; the distance
  // is camera 0's. The parts and their materials come from the model
  // render-data table; a model without an entry counts as one part with its
  // data present and no further level (no table is filled yet). Materials
  // are looked up with the instance's material-remap switch.
  RenderQueueItemInfo Describe(ModelInstance* instance) override {
    RenderQueueItemInfo info;
    const Skeleton* s = instance->skeletons[0];
    info.kind = s && s->boneCount > 1 ? kQueueSkinned : kQueueRigid;
    info.modelHash = instance->modelHashes[0];
    info.transparent = instance->renderValue != 1.0f;
    const ModelRenderPart* parts = nullptr;
    const uint32_t n = SceneService_Get()->ModelRenderData_Parts(info.modelHash, &parts);
    if (parts && n) {
      info.partCount = n;
      for (uint32_t i = 0; i < n && !info.transparent; ++i) {
        const MaterialRecord* m = Material_Find(parts[i].material, (instance->materialRemap & 1u) != 0);
        info.transparent = m && m->blendMode != 0 && !(m->flags & 1u);
      }
    }
    if (const Camera* camera0 = Camera_Record(0)) info.distanceToCamera0 = Vec3_Length(Vec3_Sub(instance->position, camera0->position));
    return info;
  }
  void Draw(ModelInstance* instance, int32_t argument, uint32_t flags) override {
    ModelInstance_UpdateSkinning(instance, reinterpret_cast<void*>(uintptr_t(uint32_t(argument))), flags);
  }
  // The decals of the group's models, drawn after them with their bones:
  // the draw state once, then each instance that has a first skeleton slot.
  void AfterGroup(RenderQueueEntry* const* entries, uint32_t count) override {
    if (!RenderSwitches[kSwitchModelDecals]) return;
    bool bound = false;
    for (uint32_t i = 0; i < count; ++i) {
      ModelInstance* m = entries[i]->instance;
      if (!m || !m->skeletons[0] || !m->decalOldest) continue;
      if (!bound) RenderEffectsWorldSteps_Get()->ModelDecals_BindDrawState();
      bound = true;
      RenderEffectsWorldSteps_Get()->ModelDecals_DrawModel(m);
    }
    if (bound) SkinRenderer_RestoreDefaults();
  }
};
ModelQueueDrawer g_modelDrawer;

bool g_traceQueue = false;

void QueueBegin() { RenderQueue_Begin(); }

void RunBodyRenderHooks(bool translucent) { RenderScene_RunBodyRenderHooks(translucent); }
}  // namespace

void RenderScene_RunBodyRenderHooks(bool translucent) {
  SkinFrameState* frame = SkinRenderer_FrameState();
  const bool before = frame->translucentOverride;
  frame->translucentOverride = translucent;
  uint32_t ran = 0;
  for (BodyRenderHook* h = BodyRenderHooks_FirstListed(); h; h = h->listNext) ran += h->IsActive() ? 1u : 0u;
  BodyRenderHooks_DrawListed();
  frame->translucentOverride = before;
  if (frame->trace)
    Console_PrintfNarrow("SkinRenderer: %u body render hooks ran in the %s model pass", ran,
                         translucent ? "translucent" : "opaque");
}

void Scene_DrawSubtitles() { AudioWorld_Get()->Subtitle_Draw(); }

namespace {

// The scene model list's models, drawn into the open queue in every model
// pass; the list is the frame's and empties.
constexpr uint32_t kSceneModelAllPasses = 0xFFFFFFFFu;
void DrawSceneModels(bool trace) {
  const uint32_t n = SceneModelList_Count();
  if (trace && n) Console_PrintfNarrow("RenderQueue: %u scene models", n);
  for (uint32_t i = 0; i < n; ++i) {
    const SceneModelEntry* e = SceneModelList_Entry(i);
    if (!e) break;
    if (trace)
      Console_PrintfNarrow("RenderQueue:   scene model %08x kind %u", e->instance->modelHashes[0], e->kind);
    ModelInstance_RefreshPose(e->instance, 0, reinterpret_cast<void*>(uintptr_t(kSceneModelAllPasses)));
  }
  SceneModelList_Clear();
}

void QueueFlush() {
  const RenderQueueState* s = RenderQueue_State();
  const bool trace = g_traceQueue && s->open;
  if (s->open) DrawSceneModels(trace);
  if (trace) Console_PrintfNarrow("RenderQueue: %u entries", s->count);
  RenderQueue_Flush();
  RunBodyRenderHooks(false);
  if (!trace) return;
  // The sorted entries: kind, model, sort key and argument.
  for (uint32_t i = 0; i < s->count; ++i) {
    const RenderQueueEntry* e = RenderQueue_Entry(i);
    if (!e) break;
    Console_PrintfNarrow("RenderQueue:   %u kind %d model %08x key %08x argument %d", i, e->kind, e->groupKey,
                         e->sortKey, e->argument);
  }
}
void QueueFlushTransparent() {
  RunBodyRenderHooks(true);
  RenderQueue_FlushTransparent();
  Scene_DrawSubtitles();
}

// Two render steps of the first list: the scene's three colour targets
// with the main depth for the passes after the GUI's off-screen pass, and
// the colour target alone with the main depth after the scene passes.
constexpr uint32_t kRenderStepBindGBufferKey = 0xBFF62F78u;
constexpr uint32_t kRenderStepBindColourKey = 0xA01BD6AAu;
void RenderStep_BindGBuffer() {
  RenderTargets* t = RenderTargets_Get();
  GpuRenderTarget* const targets[3] = {t->colourTarget, t->normalTarget, t->albedoTarget};
  Render_SetRenderTargets(targets, 3, t->depth);
}
void RenderStep_BindColourTarget() {
  RenderTargets* t = RenderTargets_Get();
  Render_SetRenderTarget(t->colourTarget, t->depth);
}

// The queue's three render steps take their reserved places in the first
// list (registered at the start of the second engine phase).
void RenderSceneBindSteps() {
  StageList* first = Engine_StageList(kStageListFirst);
  StageList_SetFunctor(first, kRenderQueueStepBegin, FunctionFunctor(&QueueBegin));
  StageList_SetFunctor(first, kRenderQueueStepFlush, FunctionFunctor(&QueueFlush));
  StageList_SetFunctor(first, kRenderQueueStepFlushTransparent, FunctionFunctor(&QueueFlushTransparent));
  StageList_SetFunctor(first, kRenderStepBindGBufferKey, FunctionFunctor(&RenderStep_BindGBuffer));
  StageList_SetFunctor(first, kRenderStepBindColourKey, FunctionFunctor(&RenderStep_BindColourTarget));
  SceneScreenParts_Install();
}

void RenderSceneInit() {
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.Queue.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceQueue));
  Occluders_Reset();
}
void RenderSceneShutdown() {
  RenderQueue_Reset();
  SceneModelList_Clear();
  Occluders_Reset();
}

bool g_installed = false;
}  // namespace

void RenderSceneShadows_Install();
void RenderSceneLighting_Install();  // deferred lighting and environment geometry
void RenderSceneMeshes_Install();    // skinned meshes and the X-ray view
void RenderSceneLightPasses_Install();  // shadow maps, light passes, light-object links
void RenderSceneHdr_Install();          // the HDR pipeline
void RenderSceneVisibility_Install();  // occlusion and the visibility trees
void RenderSceneWorld_Install();     // the render world, its fade and noise
void RenderSceneAtmosphere_Install();  // fog, sky, SSAO and obscurance

void RenderScene_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, 10270, "RenderScene_Init", &RenderSceneInit);
  Engine_AddStep(kEnginePhaseInitSecond, 1010, "RenderQueue steps", &RenderSceneBindSteps);
  Engine_AddStep(kEnginePhaseShutdown, 16180, "RenderScene_Release", &RenderSceneShutdown);
  SceneService_Install(&g_sceneService);
  RenderModelService_Install();
  RenderQueue_SetDrawer(&g_modelDrawer);
  RenderSceneShadows_Install();  // sun shadows and instanced scenery
  RenderSceneLighting_Install();  // deferred lighting and environment geometry
  RenderSceneMeshes_Install();    // skinned meshes and the X-ray view
  RenderSceneLightPasses_Install();  // shadow maps, light passes, light-object links
  RenderSceneHdr_Install();          // the HDR pipeline
  RenderSceneVisibility_Install();  // occlusion and the visibility trees
  RenderSceneWorld_Install();     // the render world, its fade and noise
  RenderSceneAtmosphere_Install();  // fog, sky, SSAO and obscurance
  g_installed = true;
}

bool RenderScene_Installed() { return g_installed; }

// ---- sun shadows and instanced scenery ----------------------------------------

namespace {

// The physics' scenery rays are the instances' own.
class SceneryRays final : public InstancedSceneryRays {
 public:
  bool RayCast(const RayQuery& query, RayHit* hit) override { return Instances_RayCastScenery(query, hit); }
};
SceneryRays g_sceneryRays;

InstancesView CurrentInstancesView() {
  InstancesView v;
  if (Camera* c = Camera_Current()) {
    v.position = c->position;
    v.forward = Matrix3_Column(c->orientation, 2);
    v.lodScale = c->lodScale;
  }
  v.frameTime = GameClock_Step();
  v.gameTime = GameClock_Time();
  return v;
}

void InstancesBeginFrame() { Instances_BeginFrameWith(CurrentInstancesView()); }

// The cascades' finish belongs to the light drawing (DeferredLighting_DrawLights),
// which also traces the cascades' depth ranges and, once the culling job is
// done, the instances listed for shadows.
void InstancesDraw() {
  Instances_Draw();
  if (!*Instancing_TraceSwitch()) return;
  Console_PrintfNarrow("Instances: %u listed, %u drawn", Instances_ListedCount(), Instances_DrawnCount());
}

void ShadowsAndInstancesBindSteps() {
  StageList* update = Engine_StageList(kStageListUpdate);
  StageList_SetFunctor(update, kShadowCascadesBeginKey, FunctionFunctor(&ShadowCascades_Begin));
  StageList_SetFunctor(update, kInstancesBeginFrameKey, FunctionFunctor(&InstancesBeginFrame));
  StageList_SetFunctor(Engine_StageList(kStageListFirst), kInstancesDrawKey, FunctionFunctor(&InstancesDraw));
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.Instances.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(Instancing_TraceSwitch()));
  Console_RegisterVariable(u"Render.Stereo.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(Stereo_TraceSwitch()));
}

// The scenery's GPU side starts and stops with it.
void InstancedSceneryInit() {
  Instances_Init();
  Instancing_Init();
}
void InstancedSceneryShutdown() {
  Instances_Shutdown();
  Instancing_Release();
}

}  // namespace

void RenderSceneShadows_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 0, "Shadows_CreateResources", &Shadows_CreateResources);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Shadows_ReleaseResources", &Shadows_ReleaseResources);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "InstancedScenery_Init", &InstancedSceneryInit);
  Engine_AddStep(kEnginePhaseInitSecond, 1020, "Shadow and scenery steps", &ShadowsAndInstancesBindSteps);
  Engine_AddStep(kEnginePhaseShutdown, 0, "InstancedScenery_Shutdown", &InstancedSceneryShutdown);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "InstancedScenery_Reset", &Instances_Unload);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "InstancedMeshes_Reset", &Instancing_Reset);
  Instances_InstallChunkHandler();
  Instances_SetRayService(&g_sceneryRays);
}

// ---- deferred lighting and environment geometry -----------------------------------

namespace {

void LightingAndEnvironmentBindSteps() {
  StageList* first = Engine_StageList(kStageListFirst);
  StageList_SetFunctor(first, kDeferredPrepareKey, FunctionFunctor(&DeferredLighting_PrepareLights));
  StageList_SetFunctor(first, kEnvOpaquePassKey, FunctionFunctor(&EnvGeometry_OpaquePass));
  StageList_SetFunctor(first, kDeferredDrawKey, FunctionFunctor(&DeferredLighting_DrawLights));
  StageList_SetFunctor(first, kEnvTransparentPassKey, FunctionFunctor(&EnvGeometry_TransparentPass));
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kEnvStartVisibilityKey,
                       FunctionFunctor(&EnvGeometry_StartVisibility));
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.Lighting.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(DeferredLighting_TraceSwitch()));
  Console_RegisterVariable(u"Render.EnvVolumes.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(EnvVolumes_TraceSwitch()));
  Console_RegisterVariable(u"Render.Environment.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(EnvGeometry_TraceSwitch()));
  Console_RegisterVariable(u"Render.WorldMesh.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(WorldMesh_TraceSwitch()));
}

void EnvGeometryShutdown() {
  EnvGeometry_Release();
  EnvGeometry_DestroyVisibilityJob();
}

}  // namespace

void RenderSceneLighting_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, 0, "DeferredLighting_Init", &DeferredLighting_Init);
  Engine_AddStep(kEnginePhaseInitFirst, 10170, "EnvGeometry_CreateVisibilityJob", &EnvGeometry_CreateVisibilityJob);
  Engine_AddStep(kEnginePhaseInitSecond, 1030, "Lighting and environment steps", &LightingAndEnvironmentBindSteps);
  Engine_AddStep(kEnginePhaseShutdown, 0, "DeferredLighting_ClearLights", &DeferredLighting_ClearLists);
  Engine_AddStep(kEnginePhaseShutdown, 0, "DeferredLighting_Release", &DeferredLighting_Shutdown);
  Engine_AddStep(kEnginePhaseShutdown, 14060, "EnvGeometry_Release", &EnvGeometryShutdown);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "DeferredLighting_ClearLights", &DeferredLighting_ClearLists);
  Engine_AddStep(kEnginePhaseUnloadLevel, 10025, "EnvGeometry_Release", &EnvGeometry_Release);
  Engine_AddStep(kEnginePhaseShutdown, 14061, "WorldMesh_Release", &WorldMesh_Release);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Water_Release", &Water_Release);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "Water_ResetSurfaces", &Water_ResetSurfaces);
  EnvGeometry_Install();
  LevelProbes_Install();
  // The software rasteriser's programs of the world mesh and the sun.
  WorldMesh_RegisterPrograms();
  Water_RegisterPrograms();
  Stereo_RegisterPrograms();
  Instancing_RegisterPrograms();
  LightPrograms_Register();
  Obscurance_RegisterPrograms();
}

// ---- shadow maps, light passes and light-object links ------------------------------
// (the shadow resources' own steps are the cascades' above; the light passes
// start and stop with the deferred lighting)

// (the render world's release lets the cascade targets go)
void RenderSceneLightPasses_Install() {
  Engine_AddStep(kEnginePhaseUnloadLevel, 2030, "RenderList_Clear", &RenderList_Clear);
}
