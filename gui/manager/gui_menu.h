// The GUI menu manager: owns the loaded menu pages (at most 160), keeps the
// open-page list in priority order (highest first, a new page before older
// pages of the same priority; 30 entries at most), knows the focused page and
// runs the update and draw passes over the open pages.
//
//   MenuPage* p = new MenuPage;          // id = NameHash of the page's name
//   p->id = NameHash_Compute("Options");
//   GUIMenu_RegisterPage(p);             // the manager owns it from here
//   GUIMenu_OpenPage(p->id, 0, true, false);
//   GUIMenu_Update(); GUIMenu_Render();  // opened at the end of this pass,
//                                        // updated and drawn from the next
//
// Main thread. The loader thread registers pages (they wait aside for the
// main thread, see GUIMenu_RegisterPage) and looks elements up by id.
#pragma once
#include <cstdint>

#include "gui/elements/menu_element.h"
#include "gui/manager/page_layout.h"

class ChunkReader;

// Page states.
enum : uint32_t {
  kMenuPageClosed = 0,
  kMenuPageOpen = 0x2000,
  kMenuPageOpening = 0x20000,
  kMenuPageClosing = 0x40000,
  kMenuPageOpeningReverse = 0x80000,
  kMenuPageClosingReverse = 0x100000,
};

// Page flags.
enum : uint32_t {
  kMenuPageBackStop = 0x1,
  kMenuPageAllowBack = 0x2,
  kMenuPageCloseOnBack = 0x4,
  kMenuPageCentred = 0x8,
  kMenuPageEmbedded = 0x10,
  kMenuPageFillWide = 0x80,
  kMenuPageAspectBars = 0x200,
  kMenuPageInputWithoutFocus = 0x800,
};

struct MenuPage : MenuElement {
  MenuPage() { typeId = 1; }
  ~MenuPage() override;
  // The back input (with page flag 0x100) goes back; the rest is the
  // focused widget's. Returns the bits consumed.
  uint32_t HandleInput(const MenuInput& input) override;
  // Kinds 2 (query, relayed to every page), 4 (focus bookkeeping), 7
  // (opened) and 8 (closing); the others are not handled here.
  bool HandleMessage(const MenuMessage& message) override;
  // A message for one of the page's widgets is handled by the page first,
  // then by the widget; one for the page (or for everyone, 0) by the page,
  // and an unhandled broadcast goes on to the children.
  bool DeliverMessage(const MenuMessage& message) override;
  // The children not hidden (flag 0x100) with the page's state (plain
  // elements with 0x43F added), then the quad batch goes out.
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  // The element copy, then the default focus, the four commands, the page
  // flags, the reference size, the priority and the child pages.
  void CopyFrom(const MenuElement* other) override;
  // Group 7 from a page: the priority and the child pages.
  void CopyAspect(const MenuElement* other, uint32_t group) override;
  uint32_t& id = elementId;
  uint32_t focusedWidgetId = 0;
  uint32_t initialFocusId = 0;
  uint32_t backLinkPage = 0;
  uint32_t backLinkWidget = 0;
  uint32_t pageFlags = 0x107;
  CommandString initCommand;
  CommandString deinitCommand;
  CommandString updateCommand;
  CommandString backCommand;
  float referenceWidth = 0, referenceHeight = 0;
  uint32_t state = kMenuPageClosed;
  float timer = 0.0f;
  float focusTime = 0.0f;
  float transitionSeconds = 0.0f;  // length of the opening and closing (capped at 5 s)
  uint32_t loadCount = 0;
  uint8_t backFlag = 0;
  uint8_t closeImmediately = 0;
  int32_t priority = 500;
  uint8_t takeFocus = 1;
  uint8_t isChildPage = 0;
  uint8_t offscreen = 0;
  uint8_t deinitDone = 0;  // the deinit command ran for this closing
  // Read on the loader thread: the main thread lays it out at its next
  // frame (the screen's size is the main thread's).
  uint8_t layoutPending = 0;
  uint32_t waitForPage = 0;  // a page whose closing this one waits for
  float clearColour[4] = {0, 0, 0, 1};
  static constexpr uint32_t kMaxChildPages = 16;
  uint32_t childPages[kMaxChildPages] = {};
  uint32_t childPageCount = 0;
  uint32_t* defaultFocusIds = nullptr;
  uint32_t defaultFocusCount = 0;
  // Horizontal content scrolling (page_layout.cpp).
  float scrollPosition = 0, scrollTarget = 0;
  uint8_t dragging = 0;
  uint8_t canScrollForward = 0, canScrollBack = 0;
  // Pointer hover moves the focus even while the button is held (a press
  // clears it).
  uint8_t hoverDuringDrag = 0;
};

// Reads a page record of version `recordVersion` (0..15) and registers the
// page; false (nothing registered) when the record cannot be read.
bool MenuPage_Load(ChunkReader* s, uint32_t recordVersion);
// A page record nested in another page's child list.
bool MenuPage_LoadNested(ChunkReader* s, uint32_t recordVersion, uint32_t depth);
// Installs the "UIMP" and "UIAU" chunk handlers.
void MenuPageChunk_Install();

constexpr uint32_t kGuiMaxPages = 160;
constexpr uint32_t kGuiOpenPagePool = 30;
constexpr float kGuiMaxTransitionSeconds = 5.0f;

// Registers `page` (the manager owns it from a true answer). A registered
// page of the same id is taken off the open-page list and out of the focus,
// then destroyed, and the new page takes its slot. False (the caller keeps
// the page) when the table is full.
bool GUIMenu_RegisterPage(MenuPage* page);
MenuPage* GUIMenu_FindPage(uint32_t pageId);

// The page table and the widget registry are the main thread's (it looks
// them up without a lock). On the loader thread GUIMenu_RegisterPage leaves
// the page, read whole, aside instead, with the widgets filed while it was
// read; it replaces a page left earlier with its id, and is false when the
// pages waiting fill the table. The main thread builds them in, in the order
// they were read, when the load ends (a step of the loader's, added by
// MenuPageChunk_Install): each page is registered as on the main thread (a
// replaced page leaves the lists and the focus), a page the table cannot
// take is destroyed with a console message. GUIMenu_UnloadAllPages destroys
// what waits.
void GUIMenu_InstallLoadedPages();
// How many pages wait.
uint32_t GUIMenu_PagesAside();
struct MenuWidget;
// The widget registry's side of it (loader thread): a widget read into
// `page`, and one destroyed before it was filed.
void GUIMenu_LeaveWidgetAside(MenuWidget* w, MenuPage* page);
void GUIMenu_TakeWidgetBack(const MenuWidget* w);
uint32_t GUIMenu_PageCount();
MenuPage* GUIMenu_PageAt(uint32_t index);
// Decrements the load count; at 0 the page leaves the lists and is destroyed.
bool GUIMenu_ReleasePage(uint32_t pageId);
// Destroys every page and clears the open-page list and the focus.
void GUIMenu_UnloadAllPages();

// False for an unregistered or embedded page, or when the entry pool is
// empty; true when it is listed (or already active).
bool GUIMenu_OpenPage(uint32_t pageId, uint32_t focusWidgetId, bool takeFocus, bool setBackLink);
bool GUIMenu_ClosePage(uint32_t pageId, bool immediately);
// Goes back from `page` along its back links (pages without flag 1 are
// skipped and lose their back link); flag 4 closes the page.
void GUIMenu_GoBack(MenuPage* page);
// The page going back leads to and, in widget, the item focused there when
// the link was made (0: the page's own default).
uint32_t GUIMenu_ResolveBackTarget(MenuPage* page, uint32_t* widget = nullptr);
bool GUIMenu_IsPageOpen(uint32_t pageId);
bool GUIMenu_IsPageClosing(uint32_t pageId);
bool GUIMenu_IsPageActive(uint32_t pageId);
// The page is listed and has been updated since it opened (shown on screen).
bool GUIMenu_IsPageShown(uint32_t pageId);
// Takes the page off the open-page list and out of the focus at once.
void GUIMenu_LeaveOpenList(uint32_t pageId);
// Called whenever loaded pages are destroyed (their elements go with them).
using GuiUnloadHook = void (*)();
void GUIMenu_SetUnloadHook(GuiUnloadHook hook);
uint32_t GUIMenu_GetFocusedPageId();
void GUIMenu_SetFocusedPage(uint32_t pageId);
// The input-polling flag cleared: the next update hands no input to the
// pages (a focus change clears it too); each update ends with it set.
void GUIMenu_ClearInputPolling();
bool GUIMenu_InputPolling();
// The pointer is off the in-world screen: the pages drawn into the GUI
// texture get no pointer position from it (the front end sets it each
// frame it maps the mouse; clear by default).
void GUIMenu_SetPointerOffScreen(bool off);
bool GUIMenu_PointerOffScreen();
// Open-page list, front (highest priority) first.
uint32_t GUIMenu_OpenPageCount();
uint32_t GUIMenu_OpenPageIdAt(uint32_t index);

// Embedded pages (flag 0x10) open and close by messages alone: kind 7 (and
// the page takes the focus), kind 8. False for an unregistered page or one
// without the flag.
bool GUIMenu_OpenEmbeddedPage(uint32_t pageId);
bool GUIMenu_CloseEmbeddedPage(uint32_t pageId);

// Builds a message and hands it to every registered page in table order
// (stopping after the first that handles a message with a target); target
// kMenuMessageToHook goes to the message hook instead (false without one).
// The answer is the last page's.
bool GUIMenu_SendMessage(uint32_t target, uint32_t sender, uint32_t kind, uint32_t senderType, uint32_t value);
using GuiMessageHook = bool (*)(const MenuMessage& message);
void GUIMenu_SetMessageHook(GuiMessageHook hook);
// The page, or the first element of a page's tree, with this id (pages in
// table order); null when none. The widget form keeps widgets only (type
// ids 2000 to 3999).
MenuElement* GUIMenu_FindElementById(uint32_t id);
MenuElement* GUIMenu_FindWidgetById(uint32_t id);
// The widget of `page` with this id, or null.
MenuElement* MenuPage_FindWidget(MenuPage* page, uint32_t id);

// Per-frame passes (dt: the frame time in seconds; inputWord: the frame's
// menu input word, taken only while input is enabled: the frame after the
// focus moved to another page reads 0).
void GUIMenu_UpdateWithTime(float dt, uint32_t inputWord = 0);
// The dt of the update running now (or of the last one).
float GUIMenu_FrameTime();
// The input word of the last update and the pointer record the pages got.
uint32_t GUIMenu_InputWord();
const MenuInput& GUIMenu_Input();
// Fills the pointer record for `page` with the word.
void GUIMenu_FillInput(MenuPage* page, uint32_t inputWord);
// The manager's pass counter (one a GUIMenu_UpdateWithTime).
uint64_t GUIMenu_FrameNumber();
void GUIMenu_Update();
void GUIMenu_Render();
// Draws the open pages of one pass (off-screen pages or the others).
void GUIMenu_DrawPages(bool offscreenPass);
// The lowest-priority drawable off-screen page that is shown and updated.
MenuPage* GUIMenu_FindTopOffscreenPage();
// Lays out every registered page that has an open-page entry.
void GUIMenu_LayoutOpenPages();
// Whether pages of priority 50 to 70 are drawn (the renderer's middle band).
void GUIMenu_SetMiddleBand(bool on);

// Level unload: closes every open page at once.
void GUIMenu_Reset();
// The manager as at start-up: every page unloaded, no hook, the focus, the
// input and the console variables' values back to their first values.
void GUIMenu_ResetState();
void GUIMenu_Init();
void GUIMenu_Shutdown();

// The storage of the manager's console variables ("GUIMenu.ActiveWidget",
// "GUIMenu.LastActiveWidget", "GUIMenu.SuppressingInput", "GUIMenu.Lang",
// "GUIMenu.AllowBack"): the passes keep them current.
struct GuiMenuVariables {
  int32_t activeWidget = 0;      // the focused widget of the focused page
  int32_t lastActiveWidget = 0;  // its previous value
  bool suppressingInput = false; // an open page waits for a closing one
  int32_t lang = 0;              // language of the last text table
  bool allowBack = false;        // the focused page has flag 2
};
GuiMenuVariables& GUIMenu_Variables();

// What the passes did to a page: opened (kind 7 handled), updated, drawn,
// closed (left the open-page list). Tests and the GUI trace install one.
enum GuiTraceEvent : uint8_t { kGuiTraceOpened, kGuiTraceUpdated, kGuiTraceDrawn, kGuiTraceClosed };
using GuiTraceHook = void (*)(GuiTraceEvent event, const MenuPage* page);
void GUIMenu_SetTraceHook(GuiTraceHook hook);
// Called with the new focused page id (0: none) when the focus moves.
using GuiFocusHook = void (*)(uint32_t pageId);
void GUIMenu_SetFocusHook(GuiFocusHook hook);
