/*
 * Queues message boxes by priority and presents the first live one on a single shared GUI page.
 * The head box's style is published through console variables, and console commands bring the
 * player's answer back to its handlers, whose result codes decide whether the box leaves the
 * queue. MessageBox_Update, run once a frame, queues registered boxes that want to be shown, keeps
 * the page open and focused, and gives the queued boxes their frame call. A box is either owned by
 * the queue, which deletes it on removal, or only borrowed.
 */
#include "gui/manager/message_box.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_widget.h"
#include "resources/text/text_table.h"

namespace {

// The queue: a doubly linked list, head first. A box removed while the
// queue is walked only marks its node dead; the walk unlinks dead nodes at
// its end, so the saved next link always stays valid.
struct BoxQueueNode {
  MessageBox* box;
  BoxQueueNode* prev;
  BoxQueueNode* next;
  bool dead;
};
// The queue's state: its nodes, how many boxes it holds, how deep a walk
// of it runs, the page focus returns to, the last box's style, and the
// console variables' storage.
struct MessageBoxState {
  BoxQueueNode* head = nullptr;
  BoxQueueNode* tail = nullptr;
  uint32_t count = 0;
  uint32_t walking = 0;
  uint32_t returnPage = 0;
  uint32_t lastStyle = 0;
  bool haveLastStyle = false;
  bool refocus = false;
  MessageBoxVariables vars;
};

MessageBoxState g_boxes;

// Dead nodes do not count, so a box removed during a walk can be queued again while its old node
// is still linked.
BoxQueueNode* BoxFindNode(const MessageBox* box) {
  for (BoxQueueNode* n = g_boxes.head; n; n = n->next)
    if (!n->dead && n->box == box) return n;
  return nullptr;
}

// Call this only while no walk is running, because a walk may hold this very node as its saved
// next link.
void BoxUnlink(BoxQueueNode* n) {
  if (n->prev) n->prev->next = n->next;
  else g_boxes.head = n->next;
  if (n->next) n->next->prev = n->prev;
  else g_boxes.tail = n->prev;
  delete n;
}

void BoxPurgeDead() {
  for (BoxQueueNode* n = g_boxes.head; n;) {
    // Read first, since BoxUnlink frees the node.
    BoxQueueNode* next = n->next;
    if (n->dead) BoxUnlink(n);
    n = next;
  }
}

// During a walk g_boxes.head may be a dead node with a null box, so the front box has to be
// searched for.
BoxQueueNode* BoxHeadNode() {
  for (BoxQueueNode* n = g_boxes.head; n; n = n->next)
    if (!n->dead) return n;
  return nullptr;
}

void BoxShowPage() {
  // When the page is already open nothing changes, so the return page and the button variables are
  // reset only on a real opening.
  if (GUIMenu_IsPageOpen(kMessageBoxPageId)) return;
  g_boxes.returnPage = GUIMenu_GetFocusedPageId();
  if (g_boxes.returnPage == kMessageBoxPageId) g_boxes.returnPage = 0;
  GUIMenu_OpenPage(kMessageBoxPageId, 0, true, true);
  // Forgetting the style makes the next BoxRefreshVariables publish it again, even if the new head
  // has the same style as the last box.
  g_boxes.haveLastStyle = false;
  g_boxes.vars.visibleYes = g_boxes.vars.visibleNo = g_boxes.vars.visibleConfirm = false;
  g_boxes.vars.statusYes = g_boxes.vars.statusNo = 0;
}

void BoxRefreshVariables() {
  BoxQueueNode* head = BoxHeadNode();
  if (!head) return;
  const uint32_t style = head->box->style;
  // Two boxes of the same style in a row leave both the variables and the focus alone.
  if (g_boxes.haveLastStyle && style == g_boxes.lastStyle) return;
  MessageBoxVariables& v = g_boxes.vars;
  // The low five bits choose the buttons and the next three an extra field. Style 0x24, for
  // example, takes case 4, which shows yes and no with status 1, and also turns on the text input
  // through 0x20.
  switch (style & 0x1F) {
    case 0: v.visibleYes = v.visibleNo = v.visibleConfirm = false; break;
    case 1: v.visibleYes = v.visibleNo = false, v.visibleConfirm = true, v.statusConfirm = 0; break;
    case 2: v.visibleYes = v.visibleNo = false, v.visibleConfirm = true, v.statusConfirm = 1; break;
    case 4: v.visibleYes = v.visibleNo = true, v.visibleConfirm = false, v.statusYes = v.statusNo = 1; break;
    case 8: v.visibleYes = v.visibleNo = true, v.visibleConfirm = false, v.statusYes = v.statusNo = 0; break;
    case 16: v.visibleYes = false, v.visibleNo = true, v.visibleConfirm = false, v.statusYes = 0, v.statusNo = 1; break;
    default: break;
  }
  // The visible buttons may have changed, so MessageBox_Update has to choose the default focus
  // again.
  g_boxes.refocus = true;
  v.visibleTextInput = (style & 0x20) != 0;
  v.visibleActivity = (style & 0x40) != 0;
  v.visibleNumericInput = (style & 0x80) != 0;
  g_boxes.lastStyle = style;
  g_boxes.haveLastStyle = true;
}

enum BoxOperation { BoxkAccept, BoxkDecline, BoxkFrame };

// Handles a result code of the box; true when the frame's walk ends (5).
bool BoxHandleResult(MessageBox* box, int32_t code, BoxOperation op) {
  // MessageBox_Remove deletes an owned box, so no case may use box after calling it. A code
  // outside 1 to 5 leaves the box queued.
  switch (code) {
    case 1:
      // A registered box removed while it is still wanted would be queued again by the next
      // MessageBox_Update, so code 1 waits until it is not.
      if (!box->IsWanted()) MessageBox_Remove(box);
      return false;
    case 2:
      // The same code from an accept or from a frame call keeps the box.
      if (op == BoxkDecline) MessageBox_Remove(box);
      return false;
    case 3:
      MessageBox_Remove(box);
      // Code 3 also closes the page that had the focus before the box; clearing returnPage keeps a
      // later box from closing it a second time.
      if (g_boxes.returnPage != 0) {
        GUIMenu_ClosePage(g_boxes.returnPage, false);
        g_boxes.returnPage = 0;
      }
      return false;
    case 4:
      MessageBox_Remove(box);
      return false;
    case 5:
      MessageBox_Remove(box);
      // The page closes even when other boxes are waiting; MessageBox_Update opens it again for
      // them once it no longer counts as open.
      GUIMenu_ClosePage(kMessageBoxPageId, false);
      return op == BoxkFrame;
    default:
      return false;
  }
}

MessageBox** BoxRegistry() {
  // A static inside the function is ready on first use, so boxes constructed during static
  // initialisation can register whatever the order of the source files.
  static MessageBox* registry[kMessageBoxRegistrySize] = {};
  return registry;
}

bool BoxButtonCommand(BoxOperation op) {
  // The answer goes to the head box alone. With an empty queue the button just closes a page that
  // was left open.
  BoxQueueNode* head = BoxHeadNode();
  if (!head) {
    if (GUIMenu_IsPageOpen(kMessageBoxPageId)) GUIMenu_ClosePage(kMessageBoxPageId, false);
    return true;
  }
  MessageBox* box = head->box;
  BoxHandleResult(box, op == BoxkAccept ? box->OnAccept() : box->OnDecline(), op);
  return true;
}

bool BoxAcceptYesCommand(bool help) { return help || BoxButtonCommand(BoxkAccept); }
bool BoxAcceptNoCommand(bool help) { return help || BoxButtonCommand(BoxkDecline); }
bool BoxAcceptConfirmCommand(bool help) { return help || BoxButtonCommand(BoxkAccept); }

bool BoxIsAnyOpenCommand(bool help) {
  if (help) return true;
  Console_PrintfNarrow("%d", (g_boxes.count > 0 || GUIMenu_IsPageOpen(kMessageBoxPageId)) ? 1 : 0);
  return true;
}

bool BoxPopulateDialogCommand(uint32_t index, bool noArgument, bool help) {
  if (help || noArgument) return true;
  BoxQueueNode* head = BoxHeadNode();
  if (!head) return true;
  // Only index 0, the head box, has content; another index gives false, while an empty queue has
  // already returned true. BoxPopulateNumericLabelCommand follows the same rule.
  return index == 0 && head->box->PopulateDialog();
}

bool BoxPopulateNumericLabelCommand(uint32_t index, bool noArgument, bool help) {
  if (help || noArgument) return true;
  BoxQueueNode* head = BoxHeadNode();
  if (!head) return true;
  return index == 0 && head->box->PopulateNumericLabel();
}

bool BoxOpenCommand(const char* value, bool noArgument, bool help) {
  if (help || noArgument || !value) return true;
  const uint32_t hash = NameHash_Compute(value);
  MessageBox** r = BoxRegistry();
  for (uint32_t i = 0; i < kMessageBoxRegistrySize; ++i) {
    MessageBox* box = r[i];
    if (!box || box->nameHash != hash) continue;
    // The push is tried only for a box that is off the queue, so repeating the command does not
    // restart shownAt or call OnShow twice. The box is borrowed, hence owned is false.
    if (!BoxFindNode(box) && MessageBox_Push(box)) {
      box->shownAt = uint32_t(FrameClock_Get().milliseconds);
      box->owned = false;
      box->OnShow();
    }
    break;
  }
  return true;
}

// MessageBox_RegisterConsole picks these by index, so changing their order would bind names to the
// wrong handlers.
constexpr const char16_t* BoxkCommandNames[] = {
    u"GUIMenu.Messagebox.Open",           u"GUIMenu.Messagebox.IsAnyOpen",
    u"GUIMenu.Messagebox.PopulateDialog", u"GUIMenu.Messagebox.PopulateNumericLabel",
    u"GUIMenu.Messagebox.AcceptXButtonYes", u"GUIMenu.Messagebox.AcceptXButtonNo",
    u"GUIMenu.Messagebox.AcceptXButtonConfirm",
};
// Entries 0 to 5 are the bools, 6 the text, 7 the number and 8 to 10 the button labels; the
// registration relies on these positions.
constexpr const char16_t* BoxkVariableNames[] = {
    u"GUIMenu.Messagebox.VisibleButtonYes",       u"GUIMenu.Messagebox.VisibleButtonNo",
    u"GUIMenu.Messagebox.VisibleButtonConfirm",   u"GUIMenu.Messagebox.VisibleNumericInput",
    u"GUIMenu.Messagebox.VisibleTextInput",       u"GUIMenu.Messagebox.VisibleActivity",
    u"GUIMenu.Messagebox.TextInput",              u"GUIMenu.Messagebox.NumericInput",
    u"GUIMenu.Messagebox.StatusTextButtonYes",    u"GUIMenu.Messagebox.StatusTextButtonNo",
    u"GUIMenu.Messagebox.StatusTextButtonConfirm",
};

}  // namespace

// Every box tries to register itself, and an invalid style leaves the member's initial one in
// place. When the registry is full the box can still be shown through MessageBox_Show, but neither
// MessageBox_Update nor the open command will find it.
MessageBox::MessageBox(uint32_t style_, int32_t priority_, uint32_t textId_) : priority(priority_), textId(textId_) {
  MessageBox_SetStyle(this, style_);
  MessageBox** r = BoxRegistry();
  for (uint32_t i = 0; i < kMessageBoxRegistrySize; ++i)
    if (r[i] == this) return;
  for (uint32_t i = 0; i < kMessageBoxRegistrySize; ++i)
    if (!r[i]) {
      r[i] = this;
      return;
    }
}

MessageBox::~MessageBox() {
  // MessageBox_Remove marks the node dead before it deletes a box, so this branch runs only for a
  // box destroyed while still queued.
  if (BoxQueueNode* n = BoxFindNode(this)) {
    // Leaving the queue from the destructor: no close handler of a box
    // being destroyed, and never a second destruction.
    owned = false;
    n->box = nullptr;
    n->dead = true;
    --g_boxes.count;
    if (!g_boxes.walking) BoxPurgeDead();
    if (g_boxes.count > 0) BoxRefreshVariables();
    else GUIMenu_ClosePage(kMessageBoxPageId, false);
  }
  // The entry has to go, or MessageBox_Update would call IsWanted on a destroyed box.
  MessageBox** r = BoxRegistry();
  for (uint32_t i = 0; i < kMessageBoxRegistrySize; ++i)
    if (r[i] == this) r[i] = nullptr;
}

bool MessageBox::PopulateDialog() {
  if (textId == 0) return false;
  const char16_t* text = TextTable_Find(textTableId, textId);
  if (!text) return false;
  Console_Print(text);
  return true;
}

bool MessageBox_IsValidStyle(uint32_t style) {
  const uint32_t layout = style & 0x1F;
  // A value ANDed with itself minus one is zero only when at most one bit is set: layout 4 passes
  // (4 & 3 is 0), layout 6 fails (6 & 5 is 4). The input bits are tested the same way.
  if (layout & (layout - 1)) return false;
  const uint32_t inputs = style & 0xE0;
  if (inputs & (inputs - 1)) return false;
  // The activity field goes only with layout 0 or 16, so 0x50 passes and 0x41 is refused.
  if ((style & 0x40) && layout != 0 && layout != 16) return false;
  return true;
}

bool MessageBox_SetStyle(MessageBox* box, uint32_t style) {
  if (!box || !MessageBox_IsValidStyle(style)) return false;
  box->style = style;
  return true;
}

bool MessageBox_Push(MessageBox* box) {
  if (!box) return false;
  // A box is never queued twice. The call still makes sure that the page is open, and false keeps
  // MessageBox_Show from running OnShow again.
  if (BoxFindNode(box)) {
    BoxShowPage();
    return false;
  }
  BoxQueueNode* node = new BoxQueueNode{box, nullptr, nullptr, false};
  // The search stops at the first live box whose priority is not higher, so a new box goes ahead
  // of its equals: pushing 5 into 9, 5, 2 gives 9, new 5, old 5, 2. Dead nodes are passed over
  // because their box pointer is null.
  BoxQueueNode* at = g_boxes.head;
  while (at && (at->dead || at->box->priority > box->priority)) at = at->next;
  if (at) {
    node->next = at;
    node->prev = at->prev;
    if (at->prev) at->prev->next = node;
    else g_boxes.head = node;
    at->prev = node;
  } else {
    node->prev = g_boxes.tail;
    if (g_boxes.tail) g_boxes.tail->next = node;
    else g_boxes.head = node;
    g_boxes.tail = node;
  }
  ++g_boxes.count;
  BoxShowPage();
  BoxRefreshVariables();
  return true;
}

bool MessageBox_Show(MessageBox* box, bool owned) {
  // On false neither shownAt nor owned is touched, so a box that was already queued keeps its
  // ownership.
  if (!MessageBox_Push(box)) return false;
  box->shownAt = uint32_t(FrameClock_Get().milliseconds);
  box->owned = owned;
  box->OnShow();
  return true;
}

bool MessageBox_Remove(MessageBox* box) {
  BoxQueueNode* n = BoxFindNode(box);
  if (!n) return false;
  // The node is dead and the count lowered before OnClose runs, so the handler sees the box off
  // the queue. The same order lets the destructor of an owned box find no node to remove. Callers
  // must not use an owned box afterwards.
  n->dead = true;
  n->box = nullptr;
  --g_boxes.count;
  if (!g_boxes.walking) BoxPurgeDead();
  if (g_boxes.count > 0) BoxRefreshVariables();
  else GUIMenu_ClosePage(kMessageBoxPageId, false);
  box->OnClose();
  if (box->owned) delete box;
  return true;
}

bool MessageBox_IsQueued(const MessageBox* box) { return box && BoxFindNode(box); }

void MessageBox_CloseAll() {
  if (g_boxes.count == 0 && !GUIMenu_IsPageOpen(kMessageBoxPageId)) return;
  while (BoxQueueNode* head = BoxHeadNode()) MessageBox_Remove(head->box);
  // The page can be open with nothing queued, a case in which no removal above has closed it.
  GUIMenu_ClosePage(kMessageBoxPageId, false);
}

void MessageBox_DropAll() {
  // No close handlers; the boxes the queue owns are still destroyed (each
  // finds itself off the queue already).
  MessageBox* owned[64];
  uint32_t ownedCount = 0;
  for (BoxQueueNode* n = g_boxes.head; n; n = n->next) {
    // Owned boxes are only collected here and deleted at the end: a destructor that still found
    // its node would change the list in the middle of this loop.
    if (!n->dead && n->box->owned && ownedCount < 64) owned[ownedCount++] = n->box;
    n->dead = true;
    n->box = nullptr;
  }
  if (!g_boxes.walking) BoxPurgeDead();
  g_boxes.count = 0;
  // The page is not closed here; MessageBox_Update does that when it finds the queue empty.
  g_boxes.returnPage = 0;
  for (uint32_t i = 0; i < ownedCount; ++i) delete owned[i];
}

bool GUIMenu_IsMessageBoxOpen() { return GUIMenu_IsPageOpen(kMessageBoxPageId); }

void MessageBox_Update() {
  MessageBox** r = BoxRegistry();
  for (uint32_t i = 0; i < kMessageBoxRegistrySize; ++i)
    if (r[i] && !BoxFindNode(r[i]) && r[i]->IsWanted()) MessageBox_Show(r[i], false);
  if (g_boxes.count == 0) {
    // A page already on its way out is not told to close again every frame.
    if (GUIMenu_IsPageOpen(kMessageBoxPageId) && !GUIMenu_IsPageClosing(kMessageBoxPageId))
      GUIMenu_ClosePage(kMessageBoxPageId, false);
    return;
  }
  if (!GUIMenu_IsPageOpen(kMessageBoxPageId)) {
    BoxShowPage();
    // If the page did not open, the boxes stay queued and get no frame call until a later update
    // succeeds.
    if (!GUIMenu_IsPageOpen(kMessageBoxPageId)) return;
    g_boxes.haveLastStyle = false;
  }
  const uint32_t focused = GUIMenu_GetFocusedPageId();
  if (focused != kMessageBoxPageId) {
    // Focus that has moved elsewhere is taken back, and the page that had it becomes the one
    // result code 3 closes.
    g_boxes.returnPage = focused;
    GUIMenu_SetFocusedPage(kMessageBoxPageId);
  }
  // This is a count rather than a flag, so a nested walk cannot free nodes that an outer one still
  // holds.
  ++g_boxes.walking;
  bool ended = false;
  for (BoxQueueNode* n = g_boxes.head; n && !ended;) {
    BoxQueueNode* next = n->next;
    if (!n->dead) ended = BoxHandleResult(n->box, n->box->OnFrame(), BoxkFrame);
    n = next;
  }
  if (--g_boxes.walking == 0) BoxPurgeDead();
  // Code 5 has just closed the page, so focus and variables are left to a later update.
  if (ended) return;
  // A request raised by the refresh at the end of this function is served in the next update,
  // after the new button variables are in place.
  if (g_boxes.refocus) {
    if (MenuPage* page = GUIMenu_FindPage(kMessageBoxPageId))
      if (MenuElement* w = MenuPage_FindDefaultFocus(page)) MenuPage_SetFocusWidget(page, w->elementId);
    g_boxes.refocus = false;
  }
  BoxRefreshVariables();
}

void MessageBox_ClearTextInput() { g_boxes.vars.textInput[0] = 0; }

MessageBox** MessageBox_GetRegistry() { return BoxRegistry(); }
uint32_t MessageBox_QueueCount() { return g_boxes.count; }
MessageBox* MessageBox_Head() {
  BoxQueueNode* n = BoxHeadNode();
  return n ? n->box : nullptr;
}
uint32_t MessageBox_ReturnPage() { return g_boxes.returnPage; }
// This is the storage the console variables point to, so a write through the reference changes
// what they read.
MessageBoxVariables& MessageBox_Variables() { return g_boxes.vars; }

void MessageBox_RegisterConsole() {
  ConsoleScope scope(4);
  Console_RegisterNewCommand(BoxkCommandNames[0],
                             ConsoleCommand_InitStringArg(new ConsoleCommand, BoxkCommandNames[0], &BoxOpenCommand));
  Console_RegisterNewCommand(BoxkCommandNames[1],
                             ConsoleCommand_InitNoArg(new ConsoleCommand, BoxkCommandNames[1], &BoxIsAnyOpenCommand));
  Console_RegisterNewCommand(BoxkCommandNames[2],
                             ConsoleCommand_InitUIntArg(new ConsoleCommand, BoxkCommandNames[2], &BoxPopulateDialogCommand));
  Console_RegisterNewCommand(
      BoxkCommandNames[3], ConsoleCommand_InitUIntArg(new ConsoleCommand, BoxkCommandNames[3], &BoxPopulateNumericLabelCommand));
  Console_RegisterNewCommand(BoxkCommandNames[4],
                             ConsoleCommand_InitNoArg(new ConsoleCommand, BoxkCommandNames[4], &BoxAcceptYesCommand));
  Console_RegisterNewCommand(BoxkCommandNames[5],
                             ConsoleCommand_InitNoArg(new ConsoleCommand, BoxkCommandNames[5], &BoxAcceptNoCommand));
  Console_RegisterNewCommand(BoxkCommandNames[6],
                             ConsoleCommand_InitNoArg(new ConsoleCommand, BoxkCommandNames[6], &BoxAcceptConfirmCommand));
  MessageBoxVariables& v = g_boxes.vars;
  // The order must match the first six entries of BoxkVariableNames, where the numeric input comes
  // before the text input.
  bool* bools[] = {&v.visibleYes,          &v.visibleNo,        &v.visibleConfirm,
                   &v.visibleNumericInput, &v.visibleTextInput, &v.visibleActivity};
  for (uint32_t i = 0; i < 6; ++i) Console_RegisterVariable(BoxkVariableNames[i], kConsoleVarBool, ConsoleVarDesc_Bool(bools[i]));
  // The text box may hold a password: never printed, its lines never kept.
  Console_RegisterVariable(BoxkVariableNames[6], kConsoleVarString,
                           ConsoleVarDesc_String(v.textInput, int32_t(sizeof(v.textInput) / sizeof(v.textInput[0]))))
      ->secret = 1;
  Console_RegisterVariable(BoxkVariableNames[7], kConsoleVarInt, ConsoleVarDesc_Int(&v.numericInput, INT32_MIN, INT32_MAX));
  int32_t* labels[] = {&v.statusYes, &v.statusNo, &v.statusConfirm};
  for (uint32_t i = 0; i < 3; ++i)
    Console_RegisterVariable(BoxkVariableNames[8 + i], kConsoleVarInt, ConsoleVarDesc_Int(labels[i], 0, 100));
}

void MessageBox_UnregisterConsole() {
  // Commands are looked up by name first, so one that is not registered is simply skipped.
  for (const char16_t* name : BoxkCommandNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const char16_t* name : BoxkVariableNames) Console_UnregisterVariable(name);
}
