// TransformHistory: timed transform samples that smooth motion arriving in
// steps (network state, scripted moves, physics keyframes). Each sample is
// stored at its time plus a delay of 0.1 s; sampling at the current game
// time interpolates between the two samples around it (cubic Hermite when
// sample velocities are known), extrapolates a bounded time past the newest
// sample and, for an object with a box, stops extrapolated motion where a
// swept box meets an obstacle. Rotation is slerped, never extrapolated.
//
//   TransformHistory h;
//   TransformHistory_Construct(&h);                 // two samples, empty
//   TransformHistory_AddSample(&h, pos, rot, netTime, nullptr);
//   Vec3 p, v;
//   TransformHistory_SamplePosition(&h, &p, &v);    // at the game time
//   Quat r = TransformHistory_SampleRotation(&h);
//   TransformHistory_Free(&h);
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class BoxVolume;

struct TransformSample {
  Vec3 position;
  Quat rotation;
  float time;  // game seconds, the delay included
};

constexpr float kTransformHistoryDelay = 0.1f;
constexpr float kTransformHistoryMaxGap = 0.5f;        // longer gaps snap
constexpr float kTransformHistoryExtrapolate = 0.1f;
constexpr float kTransformHistoryLongExtrapolate = 0.5f;
constexpr int32_t kTransformHistoryEmpty = -2;
constexpr int32_t kTransformHistoryOneSample = -1;
constexpr int32_t kTransformHistoryLongMode = 2;

// Samples whose times come from another machine's clock (a remote
// player's state, a host's record, sent at the sender's game time): mapped
// onto this machine's clock by the lag of their arrival, the earliest
// taken at once and later ones followed slowly. The samples keep the
// sender's spacing, whatever the jitter of their arrival, and land at or
// before the clock when they arrive (one that would come a moment after
// the last is passed over: the last time is given again), so that with
// the history's delay the
// object is drawn between the last two. At the sender's own time both
// samples would lie behind the clock (the object would stand between
// them), at each arrival time the jitter would bend its speed, and stamped
// ahead of the clock both would lie ahead of it and the object would be
// extrapolated backwards, thrown back at every turn.
struct TransformSampleClock {
  float offset = 0.0f;
  float lastSenderTime = 0.0f;  // the offset moves only with a newer sample
  float lastTime = 0.0f;        // the last time given out
  float lastTakenTime = 0.0f;   // its sender time
  bool known = false;
};
// restart (may be null) is set when one of the clocks was set since the
// last sample: the history's samples lie on the old time and must go.
float TransformSampleClock_Map(TransformSampleClock* clock, float senderTime, float now, bool* restart = nullptr);

struct TransformHistory {
  TransformSample* samples = nullptr;  // ring of `capacity`
  Vec3* velocities = nullptr;          // per sample, when enabled
  uint32_t capacity = 0;
  int32_t newest = kTransformHistoryEmpty;  // -2 empty, -1 slot 0 only
  uint8_t wrapped = 0;
  uint8_t pivotMode = 0;  // interpolate the centre of `bounds`
  float delay = kTransformHistoryDelay;
  Vec3 position{0, 0, 0};  // last sampled
  Vec3 velocity{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
  float positionTime = 0.0f;  // NaN once a change makes the cache stale
  float rotationTime = 0.0f;
  int32_t mode = 1;  // 2: long extrapolation in network play
  // The samples' times are the host's (its records'): the history is read
  // at GameClock_HostTime instead of this machine's game time.
  uint8_t hostClock = 0;
  const BoxVolume* bounds = nullptr;  // not owned: the swept stop and pivot
  int32_t reserved = -1;
};

// Capacity 2, empty. False when the sample ring cannot be allocated (the
// history is then unusable and holds nothing to free).
bool TransformHistory_Construct(TransformHistory* history);
void TransformHistory_Free(TransformHistory* history);
// A new ring of max(n, 2) samples (and velocities when enabled) replaces
// the old one, emptied. False, with nothing changed, when out of memory.
bool TransformHistory_SetCapacity(TransformHistory* history, uint32_t n);
// Allocates the per-sample velocities when absent. False when out of memory.
bool TransformHistory_EnableVelocities(TransformHistory* history);
// Adds a sample taken at `time` (stored at time + delay); one not later than
// the newest is ignored. velocity may be null.
void TransformHistory_AddSample(TransformHistory* history, const Vec3& position, const Quat& rotation, float time,
                                const Vec3* velocity);
// Empties the history and adds one sample at the current game time.
void TransformHistory_Restart(TransformHistory* history, const Vec3& position, const Matrix3& rotation);
// Empties the history and adds two samples moving at `velocity`, the second
// at position and time.
void TransformHistory_RestartMoving(TransformHistory* history, const Vec3& position, const Quat& rotation,
                                    const Vec3& velocity, float time);
// Puts the history on the host's clock (or back on this machine's); a
// change empties it, its samples lie on the other clock. On the host's
// clock it holds at least kTransformHistoryHostSamples: that clock runs a
// latency behind the host's newest record, so with two samples of the
// host's spacing it would lie before the older one at every arrival (and
// the object be carried backwards from it); the older samples keep it
// between two. False when out of memory (the clock is set all the same).
constexpr uint32_t kTransformHistoryHostSamples = 4;
bool TransformHistory_SetHostClock(TransformHistory* history, bool host);
// The time the history is read at: the game time, or the host's.
float TransformHistory_Now(const TransformHistory* history);
bool TransformHistory_IsMoving(const TransformHistory* history);
Quat TransformHistory_LatestRotation(const TransformHistory* history);
// The newest sample's position (the origin when empty).
Vec3 TransformHistory_LatestPosition(const TransformHistory* history);
// Position and velocity at the current game time (cached per game time).
void TransformHistory_SamplePosition(TransformHistory* history, Vec3* outPosition, Vec3* outVelocity);
// Rotation at the current game time (cached per game time).
Quat TransformHistory_SampleRotation(TransformHistory* history);
// The position step with an explicit time and extrapolation limit; writes
// history->position and history->velocity.
void TransformHistory_Interpolate(TransformHistory* history, float t, float limit);

// The clock the histories read: the frame clock's game time (or, for a
// history on the host's clock, GameClock_HostTime), time scale and pause
// flag. Tests install their own (null: the frame clock), whose game time
// every history reads.
struct TransformHistoryClock {
  float gameTime;
  float timeScale;
  bool paused;
};
using TransformHistoryClockFn = TransformHistoryClock (*)();
void TransformHistory_SetClock(TransformHistoryClockFn clock);

// The swept stop of extrapolated motion: a box of half extents, whose centre
// lies at the reference point plus centreOffset, turned by rotation (rows:
// the box's axes in world space), moved from start along motion. The hook
// writes the reference point it reaches. Null: the whole motion.
struct TransformSweep {
  Vec3 start;
  Vec3 motion;
  Vec3 halfExtents;
  Vec3 centreOffset;
  Matrix3 rotation;
};
using TransformSweepFn = void (*)(const TransformSweep& sweep, Vec3* outReached);
void TransformHistory_SetSweep(TransformSweepFn sweep);
