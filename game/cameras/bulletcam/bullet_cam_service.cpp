// The camera service's bullet-camera answers, from the local player
// manager's director.
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_record.h"
#include "game/cameras/game_cameras.h"

void GameCameraService::BulletCam_CreateDirector() { BulletCamDirector_CreateLocal(); }
void GameCameraService::BulletCam_DestroyDirector() { BulletCamDirector_DestroyLocal(); }

bool GameCameraService::BulletCam_ShotsQueued() {
  const BulletCamDirector* d = BulletCamDirector_Local();
  return d && BulletCamDirector_Busy(d);
}

bool GameCameraService::BulletCam_ShotTimes(float* elapsed, float* remaining) {
  const BulletCamDirector* d = BulletCamDirector_Local();
  if (!d) return false;
  *elapsed = BulletCamDirector_GetElapsedTime(d);
  *remaining = BulletCamDirector_GetRemainingTime(d);
  return true;
}

bool GameCameraService::BulletCam_ShotRunning() { return BulletCam_ShotsQueued(); }

void GameCameraService::BulletCam_EndShot(bool completed) {
  if (BulletCamDirector* d = BulletCamDirector_Local()) ::BulletCam_EndShot(d, completed);
}

float GameCameraService::BulletCam_TimeFactor() { return BulletCam_TimeScale(); }

void GameCameraService::BulletCam_StartFromMessage(const void* payload, uint32_t size, uint32_t sender) {
  if (BulletCamDirector* d = BulletCamDirector_Local()) BulletCamDirector_StartFromMessage(d, nullptr, payload, size, sender);
}
