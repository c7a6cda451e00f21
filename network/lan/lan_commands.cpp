#include "network/lan/lan_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "game/flow/core_commands.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "network/base/net_game.h"
#include "network/game/net_game_service.h"
#include "network/lobby/lobby_system.h"
#include "network/transport/net_address.h"

namespace {

char LC_g_hostedLevel[96] = {};
int32_t LC_g_playersAwaited = 1;

bool LC_AllDigits(const char* text) {
  if (!text || !*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// The checks that come before Core_StartGame's own: no lobby, the front end.
bool LanMayStart(const char* command) {
  if (NetService_Get()->LobbyActive()) {
    Console_PrintfNarrow("%s: refused while the lobby system runs; lobby games start from the lobby", command);
    return false;
  }
  const int32_t mode = GameFlow_Vars().mode.current;
  if (mode != kTopModeFrontEnd) {
    Console_PrintfNarrow("%s: refused: a game starts only from the front end (mode %d), the game is in mode %d",
                         command, int32_t(kTopModeFrontEnd), mode);
    return false;
  }
  return true;
}

// Starts the level as Core_StartGame does, then makes it a networked game.
bool LanStart(const char* command, const char* level, bool host, const char* address) {
  if (!level || !level[0]) {
    Console_PrintfNarrow("%s: no level name given; not started", command);
    return false;
  }
  if (!Core_StartGame(level) || GameFlow_Vars().mode.requested != kTopModeInGame) {
    Console_PrintfNarrow("%s: the level \"%s\" was not started", command, level);
    return false;
  }
  // The browser lets go of the network layer; the game opens its own.
  Lan_StopBrowsing();
  std::snprintf(LC_g_hostedLevel, sizeof LC_g_hostedLevel, "%s", host ? level : "");
  GameFlowVars& v = GameFlow_Vars();
  v.networked = 1;
  v.host = host ? 1 : 0;
  v.localPlayerCount = 1;
  v.playerCapacity = kLanGamePlayers;
  std::snprintf(v.hostAddress, sizeof v.hostAddress, "%s", host ? "" : address);
  return true;
}

bool LanHostCommand(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Hosts a networked game of the given level for players of the local network");
    return true;
  }
  Lan_Host(noArgument ? nullptr : value);
  return true;
}

bool LanJoinCommand(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Joins the networked game of the host at the given address, playing the given level");
    return true;
  }
  if (noArgument || !value) {
    Console_PrintfNarrow("Network.Lan.Join: give the host's address and the level name");
    return true;
  }
  // "ADDRESS LEVEL": the address ends at the first space.
  while (*value == ' ') ++value;
  const char* space = std::strchr(value, ' ');
  char address[32];
  const size_t length = space ? size_t(space - value) : std::strlen(value);
  if (length >= sizeof address) {
    Console_PrintfNarrow("Network.Lan.Join: the address is longer than %u characters; not joined",
                         unsigned(sizeof address - 1));
    return true;
  }
  std::memcpy(address, value, length);
  address[length] = 0;
  const char* level = space ? space + 1 : nullptr;
  while (level && *level == ' ') ++level;
  if (LC_AllDigits(address)) {
    // An index of the browser's list.
    const unsigned long index = length <= 3 ? std::strtoul(address, nullptr, 10) : ~0ul;
    if (index > 0xFFFFu || !Lan_EntryAddress(uint32_t(index), address, sizeof address)) {
      Console_PrintfNarrow("Network.Lan.Join: the LAN list has no game %s; not joined", address);
      return true;
    }
  }
  Lan_Join(address, level);
  return true;
}

// A test hook beside the lobby page's start: the level begins as the
// joined lobby's network game, hosted when the lobby says this machine
// hosts, else joined at the lobby's host address.
bool LobbyGameCommand(const char* value, bool noArgument, bool help) {
  const char* command = "Network.Test.PlayLobbyGame";
  if (help) {
    Console_PrintfNarrow("Starts the given level as the network game of the lobby joined");
    return true;
  }
  NetService* net = NetService_Get();
  if (!net->LobbyActive() || !net->NetGame_HasLobby()) {
    Console_PrintfNarrow("%s: refused: no lobby is joined", command);
    return true;
  }
  if (GameFlow_Vars().mode.current != kTopModeFrontEnd) {
    Console_PrintfNarrow("%s: refused: a game starts only from the front end", command);
    return true;
  }
  const bool host = net->LobbySaysHost();
  const char* address = host ? nullptr : net->LobbyHostAddress();
  if (!host && (!address || !address[0])) {
    Console_PrintfNarrow("%s: refused: the lobby has no host address yet", command);
    return true;
  }
  char kept[48] = {};
  if (address) std::snprintf(kept, sizeof kept, "%s", address);
  // The level plays as a game of the local network does; the lobby's own
  // match (its loadouts and rules) starts from the lobby page.
  GameType_SetSinglePlayer(true);
  GameType_SetFrontEndAdversarial(false);
  LanStart(command, noArgument ? nullptr : value, host, kept);
  return true;
}

}  // namespace

const char* Lan_HostedLevel() { return LC_g_hostedLevel; }

uint32_t Lan_PlayersAwaited() { return uint32_t(LC_g_playersAwaited); }

// A LAN host (a networked host of no lobby) waits while its game has fewer
// players than it was told to wait for.
bool NetGameService::NetGame_AwaitsPlayers() {
  const NetGame* game = NetGame_Get();
  if (!game || !game->networked || !game->host || LobbySystem_Get().lobby != nullptr || !LC_g_hostedLevel[0])
    return false;
  return game->playerCount < Lan_PlayersAwaited();
}

bool Lan_Host(const char* level) {
  if (!LanMayStart("Network.Lan.Host")) return false;
  return LanStart("Network.Lan.Host", level, true, nullptr);
}

bool Lan_Join(const char* address, const char* level) {
  if (!LanMayStart("Network.Lan.Join")) return false;
  NetAddress host;
  uint16_t port = 0;
  if (!address || NetAddress_ParseIPv4(address, &host, &port) == 0) {
    Console_PrintfNarrow("Network.Lan.Join: \"%s\" is no IPv4 address; not joined", address ? address : "");
    return false;
  }
  return LanStart("Network.Lan.Join", level, false, address);
}

// Hosting and joining start games on this machine: never from the remote console.
void LanCommands_Register() {
  ConsoleCommand* host = ConsoleCommand_InitStringArg(new ConsoleCommand, u"Network.Lan.Host", &LanHostCommand);
  host->localOnly = 1;
  Console_RegisterNewCommand(u"Network.Lan.Host", host);
  ConsoleCommand* join = ConsoleCommand_InitStringArg(new ConsoleCommand, u"Network.Lan.Join", &LanJoinCommand);
  join->localOnly = 1;
  Console_RegisterNewCommand(u"Network.Lan.Join", join);
  ConsoleCommand* lobby =
      ConsoleCommand_InitStringArg(new ConsoleCommand, u"Network.Test.PlayLobbyGame", &LobbyGameCommand);
  lobby->localOnly = 1;
  Console_RegisterNewCommand(u"Network.Test.PlayLobbyGame", lobby);
  if (!Console_FindVariable(u"Network.Lan.WaitForPlayers")) {
    ConsoleVariable* wait = Console_RegisterVariable(u"Network.Lan.WaitForPlayers", kConsoleVarInt,
                                                     ConsoleVarDesc_Int(&LC_g_playersAwaited, 1, int32_t(kLanGamePlayers)));
    ConsoleVariable_SetHelp(wait, "A LAN host starts its level once this many players are in its game (at most 40 s later).");
  }
  LanBrowser_Register();
}
