// Photo mode: the game stops (single-player), a free camera with collision
// flies within a radius of the player, time advances in single frames, look
// settings shape the picture and a capture saves it as a bitmap. One global
// state machine; the menus drive it through the "Wendrak.PhotoMode."
// console commands and variables, the player's key through PhotoMode_Enter
// and PhotoMode_Exit.
//
//   PhotoMode_Init();               // the second engine initialisation
//   PhotoMode_RegisterConsole();
//   ... every frame: PhotoMode_Update();
//   Time_SetScale(scale * PhotoMode_TimeFactor());
//
// Everything photo mode asks of the game, the camera, physics, input and
// the menus goes through PhotoModeHost (photo_mode_host.h); tests install
// their own. Main thread only.
#pragma once
#include <cstdint>

#include "app/input/menu_contexts.h"  // kPhotoModeActionCount
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class BoxVolume;

constexpr uint32_t kPhotoModeMaxSteps = 200;
constexpr float kPhotoModeStepShare = 0.005f;  // timeAdvanced per frame step
constexpr float kPhotoModeAngleLimit = 1.4835298f;  // 85 degrees
constexpr float kPhotoModeFovMin = 0.5235988f;      // 30 degrees
constexpr float kPhotoModeFovMax = 1.7453293f;      // 100 degrees
constexpr float kPhotoModeDefaultFov = 1.45046f;   // the game camera's after a locked visit
constexpr uint32_t kPhotoModeLockedLevel = 0x047DF14Fu;
constexpr uint32_t kPhotoModeInputContextKey = 0x87242B7Bu;

// The actions of the photo-mode input context by index.
enum PhotoModeAction : uint32_t {
  kPhotoActMoveForward = 0,
  kPhotoActMoveSide = 1,
  kPhotoActCrane = 2,
  kPhotoActRoll = 3,
  kPhotoActPitch = 4,
  kPhotoActYaw = 5,
  kPhotoActResetRoll = 11,
  kPhotoActZoom = 13,
  kPhotoActCapture = 14,
  kPhotoActNextRow = 15,
  kPhotoActPreviousRow = 16,
  kPhotoActHideGui = 17,
  kPhotoActResetAll = 18,
  kPhotoActSave = 19,
  kPhotoActLeave = 20,
  kPhotoActAdvanceTime = 21,
  kPhotoActPause = 22,
};

struct PhysicsHandle;

struct PhotoModeState {
  bool active = false;
  bool capturing = false;
  bool hideGui = false;
  bool inCutscene = false;
  bool inBulletCam = false;
  float timeAdvanced = 0.0f;
  bool displayTimeAdvanced = false;
  bool timeAdvancedLimitReached = false;
  bool camMovementAllowed = true;
  bool camRotationAllowed = true;
  bool camFovAllowed = true;
  int32_t restrictCameraIndex = 4;
  float fov = 1.45f;
  Vec3 angles{0, 0, 0};  // pitch, yaw, roll
  float savedFov = 1.45f;
  Vec3 savedPosition{0, 0, 0};
  Vec3 move{0, 0, 0};
  Vec3 crane{0, 0, 0};
  float craneCommand = 0.0f;  // the crane commands' rate for the next update
  bool probe = false;         // the host holds a probe body
  float stepCount = 0.0f;
  float enterTime = 0.0f, exitTime = 0.0f;
  float bulletCamStart = 0.0f;
  bool resyncCamera = false;
  bool repositionCamera = false;
  bool enteredThisFrame = false;
  float aliveTime = 0.0f;
  float timeFactor = 1.0f;
  bool cursorHidden = false;
  bool inputContextPushed = false;
  bool pitchInverted = false;  // the player's inverted look, taken while a pitch rate is given
  float fovRangeMin = kPhotoModeFovMin, fovRangeMax = kPhotoModeFovMax;
  float actions[kPhotoModeActionCount] = {};  // this frame's photo-mode input
};

PhotoModeState& PhotoMode_State();
// Back to the start values (tests, and the engine's shutdown).
void PhotoMode_ResetState();
// The probe's shape: a cube of +-0.175 made at the second engine
// initialisation; PhotoMode_Destroy lets it go.
void PhotoMode_Init();
void PhotoMode_Destroy();
BoxVolume* PhotoMode_ProbeShape();

// Registers the commands and state variables, then the look variables;
// PhotoMode_UnregisterConsole removes them all (tests, shutdown).
void PhotoMode_RegisterConsole();
void PhotoMode_UnregisterConsole();

void PhotoMode_Enter();
void PhotoMode_Exit();
void PhotoMode_Update();
void PhotoMode_AdvanceTime();
// The range of "Wendrak.PhotoMode.FOV": min(savedFov, 30 deg) ..
// max(savedFov, 100 deg), the variable registered again with it.
void PhotoMode_UpdateFovRange();

inline bool PhotoMode_IsActive() { return PhotoMode_State().active; }
// The factor the game's time scale multiplies in (0 freezes game time).
inline float PhotoMode_TimeFactor() { return PhotoMode_State().timeFactor; }
// Photo mode is on and driven without the mouse cursor.
inline bool PhotoMode_FreeCamera() { return PhotoMode_State().active && PhotoMode_State().cursorHidden; }

// Radius limit of a restrictCameraIndex row: the squared radius, 0 for row 0
// (no limit) and for rows outside 0..6.
float PhotoMode_SquaredRadius(int32_t index);
