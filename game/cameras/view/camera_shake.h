// Camera shakes: short disturbances of the view camera and of the pad's
// motors, described by blueprints of the class `shakes` and started by name
// hash at an entity (the shake follows it and weakens with distance), at a
// point, or everywhere. Every frame the running shakes advance, their
// rotations are added to the view on top of what its owner set, and their
// rumble goes to the active pad.
//
//   int32_t h = CameraShake_Start(NameHash_Compute("Explosion"), sourceGuid);
//   CameraShake_UpdateAll();      // every frame
//   CameraShake_ApplyToView();    // after the view camera was set
//   CameraShake_Stop(h);
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Curve;
struct Vec2Curve;
struct Vec3Curve;

// Flags of a shake blueprint.
constexpr uint32_t kShakeLocalOnly = 0x01;
constexpr uint32_t kShakeFullAtLocal = 0x02;
constexpr uint32_t kShakeLoop = 0x04;
constexpr uint32_t kShakeFixedSign2 = 0x08;
constexpr uint32_t kShakeFixedSign3 = 0x10;
constexpr uint32_t kShakeGameTime = 0x20;
constexpr uint32_t kShakeInCutscenes = 0x80;

constexpr uint32_t kShakeNoSource = kEntityGuidNone;
// The entity the console's shakes start at: the first player.
constexpr uint32_t kShakeConsoleSource = 1000;

struct CameraShake {
  uint32_t blueprintId = 0;
  float radius = 0.0f;
  const Curve* falloff = nullptr;
  const Vec3Curve* amplitude = nullptr;
  const Curve* motor1 = nullptr;
  const Vec2Curve* motor2 = nullptr;
  float rotationDuration = 0.0f;
  float motor1Duration = 0.0f;
  float motor2Duration = 0.0f;
  float motor1Scale = 1.0f;
  float motor2Scale = 1.0f;
  const Vec3Curve* frequency = nullptr;
  uint32_t flags = 0;
  float totalDuration = 0.0f;
  float elapsed = 0.0f;
  float intensity = 1.0f;
  float signs[3] = {1.0f, 1.0f, 1.0f};
  uint32_t source = kShakeNoSource;
  int32_t sourceView = -1;
  Vec3 sourcePosition{0, 0, 0};
  uint8_t global = 0;
  uint8_t paused = 0;
  int32_t handle = -1;
};

// Reads a `shakes` blueprint's properties into the shake; false without it.
bool CameraShake_ReadDefinition(CameraShake* shake, uint32_t shakeHash);
bool CameraShake_ShouldStart(const CameraShake& shake, uint32_t source, const Vec3* point);
int32_t CameraShake_Start(uint32_t shakeHash, uint32_t source);
int32_t CameraShake_StartAtPoint(uint32_t shakeHash, const Vec3& point);
void CameraShake_Stop(int32_t handle);
void CameraShake_StopBySource(uint32_t source);
void CameraShake_StopAll();
void CameraShake_PauseAll(bool paused);
void CameraShake_Advance(CameraShake* shake, bool forced);
void CameraShake_UpdateAll();
void CameraShake_ApplyToView();
// Adds one shake's rotation to the orientation and its rumble to the four
// channel sums, at weight w.
void CameraShake_Evaluate(const CameraShake& shake, Matrix3* orientation, float w, float sums[4]);
// The engine's second phase: everything stopped, handles from 0, outputs
// on, no pad rumbled last, the base orientation the identity, and the two
// commands.
void CameraShake_Reset();
// Shutdown: everything stopped.
void CameraShake_Destroy();

// The running shakes (tests).
uint32_t CameraShake_Count();
CameraShake* CameraShake_Find(int32_t handle);
// The profile's shake-and-vibration switch and the input layer's pad
// switch: with either off the pad's motors are given 0 (the view still
// turns; the profile stops every shake when it turns its switch off).
void CameraShake_SetProfileSwitch(bool on);
void CameraShake_SetPadSwitch(bool on);
