// The LAN browser's commands: "Network.Lan.Search ADDRESS..." asks each
// address for its game (loopback nets have no broadcast, so the addresses
// are named), "Network.Lan.List" prints the games that answered, and
// "Network.Lan.Join INDEX LEVEL" joins one of them.
#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/utf8.h"
#include "network/game/net_game_connections.h"
#include "network/lan/lan_commands.h"
#include "network/lan/lan_discovery.h"
#include "network/transport/net_transport.h"

namespace {

// Counts queries that were sent, so a malformed address or a failed send does not use up one of
// the 16.
constexpr uint32_t LB_kLanSearchMaxAddresses = 16;

// Reports true even when the search is refused, since Lan_Search prints the reason itself. A
// missing argument becomes null, which Lan_Search answers with its usage line.
bool LB_SearchCommand(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Asks each given address (a.b.c.d or a.b.c.d:port) for its LAN game; "
                         "Network.Lan.List shows the answers");
    return true;
  }
  Lan_Search(noArgument ? nullptr : value);
  return true;
}

bool LB_ListCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("Lists the LAN games that answered Network.Lan.Search: index, host, players, address");
    return true;
  }
  Lan_PrintList();
  return true;
}

}  // namespace

// Returns how many queries were sent, not how many games exist: replies arrive later and are read
// by LanBrowser_Update.
uint32_t Lan_Search(const char* addresses) {
  if (!addresses || !addresses[0]) {
    Console_PrintfNarrow("Network.Lan.Search: give one or more addresses to ask");
    return 0;
  }
  // Must come before the first query, because the default send fails while the session has no
  // transport.
  if (!NetGameConnections_OpenBrowse()) {
    Console_PrintfNarrow("Network.Lan.Search: the network could not be opened; nothing asked");
    return 0;
  }
  // The list keeps what earlier searches found; a host that answers again
  // replaces its entry.
  if (!LanServerList_Get()) LanServerList_Create();
  uint32_t asked = 0;
  const char* p = addresses;
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    char text[32];
    const size_t length = size_t(end - p);
    NetAddress address;
    uint16_t port = 0;
    // The copy needs room for its terminator, so 31 characters are the most that get parsed; a
    // longer word is refused uncopied.
    bool good = length < sizeof text;
    if (good) {
      std::memcpy(text, p, length);
      text[length] = 0;
      good = NetAddress_ParseIPv4(text, &address, &port) != 0;
    }
    if (!good) {
      // Prints from the input with a length limit, because text is unset when the word was too
      // long.
      Console_PrintfNarrow("Network.Lan.Search: \"%.*s\" is no IPv4 address; not asked", int(length < 40 ? length : 40),
                           p);
    } else if (asked >= LB_kLanSearchMaxAddresses) {
      Console_PrintfNarrow("Network.Lan.Search: at most %u addresses are asked; \"%s\" was not",
                           LB_kLanSearchMaxAddresses, text);
    } else if (LanDiscovery_SendQuery(address, port ? port : kNetDefaultPort, 0)) {
      // A port of 0 means none was named and the default port was asked. A failed send is skipped
      // without a line of its own.
      ++asked;
    }
    p = end;
  }
  Console_PrintfNarrow("Network.Lan.Search: asked %u address%s", asked, asked == 1 ? "" : "es");
  return asked;
}

void Lan_PrintList() {
  const LanServerList* list = LanServerList_Get();
  if (!list || list->count == 0) {
    Console_PrintfNarrow("Network.Lan.List: no games found");
    return;
  }
  for (uint32_t i = 0; i < list->count; ++i) {
    const LanServerEntry& e = list->entries[i];
    // One UTF-16 unit needs at most 3 bytes of UTF-8 (a surrogate pair takes 4 for its two), plus
    // the terminator.
    char name[3 * kLanHostNameChars + 1];
    Wide_ToUtf8(e.hostName, name, sizeof name);
    char address[32];
    NetAddress_ToText(e.address, e.port, address, sizeof address);
    Console_PrintfNarrow("%u: %s, %u/%u players, %s", i, name, unsigned(e.players), unsigned(e.capacity), address);
  }
}

// On false, out is left untouched. LanJoinCommand depends on this: it passes the buffer holding
// the typed index as out and prints that index when the lookup fails.
bool Lan_EntryAddress(uint32_t index, char* out, uint32_t capacity) {
  const LanServerList* list = LanServerList_Get();
  if (!list || index >= list->count || capacity == 0) return false;
  NetAddress_ToText(list->entries[index].address, list->entries[index].port, out, capacity);
  return true;
}

// Ends every index and entry pointer of the list, so an address still needed must be copied out
// first, as Lan_EntryAddress does.
void Lan_StopBrowsing() {
  LanServerList_Destroy();
  NetGameConnections_CloseBrowse();
}

void LanBrowser_Update() { NetGameConnections_PumpBrowse(); }

void LanBrowser_Register() {
  // Searching sends datagrams from this machine: never from the remote console.
  ConsoleCommand* search =
      ConsoleCommand_InitStringArg(new ConsoleCommand, u"Network.Lan.Search", &LB_SearchCommand);
  search->localOnly = 1;
  Console_RegisterNewCommand(u"Network.Lan.Search", search);
  // Not marked localOnly: listing only prints what is already held and sends nothing.
  Console_RegisterNewCommand(u"Network.Lan.List",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Network.Lan.List", &LB_ListCommand));
}
