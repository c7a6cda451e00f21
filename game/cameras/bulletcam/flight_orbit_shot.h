// The travel-phase shot that circles the flying bullet: the camera rides
// with the bullet at a distance going from the initial to the final offset
// while its angle around the bullet line goes from a start angle to an end
// angle, weaving from side to side up to three times. Where a weave would
// carry the camera through the world it is flattened there; what stays
// free must cover enough of the flight or the shot declines. A whoosh plays
// as the moving camera brushes past geometry.
//
//   FlightOrbitShot shot;
//   shot.Load(travel);                    // weave count clamped to 0..3
//   if (shot.Prepare(path, 0, last, false)) shot.Start();
#pragma once
#include <cstdint>

#include "game/cameras/bulletcam/flight_shots.h"

constexpr uint32_t kFlightOrbitMaxWeaves = 3;

class FlightOrbitShot : public FlightShot {
 public:
  uint32_t TypeHash() const override { return kShotFlightOrbit; }
  void Start() override;
  void End() override { started = 0; }
  void ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                     Matrix3* cameraBasis) override;
  bool Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool shared) override;
  void FlipSide() override {
    angleStart = -angleStart;
    angleEnd = -angleEnd;
  }
  bool StartSide() override;
  bool EndSide() override;
  bool AcceptsKind4Path() override { return false; }
  void Load(const AttribSet* blueprint) override;

  float angleStart = 0.0f, angleEnd = 0.0f;  // radians
  float weaveAngle = 0.0f;
  uint32_t weaveCount = 0;
  float minClear = 1.0f;
  uint32_t whooshSound = 0;
  float whooshProbe = 1.0f;
  float speedMin = 0.1f;
  float speedMax = 1e30f;
  uint8_t lookAtBulletAfterHit = 1;
  uint8_t ignoreCollisions = 0;
  uint8_t weaveFlat[kFlightOrbitMaxWeaves + 2] = {};
  float orbitStart = 0.0f, orbitEnd = 0.0f;
  Vec3 endCamera{0, 0, 0};
  Vec3 targetPoint{0, 0, 0};
  Vec3 lastCamera{0, 0, 0};
  int32_t shooterCollisionId = -1, targetCollisionId = -1;
  uint8_t whooshPlayed = 0;
  uint8_t started = 0;
};

void FlightOrbitShot_Load(FlightOrbitShot* shot, const AttribSet* blueprint);
// Fills the segment's orbit (one radius span and the weave curves) for a
// hit at hitDistance along the segment.
void FlightOrbitShot_BuildOrbit(FlightOrbitShot* shot, float hitDistance);
// Appends one weave part's curves (two through 0 when exactly one of its
// boundaries is flat).
void FlightOrbitShot_AddWeave(FlightOrbitShot* shot, float fromAngle, float toAngle, float start, float length,
                              uint32_t boundary);
