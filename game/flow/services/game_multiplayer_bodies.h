// The player bodies in a match: game events and deaths, stand-downs,
// bodies set and changed, respawns and spawn requests, loadouts confirmed;
// the multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerBodies {
 public:
  virtual ~GameMultiplayerBodies() = default;
  // ---- what the bodies' damage, death and markers ask: a game event
  // raised in the achievement conditions' table; the lobby's local player
  // and the lobby player of a network player id with their team bytes
  // (false without the lobby or either player); the game mode's active
  // team (-1 none); the remaining-targets count of game type 1; the
  // multiplayer rules told of a death (killer, victim); the death camera
  // on a record.
  virtual void GameEvent_Raise(uint32_t /*event*/) {}
  virtual void Targets_DecrementRemaining() {}
  // A death in an adversarial game: the killer (the record's owner, else its
  // source), the victim, and the damage record's source and owner ids.
  virtual void Rules_NotifyDeath(uint32_t /*killerId*/, uint32_t /*victimId*/, uint32_t /*sourceId*/,
                                 uint32_t /*ownerId*/) {}
  // ---- the actor brain's stand-down: whether the player respawn manager
  // exists and its second counter is below its first (null: no manager).
  virtual bool RespawnManager_HoldsStandDown() { return false; }
  virtual void PlayerManager_SetBody(uint32_t /*actorId*/) {}
  // The game flow's hold on the dead-time count, its body-change hook of
  // online versus games; the local team value published, the team-changed
  // flag and hook, the player manager's respawn request and the chat
  // notice of a team change (name, new team).
  virtual bool GameFlow_HoldsDeadTime() { return false; }
  virtual void GameFlow_BodyChanged(uint32_t /*actorId*/) {}
  virtual void PlayerManager_RequestRespawn() {}
  // The rules' part of a player's spawn request (message 32833 to its
  // player-info record, after the record removed the player's traps): the
  // new character is made, the second payload byte passed to its creation.
  // The null default has no rules and makes none.
  virtual void Rules_SpawnRequest(uint32_t /*playerInfoId*/, uint8_t /*characterByte*/) {}
  virtual void PlayerManager_ConfirmLoadout(bool /*confirmed*/) {}
  virtual bool MultiplayerRules_AllLoadoutsConfirmed() { return true; }
};

GameMultiplayerBodies* GameMultiplayerBodies_Get();
void GameMultiplayerBodies_Install(GameMultiplayerBodies* service);
