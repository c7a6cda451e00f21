// The HUD's prompt manager: the short texts the in-game HUD shows (action
// prompts, info prompts, the tutorial prompt and the priority tutorial
// prompt), raised and retired by a prompt id 0..82 (83: none, retired).
// One manager lives with the HUD object; every operation does nothing while
// none exists. The "hud" page shows the prompts through the render commands
// registered by HudPrompt_RegisterCommands.
//
//   HudPrompt_Create();                     // with the HUD object
//   HudPrompt_QueueAction(14, nullptr, 999);
//   HudPrompt_Update(dt);                   // once a frame
//   HudPrompt_Remove(14, 999);
//   HudPrompt_Destroy();
//
// Main thread.
#pragma once
#include <cstdint>

struct HudPromptEntry {
  int32_t kind;      // 0 action, 1 info, 2 tutorial (slot or priority slot)
  int32_t promptId;  // 0..82, 83 retired
  int32_t value;     // the caller's tag, 999 none
  const char16_t* textOverride;
  uint32_t textTable, textKey;
  HudPromptEntry* next;
  int32_t recordKey;  // the weapon or item record naming the prompt, 0 none
  float timer;        // seconds left; below 0: untimed tutorial
  int32_t count;      // info: the amount; tutorial: the priority flag
};

struct HudPromptQueue {
  int32_t actionCount, infoCount;
  int32_t actionCapacity;  // 0: unbounded
  float infoDuration, tutorialDuration;
  HudPromptEntry *actionHead, *actionTail;
  HudPromptEntry *infoHead, *infoTail;
  HudPromptEntry* tutorial;
  HudPromptEntry* priority;
};

// The prompt console variables, and the render commands' memory.
struct HudPromptVars {
  bool displayPriority = false;
  bool triggerPriorityAnim = false;
  int32_t currentPriorityId = -1;
  // The item-count prompt id (66..70) the info command last started a line
  // for; a new id prints an empty line first. 83: none (forgotten on reset).
  uint32_t lastItemLine = 83;
};
HudPromptVars& HudPrompt_Vars();

// ---- the manager's life
HudPromptQueue* HudPrompt_Manager();
// Zeroed, settings read, reset; a present manager is kept.
void HudPrompt_Create();
void HudPrompt_Destroy();
void HudPrompt_LoadSettings();
void HudPrompt_Reset();
void HudPrompt_ClearAll();
void HudPrompt_Update(float dt);
// Retires the info prompts whose timers ran below 0 (the player manager's
// step of each frame).
void HudPrompt_RetireExpiredInfo();
// Retires last frame's prompts that no entity owns (value 999): every
// action prompt; info prompts but the timed notices 55 and 63..76 (kept
// until their time is up) and 77 (also retired outside a cutscene or under
// the pause page). The local player manager's step before the entity update.
void HudPrompt_RetireOwnerless(bool cutscenePlaying, bool pausePageOpen);
void HudPrompt_RegisterVariables();
void HudPrompt_RegisterCommands();
// The HUD's answer to "Frontend.IsCurrentMissionTutorial".
void HudPrompt_SetTutorialMission(bool tutorial);

// ---- raising
void HudPrompt_OnGameEvent(uint32_t eventType, int32_t value);
void HudPrompt_QueueAction(uint32_t promptId, const char16_t* text, int32_t value);
void HudPrompt_PushWeaponAction(uint32_t weaponKey);
void HudPrompt_PushWeaponAction25(uint32_t weaponKey);
void HudPrompt_PushItemInfo(int32_t count, uint32_t weaponKey, uint32_t promptId);
void HudPrompt_PushItemCountInfo(int32_t count, uint32_t promptId, uint32_t itemKey);
void HudPrompt_RaiseItemInfo(uint32_t itemKey);
void HudPrompt_PushObjectInfo(uint32_t textTable, uint32_t textKey);
void HudPrompt_PushInfo55();
void HudPrompt_ShowImmediate(uint32_t promptId, int32_t value);
void HudPrompt_ShowTutorial(uint32_t promptId, bool priority, bool timed, const char16_t* text);
// Refuses ids outside 0..82 (the id comes from a message).
void HudPrompt_ShowFromMessage(uint32_t promptId, bool priority, bool timed, uint32_t textKey, uint32_t textTable);
void HudPrompt_PushTutorial(uint32_t promptId, bool priority, bool timed, const char16_t* text, int32_t value);
// Takes ownership of a heap entry from HudPrompt_NewEntry.
void HudPrompt_Push(HudPromptEntry* entry);
HudPromptEntry* HudPrompt_NewEntry(int32_t kind, uint32_t promptId);
void HudPrompt_InitEntry(HudPromptEntry* entry, int32_t kind, uint32_t promptId);

// ---- queries and retiring
bool HudPrompt_IsActive(uint32_t promptId);
bool HudPrompt_IsActionEnabled(uint32_t action);
bool HudPrompt_IsEventAllowed(uint32_t eventType);
uint32_t HudPrompt_PromptForEvent(uint32_t eventType);
bool HudPrompt_CanShowOnce(uint32_t promptId);
void HudPrompt_Remove(uint32_t promptId, int32_t value);
void HudPrompt_RemoveTutorial(uint32_t promptId);
const char16_t* HudPrompt_EntryText(const HudPromptEntry* entry);
const char16_t* HudPrompt_LookupObjectName(uint32_t blueprintKey, uint32_t recordKey, bool weaponName);
// The first item notice id 66..70 not active; -1 when all five are.
int32_t HudPrompt_FirstFreeItemLine();

// ---- the priority panel's measuring (replaceable for tests): the height
// of `text` laid out in `rect` at `size` with `flags`.
using HudPromptMeasureFn = float (*)(const char16_t* text, const float rect[4], float size, uint32_t flags);
void HudPrompt_SetMeasure(HudPromptMeasureFn fn);  // null: the text renderer
// The template count for an entry count and rectangle (the command's rule).
int32_t HudPrompt_TemplateLines(const char16_t* text, int32_t entryCount, const float rect[4], float size);
