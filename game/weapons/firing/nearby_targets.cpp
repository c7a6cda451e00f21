// The nearby-target counter: the bullet camera visits the entities around a
// point and counts the live characters and vehicle bodies whose model
// bounds reach the point's radius, summing their blueprints' scores.
#include <cmath>

#include "animation/services/vehicle_service.h"
#include "entity/core/entity_set.h"
#include "foundation/math/aabb.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/firing/firearm_handling.h"
#include "resources/blueprint.h"

namespace {
// The object's world model bounds as a sphere (centre, half diagonal),
// tested against the counter's radius; false without a model.
bool NearbyTargetReaches(const NearbyTargets* c, GameObject* o) {
  if (!o->GetModelInstance()) return false;
  Aabb b = Aabb_Empty();
  o->GetBounds(&b);
  if (!(b.minX <= b.maxX && b.minY <= b.maxY && b.minZ <= b.maxZ)) return false;
  const Vec3 centre{(b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f};
  const Vec3 half{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f};
  const float d = Vec3_Length(Vec3_Sub(centre, c->centre));
  return std::isfinite(d) && d - Vec3_Length(half) <= c->radius;
}

}  // namespace

float NearbyTargets_Score(const EntityCore* o) {
  static const uint32_t kScoreKey = NameHash_Compute("Score");
  const AttribSet* set = o ? Blueprint_FindProperty(o->blueprintKey, o->blueprintEntry) : nullptr;
  return set ? AttribSet_GetFloat(set, kScoreKey, 0.0f) : 0.0f;
}

void NearbyTargets_Visit(NearbyTargets* c, uint32_t id) {
  if (!c || id == c->ignoreId) return;
  EntitySet* set = EntitySets_Runtime();
  RuntimeObject* found = set ? EntitySet_FindRuntimeByGuid(set, id) : nullptr;
  if (found && found->IsA(kActorClassId)) {
    Actor* a = static_cast<Actor*>(found);
    if (a->GetHealth() > 0.0f && !Actor_IsDead(a) && NearbyTargetReaches(c, a)) {
      ++c->characters;
      c->scoreSum += NearbyTargets_Score(a);
    }
    return;
  }
  RuntimeObject* vehicle = VehicleBodyRegistry_Find(id);
  if (!vehicle) return;
  if (!c->admitTanks && VehicleService_Get()->TankBody_Exists(id)) return;
  GameEntityBody* body = static_cast<GameEntityBody*>(vehicle);
  // A body pending removal, or one met while the set is walked, is left out.
  if (!(body->GetHealth() > 0.0f) || EntityCore_IsPending(body) || (set && set->listIterations != 0)) return;
  if (!NearbyTargetReaches(c, body)) return;
  ++c->vehicles;
  c->scoreSum += NearbyTargets_Score(body);
}
