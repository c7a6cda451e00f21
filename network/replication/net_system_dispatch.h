// The system-message dispatcher: every message that reaches this machine's
// system handling (destination 1, and the local pass of kinds 8, 10, 11)
// goes by type to its receiver; what it does not handle itself goes on to
// the game's handler of the running network game (none: dropped).
//
//   NetSystem_Install();          // the router hands system messages here
//   NetSystem_Dispatch(message);  // neither frees nor keeps the message
//
// Its own rows: 39 (a full-screen preset of the engine mix), 90 and 91
// (sound-mix snapshots), 140 (an achievement event), 155 (a replication
// bundle), 157 (the host's welcome: its clock and the local player id), 159
// (a kick notice), 169 (ignored), 176, 190 and 206 (texture animations and
// the level's attractors), 177 (every callback of the engine's callback
// tree), 204 and 205 (contact-effect snapshots and impacts). Fixed
// rows shorter than their layout are dropped with a console line; a client
// takes them only from its host, and the authority refuses 155, 157, 159,
// 204 and 205 (it is their sender), acts on 39, 90 and 91 only when it sent
// them itself and on 140 and 177 also when machine 0 passed them on.
#pragma once
#include <cstdint>

struct NetMessage;

bool NetSystem_Dispatch(NetMessage* message);
// The authority's handling of what members send to the server: 117 and
// 201 to the area effects, 134 {u32 graph} to the music layer, 214 {u32
// key} to the action triggers (nothing without a key). False for the rest.
bool NetSystem_HandleAtServer(NetMessage* message);
void NetSystem_Install();
void NetSystem_Uninstall();
