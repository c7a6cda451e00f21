// The player manager's cameras in a match: whether a shot starts the
// bullet camera and its ramp, limit, frequency and start, kill cameras,
// free look and the death camera; the multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerBulletCam {
 public:
  virtual ~GameMultiplayerBulletCam() = default;
  // ---- the bullet camera: whether the player manager (its index) lets a
  // shot of the score at the target start (the flag: ignore its score
  // threshold; the director asks each frame with score 0 and the flag set
  // whether a running one goes on). Null: always.
  virtual bool PlayerManager_ShouldStartBulletCam(uint32_t /*manager*/, float /*score*/, uint32_t /*targetId*/,
                                                  bool /*flag*/) {
    return true;
  }
  virtual float PlayerManager_BulletCamRamp() { return 1.0f; }
  virtual bool PlayerManager_BulletCamBelowLimit() { return true; }
  virtual bool PlayerManager_StartBulletCam(uint32_t manager, uint32_t sourceBody, const BulletPathEvent* path,
                                            uint32_t count, uint32_t shooterId, uint32_t shotTag, uint32_t ruleKey,
                                            float score, bool shared);
  // ---- the bullet camera's start: the player manager's frequency value
  // that widens the score windows, and its note of a started shot.
  virtual float PlayerManager_BulletCamFrequency() { return 0.0f; }
  virtual void PlayerManager_OnBulletCamStart(uint32_t /*manager*/, float /*score*/) {}
  virtual bool Rules_KillCamerasDisabled() { return false; }
  virtual bool PlayerManager_AllowFreeLook(uint32_t /*entityId*/) { return true; }
  virtual void DeathCamera_Start(uint32_t /*victimId*/, uint32_t /*killerId*/) {}
};

GameMultiplayerBulletCam* GameMultiplayerBulletCam_Get();
void GameMultiplayerBulletCam_Install(GameMultiplayerBulletCam* service);
