#include "frontend/lobby/lobby_commands_net.h"

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "game/flow/levels/game_type.h"

namespace {
bool LcCreateGame(bool help) {
  if (help) {
    Console_PrintfNarrow("Create Lobby from hosts settings.");
    return true;
  }
  uint8_t settings[52] = {};
  NetService_Get()->Lobby_CreateGame(8, 0, 1, settings);
  return true;
}

bool LcForceStartGame(bool help) {
  if (help) return true;
  NetService_Get()->Lobby_RequestStart();
  return true;
}

// Leaving the lobby's page leaves the lobby itself.
bool LcLeaveLobby(bool help) {
  if (help) {
    Console_PrintfNarrow("Called when leaving a lobby menu.");
    return true;
  }
  NetService_Get()->Lobby_Leave(27);
  return true;
}

bool LcGetPlayerName(uint32_t index, bool noArgument, bool help) {
  if (help || noArgument) {
    Console_PrintfNarrow("Project version of GetPlayerName, updating always");
    return false;
  }
  char16_t name[33] = {};
  NetService_Get()->LobbyPlayerName(index, name, 33);
  Console_Printf(u"%s", name);
  return true;
}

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

void LcNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  if (!Console_FindCommand(name)) Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
}  // namespace

void LobbyCommandsNet_Register() {
  LcNoArg(u"Frontend.Lobby.CreateGame", &LcCreateGame);
  LcNoArg(u"Frontend.Lobby.ForceStartGame", &LcForceStartGame);
  LcNoArg(u"Frontend.Lobby.LeaveLobby", &LcLeaveLobby);
  LcNoArg(u"Frontend.Test.AdversarialMenus", &LcAdversarialMenus);
  const char16_t* name = u"Frontend.Lobby.GetPlayerName";
  if (!Console_FindCommand(name))
    Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, &LcGetPlayerName));
}
