#include "game/cameras/view/view_driver.h"

#include "foundation/math/matrix3.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/view/camera.h"
#include "game/cameras/view/fly_camera.h"
#include "game/cameras/view/player_camera.h"
#include "game/characters/actor/actor.h"

void ViewDriver_Step(Actor* body) {
  Camera_Select(0);
  Camera_SetFarClip(2000.0f);
  Camera_SetNearClip(0.1f);
  if (FlyCam_IsActive()) {
    FlyCam_Update();
    return;
  }
  // A queued bullet-camera sequence drives the view while it plays; the
  // body's camera takes over in the frame it ends.
  BulletCamDirector* director = BulletCamDirector_Local();
  if (director && BulletCamDirector_Busy(director)) director->Update();
  PlayerCamera* camera = director && BulletCamDirector_Busy(director) ? director : nullptr;
  if (!camera) {
    camera = body ? static_cast<PlayerCamera*>(body->playerCamera) : nullptr;
    if (!camera) return;
    PlayerCamera_Update(camera);
  }
  ViewDriver_CopyCamera(camera);
}

void ViewDriver_CopyCamera(PlayerCamera* camera) {
  Camera_SetPosition(camera->position, false);
  if (Matrix3_Differs(camera->rotation, Camera_Current()->orientation)) {
    Camera_SetOrientation(camera->rotation);
    Camera_SetChanged();
  }
  if (camera->fov > 0.0f) Camera_SetFovY(camera->fov, 1.0f);
  // Through the scope the near plane moves out with the zoom, past the
  // shooter's own head around the eyes.
  float nearDistance = 0.1f;
  if (camera->GetNearDistance(&nearDistance)) Camera_SetNearClip(nearDistance);
}
