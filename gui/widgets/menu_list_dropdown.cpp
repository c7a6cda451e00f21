// The drop-down: a closed face that opens its list box and takes the
// list's accepted choice into the list's variable.
#include <cstdio>
#include <cstring>

#include "app/console_registry.h"
#include "gui/elements/menu_layout.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_text.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_list.h"

namespace {

// Set only while Update runs one text child's command, so an answer that arrives at any other time
// is dropped.
MenuText* g_faceText = nullptr;  // the face text a command answers into

void FaceTextAnswer(const char16_t* line, void*) {
  if (g_faceText) MenuText_SetText(g_faceText, line ? line : u"");
}

// Keeps the row being left in previousSelection, which the row extents read while the selection
// change blends. A centred list is not scrolled here.
void SelectInList(MenuListBox* list, int32_t index) {
  list->previousSelection = list->selection;
  list->selection = index;
  if (!(list->listFlags & kListCentred)) MenuListBox_ScrollToSelection(list);
}

bool Fading(const MenuElement* e) { return (e->flags & kMenuElementNotDrawn) || e->fadeTime > 0; }

void Deliver(MenuListBox* list, uint16_t kind, uint32_t sender) {
  MenuMessage m;
  m.kind = kind;
  m.senderType = 2013;
  m.target = list->elementId;
  m.sender = sender;
  list->DeliverMessage(m);
}

}  // namespace

// The first child of type 2010 is the list, and the type id is what makes the cast valid. The
// result is null when there is none, so callers test it.
MenuListBox* MenuDropDown_List(MenuDropDown* d) {
  for (uint32_t i = 0; i < d->childCount; ++i)
    if (d->children[i] && d->children[i]->typeId == 2010) return static_cast<MenuListBox*>(d->children[i]);
  return nullptr;
}

namespace {

// Moves the command of `from` to `to`, or drops it (to 0).
void DropDownApplyChange(MenuDropDown* d, uint32_t from, uint32_t to) {
  const CommandString* c = ChildCommandMap_Find(&d->childCommands, from);
  if (!c) return;
  // Copied by value because c points into the map's own slots, which the next Set overwrites. The
  // old id keeps its slot with an empty command, and Update skips empty ones.
  const CommandString moved = *c;
  ChildCommandMap_Set(&d->childCommands, from, CommandString{});
  if (to) ChildCommandMap_Set(&d->childCommands, to, moved);
}

// While Update walks the commands it holds a pointer into the map, and a command may rename or
// remove a child. Such changes are queued so the slots neither move nor change under the walk.
void DropDownChange(MenuDropDown* d, uint32_t from, uint32_t to) {
  if (!d->walkingCommands) {
    DropDownApplyChange(d, from, to);
    return;
  }
  if (d->pendingCount == d->pendingCapacity) {
    // Capacity goes 0, 4, 8, 16. The queue is emptied after each walk but its array is kept for
    // the next one.
    const uint32_t grown = d->pendingCapacity ? d->pendingCapacity * 2 : 4;
    MenuDropDown::PendingChange* more = new MenuDropDown::PendingChange[grown];
    for (uint32_t i = 0; i < d->pendingCount; ++i) more[i] = d->pendingChanges[i];
    delete[] d->pendingChanges;
    d->pendingChanges = more;
    d->pendingCapacity = grown;
  }
  d->pendingChanges[d->pendingCount++] = {from, to};
}

}  // namespace

void MenuDropDown::OnChildIdChanged(uint32_t oldId, uint32_t newId) {
  if (oldId != newId) DropDownChange(this, oldId, newId);
}

// The child's id is read after the base has detached it, so the base must leave the child alive.
// Passing 0 as the new id drops its command.
bool MenuDropDown::RemoveChild(MenuElement* child) {
  if (!MenuWidget::RemoveChild(child)) return false;
  DropDownChange(this, child->elementId, 0);
  return true;
}

// Does nothing without a list, so isOpen can become true only when a list exists. Repeating the
// current state only rewrites list->shown; the rectangles, events and messages belong to a real
// change.
void MenuDropDown_SetOpen(MenuDropDown* d, bool open) {
  MenuListBox* list = MenuDropDown_List(d);
  if (!list) return;
  list->shown = open;
  if (open && !d->isOpen) {
    list->liveWrite = d->liveUpdate;
    // The closed rectangle is saved before it is widened, because closing restores it from here.
    std::memcpy(d->savedRect, d->rect, sizeof d->savedRect);
    // The union of face and list, so the open drop-down covers both. A face of 0,0,100,20 with a
    // list of 0,20,100,120 gives 0,0,100,120.
    float u[4] = {d->rect[0], d->rect[1], d->rect[2], d->rect[3]};
    if (list->rect[0] < u[0]) u[0] = list->rect[0];
    if (list->rect[1] < u[1]) u[1] = list->rect[1];
    if (list->rect[2] > u[2]) u[2] = list->rect[2];
    if (list->rect[3] > u[3]) u[3] = list->rect[3];
    MenuElement_LayoutScreenRect(d, u);
    SelectInList(list, int32_t(d->selectedIndex));
    // A list still fading out is caught here too: its timer is cleared and it is shown again at
    // once.
    if (Fading(list)) {
      list->fadeTime = 0;
      list->FireEvent(22, true);
      list->flags &= ~kMenuElementNotDrawn;
    }
    Deliver(list, kMenuMessageFocus, d->elementId);
    d->isOpen = true;
  } else if (!open && d->isOpen) {
    MenuElement_LayoutScreenRect(d, d->savedRect);
    if (!Fading(list)) {
      const float duration = list->GetEventDuration(21);
      list->fadeTime = duration;
      list->FireEvent(21, true);
      // With no closing event to wait for, the list is hidden right away. Otherwise fadeTime holds
      // the event's duration and the list stays drawn for now.
      if (duration <= 0) list->flags |= kMenuElementNotDrawn;
    }
    Deliver(list, kMenuMessageBlur, d->elementId);
    // Live writing is limited only while the list is open, so closing turns it back on whatever
    // liveUpdate says.
    list->liveWrite = true;
    d->isOpen = false;
  }
}

void MenuDropDown_Select(MenuDropDown* d, uint32_t bits) {
  if (bits & kMenuInputPointerPressed) bits |= kMenuInputAccept;
  MenuListBox* list = MenuDropDown_List(d);
  if ((bits & kMenuInputAccept) && !d->isOpen) {
    MenuDropDown_SetOpen(d, true);
    GUIMenu_PlaySound(1);
  } else if ((bits & kMenuInputBack) && d->isOpen) {
    // selectedIndex still holds the choice from before opening, since Update does not follow the
    // variable while open. Writing it back undoes whatever the open list wrote live.
    if (list && list->outputVariable.name[0]) Console_SetIntVariable(list->outputVariable.name, int32_t(d->selectedIndex));
    if (list) {
      list->selection = int32_t(d->selectedIndex);
      if (!(list->listFlags & kListCentred)) MenuListBox_ScrollToSelection(list);
    }
    MenuDropDown_SetOpen(d, false);
    GUIMenu_PlaySound(2);
  }
}

uint32_t MenuDropDown::HandleInput(const MenuInput& input) {
  if (flags & kMenuElementHidden) return 0;
  MenuListBox* list = MenuDropDown_List(this);
  if (isOpen && list) {
    // Makes a pointer hit on a row select and accept it in one call, see MenuListBox_HandleInput.
    list->drivenByDropDown = true;
    const uint32_t result = list->HandleInput(input);
    if (result & (kMenuInputAccept | kMenuInputPointerPressed)) {
      // A press that grabbed the scroll bar also reports PointerPressed, but it must not close the
      // list.
      if (!list->draggingScrollBar) {
        MenuDropDown_SetOpen(this, false);
        // A list with nothing selected (-1) counts as row 0. The variable is written as well, so
        // the next Update finds both equal and does not select again.
        selectedIndex = list->selection >= 0 ? uint32_t(list->selection) : 0;
        if (list->outputVariable.name[0]) Console_SetIntVariable(list->outputVariable.name, int32_t(selectedIndex));
        SelectInList(list, int32_t(selectedIndex));
      }
    }
    if (result) return result;
  }
  uint32_t result = MenuWidget_Navigate(this, input.flags);
  const bool moved = result != 0;
  // Keeps the low 15 bits only, so the list's direction bits from 0x8000 upward do not reach
  // Select.
  if (!moved) result = input.flags & 0x7FFF;
  if (input.pointerEvent && ContainsPoint(input.pointerX, input.pointerY) &&
      (input.flags & kMenuInputPointerPressed)) {
    result |= kMenuInputPointerPressed;
  } else if (moved || result == 0) {
    // Navigation that moved the focus, or no input at all, ends here. A press inside the face or
    // an unused key goes on to Select.
    return result;
  }
  if (MenuWidget_IsFocusable(this)) MenuDropDown_Select(this, result);
  return result;
}

void MenuDropDown::Update(float dt) {
  MenuListBox* list = MenuDropDown_List(this);
  if (!initialised) {
    if (list) selectedIndex = list->selection >= 0 ? uint32_t(list->selection) : 0;
    initialised = true;
  }
  // The variable is followed only while closed. While open it may carry live choices, and
  // selectedIndex must stay the value that Back returns to.
  if (!isOpen && list && list->outputVariable.name[0]) {
    const int32_t value = VarRef_GetInt(&list->outputVariable);
    if (uint32_t(value) != selectedIndex) {
      selectedIndex = uint32_t(value);
      SelectInList(list, value);
    }
  }
  if (!MenuElement_GetRootPage(this)) return;
  MenuElement_Update(this, dt);
  if (flags & kMenuElementHidden) return;
  char text[16];
  std::snprintf(text, sizeof text, "%u", selectedIndex);
  walkingCommands = true;
  for (uint32_t i = 0; i < childCount; ++i) {
    MenuElement* c = children[i];
    if (!c) continue;
    const CommandString* command = ChildCommandMap_Find(&childCommands, c->elementId);
    if (!command || !command->text[0]) continue;
    if (c->typeId == 1001) {
      CommandString_Execute(command, text);
    } else if (c->typeId == 1002) {
      g_faceText = static_cast<MenuText*>(c);
      CommandString_ExecuteHooked(command, text, &FaceTextAnswer);
      g_faceText = nullptr;
    }
  }
  walkingCommands = false;
  // Applied in the order queued, after the flag is cleared. Renames 5 to 6 and then 6 to 7
  // therefore carry the command from 5 to 7.
  for (uint32_t i = 0; i < pendingCount; ++i) DropDownApplyChange(this, pendingChanges[i].from, pendingChanges[i].to);
  pendingCount = 0;
  // The passing states last until the next Update, which settles them. Losing focus closes the
  // list here, not in OnBlur.
  if (state == kWidgetPressed || state == kWidgetFocusing) {
    MenuWidget_SetState(this, kWidgetFocused);
  } else if (state == kWidgetUnfocusing) {
    MenuWidget_SetState(this, kWidgetNormal);
    MenuDropDown_SetOpen(this, false);
  }
}

void MenuDropDown::Draw(uint32_t stateMask, uint32_t, const RadialSector* mask) {
  if (flags & kMenuElementNotDrawn) return;
  for (uint32_t i = 0; i < childCount; ++i) {
    MenuElement* c = children[i];
    if (!c || (c->flags & kMenuElementNotDrawn)) continue;
    // Plain parts are drawn with the drop-down's own state added, while child widgets get only the
    // mask handed in.
    c->Draw(MenuElement_IsWidget(c) ? stateMask : stateMask | state, 0, mask);
  }
}

bool MenuDropDown::OnReset(const MenuMessage& m) {
  MenuWidget::OnReset(m);
  isOpen = false;
  if (MenuListBox* list = MenuDropDown_List(this); list && !(list->flags & kMenuElementNotDrawn)) {
    list->shown = false;
    list->flags |= kMenuElementNotDrawn;
  }
  // Makes the next Update take selectedIndex from the list's selection again.
  initialised = false;
  return true;
}

bool MenuDropDown::OnFocus(const MenuMessage&) {
  MenuWidget_RunFocusCommand(this);
  MenuWidget_SetState(this, kWidgetFocusing);
  return true;
}

bool MenuDropDown::OnBlur(const MenuMessage&) {
  MenuWidget_RunBlurCommand(this);
  MenuWidget_SetState(this, kWidgetUnfocusing);
  return true;
}

bool MenuDropDown_Load(ChunkReader* s, MenuDropDown* d, uint32_t v) {
  MenuRecordReader r{s};
  const uint32_t count = r.U32();
  // Each command takes at least its id and absent words.
  if (r.ok && count > r.Left() / 8) return r.Fail("GUIMenu: drop-down %x: %u commands do not fit the chunk", d->elementId, count);
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    const uint32_t id = r.U32();
    CommandString c;
    if (r.U32() == 0) {
      r.Str(c.text, kMenuScriptTextBytes);
      r.Str(c.parameter, kMenuScriptTextBytes);
    }
    // A command for no face child is read and dropped.
    bool child = false;
    // The children must already be loaded, since commands are matched by their ids. The list
    // itself is left out because only face parts run commands.
    for (uint32_t k = 0; k < d->childCount; ++k)
      if (d->children[k] && d->children[k]->elementId == id && d->children[k]->typeId != 2010) child = true;
    if (r.ok && child) ChildCommandMap_Set(&d->childCommands, id, c);
  }
  // Version 0 records have no such byte, and liveUpdate then keeps the value it had.
  if (v >= 1) d->liveUpdate = r.U8() != 0;
  if (!r.ok) return r.Fail("GUIMenu: drop-down %x ends early", d->elementId);
  return true;
}
