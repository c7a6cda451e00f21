// The look step's game-wide tuning: the pad and mouse sensitivity curves,
// the sway, drift and slow-down values (blueprints override them) and the
// user's look options.
#pragma once
#include <cstdint>

struct AttribSet;

struct LookSensitivityCurve {
  float minX = 0.1f, minY = 0.1f, maxX = 1.0f, maxY = 1.0f, exponentX = 1.0f, exponentY = 1.0f;
};

struct PlayerAimTuning {
  float lookThreshold = 0.1f;
  float lookAccumLimit = 0.5f;
  float suppressTime = 0.1f;
  float standingKickScale = 0.2f;
  float kickHeartScale = 0.01f;
  float hitKickMin = 0.05f;
  float hitKickMax = 0.15f;
  float driftSpring = 5.0f;
  float driftDamping = 2.5f;
  float yawPhaseRate = 0.98f;
  float yawPhaseHeartRate = 0.001f;
  float yawPhaseStandingScale = 0.5f;
  float pitchPhaseRate = 2.21f;
  float pitchPhaseHeartRate = 0.001f;
  float pitchPhaseStandingScale = 0.5f;
  float yawAmplitude = 0.0025f;
  float yawAmplitudeHeart = 0.0001f;
  float pitchAmplitude = 0.01f;
  float slowdownRange = 30.0f;
  float slowdownNear = 2.0f;
  float slowdownFarFactor = 2.0f;
  float slowdownNearFactor = 1.0f;
};

// The profile's look options and the display's aspect ratio.
struct LookUserOptions {
  bool invertY = false;
  bool levelWhenIdle = false;
  float normalX = 0.5f, normalY = 0.5f;
  float zoomedX = 0.5f, zoomedY = 0.5f;
  float aspect = 4.0f / 3.0f;
};

LookSensitivityCurve& Look_PadCurve();
LookSensitivityCurve& Look_MouseCurve();
PlayerAimTuning& Look_Tuning();
LookUserOptions& Look_UserOptions();
// Six values from the property names of the curve continued over `suffix`.
void LookSensitivityCurve_Load(LookSensitivityCurve* curve, const AttribSet* set, const char* suffix);
