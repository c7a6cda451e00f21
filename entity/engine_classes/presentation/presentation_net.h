// The requests the presentation classes send the audio and movie systems:
// system messages of an entity (target = its GUID).
#pragma once
#include <cstdint>

class Entity;

// Allocated, then routed and freed; nothing when the message pool is empty.
void EngineClass_SendSystemMessage(Entity* entity, uint16_t type, uint32_t destination, const void* payload,
                                   uint16_t size);
