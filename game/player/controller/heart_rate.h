// The heart-rate and breath model of the local player's body: a rate in
// beats per minute that rests at 60, rises toward the targets the gait
// sets, jumps with damage and with climbing, vaulting and mantling, and
// falls back by stance. In the scope the breath can be held: the rate then
// climbs slowly, the aim's sway stops and, while the hold started calm,
// time slows and the zoomed field of view narrows (`timeFactor`,
// `fovFactor`). Each beat plays the heartbeat at a pitch of rate / resting.
//
//   HeartRateModel* h = HeartRate_New(body);    // the body keeps it
//   HeartRate_Update(h);                        // once per frame
//   HeartRate_Delete(h);
#pragma once
#include <cstdint>

struct Actor;

struct HeartRateModel {
  Actor* owner = nullptr;
  uint8_t beatOn = 0;
  uint8_t breathHeld = 0;
  uint8_t holdStarted = 0;
  uint8_t steady = 0;
  uint8_t exertionDone = 0;
  float rate = 60.0f;
  float resting = 60.0f;
  float minimum = 55.0f;
  float steadyStart = 60.0f;
  float steadyLimit = 60.0f;
  float holdAllowed = 60.0f;
  float holdLimit = 60.0f;
  float target = 60.0f;
  float beatTimer = 0.0f;
  float riseRate = 3.0f;
  float decayStanding = 2.5f;
  float decayCrouched = 2.5f;
  float decayProne = 2.5f;
  float runTarget = 60.0f;
  float sprintTarget = 60.0f;
  float runRise = 3.0f;
  float sprintRise = 3.0f;
  float beatPulse = 0.0f;
  float recovery = 0.0f;
  float recoveryBase = 3.0f;
  float holdRise = 1.0f;
  float calmFall = 0.5f;
  float heldTime = 0.0f;
  float recoveryScaleStep = 10.0f;
  float recoveryShrink = 0.1f;
  float exertion = 0.0f;
  float climbRise = 10.0f;
  float mantleRise = 9.0f;
  float vaultRise = 6.0f;
  float damageScale = 1.0f;
  float damageMaxRise = 5.0f;
  float lastHealth = 100.0f;
  float damageCooldown = 1.0f;
  float damageTimer = 0.0f;
  float maximum = 180.0f;
  float steadyTimeScale = 0.75f;
  float steadyTimeRate = 0.5f;
  float timeRecoverRate = 1.0f;
  float steadyFovScale = 1.0f;
  float fovRate = 1.0f;
};

void HeartRate_Construct(HeartRateModel* model, Actor* body);
HeartRateModel* HeartRate_New(Actor* body);
void HeartRate_Delete(HeartRateModel* model);
void HeartRate_Update(HeartRateModel* model);
void HeartRate_SetBreathHeld(HeartRateModel* model, bool on);
void HeartRate_Step(HeartRateModel* model);
bool HeartRate_PlayBeat(HeartRateModel* model);
// Message 32819: rate and target back to the resting rate.
void HeartRate_ResetToResting(HeartRateModel* model);
// The body's model, or null.
HeartRateModel* HeartRate_Of(const Actor* body);
// The rate the HUD shows ("Corvane.CMD.HeartRate"): the local player's
// body's rate truncated, 0 without one.
int32_t HeartRate_DisplayValue();
void HeartRate_RegisterCommand();
