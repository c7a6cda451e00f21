// The HUD's player read-outs: the heart and breath gauges, the wind meter,
// the reticule's scale, the explosive fuse, the reload figure and the
// weapon and item texts, recomputed by the HUD object's frame update. The
// small rules are functions of their inputs so that the update and the
// tests share them.
//
//   HudObject_UpdateHeartAndBreath(hud);   // steps of HudObject_Update
//   HudObject_UpdateWindMeter(hud);
#pragma once
#include <cstdint>

class HudObject;
struct Actor;
struct HeartRateModel;

// What the read-outs keep beside the variables: the rate shown, the item
// and weapon texts, the co-op bleed-out seconds shown, the reload span.
struct HudReadoutState {
  int32_t heartRate = 0;
  const char16_t* itemName = nullptr;
  uint32_t itemImage = 0xD980407Eu;
  const char16_t* weaponName = nullptr;
  float bleedoutSeconds = 0;
  float reloadStart = 0, reloadEnd = 0;
  bool reloading = false;
  bool timerRunningOut = false;  // the match clock below its running-out time
};
HudReadoutState& HudReadouts_State();
void HudReadouts_Reset();
// A body that is down (bleeding out, waiting for its revive).
bool HudActor_IsDowned(const Actor* actor);

// The frame update's steps.
void HudObject_UpdateHeartAndBreath(HudObject* hud);
void HudObject_UpdateWindMeter(HudObject* hud);
void HudObject_UpdateReticule(HudObject* hud);
void HudObject_UpdateExplosiveTimer(HudObject* hud);
void HudObject_UpdateBulletDropMarker(HudObject* hud);
// The weapons-and-ammunition display (with the selection wheel's timer),
// after the weapon read-outs of the frame.
void HudObject_UpdateWeaponDisplay(HudObject* hud, float dt);
// An item worth showing is in use, by its state word (current state in
// bits 4-7, the last request's type in 13-16, the request phase in 17-20):
// in an action state (5 to 7), in a sub-state request (phase 6), or after a
// request of type 6 outside states 0 and 3.
bool HudWeaponDisplay_Worthy(uint32_t stateWord);
// What wakes the display. The current weapon: a weapon (item kind 0) that
// is its slot's current item, with both counts 0 and worth showing, or with
// a count and reloading, worth showing or its clip empty; it restarts the
// hold. The held item: a thrown one (kind 2) worth showing; it leaves the
// hold as it is.
struct HudWeaponDisplayInput {
  bool weapon = false;  // a current weapon of kind 0, its slot's current item
  uint32_t weaponWord = 0;
  bool reloading = false;
  int32_t clip = 0, reserve = 0;
  bool heldThrown = false;  // a held item of kind 2
  uint32_t heldWord = 0;
};
enum class HudWeaponDisplayWake { kNone, kRestartHold, kShow };
HudWeaponDisplayWake HudWeaponDisplay_Wake(const HudWeaponDisplayInput& in);
// The hold: while shown and below the hold time the timer runs; reaching it
// the display and the show-all flag clear, and the timer starts again from
// 0 when a count is left (else it stays at the hold time).
void HudWeaponDisplay_Hold(bool* display, float* timer, uint8_t* showAll, float holdTime, bool countsLeft, float dt);
// The heart and breath step against a model (tests; the update passes the
// body's own).
void HudHeart_Update(HudObject* hud, const HeartRateModel* model, float dt, float gameTime, bool scopeOpen,
                     uint32_t viewState);

// "Qel.HUD.BPMRateOfChange": from the integer rate against the last one
// over the frame time; kept (`previous`) when the rate is unchanged other
// than at 60, or when no time passed (a paused frame).
float HudHeart_RateOfChange(int32_t rate, uint32_t last, float dt, float previous);
// "Qel.HUD.HeartBeatOn" while blinking: on three half-periods a second.
bool HudHeart_BlinkOn(float gameTime);
// "Qel.HUD.WindStrength" of the lateral wind and the full strength; the
// direction is 1, 0 or -1 by the side of 0.5.
float HudWind_Strength(float lateral, float fullStrength);
float HudWind_Direction(float strength);
// The lateral wind: the wind along the right axis of the horizontal facing.
float HudWind_Lateral(float windX, float windY, float windZ, float facingX, float facingZ);
// "Corvane.HUD.ReticuleScalarX" of Y and the screen's aspect (equal on 16:9).
float HudReticule_ScalarX(float scalarY, float aspect);
// "Corvane.HUD.ShowAimReticule" and "Corvane.HUD.FadeReticuleOnWeaponUse":
// a body with an aim target (not 999) shows the reticule; else a living body
// that aims, or whose controller is in view state 2, shows it and fades it
// on weapon use; otherwise neither.
struct HudReticuleSwitches {
  bool show = false;
  bool fadeOnWeaponUse = false;
};
HudReticuleSwitches HudReticule_Switches(uint32_t aimTarget, bool alive, bool aiming, uint32_t viewState);
// Whether the bullet-drop marker may show: forced by
// "Qel.HUD.AlwaysShowBulletDropMarker", else with the aiming aid on (and the
// tactical blueprint, when there is one, allowing it), wind or bullet drop
// applying and the breath held. The blueprints may be null.
struct AttribSet;
struct HudBulletDropRules {
  bool always = false, aimingAid = true, windOn = true, bulletDropOn = true, adversarial = false, breathHeld = false;
  const AttribSet* tactical = nullptr;
  const AttribSet* weaponDifficulty = nullptr;
};
bool HudBulletDrop_Allowed(const HudBulletDropRules& rules);
// The ray to the predicted impact point stopped more than 0.1 m short.
bool HudBulletDrop_Obscured(float hitDistance, float pointDistance);
// The fuse shown: truncated while held and primed, rounded up once placed
// (item state 2 or 4), else 0.
int32_t HudFuse_Shown(uint32_t itemState, float secondsLeft);
// The planned reload: the start animation, one round animation per missing
// round (round-by-round weapons) or the full reload, then the end.
float HudReload_Planned(float start, float perRound, float full, float end, bool perRoundReload, int32_t rounds,
                        int32_t capacity);
// "Qel.HUD.ReloadingMetric" while reloading: the share of the span gone,
// 0..1; a span of 0 gives 1.
float HudReload_Metric(float now, float start, float end);

// The co-op read-outs of one actor (the local player's body or the
// partner's).
struct HudCoopActorState {
  bool present = false, dead = false, downed = false, reviving = false;
  float bleedoutLeft = 0, reviveLeft = 0, reviveDuration = 0;
};
struct HudCoopReadout {
  bool bleedout = false, revive = false;
  float bleedoutSeconds = 0, progress = 0;
};
HudCoopReadout HudCoop_Readout(const HudCoopActorState& local, const HudCoopActorState& partner);
