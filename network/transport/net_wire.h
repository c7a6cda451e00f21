// The wire form of one game message inside a datagram (from its offset 4):
// u16 type, u16 subtype, u32 destination kind, u32 target, f32 time, u32
// payload length (bit 31: the reliable channel), then the payload. Header
// and payload stay below 2048 bytes.
#pragma once
#include <cstdint>

struct NetMessage;
struct NetWireHeader;

// Into the one shared wire buffer (send it before writing the next): the
// total size, 0 when 20 + payload is 2048 or more.
uint32_t NetMessage_WriteWire(const NetMessage* message);
uint32_t NetWire_Write(const NetWireHeader& header, const uint8_t* payload, uint32_t payloadLength, bool reliable);
const uint8_t* NetWire_Buffer();
