// The service's hit-part test: the body of the GUID tested part by part
// where it stands.
#include "game/entities/base/body_hit_parts.h"
#include "game/entities/base/game_entity_body.h"
#include "game/entities/game_entities_service.h"
#include "physics/geometry/ray_query.h"

bool GameEntitiesService::Body_RayTestHitParts(uint32_t bodyGuid, const Vec3& origin, const Vec3& direction,
                                               float length, int32_t* hitPart) {
  GameEntityBody* body = GameEntityBodyRegistry_Find(bodyGuid);
  if (!body) return false;
  RayQuery q{};
  q.origin = origin;
  q.direction = direction;
  q.maxDistance = length;
  q.includeMask = -1;
  RayHit hit;
  RayHit_Reset(&hit, q);
  if (!GameEntityBody_RayTestHitParts(body, q, &hit, Vec3{0, 0, 0})) return false;
  if (hitPart) *hitPart = hit.partIndex;
  return true;
}
