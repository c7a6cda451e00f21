// Puts the cameras in place for the program: the camera service that
// animation, characters, the renderer and effects read the view through, and
// the view camera's start-up defaults.
//
//   Cameras_Install();    // the program's main, after Weapons_Install
#pragma once

#include "animation/services/camera_service.h"

// The cameras library's answers to the camera service.
class GameCameraService : public CameraService {
 public:
  // ---- the current view camera.
  bool ActiveCamera(Vec3* position, float* halfFovAngle, float* distanceScale) override;
  bool VerticalFieldOfView(float* radians) override;
  bool CurrentCameraTransform(Vec3* position, Matrix3* orientation) override;
  void SetCameraPosition(const Vec3& position) override;
  void SetCameraOrientation(const Matrix3& orientation) override;
  bool Camera_SphereInFrustum(const Vec3& centre, float radius) override;
  // ---- the player camera of a player-controlled body.
  void* PlayerCamera_Create(uint32_t bodyGuid) override;
  void PlayerCamera_Destroy(void* camera) override;
  void PlayerCamera_SetPosition(void* camera, const Vec3& position) override;
  void PlayerCamera_SetFallHeight(Actor* actor, float height) override;
  bool PlayerCamera_Forward(Actor* actor, Vec3* forward) override;

  // ---- cutscenes (cutscene/): a loaded cutscene plays, as the update
  // registry's members say.
  bool Cutscene_Playing() override;
  // ---- the stored yaw of a body's player camera.
  bool PlayerCamera_Yaw(Actor* actor, float* yaw) override;
  bool PlayerCamera_Directions(Actor* actor, Vec3* current, Vec3* rest) override;
  // The body's player camera as the player controller reads and drives it.
  bool PlayerCamera_View(Actor* body, PlayerCameraView* out) override;
  void PlayerCamera_SetAim(Actor* body, const Vec3& aim) override;
  void PlayerCamera_SetMode(Actor* body, int32_t mode, bool blend) override;
  void PlayerCamera_SetZoom(Actor* body, float zoom, bool recomputeFov) override;
  void CameraShake_StartOn(uint32_t shakeKey, Actor* body) override;
  // ---- the fly camera: on while the player manager switches it on, one
  // frame of it.
  bool FreeCameraActive() override;
  void FlyCam_SetActive(bool on) override;
  void FlyCam_Update() override;
  // ---- the entity-following camera.
  void* EntityFollowCamera_Create(uint32_t entityId) override;
  void EntityFollowCamera_Destroy(void* camera) override;
  void EntityFollowCamera_WatchKiller(void* camera, uint32_t damageType, uint32_t killerId,
                                      const Vec3& deathPosition) override;
  void EntityFollowCamera_Update(void* camera) override;
  // ---- camera shakes: started at a point or for a source entity, stopped,
  // paused, and one step (advance, then the view and the pad).
  void CameraShake_StartAt(uint32_t shakeKey, const Vec3& point) override;
  int32_t CameraShake_StartFor(uint32_t shakeKey, uint32_t sourceGuid) override;
  void CameraShake_Stop(int32_t handle) override;
  void CameraShake_StopBySource(uint32_t sourceGuid) override;
  void CameraShake_SetProfileSwitch(bool on) override;
  void CameraShake_StopAll() override;
  void CameraShake_PauseAll(bool paused) override;
  void CameraShake_Step() override;
  // ---- the local player's view each frame.
  void ViewDriver_Step(Actor* body) override;
  // ---- the bullet camera (bulletcam/): the local player manager's
  // director, its shots, times and time scale, and the end of its sequence.
  void BulletCam_CreateDirector() override;
  void BulletCam_DrawStep() override;
  void BulletCam_UpdateXRayView() override;
  void BulletCam_DestroyDirector() override;
  bool BulletCam_ShotTimes(float* elapsed, float* remaining) override;
  bool BulletCam_ShotCounters(uint32_t* queued, uint32_t* done, uint32_t* tag) override;
  void BulletCam_StartFromMessage(const void* payload, uint32_t size, uint32_t sender) override;
  bool BulletCam_Start(uint32_t sourceBody, const BulletPathEvent* path, uint32_t count, uint32_t shooterId,
                       uint32_t shotTag, uint32_t ruleKey, float score, bool shared) override;
  bool BulletCam_ShotRunning() override;
  void BulletCam_EndShot(bool completed) override;
  float BulletCam_TimeFactor() override;
  // ---- box tests of the current camera for the ragdoll slot table: an
  // active camera tests, the cached visibility and the frustum test.
  bool Camera_DoesVisibilityTests() override;
  bool Camera_IsBoxVisibleCached(uint32_t* nextCheckFrame, const Aabb& box) override;
  bool Camera_IsBoxInFrustum(const Aabb& box) override;
};

void Cameras_Install();
// The installed service (the program's one; tests may install their own).
GameCameraService* Cameras_Service();

// ---- cutscenes: the chunk handlers of "CUTS", "CTAC", "CTTR", "CTAT" and
// "CTEV" (called by Cameras_Install).
void Cutscenes_Install();
