// Photo mode's place in the program: the probe shape at the second engine
// initialisation, its console names, its per-frame update and the effect
// service's photo-mode answers. Until the HUD registers the console names
// and the spawn manager's camera step runs the update, both happen here.
#include "app/engine.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/text/name_hash.h"
#include "render/effects/photomode/photo_capture.h"
#include "render/effects/photomode/photo_mode.h"
#include "render/effects/photomode/photo_mode_look.h"
#include "render/effects/render_effect_service.h"
#include "render/scene/atmosphere/hdr.h"

namespace {
// After the camera shake's stages: the photo camera is the view's last word.
constexpr uint32_t kInstCameraShakeStage = 0xA9D354A9u;

bool InstPhotoModeActiveQuery() { return PhotoMode_IsActive(); }

void InstPhotoModeUpdateStage() { PhotoMode_Update(); }

void InstPhotoModeBindStage() {
  StageList* update = Engine_StageList(kStageListUpdate);
  const uint32_t key = NameHash_Compute("PhotoMode_Update");
  if (!StageList_InsertAfter(update, kInstCameraShakeStage, key, FunctionFunctor(&InstPhotoModeUpdateStage)))
    StageList_Append(update, key, FunctionFunctor(&InstPhotoModeUpdateStage));
}

// A level that goes takes the probe's body with it: photo mode ends first.
void InstPhotoModeLeaveLevel() {
  if (PhotoMode_IsActive()) PhotoMode_Exit();
}

void InstPhotoModeShutdown() {
  PhotoMode_Destroy();
  PhotoMode_UnregisterConsole();
}
}  // namespace

void RenderEffectService::ClearCaptureRequest() {
  // A request made outside photo mode is dropped; one made in photo mode is
  // the frame end's to take.
  if (!::PhotoMode_IsActive()) PhotoMode_State().capturing = false;
}
void RenderEffectService::PhotoMode_Enter() {
  if (!::PhotoMode_IsActive()) ::PhotoMode_Enter();
}
void RenderEffectService::PhotoMode_Exit() {
  if (::PhotoMode_IsActive()) ::PhotoMode_Exit();
}
bool RenderEffectService::PhotoMode_IsActive() { return ::PhotoMode_IsActive(); }
void RenderEffectService::PhotoMode_Update() { ::PhotoMode_Update(); }
float RenderEffectService::PhotoMode_TimeFactor() { return ::PhotoMode_TimeFactor(); }
bool RenderEffectService::PhotoMode_HidesPlayer() { return PhotoMode_Look().hideBrom != 0; }
bool RenderEffectService::PhotoMode_HidesEnemies() { return PhotoMode_Look().hideEnemies != 0; }
bool RenderEffectService::PhotoMode_FreeCamera() { return ::PhotoMode_FreeCamera(); }
void RenderEffectService::PhotoCapture_SaveIfRequested() { ::PhotoCapture_SaveIfRequested(); }

void RenderEffectsPhotoMode_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 0, "PhotoMode_Init", &PhotoMode_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "PhotoMode_Destroy", &InstPhotoModeShutdown);
  Engine_AddStep(kEnginePhaseInitSecond, 4090, "Photo mode stage", &InstPhotoModeBindStage);
  Engine_AddStep(kEnginePhaseUnloadLevel, 500, "Photo mode leaves the level", &InstPhotoModeLeaveLevel);
  PhotoMode_RegisterConsole();
  Hdr_SetRealTimeQuery(&InstPhotoModeActiveQuery);
}
