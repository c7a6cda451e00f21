// The cameras library's start-up installation: its camera service and the
// view camera's defaults in the engine's first phase.
#include "game/cameras/game_cameras.h"

#include "app/engine.h"
#include "foundation/math/screen_vector.h"
#include "game/cameras/view/camera.h"
#include "game/cameras/view/camera_shake.h"
#include "game/cameras/view/entity_follow_camera.h"
#include "game/cameras/view/fly_camera.h"
#include "game/cameras/view/player_camera.h"
#include "game/cameras/view/view_driver.h"
#include "game/characters/actor/actor.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_player.h"

namespace {
GameCameraService g_cameraService;
}  // namespace

GameCameraService* Cameras_Service() { return &g_cameraService; }

void Cameras_Install() {
  CameraService_Install(&g_cameraService);
  ScreenServices_Install(Camera_ScreenServices());
  Engine_AddStep(kEnginePhaseInitFirst, 0, "Camera_InitDefaults", &Camera_Reset);
  Cutscenes_Install();
  // The fly camera's slot file, console names and inputs.
  Engine_AddStep(kEnginePhaseInitSecond, 0, "FlyCam_Init", &FlyCam_Init);
  // Camera shakes: reset with their commands at start-up, stopped at
  // shutdown and when a level unloads.
  Engine_AddStep(kEnginePhaseInitSecond, 0, "CameraShake_Init", &CameraShake_Reset);
  Engine_AddStep(kEnginePhaseShutdown, 0, "CameraShake_Destroy", &CameraShake_Destroy);
  Engine_AddStep(kEnginePhaseShutdown, 0, "CameraShake_StopAll", &::CameraShake_StopAll);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "CameraShake_StopAll", &::CameraShake_StopAll);
}

// ---- the current view camera. The distance scale is the level-of-detail
// scale, the half angle the vertical one.
bool GameCameraService::ActiveCamera(Vec3* position, float* halfFovAngle, float* distanceScale) {
  const Camera* c = Camera_Current();
  if (position) *position = c->position;
  if (halfFovAngle) *halfFovAngle = c->halfFovY;
  if (distanceScale) *distanceScale = c->lodScale;
  return true;
}

bool GameCameraService::VerticalFieldOfView(float* radians) {
  *radians = Camera_Current()->halfFovY * 2.0f;
  return true;
}

bool GameCameraService::CurrentCameraTransform(Vec3* position, Matrix3* orientation) {
  const Camera* c = Camera_Current();
  if (position) *position = c->position;
  if (orientation) *orientation = c->orientation;
  return true;
}

void GameCameraService::SetCameraPosition(const Vec3& position) { Camera_SetPosition(position, false); }

void GameCameraService::SetCameraOrientation(const Matrix3& orientation) {
  if (!Matrix3_Differs(orientation, Camera_Current()->orientation)) return;
  Camera_SetOrientation(orientation);
  Camera_SetChanged();
}

bool GameCameraService::Camera_SphereInFrustum(const Vec3& centre, float radius) {
  return ::Camera_SphereInFrustum(centre, radius);
}

bool GameCameraService::Camera_DoesVisibilityTests() {
  const Camera* c = Camera_Current();
  return c && c->active;
}
bool GameCameraService::Camera_IsBoxVisibleCached(uint32_t* nextCheckFrame, const Aabb& box) {
  return ::Camera_IsBoxVisibleCached(nextCheckFrame, box);
}
bool GameCameraService::Camera_IsBoxInFrustum(const Aabb& box) { return ::Camera_IsBoxInFrustum(box); }

// ---- the player camera of a player-controlled body, held by the body as
// an opaque pointer.
void* GameCameraService::PlayerCamera_Create(uint32_t bodyGuid) { return ::PlayerCamera_Create(bodyGuid); }

void GameCameraService::PlayerCamera_Destroy(void* camera) {
  ::PlayerCamera_Destroy(static_cast<PlayerCamera*>(camera));
}

void GameCameraService::PlayerCamera_SetPosition(void* camera, const Vec3& position) {
  if (!camera) return;
  PlayerCamera* c = static_cast<PlayerCamera*>(camera);
  c->position = position;
  c->previousPosition = position;
}

void GameCameraService::PlayerCamera_SetFallHeight(Actor* actor, float height) {
  if (actor && actor->playerCamera) static_cast<PlayerCamera*>(actor->playerCamera)->state17Height = height;
}

bool GameCameraService::PlayerCamera_Forward(Actor* actor, Vec3* forward) {
  if (!actor || !actor->playerCamera) return false;
  *forward = Matrix3_Column(static_cast<PlayerCamera*>(actor->playerCamera)->cameraRotation, 2);
  return true;
}

// ---- cutscenes: the five chunk handlers; loaded cutscenes are destroyed
// at shutdown. The playing ones are the update registry's members.
void Cutscenes_Install() {
  CutsceneLoader_Install();
  Cutscene_SetStatisticsHook(true);  // the game keeps cutscene statistics
  Engine_AddStep(kEnginePhaseShutdown, 7010, "Cutscene_ReleaseAll", &CutsceneRegistry_Clear);
  // A level unload stops playing cutscenes while the entities they hid still
  // exist (before the entity reset) and before the update registry forgets
  // its members.
  Engine_AddStep(kEnginePhaseUnloadLevel, 3010, "Cutscene_StopAll", &Cutscene_StopAll);
}

bool GameCameraService::Cutscene_Playing() { return Cutscene_AnyPlaying(); }
// ---- the stored yaw of a body's player camera: its camera angles' yaw.
bool GameCameraService::PlayerCamera_Yaw(Actor* actor, float* yaw) {
  if (!actor || !actor->playerCamera) return false;
  *yaw = static_cast<PlayerCamera*>(actor->playerCamera)->cameraEuler.y;
  return true;
}

bool GameCameraService::PlayerCamera_Directions(Actor* actor, Vec3* current, Vec3* rest) {
  if (!actor || !actor->playerCamera) return false;
  PlayerCamera* c = static_cast<PlayerCamera*>(actor->playerCamera);
  *current = c->lookDirection;
  *rest = c->resetLookDirection;
  // The look turn carries the body's look by the camera's turn since the
  // turn before (from the reset on): the rest direction then takes the
  // current one. Turned by the whole turn since the reset every frame, the
  // look ran round and round and the body spun after it.
  c->resetLookDirection = c->lookDirection;
  return true;
}

// ---- the body's player camera as the player controller reads and drives
// it: its mode and the transition into it, its look direction and zoom.
bool GameCameraService::PlayerCamera_View(Actor* body, PlayerCameraView* out) {
  return ::PlayerCamera_GetView(body ? static_cast<PlayerCamera*>(body->playerCamera) : nullptr, out);
}

void GameCameraService::PlayerCamera_SetAim(Actor* body, const Vec3& aim) {
  if (body && body->playerCamera) static_cast<PlayerCamera*>(body->playerCamera)->lookDirection = aim;
}

void GameCameraService::PlayerCamera_SetMode(Actor* body, int32_t mode, bool blend) {
  if (body && body->playerCamera) ::PlayerCamera_SetMode(static_cast<PlayerCamera*>(body->playerCamera), mode, blend);
}

void GameCameraService::PlayerCamera_SetZoom(Actor* body, float zoom, bool recomputeFov) {
  if (!body || !body->playerCamera) return;
  PlayerCamera* c = static_cast<PlayerCamera*>(body->playerCamera);
  c->zoom = zoom;
  if (recomputeFov) c->sightFov = PlayerCamera_GetZoomFov(c, (body->flags & kActorFlagBinoculars) != 0);
}

void GameCameraService::CameraShake_StartOn(uint32_t shakeKey, Actor* body) {
  if (body) ::CameraShake_Start(shakeKey, body->guid);
}

// ---- the fly camera.
bool GameCameraService::FreeCameraActive() { return ::FlyCam_IsActive(); }
void GameCameraService::FlyCam_SetActive(bool on) { ::FlyCam_SetActive(on); }
void GameCameraService::FlyCam_Update() { ::FlyCam_Update(); }

// ---- the entity-following camera, held by the player manager as an opaque
// pointer.
void* GameCameraService::EntityFollowCamera_Create(uint32_t entityId) { return ::EntityFollowCamera_Create(entityId); }

void GameCameraService::EntityFollowCamera_Destroy(void* camera) {
  ::EntityFollowCamera_Destroy(static_cast<EntityFollowCamera*>(camera));
}

void GameCameraService::EntityFollowCamera_WatchKiller(void* camera, uint32_t damageType, uint32_t killerId,
                                                       const Vec3& deathPosition) {
  if (!camera) return;
  FollowDeath death;
  death.damageType = damageType;
  death.killerId = killerId;
  death.position = deathPosition;
  ::EntityFollowCamera_WatchKiller(static_cast<EntityFollowCamera*>(camera), death);
}

void GameCameraService::EntityFollowCamera_Update(void* camera) {
  if (camera) static_cast<EntityFollowCamera*>(camera)->Update();
}

// ---- camera shakes.
void GameCameraService::CameraShake_StartAt(uint32_t shakeKey, const Vec3& point) {
  ::CameraShake_StartAtPoint(shakeKey, point);
}
int32_t GameCameraService::CameraShake_StartFor(uint32_t shakeKey, uint32_t sourceGuid) {
  return ::CameraShake_Start(shakeKey, sourceGuid);
}
void GameCameraService::CameraShake_Stop(int32_t handle) { ::CameraShake_Stop(handle); }
void GameCameraService::CameraShake_StopBySource(uint32_t sourceGuid) { ::CameraShake_StopBySource(sourceGuid); }
void GameCameraService::CameraShake_SetProfileSwitch(bool on) { ::CameraShake_SetProfileSwitch(on); }
void GameCameraService::CameraShake_StopAll() { ::CameraShake_StopAll(); }
void GameCameraService::CameraShake_PauseAll(bool paused) { ::CameraShake_PauseAll(paused); }
void GameCameraService::CameraShake_Step() {
  ::CameraShake_UpdateAll();
  ::CameraShake_ApplyToView();
}

// ---- the local player's view.
void GameCameraService::ViewDriver_Step(Actor* body) { ::ViewDriver_Step(body); }
