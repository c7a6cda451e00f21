/*
 * Builds a grid's cells by cloning a template group, then places, scrolls, selects and draws them;
 * the group widget and the subtree helpers for cloned scripts live here too. Loading finds the
 * template among the children, the first reset or update builds the cells, and each later update
 * lays them out from the answers of their scripts. Selection is held both as a cell index and as a
 * column and row counted over visible cells, and the two must be kept in step. Selecting a cell
 * only requests a scroll, which the next layout carries out.
 */
#include "gui/widgets/menu_grid.h"

#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "gui/elements/menu_layout.h"
#include "gui/elements/menu_path.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"

namespace {

float GridAbs(float v) { return v < 0 ? -v : v; }

// Counting, layout and pointer tests all go by this flag, so a hidden cell leaves no gap and later
// cells move up into its place.
bool GridCellFadedOut(const MenuElement* c) { return (c->flags & kMenuElementNotDrawn) != 0; }

// The index-th visible cell (k from 0), or -1.
int32_t GridVisibleCell(const MenuGrid* g, uint32_t k) {
  // Inverse of the count in MenuGrid_CellPosition: with cell 1 hidden, visible position 1 is cell
  // 2.
  uint32_t seen = 0;
  for (uint32_t i = 0; i < g->cellCount; ++i) {
    if (GridCellFadedOut(g->cells[i])) continue;
    if (seen == k) return int32_t(i);
    ++seen;
  }
  return -1;
}

void GridLayoutBar(MenuPath* bar) {
  // A bar has to be laid out again after its position changes, so callers set the position first.
  if (bar) MenuElement_LayoutScreenRect(bar, bar->rect);
}

float GridClamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

}  // namespace

// ---- groups -------------------------------------------------------------------------

void MenuGroup::Draw(uint32_t stateMask, uint32_t, const RadialSector* mask) {
  // Hiding a group hides its whole subtree, since the children are reached only through this loop.
  // The grid relies on this to keep its template off the screen.
  if (flags & kMenuElementNotDrawn) return;
  for (uint32_t i = 0; i < childCount; ++i) {
    MenuElement* c = children[i];
    if (!c) continue;
    // Widgets get the caller's mask as it is, while plain elements also get the Normal bit, so
    // they keep their normal look in a selected cell.
    c->Draw(MenuElement_IsWidget(c) ? stateMask : (stateMask | kWidgetNormal), 0, mask);
  }
}

MenuElement* MenuGroup_HitTest(MenuGroup* g, float x, float y) {
  if (g->flags & kMenuElementNotDrawn) return nullptr;
  // Draw goes from first to last, so the backward search finds the topmost child first.
  for (uint32_t i = g->childCount; i-- > 0;)
    if (g->children[i])
      if (MenuElement* hit = MenuWidget_HitTest(g->children[i], x, y)) return hit;
  return nullptr;
}

bool MenuGroup_Load(ChunkReader* s, MenuGroup* g, uint32_t v, uint32_t depth) {
  MenuRecordReader r{s};
  // Version 1 added the first field and version 2 the template flag; older records keep the
  // defaults from the struct.
  if (v >= 1) g->reserved = r.U32();
  if (v >= 2) g->isTemplate = r.U8() != 0;
  if (!r.ok) return r.Fail("GUIMenu: group %x ends early", g->elementId);
  if (!MenuElement_LoadChildren(s, g, depth + 1)) return false;
  // Set last because the widget base, read before this, may have made the group selectable.
  g->selectable = false;
  return true;
}

// ---- the grid -------------------------------------------------------------------------

MenuGrid::~MenuGrid() { delete[] cells; }

uint32_t MenuGrid_CellTarget(const MenuGrid* g) {
  // The product is taken in 64 bits, so huge counts cannot wrap to a small number. Three rows of 4
  // columns with maxCells 10 give 10; with maxCells 0 or below they give 12.
  uint64_t n = uint64_t(g->rows) * uint64_t(g->columns);
  if (g->maxCells > 0 && n > uint64_t(g->maxCells)) n = uint64_t(g->maxCells);
  // MenuGrid_LayoutCells keeps a fixed array of kMenuGridMaxCells positions, so no grid may have
  // more cells than this.
  if (n > kMenuGridMaxCells) {
    Console_PrintfNarrow("GUIMenu: grid %x: %u x %u cells are more than %u; it builds %u", g->elementId, g->rows,
                         g->columns, kMenuGridMaxCells, kMenuGridMaxCells);
    n = kMenuGridMaxCells;
  }
  return uint32_t(n);
}

void MenuContainer_CopyExtras(MenuElement* copy, const MenuElement* src, uint32_t depth) {
  if (!copy || !src || depth > kMenuMaxNesting) return;
  // The copy gets its own script object, so each cell can hold its own default parameter and
  // answer. Scripts the copy already has are kept.
  if (src->scripts && !copy->scripts) copy->scripts = new MenuElementScripts(*src->scripts);
  MenuProperty_CopyAll(copy, src);
  if (MenuElement_IsWidget(copy) && MenuElement_IsWidget(src))
    MenuWidget_CopyBase(static_cast<MenuWidget*>(copy), static_cast<const MenuWidget*>(src));
  // Children are paired by index, which holds only while both subtrees have the same shape; the
  // shorter list ends the walk.
  for (uint32_t i = 0; i < copy->childCount && i < src->childCount; ++i)
    MenuContainer_CopyExtras(copy->children[i], src->children[i], depth + 1);
}

void MenuContainer_SetScriptDefaults(MenuElement* e, uint32_t value, uint32_t depth) {
  if (!e || depth > kMenuMaxNesting) return;
  // Elements without scripts are passed over, but their children are still visited.
  if (e->scripts) e->scripts->updateDefault = e->scripts->visibilityDefault = value;
  for (uint32_t i = 0; i < e->childCount; ++i) MenuContainer_SetScriptDefaults(e->children[i], value, depth + 1);
}

bool MenuContainer_Answered(const MenuElement* e, uint32_t depth) {
  if (!e || depth > kMenuMaxNesting) return false;
  // An element without an update command never counts as answered. A cell with no such command
  // anywhere in its subtree is therefore hidden by MenuGrid_LayoutCells.
  if (e->scripts && e->scripts->updateCommand.text[0] && e->scripts->answered) return true;
  for (uint32_t i = 0; i < e->childCount; ++i)
    if (MenuContainer_Answered(e->children[i], depth + 1)) return true;
  return false;
}

void MenuGrid_BuildCells(MenuGrid* g) {
  // Without a template cellsBuilt stays false, so a later call tries again. Once the cells exist,
  // further calls do nothing.
  if (g->cellsBuilt || !g->cellTemplate) return;
  g->selectedCell = g->savedColumn = g->savedRow = -1;
  // If the template is not found among the children, t ends at childCount and the cells stay at
  // the end of the list.
  uint32_t t = 0;
  while (t < g->childCount && g->children[t] != g->cellTemplate) ++t;
  const uint32_t n = MenuGrid_CellTarget(g);
  delete[] g->cells;
  g->cells = n ? new MenuGroup*[n]() : nullptr;
  g->cellCount = 0;
  for (uint32_t i = 0; i < n; ++i) {
    MenuGroup* cell = new MenuGroup;
    char name[24];
    std::snprintf(name, sizeof name, "Group %u", i + 1);
    MenuElement_SetName(cell, name);
    cell->isCell = true;
    // Copying also brings over the template's widget flags, so selectable and isTemplate are reset
    // below. A cell left marked as a template could be mistaken for the real one.
    MenuElement_CopyFrom(cell, g->cellTemplate);
    MenuContainer_CopyExtras(cell, g->cellTemplate, 0);
    cell->selectable = false;
    cell->isTemplate = false;
    // A cell that could not be attached has no owner yet and is deleted here. The grid then keeps
    // the cells built so far, with cellCount below n.
    if (!MenuElement_AddChild(g, cell)) {
      delete cell;
      break;
    }
    // The copy needs an id of its own before it is registered further down.
    MenuElement_AssignUniqueId(cell);
    for (uint32_t k = 0; k < g->cellTemplate->childCount; ++k) {
      const MenuElement* src = g->cellTemplate->children[k];
      if (MenuElement* copy = GUIMenu_CloneTree(cell, src)) MenuContainer_CopyExtras(copy, src, 0);
    }
    // Runs after the children are cloned so that the whole subtree gets the cell index as its
    // parameter.
    MenuContainer_SetScriptDefaults(cell, i, 0);
    // Cells sit right after the template, in index order.
    const uint32_t to = t + 1 + i;
    // The new cell is taken to be in the last slot, which the shift overwrites. With the template
    // at 1 and five children including the new cell, the first cell goes to slot 2 and the old
    // entries 2 and 3 move to 3 and 4.
    for (uint32_t k = g->childCount - 1; k > to; --k) g->children[k] = g->children[k - 1];
    if (to < g->childCount) g->children[to] = cell;
    GUIMenu_RegisterWidget(cell, MenuElement_GetRootPage(g));
    g->cells[g->cellCount++] = cell;
    char what[40];
    std::snprintf(what, sizeof what, "built %s", name);
    MenuWidget_Trace(what, g, i + 1);
  }
  g->cellsBuilt = true;
  // The template stays a child as the source of the clones but is no longer drawn.
  g->cellTemplate->flags |= kMenuElementNotDrawn;
}

bool MenuGrid_CellPosition(const MenuGrid* g, int32_t index, int32_t* column, int32_t* row) {
  // On failure the outputs are left untouched, so callers set them to -1 beforehand.
  if (index < 0 || uint32_t(index) >= g->cellCount || g->columns == 0) return false;
  if (GridCellFadedOut(g->cells[index])) return false;
  // Only visible cells take up a place. With 3 columns and cell 1 hidden, cell 4 has three visible
  // cells before it and sits at column 0, row 1.
  uint32_t k = 0;
  for (int32_t i = 0; i < index; ++i)
    if (!GridCellFadedOut(g->cells[i])) ++k;
  *column = int32_t(k % g->columns);
  *row = int32_t(k / g->columns);
  return true;
}

void MenuGrid_SelectCell(MenuGrid* g, int32_t i) {
  // The old cell is released even when it is the one selected again, so its focus transition then
  // starts anew.
  if (g->selectedCell >= 0 && uint32_t(g->selectedCell) < g->cellCount)
    MenuWidget_SetState(g->cells[g->selectedCell], kWidgetUnfocusing);
  // An index past the end acts like -1 and clears the selection.
  if (i >= 0 && uint32_t(i) >= g->cellCount) i = -1;
  g->selectedCell = i;
  if (i < 0) {
    g->selectedColumn = g->selectedRow = -1;
    return;
  }
  // A cell already Focusing restarts its transition.
  MenuGroup* cell = g->cells[i];
  if (cell->state == kWidgetFocusing) cell->FireEvent(MenuWidget_EnterEvent(kWidgetFocusing), true);
  else MenuWidget_SetState(cell, kWidgetFocusing);
  int32_t c = -1, r = -1;
  // A hidden cell has no position; it stays selected by index while column and row become -1.
  MenuGrid_CellPosition(g, i, &c, &r);
  g->selectedColumn = c;
  g->selectedRow = r;
  // Cell positions are known only during layout, so the scroll is left to the next
  // MenuGrid_LayoutCells.
  g->scrollToSelection = true;
  MenuWidget_Trace("selected", g, uint32_t(i));
}

// Returns false when there is no direction or the move leaves through a link, which tells
// HandleInput to navigate to another widget. True means the grid used up the input, even if no
// cell could be selected.
bool MenuGrid_MoveSelection(MenuGrid* g, uint32_t flags) {
  const uint32_t dirs = flags & (kMenuInputUp | kMenuInputDown | kMenuInputLeft | kMenuInputRight);
  if (!dirs) return false;
  // The entries are read back by kLink value, so their order must match those constants.
  const bool link[4] = {MenuWidget_ResolveLink(g, kLinkLeft) != 0, MenuWidget_ResolveLink(g, kLinkRight) != 0,
                        MenuWidget_ResolveLink(g, kLinkUp) != 0, MenuWidget_ResolveLink(g, kLinkDown) != 0};
  // Limited so that the conversion to a signed count cannot turn negative.
  const int32_t rows = int32_t(g->rows > 0x7FFFFFFF ? 0x7FFFFFFF : g->rows);
  const int32_t cols = int32_t(g->columns > 0x7FFFFFFF ? 0x7FFFFFFF : g->columns);
  const int32_t fromColumn = g->selectedColumn, fromRow = g->selectedRow;
  auto leave = [&] {
    g->selectedColumn = fromColumn;
    g->selectedRow = fromRow;
    return false;
  };
  const uint32_t n = g->cellCount;
  if (rows <= 0 || cols <= 0) return true;
  // Keeps stepping past hidden or missing cells. With 3 columns, 2 rows and 5 cells, Right from
  // cell 4 first reaches column 2, row 1, position 5, which does not exist; the next step wraps to
  // column 0 and selects cell 3. The attempt limit ends the loop when nothing is visible along the
  // way.
  for (uint32_t attempt = 0; attempt <= n; ++attempt) {
    if (dirs & kMenuInputUp) --g->selectedRow;
    if (dirs & kMenuInputDown) ++g->selectedRow;
    if (dirs & kMenuInputLeft) --g->selectedColumn;
    if (dirs & kMenuInputRight) ++g->selectedColumn;
    // Leaving through a link keeps the selection where it was.
    if (g->selectedRow < 0) {
      if (link[kLinkUp]) return leave();
      g->selectedRow = rows - 1;
    } else if (g->selectedRow >= rows) {
      if (link[kLinkDown]) return leave();
      g->selectedRow = 0;
    }
    if (g->selectedColumn < 0) {
      if (link[kLinkLeft]) return leave();
      g->selectedColumn = cols - 1;
    } else if (g->selectedColumn >= cols) {
      if (link[kLinkRight]) return leave();
      g->selectedColumn = 0;
    }
    const uint64_t k = uint64_t(g->selectedRow) * uint64_t(cols) + uint64_t(g->selectedColumn);
    const int32_t found = k < n ? GridVisibleCell(g, uint32_t(k)) : -1;
    if (found >= 0) {
      MenuGrid_SelectCell(g, found);
      return true;
    }
  }
  // No visible cell was reached, so the old one is released and the selection cleared.
  if (g->selectedCell >= 0 && uint32_t(g->selectedCell) < g->cellCount)
    MenuWidget_SetState(g->cells[g->selectedCell], kWidgetUnfocusing);
  g->selectedCell = g->selectedColumn = g->selectedRow = -1;
  return true;
}

void MenuGrid_RestoreSelection(MenuGrid* g, uint32_t direction) {
  // Both values at -1 mean that nothing was saved.
  if (g->savedColumn != -1 || g->savedRow != -1) {
    g->selectedColumn = g->savedColumn;
    g->selectedRow = g->savedRow;
    // Places the position just outside the edge where the focus comes in, so the move below steps
    // onto the edge. Entering upward a grid of 3 rows sets row 3, and the step makes it 2, the
    // last row, in the saved column.
    if (direction & kMenuInputUp) g->selectedRow = int32_t(g->rows);
    else if (direction & kMenuInputDown) g->selectedRow = -1;
    if (direction & kMenuInputLeft) g->selectedColumn = int32_t(g->columns);
    else if (direction & kMenuInputRight) g->selectedColumn = -1;
    MenuGrid_MoveSelection(g, direction);
  }
  // A cell is selected, either by the move or because blur kept it. Column and row are taken from
  // it again, since the lines above may have changed them.
  if (g->selectedCell >= 0) {
    int32_t c = -1, r = -1;
    if (MenuGrid_CellPosition(g, g->selectedCell, &c, &r)) g->selectedColumn = c, g->selectedRow = r;
    return;
  }
  // Falls back to the first visible cell; with none visible the index is -1 and the selection is
  // cleared.
  MenuGrid_SelectCell(g, GridVisibleCell(g, 0));
}

void MenuGrid_ComputeScrollTarget(MenuGrid* g, const float content[4]) {
  const float gw = GridAbs(g->bounds[2] - g->bounds[0]), gh = GridAbs(g->bounds[3] - g->bounds[1]);
  float extraX = content[2] - content[0] - gw + content[0];
  float extraY = content[3] - content[1] - gh + content[1];
  // The negated test also turns a NaN into 0.
  if (!(extraX > 0)) extraX = 0;
  if (!(extraY > 0)) extraY = 0;
  // Where a bar exists its position overrides the stored scroll value, so code that scrolls must
  // also move the bar.
  if (g->horizontalBar) g->scrollX = g->horizontalBar->position;
  if (g->verticalBar) g->scrollY = g->verticalBar->position;
  // Scroll values are fractions of the overhang. Content 300 wide from 0 in a grid 100 wide
  // overhangs by 200, so scrollX 0.5 gives a target of -100.
  g->targetX = -(extraX * g->scrollX);
  g->targetY = -(extraY * g->scrollY);
}

void MenuGrid_EnsureSelectionVisible(MenuGrid* g, const float content[4]) {
  if (g->selectedCell < 0 || uint32_t(g->selectedCell) >= g->cellCount) return;
  const MenuGroup* cell = g->cells[g->selectedCell];
  const float gw = GridAbs(g->bounds[2] - g->bounds[0]), gh = GridAbs(g->bounds[3] - g->bounds[1]);
  const float cw = content[2] - content[0], ch = content[3] - content[1];
  // The cell bounds hold the unscrolled position at this point, so adding the target gives the
  // place where the cell will come to rest, not where it is in mid-scroll.
  const float l = cell->bounds[0] + g->targetX, r = cell->bounds[2] + g->targetX;
  const float t = cell->bounds[1] + g->targetY, b = cell->bounds[3] + g->targetY;
  // An axis whose content fits in the grid has nothing to scroll.
  if (cw - gw > 1e-3f) {
    float over = l < 0 ? l : r > gw ? r - gw : 0;
    if (over != 0) {
      // Turns the overshoot into a fraction. With content 300 and grid 100 wide, a cell ending at
      // 200 is over by 100, which adds 0.5.
      g->scrollX = GridClamp01(g->scrollX + over / (cw - gw));
      // MenuGrid_ComputeScrollTarget reads the bar back right after this, so without this line the
      // new value would be lost.
      if (g->horizontalBar) g->horizontalBar->position = g->scrollX, GridLayoutBar(g->horizontalBar);
    }
  }
  if (ch - gh > 1e-3f) {
    float over = t < 0 ? t : b > gh ? b - gh : 0;
    if (over != 0) {
      g->scrollY = GridClamp01(g->scrollY + over / (ch - gh));
      if (g->verticalBar) g->verticalBar->position = g->scrollY, GridLayoutBar(g->verticalBar);
    }
  }
}

void MenuGrid_LayoutCells(MenuGrid* g) {
  for (uint32_t i = 0; i < g->cellCount; ++i) {
    MenuGroup* cell = g->cells[i];
    const bool answered = MenuContainer_Answered(cell, 0);
    const bool fadedOut = GridCellFadedOut(cell), fading = cell->fadeTime > 0;
    // An answer that returns during the fade cancels it and shows the cell again.
    if (answered && (fadedOut || fading)) {
      cell->fadeTime = 0;
      cell->FireEvent(kMenuEventShow, true);
      cell->flags &= ~kMenuElementNotDrawn;
    } else if (!answered && !fadedOut && !fading) {
      cell->fadeTime = cell->GetEventDuration(kMenuEventHide);
      cell->FireEvent(kMenuEventHide, true);
      // A hide event without a duration hides the cell at once. Otherwise it keeps its place in
      // the grid while it fades.
      if (cell->fadeTime <= 0) cell->flags |= kMenuElementNotDrawn;
    }
  }
  const float tw = GridAbs(g->templateBounds[2] - g->templateBounds[0]);
  const float th = GridAbs(g->templateBounds[3] - g->templateBounds[1]);
  // Starts inverted so that the first cell sets all four edges. With no visible cell it stays
  // meaningless, hence the tests of k below.
  float content[4] = {1e30f, 1e30f, -1e30f, -1e30f};
  float placed[kMenuGridMaxCells][2];
  uint32_t k = 0;
  for (uint32_t i = 0; i < g->cellCount; ++i) {
    MenuGroup* cell = g->cells[i];
    if (GridCellFadedOut(cell) || g->columns == 0) continue;
    const uint32_t c = k % g->columns, r = k / g->columns;
    ++k;
    const float w = cell->bounds[2] - cell->bounds[0], h = cell->bounds[3] - cell->bounds[1];
    // With cells 40 wide, the template at 10, 3 columns and a rowShiftX of 5, visible cell 5 is at
    // column 2, row 1, and its left edge is 80 + 10 + 5 = 95.
    const float left = float(c) * tw + g->templateBounds[0] + g->rowShiftX * float(r);
    const float top = float(r) * th + g->templateBounds[1] + g->columnShiftY * float(c);
    cell->bounds[0] = left, cell->bounds[1] = top, cell->bounds[2] = left + w, cell->bounds[3] = top + h;
    placed[i][0] = left, placed[i][1] = top;
    if (left < content[0]) content[0] = left;
    if (top < content[1]) content[1] = top;
    if (left + w > content[2]) content[2] = left + w;
    if (top + h > content[3]) content[3] = top + h;
  }
  // Goes before the target is computed, so the adjusted scroll values take effect in the same
  // pass.
  if (g->scrollToSelection) {
    if (k) MenuGrid_EnsureSelectionVisible(g, content);
    g->scrollToSelection = false;
  }
  if (g->scrollable && k) MenuGrid_ComputeScrollTarget(g, content);
  else if (!g->scrollable) g->targetX = g->targetY = 0;
  // Each pass closes a twentieth of the remaining gap: toward -100 the offset goes from 0 to -5,
  // then to -9.75.
  g->offsetX += (g->targetX - g->offsetX) * 0.05f;
  g->offsetY += (g->targetY - g->offsetY) * 0.05f;
  // The offset is added to the stored positions, not to the current bounds, so it does not build
  // up from pass to pass.
  for (uint32_t i = 0; i < g->cellCount; ++i) {
    MenuGroup* cell = g->cells[i];
    if (GridCellFadedOut(cell)) continue;
    const float w = cell->bounds[2] - cell->bounds[0], h = cell->bounds[3] - cell->bounds[1];
    cell->bounds[0] = placed[i][0] + g->offsetX, cell->bounds[1] = placed[i][1] + g->offsetY;
    cell->bounds[2] = cell->bounds[0] + w, cell->bounds[3] = cell->bounds[1] + h;
  }
  MenuElement_LayoutScreenRect(g, g->rect);
}

void MenuGrid::Update(float dt) {
  if (!MenuElement_GetRootPage(this)) return;
  // Building first lets new cells take part in the element update that follows.
  MenuGrid_BuildCells(this);
  MenuElement_Update(this, dt);
  if (flags & kMenuElementHidden) return;
  MenuGrid_LayoutCells(this);
  // Pressed, Focusing and Unfocusing last until the next update, which settles them into Focused
  // or Normal.
  if (state == kWidgetPressed || state == kWidgetFocusing) MenuWidget_SetState(this, kWidgetFocused);
  else if (state == kWidgetUnfocusing) MenuWidget_SetState(this, kWidgetNormal);
  else if (state == kWidgetFocused && !MenuWidget_IsFocusable(this)) {
    // A focused grid that can no longer hold the focus passes it to the first link that resolves
    // and blurs itself. With no link it stays focused.
    for (uint32_t d = 0; d < 4; ++d) {
      const uint32_t to = MenuWidget_ResolveLink(this, d);
      if (to == 0) continue;
      GUIMenu_SendMessage(to, elementId, kMenuMessageFocus, 0, 0);
      MenuMessage lost;
      lost.kind = kMenuMessageBlur;
      lost.target = lost.sender = elementId;
      DeliverMessage(lost);
      break;
    }
  }
}

void MenuGrid::Draw(uint32_t stateMask, uint32_t, const RadialSector* mask) {
  if (flags & kMenuElementNotDrawn) return;
  for (uint32_t i = 0; i < childCount; ++i) {
    MenuElement* c = children[i];
    if (!c) continue;
    // Adds the cell's own state, so the selected cell looks different from its neighbours.
    if (MenuElement_IsWidget(c)) c->Draw(stateMask | static_cast<MenuWidget*>(c)->state, 0, mask);
    else c->Draw(stateMask | state, 0, mask);
  }
}

uint32_t MenuGrid::HandleInput(const MenuInput& input) {
  if (flags & kMenuElementHidden) return 0;
  const uint32_t f = input.flags;
  const bool press = input.pointerEvent && (f & kMenuInputPointerPressed);
  if (press) {
    MenuPath* bar = nullptr;
    if (verticalBar && verticalBar->ContainsPoint(input.pointerX, input.pointerY)) bar = verticalBar;
    else if (horizontalBar && horizontalBar->ContainsPoint(input.pointerX, input.pointerY)) bar = horizontalBar;
    if (bar) {
      draggedBar = bar;
      dragOffset = 0;
      for (uint32_t i = 0; i < bar->childCount; ++i)
        if (bar->children[i] && bar->children[i]->ContainsPoint(input.pointerX, input.pointerY)) {
          // Grabbing a child of the bar keeps its distance to the pointer. At position 0.3 with
          // the pointer projecting to 0.35 the offset is -0.05, so the bar does not jump. A press
          // elsewhere on the bar has offset 0 and moves it to the pointer.
          dragOffset = bar->position - MenuPath_ProjectPoint(bar, input.pointerX, input.pointerY, true);
          break;
        }
    }
  }
  if (draggedBar) {
    if (input.pointerEvent && (f & (kMenuInputPointerPressed | kMenuInputPointerHeld))) {
      draggedBar->position =
          GridClamp01(MenuPath_ProjectPoint(draggedBar, input.pointerX, input.pointerY, true) + dragOffset);
      GridLayoutBar(draggedBar);
    } else {
      // Input that is neither a press nor a hold of the pointer ends the drag.
      draggedBar = nullptr;
    }
  }
  uint32_t result;
  if (MenuGrid_MoveSelection(this, f)) {
    result = f & 0x7FFF;
  } else {
    const uint32_t moved = MenuWidget_Navigate(this, f);
    result = moved ? moved : f & 0x7FFF;
  }
  // Must come before the selection commands run, so that they receive the cell under the pointer.
  if (input.pointerEvent && ContainsPoint(input.pointerX, input.pointerY)) {
    for (uint32_t i = 0; i < cellCount; ++i) {
      MenuGroup* cell = cells[i];
      if (GridCellFadedOut(cell) || !cell->ContainsPoint(input.pointerX, input.pointerY)) continue;
      MenuGrid_SelectCell(this, int32_t(i));
      break;
    }
    if (f & kMenuInputPointerPressed) result |= kMenuInputPointerPressed;
  }
  if (result == 0 && !press) return result;
  if (MenuWidget_IsFocusable(this))
    EventCommandTable_ExecuteWithValue(&selectionCommands, press ? kMenuInputAccept : result, selectedCell);
  return result;
}

void MenuGrid::FireEvent(uint32_t eventId, bool propagate) {
  // Fired without propagation because the loop below decides which children receive the event.
  MenuElement_FireEvent(this, eventId, false);
  if (!propagate) return;
  for (uint32_t i = 0; i < childCount; ++i) {
    MenuElement* c = children[i];
    if (!c) continue;
    const bool cellOrTemplate =
        c == cellTemplate || (c->typeId == 2006 && static_cast<MenuGroup*>(c)->isCell);
    // Events 1 to 16 of the grid do not reach the cells or the template; cells get their state
    // changes one by one through MenuGrid_SelectCell.
    if (cellOrTemplate && eventId >= 1 && eventId <= 16) continue;
    c->FireEvent(eventId, true);
  }
}

bool MenuGrid::OnReset(const MenuMessage& m) {
  MenuWidget::OnReset(m);
  if (!rememberSelection) savedColumn = savedRow = -1;
  // Makes the cells available before the first update.
  MenuGrid_BuildCells(this);
  return false;
}

bool MenuGrid::OnInput(const MenuMessage& m) {
  if (!MenuWidget_IsFocusable(this)) return false;
  const uint32_t mask = (m.value & kMenuInputPointerPressed) ? kMenuInputAccept : m.value;
  EventCommandTable_ExecuteWithValue(&selectionCommands, mask, selectedCell);
  return true;
}

bool MenuGrid::OnFocus(const MenuMessage& m) {
  MenuWidget_RunFocusCommand(this);
  MenuWidget_SetState(this, kWidgetFocusing);
  // The message value carries the direction the focus came from, which picks the edge to enter by.
  MenuGrid_RestoreSelection(this, m.value);
  return true;
}

bool MenuGrid::OnBlur(const MenuMessage&) {
  MenuWidget_RunBlurCommand(this);
  MenuWidget_SetState(this, kWidgetUnfocusing);
  if (rememberSelection) {
    savedColumn = selectedColumn;
    savedRow = selectedRow;
    // Leaves the selected cell in its current state, and the index is still there when the focus
    // returns.
    if (keepSelectionOnBlur) return true;
  }
  if (selectedCell >= 0 && uint32_t(selectedCell) < cellCount) MenuWidget_SetState(cells[selectedCell], kWidgetUnfocusing);
  selectedCell = selectedRow = -1;
  return true;
}

// Drops the pointers to a child but does not delete it.
void MenuGrid_RemoveChild(MenuGrid* g, const MenuElement* child) {
  if (!child) return;
  if (child == g->cellTemplate) g->cellTemplate = nullptr;
  if (child == g->horizontalBar) g->horizontalBar = nullptr;
  if (child == g->verticalBar) g->verticalBar = nullptr;
  if (child == g->draggedBar) g->draggedBar = nullptr;
  for (uint32_t i = 0; i < g->cellCount; ++i)
    if (g->cells[i] == child) {
      for (uint32_t k = i + 1; k < g->cellCount; ++k) g->cells[k - 1] = g->cells[k];
      --g->cellCount;
      if (g->selectedCell == int32_t(i)) g->selectedCell = g->selectedColumn = g->selectedRow = -1;
      else if (g->selectedCell > int32_t(i)) --g->selectedCell;
      break;
    }
}

void MenuGrid_CopyFrom(MenuGrid* g, const MenuGrid* o) { MenuElement_CopyFrom(g, o); }

void MenuGrid_CopyClass(MenuGrid* g, const MenuGrid* o) {
  MenuWidget_CopyBase(g, o);
  g->columns = o->columns, g->rows = o->rows, g->maxCells = o->maxCells;
  g->keepSelectionOnBlur = o->keepSelectionOnBlur;
  g->rememberSelection = o->rememberSelection;
  g->scrollable = o->scrollable;
  g->rowShiftX = o->rowShiftX, g->columnShiftY = o->columnShiftY;
  // The source's pointers lead into its own children, so only their ids are carried over and
  // looked up here. Children not yet attached to this grid cannot match.
  const uint32_t templateId = o->cellTemplate ? o->cellTemplate->elementId : 0;
  const uint32_t hId = o->horizontalBar ? o->horizontalBar->elementId : 0;
  const uint32_t vId = o->verticalBar ? o->verticalBar->elementId : 0;
  g->cellTemplate = nullptr;
  g->horizontalBar = g->verticalBar = nullptr;
  for (uint32_t i = 0; i < g->childCount; ++i) {
    MenuElement* c = g->children[i];
    if (!c || c->elementId == 0) continue;
    if (c->elementId == templateId && c->typeId == 2006) g->cellTemplate = static_cast<MenuGroup*>(c);
    if (c->typeId == 1003 && c->elementId == hId) g->horizontalBar = static_cast<MenuPath*>(c);
    if (c->typeId == 1003 && c->elementId == vId) g->verticalBar = static_cast<MenuPath*>(c);
  }
  if (g->cellTemplate) std::memcpy(g->templateBounds, o->templateBounds, sizeof g->templateBounds);
  EventCommandTable_CopyFrom(&g->selectionCommands, &o->selectionCommands);
}

bool MenuGrid_Load(ChunkReader* s, MenuGrid* g, uint32_t v) {
  MenuGroup* last = nullptr;
  for (uint32_t i = 0; i < g->childCount; ++i) {
    MenuElement* c = g->children[i];
    if (!c || c->typeId != 2006) continue;
    MenuGroup* group = static_cast<MenuGroup*>(c);
    // The last group flagged as template wins; if none is flagged, the last group does. For plain,
    // flagged, plain the middle one is kept.
    if (group->isTemplate || !last || !last->isTemplate) last = group;
  }
  if (last) {
    g->cellTemplate = last;
    last->isTemplate = true;
    // Saved at load because layout takes cell size and origin from here.
    std::memcpy(g->templateBounds, last->bounds, sizeof g->templateBounds);
  }
  MenuRecordReader r{s};
  g->columns = r.U32();
  g->rows = r.U32();
  g->keepSelectionOnBlur = r.U8() != 0;
  g->rememberSelection = r.U8() != 0;
  g->rowShiftX = r.F32();
  g->columnShiftY = r.F32();
  const uint32_t hId = r.U32(), vId = r.U32();
  // Version 0 records keep the defaults: no cell limit, and scrolling on.
  if (v >= 1) {
    g->maxCells = r.I32();
    g->scrollable = r.U8() != 0;
  }
  if (!r.ok) return r.Fail("GUIMenu: grid %x ends early", g->elementId);
  if (v >= 1 && !EventCommandTable_Read(s, &g->selectionCommands))
    return r.Fail("GUIMenu: grid %x: its selection commands cannot be read", g->elementId);
  // OnBlur looks at the keep flag only when the selection is remembered.
  if (!g->rememberSelection) g->keepSelectionOnBlur = false;
  for (uint32_t i = 0; i < g->childCount; ++i) {
    MenuElement* c = g->children[i];
    if (!c || c->typeId != 1003 || c->elementId == 0) continue;
    if (hId && c->elementId == hId) g->horizontalBar = static_cast<MenuPath*>(c);
    if (vId && c->elementId == vId) g->verticalBar = static_cast<MenuPath*>(c);
  }
  if (g->columns == 0) Console_PrintfNarrow("GUIMenu: grid %x has no columns; it builds no cells", g->elementId);
  g->bounds[2] = g->bounds[0] + float(g->columns) * g->templateBounds[2];
  g->bounds[3] = g->bounds[1] + float(g->rows) * g->templateBounds[3];
  return true;
}
