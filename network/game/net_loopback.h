// A second machine inside the program, for headless runs: with
// "Network.Loopback 1" the next game is begun as the host of a networked
// game with one remote player (1001) on machine 1, which is this program's
// mirror. What the host sends that machine is read back here the way a
// client reads it: replication bundles are rebuilt into the mirror's own
// baselines (nothing reaches this machine's objects), decal impacts are
// placed in this world beside the host's own, contact-effect snapshots
// applied to the mirror's own contact table (its copies of the host's
// effects start, move and stop there); "Network.TraceReplication 1" prints
// what arrives and how many effects the mirror holds.
#pragma once
#include <cstdint>

constexpr uint32_t kNetLoopbackPlayer = 1001;

bool NetLoopback_Enabled();
// After the game object is begun: the remote machine and the mirror
// transport (nothing unless enabled).
void NetLoopback_Attach();
void NetLoopback_Detach();
void NetLoopback_RegisterConsole();
