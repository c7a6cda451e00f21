// The camera service's bullet-camera answers, from the local player
// manager's director.
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_record.h"
#include "game/cameras/bulletcam/bullet_cam_xray.h"
#include "game/cameras/game_cameras.h"
#include "game/characters/actor/actor.h"
#include "game/weapons/combat_trace.h"
#include "resources/blueprint.h"

void GameCameraService::BulletCam_CreateDirector() { BulletCamDirector_CreateLocal(); }
void GameCameraService::BulletCam_DestroyDirector() { BulletCamDirector_DestroyLocal(); }

// The game frame's draw step places the bullet model after the entities'
// update; the player manager's step after the view the X-ray view.
void GameCameraService::BulletCam_DrawStep() {
  // Without a local director there is no bullet model to place and the step does nothing.
  if (BulletCamDirector* d = BulletCamDirector_Local()) BulletCamDirector_UpdateBulletModel(d);
}
void GameCameraService::BulletCam_UpdateXRayView() {
  if (BulletCamDirector* d = BulletCamDirector_Local()) BulletCamDirector_UpdateXRayView(d);
}


// The outputs are written only when this returns true; without a director the caller's variables
// keep their old values.
bool GameCameraService::BulletCam_ShotTimes(float* elapsed, float* remaining) {
  const BulletCamDirector* d = BulletCamDirector_Local();
  if (!d) return false;
  *elapsed = BulletCamDirector_GetElapsedTime(d);
  *remaining = BulletCamDirector_GetRemainingTime(d);
  return true;
}

bool GameCameraService::BulletCam_ShotRunning() {
  const BulletCamDirector* d = BulletCamDirector_Local();
  return d && BulletCamDirector_Busy(d);
}

// Succeeds whenever a director exists, even with no shot running; BulletCam_ShotRunning answers
// that question.
bool GameCameraService::BulletCam_ShotCounters(uint32_t* queued, uint32_t* done, uint32_t* tag) {
  const BulletCamDirector* d = BulletCamDirector_Local();
  if (!d) return false;
  *queued = d->shotCount;
  *done = d->currentShot;
  *tag = d->shotTag;
  return true;
}

void GameCameraService::BulletCam_EndShot(bool completed) {
  // The leading :: is needed: inside the class the plain name finds this member, which hides the
  // free function and takes no director.
  if (BulletCamDirector* d = BulletCamDirector_Local()) ::BulletCam_EndShot(d, completed);
}

float GameCameraService::BulletCam_TimeFactor() { return BulletCam_TimeScale(); }

void GameCameraService::BulletCam_StartFromMessage(const void* payload, uint32_t size, uint32_t sender) {
  // The null source means no camera settings are copied, so the replay keeps those the director
  // already has. Whether the message was accepted is not reported to the caller.
  if (BulletCamDirector* d = BulletCamDirector_Local()) BulletCamDirector_StartFromMessage(d, nullptr, payload, size, sender);
}

// Starts a shot on this machine. Unlike BulletCamDirector_StartFromRecord, which ends a running
// shot to make room, this refuses while one is running. The refusals come before the time scale or
// the director is touched.
bool GameCameraService::BulletCam_Start(uint32_t sourceBody, const BulletPathEvent* path, uint32_t count,
                                        uint32_t shooterId, uint32_t shotTag, uint32_t ruleKey, float score,
                                        bool shared) {
  BulletCamDirector* d = BulletCamDirector_Local();
  // A rule key of 0 means no rule set, so the lookup is skipped and the start refused.
  const AttribSet* ruleSet = ruleKey ? Blueprint_FindProperty(BulletCam_RulesBlueprint(), ruleKey) : nullptr;
  if (!d || !ruleSet || !path) return false;
  // A sequence already running keeps the director.
  if (BulletCamDirector_Busy(d)) return false;
  BulletCam_SetTimeScale(1.0f);
  // The director takes over the view from the shooter's own camera.
  if (const Actor* body = ActorRegistry_Find(sourceBody); body && body->playerCamera)
    PlayerCamera_CopySettings(d, *static_cast<const PlayerCamera*>(body->playerCamera));
  // Set after the settings copy, so the shot begins without an effect whatever the shooter's
  // camera brought over.
  d->fxPreset = 0;
  d->fxWeight = d->fxFadeOut = d->fxFadeIn = 0.0f;
  // The null record marks a shot with no sender's choice to follow; a replay passes the received
  // record here.
  BulletCamDirector_StartShot(d, path, count, shooterId, shotTag, ruleSet, score, shared, nullptr);
  // Whether a shot really began is read from the director's state, and only a shot that did is
  // traced.
  if (!BulletCamDirector_Busy(d)) return false;
  CombatTrace_BulletCamShot(shooterId, ruleKey, count);
  return true;
}
