/*
 * Keeps trails as ring buffers of points and turns them into triangle strips. A trail grows behind
 * a moving head, or is laid out in one go along a spline, a line or the caller's points. The
 * emitter holds an array of trails with the live ones in front; its update extends or builds the
 * shape, ages the trails and writes their vertices into the frame's mapped buffer, and its render
 * later draws the ranges recorded there. A per-particle set is fed from outside through the free
 * functions, and its update does little more than age the trails.
 */
#include "render/effects/particles/trail_emitter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/spatial/spline.h"
#include "foundation/time/clock.h"
#include "render/effects/particles/particle_emitter.h"
#include "render/effects/particles/particle_renderer.h"
#include "render/scene/world/noise.h"
#include "resources/effects/effect_definitions.h"
#include "resources/effects/fx_templates.h"

namespace {

Vec3 TrailP3(const float* f) { return Vec3{f[0], f[1], f[2]}; }
void TrailSet4(float* out, const Vec3& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  out[3] = 0.0f;
}
// A zero vector stays zero instead of dividing by zero; used as a side vector it gives the strip
// no width at that point.
Vec3 TrailUnit(const Vec3& v) {
  const float l = Vec3_Length(v);
  return l > 0.0f ? Vec3_Scale(v, 1.0f / l) : Vec3{0, 0, 0};
}
Vec3 TrailMadd(const Vec3& a, const Vec3& b, float s) { return Vec3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }
// The largest sample of the table, or 0 for an empty curve; the bounds are built from these
// maxima.
float TrailCurveMax(const Curve& c) {
  float best = c.sampleCount ? c.samples[0] : 0.0f;
  for (uint32_t i = 1; i < c.sampleCount; ++i) best = std::fmax(best, c.samples[i]);
  return best;
}

}  // namespace

// ---- one trail --------------------------------------------------------------------

uint32_t Trail_Capacity(const TrailDef* def) {
  if (!def) return 2;
  double x;
  if (def->flags & kTrailDistanceSpaced) {
    // The negated comparison also catches a NaN, here and in the test of x below.
    if (!(def->segmentLength > 0.0f)) return 2;
    x = double(def->length) / double(def->segmentLength);
  } else {
    x = double(def->pointRate) * double(def->duration);
  }
  if (!(x > 0.0)) return 2;
  // The intervals rounded up, plus one point to close the last: length 10 at segment length 3
  // gives 4 + 1 = 5 points. The limit is tested in double, before a huge value could overflow the
  // cast.
  const double n = std::ceil(x) + 1.0;
  if (n > double(kPfxMaxParticles)) return kPfxMaxParticles;
  return n < 2.0 ? 2u : uint32_t(n);
}

void Trail_Free(Trail* trail) {
  std::free(trail->ring);
  *trail = Trail{};
}

void Trail_Reset(Trail* trail, const TrailDef* def) {
  const uint32_t capacity = Trail_Capacity(def);
  // The ring is reused while the capacity stays the same; old points remain in memory but a count
  // of 0 hides them. A failed allocation leaves capacity 0, which Trail_Push and
  // Trail_AddHeadPoint treat as a trail that takes no points.
  if (trail->capacity != capacity) {
    std::free(trail->ring);
    trail->ring = static_cast<TrailPoint*>(std::calloc(capacity, sizeof(TrailPoint)));
    trail->capacity = trail->ring ? capacity : 0;
  }
  trail->age = trail->fraction = 0.0f;
  trail->opacity = 1.0f;
  trail->start = trail->count = 0;
  trail->vertexStart = trail->vertexCount = 0;
}

// Index 0 is the oldest point and count - 1 the head. With capacity 4 and start 3, index 2 is slot
// 1. The capacity must not be 0.
TrailPoint* Trail_Point(Trail* trail, uint32_t i) { return &trail->ring[(trail->start + i) % trail->capacity]; }
const TrailPoint* Trail_Point(const Trail* trail, uint32_t i) {
  return &trail->ring[(trail->start + i) % trail->capacity];
}

void Trail_Push(Trail* trail, const Vec3& position, const Vec3& side) {
  if (trail->capacity == 0) return;
  // A full ring gives up its oldest point: with capacity 4, start 0 and count 4, start becomes 1
  // and the new point lands in slot 0, the one just freed.
  if (trail->count == trail->capacity) {
    trail->start = (trail->start + 1) % trail->capacity;
    --trail->count;
  }
  TrailPoint* p = Trail_Point(trail, trail->count++);
  TrailSet4(p->position, position);
  TrailSet4(p->side, side);
}

// The newest point is a head that follows the emitter; the one before it is the last fixed point.
// A call measures from that fixed point to the new place, fixes points in between at the trail's
// spacing, and finally moves the head. The trail's fraction keeps how much of an interval lies
// between the last fixed point and the head.
void Trail_AddHeadPoint(Trail* trail, const TrailDef* def, const Vec3& at, const Matrix3* rotation, float dt) {
  if (!def || trail->capacity == 0) return;
  const bool faceCamera = (def->flags & kTrailFaceCamera) != 0;
  const Vec3 side = rotation && !faceCamera ? Matrix3_Column(*rotation, 1) : Vec3{0, 0, 0};
  const bool distance = (def->flags & kTrailDistanceSpaced) != 0;
  const float segment = def->segmentLength;
  if (trail->count >= 2) {
    const TrailPoint* before = Trail_Point(trail, trail->count - 2);
    const Vec3 q = TrailP3(before->position), qSide = TrailP3(before->side);
    // Points from the new place back to the last fixed point, so t is 0 at the head and 1 at the
    // fixed point.
    const Vec3 delta = Vec3_Sub(q, at);
    const float length = Vec3_Length(delta);
    float g = length;
    const bool smooth = (def->flags & kTrailSmooth) && trail->count >= 3;
    Vec3 c3{0, 0, 0}, c2{0, 0, 0};
    if (smooth) {
      // The direction to the next older point, scaled to the length of delta, serves as the
      // curve's tangent at the fixed point, so the new piece joins the old one without a kink.
      Vec3 m = Vec3_Sub(TrailP3(Trail_Point(trail, trail->count - 3)->position), q);
      const float ml = Vec3_Length(m);
      if (ml > 0.0f) m = Vec3_Scale(m, length / ml);
      // Coefficients of a Hermite cubic from the new place (tangent delta) to q (tangent m). Since
      // delta is q - at, they reduce to m - delta and delta - m, which vanish on straight motion
      // and leave a line.
      c3 = Vec3_Add(Vec3_Add(delta, Vec3_Scale(at, 2.0f)), Vec3_Add(Vec3_Scale(q, -2.0f), m));
      c2 = Vec3_Sub(Vec3_Add(Vec3_Scale(delta, -2.0f), Vec3_Add(Vec3_Scale(at, -3.0f), Vec3_Scale(q, 3.0f))), m);
    }
    // Turns the present head into a fixed point and pushes a copy as the new head, which the end
    // of the function moves to its real place. Calls must go from large t to small, or the ring
    // would lose its order from oldest to newest.
    auto insert = [&](float t) {
      const Vec3 point = smooth ? Vec3_Add(Vec3_Add(Vec3_Scale(c3, t * t * t), Vec3_Scale(c2, t * t)),
                                           Vec3_Add(Vec3_Scale(delta, t), at))
                                : TrailMadd(at, delta, t);
      const Vec3 s = faceCamera ? Vec3{0, 0, 0} : TrailUnit(Vec3_Add(Vec3_Scale(side, 1.0f - t), Vec3_Scale(qSide, t)));
      TrailPoint* head = Trail_Point(trail, trail->count - 1);
      TrailSet4(head->position, point);
      TrailSet4(head->side, s);
      Trail_Push(trail, point, s);
    };
    if (distance) {
      // A trail without a positive spacing fixes no points (the loop would
      // never end).
      if (segment > 0.0f && length > 0.0f) {
        // Bounds the work after a long jump: more insertions than the ring has room for would just
        // push out points added in this same loop.
        uint32_t guard = trail->capacity + 1;
        while (g > segment && guard-- > 0) {
          // With segment 1 and length 2.5, g takes the values 1.5 and 0.5, so points are fixed at
          // t 0.6 and 0.2 and the fraction ends at 0.5.
          g -= segment;
          insert(g / length);
        }
        trail->fraction = g / segment;
      }
    } else {
      // Time spacing spreads the points due in this step evenly over the distance moved. A total
      // of 2.25 fixes points at t 1.25 / 2.25 and 0.25 / 2.25 and carries 0.25 over.
      trail->fraction += dt * def->pointRate;
      const float total = trail->fraction;
      uint32_t guard = trail->capacity + 1;
      while (trail->fraction > 1.0f && guard-- > 0) {
        trail->fraction -= 1.0f;
        insert(total > 0.0f ? trail->fraction / total : 0.0f);
      }
      // Reached when the guard ended the loop; the backlog is dropped rather than carried into the
      // next step.
      if (trail->fraction > 1.0f) trail->fraction = 1.0f;
    }
  } else if (trail->count == 1) {
    if (distance) {
      const Vec3 first = TrailP3(Trail_Point(trail, 0)->position);
      // An emitter that has not moved gets no second point, which would make a segment of no
      // length.
      if (first.x == at.x && first.y == at.y && first.z == at.z) return;
      trail->fraction = segment > 0.0f ? Vec3_Length(Vec3_Sub(first, at)) / segment : 0.0f;
    } else {
      trail->fraction += dt * def->pointRate;
    }
    Trail_Push(trail, at, side);
  } else {
    Trail_Push(trail, at, side);
  }
  // Whichever branch ran, the newest point ends exactly at the given place with the current side.
  TrailPoint* head = Trail_Point(trail, trail->count - 1);
  TrailSet4(head->position, at);
  TrailSet4(head->side, side);
}

void Trail_SetPoints(Trail* trail, const TrailDef* def, const Vec3* points, uint32_t n) {
  Trail_Reset(trail, def);
  // The caller's shape is kept whole (up to the frame's limit).
  const uint32_t wanted = n > kPfxMaxParticles ? kPfxMaxParticles : n;
  // If the larger ring cannot be allocated the old one stays, and pushing then keeps the last
  // points of the shape that fit.
  if (wanted > trail->capacity) {
    if (auto* ring = static_cast<TrailPoint*>(std::calloc(wanted, sizeof(TrailPoint)))) {
      std::free(trail->ring);
      trail->ring = ring;
      trail->capacity = wanted;
    }
  }
  for (uint32_t i = 0; points && i < n; ++i) Trail_Push(trail, points[i], Vec3{0, 0, 0});
  trail->fraction = 1.0f;
}

namespace {

// Samples a path from its start at steps of the segment length, with the last sample clamped to
// the end: a total of 10 at segment 3 gives points at 0, 3, 6, 9 and 10. The ring is sized by the
// definition, not by the path, so when it is too small the pushes drop the beginning of the path.
void BuildAlong(Trail* trail, const TrailDef* def, float total, Vec3 (*at)(const void*, float, Vec3*),
                const void* user) {
  Trail_Reset(trail, def);
  if (!(def->segmentLength > 0.0f) || !(total >= 0.0f)) return;
  const double steps = std::ceil(double(total) / double(def->segmentLength)) + 1.0;
  const uint32_t n = steps > double(kPfxMaxParticles) ? kPfxMaxParticles : uint32_t(steps);
  for (uint32_t i = 0; i < n; ++i) {
    const float distance = std::fmin(float(i) * def->segmentLength, total);
    Vec3 tangent{0, 0, 1};
    Vec3 p = at(user, distance, &tangent);
    if (def->flags & kTrailWave) {
      float wave[3] = {0, 0, 0};
      // The wave repeats along the path: at frequency 0.25, distance 6 gives 1.5 and so samples
      // the curve at 0.5. The sample is then turned into a frame built from the path's tangent.
      Vec3Curve_SampleTable(&def->waveCurve, wave, std::fmod(distance * def->waveFrequency, 1.0f));
      Matrix3 frame;
      Matrix3_FromDirection(&frame, TrailUnit(tangent));
      p = Vec3_Add(p, Matrix3_MulVec3(frame, Vec3{wave[0], wave[1], wave[2]}));
    }
    Trail_Push(trail, p, Vec3{0, 0, 0});
  }
  trail->fraction = total > def->segmentLength ? 0.0f : total / def->segmentLength;
}

struct LineArgs {
  Vec3 start, direction;
};

}  // namespace

void Trail_BuildAlongLine(Trail* trail, const TrailDef* def, const Vec3& start, const Vec3& direction, float length) {
  if (!def) return;
  LineArgs line{start, direction};
  BuildAlong(
      trail, def, length,
      [](const void* user, float distance, Vec3* tangent) {
        const LineArgs* l = static_cast<const LineArgs*>(user);
        *tangent = l->direction;
        // The distance is a true length just when the direction is a unit vector; Update passes a
        // column of its rotation.
        return TrailMadd(l->start, l->direction, distance);
      },
      &line);
}

void Trail_BuildAlongSpline(Trail* trail, const TrailDef* def, const Spline* path) {
  if (!def || !path) return;
  BuildAlong(
      trail, def, Spline_TotalLength(path),
      [](const void* user, float distance, Vec3* tangent) {
        const Spline* s = static_cast<const Spline*>(user);
        Vec3 p{0, 0, 0};
        Spline_PointAtDistance(s, distance, &p);
        Spline_TangentAtDistance(s, distance, tangent);
        return p;
      },
      path);
}

// ---- the emitter ------------------------------------------------------------------

EffectEmitter* TrailEmitter_Create(EffectInstance* owner, uint32_t definitionId) {
  return new TrailEmitter(owner, definitionId);
}

TrailEmitter* TrailEmitter_From(EffectEmitter* emitter) { return emitter ? emitter->AsTrailEmitter() : nullptr; }

TrailEmitter::TrailEmitter(EffectInstance* owner, uint32_t definitionId) : EffectEmitter(definitionId), owner(owner) {
  if (const TrailDef* def = TrailDef_Find(definitionId)) {
    TrailEmitter_AllocTrails(this, 1);
    // Has to follow the allocation, which sets the live count to 0.
    liveCount = 1;
    Trail_Push(&trails[0], position, Matrix3_Column(rotation, 1));
    (void)def;
  }
}

TrailEmitter::~TrailEmitter() {
  for (uint32_t i = 0; i < trailCount; ++i) Trail_Free(&trails[i]);
  delete[] trails;
}

// Replaces the whole array, so points held by the old trails are lost. The new trails are empty
// and none is live until the caller raises the count.
void TrailEmitter_AllocTrails(TrailEmitter* set, uint32_t n) {
  for (uint32_t i = 0; i < set->trailCount; ++i) Trail_Free(&set->trails[i]);
  delete[] set->trails;
  const TrailDef* def = TrailDef_Find(set->definitionId);
  n = n > kPfxMaxParticles ? kPfxMaxParticles : n;
  set->trails = n ? new Trail[n] : nullptr;
  set->trailCount = n;
  for (uint32_t i = 0; i < n; ++i) Trail_Reset(&set->trails[i], def);
  set->liveCount = 0;
}

void TrailEmitter_BindToParticles(TrailEmitter* set, uint32_t maxParticles) {
  TrailEmitter_AllocTrails(set, maxParticles);
  set->perParticle = true;
}

void TrailEmitter_SetLiveCount(TrailEmitter* set, uint32_t n) { set->liveCount = n < set->trailCount ? n : set->trailCount; }

// Retires a trail without freeing its ring, which moves along for later reuse. Of trails A B C D
// with three live, removing index 1 gives A C D B with two live. The others keep their order, so a
// caller that indexes trails by particle must shift its own entries the same way.
void TrailEmitter_MoveTrailToEnd(TrailEmitter* set, uint32_t index) {
  if (index >= set->trailCount) return;
  Trail dead = set->trails[index];
  std::memmove(set->trails + index, set->trails + index + 1, (set->trailCount - index - 1) * sizeof(Trail));
  set->trails[set->trailCount - 1] = dead;
  if (set->liveCount > index) --set->liveCount;
}

void TrailEmitter_ResetParticleTrail(TrailEmitter* set, uint32_t index, const Vec3& at) {
  if (index >= set->trailCount) return;
  Trail* t = &set->trails[index];
  Trail_Reset(t, TrailDef_Find(set->definitionId));
  Trail_Push(t, at, Vec3{0, 0, 0});
  // Raising the count to index + 1 also makes live whatever trails lie below that index.
  if (set->liveCount < index + 1) set->liveCount = index + 1;
}

void TrailEmitter_AddParticlePoint(TrailEmitter* set, uint32_t index, const Vec3& at) {
  if (index >= set->liveCount) return;
  // There is no rotation, so the points get a zero side vector. The time step is the one stored by
  // the last Update, which therefore has to run before points are added.
  Trail_AddHeadPoint(&set->trails[index], TrailDef_Find(set->definitionId), at, nullptr, set->lastStep);
}

float TrailEmitter_ParticleTrailLife(const TrailEmitter* set, float particleLife) {
  const TrailDef* def = set ? TrailDef_Find(set->definitionId) : nullptr;
  if (!def) return 0.0f;
  if (def->flags & 0x1) return particleLife;
  return std::fmin(def->trailLifetime, particleLife);
}

void TrailEmitter::Place(const Vec3& at, const Matrix3& newRotation, bool jump) {
  // On a jump the existing points move along, otherwise the next head point would stretch a
  // segment across the gap. The shift is taken before the base call, while position still holds
  // the old place.
  if (jump) {
    const Vec3 delta = Vec3_Sub(at, position);
    for (uint32_t i = 0; i < liveCount; ++i)
      for (uint32_t k = 0; k < trails[i].count; ++k) {
        float* p = Trail_Point(&trails[i], k)->position;
        p[0] += delta.x;
        p[1] += delta.y;
        p[2] += delta.z;
      }
  }
  EffectEmitter::Place(at, newRotation, jump);
}

void TrailEmitter::Start() {
  EffectEmitter::Start();
  if (perParticle || trailCount == 0) return;
  // A trail still alive is continued with its points and a fresh age; a new one is begun when none
  // is left.
  if (liveCount > 0) {
    trails[0].age = 0.0f;
    return;
  }
  built = false;
  liveCount = 1;
  Trail_Reset(&trails[0], TrailDef_Find(definitionId));
  Trail_Push(&trails[0], position, Matrix3_Column(rotation, 1));
}

void TrailEmitter::SetTrailPoints(const Vec3* points, uint32_t n) {
  const TrailDef* def = TrailDef_Find(definitionId);
  if (!def || perParticle || trailCount == 0) return;
  Trail_SetPoints(&trails[0], def, points, n);
  if (liveCount == 0) liveCount = 1;
  built = true;  // the caller's shape, not the emitter's path
}

// Goes to dead trails too, but Trail_Reset puts the opacity back to 1. It shows once the vertices
// are next written.
void TrailEmitter::SetElementsAlpha(float alpha) {
  for (uint32_t i = 0; i < trailCount; ++i) trails[i].opacity = alpha;
}

void TrailEmitter::Stop(bool immediate) {
  EffectEmitter::Stop(immediate);
  const TrailDef* def = TrailDef_Find(definitionId);
  // Without this the trail stays live and goes on being updated until its age retires it.
  if (def && (immediate || (def->flags & kTrailClearOnStop))) liveCount = 0;
}

void TrailEmitter::Update(float dt, float duration, bool visible) {
  EffectEmitter::Update(dt, duration, visible);
  lastStep = dt;
  const TrailDef* def = TrailDef_Find(definitionId);
  if (!def) return;
  // A per-particle set's vertices are its particle emitter's to write.
  if (!perParticle)
    for (uint32_t i = 0; i < trailCount; ++i) trails[i].vertexCount = 0;
  if (!perParticle && !built && liveCount > 0) {
    // A path or line is laid out once and then left alone until Start or a new shape; a path takes
    // precedence over the line flag. Otherwise the head follows the emitter on each update.
    if (owner->path) {
      Trail_BuildAlongSpline(&trails[0], def, owner->path);
      built = true;
    } else if (def->flags & kTrailLine) {
      Trail_BuildAlongLine(&trails[0], def, position, Matrix3_Column(rotation, 2), def->length);
      built = true;
    } else {
      Trail_AddHeadPoint(&trails[0], def, position, &rotation, dt);
    }
  }
  // The index advances when a trail is kept. Retiring one brings the next trail to the same index
  // and lowers the live count, so the loop still visits it and ends.
  for (uint32_t i = 0; i < liveCount;) {
    Trail& t = trails[i];
    const bool ages = !(def->flags & kTrailAgeWhenStopped) || owner->state != kEffectActive;
    // Age is a share of the lifetime: 0.1 s of a 2 s lifetime adds 0.05. With a lifetime of 0 or
    // less the trail does not age.
    if (def->trailLifetime > 0.0f && ages) t.age += dt / def->trailLifetime;
    if (perParticle) {
      ++i;
      continue;
    }
    if (t.age <= 1.0f) {
      TrailEmitter_RenderTrail(this, i);
      ++i;
    } else {
      TrailEmitter_MoveTrailToEnd(this, i);
    }
  }
}

uint32_t TrailEmitter::GetSortKey(uint32_t entryIndex) {
  const TrailDef* def = TrailDef_Find(definitionId);
  if (!def) return EffectEmitter::GetSortKey(entryIndex);
  return Fx_RenderSortKey(position, def->frames.blendMode, uint32_t(def->frames.texture), false, entryIndex);
}

void TrailEmitter::Render() {
  const TrailDef* def = TrailDef_Find(definitionId);
  if (!def || owner->colour == 0) return;
  for (uint32_t i = 0; i < liveCount; ++i) {
    Trail& t = trails[i];
    if (t.vertexCount == 0) continue;
    // Without a valid camera TrailEmitter_RenderTrail claims a range but writes nothing into it,
    // so it must not be drawn.
    if (Pfx_Camera().valid) {
      Pfx_BindMaterial(def->frames.texture, def->frames.crossfadeFrames, 0.0f, false, def->frames.blendMode,
                       (owner->kind & kEffectSpawnSecondLayer) != 0);
      Pfx_DrawVertices(t.vertexStart, t.vertexCount, true, t.count);
    }
    t.vertexStart = 0;
  }
}

bool TrailEmitter::GetRandomParticlePosition(Vec3* out, float /*secondsBack*/) {
  if (liveCount == 0 || !out) return false;
  // Segments are equally likely whatever their length. A trail with one point or none uses one
  // random step of the owner, a longer one three, so this call affects the owner's later random
  // values.
  const Trail& t = trails[(Random_Step(&owner->random) >> 1) % liveCount];
  if (t.count == 0) return false;
  if (t.count == 1) {
    *out = TrailP3(Trail_Point(&t, 0)->position);
    return true;
  }
  const uint32_t segment = (Random_Step(&owner->random) >> 1) % (t.count - 1);
  const float o = Random_StepFloat01(&owner->random);
  *out = Vec3_Lerp(TrailP3(Trail_Point(&t, segment)->position), TrailP3(Trail_Point(&t, segment + 1)->position), o);
  return true;
}

void TrailEmitter::AccumulateBounds(Aabb* box, float /*duration*/) {
  const TrailDef* def = TrailDef_Find(definitionId);
  if (!def || !box) return;
  // The box comes from the definition's maxima and the emitter's place, not from the points in the
  // ring.
  Aabb local{0, 0, 0, 0, 0, 0};
  if (def->flags & kTrailLine) {
    if (def->flags & kTrailWave)
      for (uint32_t i = 0; i < def->waveCurve.sampleCount; ++i) Aabb_AddPoint(&local, TrailP3(def->waveCurve.samples + 3 * i));
    // The line runs along local Z, which matches the rotation column that Update builds it from;
    // the box is turned by that rotation further down.
    local.maxZ += std::fmax(def->length, 0.0f);
  }
  if (def->flags & kTrailOffset) Aabb_AddPoint(&local, Vec3_Scale(TrailP3(def->offsetDirection), TrailCurveMax(def->offsetCurve)));
  // Half the greatest width plus the greatest noise, on all sides: a width of 2 and noise of 0.5
  // grow the box by 1.5.
  float grow = 0.5f * std::fmax(TrailCurveMax(def->widthCurve), 0.0f);
  if (def->flags & kTrailNoise) grow += std::fmax(TrailCurveMax(def->noiseCurve), 0.0f);
  local = Aabb{local.minX - grow, local.maxX + grow, local.minY - grow, local.maxY + grow, local.minZ - grow,
               local.maxZ + grow};
  if (def->flags & kTrailLine) {
    Aabb turned;
    Aabb_Transform(&turned, local, rotation, false);
    local = turned;
  }
  Aabb_AddBox(box, Aabb{local.minX + position.x, local.maxX + position.x, local.minY + position.y,
                        local.maxY + position.y, local.minZ + position.z, local.maxZ + position.z});
}

// ---- vertices -----------------------------------------------------------------------

namespace {

const TextureFrame kTrailWholeTexture{0.0f, 0.0f, 1.0f, 1.0f, 0.0f};

Vec3 Displace(const TrailDef* def, const Vec3& p, float d, float clock) {
  Vec3 out = p;
  if (def->flags & kTrailOffset) out = TrailMadd(out, TrailP3(def->offsetDirection), Curve_SampleTable(&def->offsetCurve, d));
  if (def->flags & kTrailNoise) {
    Vec3 n{0, 0, 0};
    // The noise is looked up at the stored point, not the offset one, so the offset does not
    // change the pattern.
    Noise_PerlinVector(Vec3{p.x * def->noiseScaleXZ, p.y * def->noiseScaleY, p.z * def->noiseScaleXZ},
                       clock * def->noiseSpeed, &n);
    out = TrailMadd(out, n, Curve_SampleTable(&def->noiseCurve, d));
  }
  return out;
}

// Linear ramps by camera distance: near 2 to 4 gives 0.5 at distance 3, far 10 to 20 gives 0.5 at
// 15. Equal ends cut off at once instead of dividing by zero. Past the end of a ramp the factor is
// negative; the caller clamps the alpha afterwards.
float TrailFade(float alpha, float d, uint32_t flags, uint32_t nearFlag, uint32_t farFlag, float nearStart, float nearEnd,
           float farStart, float farEnd) {
  if ((flags & nearFlag) && d < nearEnd) alpha *= nearEnd == nearStart ? 0.0f : (d - nearStart) / (nearEnd - nearStart);
  if ((flags & farFlag) && d > farStart) alpha *= farStart == farEnd ? 0.0f : (d - farEnd) / (farStart - farEnd);
  return alpha;
}

}  // namespace

void TrailEmitter_RenderTrail(TrailEmitter* set, uint32_t index) {
  if (index >= set->trailCount) return;
  Trail& t = set->trails[index];
  // Cleared first, so an early return below leaves the trail with nothing to draw.
  t.vertexStart = t.vertexCount = 0;
  const TrailDef* def = TrailDef_Find(set->definitionId);
  const bool visible = set->owner->colour != 0;
  if (!def || t.count < 2 || !visible) return;
  const uint32_t c = t.count;
  uint32_t first = 0;
  // Two vertices a point, claimed in one piece. When the frame's buffer has no room the trail is
  // left out for this frame.
  ParticleVertex* out = Pfx_AllocVertices(2 * c, visible, &first);
  if (!out) return;
  const PfxCamera& camera = Pfx_Camera();
  t.vertexStart = first;
  t.vertexCount = 2 * c;
  if (!camera.valid) return;
  const uint32_t k = t.capacity;
  const float f = t.fraction, e = t.age;
  // The parameter step between neighbouring points, scaled by the ring's capacity and not by the
  // points present; a capacity of 2 would divide by zero.
  const float u = (k == 2 || k == 3) ? 1.0f : 1.0f / float(k - 2);
  const bool relative = EffectInstance_Layer(set->owner) == 2;
  const float clock = GameClock_Time();
  const float* tint = EffectInstance_GetTint(set->owner);
  const TextureFrame* a = nullptr;
  const TextureFrame* b = nullptr;
  float weight = 0.0f;
  if (def->frames.crossfadeFrames) {
    if (!FrameTable_FindPair(&def->frames, e, def->trailLifetime, &a, &b, &weight, 0)) a = b = nullptr;
  } else {
    a = b = FrameTable_Find(&def->frames, e, def->trailLifetime, 0);
  }
  if (!a) a = &kTrailWholeTexture;
  if (!b) b = a;
  // Points, parameters and displaced places.
  Vec3 oldest = TrailP3(Trail_Point(&t, 0)->position);
  // The parameter runs from 0 at the head towards 1 at the tail of a full trail. With capacity 6,
  // all six points and fraction 0.5, the oldest comes to 1.125 and the next to 0.875. The oldest
  // is then drawn halfway towards its neighbour and set to 1, so the tail slides along instead of
  // losing a whole segment at once.
  float p0 = c >= 2 ? (float(c) - 2.0f) * u + f * u : 0.0f;
  if (p0 > 1.0f && c >= 2) {
    oldest = Vec3_Lerp(oldest, TrailP3(Trail_Point(&t, 1)->position), std::fmin((p0 - 1.0f) / u, 1.0f));
    p0 = 1.0f;
  }
  auto parameter = [&](uint32_t i) {
    if (i + 1 == c) return 0.0f;
    return i == 0 ? p0 : (float(c) - 2.0f - float(i)) * u + f * u;
  };
  // Chooses what drives offset and noise: the place among the points present, the trail's age, or
  // the parameter above.
  auto displacement = [&](uint32_t i) {
    if (def->flags & kTrailPointParameter) {
      if (i == 0) return 1.0f;
      if (i + 1 == c) return 0.0f;
      return (float(c) - 2.0f - float(i)) / std::fmax(f + float(c) - 2.0f, 0.0001f) + f / float(c - 1);
    }
    return (def->flags & kTrailAgeParameter) ? e : parameter(i);
  };
  auto displaced = [&](uint32_t i) {
    const Vec3 p = i == 0 ? oldest : TrailP3(Trail_Point(&t, i)->position);
    Vec3 d = Displace(def, p, displacement(i), clock);
    // In layer 2 the points are taken relative to the camera. Its position is added after the
    // noise, so camera movement does not stir the pattern.
    if (relative) d = Vec3_Add(d, camera.position);
    return d;
  };
  for (uint32_t i = 0; i < c; ++i) {
    const Vec3 point = displaced(i);
    const float pi = parameter(i);
    Vec3 direction;
    if (def->flags & kTrailFaceCamera) {
      // The direction spans both neighbours, or one at the ends, using displaced places so that
      // the strip follows its own noise.
      const Vec3 from = displaced(i == 0 ? 0 : i - 1), to = displaced(i + 1 == c ? c - 1 : i + 1);
      direction = Vec3_Sub(to, from);
    } else {
      direction = TrailP3(Trail_Point(&t, i)->side);
    }
    float colour[4] = {1, 1, 1, 1};
    Vec4Curve_SampleTable(&def->colour, colour, pi);
    colour[3] *= Curve_SampleTable(&def->alphaCurve, e);
    const float distance = Vec3_Length(Vec3_Sub(camera.position, point));
    colour[3] = TrailFade(colour[3], distance, def->flags, kTrailNearFade, kTrailFarFade, def->nearFadeStart,
                     def->nearFadeEnd, def->farFadeStart, def->farFadeEnd);
    if (def->flags & kTrailTinted)
      for (int n = 0; n < 3; ++n) colour[n] *= tint[n];
    float half = Curve_SampleTable(&def->widthCurve, (def->flags & kTrailAgeParameter) ? e : pi) * 0.5f;
    if (def->flags & kTrailWidthWave) {
      const float speed = def->widthWaveSpeed;
      // The sign keeps the time part from going negative while the age is at most 1: speed -2 at
      // age 0.25 gives (-1 + 0.25) x -2 = 1.5.
      const float sign = speed > 0.0f ? 1.0f : (speed < 0.0f ? -1.0f : 0.0f);
      half *= Curve_SampleTable(&def->widthWaveCurve,
                                std::fmod((sign + e) * speed + pi * def->widthWaveFrequency, 1.0f));
    }
    Vec3 side;
    if (def->flags & kTrailFaceCamera) {
      const Vec3 dn = TrailUnit(direction), view = TrailUnit(Vec3_Sub(camera.position, point));
      const float dv = std::fabs(Vec3_Dot(dn, view));
      // Seen end on, the cross product has no usable direction, so the strip collapses there.
      side = dv >= 0.999999f ? Vec3{0, 0, 0} : TrailUnit(Vec3_Cross(dn, view));
      // Fades out just before that collapse: the factor is about 1 at dv 0.999 and 0.5 at 0.9995.
      if ((def->flags & kTrailEdgeFade) && dv > 0.999f) colour[3] *= (1.0f - dv) * 1000.0129f;
    } else {
      side = direction;
    }
    // The clamp also turns negative fade results into 0; the opacity is applied after it.
    colour[3] = std::fmin(std::fmax(colour[3], 0.0f), 1.0f) * t.opacity;
    auto texU = [&](const TextureFrame* frame) {
      float value;
      if (pi >= 1.0f) value = frame->ub;
      else if (pi <= 0.0f || frame->ua == frame->ub) value = frame->ua;
      else value = frame->ua + (frame->ub - frame->ua) * pi;
      return value + e * def->uScroll;
    };
    const float ua = texU(a), ub = texU(b);
    // The two edges alternate, minus side first, in the order a triangle strip needs.
    for (int s = 0; s < 2; ++s) {
      ParticleVertex& v = out[2 * i + uint32_t(s)];
      const Vec3 at = TrailMadd(point, side, s == 0 ? -half : half);
      v.position[0] = at.x;
      v.position[1] = at.y;
      v.position[2] = at.z;
      v.position[3] = weight;
      std::memcpy(v.colour, colour, sizeof colour);
      v.uv0[0] = ua;
      v.uv0[1] = s == 0 ? a->va : a->vb;
      v.uv1[0] = ub;
      v.uv1[1] = s == 0 ? b->va : b->vb;
      v.uv2[0] = v.uv2[1] = 0.0f;
    }
  }
}
