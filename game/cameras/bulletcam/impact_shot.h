// The impact shots: the family of hit-phase shots that run while the
// bullet reaches the target, passes through the body and the X-ray view
// shows the organs it damages. The family keeps the impact's timeline in
// shot time (the hit, the pass out of the body, each organ and each wound)
// and tells the director at each moment; the kinds add the camera's move.
//
//   shot->Start();                       // ImpactShot_Start, then the kind's
//   ImpactShot_ComputeTimeline(shot);    // the kind's Start
//   while (shot->Update(&step)) ...      // hit, pass, organs, wounds
#pragma once
#include <cstdint>

#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"

// Shorter spans than this count as none: the timeline keeps its start.
constexpr float kImpactMinSpan = 0.00001f;

class ImpactShot : public BulletCamShot {
 public:
  ImpactShot();
  void Init(const AttribSet* startup, const AttribSet* travel, const AttribSet* hit) override;
  void Link(BulletCamShot* previous, BulletCamShot* next) override;
  void Start() override;
  void End() override;
  bool Update(float* step) override;
  bool UsesXRay() override { return useVignette != 0; }
  float TimeScale() override { return isLast && impactDone ? postHitTimeScale : timeScale; }
  float PathStart() override { return pathStart; }
  float PathEnd() override { return pathEnd; }
  void Load(const AttribSet* blueprint) override;

  float impactTime = 0.0f;
  float exitTime = 0.0f;
  float postHitTimeScale = 0.0f;
  float pathStart = 0.0f;
  float pathEnd = 0.0f;
  float timelineOffset = 0.0f;
  uint8_t useVignette = 0;
  uint32_t startSound = 0;
  Vec3 trackStart{0, 0, 0}, trackEnd{0, 0, 0};
  Vec3 trackOrigin{0, 0, 0}, trackExit{0, 0, 0};
  Vec3 entryBonePos{0, 0, 0};
  int32_t entryBone = -1;
  Vec3 exitBonePos{0, 0, 0};
  int32_t exitBone = -1;
  float exitDistance = 0.0f;
  float organTimes[kBulletCamMaxOrgans] = {};
  uint32_t nextOrgan = 0;
  float woundTimes[kBulletCamMaxWounds] = {};
  uint32_t nextWound = 0;
  uint32_t hitIndex = 0;
  uint8_t impactDone = 0;
  uint8_t isLast = 0;
};

// A new shot's family defaults: the field of view's defaults come only
// through Load.
void ImpactShot_Construct(ImpactShot* shot);
void ImpactShot_Load(ImpactShot* shot, const AttribSet* blueprint);
void ImpactShot_Start(ImpactShot* shot);
bool ImpactShot_Update(ImpactShot* shot, float* step);
void ImpactShot_ComputeTimeline(ImpactShot* shot);

// ---- what the family asks of the X-ray view (bullet_cam_xray.cpp): the
// view shown on an entity and cleared, an organ damaged, and a wound's
// point in the frame of the wound's bone (the bone, or -1 with the point
// left in world space).
void BulletCamDirector_ShowXRay(BulletCamDirector* director, uint32_t entityId);
void BulletCamDirector_ClearXRay(BulletCamDirector* director);
void BulletCamDirector_DamageOrgan(BulletCamDirector* director, uint32_t index);
int32_t BulletCamDirector_GetWoundBonePoint(BulletCamDirector* director, Vec3* out, const Vec3& point,
                                            uint32_t wound);
