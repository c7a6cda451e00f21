// Checks of the entity messages the behaviour trees act on: the payload
// length a type needs and who may send it. Messages made here always pass;
// from other machines only the host, or the machine that owns the entity
// (unless host-only), is heard. What is refused is dropped with a console
// line.
#pragma once
#include <cstdint>

struct NetMessage;

// The payload bytes the instance or a definition reads of a message type
// (0: none).
uint32_t BTMessage_NeededBytes(uint16_t type);
bool BTMessage_Accept(const NetMessage* message, uint32_t ownerGuid, bool hostOnly, const char* what);
uint32_t BTMessage_Word(const NetMessage* message, uint32_t offset);
uint8_t BTMessage_Byte(const NetMessage* message, uint32_t offset);
