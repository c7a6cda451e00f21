// The records projectiles travel in: the 104-byte create record of class
// 32779 (message 152's payload and the entity's replicated state), the
// 60-byte throw request 32834 and the 56-byte launch 32835. Each reader
// checks the length, the sender and every value before anything is used;
// refusals are printed and change nothing.
//
//   ProjectileCreateFields f;
//   if (ProjectileCreateRecord_Accept(message, &f)) body->Apply(f);
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "game/flow/game_message_kinds.h"

struct NetMessage;

constexpr uint32_t kProjectileClassId = 32779;
constexpr uint32_t kProjectileCreateBytes = 104;
constexpr uint32_t kProjectileBaseCreateBytes = 100;
constexpr uint32_t kProjectileCreateOwner = 80;
constexpr uint32_t kProjectileCreateScale = 84;
constexpr uint32_t kProjectileCreateLaunched = 88;
constexpr uint32_t kProjectileCreateKey = 92;
constexpr uint32_t kProjectileCreateDefId = 96;
constexpr uint32_t kProjectileCreateAttach = 100;
constexpr uint32_t kProjectileNetDescFields = 22;

constexpr uint16_t kMsgThrowRequest = kGameMsgThrowRequest;
constexpr uint16_t kMsgProjectileLaunch = kGameMsgProjectileLaunch;
constexpr uint32_t kThrowRequestBytes = 60;
constexpr uint32_t kProjectileLaunchBytes = 56;
// Every thrower writes a damage scale of 1.0; a peer's larger value is refused.
constexpr float kProjectileMaxDamageScale = 1.0f;

struct ProjectileCreateFields {
  uint8_t transform[80];  // the game object's replicated state; word 72 is the definition id
  EntityGuid ownerId = kEntityGuidNone;
  float damageScale = 1.0f;
  uint8_t launched = 0;
  uint32_t blueprintKey = 0;
  uint32_t defId = 0;
  EntityGuid attachId = kEntityGuidNone;
};

void ProjectileCreateRecord_Fill(uint8_t out[kProjectileCreateBytes], const ProjectileCreateFields& fields);
// The record of a create or state message: 104 bytes at least, from the
// host (or this machine), finite transform, health and damage scale.
bool ProjectileCreateRecord_Accept(const NetMessage* message, ProjectileCreateFields* out);
// Message 152's descriptor of class 32779: the physical object's fields and
// the six of the record's tail (22 fields, 104 bytes).
bool ProjectileNetDesc_Create(uint32_t messageType, uint32_t classId);

struct ThrowRequest {
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
  float damageScale = 1.0f;
  uint32_t defId = 0;
  uint8_t launched = 0;
  uint8_t fuseZero = 0;
};
void ThrowRequest_Write(uint8_t out[kThrowRequestBytes], const ThrowRequest& request);
// 32834 for the thrower's character: 60 bytes, from the machine that owns
// the thrower, finite values, a damage scale of at most 1.0 and a definition
// id that names a projectile definition.
bool ThrowRequest_Accept(const NetMessage* message, EntityGuid thrower, ThrowRequest* out);

struct ProjectileLaunch {
  uint16_t classId = kProjectileClassId;
  EntityGuid projectileId = kEntityGuidNone;
  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
  Vec3 velocity{0, 0, 0};
  float damageScale = 1.0f;
  float fuse = 0.0f;
};
void ProjectileLaunch_Write(uint8_t out[kProjectileLaunchBytes], const ProjectileLaunch& launch);
// 32835 under the same rules as the throw request (the class word must be
// 32779; no definition id travels in it).
bool ProjectileLaunch_Accept(const NetMessage* message, EntityGuid thrower, ProjectileLaunch* out);
// Reads 32835's fields by length only (every machine's body takes the
// history sample from it); false when short or not finite.
bool ProjectileLaunch_Read(const void* payload, uint32_t length, ProjectileLaunch* out);
