// Games between machines of one network without a lobby:
// "Network.Lan.Host LEVEL" starts the level as the host of a networked
// game, "Network.Lan.Join ADDRESS LEVEL" starts it as a client of the host
// at ADDRESS (dotted IPv4, optionally ":port"). Both start only from the
// front end and only while no lobby runs (the lobby has its own way in).
#pragma once

// The most players of a LAN game, the host's included.
constexpr unsigned kLanGamePlayers = 4;

void LanCommands_Register();
// The commands' work (false and a console line when refused).
bool Lan_Host(const char* level);
bool Lan_Join(const char* address, const char* level);
