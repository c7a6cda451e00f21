// The game's message types in the engine's message-type table: the
// parameter blocks of types 32769 to 32820 (sizes, defaults and the readers
// of every stored version) and the larger record of type 121, which carries
// the engine's block followed by a word and a flag of the game's.
//
//   GameMessageTypesHook_Install(&CorvaneMessageTypes_Register);
//   MessageTypes_Build();  // 124 engine types, 121 replaced, 49 added: 173
#pragma once
#include <cstdint>

// Stored versions read by the kind remapping of types 32797 and 32798 (the
// enumeration gained values over time; old values are renumbered).
uint32_t GameMessageKind_RemapP(uint32_t kind);
uint32_t GameMessageKind_RemapQ(uint32_t kind);
uint32_t GameMessageKind_RemapS(uint32_t kind);

// The number of game records added (type 121 not counted).
constexpr uint32_t kGameMessageTypeCount = 49;
constexpr uint32_t kGameMessage121Size = 28;
// Type 32812: the entries its block holds.
constexpr uint32_t kGameMessage32812Entries = 15;

// Removes the engine's record of 121 and inserts the game's records; a
// type that already has a record keeps it (the game's record is deleted).
void CorvaneMessageTypes_Register();
