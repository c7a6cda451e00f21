// The pickup part's operations: blueprint, per-frame timers, collection,
// respawn and the saved block.
#include "entity/objects/pickups/pickup_part.h"

#include <cstdint>

#include "app/console.h"
#include "entity/core/guid_table.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/pickups/pickup_entity.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {

// Null without a handle, so callers test the result before touching the body.
PhysicsBody* PickupEntityBody(const PhysicalObject* pickup) {
  return pickup->handle ? Physics_GetBody(pickup->handle->bodyId) : nullptr;
}

// Fields 2 to 9 of the saved block as words.
struct PickupEntitySaved {
  // Load reads the block straight into this struct, so the member order must match the write order
  // in PickupPart_Save. The two newest fields stand last, which lets a shorter, older block fill
  // just the front and leave the rest zero.
  float spawn[3];
  float rotation[9];
  float respawnTimer;
  float lifeTimer;
  int32_t value;
  uint32_t flags;
  int32_t respawnCount;
  float destroyCountdown;
};
static_assert(sizeof(PickupEntitySaved) == 18 * 4);

}  // namespace

void PickupPart_Construct(PhysicalObject* pickup, PickupPart* part) {
  part->visualHost.owner = pickup->guid;
  pickup->blueprintKey = kPickupDefinitionsBlueprint;
  // A handle the object already has is kept; its body still gets the flags and owner below.
  if (!pickup->handle) pickup->handle = PhysicsHandle_Create(kPhysicsBodyDynamic);
  if (PhysicsBody* body = PickupEntityBody(pickup)) {
    body->flags |= kBodyNoKinematicPairs | kBodyNotInGrid;
    body->owner = pickup->guid;
  }
  Entity_RemoveFromGuidTable(pickup);
}

void PickupPart_Destruct(PickupPart* part) { ContainerHost_Destroy(&part->visualHost); }

// ---- blueprint and visual -------------------------------------------------------------

void PickupPart_ApplyBlueprint(PhysicalObject* pickup, PickupPart* part, const AttribSet* set) {
  part->definitionId = AttribSet_GetHash(set, kPickupAttrDefinitionId, 0);
  const uint32_t model = AttribSet_GetHash(set, kPickupAttrModel, 0);
  part->lifetime = AttribSet_GetFloat(set, kPickupAttrLifetime, 0.0f);
  part->respawnDelay = AttribSet_GetFloat(set, kPickupAttrRespawnDelay, 0.0f);
  part->pickupValue = AttribSet_GetInt(set, kPickupAttrValue, 0);
  // The default of -1 means no limit on respawns, while 0 allows none.
  part->maxRespawns = AttribSet_GetInt(set, kPickupAttrMaxRespawns, -1);
  const bool render2 = AttribSet_GetBool(set, kPickupAttrRender2, true);
  // An absent second attribute follows the first, so one false value can turn both off. The net
  // flag bits are inverted: true clears the bit and false sets it.
  const bool render4 = AttribSet_GetBool(set, kPickupAttrRender4, render2);
  PhysicalObject_SetNetFlags(pickup, render2 ? pickup->netFlags & ~kPhysNetRender2 : pickup->netFlags | kPhysNetRender2);
  PhysicalObject_SetNetFlags(pickup, render4 ? pickup->netFlags & ~kPhysNetRender4 : pickup->netFlags | kPhysNetRender4);
  // A container definition wins over a model: with both set, the model and its animation are
  // ignored.
  if (part->definitionId != 0) {
    PickupPart_ShowDefinition(part);
  } else if (model != 0) {
    pickup->models[0] = model;
    pickup->animId = AttribSet_GetHash(set, kPickupAttrAnim, 0);
    PhysicalObject_RebuildShape(pickup);
    // Shifting a 32-bit random value right by one and scaling by 2^-31 gives a start offset from 0
    // to 1, so pickups with the same animation need not move in step.
    pickup->animElapsed = float(Random_Next() >> 1) * (1.0f / 2147483648.0f);
  }
}

void PickupPart_ShowDefinition(PickupPart* part) {
  if (part->definitionId == 0) return;
  const IdList ids = *Containers_GlobalIdList();
  // The old container goes first, so calling this again replaces the display.
  ContainerHost_Destroy(&part->visualHost);
  ContainerHost_Create(&part->visualHost, part->definitionId, ids);
}

// ---- per frame --------------------------------------------------------------------------

bool PickupPart_Update(PhysicalObject* pickup, PickupPart* part) {
  const float dt = GameClock_Step();
  // The countdown takes priority: while it runs, neither lifetime nor respawn is looked at. From
  // 5.0 with steps of 0.5, the tenth update destroys the pickup.
  if (part->destroyCountdown > 0.0f) {
    part->destroyCountdown -= dt;
    if (!(part->destroyCountdown > 0.0f)) Entity_DestroyAndReplicate(pickup);
    return false;
  }
  // A pickup with a limited, positive lifetime returns here and so never reaches the respawn
  // timer. The comparison is strict: at a lifetime of 10, a timer of exactly 10 still lives.
  if ((part->pickupFlags & kPickupLimitedLifetime) && part->lifetime > 0.0f) {
    part->lifeTimer += dt;
    if (part->lifetime < part->lifeTimer) Entity_DestroyAndReplicate(pickup);
    return false;
  }
  if (!(part->pickupFlags & kPickupCollected)) return false;
  // The count starts at 1, so a limit of 3 lets it go from 1 to 2 and from 2 to 3, two respawns,
  // and then the pickup stays collected. The timer does not advance once the limit is reached.
  if (part->maxRespawns >= 0 && part->respawnCount >= part->maxRespawns) return false;
  part->respawnTimer += dt;
  if (part->respawnDelay > part->respawnTimer) return false;
  // Stopping at INT32_MAX avoids signed overflow when respawns are unlimited.
  if (part->respawnCount < INT32_MAX) part->respawnCount += 1;
  part->respawnTimer = 0.0f;
  return true;
}

void PickupPart_Collect(PhysicalObject* pickup, PickupPart* part) {
  // The event fires before the flag is set, so whatever runs within this call still sees the
  // pickup as uncollected.
  Entity_FireEventLinks(pickup, kPickupEventCollected);
  part->pickupFlags |= kPickupCollected;
  EntityGuidTable_AddActive(pickup);
  if (pickup->handle) {
    // Motion is cleared before the body is disabled, so the old velocity is not left for the body
    // to resume with at respawn.
    PhysicsHandle_SetVelocities(pickup->handle, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    if (PhysicsBody* body = PickupEntityBody(pickup)) body->freeVelocity = Vec4{0, 0, 0, 0};
    PhysicalObject_SetBodyDisabled(pickup, true);
  }
  // A zero delay means the pickup does not come back: it is destroyed after the countdown. With a
  // delay of 30 and no limited lifetime, the countdown stays unset and Update runs the respawn
  // timer instead.
  if ((part->pickupFlags & kPickupLimitedLifetime) || part->respawnDelay == 0.0f)
    part->destroyCountdown = kPickupDestroyDelay;
}

void PickupPart_Respawn(PhysicalObject* pickup, PickupPart* part) {
  Entity_FireEventLinks(pickup, kPickupEventRespawned);
  part->pickupFlags &= ~kPickupCollected;
  EntityGuidTable_AddActive(pickup);
  // The move to the spawn transform comes before the body is enabled, so it does not become active
  // where it was collected. The timer and count are not touched here; PickupPart_Update has
  // already advanced them.
  pickup->SetTransform(part->spawnPosition, part->spawnRotation, true);
  if (pickup->handle) PhysicalObject_SetBodyDisabled(pickup, false);
}

// ---- saved block ----------------------------------------------------------------------------

void PickupPart_Save(const PickupPart* part, ChunkWriter* writer) {
  // The version word and 18 words of fields follow in the order of PickupEntitySaved; a change to
  // either needs the same change in the other, and in the word counts Load uses.
  ChunkWriter_WriteU32(writer, kPickupEntityBlockVersion);
  ChunkWriter_WriteVec3(writer, &part->spawnPosition.x);
  for (int r = 0; r < 3; ++r) ChunkWriter_WriteVec3(writer, part->spawnRotation.m[r]);
  ChunkWriter_WriteF32(writer, part->respawnTimer);
  ChunkWriter_WriteF32(writer, part->lifeTimer);
  ChunkWriter_WriteI32(writer, part->pickupValue);
  ChunkWriter_WriteU32(writer, part->pickupFlags);
  ChunkWriter_WriteI32(writer, part->respawnCount);
  ChunkWriter_WriteF32(writer, part->destroyCountdown);
}

bool PickupPart_Load(PhysicalObject* pickup, PickupPart* part, ChunkReader* reader) {
  // Peeking leaves the word unread, because below 1000 it belongs to the physical-object block and
  // must still be there for PhysicalObject_Load. From 1000 on it is the pickup's own version and
  // is consumed.
  uint32_t version = reader->PeekU32();
  if (version >= kPickupEntityBlockSplit) {
    uint32_t skipped = 0;
    if (!ChunkReader_ReadChecked(reader, &skipped, 4)) return false;
  }
  // Version 1000 has both: its own version word and then a physical-object block. Later versions
  // go straight to the fields, and below 1000 the pickup version follows the physical-object
  // block.
  if (version <= kPickupEntityBlockSplit && !PhysicalObject_Load(pickup, reader)) return false;
  if (version < kPickupEntityBlockSplit && !ChunkReader_ReadChecked(reader, &version, 4)) {
    Console_PrintfNarrow("Pickup %u: saved block cut short", pickup->guid);
    return false;
  }
  if (version > kPickupEntityBlockVersion) {
    Console_PrintfNarrow("Pickup %u: saved block version %u not known", pickup->guid, version);
    return false;
  }
  PickupEntitySaved saved{};
  // Version 1003 has all 18 words, 1002 lacks the destroy countdown, and earlier ones lack the
  // respawn count too.
  const uint32_t words = version >= 1003 ? 18u : version > 1001 ? 17u : 16u;
  if (!ChunkReader_ReadChecked(reader, &saved, words * 4u)) {
    Console_PrintfNarrow("Pickup %u: saved block cut short", pickup->guid);
    return false;
  }
  // The check covers only blocks that carry a count, and comes before the part's fields are
  // written, so a refusal leaves them as they were.
  if (words >= 17 && (saved.respawnCount < 0 || saved.respawnCount > kPickupMaxSavedRespawnCount)) {
    Console_PrintfNarrow("Pickup %u: saved respawn count %d is outside 0 to %d; the block is refused", pickup->guid,
                         saved.respawnCount, kPickupMaxSavedRespawnCount);
    return false;
  }
  part->spawnPosition = Vec3{saved.spawn[0], saved.spawn[1], saved.spawn[2]};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) part->spawnRotation.m[r][c] = saved.rotation[r * 3 + c];
  part->respawnTimer = saved.respawnTimer;
  part->lifeTimer = saved.lifeTimer;
  part->pickupValue = saved.value;
  part->pickupFlags = saved.flags;
  // Fields an older block lacks keep the part's current values; the zeros in the struct are not
  // copied over them. A fresh part thus keeps its respawn count of 1.
  if (words >= 17) part->respawnCount = saved.respawnCount;
  if (words >= 18) part->destroyCountdown = saved.destroyCountdown;
  return true;
}
