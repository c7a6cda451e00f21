// The vehicle brain's obstacle collector: what is around a driven vehicle,
// and the vehicle's own box handed to the AI characters in its way.
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/movement/ai_obstacle_collector.h"
#include "animation/services/vehicle_service.h"
#include "entity/core/entity_core.h"
#include "game/characters/character/character.h"
#include "physics/bodies/physics_body.h"
#include "physics/geometry/oriented_box.h"
#include "physics/world/physics_world.h"

namespace {

// Touching faces count as an overlap. This is the cheap test that Collect makes before the
// oriented box test.
bool BoundsOverlap(const Aabb& a, const Aabb& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY && a.minZ <= b.maxZ &&
         b.minZ <= a.maxZ;
}

}  // namespace

AIVehicleObstacleCollector::AIVehicleObstacleCollector(AIVehicleBrain* brain) : AIObstacleCollector(brain) {}

// The base keeps the owner as a general brain; the cast back holds because the constructor takes
// nothing but an AIVehicleBrain.
uint32_t AIVehicleObstacleCollector::VehicleId() {
  Entity* v = owner ? static_cast<AIVehicleBrain*>(owner)->Vehicle() : nullptr;
  return v ? v->guid : 999u;
}

// The box is centred on the vehicle's position. Half extents come from the body's shape or,
// without one, from half the body box: -1 to 3 gives 2. With no body they stay 0 and the margin
// alone sets the size.
void AIVehicleObstacleCollector::ComputeSearchBox() {
  VehicleService* vehicles = VehicleService_Get();
  const uint32_t id = VehicleId();
  Vec3 at{0, 0, 0};
  Matrix3 basis;
  vehicles->Vehicle_Transform(id, &at, &basis);
  Vec3 half{0, 0, 0};
  if (const PhysicsBody* b = Physics_GetBody(vehicles->Vehicle_PhysicsBodyId(id))) {
    if (b->shape) half = Vec3{b->shape->halfExtents.x, b->shape->halfExtents.y, b->shape->halfExtents.z};
    else half = Vec3{0.5f * (b->box.maxX - b->box.minX), 0.5f * (b->box.maxY - b->box.minY),
                     0.5f * (b->box.maxZ - b->box.minZ)};
  }
  const float m = kAIVehicleSearchMargin;
  searchBox = Aabb{at.x - half.x - m, at.x + half.x + m, at.y - half.y - m,
                   at.y + half.y + m, at.z - half.z - m, at.z + half.z + m};
}

// Without a body the mask has each bit set, so it excludes no category.
uint32_t AIVehicleObstacleCollector::CollisionMask() {
  const PhysicsBody* b = Physics_GetBody(VehicleService_Get()->Vehicle_PhysicsBodyId(VehicleId()));
  return b ? b->collisionCategories : 0xFFFFFFFFu;
}

// -1 stands for no body; without that test a bodiless vehicle would claim a body id of -1 as its
// own.
bool AIVehicleObstacleCollector::IsOwnBody(int32_t bodyId) {
  const int32_t own = VehicleService_Get()->Vehicle_PhysicsBodyId(VehicleId());
  return own != -1 && bodyId == own;
}

// The base class fills `found` first; the loop then reverses the view and gives the vehicle's
// record to the AI characters whose boxes overlap it.
void AIVehicleObstacleCollector::Collect() {
  VehicleService* vehicles = VehicleService_Get();
  const uint32_t id = VehicleId();
  if (id == 999 || vehicles->Vehicle_DriveMode(id) != kAIVehicleDrivenState) return;
  const PhysicsBody* body = Physics_GetBody(vehicles->Vehicle_PhysicsBodyId(id));
  if (!body) return;
  AIObstacleCollector::Collect();
  // The vehicle's own record: its box from the body, the world box about it.
  AvoidanceObstacle own = AIObstacleCollector_RecordOfBody(body);
  own.entityId = id;
  own.bounds = OrientedBox_WorldBounds(own.box);
  // The record made from the body may carry the soft and target-gated flags; both are removed
  // before it is shared as held.
  own.flags = (own.flags & ~(kAvoidSoft | kAvoidTargetGated)) | kAvoidHeld;
  for (AvoidanceNode* n = found.head; n; n = n->next) {
    const AvoidanceObstacle& r = *n->record;
    if (!BoundsOverlap(r.bounds, own.bounds) || !Obb_Overlaps(r.box, own.box)) continue;
    Character* c = CharacterRegistry_Find(r.entityId);
    if (!c || !c->IsAiControlled() || !c->behaviour) continue;
    AIObstacleCollector_ShareRecord(&static_cast<AIActorBrain*>(c->behaviour)->obstacles, own);
  }
}
