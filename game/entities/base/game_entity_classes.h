// The game's entity class table: CorvaneEntityClasses_Register fills both
// engine class registries with the game's classes before the engine's own
// registration runs (EntityRegistry_SetGameRegistration), so the game's
// records win the slots they share. Libraries built after this one add
// their rows as a function run inside the registration.
//
//   CorvaneEntityClasses_AddRows(&Characters_RegisterClasses);
//   EntityRegistry_SetGameRegistration(&CorvaneEntityClasses_Register);
#pragma once
#include <cstdint>

using CorvaneClassRows = void (*)();
// False when the table of row functions is full; adding one twice is a no-op.
bool CorvaneEntityClasses_AddRows(CorvaneClassRows rows);
void CorvaneEntityClasses_Register();
// True when the row function is in the table.
bool CorvaneEntityClasses_HasRows(CorvaneClassRows rows);
// How many row functions the table holds, and the table cut back to its first
// `count` (a test puts back the table it found).
uint32_t CorvaneEntityClasses_RowSetCount();
void CorvaneEntityClasses_TrimRows(uint32_t count);
