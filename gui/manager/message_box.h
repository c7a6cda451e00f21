// Message boxes: requests to show a dialog on the one shared page
// "Messagebox". Boxes queue by priority (higher first; of equal priorities
// the newest first) and the head is the one shown; the page's widgets read
// the "GUIMenu.Messagebox." variables and answer through its commands,
// which reach the head box's operations. A result code decides whether the
// box stays, leaves or also closes pages:
//
//   0 nothing; 1 removed unless IsWanted; 2 removed by OnDecline only;
//   3 removed and the return page closed; 4 removed; 5 removed and the
//   "Messagebox" page closed (from OnFrame it also ends that frame's walk).
//
//   struct Ask : MessageBox {
//     Ask() : MessageBox(8, 5, NameHash_Compute("ask_text")) {}
//     int32_t OnAccept() override { DoIt(); return 4; }
//   };
//   Ask* a = new Ask;
//   MessageBox_Show(a, true);  // queued; destroyed when it leaves
//
// Main thread only.
#pragma once
#include <cstdint>

// NameHash of "Messagebox".
constexpr uint32_t kMessageBoxPageId = 0x9B39AC64u;
constexpr uint32_t kMessageBoxRegistrySize = 20;
// NameHash of "menu": the default text table of the dialog text.
constexpr uint32_t kMessageBoxMenuTable = 3347807u;

class MessageBox {
 public:
  // Sets the defaults and the style (an invalid one leaves style 0) and
  // registers the box while the registry has room.
  MessageBox(uint32_t style, int32_t priority, uint32_t textId);
  MessageBox(const MessageBox&) = delete;
  MessageBox& operator=(const MessageBox&) = delete;
  // Leaves the queue (when queued) and the registry.
  virtual ~MessageBox();
  virtual int32_t OnAccept() { return 1; }
  virtual int32_t OnDecline() { return 1; }
  virtual int32_t OnFrame() { return 0; }
  // Prints the dialog text (textId in table textTableId) through the
  // console: false when there is none.
  virtual bool PopulateDialog();
  virtual bool PopulateNumericLabel() { return false; }
  virtual void OnShow() {}
  virtual void OnClose() {}
  virtual bool IsWanted() { return false; }

  uint32_t style = 0;
  int32_t priority = 0;
  uint32_t shownAt = 0;
  uint32_t textId = 0;
  uint32_t textTableId = kMessageBoxMenuTable;
  bool owned = false;
  uint32_t nameHash = 0;
};

// The style checks: at most one of the low five bits, at most one of 0x20,
// 0x40, 0x80, and 0x40 only with layout 0 or 16.
bool MessageBox_IsValidStyle(uint32_t style);
// Stores a valid style; false (the old style stays) for an invalid one.
bool MessageBox_SetStyle(MessageBox* box, uint32_t style);
// Queues the box and makes sure the page is shown; false when it is queued
// already (the page is still made sure of).
bool MessageBox_Push(MessageBox* box);
// Pushes the box; when that succeeds: shownAt = now, owned, OnShow.
bool MessageBox_Show(MessageBox* box, bool owned);
// Takes the box off the queue, runs its OnClose and destroys it when owned;
// false when it is not queued.
bool MessageBox_Remove(MessageBox* box);
bool MessageBox_IsQueued(const MessageBox* box);
void MessageBox_CloseAll();
// Drops every queued box without close handlers, destroying the owned ones
// (engine shutdown).
void MessageBox_DropAll();
// The open flag of the "Messagebox" page's open-list entry.
bool GUIMenu_IsMessageBoxOpen();
// Once a frame, from the manager's update pass.
void MessageBox_Update();
void MessageBox_ClearTextInput();
// The registry (20 slots, null where free).
MessageBox** MessageBox_GetRegistry();
uint32_t MessageBox_QueueCount();
// The head box (highest priority), or null.
MessageBox* MessageBox_Head();
// The page that had the focus when the dialog took it (0: none).
uint32_t MessageBox_ReturnPage();

// The "GUIMenu.Messagebox." variables the page reads.
struct MessageBoxVariables {
  bool visibleYes = false, visibleNo = false, visibleConfirm = false;
  bool visibleNumericInput = false, visibleTextInput = false, visibleActivity = false;
  char16_t textInput[33] = {};
  int32_t numericInput = 0;
  int32_t statusYes = 0, statusNo = 0, statusConfirm = 0;
};
MessageBoxVariables& MessageBox_Variables();

// Registers (and takes away) the "GUIMenu.Messagebox." names, in console
// context 4.
void MessageBox_RegisterConsole();
void MessageBox_UnregisterConsole();
