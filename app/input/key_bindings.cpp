/*
 * Keeps one control number for each configurable record and pushes these numbers into the player,
 * photo-mode and menu input contexts. A static layout table says which actions a record drives,
 * which of them takes the negative side of an axis, and which page row shows it. Console commands
 * print the rows and capture a new key: one selects the record, another waits for a press, and
 * KeyBindings_AssignKey stores it. Records and contexts are separate, so a changed record has no
 * effect on input until KeyBindings_ApplyRecord or KeyBindings_ApplyAll runs, as it does when the
 * menu closes. The profile functions touch only the records.
 */
#include "app/input/key_bindings.h"

#include <initializer_list>
#include <new>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "app/input/menu_contexts.h"
#include "app/input/player_input.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_format.h"

namespace {

constexpr uint32_t kKeyBindingsNoRecord = 0xFFFFFFFFu;
constexpr uint32_t kKeyBindingsEscape = 27;

// Stands in until services are installed, so g_keyBindings is never null and the calls through it
// need no check.
KeyBindingsServices g_keyBindingsNull;
KeyBindingsServices* g_keyBindings = &g_keyBindingsNull;

uint32_t KeyBindings_Name(const char* name) { return NameHash_Compute(name); }

// The player context's 80 action names (a plain number is a name hash the
// data files hold).
const uint32_t* KeyBindings_PlayerActionNames() {
  // The position is the action number: the layout's action lists and the fixed numbers in
  // KeyBindings_ApplyRecord index this array, so an entry must not be moved or removed. The hashes
  // are computed once, on the first call.
  static const uint32_t names[80] = {
      KeyBindings_Name("look_rl"), KeyBindings_Name("look_ud"), KeyBindings_Name("look_rl_ads"),
      KeyBindings_Name("look_ud_ads"), KeyBindings_Name("look_rl_scoped"), KeyBindings_Name("look_ud_scoped"),
      KeyBindings_Name("look_rl_turret"), KeyBindings_Name("look_ud_turret"), KeyBindings_Name("look_rl_emptylung"),
      KeyBindings_Name("look_ud_emptylung"), KeyBindings_Name("move_fb"), KeyBindings_Name("move_rl"),
      KeyBindings_Name("zoom_io"), 0x17D0F7A7u, 0xCFED4DDBu, KeyBindings_Name("binoculars"),
      KeyBindings_Name("pause"), 0x00018621u, 0x6129B4EAu, 0x502B6460u, KeyBindings_Name("skip_cutscene"),
      KeyBindings_Name("weapon_last"), KeyBindings_Name("weapon_next"), KeyBindings_Name("weapon_rifle"),
      KeyBindings_Name("weapon_pistol"), 0x2D919F2Du, KeyBindings_Name("item_last"), KeyBindings_Name("item_next"),
      KeyBindings_Name("slow"), KeyBindings_Name("fast"), KeyBindings_Name("crouch"), KeyBindings_Name("prone"),
      KeyBindings_Name("reload"), KeyBindings_Name("fire"), 0xA8C170BBu, KeyBindings_Name("use_item"),
      0x746DE050u, KeyBindings_Name("context_move"), KeyBindings_Name("objectives"), KeyBindings_Name("compass"),
      KeyBindings_Name("mp_chat"), KeyBindings_Name("camera_next"), KeyBindings_Name("camera_previous"),
      KeyBindings_Name("respawn"), KeyBindings_Name("empty_lung"), KeyBindings_Name("interact"),
      KeyBindings_Name("cover"), 0xBFE65BE9u, KeyBindings_Name("mp_team_chat"), KeyBindings_Name("carry_corpse"),
      KeyBindings_Name("pickup"), 0xC0395775u, 0x91678EC6u, KeyBindings_Name("scope_ads_toggle"), 0xDFA98F89u,
      0xDFAA87E6u, KeyBindings_Name("zoom_in"), KeyBindings_Name("zoom_out"), 0x1E6F0559u,
      KeyBindings_Name("scope_toggle"), KeyBindings_Name("ads_toggle"), KeyBindings_Name("select_grenade"),
      KeyBindings_Name("search"), KeyBindings_Name("binoculars_toggle"), KeyBindings_Name("cancel_item"),
      KeyBindings_Name("fast_toggle"), 0x90DEB906u, KeyBindings_Name("select_frag"), KeyBindings_Name("select_stick"),
      KeyBindings_Name("select_rock"), KeyBindings_Name("select_mine"), KeyBindings_Name("select_trip"),
      KeyBindings_Name("select_tnt"), KeyBindings_Name("mp_voice_chat"), KeyBindings_Name("mp_voteyes"),
      KeyBindings_Name("mp_voteno"), 0x171E2872u, KeyBindings_Name("search_corpse"),
      KeyBindings_Name("toggle_photomode"), KeyBindings_Name("toggle_photomode_alt")};
  return names;
}

// The records' actions (at most five) and negative-side positions.
struct KeyBindingsLayout {
  uint32_t count;
  uint32_t actions[5];
  // Index into actions, not an action number. Record 12 has actions {52, 12} and position 1, so
  // action 12 is bound on its negative side and action 52 is not. A position at or past count
  // marks none, as 4 does for the single action of record 0.
  uint32_t negative;
  int32_t row;  // -1: not on the page
};
// The index in this table is the record's identity. It selects the text key, the place in the
// profile block, the pairs in KeyBindings_IsAllowedPair and the special records 38 to 40 and 44,
// so inserting an entry in the middle shifts them all. Two records can share an axis: record 0
// drives the positive side of action 10 and record 3 the negative side.
const KeyBindingsLayout kKeyBindingsLayout[kKeyBindingRecordCount] = {
    {1, {10}, 4, 1},  {1, {11}, 0, 2},   {1, {11}, 4, 3},   {1, {10}, 0, 4},   {1, {28}, 4, 5},
    {1, {29}, 4, 6},  {2, {30, 31}, 4, 7}, {3, {33, 34, 64}, 4, 9}, {1, {32}, 4, 10}, {1, {13}, 4, 11},
    {1, {14}, 4, 16}, {2, {51, 12}, 4, 13}, {2, {52, 12}, 1, 14}, {1, {44}, 4, 15},
    {5, {37, 49, 45, 62, 20}, 4, 19}, {1, {50}, 4, 20}, {1, {46}, 4, 21}, {1, {23}, 4, 30},
    {1, {24}, 4, 32}, {1, {25}, 4, 31}, {1, {54}, 4, 25}, {1, {55}, 4, 26}, {1, {26}, 4, 27},
    {1, {27}, 4, 28}, {2, {35, 36}, 4, 29}, {1, {38}, 4, 40}, {2, {39, 66}, 4, 41}, {1, {58}, 4, 43},
    {1, {63}, 4, 23}, {1, {40}, 4, 44}, {1, {48}, 4, 45}, {1, {67}, 4, 33}, {1, {68}, 4, 34},
    {1, {69}, 4, 35}, {1, {70}, 4, 36}, {1, {71}, 4, 37}, {1, {72}, 4, 38}, {0, {}, 4, -1},
    {1, {59}, 4, 12}, {1, {60}, 4, 17}, {1, {15}, 4, 22}, {1, {73}, 4, 46}, {1, {74}, 4, -1},
    {1, {75}, 4, -1}, {1, {78}, 4, 48},
    // photo mode
    {1, {2}, 0, 49}, {1, {2}, 4, 50}, {1, {21}, 4, 51}, {1, {19}, 4, 52}, {1, {17}, 4, 53}, {1, {18}, 4, 54}};

// The heading rows (heading n on row kKeyBindingsHeadingRows[n - 1]).
const uint32_t kKeyBindingsHeadingRows[7] = {0, 8, 18, 24, 39, 42, 47};

// Controls of the key-name table, in table order.
const uint16_t kKeyBindingsNamedControls[76] = {
    32,  16,  160, 161, 17,  162, 163, 18,  164, 165, 8,   20,  46,  35,  36,  45,  34,  33,  19,
    13,  9,   96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 107, 111, 106, 110, 108, 109, 112,
    113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131,
    132, 133, 134, 135, 38,  40,  37,  39,  263, 264, 256, 257, 258, 259, 260, 269, 270, 271, 272};

struct KeyBindingsState {
  KeyBindingRecord records[kKeyBindingRecordCount];
  uint32_t selected = 0;
  // The control waiting for the answer to the question whether to take it from another record, or
  // kKeyBindingUnbound when no question is open.
  uint32_t pending = kKeyBindingUnbound;
  // Page options: the editable copies (the console variables) and the
  // applied values.
  bool editSmoothing = false, editAcceleration = true, editAutoCentre = false, editReduceLag = false;
  bool smoothing = false, acceleration = true, autoCentre = false, reduceLag = false;
};

// The state lives in one static object, so its address stays valid for the console variables,
// which keep pointers into it after KeyBindings_RegisterCommands.
KeyBindingsState& KeyBindings_S() {
  static KeyBindingsState s;
  return s;
}

bool KeyBindings_IsPhoto(uint32_t r) { return r >= kKeyBindingPlayerRecords && r < kKeyBindingRecordCount; }

// Fills the action list of a record (its arrays are the static layout).
void KeyBindings_Fill(uint32_t r) {
  KeyBindingRecord& rec = KeyBindings_S().records[r];
  const KeyBindingsLayout& l = kKeyBindingsLayout[r];
  rec.actionCount = l.count;
  rec.negativePosition = l.negative;
  if (KeyBindings_IsPhoto(r)) {
    rec.photoActions = l.actions;
    rec.playerActions = nullptr;
  } else {
    rec.playerActions = l.actions;
    rec.photoActions = nullptr;
  }
}

const uint32_t* KeyBindings_Actions(const KeyBindingRecord& rec) {
  return rec.playerActions ? rec.playerActions : rec.photoActions;
}

// The default control of a record from its context map: the binding
// property set named for its first action.
uint32_t KeyBindings_DefaultFromMap(const AttribSet* map, const uint32_t* names, const KeyBindingRecord& rec) {
  // The count test also protects the read of the first action below, since record 37 has no
  // actions.
  if (!map || rec.actionCount == 0) return kKeyBindingUnbound;
  const uint32_t name = names[KeyBindings_Actions(rec)[0]];
  uint32_t key = AttribSet_GetHash(map, name, 0);
  // The map entry is read as a hash first and as an integer when that gives 0. If both give 0, the
  // map has no usable entry and the record stays unbound.
  if (key == 0) key = uint32_t(AttribSet_GetInt(map, name, 0));
  if (key == 0) return kKeyBindingUnbound;
  const AttribSet* set = InputBlueprints_FindProperty(NameHash_Compute("controlmapping"), key);
  if (!set) return kKeyBindingUnbound;
  const int32_t type = AttribSet_GetInt(set, NameHash_Compute("mappingtype"), 0);
  // Types 1 to 3 hold a single control. Type 4 holds one for each side, and the record's negative
  // position decides which of the two is read. Any other type leaves the record unbound.
  if (type >= 1 && type <= 3) return uint32_t(AttribSet_GetInt(set, 0x00AFED57u, int32_t(kKeyBindingUnbound)));
  if (type == 4) {
    const bool negative = rec.negativePosition < rec.actionCount;
    return uint32_t(AttribSet_GetInt(set, negative ? 0xD3255F3Du : 0xBA0BCAF9u, int32_t(kKeyBindingUnbound)));
  }
  return kKeyBindingUnbound;
}

const AttribSet* KeyBindings_FindMap(const char* name) {
  return InputBlueprints_FindProperty(NameHash_Compute("controlmap"), NameHash_Compute(name));
}

// The first binding of an action takes the control (an axis on its positive
// side); nothing when the action has no binding.
void KeyBindings_SetFirst(InputContext* c, uint32_t action, uint32_t control) {
  if (!c || !c->bindings || action >= c->actionCount || !c->bindings[action]) return;
  InputContext_SetControl(c, action, control, false);
}

// Steps 1 and 2 of applying one action of a record to one context.
void KeyBindings_ApplyToContext(InputContext* c, uint32_t action, bool negative, uint32_t control,
                                uint32_t mapKey, const uint32_t* names) {
  if (!c || !c->bindings || action >= c->actionCount) return;
  InputBinding* first = c->bindings[action];
  // Unbinding an axis clears just the side this record drives. Clearing the whole action would
  // also remove the control of the record on the other side: unbinding record 0 must leave record
  // 3 working on action 10.
  if (control >= kKeyBindingUnbound) {
    if (first && first->GetType() == kBindingAxis) {
      InputContext_SetControl(c, action, kBindingNoControl, negative);
    } else {
      InputContext_ClearAction(c, action);
    }
    return;
  }
  InputContext_SetControl(c, action, control, negative);
  const InputDevice* device = Input_Device(c->deviceSlot);
  // Reads the control back to see whether the action could take it. When the action has no binding
  // at all, the device's control count stands in for the answer, which is 272 for the keyboard and
  // mouse.
  uint32_t now = c->bindings[action] ? InputContext_GetControl(c, c->bindings[action])
                                     : (device ? device->controlCount : kKeyBindingUnbound);
  if (now == kKeyBindingUnbound) {
    // The bindings are loaded from the blueprint again and the control is set a second time,
    // because loading brings in the blueprint's own controls.
    InputContext_LoadActionFromBlueprint(c, action, mapKey, names[action]);
    InputContext_SetControl(c, action, control, negative);
  }
}

// Returns true when the command is finished and must return *result. A help request or a missing
// argument succeeds without printing, and a row past the page fails. A false return means the row
// is in range and the command goes on, with *result untouched.
bool KeyBindings_RowCommandGuard(uint32_t row, bool noArgument, bool help, bool* result) {
  if (help || noArgument) {
    *result = true;
    return true;
  }
  if (row >= kKeyBindingPageRows) {
    *result = false;
    return true;
  }
  return false;
}

// Record on the row, or kKeyBindingsNoRecord; *heading receives the heading
// number (1..7) of a heading row.
uint32_t KeyBindings_RecordOnRow(uint32_t row, uint32_t* heading) {
  *heading = 0;
  // Records that are not on the page have row -1, which equals an unsigned row of 0xFFFFFFFF. The
  // callers run KeyBindings_RowCommandGuard first, so that value does not get here.
  for (uint32_t r = 0; r < kKeyBindingRecordCount; ++r)
    if (kKeyBindingsLayout[r].row == int32_t(row)) return r;
  for (uint32_t h = 0; h < 7; ++h)
    if (kKeyBindingsHeadingRows[h] == row) *heading = h + 1;
  return kKeyBindingsNoRecord;
}

void KeyBindings_PrintControlLabel(uint32_t control) {
  // A localized name comes first. A control without a name key, or whose text is not found, falls
  // back to the character of the key, and one without a character prints an empty string.
  if (uint32_t key = KeyBindings_KeyNameTextKey(control)) {
    if (const char16_t* text = g_keyBindings->FindText("keynames", key)) {
      Console_Printf(u"%s", text);
      return;
    }
  }
  if (control <= 255) {
    uint16_t c = Input_KeyToChar(control);
    if (c) {
      // Only plain a to z are raised, for example 97 to 65. Other characters are printed as the
      // keyboard layout gives them.
      if (c >= 'a' && c <= 'z') c = uint16_t(c - 32);
      Console_Printf(u"%c", uint32_t(c));
      return;
    }
  }
  Console_Printf(u"");
}

bool KeyBindings_CommandsCommand(uint32_t row, bool noArgument, bool help) {
  bool result = false;
  if (KeyBindings_RowCommandGuard(row, noArgument, help, &result)) return result;
  uint32_t heading = 0;
  uint32_t r = KeyBindings_RecordOnRow(row, &heading);
  uint32_t key = r != kKeyBindingsNoRecord ? KeyBindings_RecordTextKey(r) : KeyBindings_HeadingTextKey(heading);
  const char16_t* text = g_keyBindings->FindText("menu", key);
  Console_Printf(u"%s", text ? text : u"");
  return true;
}

bool KeyBindings_KeysCommand(uint32_t row, bool noArgument, bool help) {
  bool result = false;
  if (KeyBindings_RowCommandGuard(row, noArgument, help, &result)) return result;
  uint32_t heading = 0;
  uint32_t r = KeyBindings_RecordOnRow(row, &heading);
  if (r == kKeyBindingsNoRecord) {
    Console_Printf(u"");
    return true;
  }
  KeyBindings_PrintControlLabel(KeyBindings_S().records[r].control);
  return true;
}

bool KeyBindings_IsHeadingCommand(uint32_t row, bool noArgument, bool help) {
  bool result = false;
  if (KeyBindings_RowCommandGuard(row, noArgument, help, &result)) return result;
  uint32_t heading = 0;
  // The answer is the printed text. The return value only says that the command ran.
  Console_Printf(KeyBindings_RecordOnRow(row, &heading) == kKeyBindingsNoRecord ? u"1" : u"0");
  return true;
}

bool KeyBindings_ChangeKeyCommand(uint32_t row, bool noArgument, bool help) {
  bool result = false;
  if (KeyBindings_RowCommandGuard(row, noArgument, help, &result)) return result;
  uint32_t heading = 0;
  uint32_t r = KeyBindings_RecordOnRow(row, &heading);
  // A heading row has no key to change, so the command fails and the selection stays as it was.
  if (r == kKeyBindingsNoRecord) return false;
  KeyBindings_S().selected = r;
  // Drops a control left from an earlier question, because KeyBindings_UpdateGetKeyCommand does
  // nothing while one is pending.
  KeyBindings_S().pending = kKeyBindingUnbound;
  g_keyBindings->OpenPage(kKeyBindingGetKeyPage);
  return true;
}

bool KeyBindings_UpdateGetKeyCommand(bool help) {
  if (help) return true;
  KeyBindingsState& s = KeyBindings_S();
  // Presses are ignored while the question about a used key is open. Otherwise a key pressed to
  // answer it could be taken as the new binding.
  if (!g_keyBindings->PageFocusedAndShown(kKeyBindingGetKeyPage) || s.pending != kKeyBindingUnbound) return true;
  // Escape is tested before the scan and leaves the record unchanged. KeyBindings_IsAssignable
  // also refuses it, so it can never become a binding here.
  if (Input_IsControlJustPressed(0, kKeyBindingsEscape)) {
    g_keyBindings->ClosePage(kKeyBindingGetKeyPage);
    return true;
  }
  // Runs from 271 down to 0, so the highest control wins when several go down in one frame. Mouse
  // buttons and the wheel come before keys, and right shift (161) comes before the general shift
  // code (16) if both read as pressed.
  for (uint32_t c = kKeyboardMouseControls; c-- > 0;) {
    if (KeyBindings_IsAssignable(c) && Input_IsControlJustPressed(0, c)) {
      KeyBindings_AssignKey(c, false);
      break;
    }
  }
  return true;
}

bool KeyBindings_ResetCommand(bool help) {
  if (help) return true;
  return KeyBindings_ResetToDefault();
}

void KeyBindings_OnResetYes() { KeyBindings_ResetToDefault(); }
// Clearing the pending control lets the capture go on: the page stays open and the next press is
// tried.
void KeyBindings_OnAnswerNo() { KeyBindings_S().pending = kKeyBindingUnbound; }
void KeyBindings_OnStealYes() { KeyBindings_AssignKey(KeyBindings_S().pending, true); }
void KeyBindings_OnResetNo() {}

bool KeyBindings_OnResetPressedCommand(bool help) {
  if (help) return true;
  g_keyBindings->AskYesNo(u"Reset the controls to their defaults?", &KeyBindings_OnResetYes, &KeyBindings_OnResetNo);
  return true;
}

bool KeyBindings_UpdateListCommand(bool help) {
  if (help) return true;
  for (uint32_t id : {kKeyBindingListA, kKeyBindingListB}) {
    uint32_t type = 0, rows = 0;
    // A list that is not found or whose type is outside 2000 to 3999 is skipped, and the other one
    // is still updated.
    if (!g_keyBindings->FindList(id, &type, &rows) || type < 2000 || type > 3999) continue;
    // A list with 0 rows is not rebuilt and only gets its row count set.
    if (rows != 0 && rows != kKeyBindingPageRows) g_keyBindings->RebuildList(id, kKeyBindingPageRows);
    g_keyBindings->SetListRowCount(id, kKeyBindingPageRows);
    g_keyBindings->MarkListForRedraw(id);
  }
  return true;
}

void (*g_notifyMenuOpened)() = nullptr;
void (*g_notifyBindingsAccepted)() = nullptr;

bool KeyBindings_MenuOpenedCommand(bool help) {
  if (help) return true;
  if (g_notifyMenuOpened) g_notifyMenuOpened();
  KeyBindingsState& s = KeyBindings_S();
  // The page starts from the applied values, so edits that never reached
  // KeyBindings_MenuClosedCommand are dropped here.
  s.editSmoothing = s.smoothing;
  s.editAcceleration = s.acceleration;
  s.editAutoCentre = s.autoCentre;
  s.editReduceLag = s.reduceLag;
  g_keyBindings->RefreshOptionWidgets();
  return true;
}

bool KeyBindings_MenuClosedCommand(bool help) {
  if (help) return true;
  KeyBindingsState& s = KeyBindings_S();
  s.smoothing = s.editSmoothing;
  s.acceleration = s.editAcceleration;
  s.autoCentre = s.editAutoCentre;
  s.reduceLag = s.editReduceLag;
  // Assigning a key changes only its record, so this is where new keys reach the input contexts.
  // The null controller means the local player's.
  KeyBindings_ApplyAll(nullptr);
  return true;
}

void KeyBindings_AddRowCommand(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new (std::nothrow) ConsoleCommand, name, fn));
}
void KeyBindings_AddCommand(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new (std::nothrow) ConsoleCommand, name, fn));
}

bool KeyBindings_ReadU32(ChunkReader* stream, uint32_t* out) {
  uint8_t b[4];
  if (stream->Read(4, b) != 4) return false;
  *out = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}

bool KeyBindings_WriteU32(ChunkReader* stream, uint32_t v) {
  // The bytes are written lowest first whatever the machine's own order, matching
  // KeyBindings_ReadU32: 272 is stored as 16, 1, 0, 0.
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return stream->Write(4, b) == 4;
}

// Reads one stored list: up to `take` values into `out`, the rest skipped.
bool KeyBindings_ReadList(ChunkReader* stream, uint32_t take, uint32_t* out) {
  uint32_t count = 0;
  if (!KeyBindings_ReadU32(stream, &count)) return false;
  // A count that cannot fit in what is left of the stream is bad data.
  const uint64_t left = stream->Length() > stream->Tell() ? stream->Length() - stream->Tell() : 0;
  // The product is taken in 64 bits because a 32-bit one can wrap: a count of 0x40000000 would
  // give 0 and pass. Checking first also keeps a bad count from driving a long read loop.
  if (uint64_t(count) * 4 > left) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    if (!KeyBindings_ReadU32(stream, &v)) return false;
    // Values past the caller's space are read but not stored, which leaves the stream at the end
    // of the list. With a shorter list, the remaining entries of out keep what the caller put
    // there.
    if (i < take) out[i] = v;
  }
  return true;
}

}  // namespace

void KeyBindingsServices_Install(KeyBindingsServices* services) {
  g_keyBindings = services ? services : &g_keyBindingsNull;
}

KeyBindingRecord* KeyBindings_Record(uint32_t index) {
  return index < kKeyBindingRecordCount ? &KeyBindings_S().records[index] : nullptr;
}

uint32_t KeyBindings_ControlOfAction(uint32_t actionName) {
  const uint32_t* names = KeyBindings_PlayerActionNames();
  for (uint32_t r = 0; r < kKeyBindingPlayerRecords; ++r) {
    // The first record with the action wins. Action 11 belongs to records 1 and 2, so its name
    // gives the control of record 1, the negative side.
    const KeyBindingRecord& rec = KeyBindings_S().records[r];
    for (uint32_t i = 0; rec.playerActions && i < rec.actionCount; ++i)
      if (rec.playerActions[i] < 80 && names[rec.playerActions[i]] == actionName) return rec.control;
  }
  return kKeyBindingUnbound;
}

uint32_t KeyBindings_RecordTextKey(uint32_t record) {
  char name[32];
  // Record 7 gives the hash of CONTROLS_RECORD_7. The buffer holds the longest result, 26
  // characters and the terminator for a ten-digit number.
  String_Format(name, "CONTROLS_RECORD_%u", sizeof(name), 1, record);
  return NameHash_Compute(name);
}

uint32_t KeyBindings_HeadingTextKey(uint32_t heading) {
  char name[32];
  String_Format(name, "CONTROLS_HEADING_%u", sizeof(name), 1, heading);
  return NameHash_Compute(name);
}

uint32_t KeyBindings_KeyNameTextKey(uint32_t control) {
  for (uint16_t c : kKeyBindingsNamedControls) {
    if (c != control) continue;
    char name[32];
    String_Format(name, "KEYNAME_%u", sizeof(name), 1, control);
    return NameHash_Compute(name);
  }
  // Zero tells KeyBindings_PrintControlLabel that the control has no text of its own and its
  // character should be tried.
  return 0;
}

uint32_t KeyBindings_SelectedRecord() { return KeyBindings_S().selected; }
uint32_t KeyBindings_PendingControl() { return KeyBindings_S().pending; }
bool KeyBindings_UseMouseSmoothing() { return KeyBindings_S().smoothing; }
bool KeyBindings_UseMouseAcceleration() { return KeyBindings_S().acceleration; }
bool KeyBindings_AutoCentreView() { return KeyBindings_S().autoCentre; }
bool KeyBindings_ReduceMouseLag() { return KeyBindings_S().reduceLag; }

void KeyBindings_RegisterCommands() {
  KeyBindingsState& s = KeyBindings_S();
  KeyBindings_AddRowCommand(u"Profile.CMD.Control.Configuration.Commands", &KeyBindings_CommandsCommand);
  KeyBindings_AddRowCommand(u"Profile.CMD.Control.Configuration.Keys", &KeyBindings_KeysCommand);
  KeyBindings_AddRowCommand(u"Profile.CMD.Control.Configuration.IsHeading", &KeyBindings_IsHeadingCommand);
  KeyBindings_AddRowCommand(u"Profile.CMD.Control.Configuration.ChangeKey", &KeyBindings_ChangeKeyCommand);
  KeyBindings_AddCommand(u"Profile.CMD.Control.UpdateGetKey", &KeyBindings_UpdateGetKeyCommand);
  KeyBindings_AddCommand(u"Profile.CMD.Control.ResetToDefault", &KeyBindings_ResetCommand);
  KeyBindings_AddCommand(u"Profile.CMD.Control.OnResetPressed", &KeyBindings_OnResetPressedCommand);
  KeyBindings_AddCommand(u"Profile.CMD.Control.UpdateKeyboardMouseList", &KeyBindings_UpdateListCommand);
  KeyBindings_AddCommand(u"Profile.CMD.Control.PCMenuOpened", &KeyBindings_MenuOpenedCommand);
  KeyBindings_AddCommand(u"Profile.CMD.Control.PCMenuClosed", &KeyBindings_MenuClosedCommand);
  // The variables point at the editable copies, so a change made through them has no effect on the
  // applied options until the menu-closed command copies it over.
  Console_RegisterVariable(u"Profile.CMD.Control.UseMouseSmoothing", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&s.editSmoothing));
  Console_RegisterVariable(u"Profile.CMD.Control.UseMouseAcceleration", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&s.editAcceleration));
  Console_RegisterVariable(u"Frontend.Options.Controls.AutoCentreView", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&s.editAutoCentre));
  Console_RegisterVariable(u"Frontend.Options.Display.ReduceMouseLag", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&s.editReduceLag));
}

bool KeyBindings_ResetToDefault() {
  KeyBindingsState& s = KeyBindings_S();
  const AttribSet* playerMap = KeyBindings_FindMap("playerkeymouse");
  // Without the player map nothing has been touched yet, and the old bindings stay.
  if (!playerMap) return false;
  for (uint32_t r = 0; r < kKeyBindingPlayerRecords; ++r) {
    KeyBindings_Fill(r);
    KeyBindingRecord& rec = s.records[r];
    rec.defaultControl = KeyBindings_DefaultFromMap(playerMap, KeyBindings_PlayerActionNames(), rec);
    rec.control = rec.defaultControl;
  }
  // The scope, sights and binoculars toggles start unbound whatever the map
  // gives them.
  for (uint32_t r : {38u, 39u, 40u}) s.records[r].control = kKeyBindingUnbound;
  const AttribSet* photoMap = KeyBindings_FindMap("photomodekeymouse");
  if (!photoMap) return false;
  for (uint32_t r = kKeyBindingPlayerRecords; r < kKeyBindingRecordCount; ++r) {
    KeyBindings_Fill(r);
    KeyBindingRecord& rec = s.records[r];
    rec.defaultControl = KeyBindings_DefaultFromMap(photoMap, Input_PhotoModeActionNames(), rec);
    rec.control = rec.defaultControl;
  }
  // Both the editable and the applied values are set. If only the applied ones were, closing the
  // menu would copy the old edits back over the defaults.
  s.editSmoothing = s.smoothing = false;
  s.editAcceleration = s.acceleration = true;
  s.editAutoCentre = s.autoCentre = false;
  s.editReduceLag = s.reduceLag = false;
  KeyBindings_ApplyAll(nullptr);
  return true;
}

void KeyBindings_ApplyAll(PlayerController* controller) {
  for (uint32_t r = 0; r < kKeyBindingRecordCount; ++r) KeyBindings_ApplyRecord(r, controller);
}

void KeyBindings_ApplyRecord(uint32_t r, PlayerController* controller) {
  if (r >= kKeyBindingRecordCount) return;
  const KeyBindingRecord& rec = KeyBindings_S().records[r];
  if (rec.actionCount == 0) return;
  const uint32_t control = rec.control;
  // Photo-mode records need no controller, so they are applied even when there is no local player.
  if (KeyBindings_IsPhoto(r)) {
    InputContext* photo = Input_PhotoModeKeyboardContext();
    const uint32_t mapKey = NameHash_Compute("photomodekeymouse");
    for (uint32_t i = 0; i < rec.actionCount; ++i)
      KeyBindings_ApplyToContext(photo, rec.photoActions[i], i == rec.negativePosition, control, mapKey,
                                 Input_PhotoModeActionNames());
    return;
  }
  PlayerInputServices& player = PlayerInputServices_Get();
  if (!controller) controller = player.LocalController();
  if (!controller) return;
  const uint32_t mapKey = NameHash_Compute("playerkeymouse");
  for (uint32_t i = 0; i < rec.actionCount; ++i)
    for (uint32_t k : {0u, 2u, 3u})
      KeyBindings_ApplyToContext(player.KeyMouseContext(controller, k), rec.playerActions[i],
                                 i == rec.negativePosition, control, mapKey, KeyBindings_PlayerActionNames());
  const uint32_t first = rec.playerActions[0];
  // Tested by action number rather than record index: the first half matches record 25, the second
  // record 26, whose actions are 39 and 66.
  if (first == 38 || (rec.actionCount > 1 && rec.playerActions[1] == 66)) {
    // The objectives key also moves the menus' actions 8 and 23.
    InputContext* menu = Input_CurrentMenuContext();
    for (uint32_t a : {8u, 23u}) {
      if (control >= kKeyBindingUnbound) {
        InputContext_ClearAction(menu, a);
      } else {
        KeyBindings_SetFirst(menu, a, control);
      }
    }
  }
  // This is record 44. Context 1 is not covered by the loop above, and action 20 of the photo-mode
  // context takes the same control.
  if (first == 78) {
    for (uint32_t k : {1u, 2u, 3u}) KeyBindings_SetFirst(player.KeyMouseContext(controller, k), 78, control);
    KeyBindings_SetFirst(Input_PhotoModeKeyboardContext(), 20, control);
  }
  // Record 28 also drives action 76, but in context 0 only.
  if (first == 63) KeyBindings_SetFirst(player.KeyMouseContext(controller, 0), 76, control);
}

bool KeyBindings_IsAssignable(uint32_t c) {
  if (c >= kKeyBindingUnbound) return false;
  // Keys kept out of the bindings: among them Escape (27), the Windows and menu keys (91 to 93),
  // F1, F2 and F12.
  if (c == 27 || c == 29 || (c >= 91 && c <= 93) || c == 112 || c == 113 || c == 123) return false;
  if ((c >= 136 && c <= 145) || (c >= 193 && c <= 218) || c == 229 || (c >= 232 && c <= 251)) return false;
  // Double-clicks and mouse motion cannot be bound. The wheel (263 and 264) and the extra buttons
  // (269 to 271) can.
  if (c == 261 || c == 262 || (c >= 265 && c <= 268)) return false;
  return true;
}

bool KeyBindings_IsAllowedPair(uint32_t a, uint32_t b) {
  // Record numbers that may share one control without a question. The test below works in either
  // order, so each pair is listed once.
  static const uint32_t pairs[5][2] = {{11, 20}, {11, 21}, {12, 20}, {12, 21}, {13, 15}};
  for (const auto& p : pairs)
    if ((p[0] == a && p[1] == b) || (p[0] == b && p[1] == a)) return true;
  return false;
}

void KeyBindings_AssignKey(uint32_t control, bool steal) {
  KeyBindingsState& s = KeyBindings_S();
  const uint32_t sel = s.selected;
  // Nothing to assign to: the page closes and the records stay as they are.
  if (sel >= kKeyBindingRecordCount) {
    g_keyBindings->ClosePage(kKeyBindingGetKeyPage);
    return;
  }
  bool conflict = false;
  for (uint32_t r = 0; r < kKeyBindingRecordCount; ++r) {
    // The selected record is skipped, so pressing the key it already has is no conflict and simply
    // confirms it.
    if (r == sel || s.records[r].control != control) continue;
    // A photo-mode record competes only with the other photo-mode records
    // and with the photo-mode toggle.
    if (KeyBindings_IsPhoto(sel) && !KeyBindings_IsPhoto(r) && r != 44) continue;
    if (KeyBindings_IsAllowedPair(sel, r)) continue;
    conflict = true;
    // The loop does not stop at the first match, because more than one record can hold the
    // control, for example an allowed pair, and each one in conflict has to give it up.
    if (steal) s.records[r].control = kKeyBindingUnbound;
  }
  if (conflict && !steal) {
    // The question's callbacks take no arguments, so the control is kept here for
    // KeyBindings_OnStealYes. No record has changed at this point.
    s.pending = control;
    g_keyBindings->AskYesNo(u"This key is already in use. Use it here instead?", &KeyBindings_OnStealYes,
                            &KeyBindings_OnAnswerNo);
    return;
  }
  s.records[sel].control = control;
  s.pending = kKeyBindingUnbound;
  g_keyBindings->ClosePage(kKeyBindingGetKeyPage);
  // Only the record has changed so far. The save request and the notification come after it, so
  // both see the new control.
  g_keyBindings->RequestOptionsSave();
  if (g_notifyBindingsAccepted) g_notifyBindingsAccepted();
}

void KeyBindings_SetOptionsNotify(void (*menuOpened)(), void (*bindingsAccepted)()) {
  // Either pointer may be null, which turns that notification off.
  g_notifyMenuOpened = menuOpened;
  g_notifyBindingsAccepted = bindingsAccepted;
}

bool KeyBindings_WriteProfileBlock(ChunkReader* stream) {
  if (!stream) return false;
  const KeyBindingsState& s = KeyBindings_S();
  // Layout: the version, the player count and its controls, the photo-mode count and its controls,
  // each value 4 bytes. That makes 12 bytes plus 4 for each record. The first failed write stops
  // the rest.
  bool ok = KeyBindings_WriteU32(stream, kKeyBindingProfileVersion) &&
            KeyBindings_WriteU32(stream, kKeyBindingPlayerRecords);
  for (uint32_t r = 0; ok && r < kKeyBindingPlayerRecords; ++r) ok = KeyBindings_WriteU32(stream, s.records[r].control);
  ok = ok && KeyBindings_WriteU32(stream, kKeyBindingPhotoRecords);
  for (uint32_t r = kKeyBindingPlayerRecords; ok && r < kKeyBindingRecordCount; ++r)
    ok = KeyBindings_WriteU32(stream, s.records[r].control);
  return ok;
}

bool KeyBindings_ReadProfileBlock(ChunkReader* stream) {
  if (!stream) return false;
  uint32_t version = 0;
  KeyBindingsState& s = KeyBindings_S();
  uint32_t controls[kKeyBindingRecordCount];
  // Work goes on in a copy, so a stream that ends early leaves the records unchanged. Starting
  // from the current controls means a shorter stored list changes only the records it covers.
  for (uint32_t r = 0; r < kKeyBindingRecordCount; ++r) controls[r] = s.records[r].control;
  // The player list is read before the version is judged, so a cut in it is reported for an older
  // layout too.
  if (!KeyBindings_ReadU32(stream, &version) || !KeyBindings_ReadList(stream, kKeyBindingPlayerRecords, controls)) {
    Console_Printf(u"Key bindings: the stored controls are cut short; the bindings are unchanged.");
    return false;
  }
  if (version != kKeyBindingProfileVersion) return true;  // an older layout changes nothing
  if (!KeyBindings_ReadList(stream, kKeyBindingPhotoRecords, controls + kKeyBindingPlayerRecords)) {
    Console_Printf(u"Key bindings: the stored controls are cut short; the bindings are unchanged.");
    return false;
  }
  for (uint32_t r = 0; r < kKeyBindingRecordCount; ++r) {
    // kKeyBindingUnbound itself is accepted, since it is how an unbound record is stored. A larger
    // value skips just that record, and the others are still taken over.
    if (controls[r] > kKeyBindingUnbound) {
      Console_Printf(u"Key bindings: stored control %u of record %u is out of range and was ignored.", controls[r], r);
      continue;
    }
    s.records[r].control = controls[r];
  }
  // The input contexts still have their old controls here. The caller has to run
  // KeyBindings_ApplyAll to put the loaded ones into use.
  return true;
}
