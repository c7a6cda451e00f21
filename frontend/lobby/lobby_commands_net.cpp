#include "frontend/lobby/lobby_commands_net.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "game/flow/levels/game_type.h"

namespace {
// A test aid for the end-to-end runs: the front end as its multiplayer
// (adversarial) entry leaves it, without walking the menus there.
bool LcAdversarialMenus(bool help) {
  if (help) {
    Console_PrintfNarrow("Test aid: the front end's multiplayer menus.");
    return true;
  }
  GameType_SetSinglePlayer(false);
  GameType_SetFrontEndAdversarial(true);
  return true;
}

// The same for the co-operative entry.
bool LcCoopMenus(bool help) {
  if (help) {
    Console_PrintfNarrow("Test aid: the front end's co-op menus.");
    return true;
  }
  GameType_SetSinglePlayer(false);
  GameType_SetFrontEndAdversarial(false);
  return true;
}

void LcNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  if (!Console_FindCommand(name)) Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
}  // namespace

void LobbyCommandsNet_Register() {
  LcNoArg(u"Frontend.Test.AdversarialMenus", &LcAdversarialMenus);
  LcNoArg(u"Frontend.Test.CoopMenus", &LcCoopMenus);
}
