// The two records every ray test exchanges: the request RayQuery and the
// result RayHit. World collision, model collision meshes, collision boxes
// and the entities' own ray tests read the one and write the other.
//
//   RayQuery q{};
//   q.origin = from;
//   q.direction = Vec3_Normalized(dir);   // all distances along it
//   q.maxDistance = 50.0f;
//   q.includeMask = -1;
//   RayHit hit;
//   RayHit_Reset(&hit, q);                // distance = maxDistance, nothing hit
//   box->RayCast(&pos, &rot, q, &hit);    // only ever lowers hit.distance
//
// Outcomes: worldHit = static geometry; ownerGuid non-zero = an entity;
// neither = nothing within maxDistance. The hit point is origin +
// direction x distance; no record stores it.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

// RayQuery::flags (bits 6 to 31 carry nothing).
struct RayQueryFlags {
  enum : uint32_t {
    BoxOnly = 0x1,         // collision shapes tested by their bounding box
    SphereOnly = 0x2,      // models and shapes tested by their bounding sphere
    ScaleBoxes = 0x4,      // part boxes of animated models scaled by boxScale
    DoubleSided = 0x8,     // back faces of triangles count as hits
    SkipBusyBlocks = 0x10, // container blocks only when their state word is 0
    RefreshPose = 0x20,    // animated models update their pose first
  };
};

// "No distance limit" as callers write it.
constexpr float kRayUnbounded = 1e30f;

struct RayQuery {
  Vec3 origin;
  Vec3 direction;       // unit length, normalised by the caller
  Vec3 boxScale;        // with ScaleBoxes only
  uint32_t ignoreGuid;  // entity never hit (the shooter); 0 = none
  float maxDistance;
  uint32_t flags;
  uint32_t excludeMask; // surfaces sharing a bit with it are skipped
  int32_t includeMask;  // -1 = every surface, else one shared bit needed
};

struct RayHit {
  float distance;         // starts at maxDistance, only ever decreases
  uint32_t ownerGuid;     // entity hit; 0 for static geometry or nothing
  int32_t partIndex;      // bone or attachment part; -1 = none
  int32_t subObjectId;    // attached sub-object or placed model; -1 = none
  uint16_t materialFlags; // of the triangle hit; 0 for entity hits
  uint32_t materialId;    // name hash of the material; 0 for entity hits
  Vec3 normal;            // (0, 0, 0) when nothing was hit
  uint8_t worldHit;       // nearest hit is static geometry
  uint8_t startedInside;  // a box test found the origin inside its box
  // Set by the caller after RayHit_Reset: the hit's normal is turned to face
  // the ray (against its direction) where a test would give a back face's.
  uint8_t normalFacesRay;
};

// Copies every field (the flag bits included); callers copy a query to move
// or shorten the ray without touching the original. Returns dst.
RayQuery* RayQuery_Copy(RayQuery* dst, const RayQuery& src);

// The result before any test: distance = the query's maxDistance, no owner,
// parts -1, zero material fields and normal, all three bytes clear.
void RayHit_Reset(RayHit* hit, const RayQuery& query);
