/*
 * Sends one entity's state: a class callback fills the shared state writer, and the bytes go into
 * a message that is routed, delivered here or queued for one machine. The writer is rewound on
 * each call, so a state must be packed before the next call begins.
 */
#include "entity/engine_classes/core/engine_class_net.h"

#include "app/console.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/base/state_writer.h"

bool EngineClass_SendState(Entity* entity, uint32_t playerId, bool reliable, EngineClassWriteStateFn writeState) {
  ChunkWriter* writer = StateWriter_Rewind();
  writeState(entity, writer);
  if (StateWriter_Failed()) {
    Console_PrintfNarrow("Entity %u: its state does not fit %u bytes; not sent", entity->guid, kStateWriterBytes);
    return false;
  }
  NetMessage* m = NetMessage_Alloc(153, StateWriter_Length(), entity->classId, StateWriter_Data());
  if (!m) return false;
  m->destination = kNetDestLocalObject;
  m->target = entity->guid;
  if (reliable) m->flags |= kNetMessageReliable;
  if (playerId == kEngineClassEveryPlayer) {
    // Routing takes the message over, so this path returns before the free below, which the
    // single-player paths need.
    NetMessage_Route(m, true, true);
    return true;
  }
  const int32_t machine = NetGame_MachineOfPlayer(playerId);
  bool sent = false;
  if (machine == 0) {
    sent = Entity_SendMessage(m);
  } else if (machine > 0) {
    m->time = GameClock_Time();
    sent = NetMessage_SendToMachine(m, machine);
  }
  NetMessage_Free(m);
  return sent;
}
