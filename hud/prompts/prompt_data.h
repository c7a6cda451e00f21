// The game data the prompts read: the prompt display records and settings
// of the "hud" blueprint, the tutorial text keys, the weapon and item
// records that name a prompt's object, the platform text table and the two
// widgets of the priority tutorial panel. Code, the sample data and the
// fixtures share these names.
#pragma once
#include <cstdint>

#include "foundation/text/name_hash.h"

// The "hud" blueprint group and the HUD text tables.
constexpr uint32_t kPromptHudBlueprint = 0x000194F7u;     // "hud"
constexpr uint32_t kPromptMenuTable = 0x0033155Fu;        // "Menu"
constexpr uint32_t kPromptPlatformTable = 0x200EB5ABu;    // "Platform_Menu"
constexpr uint32_t kPromptTutorialTable = 3347807u;       // "menu"

constexpr uint32_t kPromptNone = 83;
constexpr uint32_t kPromptIdCount = 83;
constexpr int32_t kPromptNoValue = 999;
// The ids' own texts, "0" .. "82", continuing the record keys.
constexpr const char* kPromptIdText[kPromptIdCount] = {
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15", "16",
    "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "32", "33",
    "34", "35", "36", "37", "38", "39", "40", "41", "42", "43", "44", "45", "46", "47", "48", "49", "50",
    "51", "52", "53", "54", "55", "56", "57", "58", "59", "60", "61", "62", "63", "64", "65", "66", "67",
    "68", "69", "70", "71", "72", "73", "74", "75", "76", "77", "78", "79", "80", "81", "82"};

// A prompt display record: the property of the "hud" blueprint named by
// HudPromptData_RecordKey(id), with the text table id and the text key.
inline uint32_t HudPromptData_RecordKey(uint32_t id) {
  if (id >= kPromptIdCount || (id >= 31 && id <= 53)) return 0;
  if (id >= 66 && id <= 70) return NameHash_Compute("prompt item count");
  if (id >= 71 && id <= 75) return NameHash_Compute("prompt item not taken");
  return NameHash_Continue(NameHash_Compute("prompt "), kPromptIdText[id]);
}
constexpr const char* kPromptAttrTable = "prompt table";
constexpr const char* kPromptAttrKey = "string";

// The prompt settings: property "prompt settings" of the "hud" blueprint.
constexpr const char* kPromptSettingsRecord = "prompt settings";
constexpr const char* kPromptAttrCapacity = "action capacity";
constexpr const char* kPromptAttrInfoDuration = "info duration";
constexpr const char* kPromptAttrTutorialDuration = "tutorial duration";

// The once-only tutorial text keys of ids 0..5 in the text table "menu"
// (0 for every other id).
inline uint32_t HudPromptData_TutorialKey(uint32_t id) {
  return id < 6 ? NameHash_Continue(NameHash_Compute("tutorial_prompt_"), kPromptIdText[id]) : 0;
}

// Weapon and item records: blueprints keyed by the record's name hash, each
// record with its display-name table (string), the weapon and item display
// name keys (hashes) and its class (int).
constexpr const char* kPromptWeaponRecords = "weapon records";
constexpr const char* kPromptItemRecords = "item records";
constexpr const char* kPromptAttrNameTable = "name table";
constexpr const char* kPromptAttrWeaponName = "weapon name";
constexpr const char* kPromptAttrItemName = "item name";
constexpr const char* kPromptAttrClass = "class";

// The priority tutorial panel: its list widget and its text element.
constexpr const char* kPromptPanelList = "priority tutorial list";
constexpr const char* kPromptPanelText = "priority tutorial text";
