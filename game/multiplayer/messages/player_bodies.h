// The players' bodies between machines: the authority sends the state of
// the bodies its own players control (a client's player drives its own),
// and "Network.TraceReplication" prints where each player's body stands on
// this machine whenever it has moved, and when it dies there.
//
//   MpPlayerBodies_Step();   // every frame of a network match
#pragma once
#include <cstdint>

void MpPlayerBodies_Step();
// Forgets the last printed places (a new level).
void MpPlayerBodies_Reset();
// "Corvane.Test.PlayerBody PLAYER": where the player's body stands on this
// machine and the game time, for the end-to-end runs' measure of its walk.
bool MpPlayerBodies_ShowCommand(uint32_t player, bool noArgument, bool help);
