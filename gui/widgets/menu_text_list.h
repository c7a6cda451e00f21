// The text list box (2005): lines of text that a console command prints
// anew every frame. For each index from 0 up to its capacity it runs its
// line command with the index, and every line printed becomes one line of
// the list (a server list, a player list, a chat log). It keeps a selected
// line, scrolls smoothly through more lines than it shows, highlights the
// selected line with a pulsing colour while focused, and offers up and down
// arrow children and a scroll-bar path for the pointer.
//
//   list->lineCommand = {"Net.Servers.Line", ""};   // runs as "Net.Servers.Line 0", ...
//   list->Update(dt);                               // refills the lines
//   list->ScrollToSelection();
//
// Main thread only; one list fills at a time.
#pragma once
#include <cstdint>

#include "gui/widgets/menu_widget.h"

class ChunkReader;
struct MenuText;
struct MenuPath;

constexpr uint32_t kMenuTextListRecordLatest = 10;
// The most lines a list holds (each is a text element, and the command runs
// once per line and frame); larger capacities are cut down and reported.
constexpr uint32_t kMenuTextListMaxLines = 256;

struct MenuTextListBox : MenuWidget {
  MenuTextListBox() { typeId = 2005; }
  ~MenuTextListBox() override;
  void Update(float dt) override;
  void Layout(const float r[4]) override;
  void SetBounds(const float b[4]) override;
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  uint32_t HandleInput(const MenuInput& input) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage& m) override;
  bool OnValue(const MenuMessage& m) override;
  bool OnQuery(const MenuMessage& m) override;
  bool OnInput(const MenuMessage& m) override;
  bool OnFocus(const MenuMessage& m) override;
  bool OnBlur(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }
  virtual void ScrollToSelection();

  // Key repeat (MenuWidget_KeyRepeat), in this order.
  float lastDt = 0;
  uint32_t repeatState = 0;
  float repeatTimer = 0;
  float repeatDelay = 0.5f;
  float repeatInterval = 0.2f;

  MenuText* lines = nullptr;  // owned array of `capacity`
  float (*lineRects)[4] = nullptr;  // owned, relative to the list
  MenuElement* upArrow = nullptr;
  MenuElement* downArrow = nullptr;
  MenuPath* scrollBar = nullptr;
  bool dragging = false;
  float highlightColour[4] = {1, 1, 1, 1};
  float upHoldTimer = 0, downHoldTimer = 0;
  float holdTime = 0.1f;
  uint32_t lineCount = 0;
  int32_t selection = -1;
  int32_t previousSelection = -1;
  float scrollTarget = 0, scrollPos = 0, scrollVelocity = 0;
  uint32_t capacity = 0;
  uint32_t visibleLines = 1;
  float lineHeight = 0;
  char* fontName = nullptr;  // owned
  float textScale = 1.0f;
  uint32_t textFlags2 = 0;
  uint32_t textFlags = 0;
  bool relayout = false;
  bool pulseRising = false;
  float pulse = 1.0f;
  VarRef variable;
  EventCommandTable eventCommands;
  CommandString lineCommand;
  uint32_t tracedLines = ~0u;  // the line count the GUI trace last printed
};

bool MenuWidget_KeyRepeat(MenuTextListBox* list, bool held);
// Destroys the old lines and makes `n` (at most kMenuTextListMaxLines).
void MenuTextListBox_CreateLines(MenuTextListBox* list, uint32_t n);
void MenuTextListBox_DestroyLines(MenuTextListBox* list);
// Runs the line command for every index and collects what it prints.
void MenuTextListBox_Refill(MenuTextListBox* list);
// The line rectangles from the scroll position.
void MenuTextListBox_Relayout(MenuTextListBox* list);
void MenuTextListBox_CopyFrom(MenuTextListBox* list, const MenuTextListBox* source);
void MenuTextListBox_CopyClass(MenuTextListBox* list, const MenuTextListBox* source);
// Clears the arrow or scroll-bar reference that is `child`.
void MenuTextListBox_RemoveChild(MenuTextListBox* list, const MenuElement* child);
// The list's hit: itself when focusable and a visible line holds the point.
MenuElement* MenuTextListBox_HitTest(MenuTextListBox* list, float x, float y);
bool MenuTextListBox_Load(ChunkReader* s, MenuTextListBox* list, uint32_t version);
