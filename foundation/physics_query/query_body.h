// The clean-up of the temporary physics bodies that shape casts, free-space
// tests and decal placement build on the caller's side: after the query (and
// on every early way out of it) the body's overlap candidates go back to
// their pools and its contact state is cleared, so the next query starts
// from a clean body.
//
// The overlap cache here is the minimal form those queries need: three
// candidate lists of pool blocks and a cached box. The bodies of the
// physics world keep their own record (OverlapCache, physics/world).
//
//   QueryBody body;
//   QueryOverlapCache_Add(&body.cache, kOverlapStatic, shape);
//   ... run the query ...
//   PhysicsBody_ResetContacts(&body);
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

enum QueryOverlapCacheList : uint32_t {
  kOverlapStatic = 0,
  kOverlapDynamic = 1,
  kOverlapTriggers = 2,
  kOverlapListCount = 3,
};

struct QueryOverlapCandidate {
  QueryOverlapCandidate* next;
  void* object;
};

struct QueryOverlapCache {
  QueryOverlapCandidate* lists[kOverlapListCount] = {};
  uint32_t counts[kOverlapListCount] = {};
  // Empty: +1e30 minima, -1e30 maxima.
  Aabb box{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
};

// The body state the reset touches.
struct QueryBody {
  QueryOverlapCache cache;
  uint32_t contactCount = 0;
  uint16_t state = 0;
  uint16_t flags = 0;
};

constexpr uint16_t kQueryBodyResetState = 4;

// Adds a candidate from the shared 16-byte pool; false when the list is
// unknown or no block can be had.
bool QueryOverlapCache_Add(QueryOverlapCache* cache, uint32_t list, void* object);
// Returns every candidate to its pool and empties the cached box.
void QueryOverlapCache_Clear(QueryOverlapCache* cache);
// Clears the overlap cache, zeroes the contact count, clears flag bit 0 and
// sets the state to 4. Running it twice is the same as once.
void PhysicsBody_ResetContacts(QueryBody* body);
