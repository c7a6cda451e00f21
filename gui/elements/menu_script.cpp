/*
 * Runs console commands for menu elements, evaluates the conditions built on console variables or
 * command answers, and reads both from chunks. Every command goes through Run, which joins text
 * and parameter into one console line; lists count successes and failures and choose a sound from
 * them. Variable references cache their lookup and renew it when the console's change count moves.
 * Two pieces of state are shared by the whole file: the text of the last command answer and the
 * table of sound ids.
 */
#include "gui/elements/menu_script.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_parse.h"
#include "gui/elements/menu_element.h"
#include "gui/manager/gui_sound.h"
#include "resources/async_loader.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {

// One buffer for all terms: MenuConditionTerm_Evaluate empties it, runs its command and parses it
// at once, before another answer can replace it.
char16_t g_answer[256];
uint32_t g_sounds[kMenuSoundSlots];

// A null source gives an empty string, and longer text is cut to leave room for the terminator.
// `dst` must hold kMenuScriptTextBytes.
void CopyText(char* dst, const char* src) {
  uint32_t i = 0;
  if (src)
    for (; src[i] && i + 1 < kMenuScriptTextBytes; ++i) dst[i] = src[i];
  dst[i] = 0;
}

bool ReadU32(ChunkReader* s, uint32_t* v) {
  *v = 0;
  return ChunkReader_ReadChecked(s, v, 4);
}

bool ReadText(ChunkReader* s, char* buffer) {
  ChunkReader_ReadString(s, buffer, kMenuScriptTextBytes);
  return s->state != kChunkFailed;
}

// Each call overwrites the answer, so after several lines of output the last one remains.
void AnswerHook(const char16_t* line, void*) {
  uint32_t i = 0;
  if (line)
    for (; line[i] && i + 1 < 256; ++i) g_answer[i] = line[i];
  g_answer[i] = 0;
}

// The console line "%S %S" as wide text, cut to 256 characters.
void FormatLine(char16_t* out, const char* text, const char* parameter) {
  uint32_t n = 0;
  // The step through uint8_t stops sign extension: the byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (const char* p = text; *p && n < 255; ++p) out[n++] = char16_t(uint8_t(*p));
  // The space is written even when no parameter follows.
  if (n < 255) out[n++] = u' ';
  for (const char* p = parameter; p && *p && n < 255; ++p) out[n++] = char16_t(uint8_t(*p));
  out[n] = 0;
}

bool Run(const CommandString* c, const char* parameter, ConsoleOutputHook hook) {
  if (!c->text[0]) return false;
  // Null means the command's own parameter; an empty string that is not null replaces it with
  // nothing.
  const char* param = parameter ? parameter : c->parameter;
  char16_t line[256];
  FormatLine(line, c->text, param);
  // Starts at 0, so a command for which the console reports no result counts as failed.
  uint8_t result = 0;
  Console_Execute(line, 0, 0, &result, hook, -1);
  return result != 0;
}

template <typename T>
bool Compare(T a, T b, uint32_t op) {
  // `a` is the current value and `b` the comparison from the record, so op 2 asks whether the
  // current value is the greater one.
  switch (op) {
    case 1: return a == b;
    case 2: return a > b;
    case 3: return a >= b;
    case 4: return a < b;
    case 5: return a <= b;
    case 6: return a != b;
    default: return true;
  }
}

}  // namespace

void VarRef_Assign(VarRef* ref, const char* name) {
  // The caller may pass the reference's own name to look it up afresh; copying is then skipped.
  if (name != ref->name) CopyText(ref->name, name);
  ref->variable = nullptr;
  ref->varType = -1;
  VarRef_Resolve(ref);
}

void VarRef_Resolve(VarRef* ref) {
  // Hash 0 stands for "no variable" here and in VarRef_Refresh.
  ref->nameHash = ref->name[0] ? NameHash_Compute(ref->name) : 0;
  if (!ref->nameHash) return;
  VarRef_Refresh(ref);
}

void VarRef_Refresh(VarRef* ref) {
  if (!ref->nameHash) return;
  // On the loader thread (a page being read) nothing is looked up: the main
  // thread looks the variable up at its first use there (the console's
  // tables are the main thread's).
  if (Loader_OnThread()) return;
  uint32_t changes = Console_ChangeCount();
  // A found variable is reused while the change count stands still. One that was not found is
  // looked up again on every call, so it is picked up once it is registered.
  if (ref->variable && ref->generation == changes) return;
  ConsoleVariable** slot = Console_FindVariableByHash(ref->nameHash);
  ref->variable = slot ? *slot : nullptr;
  ref->generation = changes;
  ref->varType = ref->variable ? int32_t(ref->variable->type) : -1;
}

int32_t VarRef_GetInt(VarRef* ref) {
  VarRef_Refresh(ref);
  // A missing variable and one of another type both read as 0, which the caller cannot tell from a
  // stored 0.
  if (!ref->variable || ref->varType != kConsoleVarInt) return 0;
  return *static_cast<int32_t*>(ref->variable->desc.storage);
}

bool CommandString_Execute(const CommandString* command, const char* parameter) {
  return Run(command, parameter, nullptr);
}

bool CommandString_ExecuteHooked(const CommandString* command, const char* parameter, ConsoleOutputHook hook) {
  return Run(command, parameter, hook);
}

// A variable name takes precedence over the command. Whatever cannot be decided (unknown variable,
// unparsable comparison, op outside 1 to 6) counts as true; a command that fails counts as false.
bool MenuConditionTerm_Evaluate(MenuConditionTerm* t) {
  if (t->variable.name[0]) {
    VarRef_Refresh(&t->variable);
    ConsoleVariable* v = t->variable.variable;
    if (!v) return true;
    uint32_t current = 0;
    switch (v->type) {
      case kConsoleVarBool: current = *static_cast<uint8_t*>(v->desc.storage); break;
      case kConsoleVarInt:
      // Int and float are both fetched as the raw 32 bits, which lets one cached word serve either
      // type.
      case kConsoleVarFloat: current = *static_cast<uint32_t*>(v->desc.storage); break;
      default: return true;
    }
    // The cache compares the variable's bits and nothing else. Code that changes `op`,
    // `comparison` or the variable's name must clear `cacheValid`, or the old result is returned
    // while the value stays the same.
    if (t->cacheValid && current == t->lastValue) return t->lastResult != 0;
    t->cacheValid = 0;
    if (t->op < 1 || t->op > 6) return true;
    bool result = true;
    if (v->type == kConsoleVarBool) {
      uint8_t c = 0;
      if (!String_ParseBool(t->comparison, &c)) return true;
      result = Compare<uint32_t>(uint8_t(current), c, t->op);
    } else if (v->type == kConsoleVarInt) {
      int32_t c = 0;
      if (!Orvex_StringUtil::GetIntValue(t->comparison, &c)) {
        // A comparison that is not a number is taken as a name, so the variable is compared with
        // the name's hash. This path returns before the cache is filled, so the hash is computed
        // at each evaluation.
        NameHash h = NameHash_Compute(t->comparison);
        if (h == 0) return true;
        return Compare<int32_t>(int32_t(current), int32_t(h), t->op);
      }
      result = Compare<int32_t>(int32_t(current), c, t->op);
    } else {
      float c = 0, value = 0;
      if (!String_ParseFloat(t->comparison, &c)) return true;
      // `current` holds the float's bits, so they are copied, not converted.
      __builtin_memcpy(&value, &current, 4);
      result = Compare<float>(value, c, t->op);
    }
    t->lastValue = current;
    t->lastResult = result ? 1 : 0;
    t->cacheValid = 1;
    return result;
  }
  if (!t->command.text[0]) return true;
  g_answer[0] = 0;
  if (!Run(&t->command, nullptr, &AnswerHook)) return false;
  // Without a valid op the command's success is the whole answer.
  if (t->op < 1 || t->op > 6) return true;
  uint8_t b1 = 0, b2 = 0;
  // Bool, int and float are tried in this order, and both texts must parse as the same type. With
  // op 3, comparison "10" and answer "12", read as ints, the term asks 12 >= 10 and is true.
  if (String_ParseBool(t->comparison, &b1) && WString_ParseBool(g_answer, &b2))
    return Compare<uint32_t>(b2, b1, t->op);
  int32_t i1 = 0, i2 = 0;
  if (Orvex_StringUtil::GetIntValue(t->comparison, &i1) && WString_ParseInt(g_answer, &i2)) return Compare(i2, i1, t->op);
  float f1 = 0, f2 = 0;
  if (String_ParseFloat(t->comparison, &f1) && WString_ParseFloat(g_answer, &f2)) return Compare(f2, f1, t->op);
  return true;
}

MenuCondition::~MenuCondition() { delete[] terms; }

void MenuCondition_SetTermCount(MenuCondition* c, uint32_t count) {
  // Earlier terms are discarded, not carried over, so their cached results go with them.
  delete[] c->terms;
  c->terms = count ? new MenuConditionTerm[count] : nullptr;
  c->termCount = count;
}

// `disabled` wins even over an empty condition, which otherwise holds. Modes 0 and 1 stop at the
// first term that decides, so the commands of later terms do not run; mode 2 evaluates every term
// that is not blank.
bool MenuCondition_Evaluate(MenuCondition* c) {
  if (c->disabled) return false;
  if (c->termCount == 0) return true;
  switch (c->mode) {
    case 0:
      for (uint32_t i = 0; i < c->termCount; ++i)
        if (!MenuConditionTerm_Evaluate(&c->terms[i])) return false;
      return true;
    case 1:
      for (uint32_t i = 0; i < c->termCount; ++i)
        if (MenuConditionTerm_Evaluate(&c->terms[i])) return true;
      return false;
    case 2: {
      // True when an odd number of terms is true: true, true, false gives false.
      bool result = false;
      for (uint32_t i = 0; i < c->termCount; ++i) {
        MenuConditionTerm& t = c->terms[i];
        // A blank term evaluates to true and would flip the result, so it is left out.
        if (!t.variable.name[0] && !t.command.text[0]) continue;
        if (MenuConditionTerm_Evaluate(&t)) result = !result;
      }
      return result;
    }
    default:
      return true;
  }
}

bool VarRef_Read(ChunkReader* s, VarRef* ref) {
  uint32_t version = 0;
  if (!ReadU32(s, &version) || version != 0) return false;
  if (!ReadText(s, ref->name)) return false;
  // Forgets the old variable, so a reference read on the loader thread stays unresolved until its
  // first use on the main thread.
  ref->variable = nullptr;
  VarRef_Resolve(ref);
  return true;
}

bool CommandString_Read(ChunkReader* s, CommandString* c) {
  uint32_t version = 0;
  if (!ReadU32(s, &version) || version != 0) return false;
  return ReadText(s, c->text) && ReadText(s, c->parameter);
}

bool MenuConditionTerm_Read(ChunkReader* s, MenuConditionTerm* t) {
  uint32_t version = 0;
  if (!ReadU32(s, &version) || version > 1) return false;
  if (!VarRef_Read(s, &t->variable)) return false;
  // Version 0 records have no command between the variable and the comparison text.
  if (version == 1) CommandString_Read(s, &t->command);
  if (!ReadText(s, t->comparison)) return false;
  if (!ReadU32(s, &t->op)) return false;
  t->noVariable = t->variable.name[0] ? 0 : 1;
  return true;
}

bool MenuCondition_Read(ChunkReader* s, MenuCondition* c) {
  uint32_t version = 0, mode = 0, count = 0;
  if (!ReadU32(s, &version) || version > 1) return false;
  if (!ReadU32(s, &mode) || !ReadU32(s, &count)) return false;
  // A term takes at least 20 bytes: refuse counts the chunk cannot hold.
  if (count > ChunkReader_BytesLeft(s) / 20) {
    Console_PrintfNarrow("GUIMenu: a condition of %u terms does not fit its chunk", count);
    s->state = kChunkFailed;
    return false;
  }
  c->mode = mode;
  // Allocation waits until the count has passed the check. If a term then fails to read, the
  // condition keeps its full count, with the remaining terms as constructed.
  MenuCondition_SetTermCount(c, count);
  for (uint32_t i = 0; i < count; ++i)
    if (!MenuConditionTerm_Read(s, &c->terms[i])) return false;
  return true;
}

CommandList::~CommandList() { delete[] commands; }
EventCommandTable::~EventCommandTable() { delete[] entries; }

namespace {

void CopyCommand(CommandString* dst, const CommandString* src) {
  if (dst == src) return;
  CopyText(dst->text, src->text);
  CopyText(dst->parameter, src->parameter);
}

// Runs the list; counts the commands that succeeded and failed.
void RunList(const CommandList* list, const char* parameter, uint32_t* ok, uint32_t* failed) {
  *ok = *failed = 0;
  if (!list) return;
  for (uint32_t i = 0; i < list->count; ++i) {
    const CommandString& c = list->commands[i];
    // Blank slots count neither as success nor as failure, so a list of blanks stays silent.
    if (!c.text[0]) continue;
    if (Run(&c, parameter, nullptr)) ++*ok;
    else ++*failed;
  }
}

void PlayListSound(uint32_t ok, uint32_t failed) {
  if (ok + failed == 0) return;
  // One success is enough for sound 1: two that worked and one that failed play 1, while two
  // failures alone play 4.
  GUIMenu_PlaySound(ok ? 1 : 4);
}

// A kind word, then (kind 0) the command's two strings.
bool ReadListCommand(ChunkReader* s, CommandString* c) {
  uint32_t kind = 0;
  if (!ReadU32(s, &kind)) return false;
  // Other kinds end after the kind word; the slot stays as constructed.
  if (kind != 0) return true;
  return ReadText(s, c->text) && ReadText(s, c->parameter);
}

constexpr uint32_t kCommandListMax = 4096;

bool FailStream(ChunkReader* s, const char* what, uint32_t count) {
  Console_PrintfNarrow("GUIMenu: %s of %u entries does not fit its chunk", what, count);
  // Marking the stream failed stops the readers further up as well, and the false result lets
  // callers return this call directly.
  s->state = kChunkFailed;
  return false;
}

// The old layout is a flat run of commands, each with its own key; they are grouped here into one
// entry per key. Keys 1, 2, 1 give two entries, the first with two commands.
bool ReadLegacyTable(ChunkReader* s, EventCommandTable* t) {
  uint32_t n = 0;
  if (!ReadU32(s, &n)) return false;
  // Each command takes at least its key, a word and its kind.
  if (n > ChunkReader_BytesLeft(s) / 12) return FailStream(s, "a command table", n);
  // Entries of an earlier read may be fewer than four: start anew.
  delete[] t->entries;
  t->entries = new EventCommandEntry[kLegacyCommandKeys];
  // Counts the keys in use, not the allocated entries.
  t->count = 0;
  bool dropped = false;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t key = 0, ignored = 0;
    if (!ReadU32(s, &key) || !ReadU32(s, &ignored)) return false;
    EventCommandEntry* entry = nullptr;
    for (uint32_t k = 0; k < t->count && !entry; ++k)
      if (t->entries[k].mask == key) entry = &t->entries[k];
    if (!entry && t->count < kLegacyCommandKeys) {
      entry = &t->entries[t->count++];
      entry->mask = key;
      entry->target = 0;
    }
    // Commands beyond the limits are read into this throwaway, because their bytes must be
    // consumed to reach the next record.
    CommandString scratch;
    CommandString* command = &scratch;
    if (entry) {
      CommandList& list = entry->commands;
      if (!list.commands) {
        list.commands = new CommandString[kLegacyCommandsPerKey + 1];
        list.count = 0;
      }
      if (list.count < kLegacyCommandsPerKey) command = &list.commands[list.count++];
    }
    if (command == &scratch) dropped = true;
    if (!ReadListCommand(s, command)) return false;
  }
  if (dropped)
    Console_PrintfNarrow("GUIMenu: an old command table holds more than %u keys or %u commands for a key; the rest is dropped",
                         kLegacyCommandKeys, kLegacyCommandsPerKey);
  return true;
}

}  // namespace

void CommandList_Execute(const CommandList* list, bool playSound, const MenuElement* element) {
  uint32_t ok = 0, failed = 0;
  RunList(list, nullptr, &ok, &failed);
  if (!playSound) return;
  // Looked up after the commands have run: bit 1 of the property's first word silences the sound,
  // not the commands.
  if (const MenuProperty* mute = MenuElement_FindSoundMuteProperty(element))
    if (MenuProperty_Word(mute, 0) & 2) return;
  PlayListSound(ok, failed);
}

void CommandList_ExecuteWithValue(const CommandList* list, int32_t value) {
  // Room for the longest value: "-2147483648" is 11 characters plus the terminator.
  char parameter[12];
  __builtin_snprintf(parameter, sizeof parameter, "%d", value);
  uint32_t ok = 0, failed = 0;
  RunList(list, parameter, &ok, &failed);
  PlayListSound(ok, failed);
}

void CommandList_CopyFrom(CommandList* list, const CommandList* other) {
  // Copying onto itself would free the commands before they are read. `other` must not be null.
  if (list == other) return;
  delete[] list->commands;
  list->commands = other->count ? new CommandString[other->count] : nullptr;
  list->count = other->count;
  for (uint32_t i = 0; i < other->count; ++i) CopyCommand(&list->commands[i], &other->commands[i]);
}

void EventCommandTable_ExecuteWithValue(const EventCommandTable* table, uint32_t mask, int32_t value) {
  if (!table) return;
  for (uint32_t i = 0; i < table->count; ++i)
    if (table->entries[i].mask & mask) CommandList_ExecuteWithValue(&table->entries[i].commands, value);
}

void EventCommandTable_CopyFrom(EventCommandTable* table, const EventCommandTable* other) {
  if (table == other) return;
  delete[] table->entries;
  table->entries = other->count ? new EventCommandEntry[other->count] : nullptr;
  table->count = other->count;
  for (uint32_t i = 0; i < other->count; ++i) {
    table->entries[i].target = other->entries[i].target;
    table->entries[i].mask = other->entries[i].mask;
    CommandList_CopyFrom(&table->entries[i].commands, &other->entries[i].commands);
  }
}

bool CommandList_Read(ChunkReader* s, CommandList* list) {
  uint32_t version = 0, count = 0;
  if (!ReadU32(s, &version) || version > 2) return false;
  if (!ReadU32(s, &count)) return false;
  // A command takes at least its kind word but holds two 256-byte texts:
  // past the cap a short hostile record would ask for gigabytes.
  if (count > ChunkReader_BytesLeft(s) / 4 || count > kCommandListMax) return FailStream(s, "a command list", count);
  // The old commands go only once version and count are accepted, so a refused header leaves the
  // list unchanged.
  delete[] list->commands;
  list->commands = count ? new CommandString[count] : nullptr;
  list->count = count;
  for (uint32_t i = 0; i < count; ++i)
    if (!ReadListCommand(s, &list->commands[i])) return false;
  return true;
}

bool EventCommandTable_Read(ChunkReader* s, EventCommandTable* t) {
  uint32_t version = 0;
  if (!ReadU32(s, &version) || version > 2) return false;
  // Versions 0 and 2 share the layout below; version 1 is the flat one.
  if (version == 1) return ReadLegacyTable(s, t);
  uint32_t count = 0;
  if (!ReadU32(s, &count)) return false;
  // An entry takes its target, its mask and a list's two words.
  if (count > ChunkReader_BytesLeft(s) / 16) return FailStream(s, "a command table", count);
  // Deleting the entries frees their command lists too, through the CommandList destructor.
  delete[] t->entries;
  t->entries = count ? new EventCommandEntry[count] : nullptr;
  t->count = count;
  for (uint32_t i = 0; i < count; ++i) {
    EventCommandEntry& e = t->entries[i];
    if (!ReadU32(s, &e.target) || !ReadU32(s, &e.mask)) return false;
    // Records carry no length: a list that is refused cannot be stepped over.
    if (!CommandList_Read(s, &e.commands)) return false;
  }
  return true;
}

bool GUIMenu_LoadSoundTable(ChunkReader* s) {
  uint32_t count = 0;
  if (!ReadU32(s, &count)) return false;
  if (count > ChunkReader_BytesLeft(s) / 4) {
    Console_PrintfNarrow("GUIMenu: a sound table of %u ids does not fit its chunk", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    if (!ReadU32(s, &id)) return false;
    // Ids past the last slot are read and dropped. Slots beyond `count` keep their earlier ids, so
    // clear the table first if those must not survive.
    if (i < kMenuSoundSlots) g_sounds[i] = id;
  }
  return true;
}

void GUIMenu_PlaySound(uint32_t index) {
  // Id 0 marks an empty slot, which plays nothing.
  if (index >= kMenuSoundSlots || g_sounds[index] == 0) return;
  // Nobody keeps the voice: it is let go to end by itself.
  int32_t handle = -1;
  if (GUIMenu_StartSound(g_sounds[index], &handle) && handle != -1) AudioVoices_Get()->DetachVoice(&handle);
}

// An index out of range gives 0, the same as an empty slot.
uint32_t GUIMenu_SoundSlot(uint32_t index) { return index < kMenuSoundSlots ? g_sounds[index] : 0; }
void GUIMenu_ClearSoundTable() {
  for (uint32_t& s : g_sounds) s = 0;
}
