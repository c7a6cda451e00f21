// The list box: its record, its rows and their templates, the update that
// repopulates and lays them out, drawing and messages.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/console_registry.h"
#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_layout.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_list.h"

namespace {

// One slot shared by the callbacks below: whoever runs a command must preset it first and read it
// before the next command runs, or it sees the answer of another one.
int32_t g_answer = -1;  // the template or repopulate command's answer

// Takes a line made wholly of decimal digits: "12" gives 12, while "12a", "-1" and an empty line
// give 0. A null line leaves the slot as the caller preset it.
void NumberAnswer(const char16_t* line, void*) {
  if (!line) return;
  uint32_t v = 0;
  bool digits = line[0] != 0;
  for (const char16_t* c = line; *c; ++c) {
    if (*c < u'0' || *c > u'9') {
      digits = false;
      break;
    }
    // Once the value exceeds 100000000 further digits are ignored, so the multiplication cannot
    // wrap: the largest result is 100000000 * 10 + 9 = 1000000009. "123456789012" ends as
    // 123456789.
    v = v > 100000000u ? v : v * 10 + uint32_t(*c - u'0');
  }
  g_answer = digits ? int32_t(v > 0x7FFFFFFFu ? 0x7FFFFFFFu : v) : 0;
}

void RepopulateAnswer(const char16_t* line, void*) {
  // Just the first character counts. For other text the slot keeps the -1 that Update put there,
  // which leaves the decision with the list's flags.
  if (line && line[0] == u'1') g_answer = 1;
  else if (line && line[0] == u'0') g_answer = 0;
}

// Runs `command` with the row index; the answer, or -1 when it did not run.
int32_t AskNumber(const CommandString* command, uint32_t index) {
  // An empty command yields -1 rather than 0, because 0 is a real answer (the first template) and
  // callers fall back to another command on a negative one.
  if (!command->text[0]) return -1;
  char text[16];
  std::snprintf(text, sizeof text, "%u", index);
  // Preset so that a command that runs without printing a usable line counts as 0 instead of
  // repeating the previous row's answer.
  g_answer = 0;
  if (!CommandString_ExecuteHooked(command, text, &NumberAnswer)) return -1;
  return g_answer;
}

MenuListBoxEntry* NewTemplate(MenuListBox* list) {
  MenuListBoxEntry* t = new MenuListBoxEntry;
  // The template is linked by hand and never enters the list's child array, so it is not drawn
  // with the children; the list's template array owns it.
  t->owner = list;
  t->parent = list;
  return t;
}

void FreeRows(MenuListBox* list) {
  // Goes by rowCount, not builtCount, since rows that were never populated are allocated too. With
  // no rows it does nothing but clear the fields. It leaves builtCount to the caller.
  for (uint32_t i = 0; i < list->rowCount; ++i) delete list->entries[i];
  delete[] list->entries;
  delete[] list->entryTemplate;
  list->entries = nullptr;
  list->entryTemplate = nullptr;
  list->rowCount = 0;
}

void TraceSelection(MenuListBox* list) {
  // The traced value starts at -2, which differs even from the -1 of a list without a selection,
  // so the first update prints a line and later ones print on change.
  if (list->selection == list->tracedSelection) return;
  list->tracedSelection = list->selection;
  MenuWidget_Trace("selected", list, uint32_t(list->selection));
}

bool ReadCommand(MenuRecordReader& r, CommandString* c) {
  // The leading word is an absence mark: nonzero means that no strings follow. Reading them
  // regardless would shift every later field of the record.
  if (r.U32() != 0) return r.ok;
  r.Str(c->text, kMenuScriptTextBytes);
  r.Str(c->parameter, kMenuScriptTextBytes);
  return r.ok;
}

bool ReadVariable(MenuRecordReader& r, VarRef* ref) {
  if (r.U32() != 0) return r.ok;
  char name[kMenuScriptTextBytes];
  r.Str(name, sizeof name);
  // The name goes through a local buffer, so a record that ends inside it leaves the variable
  // reference untouched.
  if (r.ok) {
    VarRef_Assign(ref, name);
    VarRef_Resolve(ref);
  }
  return r.ok;
}

bool IsChildOf(const MenuListBoxEntry* templ, uint32_t id) {
  // Looks at direct children alone, because populate and visibility commands belong to a
  // template's parts and not to elements nested in them.
  for (uint32_t i = 0; i < templ->childCount; ++i)
    if (templ->children[i] && templ->children[i]->elementId == id) return true;
  return false;
}

bool AnyTemplateHolds(const MenuListBox* list, uint32_t id) {
  for (uint32_t t = 0; t < list->templateCount; ++t)
    if (IsChildOf(list->templates[t], id)) return true;
  return false;
}

// One command table of the record: per command an element id, an absent
// word and, when present, the command and its parameter.
bool ReadCommandMap(MenuRecordReader& r, MenuListBox* list, ChildCommandMap* map, uint32_t count) {
  // The templates must be loaded, with their ids assigned, before this runs: a command whose id no
  // template holds yet would be dropped. Dropped commands are still read in full to keep the
  // stream aligned.
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    const uint32_t id = r.U32();
    CommandString c;
    if (!ReadCommand(r, &c)) break;
    // A command for no template child is read and dropped.
    if (AnyTemplateHolds(list, id)) ChildCommandMap_Set(map, id, c);
  }
  return r.ok;
}

}  // namespace

MenuListBox::MenuListBox() {
  typeId = 2010;
  // A list has one blank template from the start, so index 0, the fallback used wherever a
  // template number is out of range, exists even if the record brings no templates.
  templates = new MenuListBoxEntry*[1];
  templates[0] = NewTemplate(this);
  templateCount = 1;
}

bool MenuListBox::RemoveChild(MenuElement* child) {
  // The base class decides first; if it did not remove the child, the cached pointers stay.
  // Otherwise they must go, since Draw would go on dereferencing them. The child is compared by
  // address and not read after its removal.
  const bool removed = MenuWidget::RemoveChild(child);
  if (removed) {
    if (child == prevArrow) prevArrow = nullptr;
    if (child == nextArrow) nextArrow = nullptr;
    if (child == scrollBar) scrollBar = nullptr;
  }
  return removed;
}

MenuElement* MenuListBox::GetChild(uint32_t index) const {
  // With 2 children, 3 populated rows and 1 template, indices 0-1 are children, 2-4 rows, 5 the
  // template, and 6 gives null. The boundaries move whenever builtCount changes, so an index must
  // not be kept across a population.
  if (index < childCount) return children[index];
  index -= childCount;
  if (index < builtCount) return entries ? entries[index] : nullptr;
  index -= builtCount;
  return index < templateCount && templates ? templates[index] : nullptr;
}

uint32_t MenuListBox::GetChildCount() const { return childCount + builtCount + templateCount; }

// The list's own children first, then the rows (each with its subtree).
MenuElement* MenuListBox::FindChildById(uint32_t id) {
  if (id == 0) return nullptr;
  // The first pass compares the direct children and rows themselves, the second descends, so a
  // shallow match wins over a nested one. Templates are left out because rows copy their drawn
  // parts with the same ids, and a hit there would be an element that is never shown.
  for (uint32_t pass = 0; pass < 2; ++pass)
    for (uint32_t i = 0, n = childCount + builtCount; i < n; ++i) {
      MenuElement* c = GetChild(i);
      if (!c) continue;
      if (pass == 0 && c->elementId == id) return c;
      if (pass == 1)
        if (MenuElement* hit = c->FindChildById(id)) return hit;
    }
  return nullptr;
}

MenuElement* MenuListBox::HitTest(float x, float y) {
  const bool focusable = MenuWidget_IsFocusable(this);
  // Rows scrolled past do not answer: at scroll position 2.0 rows from 2 on do, and at 2.5 rows
  // from 3 on. The list returns itself, so input over a row reaches the list rather than the row's
  // parts.
  if (focusable && entries)
    for (uint32_t i = 0; i < builtCount; ++i)
      if (entries[i] && float(i) > scrollPosition - 0.5f && entries[i]->ContainsPoint(x, y)) return this;
  // The templates are never shown: only the children and the rows answer.
  const uint32_t n = childCount + builtCount;
  if (focusable && ContainsPoint(x, y))
    for (uint32_t i = 0; i < n; ++i)
      if (MenuElement* c = GetChild(i); c && c->ContainsPoint(x, y)) return this;
  // Walks backwards because Draw paints children first and rows in rising order; the element
  // painted last, on top, must get the hit.
  for (uint32_t i = n; i-- > 0;)
    if (MenuElement* c = GetChild(i))
      if (MenuElement* hit = c->HitTest(x, y)) return hit;
  return nullptr;
}

MenuListBox::~MenuListBox() {
  FreeRows(this);
  for (uint32_t i = 0; i < templateCount; ++i) delete templates[i];
  delete[] templates;
}

void MenuListBox_Announce(MenuListBox* list, uint16_t kind) {
  // The type word 2010 is what OnValue tests to recognise another list. The selection travels as
  // unsigned, so -1 goes out as 0xFFFFFFFF; other kinds carry 0.
  GUIMenu_SendMessage(kMenuMessageToHook, list->elementId, kind, 2010,
                      kind == kMenuMessageValue ? uint32_t(list->selection) : 0);
}

uint32_t MenuListBox_ChooseTemplate(MenuListBox* list, uint32_t i, bool force) {
  int32_t answer = -1;
  // The selected row asks the selected-template command first and falls back to the plain one when
  // that did not run. With `force` the row is treated as unselected.
  if (int32_t(i) != list->selection || force) {
    answer = AskNumber(&list->templateCommand, i);
  } else {
    answer = AskNumber(&list->selectedTemplateCommand, i);
    if (answer < 0) answer = AskNumber(&list->templateCommand, i);
  }
  // A command that did not run, or that names a template the list lacks, selects template 0: with
  // 3 templates, an answer of 3 becomes 0.
  if (answer < 0 || uint32_t(answer) >= list->templateCount) return 0;
  return uint32_t(answer);
}

void MenuListBox_BuildEntries(MenuListBox* list, uint32_t count) {
  if (count > kMenuListMaxRows) {
    Console_PrintfNarrow("GUIMenu: list box %x asks for %u rows; it keeps %u", list->elementId, count,
                         kMenuListMaxRows);
    count = kMenuListMaxRows;
  }
  FreeRows(list);
  list->entries = count ? new MenuListBoxEntry*[count] : nullptr;
  list->entryTemplate = count ? new uint8_t[count] : nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t t = MenuListBox_ChooseTemplate(list, i, false);
    // Fits a byte because the loader refuses more than 256 templates, making 255 the highest
    // index.
    list->entryTemplate[i] = uint8_t(t);
    // The selected row may be wearing its special template, so the plain command is asked once
    // more and its choice kept apart, with the same fallback to 0.
    if (int32_t(i) == list->selection) {
      const int32_t normal = AskNumber(&list->templateCommand, i);
      list->selectedNormalTemplate = normal < 0 || uint32_t(normal) >= list->templateCount ? 0 : uint32_t(normal);
    }
    const MenuListBoxEntry* templ = list->templates[t];
    MenuListBoxEntry* row = new MenuListBoxEntry;
    row->owner = list;
    row->parent = list;
    // Rows take the frame of their template: geometry, colour, scaling and anchors. The parts are
    // not copied here; population creates them. The not-drawn flag is stripped, so a template
    // marked that way still yields drawn rows.
    std::memcpy(row->bounds, templ->bounds, sizeof row->bounds);
    std::memcpy(row->rect, templ->rect, sizeof row->rect);
    std::memcpy(row->colour, templ->colour, sizeof row->colour);
    row->scaleMode = templ->scaleMode;
    row->hAnchor = templ->hAnchor;
    row->vAnchor = templ->vAnchor;
    row->flags = templ->flags & ~kMenuElementNotDrawn;
    row->selectable = false;
    list->entries[i] = row;
  }
  list->rowCount = count;
  // New rows have no content yet. At 0 they stay out of GetChild, layout and drawing until Update
  // populates them and counts them in.
  list->builtCount = 0;
}

void MenuListBox_SetEntryCount(MenuListBox* list, uint32_t count) {
  if (count > kMenuListMaxRows) {
    Console_PrintfNarrow("GUIMenu: list box %x asks for %u rows; it keeps %u", list->elementId, count,
                         kMenuListMaxRows);
    count = kMenuListMaxRows;
  }
  // Compares with the old count, so it must come before the store. Cutting the request first
  // matters too: asking for 2000 twice gives 1024 both times and the second call rebuilds nothing.
  // Without rows yet, the building is left to Update.
  if (list->entries && count != list->entryCount) MenuListBox_BuildEntries(list, count);
  list->entryCount = count;
  list->relayout = true;
}

int32_t MenuListBox_FindEntryWithChild(MenuListBox* list, uint32_t id) {
  // Searches allocated rows, populated or not, and returns the lowest index. Drawn parts keep
  // their template's id in each row, so for those ids the first row holding such a part is the
  // answer.
  for (uint32_t i = 0; i < list->rowCount; ++i)
    if (list->entries[i] && MenuElement_FindChildById(list->entries[i], id)) return int32_t(i);
  return -1;
}

void MenuListBox::Update(float dt) {
  lastDt = dt;
  MenuWidget::Update(dt);
  // A hidden list stops here: it runs no template or populate commands and does not write its
  // output variable.
  if (flags & kMenuElementHidden) return;
  // Rebuild when there are no rows or a row's template choice changed.
  bool rebuild = entries == nullptr;
  // Asks the template command again for the populated rows on each update, stopping at the first
  // difference. Since the selected row can use another template, moving the selection alone may
  // trigger a rebuild.
  for (uint32_t i = 0; !rebuild && i < builtCount && i < rowCount; ++i)
    rebuild = MenuListBox_ChooseTemplate(this, i, false) != entryTemplate[i];
  bool repopulate = (listFlags & kListRepopulateAlways) != 0;
  if (rebuild) {
    selectionBlend = 0;
    MenuListBox_BuildEntries(this, entryCount);
    repopulate = true;
  }
  if (MenuElement_IsPageInTransition(this)) return;
  if (repopulateCommand.text[0]) {
    // -1 marks "no answer". A 0 or 1 from the command replaces the decision reached so far;
    // otherwise the flag and the rebuild decide.
    g_answer = -1;
    CommandString_ExecuteHooked(&repopulateCommand, repopulateCommand.parameter, &RepopulateAnswer);
    if (g_answer >= 0) repopulate = g_answer == 1;
  }
  // Tested after the repopulate command, so that command's 0 cannot suppress the first population.
  // OnReset clears the mark to force another one.
  if (!populatedOnce) {
    repopulate = true;
    populatedOnce = true;
  }
  const uint32_t oldCount = builtCount;
  bool populated = false;
  if (repopulate) {
    populated = true;
    builtCount = 0;
    contentChanged = false;
    const uint32_t n = entryCount < rowCount ? entryCount : rowCount;
    for (uint32_t i = 0; i < n; ++i) {
      MenuListBoxEntry* templ = templates[entryTemplate[i] < templateCount ? entryTemplate[i] : 0];
      // The first row for which no command ran ends the list. With entryCount 12 and commands that
      // stop answering at row 5, rows 0 to 4 are kept and builtCount is 5, so entryCount is an
      // upper limit.
      if (!MenuListBoxEntry_Populate(entries[i], i, templ)) break;
      contentChanged |= entries[i]->contentChanged;
      entries[i]->Update(dt);
      ++builtCount;
    }
    if (builtCount != oldCount || contentChanged) MenuWidget_Trace("populated", this, builtCount);
  }
  // The row being blended away from no longer exists, so the blend is declared finished.
  if (previousSelection >= int32_t(builtCount)) {
    previousSelection = -1;
    selectionBlend = 1;
  }
  // When 8 rows shrink to 5, selection 7 becomes 4. An empty list keeps its selection, so a spell
  // without rows does not lose it, and a negative selection is left alone.
  if (selection >= 0 && builtCount && selection >= int32_t(builtCount)) {
    previousSelection = selection;
    selection = int32_t(builtCount) - 1;
    MenuListBox_ScrollToSelection(this);
  } else if (!rebuild && builtCount != oldCount) {
    MenuListBox_ScrollToSelection(this);
  }
  if (state != kWidgetDisabled) MenuListBox_UpdateScroll(this, dt);
  if (builtCount == 1) {
    previousSelection = selection;
    // With one populated row the selection follows the scroll target, rounded to the nearest
    // index: 1.6 gives 2. The limit is entryCount, not the single populated row.
    int32_t s = int32_t(std::floor(scrollTarget + 0.5f));
    if (s > int32_t(entryCount) - 1) s = int32_t(entryCount) - 1;
    selection = s;
  }
  // Written after the corrections above, so the variable never receives the uncorrected index of
  // this update.
  if (outputVariable.name[0] && liveWrite) Console_SetIntVariable(outputVariable.name, selection);
  if (MenuListBox_OnlyOneVisible(this)) {
    // With one row in view there is nothing to glide past, so the position jumps to its target and
    // the pending step is dropped.
    scrollPosition = scrollTarget;
    scrollStep = 0;
  }
  for (uint32_t i = 0; i < builtCount; ++i) entries[i]->Update(dt);
  // The blend grows by three per unit of `dt`, so it runs from 0 to 1 in a third of one.
  selectionBlend += dt * 3;
  if (selectionBlend > 1) selectionBlend = 1;
  MenuListBox_UpdatePixelOffset(this);
  MenuListBox_UpdateIndicators(this);
  if (prevArrowTime > 0) prevArrowTime -= dt;
  if (nextArrowTime > 0) nextArrowTime -= dt;
  // `relayout` is a single request and is cleared here, while contentChanged lasts until the next
  // population resets it, so layout repeats on the updates between.
  if (contentChanged || relayout || populated) {
    MenuListBox_Layout(this);
    relayout = false;
  }
  TraceSelection(this);
}

void MenuListBox_Layout(MenuListBox* list) {
  for (uint32_t i = 0; i < list->builtCount; ++i) {
    MenuListBoxEntry* row = list->entries[i];
    const MenuListBoxEntry* t = list->templates[list->entryTemplate[i] < list->templateCount ? list->entryTemplate[i] : 0];
    const float offset = MenuListBox_EntryOffset(list, i);
    // Position and size are derived from the template, not from the row's last bounds, so repeated
    // layouts do not drift. A template at 0,0,200,30 with direction (0,1) and offset 60 gives
    // 0,60,200,90. These are design units; the Layout method turns them into screen rectangles.
    const float w = t->bounds[2] - t->bounds[0], h = t->bounds[3] - t->bounds[1];
    row->bounds[0] = t->bounds[0] + list->direction[0] * offset;
    row->bounds[1] = t->bounds[1] + list->direction[1] * offset;
    row->bounds[2] = row->bounds[0] + w;
    row->bounds[3] = row->bounds[1] + h;
  }
  MenuElement_LayoutScreenRect(list, list->rect);
}

void MenuListBox::Layout(const float r[4]) {
  MenuElement_Layout(this, r);
  // The rows are placed as children would be: their design rectangles
  // inside the list's, scaled as the list is.
  const float dw = bounds[2] - bounds[0], dh = bounds[3] - bounds[1];
  // A list of zero width or height would divide by zero, so that axis uses scale 1. For a design
  // height of 100 shown as 200 with its top at 50, a row at 30 to 60 lands at 110 to 170.
  const float sx = dw != 0 ? (r[2] - r[0]) / dw : 1.0f, sy = dh != 0 ? (r[3] - r[1]) / dh : 1.0f;
  for (uint32_t i = 0; i < builtCount; ++i) {
    MenuListBoxEntry* row = entries[i];
    const float rr[4] = {r[0] + row->bounds[0] * sx, r[1] + row->bounds[1] * sy, r[0] + row->bounds[2] * sx,
                         r[1] + row->bounds[3] * sy};
    row->Layout(rr);
  }
}

void MenuListBox::Draw(uint32_t stateMask, uint32_t, const RadialSector* mask) {
  if (flags & kMenuElementNotDrawn) return;
  MenuElement* const arrows[2] = {prevArrow, nextArrow};
  for (MenuElement* arrow : arrows) {
    if (!arrow || !MenuVisual_IsDrawnType(arrow->typeId)) continue;
    MenuVisual* v = static_cast<MenuVisual*>(arrow);
    const float t = arrow == prevArrow ? prevArrowTime : nextArrowTime;
    // Bit 4 is on while the arrow's timer, counted down in Update, is above zero. The other bits
    // of the mask are preserved, as they may be set elsewhere.
    v->extraStateMask = t > 0 ? (v->extraStateMask | 4u) : (v->extraStateMask & ~4u);
  }
  if (scrollBar && MenuVisual_IsDrawnType(scrollBar->typeId)) {
    MenuVisual* v = static_cast<MenuVisual*>(scrollBar);
    v->extraStateMask = (v->extraStateMask & ~5u) | (draggingScrollBar ? 4u : 0u);
  }
  for (uint32_t i = 0; i < childCount; ++i) {
    MenuElement* c = children[i];
    if (MenuWidget_DrawsChild(this, c)) c->Draw(MenuWidget_ChildDrawMask(this, stateMask), 0, mask);
  }
  const bool oneRow = MenuListBox_OnlyOneVisible(this);
  const float w = bounds[2] - bounds[0], h = bounds[3] - bounds[1];
  for (uint32_t i = 0; i < builtCount; ++i) {
    MenuListBoxEntry* row = entries[i];
    // Row bounds are relative to the list's corner, so overlap is tested against 0 and the list's
    // size with half a unit of tolerance: in a list 100 high, a row starting at 100.4 still counts
    // and one at 100.6 does not. Partly visible rows count.
    const bool inside = row->bounds[2] > -0.5f && row->bounds[0] < w + 0.5f && row->bounds[3] > -0.5f &&
                        row->bounds[1] < h + 0.5f;
    const bool selected = int32_t(i) == selection;
    if (inside && (!oneRow || selected)) {
      // At most one row is focused: the selected one, while the list itself has focus. The change
      // is reported just when the state differs, so it is not restarted on each draw.
      const uint32_t want = selected && state == kWidgetFocused ? kWidgetFocused : kWidgetNormal;
      if (row->state != want) {
        MenuWidget_ChangeState(row, row->state, want);
        row->state = want;
      }
      MenuElement_Transition(row, (row->flags & kMenuElementHidden) != 0, true);
      row->Draw(stateMask | (selected && state == kWidgetFocused ? 0x20u : 0u), 0, mask);
    } else {
      // A row out of view, or unselected in a one-row list, is sent to its hidden state but still
      // gets its Draw call.
      MenuElement_Transition(row, true, true);
      row->Draw(stateMask, 0, mask);
    }
  }
}

void MenuListBox::FireEvent(uint32_t eventId, bool propagate) {
  MenuElement::FireEvent(eventId, propagate);
  // Rows receive just events 15 to 23, and the range is tested before rows are built, so other
  // events cost nothing here. Rows are built if needed because an event may arrive before the
  // first update; rows not yet populated get it as well.
  if (eventId < 15 || eventId > 23) return;
  if (!entries) MenuListBox_BuildEntries(this, entryCount);
  for (uint32_t i = 0; i < rowCount; ++i) entries[i]->FireEvent(eventId, true);
}

bool MenuListBox::OnReset(const MenuMessage& m) {
  MenuWidget::OnReset(m);
  populatedOnce = false;
  // The console variable takes precedence over the select-first flag.
  if (selectionVariable.name[0]) {
    previousSelection = selection;
    int32_t s = VarRef_GetInt(&selectionVariable);
    // Clamped only when rows are populated. Before that the value is kept as read, and Update
    // brings it into range once the row count is known; clamping against 0 rows would turn it into
    // -1.
    if (builtCount && s > int32_t(builtCount) - 1) s = int32_t(builtCount) - 1;
    selection = s;
    MenuListBox_ScrollToSelection(this);
  } else if (listFlags & kListSelectFirst) {
    previousSelection = selection;
    selection = 0;
    MenuListBox_ScrollToSelection(this);
  }
  for (uint32_t i = 0; i < rowCount; ++i) {
    if (entries[i]->state != kWidgetNormal) MenuWidget_ChangeState(entries[i], entries[i]->state, kWidgetNormal);
    entries[i]->state = kWidgetNormal;
  }
  // Comes last on purpose: it overrides the index taken from the variable or from the select-first
  // flag.
  if (listFlags & kListNoSelection) selection = -1;
  MenuListBox_Announce(this, kMenuMessageQuery);
  return true;
}

bool MenuListBox::OnClosing(const MenuMessage& m) {
  MenuWidget::OnClosing(m);
  if (flags & 0x40) MenuListBox_Announce(this, kMenuMessageValue);
  return true;
}

bool MenuListBox::OnValue(const MenuMessage& m) {
  // The list's own messages are skipped, as are those of other widget types.
  if (m.sender == elementId || m.senderType != 2010) return true;
  if (m.param == 1) {
    // The rows stay allocated but leave the drawn and searchable set until a population counts
    // them again.
    builtCount = 0;
  } else if (m.param == 2) {
    MenuListBox_Announce(this, kMenuMessageValue);
  } else if (m.param == 3 && m.value < builtCount) {
    // The index was checked against the populated rows, which also rejects the 0xFFFFFFFF of a
    // sender without a selection. A centred list takes the selection without scrolling to it here.
    previousSelection = selection;
    selection = int32_t(m.value);
    if (!(listFlags & kListCentred)) MenuListBox_ScrollToSelection(this);
  }
  return true;
}

bool MenuListBox::OnQuery(const MenuMessage& m) {
  // Skipping its own id keeps the list from answering the query it announces in OnReset.
  if (m.sender != elementId) MenuListBox_Announce(this, kMenuMessageValue);
  return true;
}

bool MenuListBox::OnInput(const MenuMessage& m) {
  if ((flags & 0x80) && m.value == kMenuInputAccept) {
    MenuListBox_Announce(this, kMenuMessageValue);
    MenuWidget_PlaySound(this, 0, 0);
  } else {
    MenuWidget_PlaySound(this, 1, 1);
  }
  // Runs for every input value, whichever branch was taken above; the value picks the event's
  // commands and the selection is passed to them, -1 included.
  EventCommandTable_ExecuteWithValue(&acceptCommands, m.value, selection);
  return true;
}

bool MenuListBox::OnFocus(const MenuMessage&) {
  MenuWidget_SetState(this, kWidgetFocusing);
  return true;
}

bool MenuListBox::OnBlur(const MenuMessage&) {
  MenuWidget_SetState(this, kWidgetUnfocusing);
  return true;
}

uint32_t MenuListBox::HandleInput(const MenuInput& input) {
  // The list's own handling comes first; a result of 0 means it did not use the input, and then
  // the widget base gets it.
  const uint32_t result = MenuListBox_HandleInput(this, input);
  return result ? result : MenuWidget::HandleInput(input);
}

// ---- the record -------------------------------------------------------------------

namespace {

bool LoadTemplate(ChunkReader* s, MenuListBox* list, MenuListBoxEntry* t, uint32_t version, uint32_t depth) {
  MenuRecordReader r{s};
  // Loaded with a null parent so that the template is not attached as an ordinary child of the
  // list; owner and parent are set by hand afterwards, before its children are read.
  if (!MenuElement_LoadRecord(s, t, nullptr)) return false;
  t->owner = list;
  t->parent = list;
  if (!MenuWidget_LoadBase(s, t) || !MenuElement_LoadChildren(s, t, depth + 1)) return false;
  // The children were read with the entry as their parent.
  if (version == 0) {
    // Version 0 bounds are moved to the origin with their size kept: 40,10,240,40 becomes
    // 0,0,200,30. Layout adds row offsets to the template's position, so the old origin would
    // shift each row.
    const float w = t->bounds[2] - t->bounds[0], h = t->bounds[3] - t->bounds[1];
    const float b[4] = {0, 0, w, h};
    std::memcpy(t->bounds, b, sizeof b);
  }
  // Versions 0 and 1 get clipping to the parent switched on for their drawn parts; later versions
  // keep what the children's records say.
  if (version <= 1) {
    for (uint32_t i = 0; i < t->childCount; ++i) {
      MenuElement* c = t->children[i];
      if (c && MenuVisual_IsDrawnType(c->typeId)) static_cast<MenuVisual*>(c)->clipToParent = true;
    }
  }
  // A template's parts are told apart by their ids: one without takes a
  // unique one.
  for (uint32_t i = 0; i < t->childCount; ++i)
    if (t->children[i]) MenuElement_AssignUniqueId(t->children[i]);
  return r.ok;
}

}  // namespace

bool MenuListBox_Load(ChunkReader* s, MenuListBox* list, uint32_t v, uint32_t depth) {
  MenuRecordReader r{s};
  float legacy[2] = {};
  if (v < 6) {
    // Before version 6 the size is stored here as two numbers. They are held back until the record
    // has been read in full, then added to the left and top edges.
    legacy[0] = r.F32();
    legacy[1] = r.F32();
  }
  uint32_t count = r.U32();
  const float spacing = r.F32();
  // The word is present in each version and must be read, but it takes effect from version 19 on.
  if (v >= 19) list->spacing = spacing;
  if (!r.ok) return r.Fail("GUIMenu: list box %x ends early", list->elementId);
  if (!EventCommandTable_Read(s, &list->acceptCommands) || s->state == kChunkFailed)
    return r.Fail("GUIMenu: list box %x: its accept commands cannot be read", list->elementId);
  uint32_t templateCount = v >= 19 ? r.U32() : 1;
  if (!r.ok) return r.Fail("GUIMenu: list box %x ends early", list->elementId);
  // Each template takes at least its version and type words.
  if (templateCount > r.Left() / 8) return r.Fail("GUIMenu: list box %x: %u templates do not fit the chunk", list->elementId, templateCount);
  if (templateCount > kMenuListMaxTemplates)
    return r.Fail("GUIMenu: list box %x has %u templates (at most %u)", list->elementId, templateCount,
                  kMenuListMaxTemplates);
  if (templateCount) {
    // The record's templates replace the constructor's default; a count of 0 keeps it, so the list
    // is never without one.
    for (uint32_t i = 0; i < list->templateCount; ++i) delete list->templates[i];
    delete[] list->templates;
    list->templates = new MenuListBoxEntry*[templateCount]();
    list->templateCount = 0;
    for (uint32_t i = 0; i < templateCount; ++i) {
      const uint32_t tv = r.U32();
      const uint32_t type = r.U32();
      if (!r.ok) return r.Fail("GUIMenu: list box %x ends early", list->elementId);
      if (type != 2011 || tv > kMenuListEntryRecordLatest)
        return r.Fail("GUIMenu: list box %x: template of type %u version %u cannot be read", list->elementId, type, tv);
      MenuListBoxEntry* t = NewTemplate(list);
      // Stored and counted before its contents are read, so if loading fails the list's destructor
      // frees exactly the templates made so far.
      list->templates[list->templateCount++] = t;
      if (!LoadTemplate(s, list, t, tv, depth)) return r.Fail("GUIMenu: list box %x: a template cannot be read", list->elementId);
    }
  }
  const uint32_t commandCount = r.U32();
  // Each command takes at least its id and absent words.
  if (r.ok && commandCount > r.Left() / 8)
    return r.Fail("GUIMenu: list box %x: %u commands do not fit the chunk", list->elementId, commandCount);
  // Both maps have the same number of records, populate first and visibility second, and both need
  // the templates loaded above.
  if (!ReadCommandMap(r, list, &list->populateCommands, commandCount)) return r.Fail("GUIMenu: list box %x ends early", list->elementId);
  if (commandCount && !ReadCommandMap(r, list, &list->visibilityCommands, commandCount))
    return r.Fail("GUIMenu: list box %x ends early", list->elementId);
  list->repeatDelay = r.F32();
  list->repeatInterval = r.F32();
  // Versions 3 to 11 store wrapping as a lone byte; from version 12 a whole flag word replaces the
  // flags.
  if (v >= 3 && v <= 11) {
    if (r.U8()) list->listFlags |= kListWrap;
    else list->listFlags &= ~kListWrap;
  }
  if (v >= 12) list->listFlags = r.U32();
  // These two versions carry an extra word, read to keep the following fields aligned and then
  // discarded.
  if (v == 17 || v == 18) r.U32();
  uint32_t ids[3] = {};
  if (v >= 5)
    for (uint32_t& id : ids) id = r.U32();
  if (v >= 7) {
    list->direction[0] = r.F32();
    list->direction[1] = r.F32();
  }
  if (v >= 13) {
    list->entryMargin[0] = r.F32();
    list->entryMargin[1] = r.F32();
    list->contentMargin[0] = r.F32();
    list->contentMargin[1] = r.F32();
  }
  if (v >= 8) {
    for (float& c : list->highlightColour) c = r.F32();
    list->highlightTime = r.F32();
  }
  // The results of these reads are not tested one by one; the check of the reader after the last
  // field covers them.
  if (v >= 9) ReadVariable(r, &list->selectionVariable);
  if (v >= 10) ReadVariable(r, &list->outputVariable);
  if (v >= 18) ReadVariable(r, &list->scrollOffsetVariable);
  if (v >= 14) list->revealFirstRow = r.U8() != 0;
  if (v >= 15) ReadCommand(r, &list->repopulateCommand);
  if (v >= 19) {
    ReadCommand(r, &list->templateCommand);
    ReadCommand(r, &list->selectedTemplateCommand);
  }
  if (!r.ok) return r.Fail("GUIMenu: list box %x ends early", list->elementId);
  // Older records have no repopulate command, so they refill on each update. This must follow the
  // reading of the flag word, which would overwrite the bit.
  if (v < 16) list->listFlags |= kListRepopulateAlways;
  // The ids resolve against direct children, which were loaded before this record. Id 0 means
  // none, and a scroll bar must also be of type 1003; an unmatched id leaves its pointer null.
  for (uint32_t i = 0; i < list->childCount; ++i) {
    MenuElement* c = list->children[i];
    if (!c) continue;
    if (ids[0] && c->elementId == ids[0]) list->prevArrow = c;
    if (ids[1] && c->elementId == ids[1]) list->nextArrow = c;
    if (ids[2] && c->elementId == ids[2] && c->typeId == 1003) list->scrollBar = c;
  }
  if (v < 6) {
    list->bounds[2] = list->bounds[0] + legacy[0];
    list->bounds[3] = list->bounds[1] + legacy[1];
  }
  // No rows exist yet, so this stores the count, cut to the maximum, and requests a layout. The
  // first visible update builds the rows.
  MenuListBox_SetEntryCount(list, count);
  return true;
}

// Returns 1 when loaded, 0 when the data failed, and -1 for a type or drop-down version not
// handled here; in that case nothing has been read from the stream.
int32_t MenuListBox_LoadChild(ChunkReader* s, uint32_t typeId, uint32_t version, MenuElement* parent, uint32_t depth) {
  if (typeId == 2013) {
    if (version > kMenuDropDownRecordLatest) return -1;
    MenuDropDown* d = new MenuDropDown;
    if (!MenuElement_LoadRecord(s, d, parent)) {
      // Without a parent the widget was never attached and must be deleted here. Once attached it
      // belongs to its parent, so the later failures return without deleting it.
      if (d->parent == nullptr) delete d;
      return 0;
    }
    GUIMenu_RegisterWidget(d, MenuElement_GetRootPage(d));
    if (!MenuWidget_LoadBase(s, d) || !MenuElement_LoadChildren(s, d, depth + 1)) return 0;
    return MenuDropDown_Load(s, d, version) ? 1 : 0;
  }
  if (typeId != 2010 && typeId != 2012) return -1;
  MenuListBox* list = new MenuListBox;
  // Type 2012 is an ordinary list with the centred flag. It is known as 2010 from here on, the
  // type that the messages between lists carry and test.
  if (typeId == 2012) list->listFlags |= kListCentred;
  if (!MenuElement_LoadRecord(s, list, parent)) {
    if (list->parent == nullptr) delete list;
    return 0;
  }
  list->typeId = 2010;
  GUIMenu_RegisterWidget(list, MenuElement_GetRootPage(list));
  if (!MenuWidget_LoadBase(s, list) || !MenuElement_LoadChildren(s, list, depth + 1)) return 0;
  return MenuListBox_Load(s, list, version, depth) ? 1 : 0;
}
