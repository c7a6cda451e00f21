// The state announcement of engine classes whose runtime half is made from
// message 153: the class writes its state into the shared state writer and
// the bytes go out as message 153 (subtype = class id, destination kind 2,
// target = the GUID) to everybody (player 999) or to one player's machine.
#pragma once
#include "foundation/ids/entity_ids.h"
#include <cstdint>

class ChunkReader;
class Entity;
using ChunkWriter = ChunkReader;

constexpr uint32_t kEngineClassEveryPlayer = kEntityGuidNone;

using EngineClassWriteStateFn = void (*)(Entity* entity, ChunkWriter* writer);

// Player 999: routed (freed, time stamped). Another player: through the
// machine hosting it: -1 dropped, 0 delivered here, any other queued for
// that machine (time stamped). False when nothing was sent (no message in
// the pool, a state larger than the writer, an unknown machine).
bool EngineClass_SendState(Entity* entity, uint32_t playerId, bool reliable, EngineClassWriteStateFn writeState);
