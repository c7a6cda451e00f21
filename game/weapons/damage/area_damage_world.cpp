// The engine's answers to an explosion's questions: the static world and
// the instanced scenery for the impact fan, the Character registry, the
// physics broadphase, the game entities, containers and traps.
#include <algorithm>

#include "game/flow/services/damage_record.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_traps.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/object_services.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/ai_service.h"
#include "game/weapons/combat_trace.h"
#include "game/weapons/damage/area_damage.h"
#include "game/weapons/damage/damage_records.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/broadphase.h"
#include "physics/world/world_collision.h"

namespace {

// A live entity the explosion may touch: running, not pending destruction.
bool Live(const EntityCore* e) { return e && EntityCore_IsRunning(e) && !EntityCore_IsPending(e); }

Character* CharacterOf(uint32_t id) {
  Character* c = CharacterRegistry_Find(id);
  return Live(c) ? c : nullptr;
}

}  // namespace

// DamageRecord_Apply makes the same test: a net game without a pool counts as no pool at all.
bool AreaDamageWorld::MessagePoolExists() {
  const NetGame* game = NetGame_Get();
  return game && game->pool;
}

bool AreaDamageWorld::ImpactRay(const RayQuery& query, RayHit* hit) {
  // Both casts run before their results are combined; calling them inside the || would skip the
  // scenery whenever the world was hit. They share one hit record, so the scenery cast receives it
  // as the world cast left it.
  const bool world = WorldCollision_RayCast(query, hit);
  const bool scenery = Instances_RayCast(query, hit);
  return world || scenery;
}

void AreaDamageWorld::SendImpact(const ImpactRecord& record, uint32_t targetWord) {
  ImpactRecord_Send(record, targetWord, kNetDestEveryone, 0.0f, 0);
}

// With max 0 it only counts and never touches out, so a caller can size an array first; otherwise
// it writes at most max entries and returns how many. With five live Characters, one of them
// excluded, max 0 returns 4 and max 3 writes and returns 3.
uint32_t AreaDamageWorld::Characters(uint32_t excluded, AreaDamageCharacter* out, uint32_t max) {
  uint32_t n = 0;
  EntitySetListWalk walk(CharacterRegistry(), true);
  while (void* m = walk.Next()) {
    // The walk yields untyped pointers. The cast goes through Entity before stepping down to
    // Character, so that the compiler can apply a base-class offset if there is one.
    Character* c = static_cast<Character*>(static_cast<Entity*>(m));
    if (!Live(c) || c->guid == excluded) continue;
    if (max == 0) {
      ++n;
      continue;
    }
    if (n >= max) break;
    // A Character with a physical part of its own is reached through it;
    // the player's Character, which moves with its body's physics, through
    // that body.
    const bool ownPart = c->physics != nullptr;
    // The two ways are exclusive, so applications is 1 or 0 and a Character is not counted twice.
    // One with neither a part nor a body is still listed, with 0.
    const bool throughBody = !ownPart && Character_FindBody(c) != nullptr;
    out[n].id = c->guid;
    out[n].applications = (ownPart ? 1u : 0u) + (throughBody ? 1u : 0u);
    ++n;
  }
  return n;
}

// Static bodies from the grid and those the physics collects go into one list, and each node
// becomes one entry. An owner with several bodies can therefore appear several times. As in
// Characters, max 0 counts without writing.
uint32_t AreaDamageWorld::BodiesInBox(const Aabb& box, AreaDamageBody* out, uint32_t max) {
  // The rebuild has to come before the query, which would otherwise read the grid as it was last
  // built.
  Physics_RebuildStaticBroadphase();
  BodyList list;
  BroadphaseGrid_Query(Broadphase_Grid(kBroadphaseStatic), box, &list);
  Physics_CollectBodiesInBoxNow(&list, box, true, true, true);
  uint32_t n = 0;
  for (BodyListNode* node = list.head; node; node = node->next) {
    if (max == 0) {
      ++n;
      continue;
    }
    // Leaving the loop rather than the function lets a full array still reach the BodyList_Free
    // below.
    if (n >= max) break;
    const PhysicsBody* b = node->body;
    AreaDamageBody& o = out[n++];
    o.owner = b->owner;
    o.bodyId = b->id;
    o.position = Vec3{b->origin.x, b->origin.y, b->origin.z};
    // A body without a shape keeps radius 1. Otherwise the largest half extent is used: 0.5, 2 and
    // 1 give 2.
    o.radius = 1.0f;
    if (b->shape)
      o.radius = std::max(b->shape->halfExtents.x, std::max(b->shape->halfExtents.y, b->shape->halfExtents.z));
  }
  // The entries in out hold copied values and no pointers into the list, so they outlast it.
  BodyList_Free(&list);
  return n;
}

// Decides whether a body's owner can be damaged and how to address it. On true, a blockKey of -1
// means a game entity as a whole and any other value names a container's block. On false the key
// has no meaning and may not have been written.
bool AreaDamageWorld::BodyTarget(const AreaDamageBody& body, int32_t* blockKey) {
  if (!Live(Entity_FindByGuid(body.owner))) return false;
  // A game entity is settled entirely in this branch: a refusal returns at once and does not go on
  // to try the id as a container.
  if (GameEntity* e = GameEntityRegistry_Find(body.owner)) {
    // Objects that rays pass through take no blast either.
    if (e->netFlags & kPhysNetRayIgnored) return false;
    // Nor does an entity whose AI record refuses it.
    if (AiService_Get()->AreaDamage_RecordRefuses(body.owner)) return false;
    *blockKey = -1;
    return true;
  }
  RuntimeObject* container = Container_FindByGuid(body.owner, true);
  if (!container) return false;
  *blockKey = ContainerService_Get()->BlockKeyFor(container, body.bodyId);
  // A body that maps to no block is refused, which keeps -1 free to mean a game entity.
  return *blockKey != -1;
}

uint32_t AreaDamageWorld::TrapsInBox(const Aabb& box, uint32_t* ids, uint32_t max) {
  // The trap query takes its bounds as a minimum and maximum per axis: a box from (1, 2, 3) to (4,
  // 5, 6) is passed as 1, 4, 2, 5, 3, 6.
  const float b[6] = {box.minX, box.maxX, box.minY, box.maxY, box.minZ, box.maxZ};
  return GameEntitiesTraps_Get()->Traps_InBox(b, ids, max);
}

bool AreaDamageWorld::GameEntityExists(uint32_t id) { return Live(GameEntityRegistry_Find(id)); }
bool AreaDamageWorld::ContainerExists(uint32_t id) { return ContainerEntity_FindByGuid(id, true) != nullptr; }

// Does not check that the entity is running, as GameEntityExists does. False means either no such
// entity or one that gives no sphere.
bool AreaDamageWorld::BoundingSphere(uint32_t id, Vec3* centre, float* radius) {
  GameEntity* e = GameEntityRegistry_Find(id);
  return e && e->GetBoundingSphere(centre, radius);
}

bool AreaDamageWorld::HasRuntimeBody(uint32_t id) {
  return EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), id) != nullptr;
}

bool AreaDamageWorld::IsCharacter(uint32_t id) { return CharacterOf(id) != nullptr; }

// The output is left untouched when there is no live Character with this id; EyesPosition behaves
// the same way.
bool AreaDamageWorld::BodyTargetPosition(uint32_t id, Vec3* out) {
  Character* c = CharacterOf(id);
  if (!c) return false;
  Character_GetBodyTargetPosition(c, out, true);
  return true;
}

bool AreaDamageWorld::EyesPosition(uint32_t id, Vec3* out) {
  Character* c = CharacterOf(id);
  if (!c) return false;
  Character_GetEyesPosition(c, out, true);
  return true;
}

bool AreaDamageWorld::RayAgainstEntity(uint32_t id, const RayQuery& query, RayHit* hit) {
  GameEntity* e = GameEntityRegistry_Find(id);
  return e && e->RayTest(query, hit);
}

// Without a container the ray test is not run, so hit and blockKey keep what the caller put there.
bool AreaDamageWorld::RayAgainstContainer(uint32_t id, const RayQuery& query, RayHit* hit, int32_t* blockKey) {
  RuntimeObject* container = Container_FindByGuid(id, true);
  return container && ContainerService_Get()->RayTestBlock(container, query, hit, blockKey);
}

void AreaDamageWorld::SightRay(const RayQuery& query, RayHit* hit) { RayQuery_CastStaticAndSolids(query, hit); }

bool AreaDamageWorld::IsPlayerTarget(uint32_t id) {
  GameEntity* e = GameEntityRegistry_Find(id);
  return e && e->IsPlayerControlled();
}

bool AreaDamageWorld::IsPlayerEntity(uint32_t id) {
  uint32_t entityId = kEntityGuidNone, bodyId = kEntityGuidNone;
  // The none id is turned away before the lookup, so it never counts as a player. The two ids the
  // lookup fills in are not used; only its yes or no matters.
  return id != kEntityGuidNone && GameEntitiesPlayerInfo_Get()->PlayerInfo_FindByEntityOrBody(id, &entityId, &bodyId);
}

float AreaDamageWorld::AiDifficultyScale() {
  // A blueprint without the property gives 1, which leaves a multiplied amount as it was; the
  // weapon scale below does the same.
  return AttribSet_GetFloat(GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint(), kAreaDamageAiScale, 1.0f);
}

float AreaDamageWorld::WeaponDifficultyScale() {
  return AttribSet_GetFloat(GameMultiplayerDifficulty_Get()->Difficulty_GetWeaponBlueprint(), kAreaDamageWeaponScale,
                            1.0f);
}

// Hands the record over with its amount as it stands. The armour scale that DamageRecord_Apply
// multiplies in is not applied here.
void AreaDamageWorld::TakeDamage(const DamageRecord& record) {
  const uint32_t target = DamageRecord_Target(record);
  // The return keeps an id from being damaged both as a game entity and as a container. An id that
  // is neither is dropped silently.
  if (GameEntity* e = GameEntityRegistry_Find(target)) {
    CombatTrace_ApplyDamage(e, record);
    return;
  }
  if (Entity* c = ContainerEntity_FindByGuid(target, true)) ContainerService_Get()->ApplyDamage(c, record);
}
