// Easing curves and direction blends: a fraction in [0, 1] reshaped by one
// of three curves (animation blending), and a unit direction turned toward a
// target over a duration along an easing curve (AI heads and aims).
//
//   float e = Ease(0.25f, kEaseSqrt);            // 0.5
//
//   DirectionBlend blend;                        // current = where it points now
//   blend.StartWithDuration(target, 0.4f);       // or DirectionBlend_StartBySpeed
//   blend.elapsed += dt;                         // the owner advances time
//   Vec3 dir = DirectionBlend_Current(&blend);
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

enum EaseType : int32_t {
  kEaseLinear = 0,
  kEaseSqrt = 1,            // sqrt(x)
  kEaseInverseSqrt = 2,     // 1 - sqrt(1 - x)
  kEaseInverseSmooth = 3,   // the inverse of 3t^2 - 2t^3
};

// The reshaped fraction; any other type gives x.
float Ease(float x, int32_t type);

// A turn from a start direction to a target direction. Other classes derive
// from it and may override the two start operations.
class DirectionBlend {
 public:
  virtual ~DirectionBlend() = default;
  // Turns from the current direction toward `target`.
  virtual void Start(const Vec3& target);
  // Sets the duration, restarts the time and starts toward `target`.
  virtual void StartWithDuration(const Vec3& target, float duration);

  Vec3 start{0, 0, 0};
  Vec3 target{0, 0, 0};
  Vec3 current{1, 0, 0};
  float elapsed = 0;   // seconds, advanced by the owner
  float duration = 0;  // seconds
  int32_t curve = 0;   // 1 t^2, 2 (2 - t) t, 3 (3 - 2t) t^2, else t
  Quat rotation{0, 0, 0, 1};  // start to target
};

// start = current; target stored; rotation = shortest arc start -> target.
void DirectionBlend_Start(DirectionBlend* blend, const Vec3& target);
// duration stored, elapsed = 0, then the blend's Start with the target.
void DirectionBlend_SetDuration(DirectionBlend* blend, const Vec3& target, float duration);
// duration = angle(current, target) / speed (0 when speed is not above 0),
// then the blend's StartWithDuration.
void DirectionBlend_StartBySpeed(DirectionBlend* blend, const Vec3& target, float radiansPerSecond);
// Eased progress (1 when the duration is not above 0; not clamped).
float DirectionBlend_Progress(const DirectionBlend* blend);
// The current direction, also stored in the blend.
Vec3 DirectionBlend_Current(DirectionBlend* blend);

// Points the blend at `direction` now: start, target and current all become
// it and no turn is left.
void DirectionBlend_SetNow(DirectionBlend* blend, const Vec3& direction);
// Moves the blend's time on by dt (never past its duration) and returns the
// current direction.
Vec3 DirectionBlend_Advance(DirectionBlend* blend, float dt);

// ---- the route driving tasks' heading: Update moves the time on by dt while
// a duration is set; once past it both become 0 (the blend rests on its
// target); SampleAt puts the blend at the fraction t of a 1 s turn.
Vec3 DirectionBlend_Update(DirectionBlend* blend, float dt);
Vec3 DirectionBlend_SampleAt(DirectionBlend* blend, float t);
