// List boxes: a scrolling list of rows whose number and content come from
// console commands. A list owns template entries read from the page chunk;
// it builds one row per possible entry from the template a command picks,
// and each repopulation fills the rows' children from their template's
// children through per-child populate and visibility commands run with the
// row index. The list keeps a selection mirrored into console variables,
// lays its rows out along a direction, scrolls smoothly towards the
// selection, and runs its accept commands with the selected index.
//
//   MenuListBox_SetEntryCount(list, 12);   // from a front-end page
//   list->selection = 3;
//   MenuListBox_ScrollToSelection(list);
//
// Main thread only; one list populates at a time.
#pragma once
#include <cstdint>

#include "gui/widgets/menu_widget.h"

struct MenuListBox;
struct MenuImageParams;

// Rows a list may hold and templates it may own; larger requests are cut
// down and reported.
constexpr uint32_t kMenuListMaxRows = 1024;
constexpr uint32_t kMenuListMaxTemplates = 256;
constexpr uint32_t kMenuListBoxRecordLatest = 19;
constexpr uint32_t kMenuListEntryRecordLatest = 2;
// The list whose scroll actions leave its selection alone.
constexpr uint32_t kMenuListKeepsSelectionId = 0x224E6E3Du;

enum : uint32_t {
  kListWrap = 0x1,
  kListCentred = 0x2,
  kListSelectFirst = 0x4,  // and: scroll a lone row's content; fractional bar drags
  kListRepopulateAlways = 0x20,
  kListNoSelection = 0x80,
  kListNoHalfRow = 0x200,
  kListPressSelects = 0x400,
};

// The populate or visibility command of each template child, by its id.
struct ChildCommandMap {
  ChildCommandMap() = default;
  ChildCommandMap(const ChildCommandMap&) = delete;
  ChildCommandMap& operator=(const ChildCommandMap&) = delete;
  ~ChildCommandMap() { delete[] slots; }
  struct Slot {
    uint32_t id = 0;
    CommandString command;
  };
  Slot* slots = nullptr;
  uint32_t count = 0, capacity = 0;
};
// The command of `id`, or null.
const CommandString* ChildCommandMap_Find(const ChildCommandMap* map, uint32_t id);
// Sets (adds or replaces) the command of `id`.
void ChildCommandMap_Set(ChildCommandMap* map, uint32_t id, const CommandString& command);

struct MenuListBoxEntry : MenuWidget {
  MenuListBoxEntry() { typeId = 2011; }
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  bool DeliverMessage(const MenuMessage& message) override;
  bool OnClosing(const MenuMessage&) override { return false; }
  // A template's part changed its id: the list's commands for it follow.
  void OnChildIdChanged(uint32_t oldId, uint32_t newId) override;
  // A row clips its parts to the list's clip rectangle, not its own.
  bool GetClipRect(float out[4]) const override { return MenuElement::GetClipRect(out); }

  MenuListBox* owner = nullptr;
  float contentRect[4] = {};
  bool contentChanged = false;
};

struct MenuListBox : MenuWidget {
  MenuListBox();
  ~MenuListBox() override;
  void Update(float dt) override;
  void Layout(const float r[4]) override;
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  uint32_t HandleInput(const MenuInput& input) override;
  void FireEvent(uint32_t eventId, bool propagate) override;
  // Forgets an arrow or the scroll bar taken out.
  bool RemoveChild(MenuElement* child) override;
  // The list's own children, then the built rows, then the templates.
  MenuElement* GetChild(uint32_t index) const override;
  uint32_t GetChildCount() const override;
  // The element tree, then the rows.
  MenuElement* FindChildById(uint32_t id) override;
  // The list itself where a populated row shown from the scroll position
  // holds the point (when focusable); else the widget's answer.
  MenuElement* HitTest(float x, float y) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage& m) override;
  bool OnValue(const MenuMessage& m) override;
  bool OnQuery(const MenuMessage& m) override;
  bool OnInput(const MenuMessage& m) override;
  bool OnFocus(const MenuMessage& m) override;
  bool OnBlur(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }

  // Key repeat (MenuWidget_KeyRepeat), in this order.
  float lastDt = 0;
  uint32_t repeatState = 0;
  float repeatTimer = 0;
  float repeatDelay = 0.5f;
  float repeatInterval = 0.2f;

  MenuListBoxEntry** templates = nullptr;  // owned; the first is the default
  uint32_t templateCount = 0;
  uint8_t* entryTemplate = nullptr;  // the template of each built row
  uint32_t selectedNormalTemplate = 0;
  MenuListBoxEntry** entries = nullptr;  // owned rows, entryCount of them once built
  uint32_t rowCount = 0;                 // rows allocated
  uint32_t builtCount = 0;               // rows populated by the last population
  MenuElement* prevArrow = nullptr;
  MenuElement* nextArrow = nullptr;
  MenuElement* scrollBar = nullptr;
  bool draggingScrollBar = false;
  float scrollBarValue = 0;  // where the scroll bar shows the list (0 to 1)
  float dragOffset = 0;
  float highlightColour[4] = {1, 1, 1, 1};
  float prevArrowTime = 0, nextArrowTime = 0;
  float highlightTime = 0.1f;
  int32_t selection = 0;
  int32_t previousSelection = -1;
  float selectionBlend = 1;
  float scrollTarget = 0, scrollPosition = 0, scrollStep = 0, scrollVelocity = 0;
  float pixelOffset = 0;
  uint32_t entryCount = 1;
  float spacing = 0;
  bool contentChanged = false;
  bool relayout = false;
  bool drivenByDropDown = false;
  bool liveWrite = true;
  uint32_t listFlags = 0;
  float contentRect[4] = {};
  float entryMargin[2] = {};
  float contentMargin[2] = {};
  float direction[2] = {0, 1};
  bool revealFirstRow = false;
  VarRef selectionVariable;
  VarRef outputVariable;
  VarRef scrollOffsetVariable;
  EventCommandTable acceptCommands;
  ChildCommandMap populateCommands;
  ChildCommandMap visibilityCommands;
  CommandString templateCommand;
  CommandString selectedTemplateCommand;
  CommandString repopulateCommand;
  bool populatedOnce = false;
  int32_t tracedSelection = -2;  // the selection the GUI trace last printed
};

// A closed field that opens its first child list box; its other children
// (images and texts) are its face, refreshed every frame from the selected
// index by per-child commands. The list's output variable carries the value.
constexpr uint32_t kMenuDropDownRecordLatest = 1;
struct MenuDropDown : MenuWidget {
  MenuDropDown() { typeId = 2013; }
  void Update(float dt) override;
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  uint32_t HandleInput(const MenuInput& input) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage&) override { return true; }
  bool OnValue(const MenuMessage&) override { return true; }
  bool OnQuery(const MenuMessage&) override { return true; }
  bool OnInput(const MenuMessage&) override { return MenuWidget_IsFocusable(this); }
  bool OnFocus(const MenuMessage& m) override;
  bool OnBlur(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }
  // A renamed child keeps its command under its new id; a child taken out
  // loses it. While the face's commands run, both wait for the walk's end.
  void OnChildIdChanged(uint32_t oldId, uint32_t newId) override;
  bool RemoveChild(MenuElement* child) override;
  ~MenuDropDown() override { delete[] pendingChanges; }

  bool isOpen = false;
  uint32_t selectedIndex = 0;
  bool initialised = false;
  bool liveUpdate = false;
  ChildCommandMap childCommands;
  float savedRect[4] = {};
  // Map changes made during the walk (to 0: the entry removed).
  struct PendingChange {
    uint32_t from = 0, to = 0;
  };
  PendingChange* pendingChanges = nullptr;
  uint32_t pendingCount = 0, pendingCapacity = 0;
  bool walkingCommands = false;
};
// The first child list box, or null.
MenuListBox* MenuDropDown_List(MenuDropDown* dropDown);
void MenuDropDown_SetOpen(MenuDropDown* dropDown, bool open);
void MenuDropDown_Select(MenuDropDown* dropDown, uint32_t bits);
bool MenuDropDown_Load(ChunkReader* s, MenuDropDown* dropDown, uint32_t version);

// ---- population (menu_list_entry.cpp) --------------------------------------------
// The entry being populated (null otherwise) and its template; command
// handlers of other subsystems read them while a populate command runs.
MenuListBoxEntry* MenuListBox_PopulatingEntry();
MenuListBoxEntry* MenuListBox_PopulatingTemplate();
// True when at least one command for the row ran (or found its text).
bool MenuListBoxEntry_Populate(MenuListBoxEntry* entry, uint32_t index, MenuListBoxEntry* templ);
// The row's child in the slot of the template child being processed, made
// anew from `templateChild` when the slot is empty or of another type.
MenuElement* MenuListBoxEntry_GetOrCreateChild(MenuListBoxEntry* entry, const MenuElement* templateChild);
void MenuListBoxEntry_SetText(MenuListBoxEntry* entry, const char16_t* text);
// For command handlers that run as a populate command: `entry` is the
// populating entry.
void MenuListBox_SetCurrentEntryImage(MenuListBoxEntry* entry, const MenuImageParams& params);
void MenuListBoxEntry_TextAnswer(const char16_t* line, void* context);
// The row's model view of the populating part from up to three decimal
// numbers separated by blanks (model hash, animation id, animation flags;
// missing ones 0): the changed model is taken by the instance and the
// animation played.
void MenuListBoxEntry_SetModel(MenuListBoxEntry* entry, const char16_t* text);
void MenuListBoxEntry_ModelAnswer(const char16_t* line, void* context);
// The answer of a cloned button's or progress bar's command: the text of
// the part being filled.
void MenuListBoxEntry_ClonedTextAnswer(const char16_t* line, void* context);
void MenuListBoxEntry_VisibilityAnswer(const char16_t* line, void* context);
// A row's copy of a template part: a drawn element with its subtree (its
// name and id kept), or a button or progress bar (a new widget with a
// unique id and flag 2, its parts copied with their ids); null for another
// type.
MenuElement* MenuListBox_CloneElement(const MenuElement* source);

// ---- the list (menu_list_box.cpp) --------------------------------------------------
void MenuListBox_SetEntryCount(MenuListBox* list, uint32_t count);
void MenuListBox_BuildEntries(MenuListBox* list, uint32_t count);
uint32_t MenuListBox_ChooseTemplate(MenuListBox* list, uint32_t index, bool force);
int32_t MenuListBox_FindEntryWithChild(MenuListBox* list, uint32_t id);
// Places the populated rows along the direction and lays the list out.
void MenuListBox_Layout(MenuListBox* list);
// Reads the class record (after the widget base and the children).
bool MenuListBox_Load(ChunkReader* s, MenuListBox* list, uint32_t version, uint32_t depth);
// The child-list reader's list classes (2010, 2012). -1: not a list type.
int32_t MenuListBox_LoadChild(ChunkReader* s, uint32_t typeId, uint32_t version, MenuElement* parent, uint32_t depth);
// Sends a kind-`kind` message about the list to the external hook.
void MenuListBox_Announce(MenuListBox* list, uint16_t kind);

// ---- scrolling and input (menu_list_scroll.cpp) ----------------------------------
// The repeat timer: at once, after `repeatDelay`, then every `repeatInterval`.
bool MenuWidget_KeyRepeat(MenuListBox* list, bool held);
// The same gate on any widget's repeat fields.
bool MenuWidget_KeyRepeatStep(float lastDt, uint32_t* state, float* timer, float delay, float interval, bool held);
float MenuListBox_EntryExtent(const MenuListBox* list, uint32_t index);
float MenuListBox_OffsetBefore(const MenuListBox* list, uint32_t count);
float MenuListBox_EntryOffset(const MenuListBox* list, uint32_t index);
float MenuListBox_TotalLength(const MenuListBox* list);
float MenuListBox_MaxScroll(const MenuListBox* list);
float MenuListBox_ScrollFraction(const MenuListBox* list);
void MenuListBox_SetScrollStep(MenuListBox* list);
void MenuListBox_UpdatePixelOffset(MenuListBox* list);
void MenuListBox_ClampToEnd(MenuListBox* list);
bool MenuListBox_FitsInView(const MenuListBox* list);
bool MenuListBox_OnlyOneVisible(const MenuListBox* list);
void MenuListBox_UpdateIndicators(MenuListBox* list);
void MenuListBox_ScrollToSelection(MenuListBox* list);
// The update's scrolling step (skipped while the list is disabled).
void MenuListBox_UpdateScroll(MenuListBox* list, float dt);
uint32_t MenuListBox_HandleInput(MenuListBox* list, const MenuInput& input);
// The list's extent along its axis (design units).
float MenuListBox_ViewExtent(const MenuListBox* list);
