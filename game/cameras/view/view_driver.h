// What drives the view each frame for the local player: camera record 0 made
// current with far 2000 and near 0.1, then the fly camera while it is on,
// else the bullet-camera director while a sequence plays, else the body's
// player camera: updated, and its position, orientation (when it differs)
// and vertical field of view copied into the view camera.
//
//   ViewDriver_Step(body);   // once a frame, after the body's update
#pragma once

struct Actor;
class PlayerCamera;

void ViewDriver_Step(Actor* body);
// The view camera takes a camera's position, orientation (when it
// differs), vertical field of view and near distance (when it keeps one).
void ViewDriver_CopyCamera(PlayerCamera* camera);
