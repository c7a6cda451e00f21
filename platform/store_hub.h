// The store hub: one process that owns the store world's lobbies and relays
// packets between the processes of one machine, so that several copies of
// the program meet in one lobby. Each process keeps one loopback TCP
// session to it (the settings file's "hub=PORT"); the hub knows a session's
// user from its hello and stamps every packet and request with it, whatever
// the frame claims. Queues are bounded (packets of at most 2048 bytes,
// 262,144 bytes waiting per receiver); a session that closes leaves its
// lobbies, and a frame that does not parse closes its session.
//
//   storehub -port=0 -portfile=hub.port     // prints and writes the port it took
#pragma once
#include <atomic>
#include <cstdint>

// Serves on 127.0.0.1:`port` (0: any free port) until `*stop` is set (by
// another thread or a signal handler: a lock-free atomic); writes the port
// taken to `portFile` (when given). 0 on a clean end, 1 when the port cannot
// be taken.
int StoreHub_Run(uint16_t port, const char* portFile, const std::atomic<bool>* stop);
