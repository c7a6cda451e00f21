// The HUD's data commands: the queries the "hud" pages' elements run for
// their text, image or visibility. Registered once, in table order; with no
// current HUD object they print nothing.
#pragma once
#include <cstdint>

void Hud_RegisterCommands();
// "Corvane.CMD.ActionPromptList"; the prompts' render commands are their
// module's (hud/prompts/hud_prompts.h).
void HudPromptList_Register();
// Takes the commands this registration made away again (tests).
void Hud_UnregisterCommands();
// The commands of the table in their order: name and kind (0 none, 1 uint,
// 2 int).
uint32_t HudCommands_Count();
const char16_t* HudCommands_Name(uint32_t index);
uint32_t HudCommands_Kind(uint32_t index);
