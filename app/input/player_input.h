// What the input pieces of the shell need of the player controller (built
// later): its contexts and the actions it blocks. Every operation has a null
// default (no local player); tests install a double.
#pragma once
#include <cstdint>

class InputContext;
class PlayerController;

class PlayerInputServices {
 public:
  virtual ~PlayerInputServices() = default;
  // The local player's controller, or null.
  virtual PlayerController* LocalController() { return nullptr; }
  // The controller's input context (the one the game reads actions from).
  virtual InputContext* InputContextOf(PlayerController* /*controller*/) { return nullptr; }
  // Its keyboard-and-mouse contexts 0 to 3 (0 is built from
  // `playerkeymouse`; each has a pad parent).
  virtual InputContext* KeyMouseContext(PlayerController* /*controller*/, uint32_t /*index*/) { return nullptr; }
  virtual bool IsActionBlocked(PlayerController* /*controller*/, uint32_t /*action*/) { return false; }
};
void PlayerInputServices_Install(PlayerInputServices* services);
PlayerInputServices& PlayerInputServices_Get();
