/*
 * Runs the photo camera from entry through the frame updates to exit, with one shared state that
 * console commands, console variables and input actions all change. While active, an update turns
 * input into view angles, a field of view and a movement vector; the movement drives a small
 * physics box, the probe, and the camera follows it. Time is controlled through timeFactor, which
 * falls to 0 after entry, is raised for counted steps and climbs back to 1 after exit. The update
 * must therefore keep running while photo mode is off. The probe's shape is made by
 * PhotoMode_Init, which has to come before the first entry.
 */
#include "render/effects/photomode/photo_mode.h"

#include <cmath>
#include <cstdio>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/math/matrix3.h"
#include "physics/geometry/box_volume.h"
#include "render/effects/photomode/photo_mode_host.h"
#include "render/effects/photomode/photo_mode_look.h"

namespace {
PhotoModeState g_photoState;
// Owned here: made by PhotoMode_Init, deleted by PhotoMode_Destroy.
BoxVolume* g_pmProbeShape = nullptr;

// Indexed by restrictCameraIndex and compared with squared distances, so no root is needed. Index
// 1 allows a radius of 5, index 6 a radius of 10; index 0 sets no limit.
constexpr float kPmSquaredRadius[7] = {0.0f, 25.0f, 36.0f, 49.0f, 64.0f, 81.0f, 100.0f};
constexpr float kPmProbeHalfSize = 0.175f;
constexpr float kPmProbeMaxSpeed = 3.0f;
constexpr float kPmProbeDecay = 6.0f;
constexpr float kPmPushThresholdSq = 0.001f;
constexpr float kPmPushShare = 0.025f;
constexpr float kPmDeadZone = 0.1f;
constexpr float kPmMinMove = 0.05f;
constexpr float kPmCraneScale = 0.5f;
constexpr float kPmZoomRate = 0.2f;

float PmAction(const float* a, uint32_t i) { return i < kPhotoModeActionCount ? a[i] : 0.0f; }
float PmClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
bool PmScoped() { return PhotoMode_IsScoped(); }

// This and PmStopMusic ask for the current state first, because the update calls them again on
// successive frames.
void PmRestartMusic(PhotoModeHost* h) {
  if (h->MusicPaused()) h->MusicResume();
}
void PmStopMusic(PhotoModeHost* h) {
  if (!h->MusicPaused()) h->MusicPause();
}

// Help asked: nothing is done.
bool PmOnInit(bool help) {
  if (!help && !g_photoState.active) PhotoMode_Enter();
  return true;
}
bool PmOnDeInit(bool help) {
  if (!help && g_photoState.active) PhotoMode_Exit();
  return true;
}
bool PmOnSave(bool help) {
  if (!help) PhotoMode_SaveLook();
  return true;
}
bool PmOnLoad(bool help) {
  if (!help) PhotoMode_LoadLook();
  return true;
}
bool PmOnAdvanceTime(bool help) {
  if (!help) PhotoMode_AdvanceTime();
  return true;
}
bool PmOnResetAll(bool help) {
  if (!help) PhotoMode_ResetAll();
  return true;
}
bool PmOnHideUi(bool help) {
  if (!help) g_photoState.hideGui = !g_photoState.hideGui;
  return true;
}
// The command only leaves a value behind. The next active update uses it if the crane input is
// inside its dead zone, then zeroes it, so one command moves the camera for one frame.
bool PmOnCraneUp(bool help) {
  if (!help) g_photoState.craneCommand = -kPmCraneScale;
  return true;
}
bool PmOnCraneDown(bool help) {
  if (!help) g_photoState.craneCommand = kPmCraneScale;
  return true;
}

// The two texts of each control row in the text table.
constexpr uint32_t kPmControlTexts[6][2] = {{0x4911C60Eu, 0xC5FC7657u}, {0xB47FAA37u, 0x38B08D5Eu},
                                          {0xCA18AC63u, 0xF5E75B84u}, {0xEC6217E3u, 0xB7A5D449u},
                                          {0xB7C18B67u, 0xAB16D493u}, {0x672F1D9Du, 0xAB164343u}};
// The row is checked before it indexes the text table; a bad row prints nothing and still returns
// true.
bool PmOnPrintControl(uint32_t row, bool noArgument, bool help) {
  if (help || noArgument || row > 5) return true;
  PhotoModeHost* h = PhotoModeHost_Get();
  const char16_t* first = h->ControlText(kPmControlTexts[row][0]);
  const char16_t* second = h->ControlText(kPmControlTexts[row][1]);
  if (first && second) Console_Printf(u"%s %s", first, second);
  return true;
}

struct PmNoArgCommand {
  const char16_t* name;
  ConsoleNoArgFn fn;
};
// Registering and unregistering both walk this table, so a command added here gets both.
const PmNoArgCommand kPmCommands[] = {
    {u"Wendrak.PhotoMode.OnInit", &PmOnInit},       {u"Wendrak.PhotoMode.OnDeInit", &PmOnDeInit},
    {u"Wendrak.PhotoMode.Save", &PmOnSave},         {u"Wendrak.PhotoMode.Load", &PmOnLoad},
    {u"Wendrak.PhotoMode.AdvanceTime", &PmOnAdvanceTime}, {u"Wendrak.PhotoMode.ResetAll", &PmOnResetAll},
    {u"Wendrak.PhotoMode.HideUI", &PmOnHideUi},     {u"Wendrak.PhotoMode.CraneUp", &PmOnCraneUp},
    {u"Wendrak.PhotoMode.CraneDown", &PmOnCraneDown}};
constexpr const char16_t* kPmPrintControl = u"Wendrak.PhotoMode.PrintControl";

struct PmBoolVariable {
  const char16_t* name;
  bool* storage;
};
// The entries point into g_photoState itself. PhotoMode_ResetState assigns over that object in
// place, which keeps these addresses valid.
const PmBoolVariable kPmBoolVariables[] = {
    {u"Wendrak.PhotoMode.IsActive", &g_photoState.active},
    {u"Wendrak.PhotoMode.IsCapturing", &g_photoState.capturing},
    {u"Wendrak.PhotoMode.HideGUI", &g_photoState.hideGui},
    {u"Wendrak.PhotoMode.InCutscene", &g_photoState.inCutscene},
    {u"Wendrak.PhotoMode.InBulletCam", &g_photoState.inBulletCam},
    {u"Wendrak.PhotoMode.DisplayTimeAdvanced", &g_photoState.displayTimeAdvanced},
    {u"Wendrak.PhotoMode.TimeAdvancedLimitReached", &g_photoState.timeAdvancedLimitReached},
    {u"Wendrak.PhotoMode.CamMovementAllowed", &g_photoState.camMovementAllowed},
    {u"Wendrak.PhotoMode.CamRotationAllowed", &g_photoState.camRotationAllowed},
    {u"Wendrak.PhotoMode.CamFOVAllowed", &g_photoState.camFovAllowed}};
constexpr const char16_t* kPmTimeAdvancedName = u"Wendrak.PhotoMode.TimeAdvanced";
constexpr const char16_t* kPmRestrictName = u"Wendrak.PhotoMode.RestrictCameraIndex";
constexpr const char16_t* kPmFovName = u"Wendrak.PhotoMode.FOV";
bool g_pmRegistered = false;

// The limits are passed at registration, so a changed range needs the variable registered anew.
void PmRegisterFov() {
  Console_UnregisterVariable(kPmFovName);
  Console_RegisterVariable(kPmFovName, kConsoleVarFloat,
                           ConsoleVarDesc_Float(&g_photoState.fov, g_photoState.fovRangeMin, g_photoState.fovRangeMax));
}

// The quaternion of the photo camera's angles: written to the camera when
// it turns the view at all.
void PmApplyRotation(PhotoModeHost* h) {
  Quat q;
  Quat_FromEuler(&q, g_photoState.angles);
  const Quat camera = h->Camera().quat;
  // The absolute value is needed because a quaternion and its negative are the same rotation. The
  // limit ignores turns below about 0.003 radians; they are not lost, since the angles keep adding
  // up until the difference passes it.
  if (std::fabs(Quat_Dot(q, camera)) < 0.999999f) {
    Matrix3 m;
    Quat_ToMatrix3(q, &m);
    h->Camera_SetRotation(m);
  }
}

// Moves the camera to where the probe's previous step ended, then gives the probe its new velocity
// and steps it. The movement in s.move must already be turned into world space and scaled by dt.
void PmProbeStep(PhotoModeHost* h, float dt, const PhotoModeCamera& cam) {
  PhotoModeState& s = g_photoState;
  PhotoModeActor actor;
  const bool hasActor = h->LocalActor(&actor);
  const Vec3 reference = (s.inBulletCam || !hasActor) ? s.savedPosition : actor.position;
  const Vec3 probe = h->Probe_Position();
  const float limit = PhotoMode_SquaredRadius(s.restrictCameraIndex);
  // Outside the radius the camera stays and the probe is brought back to it. With index 1, a probe
  // 5.1 away gives 26.01 > 25 and is put back.
  if (s.restrictCameraIndex > 0 && limit > 0.0f && Vec3_DistanceSq(probe, reference) > limit) {
    h->Probe_SetPosition(cam.position);
  } else {
    h->Camera_SetPosition(probe);
  }
  Vec3 v = Vec3_Add(h->Probe_Velocity(), s.move);
  float length = Vec3_Length(v);
  if (length > kPmProbeMaxSpeed) {
    v = Vec3_Scale(v, kPmProbeMaxSpeed / length);
    length = kPmProbeMaxSpeed;
  }
  // s.move carries a factor dt, so this treats input shorter than 0.25 as none, whatever the frame
  // length.
  if (Vec3_Length(s.move) < 0.25f * dt) {
    // No input: the probe slows down and stops.
    const float shorter = length - kPmProbeDecay * dt;
    // With dt = 0.02 the speed drops by 0.12 a step: 3 becomes 2.88, while 0.13 would become 0.01,
    // less than dt, and is set to 0. A zero speed also ends here, which keeps the division below
    // from dividing by zero.
    if (shorter <= 0.0f || shorter < dt) v = Vec3{0, 0, 0};
    else v = Vec3_Scale(v, shorter / length);
  }
  h->Probe_SetVelocity(v);
  const Vec3 push = h->Probe_Step(dt);
  // The limit is a squared length, about 0.032 unsquared. A push of length 0.1 shifts the probe by
  // 0.0025 and a second step follows from the new place.
  if (Vec3_LengthSq(push) > kPmPushThresholdSq) {
    h->Probe_SetPosition(Vec3_Add(h->Probe_Position(), Vec3_Scale(push, kPmPushShare)));
    h->Probe_Step(dt);
  }
}
// The starting values of these four lie far from real ones, and -1 matches neither cursor state,
// so the first trace prints.
Vec3 g_pmTraced{1e9f, 1e9f, 1e9f};
Vec3 g_pmTracedAngles{1e9f, 1e9f, 1e9f};
float g_pmTracedFov = 0.0f;
int g_pmTracedCursor = -1;
// Compares with the values last printed, not those of the previous frame, so a slow drift is
// reported once it has added up to 0.01 in position.
void PmTraceCamera(PhotoModeHost* h) {
  const PhotoModeState& s = g_photoState;
  const Vec3 p = h->Camera().position;
  if (Vec3_DistanceSq(p, g_pmTraced) >= 0.0001f) {
    g_pmTraced = p;
    Console_PrintfNarrow("PhotoMode: camera at %.2f %.2f %.2f", double(p.x), double(p.y), double(p.z));
  }
  if (Vec3_DistanceSq(s.angles, g_pmTracedAngles) >= 0.0001f || std::fabs(s.fov - g_pmTracedFov) >= 0.001f) {
    g_pmTracedAngles = s.angles;
    g_pmTracedFov = s.fov;
    Console_PrintfNarrow("PhotoMode: view pitch %.3f yaw %.3f roll %.3f fov %.3f", double(s.angles.x),
                         double(s.angles.y), double(s.angles.z), double(s.fov));
  }
  if (int(s.cursorHidden) != g_pmTracedCursor) {
    g_pmTracedCursor = int(s.cursorHidden);
    Console_PrintfNarrow("PhotoMode: cursor %s", s.cursorHidden ? "hidden" : "shown");
  }
}
}  // namespace

PhotoModeState& PhotoMode_State() { return g_photoState; }

// The reset also replaces the field of view limits, so a registered variable has to be given the
// new ones.
void PhotoMode_ResetState() {
  g_photoState = PhotoModeState{};
  if (g_pmRegistered) PmRegisterFov();
}

// An index outside the table gives 0, which PmProbeStep takes as no limit.
float PhotoMode_SquaredRadius(int32_t index) {
  return index >= 0 && index < 7 ? kPmSquaredRadius[index] : 0.0f;
}

void PhotoMode_Init() {
  if (g_pmProbeShape) return;
  g_pmProbeShape = new BoxVolume;
  BoxVolume_ConstructFromMinMax(g_pmProbeShape, -kPmProbeHalfSize, kPmProbeHalfSize, -kPmProbeHalfSize, kPmProbeHalfSize,
                                -kPmProbeHalfSize, kPmProbeHalfSize);
}

void PhotoMode_Destroy() {
  // Leaving first destroys the probe before the shape it was created with is deleted.
  if (g_photoState.active) PhotoMode_Exit();
  delete g_pmProbeShape;
  g_pmProbeShape = nullptr;
}

BoxVolume* PhotoMode_ProbeShape() { return g_pmProbeShape; }

void PhotoMode_RegisterConsole() {
  if (g_pmRegistered) return;
  g_pmRegistered = true;
  for (const PmNoArgCommand& c : kPmCommands)
    Console_RegisterNewCommand(c.name, ConsoleCommand_InitNoArg(new ConsoleCommand, c.name, c.fn));
  Console_RegisterNewCommand(kPmPrintControl, ConsoleCommand_InitUIntArg(new ConsoleCommand, kPmPrintControl, &PmOnPrintControl));
  for (const PmBoolVariable& v : kPmBoolVariables)
    Console_RegisterVariable(v.name, kConsoleVarBool, ConsoleVarDesc_Bool(v.storage));
  Console_RegisterVariable(kPmTimeAdvancedName, kConsoleVarFloat, ConsoleVarDesc_Float(&g_photoState.timeAdvanced, 0.0f, 1.0f));
  Console_RegisterVariable(kPmRestrictName, kConsoleVarInt, ConsoleVarDesc_Int(&g_photoState.restrictCameraIndex, 0, 6));
  PmRegisterFov();
  PhotoMode_RegisterLookVariables();
}

void PhotoMode_UnregisterConsole() {
  if (!g_pmRegistered) return;
  g_pmRegistered = false;
  for (const PmNoArgCommand& c : kPmCommands)
    if (ConsoleCommand* cmd = Console_FindCommand(c.name)) Console_UnregisterCommand(cmd);
  if (ConsoleCommand* cmd = Console_FindCommand(kPmPrintControl)) Console_UnregisterCommand(cmd);
  for (const PmBoolVariable& v : kPmBoolVariables) Console_UnregisterVariable(v.name);
  Console_UnregisterVariable(kPmTimeAdvancedName);
  Console_UnregisterVariable(kPmRestrictName);
  Console_UnregisterVariable(kPmFovName);
  PhotoMode_UnregisterLookVariables();
}

// The range is widened to contain the camera's own field of view, so an unusually narrow or wide
// one is not clamped when photo mode starts.
void PhotoMode_UpdateFovRange() {
  g_photoState.fovRangeMin = std::fmin(g_photoState.savedFov, kPhotoModeFovMin);
  g_photoState.fovRangeMax = std::fmax(g_photoState.savedFov, kPhotoModeFovMax);
  if (g_pmRegistered) PmRegisterFov();
}

// Every refusal comes before the first change to the state, so a refused entry leaves photo mode
// as it was. In multiplayer the local actor must have been alive for a second, counted by
// PhotoMode_Update while photo mode is off.
void PhotoMode_Enter() {
  PhotoModeHost* h = PhotoModeHost_Get();
  PhotoModeState& s = g_photoState;
  const bool single = h->SinglePlayer();
  if (h->ScreenFadeRunning()) return;
  if (!single) {
    PhotoModeActor actor;
    if (!h->MultiplayerPermitsPhotoMode()) return;
    if (!h->LocalActor(&actor) || actor.dead || s.aliveTime < 1.0f) return;
  }
  // Makes the first update ignore the leave action, so input still held from entering does not
  // close photo mode at once.
  s.enteredThisFrame = true;
  s.camMovementAllowed = s.camRotationAllowed = s.camFovAllowed = true;
  const uint32_t type = h->GameType();
  if (single && (type == 0 || type == 14) && h->LevelHash() == kPhotoModeLockedLevel)
    s.camMovementAllowed = s.camRotationAllowed = s.camFovAllowed = false;
  PhotoMode_FindLookPresets();
  // The flag pairs one activation of the input with one release in PhotoMode_Exit.
  if (!s.inputContextPushed) {
    h->Input_SetActive(true);
    s.inputContextPushed = true;
  }
  s.inCutscene = h->CutsceneRunning();
  s.active = true;
  if (s.inCutscene) s.camMovementAllowed = false;
  float progress = 0.0f;
  if (h->BulletCamRunning(&progress)) {
    s.inBulletCam = true;
    // Kept as the zero point from which PhotoMode_AdvanceTime measures the shot's progress.
    s.bulletCamStart = progress;
    s.camMovementAllowed = false;
  } else {
    s.inBulletCam = false;
  }
  if (single) {
    h->MusicPause();
    h->SetAudioPhotoFlag(true);
  }
  const PhotoModeCamera cam = h->Camera();
  // PhotoMode_Exit puts the camera back to this position, and to this field of view unless it
  // falls back to the default.
  s.savedPosition = cam.position;
  s.savedFov = cam.fov;
  const bool scoped = PmScoped();
  // Where the view is not free to change, field of view and angles are taken from the camera.
  // Otherwise only pitch and yaw are: the roll comes from the look settings, and s.fov is left as
  // it was.
  if (!s.camFovAllowed || s.inBulletCam || scoped) {
    s.fov = s.savedFov;
    s.angles = cam.euler;
  } else {
    s.angles.x = cam.euler.x;
    s.angles.y = cam.euler.y;
    s.angles.z = PhotoMode_Look().roll;
  }
  // The roll lives both here and in the look settings. The update reads the look's copy, so the
  // two must agree.
  PhotoMode_Look().roll = s.angles.z;
  PhotoMode_UpdateFovRange();
  PhotoMode_BeginScreens();
  s.probe = h->Probe_Create(cam.position, cam.rotation, g_pmProbeShape);
  if (s.probe) h->Probe_SetVelocity(Vec3{0, 0, 0});
  s.enterTime = h->RealTime();
  // Two seconds in the past puts the slowdown in PhotoMode_Update beyond its end: 2 x (0.5 - 2) =
  // -3, so time stops at once instead of over half a second.
  if (s.inCutscene || s.inBulletCam || scoped) s.enterTime -= 2.0f;
  s.stepCount = 0.0f;
  s.timeAdvancedLimitReached = false;
  s.hideGui = false;
}

// Undoes the entry, but in the ordinary case leaves timeFactor alone: exitTime marks the start of
// the climb back to 1 that later updates carry out.
void PhotoMode_Exit() {
  PhotoModeHost* h = PhotoModeHost_Get();
  PhotoModeState& s = g_photoState;
  if (s.probe) h->Probe_Destroy();
  s.probe = false;
  if (s.inputContextPushed) {
    h->Input_SetActive(false);
    s.inputContextPushed = false;
  }
  s.active = false;
  const bool scoped = PmScoped();
  float progress = 0.0f;
  const bool shot = h->BulletCamRunning(&progress);
  // In these cases the saved field of view is dropped for the default, which the camera then
  // receives below.
  if (!s.camFovAllowed || s.inBulletCam || scoped || s.inCutscene) {
    s.fov = s.savedFov = kPhotoModeDefaultFov;
  }
  const float fov = s.savedFov;
  // A running shot or a cutscene gets full speed immediately, without the climb.
  if (shot || s.inCutscene) s.timeFactor = 1.0f;
  s.exitTime = h->RealTime();
  h->MusicResume();
  h->SetAudioPhotoFlag(false);
  h->Camera_SetFov(fov);
  h->Camera_SetPosition(s.savedPosition);
  PhotoMode_EndScreens();
  PhotoMode_ClearLookPresets();
}

// Counts one step and lets time run at full speed; the update stops it again on a frame without
// the advance action. Outside a bullet cam the steps are limited, while within one they go on
// without limit.
void PhotoMode_AdvanceTime() {
  PhotoModeHost* h = PhotoModeHost_Get();
  PhotoModeState& s = g_photoState;
  if (!h->SinglePlayer()) return;
  if (s.stepCount < float(kPhotoModeMaxSteps) || s.inBulletCam) {
    s.timeFactor = 1.0f;
    PmRestartMusic(h);
    s.displayTimeAdvanced = true;
    // The shot moves the camera as time runs, so the next update must take its angles and field of
    // view over again.
    if (s.inBulletCam) s.resyncCamera = true;
    s.stepCount += 1.0f;
  }
  // The call that takes the last step comes here as well and stops time itself. The equality is
  // exact because the count grows from 0 by whole ones.
  if (s.stepCount == float(kPhotoModeMaxSteps) && !s.inBulletCam) {
    s.timeFactor = 0.0f;
    PmStopMusic(h);
    s.timeAdvancedLimitReached = true;
  }
  float progress = 0.0f;
  if (s.inBulletCam) {
    h->BulletCamRunning(&progress);
    // The share of the shot left at entry: a start of 0.2 and a progress of 0.6 give 0.4 / 0.8 =
    // 0.5. A start of 1 leaves nothing to divide by and counts as complete.
    s.timeAdvanced = s.bulletCamStart < 1.0f ? (progress - s.bulletCamStart) / (1.0f - s.bulletCamStart) : 1.0f;
  } else {
    s.timeAdvanced = s.stepCount * kPhotoModeStepShare;
  }
  s.timeAdvanced = PmClamp(s.timeAdvanced, 0.0f, 1.0f);
}

// The order matters: reasons to leave come first, then input, rotation, movement, look and
// options, and time last. Dead zones apply to raw input, and the movement is turned only after the
// angles are up to date.
void PhotoMode_Update() {
  PhotoModeHost* h = PhotoModeHost_Get();
  PhotoModeState& s = g_photoState;
  const float dt = h->RealDelta();
  const float now = h->RealTime();
  const bool single = h->SinglePlayer();
  float progress = 0.0f;
  const bool shot = h->BulletCamRunning(&progress);
  if (!single) {
    PhotoModeActor actor;
    if (!h->LocalActor(&actor) || actor.dead) s.aliveTime = 0.0f;
    else s.aliveTime += dt;
  }
  if (!s.active) {
    if (s.timeFactor < 1.0f && !shot && !s.inCutscene) {
      // Time returns over half a second: 0.25 s after leaving the factor is 0.5. A value outside 0
      // to 1 means the climb is over or its start is no longer valid, and gives full speed.
      const float t = 2.0f * (now - s.exitTime);
      s.timeFactor = t >= 0.0f && t <= 1.0f ? t : 1.0f;
    } else {
      s.timeFactor = 1.0f;
    }
    return;
  }
  if (h->ScreenFadeRunning()) {
    PhotoMode_Exit();
    return;
  }
  // A cutscene starting or ending since entry closes photo mode, and normal speed returns without
  // the climb.
  if (h->CutsceneRunning() != s.inCutscene) {
    PhotoMode_Exit();
    s.timeFactor = 1.0f;
    return;
  }
  const bool scoped = PmScoped();
  const bool free = s.camMovementAllowed && !s.inCutscene && !scoped && !s.inBulletCam;
  PhotoModeCamera cam = h->Camera();
  // Takes the view over from the camera when something other than photo mode has moved it. The
  // range is renewed last because it depends on savedFov.
  if (s.resyncCamera || (!single && shot)) {
    s.resyncCamera = false;
    h->Probe_SetRotation(cam.rotation);
    s.fov = s.savedFov = cam.fov;
    s.angles = cam.euler;
    PhotoMode_Look().roll = s.angles.z;
    PhotoMode_UpdateFovRange();
  }
  float* a = s.actions;
  h->Input_Read(a, kPhotoModeActionCount);
  float pitchRate = PmAction(a, kPhotoActPitch), yawRate = PmAction(a, kPhotoActYaw), rollRate = PmAction(a, kPhotoActRoll);
  if (scoped) pitchRate = yawRate = rollRate = 0.0f;
  s.move = Vec3{0, 0, 0};
  const float side = PmAction(a, kPhotoActMoveSide), forward = PmAction(a, kPhotoActMoveForward);
  const float crane = PmAction(a, kPhotoActCrane);
  if (std::fabs(side) > kPmDeadZone) s.move.x = side;
  if (std::fabs(forward) > kPmDeadZone) s.move.z = forward;
  s.crane = Vec3{0, std::fabs(crane) > kPmDeadZone ? crane * kPmCraneScale : s.craneCommand, 0};
  s.craneCommand = 0.0f;
  // Tested before the scaling by dt further down; at dt = 0.02 even full input would be 0.02 and
  // fall below the minimum.
  if (Vec3_Length(s.move) < kPmMinMove) s.move = Vec3{0, 0, 0};
  if (std::fabs(s.crane.y) < kPmMinMove) s.crane = Vec3{0, 0, 0};
  // A single shift along the camera's own axes. For posture 1 it is 0.22 along the first column,
  // 0.31 against the second and 0.75 against the third.
  if (s.repositionCamera) {
    PhotoModeActor actor;
    float pa = 1.0f, pb = 1.0f, pc = 1.0f;
    if (h->LocalActor(&actor)) {
      if (actor.posture == 1) pa = 0.22f, pb = 0.31f, pc = -0.75f;
      else if (actor.posture == 0) pa = 0.2f, pb = 0.01f, pc = -0.2f;
      else pa = 0.1f, pb = 0.1f, pc = -0.2f;
    }
    const Vec3 p = Vec3_Add(Vec3_Sub(Vec3_Add(cam.position, Vec3_Scale(Matrix3_Column(cam.rotation, 0), pa)),
                                     Vec3_Scale(Matrix3_Column(cam.rotation, 1), pb)),
                            Vec3_Scale(Matrix3_Column(cam.rotation, 2), pc));
    h->Camera_SetPosition(p);
    h->Probe_SetPosition(p);
    // PmProbeStep returns the probe to cam.position when it is out of range, so the local copy
    // must follow the shift.
    cam.position = p;
    s.repositionCamera = false;
  }
  s.move = Vec3_Scale(s.move, dt);
  s.crane = Vec3_Scale(s.crane, dt);
  if (s.camRotationAllowed) {
    // The setting is read again only while there is pitch input. Full input at dt = 0.02 changes
    // the angle by 0.04.
    if (pitchRate != 0.0f) s.pitchInverted = h->PitchInverted();
    s.angles.x += (s.pitchInverted ? -2.0f : 2.0f) * pitchRate * dt;
    s.angles.x = PmClamp(s.angles.x, -kPhotoModeAngleLimit, kPhotoModeAngleLimit);
    s.angles.y += 2.0f * yawRate * dt;
    float roll = PhotoMode_Look().roll;
    roll = PmAction(a, kPhotoActResetRoll) > 0.0f ? 0.0f : roll + 2.0f * rollRate * dt;
    s.angles.z = PhotoMode_Look().roll = PmClamp(roll, -kPhotoModeAngleLimit, kPhotoModeAngleLimit);
  }
  PmApplyRotation(h);
  Quat q;
  Quat_FromEuler(&q, s.angles);
  // The crane is added after the rotation, so it moves along the world's y axis however the view
  // is tilted.
  s.move = Vec3_Add(Quat_Rotated(q, s.move), s.crane);
  s.crane = Vec3{0, 0, 0};
  if (s.camFovAllowed) {
    s.fov = PmClamp(s.fov - PmAction(a, kPhotoActZoom) * kPmZoomRate, s.fovRangeMin, s.fovRangeMax);
    h->Camera_SetFov(s.fov);
  }
  // The camera copy from before this frame's movement serves as the place to fall back to.
  if (free && s.probe) PmProbeStep(h, dt, cam);
  PhotoMode_ApplyLook();
  PhotoMode_UpdateOptions();
  if (!s.active) return;  // the options left photo mode
  s.cursorHidden = h->PadInUse() || h->Control257Down();
  if (PhotoMode_TraceOn()) PmTraceCamera(h);
  if (single) {
    if (PmAction(a, kPhotoActAdvanceTime) > 0.0f) {
      PhotoMode_AdvanceTime();
    } else {
      // Without the advance action time slows to a stop over half a second from entry: after 0.25
      // s the factor is 0.5, from 0.5 s on it is 0. In a bullet cam it is 0 straight away.
      const float t = 2.0f * (0.5f - (now - s.enterTime));
      s.timeFactor = t > 0.0f && !s.inBulletCam ? t : 0.0f;
      PmStopMusic(h);
      s.displayTimeAdvanced = false;
    }
  }
  if (PmAction(a, kPhotoActPause) > 0.0f && h->PadInUse()) h->RequestPause();
  if (PmAction(a, kPhotoActResetAll) > 0.0f) PhotoMode_ResetAll();
  if (PmAction(a, kPhotoActSave) > 0.0f) PhotoMode_SaveLook();
  if (PmAction(a, kPhotoActHideGui) > 0.0f) s.hideGui = !s.hideGui;
  // Leaving is handled last, so the other actions of this frame still work on an active photo
  // mode.
  if (s.enteredThisFrame) s.enteredThisFrame = false;
  else if (PmAction(a, kPhotoActLeave) > 0.0f) PhotoMode_Exit();
}
