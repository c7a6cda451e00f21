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

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

class EntityCore;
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

// The aim point the player camera reads each frame: the previous point
// takes the current one, and the current becomes the muzzle's origin plus
// the player's aim direction times the aimed distance (range 1000).
void Firearm_UpdateAimPoint(Firearm* f);


// ---- the clip, the round and the spent cases (firearm_attachments.cpp) ----
// The hand bone on the owner's model and the case bone on the weapon
// model; the firearm's reload flag bits; the two ejector kinds.
constexpr uint32_t kFirearmHandBone = 0x3B33BED5u;
constexpr uint32_t kFirearmCaseBone = 0x36687B54u;
constexpr uint32_t kFirearmClipInHand = 0x1u;
constexpr uint32_t kFirearmCasesPending = 0x4u;
constexpr uint32_t kFirearmEjectCase = 0, kFirearmEjectClip = 1;
// The ejectors: the case model when the ammunition names none, the case
// sound, the cases of a ring (5 for an owner answering query B, else at
// most 10, the clip and 5 per unit of the rate of fire) and the clip's
// lifetime.
constexpr uint32_t kFirearmDefaultCaseModel = 0x3880AD49u;
constexpr uint32_t kFirearmCaseSound = 0x94DD9381u;
constexpr uint32_t kFirearmOwnerBCases = 5, kFirearmMaxCases = 10;
constexpr float kFirearmCasesPerRate = 5.0f;
constexpr float kFirearmClipLifetime = 5.0f;
// The ejectors made with the weapon's model on an owner body (a case
// ejector needs the holder's definition record, a clip ejector the clip
// entry's `Skin`), their capacity, and their deletion with the model.
void Firearm_BuildEjectors(Firearm* f, uint32_t bpClass);
uint32_t Firearm_CaseEjectorCapacity(const Firearm* f);
void Firearm_DeleteEjectors(Firearm* f);
// Weapon-model animation events: a spent case, the old clip out, the clip
// to the hand and back to the weapon.
constexpr uint32_t kFirearmEventCase = 0x10000u;
constexpr uint32_t kFirearmEventClipOut = 0x20000u;
constexpr uint32_t kFirearmEventClipToHand = 0x1000000u;
constexpr uint32_t kFirearmEventClipBack = 0x8000000u;

// The velocity of an ejected clip: straight up (y down) at 2, unless the
// frame time is not 0 and the bone moved less than 1 since its sample, when
// it is the displacement over the frame time, at most 2 long.
Vec3 Firearm_ClipLaunchVelocity(const Vec3& bone, const Vec3& sample, float dt);
// The old clip launched by the clip ejector from the hand bone (fromHand;
// the clip-in-hand flag is set) or from the clip's marker point.
void Firearm_EjectClip(Firearm* f, bool fromHand);
// One frame of a reload's clip: the old clip out, the hand and marker
// samples, the clip (a thrown weapon's round) to the hand and back.
void Firearm_UpdateReloadClip(Firearm* f, float dt);
// The spent case of a weapon-model case event (cases pending, or any
// full-auto firearm): one case at the case bone, 2 along a direction within
// 20 degrees of the bone's x axis. True when the event was taken.
bool Firearm_UpdateSpentCases(Firearm* f);

// ---- the nearby-target counter of the bullet camera (nearby_targets.cpp) -------
// Live characters (first count) and vehicle bodies (second count) whose
// model bounds reach within the radius of the centre; the ignored id is
// skipped, and tanks only with admitTanks. Each counted entity adds the
// `Score` of its own blueprint entry (0 without one) to the sum.
struct NearbyTargets {
  Vec3 centre{0, 0, 0};
  float radius = 0.0f;
  uint32_t ignoreId = kEntityGuidNone;
  bool admitTanks = false;
  int32_t characters = 0, vehicles = 0;
  float scoreSum = 0.0f;
};
void NearbyTargets_Visit(NearbyTargets* counter, uint32_t entityId);
// The `Score` of the entity's own blueprint entry; 0 without one (or
// without the entity).
float NearbyTargets_Score(const EntityCore* o);

// "Corvane.Weapon.ShowBulletPath", "Corvane.Weapon.BulletPathLifetime" and
// "Corvane.Weapon.EnableBulletCam"; registering twice keeps the first.
void WeaponDebug_RegisterVariables();
bool WeaponDebug_BulletCamEnabled();
