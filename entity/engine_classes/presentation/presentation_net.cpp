/*
 * Builds one pooled message from the caller's payload, fills in its destination and the entity's
 * GUID as target, and hands it to the router.
 */
#include "entity/engine_classes/presentation/presentation_net.h"

#include "entity/core/entity_core.h"
#include "network/base/net_message.h"

void EngineClass_SendSystemMessage(Entity* entity, uint16_t type, uint32_t destination, const void* payload,
                                   uint16_t size) {
  NetMessage* m = NetMessage_Alloc(type, size, 0, payload);
  if (!m) return;
  m->destination = destination;
  m->target = entity->guid;
  NetMessage_Route(m, true, true);
}
