// What character bodies read of the game around them: the queries of an
// actor (a member of the actor set, ActorSet_Install in
// physics/queries/ray_cast.h), the player controller's blocking plane, the
// respawn manager of network games and two switches of the game flow and
// the lobby. The character, player, multiplayer and front-end code install
// their side at start-up; until then every answer is "absent" (no actor, no
// plane, no respawn manager, both switches clear). Tests install doubles.
//
//   class MyActorQueries : public ActorQueries { ... };
//   ActorQueries_Install(&myQueries);          // null: the defaults again
//   if (const RuntimeObject* a = ActorSet_FindActor(guid)) Actor_GetPosition(a);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

using EntityGuid = uint32_t;
class RuntimeObject;

// The few queries the physics code makes of an actor. The defaults answer
// for an actor that knows nothing: the origin, no bits.
class ActorQueries {
 public:
  virtual ~ActorQueries();
  virtual Vec3 Position(const RuntimeObject* actor);
  // The exclude mask given to the character's ground probe.
  virtual uint16_t RayExcludeWord(const RuntimeObject* actor);
  // Bits 0x10 and 0x40 of the actor's state flag word.
  virtual bool HasStateFlag10(const RuntimeObject* actor);
  virtual bool HasStateFlag40(const RuntimeObject* actor);
  // The actor has a current move whose state code is 1.
  virtual bool IsCurrentMoveState1(const RuntimeObject* actor);
};

void ActorQueries_Install(ActorQueries* queries);
// The actor set's member under the GUID, or null (also without a set).
const RuntimeObject* ActorSet_FindActor(EntityGuid guid);
Vec3 Actor_GetPosition(const RuntimeObject* actor);
uint16_t Actor_GetRayExcludeWord(const RuntimeObject* actor);
bool Actor_HasStateFlag10(const RuntimeObject* actor);
bool Actor_HasStateFlag40(const RuntimeObject* actor);
bool Actor_IsCurrentMoveState1(const RuntimeObject* actor);

// The plane the player controller keeps characters from crossing: velocities
// into it lose their inward part. The controller owns the record.
struct PlayerBlockingPlane {
  bool active = false;
  Vec3 normal{0, 0, 0};  // unit length
  // While above 0 the player's input is blocked: no character motion.
  float blockAllTimer = 0.0f;
};
void PlayerBlockingPlane_Install(const PlayerBlockingPlane* plane);  // null: inactive
const PlayerBlockingPlane* PlayerBlockingPlane_Get();                // null when none

// The respawn manager of a network game: the GUID whose body replicas are
// tested against, and an optional respawn record with its countdown.
struct RespawnManager {
  EntityGuid referenceGuid = 999;  // 999: none
  bool hasRecord = false;
  float countdown = 0.0f;
};
void RespawnManager_Install(const RespawnManager* manager);  // null: absent
// Null outside network games and while none is installed.
const RespawnManager* RespawnManager_Get();

// Set to 1 by the front end and the benchmark mode.
void FrontEndPlaySwitch_Set(uint8_t value);
uint8_t FrontEndPlaySwitch_Get();
// Set by the lobby setup; clear: replayed network characters are placed
// without the space test.
void LobbyCollisionTestSwitch_Set(uint8_t value);
uint8_t LobbyCollisionTestSwitch_Get();
