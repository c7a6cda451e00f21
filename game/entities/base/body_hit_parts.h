// How a game-entity body answers a ray: the lead for bullet travel (the
// body tested where it will be when the bullet arrives) and the hit-part
// test against its model's bones, which fills the body's hit record with
// the parts met, their entry and exit points and surfaces in distance
// order.
//
//   BodyRayGlobals& g = BodyRay_Globals();      // the bullets set these
//   g.leadMode = 1; g.shooterPosition = muzzle; g.bulletSpeed = 800.0f;
//   RayQuery_Cast(q, &hit);                     // bodies answer with lead
//   const BodyHitPartRecord* r = body->hitRecord;   // parts of the last test
//
// Hit-part levels are the model instance's skeleton slots (0 to 2 when two
// or more are bound, else slot 0): a bone is a part, its collision mesh the
// part's shape at that level, its used bone box the box test; the 128-bit
// ray-ignore mask skips parts and attachment nodes flagged kAttachRayTest
// are tested too.
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/vec.h"

class GameEntityBody;
struct RayQuery;
struct RayHit;

// The ray tests' globals that the bullets set around their casts (the
// untargetable mode is AIRayMode, ai_ray_mode.h).
struct BodyRayGlobals {
  uint8_t leadMode = 0;          // bodies are tested where the bullet meets them
  Vec3 shooterPosition{0, 0, 0};
  float bulletSpeed = 0.0f;      // at or below 0 (or not finite): no lead
  EntityGuid excludedGuid = kEntityGuidNone;
  Vec3 lastHitPosition{0, 0, 0}; // the hit body's (led) position
};
BodyRayGlobals& BodyRay_Globals();

// Sets the lead globals for a bullet's casts and restores the old ones.
class BodyRayLeadScope {
 public:
  BodyRayLeadScope(const Vec3& shooter, float speed, EntityGuid excluded);
  ~BodyRayLeadScope();
  BodyRayLeadScope(const BodyRayLeadScope&) = delete;
  BodyRayLeadScope& operator=(const BodyRayLeadScope&) = delete;

 private:
  BodyRayGlobals old_;
};

// One entry or exit of the ray through a part (kept in ascending distance).
struct BodyHitEntry {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  uint32_t surfaceKey = 0;
  uint32_t partIndex = 0;
  float distance = 0.0f;
  uint8_t exit = 0;
};

constexpr uint32_t kBodyHitPartsMax = 128;
constexpr uint32_t kBodyHitEntriesMax = 64;  // further entries are dropped

// The body's record of its last hit-part test (owned by the body, made on
// first use).
struct BodyHitPartRecord {
  Vec3 exitPoint{0, 0, 0};
  uint32_t entrySurfaceKey = 0;
  uint32_t exitSurfaceKey = 0;
  int32_t firstPart = -1;
  float nonPartDistance = 1e30f;  // nearest attachment-node hit
  int32_t nonPartId = -1;
  uint8_t parts[kBodyHitPartsMax] = {};  // one byte per part, partCount used
  uint32_t partCount = 0;
  uint8_t anyPartHit = 0;
  uint32_t frame = 0;
  BodyHitEntry entries[kBodyHitEntriesMax];
  uint32_t entryCount = 0;
};

// Inserts in distance order (after entries of equal distance); false when
// the record is full.
bool BodyHitPartRecord_Insert(BodyHitPartRecord* record, const BodyHitEntry& entry);
// Removes the entries that do not begin or end an outermost entry-exit pair.
void BodyHitPartRecord_Prune(BodyHitPartRecord* record);

// The body's ray test (its TestQuery).
bool GameEntityBody_RayTest(GameEntityBody* body, const RayQuery& query, RayHit* hit);
// The hit-part test with the model displaced by offset; false without a
// model instance, parts with shapes, a pose or a hit record.
bool GameEntityBody_RayTestHitParts(GameEntityBody* body, const RayQuery& query, RayHit* hit, const Vec3& offset);
// Whether the body's model has hit parts at level 0 with shapes.
bool GameEntityBody_HasHitParts(GameEntityBody* body);
