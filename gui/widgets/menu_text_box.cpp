/*
 * Passes one line of text between a string console variable, an owned buffer and the text child
 * that draws it. OnReset loads the buffer from the variable, beginning an entry hands the buffer
 * and cursor to the GUI, and EndTextEntry stores the result, runs a command and reads the variable
 * back. Draw pushes the shown form of the buffer into the text child. As the GUI keeps a pointer
 * to the buffer during an entry, the entry must end before the buffer is replaced or freed.
 */
#include "gui/widgets/menu_text_box.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_social.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_text.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/menu_input.h"

namespace {

uint32_t WideLength(const char16_t* s) {
  uint32_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// Going through unsigned char keeps high bytes from being sign-extended: 0xE9 becomes 0x00E9, not
// 0xFFE9. The size must be at least 1, since the terminator is written even for an empty name.
void Widen(const char* in, char16_t* out, uint32_t size) {
  uint32_t i = 0;
  for (; in[i] && i + 1 < size; ++i) out[i] = char16_t(static_cast<unsigned char>(in[i]));
  out[i] = 0;
}

// Id 0 means that no entry is running, so a box without an id must not match it.
bool IsEditing(const MenuTextBox* b) { return b->elementId != 0 && GUIMenu_TextEntryWidget() == b->elementId; }

// The bound variable when it is a string variable; a masked box marks it
// secret so that its value is never printed nor its lines kept.
ConsoleVariable* StringVariable(MenuTextBox* b) {
  if (!b->variable.name[0]) return nullptr;
  VarRef_Refresh(&b->variable);
  ConsoleVariable* v = b->variable.variable;
  if (!v || v->type != kConsoleVarString || !v->desc.storage) return nullptr;
  if (b->masked) v->secret = 1;
  return v;
}

// Without a string variable the buffer keeps its text. The copy stops at the smallest of the
// capacity, the variable's maximum and the text's end, so the terminator lands at index capacity
// at the furthest, inside the capacity + 2 units allocated.
void ReadVariable(MenuTextBox* b) {
  const ConsoleVariable* v = StringVariable(b);
  if (!v || !b->buffer) return;
  const char16_t* text = static_cast<const char16_t*>(v->desc.storage);
  const uint32_t limit = uint32_t(v->desc.max.i > 0 ? v->desc.max.i : 1);
  uint32_t i = 0;
  for (; i < b->capacity && i < limit && text[i]; ++i) b->buffer[i] = text[i];
  b->buffer[i] = 0;
}

void WriteVariable(MenuTextBox* b, const char16_t* text) {
  // Called for its checks and for the secret mark, which is thus set before the console receives
  // the text.
  if (!StringVariable(b)) return;
  char16_t name[kMenuScriptTextBytes];
  Widen(b->variable.name, name, kMenuScriptTextBytes);
  Console_SetVariable(name, text, nullptr);
}

MenuPage* OwnPage(const MenuElement* e) {
  uint32_t guard = 0;
  // The guard ends the walk even if the parent links form a loop.
  for (const MenuElement* a = e ? e->parent : nullptr; a && guard < kMenuMaxNesting * 2; a = a->parent, ++guard)
    if (a->typeId == 1) return static_cast<MenuPage*>(const_cast<MenuElement*>(a));
  return nullptr;
}

}  // namespace

MenuTextBox::~MenuTextBox() {
  if (IsEditing(this)) {
    // The entry ends as cancelled; the page going away is not closed again.
    GUIMenu_BeginTextEntry(0, nullptr, 0, nullptr);
    closePage = false;
    // Passing true also keeps continueAfterCommit from starting a new entry on the dying box. The
    // buffer is freed only afterwards, because this call still reads it.
    MenuTextBox::EndTextEntry(true);
  }
  delete[] buffer;
}

bool MenuTextBox_SetCapacity(MenuTextBox* b, uint32_t n) {
  if (n > kMenuTextBoxMaxCapacity) {
    Console_PrintfNarrow("GUIMenu: text box %x asks for %u characters (at most %u)", b->elementId, n,
                         kMenuTextBoxMaxCapacity);
    return false;
  }
  // The running entry points into the old buffer, so it ends, and stores its text, before that
  // buffer is freed.
  if (IsEditing(b)) GUIMenu_EndTextEntry(true);
  delete[] b->buffer;
  // Zeroed, so the box starts empty. A capacity of 16 allocates 18 units, of which an entry is
  // given 17.
  b->buffer = new char16_t[n + 2]();
  b->capacity = n;
  b->cursor = 0;
  return true;
}

// Starting on the box already being edited changes nothing, so the cursor stays where it is.
// Another box's entry is cancelled first, as only one can run at a time.
void MenuTextBox_BeginTextEntry(MenuTextBox* b) {
  const uint32_t editing = GUIMenu_TextEntryWidget();
  if (editing == b->elementId) return;
  if (editing != 0) GUIMenu_EndTextEntry(true);
  if (!b->buffer || b->capacity == 0) return;
  GUIMenu_BeginTextEntry(b->elementId, b->buffer, b->capacity + 1, &b->cursor);
  // With select-all the cursor goes to a value no text position can reach: 17 for a capacity of
  // 16. Otherwise it stands after the last character, 3 for "abc".
  b->cursor = b->selectAllOnEdit ? b->capacity + 1 : WideLength(b->buffer);
  const uint32_t was = b->state;
  b->state = kWidgetActive;
  MenuWidget_ChangeState(b, was, kWidgetActive);
}

void MenuTextBox::EndTextEntry(bool cancelled) {
  if (!buffer) return;
  GameMultiplayerSocial_Get()->Chat_NoteQuotedText(buffer);
  // The variable is written before the command runs, so the command sees the new text. A cancelled
  // entry stores its text too; cancelling only changes which command, clearing and follow-up
  // apply.
  WriteVariable(this, buffer);
  const CommandString& c = cancelled ? cancelCommand : commitCommand;
  if (c.text[0]) CommandString_Execute(&c);
  // The command may have changed the variable, so the buffer takes up what is stored now.
  ReadVariable(this);
  // Only the buffer is emptied; the variable keeps the text written above.
  if ((clearOnCommit && !cancelled) || (clearOnCancel && cancelled)) buffer[0] = 0;
  MenuWidget_Trace(cancelled ? "cancelled" : "committed", this, WideLength(buffer));
  if (closePage)
    if (MenuPage* page = OwnPage(this)) GUIMenu_ClosePage(page->id, false);
  if (!cancelled && continueAfterCommit) {
    MenuTextBox_BeginTextEntry(this);
    return;
  }
  // The box stayed active during the entry even if focus moved away, so the state to return to is
  // chosen from hasFocus now.
  const uint32_t to = hasFocus ? kWidgetFocused : kWidgetNormal;
  const uint32_t was = state;
  state = to;
  MenuWidget_ChangeState(this, was, to);
}

// The result points to the scratch array, the box's buffer or nothing, so it must be used before
// either changes.
const char16_t* MenuTextBox_ShownText(MenuTextBox* b, char16_t* scratch, uint32_t size) {
  if (!b->buffer || size == 0) return nullptr;
  const uint32_t length = WideLength(b->buffer);
  if (b->masked) {
    // When not edited, any non-empty masked text shows the same 8 asterisks, which hides its
    // length. An empty one gives an empty string rather than null, so a masked box never falls
    // back to the placeholder.
    uint32_t n = IsEditing(b) ? length : (length ? kMenuTextBoxMaskShown : 0);
    if (n > kMenuTextBoxMaskLimit) n = kMenuTextBoxMaskLimit;
    if (n + 1 > size) n = size - 1;
    for (uint32_t i = 0; i < n; ++i) scratch[i] = u'*';
    scratch[n] = 0;
    return scratch;
  }
  if (length || b->noPlaceholder) return b->buffer;
  return nullptr;
}

void MenuTextBox::Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) {
  if (capacity && buffer && textElement) {
    char16_t stars[kMenuTextBoxMaskLimit + 1];
    // An index of -1 means no caret; a masked box shows none even while edited.
    textElement->caretIndex = (!masked && showCursor && IsEditing(this)) ? int32_t(cursor) : -1;
    if (const char16_t* shown = MenuTextBox_ShownText(this, stars, kMenuTextBoxMaskLimit + 1))
      MenuText_SetText(textElement, shown);
    else
      MenuText_SetTextKey(textElement, textElement->textKey);
  }
  MenuWidget::Draw(stateMask, unused, mask);
}

// The lowest vertical text offset: the text element's height less the
// text's; once negative (a text taller than its box) it is kept.
void MenuTextBox::Update(float dt) {
  MenuWidget::Update(dt);
  if (!textElement || scrollLimit < 0) return;
  const float* box = MenuText_GetTextRect(textElement);
  const float height = box[3] - box[1];
  scrollLimit = -height;
  // An element 40 high with text 100 high gives -60, and the early return above then keeps it. A
  // text of no height leaves the limit at 0.
  if (scrollLimit != 0) scrollLimit = (textElement->rect[3] - textElement->rect[1]) - height;
}

namespace {
void CopyTextBoxFields(MenuTextBox* b, const MenuTextBox* src) {
  // Only the capacity is copied, not the typed text: the buffer starts empty and is filled from
  // the variable at the next OnReset.
  MenuTextBox_SetCapacity(b, src->capacity);
  b->masked = src->capacity && src->masked;
  b->noPlaceholder = src->noPlaceholder;
  b->variable = src->variable;
  b->commitCommand = src->commitCommand;
  b->cancelCommand = src->cancelCommand;
  b->waitForAccept = src->waitForAccept;
  b->closePage = src->closePage;
  b->showCursor = src->showCursor;
  b->selectAllOnEdit = src->selectAllOnEdit;
  b->clearOnCommit = src->clearOnCommit;
  b->clearOnCancel = src->clearOnCancel;
}
}  // namespace

void MenuTextBox::CopyFrom(const MenuElement* other) {
  // Copying a box onto itself would empty its own buffer.
  if (!other || other == this) return;
  MenuWidget::CopyFrom(other);
  if (other->typeId == 2004) CopyTextBoxFields(this, static_cast<const MenuTextBox*>(other));
}

void MenuTextBox::CopyAspect(const MenuElement* other, uint32_t group) {
  if (!other || other == this) return;
  MenuWidget::CopyAspect(other, group);
  if (group == 5 && other->typeId == 2004) CopyTextBoxFields(this, static_cast<const MenuTextBox*>(other));
}

bool MenuTextBox::RemoveChild(MenuElement* child) {
  const bool removed = MenuWidget::RemoveChild(child);
  // Draw, Update and the hit tests use this pointer without looking the child up again.
  if (removed && child == textElement) textElement = nullptr;
  return removed;
}

MenuElement* MenuTextBox::HitTest(float x, float y) {
  if (MenuWidget_IsFocusable(this) && ContainsPoint(x, y)) return this;
  return MenuWidget::HitTest(x, y);
}

// The clickable area is the text child's rectangle, edges included, not the widget's own; without
// a text child nothing is hit.
bool MenuTextBox::ContainsPoint(float x, float y) const {
  if (!textElement || (flags & 0x100)) return false;
  const float* r = textElement->rect;
  return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3];
}

uint32_t MenuTextBox::HandleInput(const MenuInput& in) {
  if (!textElement) return 0;
  const uint32_t f = in.flags;
  // In this mode the input only scrolls the text, one unit a call, between 0 at the top and
  // scrollLimit at the bottom. With a limit of -60, an offset of -59.5 goes to -60, not -60.5.
  if ((f & 0x80000) && !(f & kMenuInputAccept)) {
    if (state == kWidgetDisabled) return 0;
    if (f & 0x8000) {
      textElement->yOffset = textElement->yOffset + 1 > 0 ? 0 : textElement->yOffset + 1;
      return 0x8000;
    }
    if (f & 0x10000) {
      textElement->yOffset = textElement->yOffset - 1 < scrollLimit ? scrollLimit : textElement->yOffset - 1;
      return 0x10000;
    }
    return 0;
  }
  uint32_t result = 0;
  const bool click = in.pointerEvent && (f & kMenuInputPointerPressed) && ContainsPoint(in.pointerX, in.pointerY);
  if ((f & kMenuInputAccept) || click) {
    GUIMenu_PlaySound(1);
    if (buffer) MenuTextBox_BeginTextEntry(this);
    result |= (f & kMenuInputAccept) ? kMenuInputAccept : kMenuInputPointerPressed;
  }
  bool leaves = false;
  static const uint32_t kDirs[4][2] = {{kMenuInputUp, kLinkUp}, {kMenuInputDown, kLinkDown},
                                       {kMenuInputLeft, kLinkLeft}, {kMenuInputRight, kLinkRight}};
  bool anyDir = false;
  for (const auto& d : kDirs) {
    if (!(f & d[0])) continue;
    anyDir = true;
    // Only the first direction set, in the order up, down, left, right, is looked at. It ends the
    // entry only if it has a link to follow; back counts only when no direction is set.
    leaves = MenuWidget_ResolveLink(this, d[1]) != 0;
    break;
  }
  if (!anyDir && (f & kMenuInputBack)) leaves = true;
  // Ended before navigating, so the text is stored before focus moves.
  if (leaves && IsEditing(this)) GUIMenu_EndTextEntry(true);
  return result | MenuWidget_Navigate(this, f);
}

bool MenuTextBox::OnReset(const MenuMessage& m) {
  if (buffer) {
    if (const ConsoleVariable* v = StringVariable(this)) {
      const int32_t n = v->desc.max.i;
      // The capacity shrinks to leave room for a terminator in the variable: a maximum of 32 turns
      // a capacity of 64 into 31. This empties the buffer, so the variable is read afterwards.
      if (n > 1 && uint32_t(n) < capacity) MenuTextBox_SetCapacity(this, uint32_t(n - 1));
    }
    ReadVariable(this);
  }
  MenuWidget::OnReset(m);
  return true;
}

bool MenuTextBox::OnClosing(const MenuMessage&) {
  if (buffer && !noPlaceholder && buffer[0] == 0 && textElement && StringVariable(this)) {
    // Draw may have put other text into the element, so its key is set again before its line is
    // taken as the value to store.
    MenuText_SetTextKey(textElement, textElement->textKey);
    const char16_t* line = MenuText_CurrentText(textElement);
    WriteVariable(this, line ? line : u"");
  }
  if (IsEditing(this)) GUIMenu_EndTextEntry(true);
  return true;
}

bool MenuTextBox::OnFocus(const MenuMessage&) {
  if (buffer && !waitForAccept) MenuTextBox_BeginTextEntry(this);
  // Starting an entry has already made the box active, and that state must not be overwritten.
  if (state != kWidgetActive) MenuWidget_SetState(this, kWidgetFocusing);
  return true;
}

bool MenuTextBox::OnBlur(const MenuMessage&) {
  if (state != kWidgetActive) MenuWidget_SetState(this, kWidgetUnfocusing);
  return true;
}

// Only a direct child of type 1002 matches, so the children must exist by now. If none does, the
// pointer stays null and the box takes no input.
void MenuTextBox_SetTextElement(MenuTextBox* b, uint32_t id) {
  b->textElement = nullptr;
  if (id == 0) return;
  for (uint32_t i = 0; i < b->childCount; ++i) {
    MenuElement* c = b->children[i];
    if (c && c->elementId == id && c->typeId == 1002) {
      b->textElement = static_cast<MenuText*>(c);
      b->savedFlags = c->flags;
      c->flags |= 0x43F;
      return;
    }
  }
}

bool MenuTextBox_Load(ChunkReader* s, MenuTextBox* b, uint32_t v) {
  MenuRecordReader r{s};
  const uint32_t textId = r.U32();
  if (v >= 1) {
    const uint32_t n = r.U32();
    // Records of version 0 carry no capacity, so their box has no buffer and cannot be edited.
    if (r.ok && !MenuTextBox_SetCapacity(b, n)) return r.Fail("GUIMenu: text box %x refused", b->elementId);
  }
  if (v >= 3) b->masked = r.U8() != 0;
  if (v >= 4) b->noPlaceholder = r.U8() != 0;
  if (v >= 2 && r.U32() == 0) {
    char name[kMenuScriptTextBytes];
    r.Str(name, sizeof name);
    if (r.ok) {
      VarRef_Assign(&b->variable, name);
      VarRef_Resolve(&b->variable);
    }
  }
  // The commands are read from the stream directly, past the record reader, so its state is
  // checked first.
  if (v >= 5 && r.ok) {
    if (!CommandString_Read(s, &b->commitCommand) || !CommandString_Read(s, &b->cancelCommand))
      return r.Fail("GUIMenu: text box %x commands", b->elementId);
    b->closePage = r.U8() != 0;
    b->waitForAccept = r.U8() != 0;
    b->showCursor = r.U8() != 0;
    b->selectAllOnEdit = r.U8() != 0;
    b->clearOnCommit = r.U8() != 0;
    b->clearOnCancel = r.U8() != 0;
  }
  if (v >= 6) b->continueAfterCommit = r.U8() != 0;
  if (!r.ok) return r.Fail("GUIMenu: text box %x ends early", b->elementId);
  MenuTextBox_SetTextElement(b, textId);
  // Resolving marks a masked box's variable secret at once; read on the
  // loader thread (where nothing is looked up), the box marks it at its first
  // use on the main thread (its page's opening), before anything is typed.
  StringVariable(b);
  return true;
}
