#include "entity/placed/transform_history.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "physics/geometry/box_volume.h"

namespace {

TransformHistoryClockFn g_transformHistoryClock = nullptr;
TransformSweepFn g_transformHistorySweep = nullptr;

TransformHistoryClock TransformHistoryNow(const TransformHistory* h = nullptr) {
  if (g_transformHistoryClock) return g_transformHistoryClock();
  const FrameClock& c = FrameClock_Get();
  return TransformHistoryClock{(h && h->hostClock) ? GameClock_HostTime() : c.gameTotal, c.timeScale, c.paused != 0};
}

// 1 / time scale while running at a usable scale, else 0: turns velocities
// per game second into per real second.
float TransformHistoryVelocityScale(const TransformHistoryClock& c) {
  return (!c.paused && c.timeScale > 0.001f) ? 1.0f / c.timeScale : 0.0f;
}
float TransformHistoryTimeScale(const TransformHistoryClock& c) { return c.paused ? 0.0f : c.timeScale; }

// Marks both cached samplings stale. A game time of 0 would match a cached
// time of 0, so the marks are NaN, which no game time equals: a sample added
// at the very start is still read on the next sampling.
void TransformHistoryForget(TransformHistory* h) {
  h->positionTime = std::numeric_limits<float>::quiet_NaN();
  h->rotationTime = std::numeric_limits<float>::quiet_NaN();
}

void TransformHistoryEmpty(TransformHistory* h) {
  h->newest = kTransformHistoryEmpty;
  h->wrapped = 0;
  TransformHistoryForget(h);
}

uint32_t TransformHistoryPrev(const TransformHistory* h, uint32_t i) { return i == 0 ? h->capacity - 1 : i - 1; }

enum TransformBracketKind { kTransformInside = 0, kTransformForward = 1, kTransformBackward = -1 };

struct TransformBracket {
  uint32_t i, p;
  int kind;
};

// The pair of samples around t (two samples or more).
TransformBracket TransformHistoryFind(const TransformHistory* h, float t) {
  TransformBracket b{uint32_t(h->newest), TransformHistoryPrev(h, uint32_t(h->newest)), kTransformInside};
  if (t > h->samples[b.i].time) {
    b.kind = kTransformForward;
    return b;
  }
  if (t >= h->samples[b.p].time) return b;
  for (uint32_t steps = 0; steps + 2 < h->capacity + 0u && (h->wrapped || b.p > 0); ++steps) {
    b.i = b.p;
    b.p = TransformHistoryPrev(h, b.p);
    if (t >= h->samples[b.p].time) return b;
  }
  if (t < h->samples[b.p].time) b.kind = kTransformBackward;
  return b;
}

Quat TransformHistoryRotationAt(TransformHistory* h, float t) {
  if (t == h->rotationTime) return h->rotation;
  Quat r = Quat_Identity();
  if (h->newest == kTransformHistoryOneSample) {
    r = h->samples[0].rotation;
  } else if (h->newest >= 0) {
    const TransformBracket b = TransformHistoryFind(h, t);
    const TransformSample& si = h->samples[b.i];
    const TransformSample& sp = h->samples[b.p];
    const float dt = si.time - sp.time;
    if (dt > 0.0f && dt <= kTransformHistoryMaxGap) {
      float u = (t - si.time) / dt;
      if (u < -1.0f) u = -1.0f;
      Quat_Slerp(&r, sp.rotation, si.rotation, (u < 0.0f ? u : 0.0f) + 1.0f);
    } else {
      r = si.rotation;
    }
  }
  h->rotation = r;
  h->rotationTime = t;
  return r;
}

Vec3 TransformHistorySweepFrom(const TransformHistory* h, const Vec3& start, const Vec3& motion,
                               const Vec3& centreOffset, const Quat& r) {
  if (!g_transformHistorySweep) return Vec3_Add(start, motion);
  const Aabb& b = h->bounds->box;
  TransformSweep s;
  s.start = start;
  s.motion = motion;
  s.halfExtents = Vec3{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f};
  s.centreOffset = centreOffset;
  Matrix3 m;
  Quat_ToMatrix3(r, &m);
  s.rotation = Matrix3_Transpose(m);
  Vec3 reached = Vec3_Add(start, motion);
  g_transformHistorySweep(s, &reached);
  return reached;
}

bool TransformHistoryIsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

void TransformHistory_SetClock(TransformHistoryClockFn clock) { g_transformHistoryClock = clock; }
void TransformHistory_SetSweep(TransformSweepFn sweep) { g_transformHistorySweep = sweep; }

bool TransformHistory_Construct(TransformHistory* h) {
  *h = TransformHistory{};
  h->samples = static_cast<TransformSample*>(Heap_AllocArray(sizeof(TransformSample), 2));
  if (!h->samples) return false;
  std::memset(h->samples, 0, sizeof(TransformSample) * 2);
  h->capacity = 2;
  return true;
}

void TransformHistory_Free(TransformHistory* h) {
  Heap_Free(h->samples);
  Heap_Free(h->velocities);
  h->samples = nullptr;
  h->velocities = nullptr;
  h->capacity = 0;
  TransformHistoryEmpty(h);
}

bool TransformHistory_SetCapacity(TransformHistory* h, uint32_t n) {
  if (n < 2) n = 2;
  auto* samples = static_cast<TransformSample*>(Heap_AllocArray(sizeof(TransformSample), n));
  if (!samples) return false;
  Vec3* velocities = nullptr;
  if (h->velocities) {
    velocities = static_cast<Vec3*>(Heap_AllocArray(sizeof(Vec3), n));
    if (!velocities) {
      Heap_Free(samples);
      return false;
    }
    std::memset(velocities, 0, sizeof(Vec3) * n);
  }
  std::memset(samples, 0, sizeof(TransformSample) * uint64_t(n));
  Heap_Free(h->samples);
  Heap_Free(h->velocities);
  h->samples = samples;
  h->velocities = velocities;
  h->capacity = n;
  // The new ring holds nothing: the wrap mark of the old one must not let
  // the bracket search step into slots never written.
  TransformHistoryEmpty(h);
  return true;
}

bool TransformHistory_EnableVelocities(TransformHistory* h) {
  if (h->velocities) return true;
  h->velocities = static_cast<Vec3*>(Heap_AllocArray(sizeof(Vec3), h->capacity));
  if (!h->velocities) return false;
  std::memset(h->velocities, 0, sizeof(Vec3) * h->capacity);
  return true;
}

void TransformHistory_AddSample(TransformHistory* h, const Vec3& position, const Quat& rotation, float time,
                                const Vec3* velocity) {
  if (!h->samples || h->capacity < 2) return;
  TransformHistoryForget(h);
  const float stamped = time + h->delay;
  if (h->newest == kTransformHistoryEmpty) {
    TransformSample& s = h->samples[0];
    s.position = position;
    s.rotation = rotation;
    Quat_Normalize(&s.rotation);
    s.time = stamped;
    h->newest = kTransformHistoryOneSample;
    if (h->velocities) h->velocities[0] = velocity ? *velocity : Vec3{0, 0, 0};
    return;
  }
  if (h->newest == kTransformHistoryOneSample) {
    if (!(stamped > h->samples[0].time)) return;
    h->newest = 0;
  } else if (!(stamped > h->samples[h->newest].time)) {
    return;
  }
  const uint32_t previous = uint32_t(h->newest);
  uint32_t slot = previous + 1;
  if (slot >= h->capacity) {
    slot = 0;
    h->wrapped = 1;
  }
  h->newest = int32_t(slot);
  const TransformSample prev = h->samples[previous];
  TransformSample& s = h->samples[slot];
  s.position = position;
  s.rotation = rotation;
  Quat_Normalize(&s.rotation);
  s.time = stamped;
  if (h->velocities) {
    if (velocity) {
      h->velocities[slot] = Vec3_Scale(*velocity, TransformHistoryTimeScale(TransformHistoryNow()));
    } else {
      h->velocities[slot] = Vec3_Scale(Vec3_Sub(position, prev.position), 1.0f / (stamped - prev.time));
    }
  }
}

void TransformHistory_Restart(TransformHistory* h, const Vec3& position, const Matrix3& rotation) {
  TransformHistoryEmpty(h);
  Quat q;
  Matrix3_ToQuat(&q, rotation);
  TransformHistory_AddSample(h, position, q, TransformHistoryNow(h).gameTime, nullptr);
}

void TransformHistory_RestartMoving(TransformHistory* h, const Vec3& position, const Quat& rotation,
                                    const Vec3& velocity, float time) {
  TransformHistoryEmpty(h);
  const float s = TransformHistoryTimeScale(TransformHistoryNow());
  TransformHistory_AddSample(h, Vec3_Sub(position, Vec3_Scale(velocity, 0.1f * s)), rotation, time - 0.1f,
                             &velocity);
  TransformHistory_AddSample(h, position, rotation, time, &velocity);
}

bool TransformHistory_SetHostClock(TransformHistory* h, bool host) {
  const uint8_t want = host ? 1 : 0;
  if (h->hostClock == want) return true;
  h->hostClock = want;
  TransformHistoryEmpty(h);
  if (host && h->capacity < kTransformHistoryHostSamples)
    return TransformHistory_SetCapacity(h, kTransformHistoryHostSamples);
  return true;
}

float TransformHistory_Now(const TransformHistory* h) { return TransformHistoryNow(h).gameTime; }

bool TransformHistory_IsMoving(const TransformHistory* h) {
  if (h->newest < 0) return true;
  const TransformSample& a = h->samples[h->newest];
  const TransformSample& b = h->samples[TransformHistoryPrev(h, uint32_t(h->newest))];
  if (Vec3_DistanceSq(a.position, b.position) >= 1e-6f) return true;
  return std::fabs(Quat_Dot(a.rotation, b.rotation)) < 0.999999f;
}

Vec3 TransformHistory_LatestPosition(const TransformHistory* h) {
  if (h->newest == kTransformHistoryEmpty) return Vec3{0, 0, 0};
  if (h->newest == kTransformHistoryOneSample) return h->samples[0].position;
  return h->samples[h->newest].position;
}

Quat TransformHistory_LatestRotation(const TransformHistory* h) {
  if (h->newest == kTransformHistoryEmpty) return Quat_Identity();
  if (h->newest == kTransformHistoryOneSample) return h->samples[0].rotation;
  return h->samples[h->newest].rotation;
}

void TransformHistory_Interpolate(TransformHistory* h, float t, float limit) {
  const TransformBracket b = TransformHistoryFind(h, t);
  const TransformSample& si = h->samples[b.i];
  const TransformSample& sp = h->samples[b.p];
  const Vec3 delta = Vec3_Sub(si.position, sp.position);
  const float dt = si.time - sp.time;
  if (dt > kTransformHistoryMaxGap || dt <= 0.0f) {
    h->position = si.position;
    h->velocity = Vec3{0, 0, 0};
    return;
  }
  const float ahead = t - si.time;
  const float u = (ahead < limit ? ahead : limit) / dt;
  Vec3 offset, velocity;
  if (h->velocities) {
    const Vec3 vp = h->velocities[b.p], vi = h->velocities[b.i];
    if (b.kind == kTransformForward) {
      velocity = vi;
      offset = Vec3_Scale(vi, dt * u);
    } else if (b.kind == kTransformBackward) {
      velocity = vp;
      offset = Vec3_Sub(Vec3_Scale(vp, dt * (u + 1.0f)), delta);
    } else {
      // Cubic Hermite from sample p to sample i, tangents v x dt.
      const Vec3 p0 = sp.position, p1 = si.position;
      const Vec3 m0 = Vec3_Scale(vp, dt), m1 = Vec3_Scale(vi, dt);
      const Vec3 A = Vec3_Add(Vec3_Add(Vec3_Sub(Vec3_Scale(p0, 2.0f), Vec3_Scale(p1, 2.0f)), m0), m1);
      const Vec3 B = Vec3_Sub(Vec3_Sub(Vec3_Add(Vec3_Scale(p0, -3.0f), Vec3_Scale(p1, 3.0f)), Vec3_Scale(m0, 2.0f)), m1);
      const Vec3 C = m0;
      const float s = u + 1.0f;
      const Vec3 point = Vec3_Add(Vec3_Add(Vec3_Add(Vec3_Scale(A, s * s * s), Vec3_Scale(B, s * s)), Vec3_Scale(C, s)), p0);
      offset = Vec3_Sub(point, p1);
      velocity = Vec3_Scale(Vec3_Add(Vec3_Add(Vec3_Scale(A, 3.0f * s * s), Vec3_Scale(B, 2.0f * s)), C), 1.0f / dt);
    }
  } else {
    velocity = Vec3_Scale(delta, 1.0f / dt);
    offset = Vec3_Scale(delta, u);
  }
  h->velocity = Vec3_Scale(velocity, TransformHistoryVelocityScale(TransformHistoryNow()));

  if (h->pivotMode && h->bounds) {
    const Vec3 c = Aabb_Centre(h->bounds->box);
    Vec3 ci, cp;
    Quat_RotateVec3(si.rotation, &ci, c);
    Quat_RotateVec3(sp.rotation, &cp, c);
    const Vec3 qi = Vec3_Add(si.position, ci), qp = Vec3_Add(sp.position, cp);
    const Vec3 pivotOffset = Vec3_Scale(Vec3_Sub(qi, qp), u);
    Vec3 target = Vec3_Add(qi, pivotOffset);
    const Quat r = TransformHistoryRotationAt(h, t);
    if (b.kind == kTransformForward && !TransformHistoryIsZero(pivotOffset))
      target = TransformHistorySweepFrom(h, qi, pivotOffset, Vec3{0, 0, 0}, r);
    Vec3 rc;
    Quat_RotateVec3(r, &rc, c);
    h->position = Vec3_Sub(target, rc);
    return;
  }
  if (b.kind == kTransformForward && h->bounds) {
    if (TransformHistoryIsZero(offset)) return;  // keeps the last sampled position
    const Quat r = TransformHistoryRotationAt(h, t);
    Vec3 rc;
    Quat_RotateVec3(r, &rc, Aabb_Centre(h->bounds->box));
    h->position = TransformHistorySweepFrom(h, si.position, offset, rc, r);
    return;
  }
  h->position = Vec3_Add(si.position, offset);
}

void TransformHistory_SamplePosition(TransformHistory* h, Vec3* outPosition, Vec3* outVelocity) {
  const TransformHistoryClock now = TransformHistoryNow(h);
  const float t = now.gameTime;
  if (t != h->positionTime) {
    if (h->newest == kTransformHistoryEmpty || !h->samples) {
      h->position = Vec3{0, 0, 0};
      h->velocity = Vec3{0, 0, 0};
    } else if (h->newest == kTransformHistoryOneSample) {
      h->position = h->samples[0].position;
      h->velocity = h->velocities ? Vec3_Scale(h->velocities[0], TransformHistoryVelocityScale(now)) : Vec3{0, 0, 0};
    } else {
      const NetGame* game = NetGame_Get();
      const bool longer = NetGame_IsNetworked() && game && game->longExtrapolation &&
                          (h->mode == kTransformHistoryLongMode || h->bounds);
      TransformHistory_Interpolate(h, t, longer ? kTransformHistoryLongExtrapolate : kTransformHistoryExtrapolate);
    }
    h->positionTime = t;
  }
  if (outPosition) *outPosition = h->position;
  if (outVelocity) *outVelocity = h->velocity;
}

Quat TransformHistory_SampleRotation(TransformHistory* h) {
  if (!h->samples) return Quat_Identity();
  return TransformHistoryRotationAt(h, TransformHistoryNow(h).gameTime);
}

float TransformSampleClock_Map(TransformSampleClock* clock, float senderTime, float now, bool* restart) {
  // The offset follows the earliest arrivals: a sample that comes sooner
  // than the offset says (the link or this machine ran ahead) takes its
  // lag at once and lands on the clock, never ahead of it; a later one
  // moves it only by a share of the difference, so one late arrival moves
  // the others only a little and the samples keep the sender's spacing. A
  // state ahead of the clock would lie ahead of the older sample of the
  // history's pair too, which then carries the object back along the newer
  // one's velocity: past a turn, away from its path. A sample that would
  // land less than half the sender's spacing after the last one (after
  // this machine lost time to a frame longer than the clock counts) is
  // passed over (the last time is given again, which the history ignores):
  // two samples a moment apart would give the history a velocity far
  // beyond the object's, and its extrapolation would throw it.
  constexpr float kFollow = 0.05f;
  constexpr float kLeastSpacing = 0.5f;
  // A lag a second or more off the offset is no jitter: one of the clocks
  // was set (a machine took the host's time), and the samples start again
  // on the clock, the history with them (restart).
  constexpr float kClockSet = 1.0f;
  if (restart) *restart = false;
  // A sample sent again (the same sender time in several records) keeps
  // its place: moving it would add a sample a moment after itself.
  if (clock->known && !(senderTime > clock->lastSenderTime)) return senderTime + clock->offset;
  const float lag = now - senderTime;
  const bool first = !clock->known || std::fabs(lag - clock->offset) >= kClockSet;
  if (first) {
    if (restart && clock->known) *restart = true;
    clock->offset = lag;
  } else if (lag < clock->offset) {
    clock->offset = lag;
  } else {
    clock->offset += (lag - clock->offset) * kFollow;
  }
  clock->known = true;
  clock->lastSenderTime = senderTime;
  const float at = senderTime + clock->offset;
  if (!first && at - clock->lastTime < kLeastSpacing * (senderTime - clock->lastTakenTime)) return clock->lastTime;
  clock->lastTime = at;
  clock->lastTakenTime = senderTime;
  return at;
}
