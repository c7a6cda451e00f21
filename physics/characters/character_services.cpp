#include "physics/characters/character_services.h"

#include "network/base/net_game.h"

namespace {
ActorServices g_actorServicesNone;
ActorServices* g_actorServices = &g_actorServicesNone;
const PlayerBlockingPlane* g_playerBlockingPlane = nullptr;
const RespawnManager* g_respawnManager = nullptr;
uint8_t g_frontEndPlaySwitch = 0;
uint8_t g_lobbyCollisionTestSwitch = 0;
}  // namespace

ActorServices::~ActorServices() = default;
Actor* ActorServices::FindActor(EntityGuid) { return nullptr; }
Vec3 ActorServices::Position(const Actor*) { return Vec3{0, 0, 0}; }
uint16_t ActorServices::RayExcludeWord(const Actor*) { return 0; }
bool ActorServices::HasStateFlag10(const Actor*) { return false; }
bool ActorServices::HasStateFlag40(const Actor*) { return false; }
bool ActorServices::IsCurrentMoveState1(const Actor*) { return false; }

void ActorServices_Install(ActorServices* services) {
  g_actorServices = services ? services : &g_actorServicesNone;
}
Actor* ActorSet_FindActor(EntityGuid guid) { return g_actorServices->FindActor(guid); }
Vec3 Actor_GetPosition(const Actor* actor) { return g_actorServices->Position(actor); }
uint16_t Actor_GetRayExcludeWord(const Actor* actor) { return g_actorServices->RayExcludeWord(actor); }
bool Actor_HasStateFlag10(const Actor* actor) { return actor && g_actorServices->HasStateFlag10(actor); }
bool Actor_HasStateFlag40(const Actor* actor) { return actor && g_actorServices->HasStateFlag40(actor); }
bool Actor_IsCurrentMoveState1(const Actor* actor) { return actor && g_actorServices->IsCurrentMoveState1(actor); }

void PlayerBlockingPlane_Install(const PlayerBlockingPlane* plane) { g_playerBlockingPlane = plane; }
const PlayerBlockingPlane* PlayerBlockingPlane_Get() { return g_playerBlockingPlane; }

void RespawnManager_Install(const RespawnManager* manager) { g_respawnManager = manager; }
const RespawnManager* RespawnManager_Get() { return NetGame_IsNetworked() ? g_respawnManager : nullptr; }

void FrontEndPlaySwitch_Set(uint8_t value) { g_frontEndPlaySwitch = value; }
uint8_t FrontEndPlaySwitch_Get() { return g_frontEndPlaySwitch; }
void LobbyCollisionTestSwitch_Set(uint8_t value) { g_lobbyCollisionTestSwitch = value; }
uint8_t LobbyCollisionTestSwitch_Get() { return g_lobbyCollisionTestSwitch; }
