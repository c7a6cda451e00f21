// The engine's message-handler registry: a handler per 32-bit message hash
// (a NameHash), called when the engine sends that message (for example the
// per-frame update of the face animation sets).
//
//   EngineMessageHandlers_Register(0x8AE01C39u, &FaceAnimSet_UpdateAllHandler);
//   EngineMessageHandlers_Send(0x8AE01C39u);     // the frame step
//   EngineMessageHandlers_Unregister(0x8AE01C39u);
#pragma once
#include <cstdint>

using EngineMessageHandler = void (*)(uint32_t message);

constexpr uint32_t kEngineMessageHandlerMax = 64;

// False when the hash already has a handler, the handler is null or the
// registry is full.
bool EngineMessageHandlers_Register(uint32_t message, EngineMessageHandler handler);
bool EngineMessageHandlers_Unregister(uint32_t message);
EngineMessageHandler EngineMessageHandlers_Find(uint32_t message);
// Calls the message's handler; false when none is registered.
bool EngineMessageHandlers_Send(uint32_t message);
void EngineMessageHandlers_Clear();
