// Games between machines of one network without a lobby:
// "Network.Lan.Host LEVEL" starts the level as the host of a networked
// game, "Network.Lan.Join ADDRESS LEVEL" starts it as a client of the host
// at ADDRESS (dotted IPv4, optionally ":port"). Both start only from the
// front end and only while no lobby runs (the lobby has its own way in).
// "Network.Lan.Join INDEX LEVEL" joins the game of that index in the LAN
// browser's list ("Network.Lan.Search", "Network.Lan.List").
#pragma once

// The most players of a LAN game, the host's included.
constexpr unsigned kLanGamePlayers = 4;

void LanCommands_Register();
// The commands' work (false and a console line when refused).
bool Lan_Host(const char* level);
bool Lan_Join(const char* address, const char* level);

// The level this machine hosts ("" when it hosts none), told to LAN askers.
const char* Lan_HostedLevel();
// "Network.Lan.WaitForPlayers N" (1 to 4, default 1): a LAN host holds its
// level's start until N players are in its game, at most the 40 s of the
// game flow's load wait; 1 starts at once.
uint32_t Lan_PlayersAwaited();

// The LAN browser (lan_browser.cpp): its commands, registered with the
// others; the search (the number of addresses asked), the list's print and
// the address text of an entry (false: no such entry); the browser's end,
// which lets go of the network layer; its per-frame read of the replies.
void LanBrowser_Register();
uint32_t Lan_Search(const char* addresses);
void Lan_PrintList();
bool Lan_EntryAddress(uint32_t index, char* out, uint32_t capacity);
void Lan_StopBrowsing();
void LanBrowser_Update();
