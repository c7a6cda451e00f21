// The engine voices every vehicle body drives: a sound set read from the
// vehicle blueprint (one property key per voice, in voice order 0 idle,
// 1 running, 2 front, 3 rear, then the armed classes' turret voices) with
// the engine pitch range, and the per-frame engine update that swaps the
// idle voice for the running, front and rear voices while the vehicle
// moves.
//
//   VehicleSoundSet_Init(&sounds, kCarSoundKeys, 4);
//   VehicleSoundSet_Read(&sounds, blueprint);          // on activation
//   VehicleEngineSound_Update(&sounds, frame, guid);   // every frame
//   VehicleSoundSet_Release(&sounds);                  // destroyed, gone
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct AttribSet;
struct AudioSoundDefinition;

constexpr uint32_t kVehicleSoundSlots = 7;
constexpr uint32_t kVehicleSoundIdle = 0, kVehicleSoundRunning = 1, kVehicleSoundFront = 2, kVehicleSoundRear = 3;
constexpr uint32_t kVehicleAttrMinPitch = 0xF2F66440u;
constexpr uint32_t kVehicleAttrMaxPitch = 0x865834D2u;
// The property keys of the wheeled classes' four voices.
constexpr uint32_t kWheeledSoundKeys[4] = {0x19AEAF55u, 0x19B0AB52u, 0xC2A2F737u, 0xC2A2F737u};

struct VehicleSoundSet {
  uint32_t count = 0;
  uint32_t keys[kVehicleSoundSlots] = {};
  const AudioSoundDefinition* definitions[kVehicleSoundSlots] = {};
  int32_t voices[kVehicleSoundSlots] = {-1, -1, -1, -1, -1, -1, -1};
  float minPitch = 0.0f;
  float maxPitch = 10.0f;
  float basePitch = 1.0f;     // the running voice's ratio when it started
  float currentPitch = 1.0f;  // the rise-limited pitch of the wheeled classes
};

// What one frame of the engine update needs of the body.
struct VehicleEngineFrame {
  bool moving = false;
  Vec3 position{0, 0, 0};
  Vec3 front{0, 0, 0};
  Vec3 rear{0, 0, 0};
  float target = 0.0f;        // the running voice's pitch target
  bool riseLimited = true;    // wheeled: rises by 0.001 a frame at most
};

void VehicleSoundSet_Init(VehicleSoundSet* set, const uint32_t* keys, uint32_t count);
// Definitions of the slots whose property the blueprint has (null: no
// definition of that id) and the pitch range; no blueprint changes nothing.
void VehicleSoundSet_Read(VehicleSoundSet* set, const AttribSet* blueprint);
// A voice is live while the sound system exists and the voice plays.
bool VehicleSound_IsLive(const VehicleSoundSet* set, uint32_t slot);
// Moves a live voice to the point, else starts the slot's sound there.
void VehicleSound_Keep(VehicleSoundSet* set, uint32_t slot, const Vec3& at, uint32_t owner);
void VehicleSound_Stop(VehicleSoundSet* set, uint32_t slot);
void VehicleEngineSound_Update(VehicleSoundSet* set, const VehicleEngineFrame& frame, uint32_t owner);
// The frame of a wheeled class: moving as given, the front and rear points
// along the third orientation column, target = speed x 0.1 x base pitch.
VehicleEngineFrame VehicleEngineFrame_Wheeled(const VehicleSoundSet* set, bool moving, const Vec3& position,
                                              const Matrix3& orientation, float speed, float front, float rear);
// Releases every voice (stopped with its release sound); handles -1.
void VehicleSoundSet_Release(VehicleSoundSet* set);
// Plays a sound of the blueprint's hash property once at the point, with
// no handle kept; false when the property or its definition is missing.
bool VehicleSound_PlayOnce(const AttribSet* blueprint, uint32_t property, const Vec3& at, uint32_t owner);
