// Trails are placed whole at once: the trail effect starts at the first
// point of its part, oriented along the shot.
#include "game/weapons/firing/bullet_trail.h"

#include "entity/objects/services/object_services.h"
#include "foundation/math/matrix3.h"
#include "game/flow/services/mp_service.h"
#include "game/weapons/damage/damage_records.h"

namespace {

uint32_t StartPart(const ShotTrace& t, uint32_t first, uint32_t templateId) {
  if (templateId == 0) return 0;
  Matrix3 orientation;
  Matrix3_FromDirection(&orientation, Vec3{t.direction[0], t.direction[1], t.direction[2]});
  const Vec3 at{t.points[first][0], t.points[first][1], t.points[first][2]};
  return Fx_SpawnEffect(at, orientation, templateId, kFxKindObject, kEntityGuidNone) != 0 ? 1u : 0u;
}

}  // namespace

uint32_t BulletTrail_Spawn(const ShotTrace& t) {
  if (!MpService_Get()->ServerSettings_BulletTrails()) return 0;
  const uint32_t n = t.count < kShotTraceMaxPoints ? t.count : kShotTraceMaxPoints;
  if (n == 0) return 0;
  // The trail code is the last ricochet's path index, or the count when the
  // bullet never ricocheted.
  const uint32_t ricochet = t.trailCode;
  uint32_t started = StartPart(t, 0, t.trailEffect);
  if (ricochet < n) started += StartPart(t, ricochet, t.trailEffect2 ? t.trailEffect2 : t.trailEffect);
  return started;
}
