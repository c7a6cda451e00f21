/*
 * Turns a shot trace into one or two pooled trail effects and carries them through to their end.
 * BulletTrail_Spawn copies the trace's points into slot splines and either starts an effect or
 * leaves a slot waiting with a negative clock. BulletTrails_Update then ages the slots, moves the
 * travelling effects and starts the waiting ones. All of it works on one static slot array, where
 * a zero effect id means free and the sign of elapsed tells a running slot from a waiting one.
 */
#include "game/weapons/firing/bullet_trail.h"

#include "entity/objects/services/object_services.h"
#include "foundation/math/matrix3.h"
#include "foundation/spatial/spline.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "game/weapons/damage/damage_records.h"
#include "resources/services/render_effects_particles.h"
#include "resources/services/render_effects_trails.h"

namespace {

constexpr uint32_t kEffectCommandEnd = 2;
constexpr uint32_t kEffectCommandStop = 4;

BulletTrailSlot g_slots[kBulletTrailSlots];

// Effect ids handed out by the effect system are never 0; the pool keys free
// slots on it.
bool EffectAlive(uint32_t id) { return id != 0 && RenderEffectsParticles_Get()->FindEffect(id); }

// The point at a distance along the path, by its cumulative length table.
Vec3 PointAtDistance(const Spline* s, float distance) {
  // The curve runs between the inner control points, so n points give n - 3 segments. The test for
  // 4 keeps the unsigned subtraction from wrapping.
  const uint32_t segments = s->controlPointCount >= 4 ? s->controlPointCount - 3 : 0;
  Vec3 p{0, 0, 0};
  if (segments == 0 || s->lengths.count < segments + 1) {
    if (s->controlPointCount > 1) p = s->points[1];
    return p;
  }
  uint32_t i = 0;
  while (i + 1 < segments && s->lengths[i + 1] < distance) ++i;
  // With lengths 0, 10, 30 and distance 15 the loop stops at i = 1, so from is 10, span is 20 and
  // t is 0.25. A zero-length segment gives t = 0 instead of dividing by zero.
  const float from = s->lengths[i], span = s->lengths[i + 1] - from;
  float t = span > 0.0f ? (distance - from) / span : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  Spline_EvaluateSegment(s, int32_t(i), t, &p);
  return p;
}

Vec3 StartPoint(const Spline* s) { return PointAtDistance(s, 0.0f); }
Vec3 EndPoint(const Spline* s) { return PointAtDistance(s, Spline_TotalLength(s)); }

// Starts a trail effect at the path's start; in cooperative and single-player
// games the effect is laid on the whole path (the trail listener's work).
uint32_t StartEffect(BulletTrailSlot* slot, uint32_t templateId, const Vec3& direction, bool onPath) {
  Matrix3 orientation;
  Matrix3_FromDirection(&orientation, direction);
  const uint32_t id = Fx_SpawnEffect(StartPoint(slot->spline), orientation, templateId, kFxKindObject,
                                     kEntityGuidNone);
  if (id != 0 && onPath) RenderEffectsTrails_Get()->SetEffectPath(id, slot->spline);
  return id;
}

void FillPath(BulletTrailSlot* slot, const ShotTrace& t, uint32_t first, uint32_t count) {
  // The buffer is fixed, so first + count must stay within the trace's points; BulletTrail_Spawn
  // clamps the count before calling.
  Vec3 points[kShotTraceMaxPoints];
  for (uint32_t i = 0; i < count; ++i)
    points[i] = Vec3{t.points[first + i][0], t.points[first + i][1], t.points[first + i][2]};
  Spline_Clear(slot->spline);
  Spline_SetPoints(slot->spline, count, points);
}

// The spline stays allocated for the slot's next trail; only the effect id and the clock are
// cleared.
void ResetSlot(BulletTrailSlot* s) {
  s->effectId = 0;
  s->elapsed = 0.0f;
  s->speed = 0.0f;
}

}  // namespace

void BulletTrails_Init() {
  for (BulletTrailSlot& s : g_slots) {
    if (!s.spline) s.spline = new Spline;
    Spline_Clear(s.spline);
    ResetSlot(&s);
  }
}

const BulletTrailSlot& BulletTrails_Slot(uint32_t index) { return g_slots[index % kBulletTrailSlots]; }

void BulletTrails_ReleaseFinished() {
  // A waiting slot has a template id in effectId, which would fail the alive test, so slots with a
  // negative clock are left alone.
  for (BulletTrailSlot& s : g_slots)
    if (s.effectId != 0 && s.elapsed >= 0.0f && !EffectAlive(s.effectId)) ResetSlot(&s);
}

int32_t BulletTrails_FindSlot() {
  for (uint32_t i = 0; i < kBulletTrailSlots; ++i)
    if (g_slots[i].effectId == 0) return int32_t(i);
  int32_t oldest = -1;
  // Waiting slots are passed over because their id is a template, and a stop command needs a
  // running effect. On equal ages the lower index wins.
  for (uint32_t i = 0; i < kBulletTrailSlots; ++i)
    if (g_slots[i].elapsed >= 0.0f && (oldest < 0 || g_slots[i].elapsed > g_slots[oldest].elapsed))
      oldest = int32_t(i);
  // Every slot waiting to start holds no effect to take over.
  if (oldest < 0) return -1;
  RenderEffectsTrails_Get()->QueueCommand(g_slots[oldest].effectId, kEffectCommandStop);
  ResetSlot(&g_slots[oldest]);
  return oldest;
}

uint32_t BulletTrail_Spawn(const ShotTrace& t) {
  if (!GameMultiplayerServerSettings_Get()->ServerSettings_BulletTrails()) return 0;
  if (!g_slots[0].spline) BulletTrails_Init();
  BulletTrails_ReleaseFinished();
  const uint32_t n = t.count < kShotTraceMaxPoints ? t.count : kShotTraceMaxPoints;
  if (n == 0 || t.trailEffect == 0) return 0;
  // The trail code is the last ricochet's path index, or the count when the
  // bullet never ricocheted.
  const uint32_t r = t.trailCode;
  const bool adversarial = GameType_IsAdversarial();
  const Vec3 direction{t.direction[0], t.direction[1], t.direction[2]};

  const int32_t first = BulletTrails_FindSlot();
  if (first < 0) return 0;
  BulletTrailSlot* a = &g_slots[first];
  // The ricochet point belongs to both parts, so the two trails meet. With n = 6 and r = 3 the
  // first part takes points 0 to 3 and the second points 3 to 5.
  FillPath(a, t, 0, r < n ? r + 1 : n);
  a->effectId = StartEffect(a, t.trailEffect, direction, !adversarial);
  a->elapsed = 0.0f;
  a->speed = t.speed;
  // An effect id of 0 leaves the slot free, so nothing has to be undone here.
  if (a->effectId == 0) return 0;
  uint32_t started = 1;
  const float length = Spline_TotalLength(a->spline);
  if (r >= n) return started;

  const int32_t second = BulletTrails_FindSlot();
  if (second < 0) return started;
  BulletTrailSlot* b = &g_slots[second];
  FillPath(b, t, r, n - r);
  const uint32_t templateId = t.trailEffect2 ? t.trailEffect2 : t.trailEffect;
  b->speed = t.speed;
  // Without a positive speed there is no arrival time to divide out, so the second part starts at
  // once, laid on its path.
  if (!adversarial || t.speed <= 0.0f) {
    b->effectId = StartEffect(b, templateId, direction, true);
    b->elapsed = 0.0f;
    return b->effectId != 0 ? started + 1 : started;
  }
  // The second part starts when the bullet reaches the ricochet point; a
  // part that would start at once still waits one frame.
  b->effectId = templateId;
  // The clock starts at minus the flight time of the first part: 150 units at 300 units per second
  // give -0.5.
  b->elapsed = length > 0.0f ? -(length / t.speed) : -1e-6f;
  return started + 1;
}

void BulletTrails_Update(float dt, float gameDt) {
  if (!g_slots[0].spline) return;
  BulletTrails_ReleaseFinished();
  RenderEffectsTrails* fx = RenderEffectsTrails_Get();
  const bool adversarial = GameType_IsAdversarial();
  for (BulletTrailSlot& s : g_slots) {
    if (s.effectId == 0) continue;
    const float length = Spline_TotalLength(s.spline);
    if (!adversarial || s.elapsed >= 0.0f) {
      if (!EffectAlive(s.effectId)) continue;
      const float previous = s.elapsed;
      s.elapsed += dt;
      // Here the age serves only BulletTrails_FindSlot, which picks the longest-running trail to
      // take over.
      if (!adversarial) continue;
      // Testing the age before this frame's step lets the effect be placed on the path's end for
      // one frame before it is told to end. The slot stays taken until the effect is gone.
      if (length <= s.speed * previous) {
        if (!fx->EffectEnding(s.effectId)) fx->QueueCommand(s.effectId, kEffectCommandEnd);
      } else {
        const float d = s.speed * s.elapsed;
        fx->SetEffectPosition(s.effectId, PointAtDistance(s.spline, d < length ? d : length));
      }
      continue;
    }
    s.elapsed += gameDt;
    if (s.elapsed < 0.0f) continue;
    const Vec3 from = StartPoint(s.spline);
    Vec3 dir = Vec3_Sub(EndPoint(s.spline), from);
    Vec3_Normalize(&dir);
    // The template id must be read before StartEffect's result overwrites the same field.
    const uint32_t templateId = s.effectId;
    s.effectId = StartEffect(&s, templateId, dir, false);
    if (s.effectId == 0) {
      ResetSlot(&s);
      continue;
    }
    // The clock has usually run a little past zero, and that surplus counts as flight: from -0.010
    // a step of 0.016 leaves 0.006, which at 300 units per second is 1.8 units along.
    const float d = s.speed * s.elapsed;
    fx->SetEffectPosition(s.effectId, d < length ? PointAtDistance(s.spline, d) : EndPoint(s.spline));
  }
}
