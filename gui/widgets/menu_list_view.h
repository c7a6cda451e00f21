// The list view (2015): entries cloned from one template, its first child,
// once the page fires one of the events 15 to 23, and placed by a layout
// object as a vertical list or a grid that scrolls smoothly (500 ms) to keep
// the selected entry in view. Two further layout kinds place nothing. The
// view reports its selection to the GUI's message hook.
//
//   view->entryCount = 12;
//   view->FireEvent(15, true);          // builds the twelve entries once
//   view->HandleInput(input);           // the layout moves the selection
//
// Main thread only.
#pragma once
#include <cstdint>

#include "gui/widgets/menu_widget.h"

class ChunkReader;
struct MenuListView;

// The most entries a view clones; a larger count is cut down and reported.
constexpr uint32_t kMenuListViewMaxEntries = 1024;

struct ListViewLayout {
  virtual ~ListViewLayout() = default;
  virtual void Arrange() {}
  virtual void Draw() {}
  virtual uint32_t GetKind() const = 0;
  virtual void CopyFrom(const ListViewLayout*) {}
  virtual uint32_t HandleInput(uint32_t) { return 0; }
  virtual bool Load(ChunkReader*, uint32_t) { return true; }

  MenuListView* view = nullptr;
  uint32_t repeatCount = 0;
  float repeatDelay = 0.5f;
  float repeatTimer = 0;
  float repeatInterval = 0.5f;
};

// Kinds 1 and 2: nothing placed, no input.
struct ListViewNoLayout : ListViewLayout {
  explicit ListViewNoLayout(uint32_t k) : kind(k) {}
  uint32_t GetKind() const override { return kind; }
  uint32_t kind;
};

struct ListViewListLayout : ListViewLayout {
  void Arrange() override;
  uint32_t GetKind() const override { return 0; }
  void CopyFrom(const ListViewLayout* other) override;
  uint32_t HandleInput(uint32_t flags) override;
  bool Load(ChunkReader* s, uint32_t version) override;

  uint32_t visibleRows = 2;
  float scroll = 0;
  uint32_t scrollMode = 0;
  int32_t scrollStartMs = 0;
  uint32_t scrollDurationMs = 500;
  float scrollFrom = 0, scrollTo = 0;
};

struct ListViewGridLayout : ListViewLayout {
  void Arrange() override;
  uint32_t GetKind() const override { return 3; }
  void CopyFrom(const ListViewLayout* other) override;
  uint32_t HandleInput(uint32_t flags) override;
  bool Load(ChunkReader* s, uint32_t version) override;

  uint32_t visibleRows = 2, visibleColumns = 2, columns = 2;
  uint32_t scrollMode = 0;
  int32_t scrollStartMs = 0;
  uint32_t scrollDurationMs = 500;
  float scrollFrom = 0, scrollTo = 0;
  float scrollX = 0, scrollY = 0;
};

// Null for kinds above 3.
ListViewLayout* ListViewLayout_Create(MenuListView* view, uint32_t kind);
// At once, after repeatDelay, then every repeatInterval while held.
bool ListViewLayout_Repeat(ListViewLayout* layout, bool held);
// How far (0 to 1) a scroll started at `startMs` is at `nowMs`; a duration
// of 0 counts as done at once.
float ListViewLayout_ScrollProgress(int32_t startMs, int32_t nowMs, uint32_t durationMs);

struct MenuListView : MenuWidget {
  MenuListView();
  ~MenuListView() override;
  void Update(float dt) override;
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  uint32_t HandleInput(const MenuInput& input) override;
  void FireEvent(uint32_t eventId, bool propagate) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage& m) override;
  bool OnQuery(const MenuMessage& m) override;
  bool OnInput(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }

  ListViewLayout* layout = nullptr;  // owned
  int32_t entryCount = 1;
  int32_t selection = -1;
  float frameTime = 0;
  bool layoutDirty = false;
};

void MenuListView_Construct(MenuListView* view);
void MenuListView_CopyFrom(MenuListView* view, const MenuListView* source);
void MenuListView_CopyClass(MenuListView* view, const MenuListView* source);
bool MenuListView_Load(ChunkReader* s, MenuListView* view, uint32_t version, uint32_t depth);
// The clock the layouts scroll by (milliseconds); null: the engine's.
void MenuListView_SetClock(int32_t (*nowMs)());
