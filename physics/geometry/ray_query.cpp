/*
 * Fills the two ray records field by field, one as a copy of a request and the other as a blank
 * result.
 */
#include "physics/geometry/ray_query.h"

// A field added to RayQuery must be added here too, or copies keep dst's old value.
RayQuery* RayQuery_Copy(RayQuery* dst, const RayQuery& src) {
  dst->origin = src.origin;
  dst->direction = src.direction;
  dst->boxScale = src.boxScale;
  dst->ignoreGuid = src.ignoreGuid;
  dst->maxDistance = src.maxDistance;
  dst->flags = src.flags;
  dst->excludeMask = src.excludeMask;
  dst->includeMask = src.includeMask;
  return dst;
}

void RayHit_Reset(RayHit* hit, const RayQuery& query) {
  hit->distance = query.maxDistance;
  hit->ownerGuid = 0;
  hit->partIndex = -1;
  hit->subObjectId = -1;
  hit->materialFlags = 0;
  hit->materialId = 0;
  hit->normal = Vec3{0.0f, 0.0f, 0.0f};
  hit->worldHit = 0;
  hit->startedInside = 0;
  hit->normalFacesRay = 0;
}
