// The small script objects that menu records carry: a console variable
// reference with a cached lookup, a command with its parameter (run as one
// console line "%S %S" from source -1), condition terms and conditions that
// compare a variable or a command's printed answer with a constant, and the
// menu sound table of the "UIAU" chunk.
#pragma once
#include <cstdint>

class ChunkReader;
struct ConsoleVariable;

constexpr uint32_t kMenuScriptTextBytes = 256;

struct VarRef {
  char name[kMenuScriptTextBytes] = {};
  uint32_t nameHash = 0;
  int32_t varType = -1;
  uint32_t generation = 0;
  ConsoleVariable* variable = nullptr;
};
void VarRef_Assign(VarRef* ref, const char* name);
void VarRef_Resolve(VarRef* ref);
// The cache check and lookup without hashing again. On the loader thread it
// looks nothing up (the variable stays as it was): the first refresh on the
// main thread does.
void VarRef_Refresh(VarRef* ref);
int32_t VarRef_GetInt(VarRef* ref);

struct CommandString {
  char text[kMenuScriptTextBytes] = {};
  char parameter[kMenuScriptTextBytes] = {};
};
// False at once for an empty command; else the console's result.
bool CommandString_Execute(const CommandString* command, const char* parameter = nullptr);
// The same with `hook` receiving what the command prints.
bool CommandString_ExecuteHooked(const CommandString* command, const char* parameter,
                                 void (*hook)(const char16_t* line, void* context));

struct MenuConditionTerm {
  CommandString command;
  VarRef variable;
  char comparison[kMenuScriptTextBytes] = {};
  uint32_t op = 0;  // 1 ==, 2 >, 3 >=, 4 <, 5 <=, 6 !=
  uint8_t noVariable = 1;
  uint8_t cacheValid = 0;
  uint32_t lastValue = 0;
  uint8_t lastResult = 0;
};
bool MenuConditionTerm_Evaluate(MenuConditionTerm* term);

struct MenuCondition {
  MenuCondition() = default;
  MenuCondition(const MenuCondition&) = delete;
  MenuCondition& operator=(const MenuCondition&) = delete;
  ~MenuCondition();
  uint32_t termCount = 0;
  MenuConditionTerm* terms = nullptr;
  uint32_t mode = 0;  // 0 all, 1 any, 2 parity
  uint8_t disabled = 0;
};
bool MenuCondition_Evaluate(MenuCondition* condition);
// Replaces the terms by `count` empty ones.
void MenuCondition_SetTermCount(MenuCondition* condition, uint32_t count);

// A list of commands that widgets run when they are activated.
struct CommandList {
  CommandList() = default;
  CommandList(const CommandList&) = delete;
  CommandList& operator=(const CommandList&) = delete;
  ~CommandList();
  CommandString* commands = nullptr;
  uint32_t count = 0;
};
struct MenuElement;
// Runs every non-empty command in order with its own parameter; with
// `playSound`, then plays menu sound 1 when any succeeded, else sound 4 (none
// when nothing ran, or when the element's sound-mute property has bit 1).
void CommandList_Execute(const CommandList* list, bool playSound, const MenuElement* element);
// The same with every parameter replaced by `value` ("%d"); no mute check.
void CommandList_ExecuteWithValue(const CommandList* list, int32_t value);
void CommandList_CopyFrom(CommandList* list, const CommandList* other);

// Command lists by target and input mask; widgets give the fields their
// meaning (a button's actions).
struct EventCommandEntry {
  uint32_t target = 0;
  CommandList commands;
  uint32_t mask = 16;
};
struct EventCommandTable {
  EventCommandTable() = default;
  EventCommandTable(const EventCommandTable&) = delete;
  EventCommandTable& operator=(const EventCommandTable&) = delete;
  ~EventCommandTable();
  EventCommandEntry* entries = nullptr;
  uint32_t count = 0;
};
// Every entry whose mask shares a bit with `mask` runs its list with the
// value.
void EventCommandTable_ExecuteWithValue(const EventCommandTable* table, uint32_t mask, int32_t value);
void EventCommandTable_CopyFrom(EventCommandTable* table, const EventCommandTable* other);
// The old layout (version 1) holds at most four keys of three commands:
// records with more are read whole and keep the first four keys and the
// first three commands of each.
constexpr uint32_t kLegacyCommandKeys = 4;
constexpr uint32_t kLegacyCommandsPerKey = 3;

// Record readers: false when the record is refused (a version too new). A
// stream that ran past its chunk fails and stays failed.
bool VarRef_Read(ChunkReader* s, VarRef* ref);
bool CommandString_Read(ChunkReader* s, CommandString* command);
bool MenuConditionTerm_Read(ChunkReader* s, MenuConditionTerm* term);
bool MenuCondition_Read(ChunkReader* s, MenuCondition* condition);
// Versions 0 to 2. A count the chunk cannot hold fails the stream.
bool CommandList_Read(ChunkReader* s, CommandList* list);
bool EventCommandTable_Read(ChunkReader* s, EventCommandTable* table);

// Menu sounds: six sound definition ids, slot 0..5 (0: none).
constexpr uint32_t kMenuSoundSlots = 6;
bool GUIMenu_LoadSoundTable(ChunkReader* s);
void GUIMenu_PlaySound(uint32_t index);
uint32_t GUIMenu_SoundSlot(uint32_t index);
void GUIMenu_ClearSoundTable();
