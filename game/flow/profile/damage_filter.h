// Two small pieces of multiplayer state kept with the game flow:
// - the damage repeat filter: a game entity drops a damage message (32855,
//   32856) that repeats the last damage its victim received at the same
//   message time, and any damage from a machine that may not send it;
// - the notice reset: the HUD's game-mode notice text and its flags are
//   cleared when the multiplayer game's state is reset.
//
//   DamageRecord rec;
//   if (DamageRecord_Read(payload, length, &rec) && DamageMessage_Accept(msg, rec)) apply(rec);
//
// Main thread only.
#pragma once
#include <cstdint>

struct DamageRecord;
struct NetMessage;

// Unpacks a damage record (little-endian, kDamageRecordWireSize bytes);
// false, *out untouched, when the payload is shorter.
bool DamageRecord_Read(const void* payload, uint32_t size, DamageRecord* out);
// Equality over the fields that identify a repeat (the others are ignored);
// floats are equal unless one is smaller.
bool DamageRecord_Equal(const DamageRecord& a, const DamageRecord& b);
// Whether the damage is applied; keeps the victim's copy and time stamp.
bool DamageMessage_Accept(const NetMessage& message, const DamageRecord& record);

void MpNotice_Reset();
