// The post effects' answers to the earlier subsystems' effect calls: the one
// effect answers the program installs (RenderEffects_Install). Each module
// defines the operations it answers in its own folder.
#pragma once

#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"

// Routes virtual effect calls from the rest of the program to the post-effect modules.
// RenderEffects_Install passes the single static instance to RenderEffectsAnswers_Install before
// any module adds its engine steps, so later calls on the interface land here. The class declares
// no data of its own: what an answer reads or changes lives in the module behind it. Every
// operation is an override, so a changed signature has to change in RenderEffectsAnswers too.
// Where a free function has the member's name, the body must call it with a leading ::, because
// the member hides it and a plain call would recurse.
class RenderEffectService : public RenderEffectsAnswers {
 public:
  // Answers true without doing any work, so a caller can tell from it that real effect answers are
  // in place.
  bool Present() override { return true; }
  // ---- full-screen effect presets and mixes (fullscreen/fsfx_service.cpp)
  bool ReadFsfxPreset(ChunkReader* r, uint32_t version) override;
  // A preset crosses this interface as void*, so callers hold it without knowing its type and
  // cannot delete it themselves; it has to go back through FsfxPreset_Destroy.
  void* FsfxPreset_Load(ChunkReader* r, uint32_t version) override;
  bool FsfxPreset_HasParameters(void* preset) override;
  void FsfxPreset_Blend(void* a, void* b, float t, void* into) override;
  void FsfxPreset_Destroy(void* preset) override;
  void Fsfx_SetOverride(void* preset, float weight) override;
  void* Fsfx_Override() override;
  bool FSFXPresetMix_Exists() override;
  void FSFXPresetMix_Remove(uint32_t presetId) override;
  void FSFXPresetMix_Activate(uint32_t presetId, float weight, float fadeSeconds) override;
  bool FSFXPresetMix_Create(int32_t key) override;
  void FSFXPresetMix_Destroy(int32_t key) override;
  void FSFXPresetMix_ClearAllEntries() override;
  void KillCamMarker_Set(uint32_t presetKey) override;
  GpuTexture* FSFX_CopySceneToPingPong() override;
  void FSFXPresetMix_AdvanceAll() override;
  void FSFX_RenderCutscenePreset() override;
  void FSFX_RenderMixes() override;
  void FSFX_RecreateTargets() override;
  bool MotionBlur_LastFrame(uint32_t* frame) override;
  // ---- decals (decals/decal_service.cpp)
  bool Decal_FindSet(uint32_t key, DecalSetInfo* out) override;
  // This takes a request, while the free Decal_Place takes a placement that is already worked out;
  // inside members the plain name means this one.
  bool Decal_Place(const DecalRequest& request) override;
  void Decals_InitGpu() override;
  void DecalNodes_Init() override;
  void DecalRenderer_Create() override;
  void DecalRenderer_Draw() override;
  void DecalDefs_Release() override;
  void Decals_Release() override;
  void StaticDecals_DeleteAll() override;
  // ---- photo mode and its capture (photomode/photomode_install.cpp)
  void ClearCaptureRequest() override;
  // Does nothing while photo mode is already active, so a repeated call does not start it a second
  // time.
  void PhotoMode_Enter() override;
  // Does nothing unless photo mode is active. The unload-level step makes the same test, so
  // whichever of the two comes second has no effect.
  void PhotoMode_Exit() override;
  bool PhotoMode_IsActive() override;
  // Runs the same update as the stage bound after the camera shake, so a call through here comes
  // on top of the stage's own run.
  void PhotoMode_Update() override;
  float PhotoMode_TimeFactor() override;
  // Reads the look setting alone and does not ask whether photo mode is active; a caller that
  // cares must ask PhotoMode_IsActive as well.
  bool PhotoMode_HidesPlayer() override;
  bool PhotoMode_HidesEnemies() override;
  bool PhotoMode_FreeCamera() override;
  // Has to run after ClearCaptureRequest has had its say: that call drops a request made outside
  // photo mode and leaves one made inside it standing.
  void PhotoCapture_SaveIfRequested() override;
  // The photo-mode group ends above this line; photomode_install.cpp defines none of the model
  // decal operations from here to ModelDecals_DetachModel.
  bool Decal_PlaceOnModel(const DecalRequest& request, ObjectModel* model) override;
  void ModelDecalWorker_Init() override;
  void ModelDecalWorker_Drain() override;
  void ModelDecals_DeleteReady() override;
  void ModelDecalWorker_Release() override;
  void ModelDecals_Update() override;
  void ModelDecals_BindDrawState() override;
  void ModelDecals_DrawModel(ModelInstance* model) override;
  void ModelDecals_DetachModel(ModelInstance* model) override;
  // ---- teleports with their screen fade (render_effects_install.cpp)
  void PlayerTeleport_HandleMessage(const NetMessage* message) override;
  bool PlayerTeleport_MoveObject(uint32_t objectId, uint32_t destinationGuid) override;
  void TeleportFade_SetSlotEntity(uint32_t slot, uint32_t entity) override;
  // ---- particle effects' limit groups (render_effects_install.cpp)
  void Templates_Init() override;
  // Resets the effects first and releases their limit groups second, so no group goes while the
  // effects have yet to be reset. FxGroups_Release below does only the second half.
  void ResetEffects() override;
  void FxGroups_Release() override;
  void Fx_ClearAssets() override;
  // ---- effect instances, their rings, worker and layers
  // (particles/particle_effects_service.cpp)
  uint32_t Spawn(const Vec3& position, const Matrix3& orientation, uint32_t templateId, uint32_t kind,
                 uint32_t owner) override;
  uint32_t SpawnPlaced(const Vec3& position, const Matrix3& orientation, uint32_t templateId, const FxTarget* target,
                       uint32_t kind, uint32_t owner, FxSpawnListener* listener) override;
  void QueueSetActive(uint32_t effectId, bool active) override;
  bool CanStartEffect() override;
  uint32_t StartAttached(uint32_t templateId, uint32_t kind, uint32_t startFlags) override;
  bool FindEffect(uint32_t effectId) override;
  void SetEffectTransform(uint32_t effectId, const Vec3& position, const Matrix3& rotation, uint32_t flags) override;
  void QueueSetHidden(uint32_t effectId, bool hidden) override;
  void QueueStop(uint32_t effectId) override;
  // Takes the id by address, unlike QueueStop, so the callee is able to change the caller's copy.
  void QueueRemove(uint32_t* effectId) override;
  void WaitForWorker() override;
  void SetEnabled(bool enabled) override;
  bool RegistryHasEntry(uint32_t category, uint32_t key) override;
  void EffectLayerOverride_Destroy() override;
  void SetEffectPath(uint32_t effectId, const Spline* path) override;
  void PrecompileParticleShader(uint64_t key, const uint8_t* data, uint32_t size) override;
  void SetRibbonPoints(uint32_t effectId, const Vec3* points, uint32_t count, float fade) override;
  void SetEffectPosition(uint32_t effectId, const Vec3& position) override;
  bool EffectEnding(uint32_t effectId) override;
  bool QueueCommand(uint32_t effectId, uint32_t command) override;
  EffectInstance* FindInstance(uint32_t effectId) override;
  int32_t EffectState(uint32_t effectId) override;
  bool EnvironmentMix_Activate(uint32_t presetId, float weight) override;
  void Fx_Init() override;
  void Fx_Release() override;
  void Fx_ResetAll() override;
  void Fx_DrawLayer(int32_t layer) override;
  // ---- glows (render_effects_install.cpp; coronas and light shafts in
  // glow/glow_install.cpp)
  void HdrBloom_Render(const HdrBloomSettings& bloom, const HdrRadialSettings& radial) override;
  void Corona_Init() override;
  void Corona_Release() override;
  void Corona_BeginFrame() override;
  void Corona_Queue(VisRecord* entry, uint32_t viewMask) override;
  void Corona_FlushBatch(uint32_t batch) override;
  void LightShaft_BeginFrame() override;
  void LightShaft_Draw(LightShaftObject* entry) override;
  void LightShaft_EndFrame() override;
  void LensFlare_Submit(const AnamorphicFlare* flare, const Vec3& position) override;
  void LensFlare_Init() override;
  void LensFlare_Release() override;
  void LensFlare_RenderAll() override;
};
// Gives the address of a static object, so it is never null and must not be deleted. A non-null
// result does not mean the answers are installed; RenderEffects_Installed tells that.
RenderEffectService* RenderEffectService_Get();
