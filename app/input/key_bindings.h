// Key bindings and the control configuration page: 51 records, each giving
// one keyboard-and-mouse control (a key, a mouse button or the wheel) to one
// or more actions of the player's contexts (records 0 to 44) or of the
// photo-mode camera's keyboard context (records 45 to 50). Defaults come
// from the context maps `playerkeymouse` and `photomodekeymouse`; the
// profile stores the current controls; applying a record rewrites the first
// binding of each of its actions in the live contexts. Pad bindings come
// from blueprints only.
//
//   KeyBindings_RegisterCommands();       // game initialisation
//   KeyBindings_ResetToDefault();         // profile defaults
//   KeyBindings_ApplyAll(controller);     // after the contexts are built
// Main thread only.
#pragma once
#include <cstdint>

class ChunkReader;
class PlayerController;

constexpr uint32_t kKeyBindingPlayerRecords = 45;
constexpr uint32_t kKeyBindingPhotoRecords = 6;
constexpr uint32_t kKeyBindingRecordCount = 51;
constexpr uint32_t kKeyBindingUnbound = 272;
constexpr uint32_t kKeyBindingPageRows = 55;
constexpr uint32_t kKeyBindingProfileVersion = 8;
constexpr uint32_t kKeyBindingGetKeyPage = 0xF7E45575u;
constexpr uint32_t kKeyBindingListA = 0x44E3DFC2u;
constexpr uint32_t kKeyBindingListB = 0x046F1E50u;

struct KeyBindingRecord {
  uint32_t actionCount = 0;                 // 0 until filled
  const uint32_t* playerActions = nullptr;  // null for photo-mode records
  const uint32_t* photoActions = nullptr;   // null for player records
  uint32_t control = kKeyBindingUnbound;
  uint32_t defaultControl = kKeyBindingUnbound;
  uint32_t negativePosition = 4;  // 4: no negative side
};

// Record 0..50 (45..50 are the photo-mode records), or null.
KeyBindingRecord* KeyBindings_Record(uint32_t index);
// The control bound to the player record that carries the action of that
// name hash (kKeyBindingUnbound when none does).
uint32_t KeyBindings_ControlOfAction(uint32_t actionName);

// The GUI, message boxes, text tables and the profile's save requests as
// the page reaches them (built later). Every operation has a null default.
class KeyBindingsServices {
 public:
  virtual ~KeyBindingsServices() = default;
  virtual void OpenPage(uint32_t /*pageId*/) {}
  virtual void ClosePage(uint32_t /*pageId*/) {}
  // True while the page is the focused page, fully shown (not closing, its
  // transition at 0.6 or more).
  virtual bool PageFocusedAndShown(uint32_t /*pageId*/) { return false; }
  // A Yes/No message box; exactly one of the callbacks runs when answered.
  virtual void AskYesNo(const char16_t* /*question*/, void (*/*onYes*/)(), void (*/*onNo*/)()) {}
  // A list widget of the page: its type code and row count; false when absent.
  virtual bool FindList(uint32_t /*elementId*/, uint32_t* /*typeCode*/, uint32_t* /*rows*/) { return false; }
  // GUIList_SetRowCount: rebuilds the list with that many rows.
  virtual void RebuildList(uint32_t /*elementId*/, uint32_t /*rows*/) {}
  virtual void SetListRowCount(uint32_t /*elementId*/, uint32_t /*rows*/) {}
  virtual void MarkListForRedraw(uint32_t /*elementId*/) {}
  virtual void RefreshOptionWidgets() {}
  // ProfileOp_RequestByKey for the options.
  virtual void RequestOptionsSave() {}
  // The label text of a text key in the named text table ("menu", "keynames"),
  // or null (TextTable_Find).
  virtual const char16_t* FindText(const char* /*table*/, uint32_t /*key*/) { return nullptr; }
};
void KeyBindingsServices_Install(KeyBindingsServices* services);
// What the Controls options page hears of the key-binding pages: their menu
// opened ("Profile.CMD.Control.PCMenuOpened") and a changed binding
// accepted. Null functions: nobody listens.
void KeyBindings_SetOptionsNotify(void (*menuOpened)(), void (*bindingsAccepted)());

// Text keys of the labels (name hashes of these names in the tables).
uint32_t KeyBindings_RecordTextKey(uint32_t record);    // "CONTROLS_RECORD_<n>"
uint32_t KeyBindings_HeadingTextKey(uint32_t heading);  // "CONTROLS_HEADING_<n>"
uint32_t KeyBindings_KeyNameTextKey(uint32_t control);  // "KEYNAME_<control>"; 0 when unnamed

void KeyBindings_RegisterCommands();
bool KeyBindings_ResetToDefault();
void KeyBindings_ApplyAll(PlayerController* controller);
void KeyBindings_ApplyRecord(uint32_t record, PlayerController* controller);
bool KeyBindings_IsAssignable(uint32_t control);
void KeyBindings_AssignKey(uint32_t control, bool steal);
// True when two records may hold the same control.
bool KeyBindings_IsAllowedPair(uint32_t a, uint32_t b);

// Page state.
uint32_t KeyBindings_SelectedRecord();
uint32_t KeyBindings_PendingControl();

// The four page options: the applied values the game reads.
bool KeyBindings_UseMouseSmoothing();
bool KeyBindings_UseMouseAcceleration();
bool KeyBindings_AutoCentreView();
bool KeyBindings_ReduceMouseLag();

// The profile block (u32 values): version 8, 45, the player controls, 6,
// the photo-mode controls. Reading takes the controls only from a whole
// version 8 block; false (nothing changed) for a short block.
bool KeyBindings_WriteProfileBlock(ChunkReader* stream);
bool KeyBindings_ReadProfileBlock(ChunkReader* stream);
