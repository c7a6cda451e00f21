// The program's answers to a bullet's questions of the bodies it meets:
// the game-entity bodies of the runtime set (characters' Actors, vehicles
// and the rest) with their health, blueprint score and bullet-camera key,
// velocity, weapon holder and bones; the characters a shot may have passed
// close to; and the bodies scoring around a bullet-camera candidate.
#include "game/weapons/firing/bullet_targets.h"

#include "animation/model/model_instance.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/game_entities_phys_objects.h"
#include "animation/services/vehicle_service.h"
#include "entity/core/entity_set.h"
#include "entity/objects/child_object_table.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "foundation/time/clock.h"
#include "game/entities/base/body_hit_parts.h"
#include "game/entities/base/entity_registries.h"
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/damage/damage_apply.h"
#include "game/weapons/firing/bullet_damage.h"
#include "game/weapons/firing/firearm_handling.h"
#include "resources/blueprint.h"

namespace {

const AttribSet* TargetsBlueprintOf(const EntityCore* o) {
  return o ? Blueprint_FindProperty(o->blueprintKey, o->blueprintEntry) : nullptr;
}

}  // namespace

static_assert(kBodyHitEntriesMax <= 64, "the converted record holds every body entry");

void HitPartRecord_FromBody(const BodyHitPartRecord& body, HitPartRecord* out, BulletHitEntry* entries) {
  *out = HitPartRecord();
  const uint32_t parts = body.partCount < kHitPartCount ? body.partCount : kHitPartCount;
  for (uint32_t i = 0; i < parts; ++i) out->parts[i] = body.parts[i];
  out->exitPoint[0] = body.exitPoint.x;
  out->exitPoint[1] = body.exitPoint.y;
  out->exitPoint[2] = body.exitPoint.z;
  out->wordA = body.entrySurfaceKey;
  out->wordB = body.exitSurfaceKey;
  if (body.nonPartId != -1) {
    out->itemBone = body.nonPartId;
    out->itemDepth = body.nonPartDistance;
  }
  const uint32_t n = body.entryCount < kBodyHitEntriesMax ? body.entryCount : kBodyHitEntriesMax;
  if (n > 0 && body.entries[n - 1].exit) out->lastWord = int32_t(body.entries[n - 1].partIndex);
  for (uint32_t i = 0; i < n; ++i) {
    const BodyHitEntry& e = body.entries[i];
    BulletHitEntry& b = entries[i];
    b = BulletHitEntry();
    b.position[0] = e.point.x;
    b.position[1] = e.point.y;
    b.position[2] = e.point.z;
    b.normal[0] = e.normal.x;
    b.normal[1] = e.normal.y;
    b.normal[2] = e.normal.z;
    b.surfaceKey = e.surfaceKey;
    b.hitPart = int32_t(e.partIndex);
    b.depth = e.distance;
    b.marked = e.exit;
    b.next = i + 1 < n ? &entries[i + 1] : nullptr;
  }
  out->firstEntry = n > 0 ? &entries[0] : nullptr;
}

const HitPartRecord* GameBulletTargets::HitPartRecordOf(uint32_t guid) {
  GameEntityBody* b = GameEntityBodyRegistry_Find(guid);
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (!b || !b->hitRecord || b->hitRecord->frame != frame) return nullptr;
  Converted* slot = nullptr;
  for (Converted& c : converted_)
    if (c.guid == guid) slot = &c;
  if (!slot) {
    slot = &converted_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % 4;
  }
  slot->guid = guid;
  slot->frame = frame;
  HitPartRecord_FromBody(*b->hitRecord, &slot->record, slot->entries);
  return &slot->record;
}

float GameBulletTargets::Health(uint32_t guid) {
  GameEntityBody* b = GameEntityBodyRegistry_Find(guid);
  return b ? b->GetHealth() : 0.0f;
}

float GameBulletTargets::Score(uint32_t guid) { return NearbyTargets_Score(GameEntityBodyRegistry_Find(guid)); }

Vec3 GameBulletTargets::Velocity(uint32_t guid) {
  Vec3 v{0, 0, 0};
  if (GameEntityBody* b = GameEntityBodyRegistry_Find(guid)) b->GetVelocity(&v);
  return v;
}

WeaponHolder* GameBulletTargets::HolderOf(uint32_t guid) {
  GameEntityBody* b = GameEntityBodyRegistry_Find(guid);
  return b ? b->GetWeaponHolder() : nullptr;
}

bool GameBulletTargets::BonePosition(uint32_t guid, uint32_t bone, Vec3* out) {
  ModelInstance* model = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(guid);
  Matrix3 basis;
  return model && ModelInstance_FindBoneByHash(model, bone, out, &basis, true, -1);
}

uint32_t GameBulletTargets::BulletCamKey(uint32_t guid) {
  static const uint32_t kBulletCamBlueprintKey = NameHash_Compute("BulletCamBlueprint");
  return AttribSet_GetHash(Blueprint(guid), kBulletCamBlueprintKey, 0);
}

const AttribSet* GameBulletTargets::Blueprint(uint32_t guid) {
  return TargetsBlueprintOf(GameEntityBodyRegistry_Find(guid));
}

float GameBulletTargets::ArmourScale(uint32_t guid, uint32_t damageType) {
  return DamageScale_GetForTarget(guid, damageType);
}

// The second control query: an Actor with its AI-body flag (bit 4).
bool GameBulletTargets::ControlQueryB(uint32_t guid) {
  GameEntityBody* b = GameEntityBodyRegistry_Find(guid);
  return b && b->IsA(kActorClassId) && (static_cast<const Actor*>(b)->flags & kActorFlagAIBody) != 0;
}

// The body's model maps the sub-part to one of the body's parts (the child
// of that key); the part's own blueprint key is what the body judges weak.
bool GameBulletTargets::WeakSpot(uint32_t guid, int32_t subPart) {
  GameEntityBody* b = subPart != -1 ? GameEntityBodyRegistry_Find(guid) : nullptr;
  ChildObjectTable* parts = b ? b->childTable : nullptr;
  const ChildObject* part = parts ? ChildObjectTable_Find(parts, uint32_t(subPart)) : nullptr;
  return part && part->set && b->IsWeakSpot(part->set->key);
}

int32_t GameBulletTargets::MovementLevel(uint32_t guid) {
  GameEntityBody* b = GameEntityBodyRegistry_Find(guid);
  return b && b->IsA(kActorClassId) ? int32_t(Actor_GetSpeedMode(static_cast<const Actor*>(b))) : 0;
}

// The player records name the player's entity and the body it controls.
uint32_t GameBulletTargets::PlayerId(uint32_t guid) {
  uint32_t entityId = kEntityGuidNone, bodyId = kEntityGuidNone;
  if (guid == 999 || !GameEntitiesPlayerInfo_Get()->PlayerInfo_FindByEntityOrBody(guid, &entityId, &bodyId)) return 999;
  return bodyId == guid ? entityId : kEntityGuidNone;
}

bool GameBulletTargets::IsTank(uint32_t guid) { return VehicleService_Get()->TankBody_Exists(guid); }

bool GameBulletTargets::IsVehicle(uint32_t guid) {
  EntitySet* vehicles = VehicleBodyRegistry();
  return vehicles && EntitySet_FindRuntimeByGuid(vehicles, guid) != nullptr;
}

// A tank not yet destroyed: its body is still standing.
bool GameBulletTargets::TankIntact(uint32_t guid) { return IsTank(guid) && Health(guid) > 0.0f; }

bool GameBulletTargets::Position(uint32_t guid, Vec3* out) {
  GameEntityBody* b = GameEntityBodyRegistry_Find(guid);
  if (!b) return false;
  *out = b->GetPosition();
  return true;
}

void GameBulletTargets::CountNearby(const Vec3& centre, float radius, uint32_t ignore, bool admitTanks,
                                    uint32_t* characters, uint32_t* vehicles, float* scoreSum) {
  NearbyTargets c;
  c.centre = centre;
  c.radius = radius;
  c.ignoreId = ignore;
  c.admitTanks = admitTanks;
  // A bucket walk leaves the set's list free, so the counter's check of a
  // set being walked does not turn the vehicles away.
  EntitySet* runtime = EntitySets_Runtime();
  if (runtime) {
    EntitySetBucketWalk walk(runtime, true);
    while (void* m = walk.Next()) NearbyTargets_Visit(&c, static_cast<RuntimeObject*>(m)->guid);
  }
  // Vehicle bodies the runtime set does not hold.
  if (EntitySet* vehicles = VehicleBodyRegistry()) {
    EntitySetBucketWalk walk(vehicles, true);
    while (void* m = walk.Next()) {
      const uint32_t id = static_cast<RuntimeObject*>(m)->guid;
      if (!runtime || !EntitySet_FindRuntimeByGuid(runtime, id)) NearbyTargets_Visit(&c, id);
    }
  }
  *characters = uint32_t(c.characters);
  *vehicles = uint32_t(c.vehicles);
  *scoreSum = c.scoreSum;
}

namespace {
GameBulletTargets g_gameBulletTargets;
}  // namespace

void BulletTargets_InstallGame() { BulletTargets_Install(&g_gameBulletTargets); }
GameBulletTargets* BulletTargets_Game() { return &g_gameBulletTargets; }
