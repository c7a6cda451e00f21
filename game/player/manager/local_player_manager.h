// The local player manager in its least form: the one local player of a
// single-player game. It owns the player's controller from level set-up to
// teardown and, each frame, binds the body it controls: the first
// Character of the level that is the player's and has a body. Binding is
// the player's spawn: the body becomes the local player's (its HUD,
// context-move, heart-rate and control records are made), and the
// controller is reset and reloads its tuning. A body that goes away is
// let go, and the next player Character's body is bound.
//
//   LocalPlayerManager_Create();    // level set-up (the multiplayer rules' default)
//   LocalPlayerManager_Update();    // every frame
//   LocalPlayerManager_Destroy();   // teardown
//
// Network games wait for the multiplayer spawner, which names the local
// player's Character: until then the manager binds no body there.
#pragma once
#include <cstdint>
#include "foundation/ids/entity_ids.h"

class PlayerController;
struct Actor;

struct LocalPlayerManager {
  // The player's own id: the player-info id of the Character it plays
  // (the Character's id when it names none); 999 before a body is bound.
  uint32_t entityId = kEntityGuidNone;
  uint32_t bodyId = kEntityGuidNone;
  uint8_t hasBody = 0;
  PlayerController* controller = nullptr;  // owned
};

// The level's manager, or null outside a level.
LocalPlayerManager* LocalPlayerManager_Get();
// Makes the manager and its controller (nothing when one exists).
void LocalPlayerManager_Create();
void LocalPlayerManager_Destroy();
void LocalPlayerManager_Update();
// Network games: the spawner names the local player's body (its player's
// id and the body's); false while there is no manager or no such body.
bool LocalPlayerManager_BindBody(uint32_t playerId, uint32_t bodyId);
// The end-to-end runs' hook "Corvane.Test.LocalPlayer" (from GamePlayer_Install).
void LocalPlayerManager_RegisterTestHook();
// The end-to-end runs' shot ("Corvane.Test.FireAt ID"): the local soldier
// aims at character ID's chest and fires once; false without a body to fire
// or without the character.
bool LocalPlayerManager_TestFireAt(uint32_t characterId);
// Network games: the player manager's camera step, run in place of the
// body's view driver each frame with the bound body (null: the view driver
// again).
using LocalPlayerViewStep = void (*)(Actor* body);
void LocalPlayerManager_SetViewStep(LocalPlayerViewStep step);
