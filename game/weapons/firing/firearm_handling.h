// What surrounds the firearm's shot each frame: spread recovery and rise,
// the recoil and low-ammunition timers, the reload's end with the
// ammunition state sent, the trajectory preview and range-finder samples
// while the local player looks through the scope, and the weapon module's
// console variables.
//
//   Firearm_UpdateSpread(f, resting, dt);          // the update does it each frame
//   RangeFinder_AddSample(&rangeFinder, 104.5f);   // nothing when a near value is held
//   WeaponDebug_RegisterVariables();               // once, at start-up
#pragma once
#include <cstdint>

class Firearm;

// The firearm's flag word bit set while the scoped preview ends on a hit.
constexpr uint32_t kFirearmPreviewHit = 0x10u;

// Spread (radians): while the hold-off timer runs it counts down and the
// spread may only rise; otherwise it falls towards the resting spread at
// the recovery rate. Below the resting spread it rises to it at the rise
// rate; finally it is held within [minimum, maximum].
void Firearm_UpdateSpread(Firearm* f, float restingSpread, float dt);

// The small getters (the definition's values, copied into the firearm).
float Firearm_GetRateOfFire(const Firearm* f);
bool Firearm_UsesFxTiming(const Firearm* f);
float Firearm_GetLowAmmoLevel(const Firearm* f);
float Firearm_GetMuzzleSpeed(const Firearm* f);

// A ring of range samples of the player's scope. A distance within the
// tolerance (the Player blueprint's ScopeCamera entry, 0.5 without it) of
// any sample held is not taken; otherwise it is written at the write index,
// stamped with the game time, and the index wraps at the capacity.
constexpr uint32_t kRangeFinderSamples = 8;
struct RangeFinder {
  float samples[kRangeFinderSamples] = {};
  uint32_t capacity = kRangeFinderSamples;
  uint32_t writeIndex = 0;
  float lastSampleTime = -1.0e30f;
  float interval = 0.25f;
  uint8_t toggle = 0;
};
void RangeFinder_AddSample(RangeFinder* rangeFinder, float distance);
float RangeFinder_Tolerance();
// The local player's range finder, which the scope display reads.
RangeFinder* RangeFinder_Local();

// While the local player owns the firearm: scoped (aim mode 3), the
// ballistic preview from the camera sets or clears kFirearmPreviewHit and
// the preview point; scoped or aiming (3 or 4), a range sample in turn.
void Firearm_UpdateTrajectoryPreview(Firearm* f);


// "Corvane.Weapon.ShowBulletPath", "Corvane.Weapon.BulletPathLifetime" and
// "Corvane.Weapon.EnableBulletCam"; registering twice keeps the first.
void WeaponDebug_RegisterVariables();
bool WeaponDebug_BulletCamEnabled();
