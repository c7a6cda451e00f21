// What the player controller asks of subsystems built after the player:
// the body's player camera, the HUD's prompts and screens, the airlocks and
// trigger entities of the level, photo mode, the player manager's
// bullet-camera shot and the sounds and shakes of a step. Every call has a
// null default that answers as if its work were done at once (no camera, no
// airlock, no prompt); the later subsystems install their answers and tests
// install recording doubles.
//
//   PlayerWorld_Install(&myDouble);   // null restores the default
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct Actor;

// The body's player camera as the steps read it.
struct PlayerCameraView {
  int32_t mode = 0;          // 0 normal, 1 zoomed, 2 aim, 3 special
  int32_t previousMode = 0;
  bool blending = false;     // its blend flag
  bool zoomed = false;       // zoomed and its blend above 0.5
  Vec3 aim{0, 0, 1};         // its aim direction
  float zoomRatio = 1.0f;    // current over base field of view (1 when the base is 0)
};

// One live AIRLOCK entity as the movement step reads it.
struct AirlockView {
  bool keepOut = false;
  bool open = false;
  bool disabled = false;
  bool hasVolume = false;
  Vec3 inward{0, 0, 1};
};

class PlayerWorld {
 public:
  virtual ~PlayerWorld() = default;
  // ---- the body's player camera (false: the body has none)
  virtual bool Camera_Get(Actor* /*body*/, PlayerCameraView* /*out*/) { return false; }
  virtual void Camera_SetAim(Actor* /*body*/, const Vec3& /*aim*/) {}
  virtual void Camera_SetMode(Actor* /*body*/, int32_t /*mode*/, bool /*blend*/) {}
  virtual void Camera_SetZoom(Actor* /*body*/, float /*zoom*/, bool /*recomputeFov*/) {}
  virtual void CameraShake_Start(uint32_t /*shakeKey*/, Actor* /*body*/) {}
  // ---- the player manager's bullet-camera shot runs
  virtual bool BulletCamShotRunning() { return false; }
  // ---- the HUD
  virtual void HudScreen_FlushRequests() {}
  virtual void Hud_Reveal() {}
  virtual void InGamePage_Request(uint32_t /*page*/, int32_t /*argument*/) {}
  virtual bool HudPrompt_IsActive(uint32_t /*prompt*/) { return false; }
  virtual void HudPrompt_Push(uint32_t /*prompt*/) {}
  virtual bool HudOverlayLocked() { return false; }
  // The scope and binocular notices: the scope hint hidden once the zoom is
  // in, the binocular zoom timer reset, the scope zoom indicator raised or
  // lowered.
  virtual void Hud_HideScopeHint() {}
  virtual void Hud_BinocularZoomChanged() {}
  virtual void Hud_ScopeZoomIndicator(bool /*raised*/) {}
  // ---- the pause page (default: the game flow's pause state) and the
  // team of the local player's team record (false without one)
  virtual bool PausePageOpen();
  virtual bool LocalTeam(uint32_t* /*team*/) { return false; }
  // "Corvane.Settings.IsGameEnding"
  virtual bool GameEnding() { return false; }
  // ---- photo mode: on, and whether the HUD state lets it toggle (above 4,
  // no blocking overlay)
  virtual bool PhotoMode_IsOn() { return false; }
  virtual bool PhotoModeAllowed() { return false; }
  virtual void PhotoMode_Enter() {}
  virtual void PhotoMode_Exit() {}
  // ---- airlocks: the live entries of the AIRLOCK registry
  virtual uint32_t Airlock_Count() { return 0; }
  virtual bool Airlock_Get(uint32_t /*index*/, AirlockView* /*out*/) { return false; }
  // Negative inside the airlock's compound volume.
  virtual float Airlock_SignedDistance(uint32_t /*index*/, const Vec3& /*point*/) { return 1e30f; }
  // The nearest hit of a ray along a unit direction against the volume's
  // shapes: its distance (1e30 when none) and normal.
  virtual float Airlock_RayCast(uint32_t /*index*/, const Vec3& /*origin*/, const Vec3& /*direction*/,
                                Vec3* /*normal*/) {
    return 1e30f;
  }
  virtual bool Airlock_Contains(uint32_t /*index*/, const Vec3& /*point*/) { return false; }
  // ---- trigger entities: the first INTERACTION_TRIGGER (class 32800
  // skipped) whose player test passes, activated when `interact`; the
  // SEARCH_TRIGGER walk until one reports a hit. True when one was handled.
  virtual bool InteractionTriggers_Update(Actor* /*body*/, bool /*interact*/) { return false; }
  virtual bool SearchTriggers_Update(Actor* /*body*/, bool /*search*/) { return false; }
  // ---- sounds: a sound event played with volume 1.0, owned by the entity
  // (999: none); the voice's pitch ratio when one was taken.
  virtual bool Sound_PlayEvent(uint32_t /*eventHash*/, uint32_t /*ownerId*/, float /*pitch*/) { return false; }
  // ---- airlocks (continued): whether the compound volume meets the box
  // from lo to hi (false without a volume)
  virtual bool Airlock_IntersectsBox(uint32_t /*index*/, const Vec3& /*lo*/, const Vec3& /*hi*/) { return false; }
};

PlayerWorld* PlayerWorld_Get();
void PlayerWorld_Install(PlayerWorld* world);
