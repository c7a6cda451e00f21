/*
 * Connects the character physics to game state through installed pointers and two plain switches.
 * Actor questions go through a replaceable query object, while the blocking plane and respawn
 * manager are handed out as the installers' own records. Only the pointers are kept, so an
 * installed object must outlive its use here, and changes its owner makes to it show at the next
 * read.
 */
#include "physics/characters/character_services.h"

#include "entity/core/entity_set.h"
#include "network/base/net_game.h"
#include "physics/queries/ray_cast.h"

namespace {
ActorQueries g_actorQueriesNone;
// Starts at the defaults and returns to them when null is installed, so the forwarding calls below
// need no check of this pointer.
ActorQueries* g_actorQueries = &g_actorQueriesNone;
const PlayerBlockingPlane* g_playerBlockingPlane = nullptr;
const RespawnManager* g_respawnManager = nullptr;
uint8_t g_frontEndPlaySwitch = 0;
uint8_t g_lobbyCollisionTestSwitch = 0;
}  // namespace

ActorQueries::~ActorQueries() = default;
Vec3 ActorQueries::Position(const RuntimeObject*) { return Vec3{0, 0, 0}; }
uint16_t ActorQueries::RayExcludeWord(const RuntimeObject*) { return 0; }
bool ActorQueries::HasStateFlag10(const RuntimeObject*) { return false; }
bool ActorQueries::HasStateFlag40(const RuntimeObject*) { return false; }
bool ActorQueries::IsCurrentMoveState1(const RuntimeObject*) { return false; }

void ActorQueries_Install(ActorQueries* queries) { g_actorQueries = queries ? queries : &g_actorQueriesNone; }
const RuntimeObject* ActorSet_FindActor(EntityGuid guid) {
  const EntitySet* set = ActorSet_Get();
  return set ? EntitySet_FindRuntimeByGuid(set, guid) : nullptr;
}
Vec3 Actor_GetPosition(const RuntimeObject* actor) { return g_actorQueries->Position(actor); }
uint16_t Actor_GetRayExcludeWord(const RuntimeObject* actor) { return g_actorQueries->RayExcludeWord(actor); }
// A null actor answers false before the query object is asked, so a failed ActorSet_FindActor
// result can be passed straight in; the position and exclude-word calls forward the pointer
// unchecked.
bool Actor_HasStateFlag10(const RuntimeObject* actor) { return actor && g_actorQueries->HasStateFlag10(actor); }
bool Actor_HasStateFlag40(const RuntimeObject* actor) { return actor && g_actorQueries->HasStateFlag40(actor); }
bool Actor_IsCurrentMoveState1(const RuntimeObject* actor) { return actor && g_actorQueries->IsCurrentMoveState1(actor); }

void PlayerBlockingPlane_Install(const PlayerBlockingPlane* plane) { g_playerBlockingPlane = plane; }
const PlayerBlockingPlane* PlayerBlockingPlane_Get() { return g_playerBlockingPlane; }

void RespawnManager_Install(const RespawnManager* manager) { g_respawnManager = manager; }
// The network state is tested at each call, so a manager left installed reads as absent once the
// game is no longer networked.
const RespawnManager* RespawnManager_Get() { return NetGame_IsNetworked() ? g_respawnManager : nullptr; }

void FrontEndPlaySwitch_Set(uint8_t value) { g_frontEndPlaySwitch = value; }
uint8_t FrontEndPlaySwitch_Get() { return g_frontEndPlaySwitch; }
void LobbyCollisionTestSwitch_Set(uint8_t value) { g_lobbyCollisionTestSwitch = value; }
uint8_t LobbyCollisionTestSwitch_Get() { return g_lobbyCollisionTestSwitch; }
