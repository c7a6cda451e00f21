// The staged impact shot: a hit-phase shot that follows the bullet through
// up to four bodies, one stage per body entered. Each stage has its own
// camera (angle around the bullet line, distance, field of view, from an
// initial to a final value), its own time scales before the hit, inside
// the body and after the exit, and its own durations; a stage may inherit
// them from the stage before. A stage rides along with the bullet, or, when
// it does not track it, orbits the entry point through the widest clear
// arc.
//
// Blueprint keys of stage n are `Victim.` + "%02d." + the key (for example
// `Victim.02.Camera.Angle.Initial`), built by continuing the hash.
#pragma once
#include <cstdint>

#include "game/cameras/bulletcam/impact_shot.h"

constexpr uint32_t kStagedMaxStages = 4;
constexpr uint32_t kStagedVictimPrefix = 0x1af592a6u;  // "Victim."

struct StagedShotStage {
  float angleInitial = 0.0f, angleFinal = 0.0f;
  float offsetInitial = 0.0f, offsetFinal = 0.0f;
  float fovInitial = kShotDefaultFovDegrees * kShotDegreesToRadians;
  float fovFinal = kShotDefaultFovDegrees * kShotDegreesToRadians;
  uint8_t lookAtBullet = 1, trackBullet = 1;
  float timeScalePreHit = 0.0f, timeScaleInternal = 0.0f, timeScalePostExit = 0.0f;
  float duration = 0.0f, impactTime = 0.0f, exitTime = 0.0f;
  uint8_t inheritCamera = 0, inheritTimeScale = 0, inheritDuration = 0;
};

struct StagedShotStageState {
  Vec3 anchor{0, 0, 0};
  float startTime = 0.0f;
  float windowStart = 0.0f, windowEnd = 0.0f;
  uint32_t entry = 0;  // the path index of the stage's entry
};

class StagedImpactShot : public ImpactShot {
 public:
  uint32_t TypeHash() const override { return kShotStagedImpact; }
  void Start() override;
  bool Update(float* step) override;
  void OnImpact() override;
  void ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                     Matrix3* cameraBasis) override;
  bool Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool shared) override;
  void GetXRayView(Vec3* reference, Vec3* focus, Matrix3* frame, float* strength) override;
  void GetXRayPiece(Vec3* point, Matrix3* frame, float* weight) override;
  float TimeScale() override;
  float FieldOfView() override;
  void Load(const AttribSet* blueprint) override;

  StagedShotStage stages[kStagedMaxStages];
  uint32_t stageCount = 0;
  StagedShotStageState state[kStagedMaxStages];
  uint32_t currentStage = 0;
  Vec3 lineDirection{0, 0, 0};
  float xrayFade = 1.0f;
  Vec3 firstImpactPoint{0, 0, 0};
};

// The key of a stage (1 to 4): the `Victim.` hash continued over "%02d."
// and the key text.
uint32_t StagedShot_StageKey(uint32_t stage, const char* key);
void StagedImpactShot_Load(StagedImpactShot* shot, const AttribSet* blueprint);
bool StagedImpactShot_Prepare(StagedImpactShot* shot, const BulletPathEvent* events, uint32_t first, uint32_t last);
// The shot time within the current stage.
float StagedImpactShot_StageTime(const StagedImpactShot* shot);
