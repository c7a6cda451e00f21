// Groups and grids. A group (2006) is a plain container that draws its
// children in the Normal look and never takes the focus itself; pages use
// groups for their default-focus and back-button searches, and grids use
// them as template and cells. A grid (2014) clones rows x columns cells from
// its template group, shows the cells whose scripts answer (each cell's
// scripts get the cell index as their default parameter), lays them out row
// by row, moves one selected cell with the direction keys or the pointer,
// scrolls through two optional path children used as scroll bars and runs
// its selection commands with the selected index.
//
//   MenuGrid* grid = ...;              // read from a page chunk
//   grid->Update(dt);                  // builds the cells once, lays them out
//   MenuGrid_MoveSelection(grid, kMenuInputRight);   // wraps on the last column
//
// Main thread only.
#pragma once
#include <cstdint>

#include "gui/widgets/menu_widget.h"

class ChunkReader;
struct MenuPath;

constexpr uint32_t kMenuGroupRecordLatest = 2;
constexpr uint32_t kMenuGridRecordLatest = 1;
// The most cells a grid builds; a larger rows x columns is cut down and
// reported.
constexpr uint32_t kMenuGridMaxCells = 1024;

struct MenuGroup : MenuWidget {
  MenuGroup() {
    typeId = 2006;
    selectable = false;
  }
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;

  uint32_t reserved = 0;
  bool isTemplate = false;
  bool isCell = false;
};
// Null while faded out; else the hit of the children, last first (the group
// itself is never the hit).
MenuElement* MenuGroup_HitTest(MenuGroup* group, float x, float y);
// The group's fields and children after the widget-base record.
bool MenuGroup_Load(ChunkReader* s, MenuGroup* group, uint32_t version, uint32_t depth);

struct MenuGrid : MenuWidget {
  MenuGrid() { typeId = 2014; }
  ~MenuGrid() override;
  void Update(float dt) override;
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  uint32_t HandleInput(const MenuInput& input) override;
  void FireEvent(uint32_t eventId, bool propagate) override;
  bool OnReset(const MenuMessage& m) override;
  bool OnClosing(const MenuMessage&) override { return true; }
  bool OnValue(const MenuMessage&) override { return true; }
  bool OnQuery(const MenuMessage&) override { return true; }
  bool OnInput(const MenuMessage& m) override;
  bool OnFocus(const MenuMessage& m) override;
  bool OnBlur(const MenuMessage& m) override;
  bool OnEnable(const MenuMessage& m) override { return MenuWidget_OnEnable(this, m); }

  MenuGroup* cellTemplate = nullptr;
  uint32_t columns = 2, rows = 2;
  int32_t maxCells = 0;
  bool keepSelectionOnBlur = false;
  bool rememberSelection = false;
  bool cellsBuilt = false;
  bool scrollable = true;
  MenuGroup** cells = nullptr;  // the array is owned, the cells are children
  uint32_t cellCount = 0;
  int32_t selectedCell = -1, selectedColumn = -1, selectedRow = -1;
  int32_t savedColumn = -1, savedRow = -1;
  float templateBounds[4] = {};
  float scrollX = 0, scrollY = 0;
  float targetX = 0, targetY = 0, offsetX = 0, offsetY = 0;
  float rowShiftX = 0, columnShiftY = 0;
  MenuPath* horizontalBar = nullptr;
  MenuPath* verticalBar = nullptr;
  MenuPath* draggedBar = nullptr;
  float dragOffset = 0;
  EventCommandTable selectionCommands;
  bool scrollToSelection = false;
};

// The number of cells the grid's counts ask for: rows x columns, reduced to
// maxCells when that is above 0, and to kMenuGridMaxCells.
uint32_t MenuGrid_CellTarget(const MenuGrid* grid);
void MenuGrid_BuildCells(MenuGrid* grid);
void MenuGrid_LayoutCells(MenuGrid* grid);
void MenuGrid_SelectCell(MenuGrid* grid, int32_t index);
bool MenuGrid_MoveSelection(MenuGrid* grid, uint32_t flags);
bool MenuGrid_CellPosition(const MenuGrid* grid, int32_t index, int32_t* column, int32_t* row);
void MenuGrid_RestoreSelection(MenuGrid* grid, uint32_t direction);
void MenuGrid_ComputeScrollTarget(MenuGrid* grid, const float content[4]);
void MenuGrid_EnsureSelectionVisible(MenuGrid* grid, const float content[4]);
// Forgets the template or a scroll bar when it is the child removed.
void MenuGrid_RemoveChild(MenuGrid* grid, const MenuElement* child);
// The grid's fields from another grid; the template and the bars are found
// again by id among this grid's own children.
void MenuGrid_CopyFrom(MenuGrid* grid, const MenuGrid* source);
// The grid's template search and record after the widget base and children.
bool MenuGrid_Load(ChunkReader* s, MenuGrid* grid, uint32_t version);

// What a copy takes of a container class (called by MenuElement_CopyFrom
// after the element fields): the widget's commands and flags, then the
// class's own fields.
void MenuContainer_CopyClass(MenuElement* element, const MenuElement* source);
void MenuWidget_CopyBase(MenuWidget* widget, const MenuWidget* source);
void MenuGrid_CopyClass(MenuGrid* grid, const MenuGrid* source);

// The child-list reader's container classes (2005, 2006, 2007, 2014, 2015).
// -1: not one of them; 0: the record failed; 1: read.
int32_t MenuContainer_LoadChild(ChunkReader* s, uint32_t typeId, uint32_t version, MenuElement* parent,
                                uint32_t depth);
// A new object of one of those classes (null for another type).
MenuElement* MenuContainer_Construct(uint32_t typeId);
// Copies the script, the properties and the widget fields of `source`'s
// subtree onto `copy`'s, which was cloned from it (same shape).
void MenuContainer_CopyExtras(MenuElement* copy, const MenuElement* source, uint32_t depth);
// Sets the default update and visibility parameters of the element and of
// its whole subtree.
void MenuContainer_SetScriptDefaults(MenuElement* element, uint32_t value, uint32_t depth);
// The element or one of its descendants has an update script that answered.
bool MenuContainer_Answered(const MenuElement* element, uint32_t depth);
