// What photo mode asks of the rest of the program: the game's state, the
// local player, the view camera, the probe body, photo-mode input, the game
// mix's presets, the menus, music, statistics, the profile's look block and
// the back buffer. PhotoModeHost_Engine() answers through the engine's
// subsystems; tests install a double with PhotoModeHost_Install (null
// restores the engine's).
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class BoxVolume;
class FSFXEffect;
struct RenderReadBack;

struct PhotoModeActor {
  Vec3 position{0, 0, 0};
  bool dead = false;
  uint32_t posture = 0;  // 0, 1 or another type
};

struct PhotoModeCamera {
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();  // columns: right, screen-down, forward
  Vec3 euler{0, 0, 0};                    // pitch, yaw, roll
  Quat quat{0, 0, 0, 1};
  float fov = 1.45f;  // horizontal, twice the stored half angle
};

class PhotoModeHost {
 public:
  virtual ~PhotoModeHost() = default;
  // ---- time (real seconds, unscaled)
  virtual float RealTime() = 0;
  virtual float RealDelta() = 0;
  // ---- the game
  virtual bool ScreenFadeRunning() { return false; }
  virtual bool SinglePlayer() { return true; }
  virtual bool MultiplayerPermitsPhotoMode() { return false; }
  virtual uint32_t GameType() { return 14; }
  virtual uint32_t LevelHash() { return 0; }
  virtual bool CutsceneRunning() { return false; }
  // A bullet-camera shot on the local player, with its progress
  // elapsed / (elapsed + remaining).
  virtual bool BulletCamRunning(float* /*progress*/) { return false; }
  virtual bool LocalActor(PhotoModeActor* /*out*/) { return false; }
  // ---- the view camera
  virtual PhotoModeCamera Camera() { return PhotoModeCamera{}; }
  // Written only when it differs from the camera's own.
  virtual void Camera_SetPosition(const Vec3& /*position*/) {}
  virtual void Camera_SetRotation(const Matrix3& /*rotation*/) {}
  virtual void Camera_SetFov(float /*fov*/) {}
  // ---- the probe: a keyframed body carrying the camera
  virtual bool Probe_Create(const Vec3& /*position*/, const Matrix3& /*rotation*/, BoxVolume* /*shape*/) { return false; }
  virtual void Probe_Destroy() {}
  virtual Vec3 Probe_Position() { return Vec3{0, 0, 0}; }
  virtual void Probe_SetPosition(const Vec3& /*position*/) {}
  virtual void Probe_SetRotation(const Matrix3& /*rotation*/) {}
  virtual Vec3 Probe_Velocity() { return Vec3{0, 0, 0}; }
  virtual void Probe_SetVelocity(const Vec3& /*velocity*/) {}
  // One collision step of the probe alone over the frame's time; the push
  // the contacts gave it (zero when it ended free).
  virtual Vec3 Probe_Step(float /*dt*/) { return Vec3{0, 0, 0}; }
  // ---- photo-mode input
  virtual void Input_SetActive(bool /*on*/) {}
  // Evaluates the context and writes its kPhotoModeActionCount values.
  virtual void Input_Read(float* out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) out[i] = 0.0f;
  }
  virtual bool PadInUse() { return false; }
  virtual bool Control257Down() { return false; }
  virtual bool PitchInverted() { return false; }
  // ---- the game mix's presets
  virtual void Preset_Activate(uint32_t /*id*/, float /*weight*/) {}
  // The preset's own effect objects of a type.
  virtual void Preset_Effects(uint32_t /*id*/, uint32_t /*type*/, std::vector<FSFXEffect*>* /*out*/) {}
  // The look preset id a blueprint of class 0xE3810363 names under the
  // property (0 when it is missing or not a name hash).
  virtual uint32_t LookPresetId(uint32_t /*blueprint*/, uint32_t /*property*/) { return 0; }
  // ---- display
  virtual void SetBrightness(float /*brightness*/) {}
  virtual float DisplayBrightness() { return 0.5f; }
  virtual float DisplayWhitePoint() { return 200.0f; }
  virtual void SetDisplayValues(float /*brightness*/, float /*whitePoint*/) {}
  virtual void ApplyDisplayOptions() {}
  // ---- player, camera settings and menus
  virtual void Controller_SetPhotoFlag(bool /*on*/) {}
  virtual bool FlowKeepsPhotoFlag() { return false; }
  virtual void PlayerCamera_Keep() {}
  virtual void PlayerCamera_Restore() {}
  virtual bool ScopePageActive() { return false; }
  virtual bool BinocularsPageOpen() { return false; }
  virtual void CloseScope() {}
  virtual void CloseBinoculars() {}
  virtual bool PageOpenAndActive(uint32_t /*page*/) { return false; }
  virtual bool PageOpen(uint32_t /*page*/) { return false; }
  virtual void ClosePage(uint32_t /*page*/) {}
  virtual bool HudRestoreRequested() { return false; }
  virtual void ClearHudRestoreRequest() {}
  virtual void CloseOverlayPage() {}
  virtual void SetInputSet(uint32_t /*set*/) {}
  virtual void RequestInGamePage(uint32_t /*page*/) {}
  virtual void FlushHudRequests() {}
  virtual void ResetElement(uint32_t /*page*/, uint32_t /*element*/) {}
  virtual void RequestPause() {}
  // ---- music and the audio photo flag
  virtual bool MusicPaused() { return false; }
  virtual void MusicPause() {}
  virtual void MusicResume() {}
  virtual void SetAudioPhotoFlag(bool /*on*/) {}
  // ---- statistics, profile and text
  virtual void Stats_Add(uint32_t /*counter*/, int32_t /*amount*/) {}
  // The profile's 22 look words, or null without a profile.
  virtual uint32_t* ProfileLookBlock() { return nullptr; }
  // The block was written: the profile has changes to save.
  virtual void ProfileLookChanged() {}
  // The text of an id in the control-text table 0x0033155F (null: missing).
  virtual const char16_t* ControlText(uint32_t /*id*/) { return nullptr; }
  // ---- the back buffer: false when none could be read.
  virtual bool ReadBackBuffer(RenderReadBack* /*out*/) { return false; }
};

PhotoModeHost* PhotoModeHost_Get();
void PhotoModeHost_Install(PhotoModeHost* host);
PhotoModeHost* PhotoModeHost_Engine();
