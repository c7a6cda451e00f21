/*
 * Gathers the obstacles around an AI actor as avoidance records. Each collection rebuilds the
 * found list from a physics box query, while the shared list is fed from outside, survives
 * collections and only has its boxes refreshed. The search box, collision mask and own-body test
 * come from the derived collector; the soldier's takes them from its brain's owner and its
 * character's body.
 */
#include "ai/actors/movement/ai_obstacle_collector.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/behaviour/core/bt_owner.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/character/character.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/world/broadphase.h"
#include "physics/world/physics_world.h"

namespace {

bool IsDynamic(const PhysicsBody* b) { return !(b->flags & (kBodyStatic | kBodyKinematic | kBodyKeyframed)); }

// The record of a body: owner, box from its rows and shape, bounds, the
// velocity of a moving body (kept per step, handed on per second) and the
// flags taken from its state.
AvoidanceObstacle RecordOf(const PhysicsBody* b) {
  AvoidanceObstacle r;
  r.entityId = b->owner;
  r.bounds = b->box;
  // Kinematic and keyframed bodies get a velocity too; only static ones keep the record's initial
  // value. With a step of 1/60 s, for example, 0.05 per step becomes 3 per second.
  if (!(b->flags & kBodyStatic)) {
    const float perSecond = 1.0f / kPhysicsStepLength;
    r.velocity = Vec3{b->linearVelocity.x * perSecond, b->linearVelocity.y * perSecond,
                      b->linearVelocity.z * perSecond};
  }
  r.box.centre = b->centre;
  for (int k = 0; k < 3; ++k) r.box.axes[k] = b->rows[k];
  // Without a shape, half the size of the world bounds stands in: minX 2 and maxX 6 give 2.
  if (b->shape)
    r.box.halfExtents = Vec4{b->shape->halfExtents.x, b->shape->halfExtents.y, b->shape->halfExtents.z, 0.0f};
  else
    r.box.halfExtents = Vec4{0.5f * (b->box.maxX - b->box.minX), 0.5f * (b->box.maxY - b->box.minY),
                             0.5f * (b->box.maxZ - b->box.minZ), 0.0f};
  if (b->flags & 0x80u) r.flags |= kAvoidSoft;
  if (b->flags & 0x100u) r.flags |= kAvoidHeld;
  if (IsDynamic(b)) r.flags |= kAvoidTargetGated;
  return r;
}

}  // namespace

AvoidanceObstacle AIObstacleCollector_RecordOfBody(const PhysicsBody* body) { return RecordOf(body); }

AIObstacleCollector::~AIObstacleCollector() {
  AvoidanceList_Release(&found);
  AvoidanceList_Release(&shared);
  BodyList_Free(&bodies_);
}

// The search box must be computed before the query that uses it.
void AIObstacleCollector::Collect() {
  AvoidanceList_Clear(&found);
  ComputeSearchBox();
  BodyList& bodies = bodies_;
  Physics_CollectBodiesInBoxNow(&bodies, searchBox, true, true, true);
  const uint32_t mask = CollisionMask();
  for (BodyListNode* n = bodies.head; n; n = n->next) {
    const PhysicsBody* b = n->body;
    // Keeps a body only if its mask shares a bit with the collector's, it is enabled and it is not
    // the actor's own.
    if (!(b->collisionMask & mask) || (b->flags & kBodyDisabled) || IsOwnBody(b->id)) continue;
    AvoidanceObstacle r = RecordOf(b);
    // A body centred exactly on the origin keeps its own box, even if its owner is a character.
    const bool atOrigin = b->centre.x == 0.0f && b->centre.y == 0.0f && b->centre.z == 0.0f;
    if (!atOrigin) {
      if (Character* c = CharacterRegistry_Find(r.entityId)) {
        r.box = c->motionBox.box;
        // Recomputed so that the bounds agree with the motion box that has just replaced the
        // body's box.
        r.bounds = OrientedBox_WorldBounds(r.box);
        if (c->postureType == 3) r.flags |= kAvoidInCover;
      }
    }
    AvoidanceList_Add(&found, r);
  }
  if (shared.count) {
    VehicleService* vehicles = VehicleService_Get();
    for (AvoidanceNode* n = shared.head; n; n = n->next) {
      OrientedBox box;
      // A destroyed vehicle's record keeps its last box.
      if (vehicles && vehicles->Vehicle_OrientedBox(n->record->entityId, &box)) n->record->box = box;
    }
  }
  // The list is a member, so it is emptied here to hold no body pointers between collections.
  BodyList_Empty(&bodies);
}

// Keyed by entity: sharing the same entity again updates its record in place instead of adding a
// second one. The flags stay those of the first share.
void AIObstacleCollector_ShareRecord(AIObstacleCollector* collector, const AvoidanceObstacle& record) {
  if (AvoidanceObstacle* held = AvoidanceList_Find(&collector->shared, record.entityId)) {
    held->velocity = record.velocity;
    held->box = record.box;
    held->bounds = record.bounds;
    return;
  }
  AvoidanceList_Add(&collector->shared, record);
}

// ---- the soldier's collector ------------------------------------------------------------------

AIActorObstacleCollector::AIActorObstacleCollector(AIActorBrain* brain) : AIObstacleCollector(brain) {}

// Gives -1 when there is no character or no physics handle; the mask and own-body test below both
// handle that case.
int32_t AIActorObstacleCollector::BodyId() {
  const Character* c = static_cast<AIActorBrain*>(owner)->character;
  return c && c->handle ? c->handle->bodyId : -1;
}

// A cube around the owner's position, or around the origin without an owner. With x = 5 and a half
// size of 10, x runs from -5 to 15.
void AIActorObstacleCollector::ComputeSearchBox() {
  const Vec3 p = owner && owner->owner ? owner->owner->GetPosition(0) : Vec3{0, 0, 0};
  const float h = kAIActorSearchHalfSize;
  searchBox = Aabb{p.x - h, p.x + h, p.y - h, p.y + h, p.z - h, p.z + h};
}

// Without a body every bit is set, so the mask test in Collect then drops only bodies whose own
// mask is zero.
uint32_t AIActorObstacleCollector::CollisionMask() {
  const PhysicsBody* b = Physics_GetBody(BodyId());
  return b ? (b->collisionCategories | kAIActorMaskExtra) : 0xFFFFFFFFu;
}

// The -1 check keeps an actor without a body from matching a body id of -1.
bool AIActorObstacleCollector::IsOwnBody(int32_t bodyId) {
  const int32_t own = BodyId();
  return own != -1 && bodyId == own;
}

void AIActorBrain::CollectObstacles() { obstacles.Collect(); }
