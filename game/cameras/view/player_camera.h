// The player camera: the third-person and aiming camera that follows one
// character. It keeps a look direction, blends offsets chosen by what the
// character does, keeps out of walls and publishes a position, a rotation
// and a vertical field of view; the player-camera manager copies these into
// the view camera. Derived cameras (bullet camera, entity-following camera)
// replace its update and near distance.
//
//   PlayerCamera* cam = PlayerCamera_Create(bodyGuid);   // settings read
//   PlayerCamera_EaseAngles(cam, pitch, yaw, 0.4f);
//   float near = 0.1f;
//   cam->GetNearDistance(&near);
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;
struct Curve;
struct PlayerCameraView;

// The tuning of a player camera, in the order the blueprint is read.
// Offsets are in the character's frame: x right, y down, z forward.
struct PlayerCameraSettings {
  float blendRate;
  float pullInRate;
  float pushOutRate;
  Vec3 lookStance0;
  Vec3 lookStance0Moving;
  Vec3 lookCloseAim;
  Vec3 lookStanding;
  Vec3 lookStance1;
  Vec3 lookStance3;
  Vec3 lookMounted;
  Vec3 pivotStance0;
  Vec3 pivotStanding;
  Vec3 pivotStance1;
  Vec3 pivotSpareA;
  Vec3 pivotSpareB;
  Vec3 pivotMounted;
  Vec3 pivotCloseAim;
  Vec3 pivotSpareC;
  Vec3 shoulderPivotStance1;
  Vec3 pivotStance3;
  Vec3 mode3PivotStance2;
  Vec3 mode3PivotOther;
  Vec3 mode3PivotStance1;
  Vec3 cameraStance0;
  Vec3 cameraStance0Moving;
  Vec3 cameraStanding;
  Vec3 cameraStance1;
  Vec3 cameraSpareA;
  Vec3 cameraSpareB;
  Vec3 cameraMounted;
  Vec3 aimA;
  Vec3 aimB;
  Vec3 shoulderStance0Moving;
  Vec3 shoulderStanding;
  Vec3 shoulderStance1;
  Vec3 eyeStance0;
  Vec3 eyeStanding;
  Vec3 eyeStance1;
  Vec3 cameraStance3;
  Vec3 lowAim;
  Vec3 mode3CameraStance2;
  Vec3 mode3CameraOther;
  Vec3 mode3CameraStance1;
  float thirdPersonFov;
  Vec3 coverSideA;
  Vec3 coverSideB;
  float sprintSwayX;
  float sprintSwayY;
  float sprintPullBack;
  float sprintWidening;
  Vec3 sprintCamera;
  float sprintDelay;
  float sprintRamp;
  float zoomEaseRate;
  float transitionGeneral;
  float transitionSightStill;
  float transitionSightMoving;
  float facingRate;
};

// The modes: 0 and 3 third person (4 counts as 0), 1 sight, 2 shoulder aim.
constexpr int32_t kPlayerCameraSight = 1;
constexpr int32_t kPlayerCameraShoulder = 2;

class PlayerCamera {
 public:
  virtual ~PlayerCamera() = default;
  // One frame of the camera (derived cameras replace it).
  virtual void Update();
  // The near distance the view takes from this camera; false: keep 0.1.
  virtual bool GetNearDistance(float* outNear);

  uint32_t trackedGuid = 0;
  uint8_t resetView = 1;
  uint8_t transitionRunning = 0;
  uint8_t transitionFirstFrame = 0;
  uint8_t shoulderSwapped = 0;
  uint8_t coverSideA = 0;
  uint8_t coverSideB = 0;
  uint8_t lastMoveState14 = 0;
  int32_t mode = 0;
  int32_t previousMode = 0;
  PlayerCameraSettings settings{};
  // Fields of view: output in radians, the sight's in degrees.
  float fov = 0.0f;
  float sightFovZoom0 = 75.0f;
  float sightFovFull = 75.0f;
  float shoulderFov = 75.0f;
  float sightFov = 60.0f;
  float zoom = 1.0f;
  float widening = 0.0f;
  const Curve* scopeCurve = nullptr;
  const Curve* binocularCurve = nullptr;
  float transitionElapsed = 0.0f;
  float transitionProgress = 0.0f;
  float transitionDuration = 0.0f;
  Vec3 snapshot{0, 0, 0};
  float distance = 0.0f;
  float pitchFactor = 0.2f;
  Vec3 lookDirection{0, 0, 1};
  Vec3 resetLookDirection{0, 0, 1};
  Vec3 lookEuler{0, 0, 0};
  Vec3 cameraEuler{0, 0, 0};
  Matrix3 cameraRotation = Matrix3_Identity();
  Vec3 secondDirection{0, 0, 1};
  Vec3 secondEuler{0, 0, 0};
  Vec3 pivotOffset{0, 0, 0};
  Vec3 cameraOffset{0, 0, 0};
  Vec3 lookOffset{0, 0, 0};
  Vec3 sway{0, 0, 0};
  // The height of the state-17 offsets (the body's fall and landing).
  float state17Height = -2.0f;
  Vec3 coverPoint{0, 0, 0};
  Matrix3 coverRotation = Matrix3_Identity();
  Vec3 savedPosition{0, 0, 0};
  Vec3 position{0, 0, 0};
  Vec3 previousPosition{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  float sprintDelayTimer = 0.0f;
  float sprintRampTimer = 0.0f;
  float sprintMaxSpeed = 9.0f;
  float sprintMinSpeed = 5.0f;
  // ---- the per-frame update's state (player_camera_update.cpp): the two
  // options derived cameras set (look angles follow the character's aim;
  // the camera eases toward the look angles), the saved-position use of
  // this and the last frame, last frame's camera position in the camera's
  // axes and field of view, and the field of view a transition starts from.
  uint8_t followFacing = 0;
  uint8_t easeToLook = 0;
  uint8_t savedUsedNow = 0;
  uint8_t savedUsedLast = 0;
  Vec3 lastRelative{0, 0, 0};
  float lastFov = 0.0f;
  float transitionStartFov = 0.0f;
};

// The built-in settings (what stays without a blueprint).
void PlayerCameraSettings_BuiltIn(PlayerCameraSettings* out);
// Reads the "Camera" blueprint of class "Player" ("Camera_AMP" in
// adversarial games); false (built-ins kept) without it.
bool PlayerCameraSettings_Read(PlayerCameraSettings* out, bool adversarial);

void PlayerCamera_Construct(PlayerCamera* camera, uint32_t entityId);
PlayerCamera* PlayerCamera_Create(uint32_t entityId);
void PlayerCamera_Destroy(PlayerCamera* camera);
// A full copy, and the copy of what lets a derived camera take over the
// view without a jump (not the mode-3 and eye offsets, the state-17 height,
// the sprint settings and state, the transition and the zoom ease rate).
void PlayerCamera_CopyConstruct(PlayerCamera* camera, const PlayerCamera& source);
void PlayerCamera_CopySettings(PlayerCamera* camera, const PlayerCamera& source);
void PlayerCamera_SetLookDirection(PlayerCamera* camera, const Vec3& direction);
// Pitch by Math_LerpClamped, yaw the short way round; rebuilds the rotation.
void PlayerCamera_EaseAngles(PlayerCamera* camera, float pitch, float yaw, float t);
// The sight field of view (degrees) of the zoom level, through the zoom
// curve of the scope or, with binoculars, of the binoculars.
float PlayerCamera_GetZoomFov(const PlayerCamera* camera, bool binoculars);
// One step of a running transition: progress = elapsed / duration, a span
// of (nearly) zero completing at once. True once it has ended.
bool PlayerCamera_StepTransition(PlayerCamera* camera, float dt);
// Places the camera on the line from the aim point: eased out toward the
// desired distance when free, pulled in to the free distance when blocked.
void PlayerCamera_EaseDistance(PlayerCamera* camera, const Vec3& aim, const Vec3& direction, const Vec3& desired,
                               float freeDistance, float dt);
// The sight's near distance fraction: 0 at the zoom-0 field of view, 1 at
// full zoom (1 when the two are the same).
float PlayerCamera_ZoomFraction(const PlayerCamera* camera);
// The sprint's share of a frame at the character's speed and the game
// clock: sway, pull-back and the widening of the field of view after its
// delay. False (nothing blended) at the lower sprint speed or below.
bool PlayerCamera_StepSprint(PlayerCamera* camera, float speed, float gameTime, float dt);
// Out of a sprint: the sway goes, the widening falls back by 0.5 a second.
void PlayerCamera_StepSprintOff(PlayerCamera* camera, float dt);
// Keeps the desired camera point at least 0.3 above the character's origin
// (y down): moved along its line from the aim point, and unless in stance 1
// kept 0.7 away horizontally.
void PlayerCamera_LiftAboveFloor(const Vec3& aim, Vec3* desired, float originY, bool stance1);
// The camera's way out from the aim point toward the desired point (after
// the floor lift): a box of half extents 0.1 swept through the world, the
// body ignoreBody (-1: none) left out. *direction is the normalised sweep,
// the result the free distance up to the first contact.
float PlayerCamera_CollideWithWorld(const Vec3& aim, Vec3 desired, float originY, bool stance1, int32_t ignoreBody,
                                    Vec3* direction);

// The camera as the player controller reads it (false without a camera):
// its modes and transition, look direction, field of view, and the field of
// view over the third-person one (1 while that is 0). Zoomed: in the sight
// mode with its transition past half way.
bool PlayerCamera_GetView(const PlayerCamera* camera, PlayerCameraView* out);
// A new mode (the same one changes nothing): the old one kept as the
// previous, and the transition into it started (blend false: at once).
void PlayerCamera_SetMode(PlayerCamera* camera, int32_t mode, bool blend);
// The actor flag of binoculars in hand (their zoom curve replaces the scope's).
constexpr uint32_t kActorFlagBinoculars = 0x80u;

// The entity the collision sweep passes through (-1: none): the vehicle the
// character rides, or the turret it mans while its physics is handed over
// (flag 0x40000).
int32_t PlayerCamera_IgnoredBody(const Actor* actor);

// ---- the per-frame update (player_camera_update.cpp). dt is the game frame
// time; the character is the tracked one, found by the update.
void PlayerCamera_Update(PlayerCamera* camera);
void PlayerCamera_UpdateOrbit(PlayerCamera* camera, Actor* actor, float dt);
void PlayerCamera_UpdateShoulder(PlayerCamera* camera, Actor* actor, float dt);
void PlayerCamera_UpdateScope(PlayerCamera* camera, Actor* actor, float dt);
void PlayerCamera_UpdateTransition(PlayerCamera* camera, Actor* actor, float dt);
// The look angles eased toward the character's aim direction (taken at once
// with reset-view).
void PlayerCamera_FollowFacing(PlayerCamera* camera, Actor* actor, float dt);
// Starts the transition into the current mode from the previous one (start
// false: one of no time).
void PlayerCamera_BeginTransition(PlayerCamera* camera, bool start);
// The sight eye offset for the character's stance and posture.
Vec3 PlayerCamera_GetEyeOffset(const PlayerCamera* camera, const Actor* actor);
// The character's eye point (false in the sight mode or without the
// character): where the sound listener goes.
bool PlayerCamera_GetEyePoint(const PlayerCamera* camera, Vec3* out);
