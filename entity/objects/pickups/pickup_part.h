// PickupPart: the fields and operations of a pickup's level entity held as
// a part record, so that any PhysicalObject can be a pickup: the engine's
// PickupEntity holds one, and so does a game class whose chain already is
// a PhysicalObject of its own. The part keeps the taken flag, the spawn
// transform the pickup comes back at, the respawn and lifetime timers, the
// removal countdown and the container definition it shows; its operations
// take the owning object beside the part.
//
//   class GamePickup : public GameEntity, public PickupPart { ... };
//   PickupPart_Construct(pickup, pickup);
//   if (PickupPart_Update(pickup, pickup)) PickupPart_Respawn(pickup, pickup);
#pragma once
#include <cstdint>

#include "entity/objects/pickups/container_host.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class ChunkReader;
using ChunkWriter = ChunkReader;
class PhysicalObject;
struct AttribSet;

struct PickupPart {
  ContainerHost visualHost;
  uint32_t definitionId = 0;
  Vec3 spawnPosition{0, 0, 0};
  Matrix3 spawnRotation = Matrix3_Identity();
  float lifetime = 0.0f;
  float respawnDelay = 0.0f;
  uint32_t pickupFlags = 0;
  float respawnTimer = 0.0f;
  float lifeTimer = 0.0f;
  int32_t pickupValue = 0;
  int32_t maxRespawns = -1;
  int32_t respawnCount = 1;
  float destroyCountdown = 0.0f;
};

// The pickup blueprint, a dynamic body that pairs with no kinematic body
// and stays out of the grid, owned by the object's GUID; the object leaves
// the GUID table.
void PickupPart_Construct(PhysicalObject* owner, PickupPart* part);
void PickupPart_Destruct(PickupPart* part);
void PickupPart_ApplyBlueprint(PhysicalObject* owner, PickupPart* part, const AttribSet* blueprint);
void PickupPart_ShowDefinition(PickupPart* part);
// One frame of the removal countdown, the lifetime and the respawn timer
// (the object may be destroyed). True when a respawn is due now: the timer
// restarted and the count went up; the owner then respawns.
bool PickupPart_Update(PhysicalObject* owner, PickupPart* part);
void PickupPart_Collect(PhysicalObject* owner, PickupPart* part);
void PickupPart_Respawn(PhysicalObject* owner, PickupPart* part);
// The saved block (version 1003) and its reader of every earlier layout;
// false, nothing changed, for a later version or a block cut short.
void PickupPart_Save(const PickupPart* part, ChunkWriter* writer);
bool PickupPart_Load(PhysicalObject* owner, PickupPart* part, ChunkReader* reader);
