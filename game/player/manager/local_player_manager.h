// The local player's part that the lower libraries read: the lower part of
// the local player's manager (the multiplayer library's PlayerManager is
// one, and LocalPlayerManager_Get() is that manager). It owns the player's
// controller from level set-up to teardown and, each frame, binds the body
// it controls: in a single-player game the first Character of the level
// that is the player's and has a body. Binding is the player's spawn: the
// body becomes the local player's (its HUD, context-move, heart-rate and
// control records are made), and the controller is reset and reloads its
// tuning. A body that goes away is let go, and the next player Character's
// body is bound.
//
//   LocalPlayerManager_Attach(manager);       // the manager's creation
//   Actor* body = LocalPlayerManager_StepBinding(manager);   // every frame
//   ... the manager's camera step ...
//   LocalPlayerManager_FollowShot();
//   LocalPlayerManager_Detach(manager);       // its teardown
//
// Without the multiplayer rules (the null default, unit tests) a bare lower
// part stands in: LocalPlayerManager_Create / _Update / _Destroy.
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
  // The player's controller, owned: made when the manager becomes the local
  // one, freed when it stops being it.
  PlayerController* Controller = nullptr;
  // The body bound: a restart or a checkpoint load makes the body again
  // under the same GUID, and the new one must be bound in its turn.
  const Actor* boundBody = nullptr;
  float boundBodyCreated = 0.0f;
};

// The level's manager, or null outside a level.
LocalPlayerManager* LocalPlayerManager_Get();
// Makes `m` the local player's manager: its controller is made and becomes
// the local controller, the bullet-camera director is made. False (nothing
// done) while another manager is the local one.
bool LocalPlayerManager_Attach(LocalPlayerManager* m);
// The manager stops being the local one: the director ends, the controller
// is freed. Nothing when `m` is not the local manager.
void LocalPlayerManager_Detach(LocalPlayerManager* m);
// The binding's step of the frame: the body bound or let go, its transform
// history kept, a pending test shot aimed. Answers the bound body (null:
// none, or `m` is not the local manager, which binds nothing).
Actor* LocalPlayerManager_StepBinding(LocalPlayerManager* m);
// After the frame's camera step: while the bullet-camera director is the
// manager's camera its X-ray view follows the frame's shot.
void LocalPlayerManager_FollowShot();

// The bare lower part (no multiplayer rules): made and freed here, its
// frame the binding's step and the body's view driver.
void LocalPlayerManager_Create();    // nothing when a manager exists
void LocalPlayerManager_Destroy();   // only the bare part it made
void LocalPlayerManager_Update();

// Network games: the spawner names the local player's body (its player's
// id and the body's); false while there is no manager or no such body.
bool LocalPlayerManager_BindBody(uint32_t playerId, uint32_t bodyId);
// The end-to-end runs' hooks "Corvane.Test.LocalPlayer" and
// "Corvane.Test.FireAt", registered with the player manager's names.
void LocalPlayerManager_RegisterTestHook();
// The end-to-end runs' shot ("Corvane.Test.FireAt ID"): the local soldier
// turns to face character ID, aims at his chest and fires once; false
// without a body to fire or without the character.
bool LocalPlayerManager_TestFireAt(uint32_t characterId);
