// The game's system-message hook: game messages (type 32768 and above)
// addressed to the local system rather than to an entity. It records the
// end of a level, the host's start, join answers and the game clock, and
// spawns the short-lived physics objects and effects other machines
// announce. The network game calls it when it routes a system message.
//
// Messages come from other machines: each type names who may send it (the
// host, or any member), and payloads are read by length; what fails either
// test is dropped whole with a console message.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct NetMessage;

// The spawn record of messages 32859 and 32860: 14 little-endian words.
struct SpawnRecord {
  uint32_t effectKey = 0;
  Vec3 point{};
  Vec3 direction{};
  Vec3 secondPoint{};
  uint32_t definitionKeys = 0;
  uint32_t materialId = 0;
  uint32_t furtherKey = 0;
  uint32_t shakeKey = 0;
};
constexpr uint32_t kSpawnRecordSize = 56;

// False when the payload is shorter than the record.
bool SpawnRecord_Decode(const void* payload, uint32_t size, SpawnRecord* out);
bool SpawnRecord_Apply(const SpawnRecord& record);

// True when the message was taken.
bool GameSystemMessage_Handle(NetMessage* message);
// The authority's handling of messages sent to the server (destination
// kind 0): the area-damage requests; true when taken. Install makes it the
// network game's server handler unless another one is set.
bool GameServerMessage_Handle(NetMessage* message);
// Makes the hook the network game's system handler, beginning the game
// object (with its message pool) when none exists; Uninstall ends only a
// game object that Install began.
void GameSystemMessage_Install();
void GameSystemMessage_Uninstall();
bool GameSystemMessage_Installed();

// The level timer value the last game-clock message carried.
float Game_LevelTimerValue();
