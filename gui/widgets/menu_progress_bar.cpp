/*
 * Turns a value into a fraction of a range and draws image children cut to that fraction. Each
 * Update polls the bound variable or runs the command, and passes the number to
 * MenuProgressBar_SetValue, which clamps it; messages arrive at the same function. Draw then
 * matches every direct child against the parts and sends the matching images through DrawPart,
 * which alters the image for one draw and puts it back. Parts refer to images by element id rather
 * than by pointer, so they are looked up again when needed and a vanished image does no harm.
 */
#include "gui/widgets/menu_progress_bar.h"

#include <cmath>
#include <cstdio>

#include "app/console_registry.h"
#include "foundation/text/text_parse.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_layout.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"
#include "render/core/draw2d/gui_geometry.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

// The hook takes no context from its caller, so the answer travels through these two globals.
// Update resets them just before the command and reads them right after.
float g_barAnswer = 0;
bool g_barAnswered = false;

void AnswerHook(const char16_t* line, void*) {
  float v = 0;
  // Text that is not a number is skipped. If the hook is called more than once, the last number
  // wins.
  if (line && WString_ParseFloat(line, &v)) {
    g_barAnswer = v;
    g_barAnswered = true;
  }
}

// The inverse of SetValue: fraction 0.5 of 10..20 gives 15.
float Current(const MenuProgressBar* b) { return b->minimum + (b->maximum - b->minimum) * b->fraction; }

// Hundredths, cut towards zero: 15 becomes 1500. The step through int32_t keeps negative values
// defined.
uint32_t Percent(float v) { return uint32_t(int32_t(v * 100.0f)); }

// Null for id 0, for an unknown id and for anything that is not an image, so callers may rely on
// the cast.
MenuImage* PartImage(MenuProgressBar* b, uint32_t id) {
  MenuElement* e = id ? MenuElement_FindChildById(b, id) : nullptr;
  return (e && e->typeId == 1001) ? static_cast<MenuImage*>(e) : nullptr;
}

void DrawPart(MenuProgressBar* b, ProgressPart* p, MenuElement* c, uint32_t mask) {
  const float f = b->fraction;
  if (p->mode == kProgressSectorForward || p->mode == kProgressSectorBackward) {
    // An empty sector draws nothing and a full one draws the plain image, since a wedge whose
    // start and end angles coincide could not tell the two apart. Between them, 0.25 sweeps about
    // 1.57 radians from the start angle.
    if (f <= 0) return;
    if (f >= 1) {
      c->Draw(mask, 0, nullptr);
      return;
    }
    const float sweep = f * kTwoPi;
    RadialSector s;
    RadialSector_Set(&s, p->startAngle, p->mode == kProgressSectorForward ? p->startAngle + sweep : p->startAngle - sweep);
    // The image's own clock wipe.
    if (!(c->flags & 0x100)) {
      MenuImage* image = static_cast<MenuImage*>(c);
      if (image->sprite) image->DrawSprite(mask | image->extraStateMask, c->rect, &s);
      else image->DrawTexture(mask | image->extraStateMask, c->rect, &s);
    }
    return;
  }
  MenuImage* image = static_cast<MenuImage*>(c);
  // Taken afresh from the image on every draw, so the cut follows an image that has been moved or
  // given other UVs since.
  for (int i = 0; i < 4; ++i) p->rect[i] = c->rect[i], p->uv[i] = image->uvRect[i];
  float cut[4];
  ProgressPart_Cut(p, f, cut, p->uvCut);
  float keptRect[4], keptUV[4];
  for (int i = 0; i < 4; ++i) keptRect[i] = c->rect[i], keptUV[i] = image->uvRect[i];
  // The image is really laid out at the cut size, so its full rectangle and UVs were saved above.
  MenuElement_LayoutScreenRect(c, cut);
  if (p->flags & kProgressCutUV)
    for (int i = 0; i < 4; ++i) image->uvRect[i] = p->uvCut[i];
  c->Draw(mask, 0, nullptr);
  // Without this the next frame would cut the already cut rectangle: 100 wide at 0.5 would become
  // 50, then 25.
  MenuElement_LayoutScreenRect(c, keptRect);
  for (int i = 0; i < 4; ++i) image->uvRect[i] = keptUV[i];
}

}  // namespace

void ProgressPart_Cut(const ProgressPart* p, float f, float r[4], float uv[4]) {
  for (int i = 0; i < 4; ++i) r[i] = p->rect[i], uv[i] = p->uv[i];
  const bool cutUV = p->flags & kProgressCutUV;
  switch (p->mode) {
    case kProgressUp:
      r[1] = r[3] - (r[3] - r[1]) * f;
      if (cutUV) uv[1] = uv[3] - (uv[3] - uv[1]) * f;
      break;
    case kProgressRight:
      r[2] = r[0] + (r[2] - r[0]) * f;
      if (cutUV) uv[2] = uv[0] + (uv[2] - uv[0]) * f;
      break;
    case kProgressDown:
      r[3] = r[1] + (r[3] - r[1]) * f;
      if (cutUV) uv[3] = uv[1] + (uv[3] - uv[1]) * f;
      break;
    case kProgressLeft:
      r[0] = r[2] - (r[2] - r[0]) * f;
      if (cutUV) uv[0] = uv[2] - (uv[2] - uv[0]) * f;
      break;
    default:
      break;
  }
}

void MenuProgressBar_SetValue(MenuProgressBar* b, float v) {
  if (v < b->minimum) b->fraction = 0;
  else if (v > b->maximum) b->fraction = 1;
  else {
    const float span = b->maximum - b->minimum;
    // An empty range gives 0 instead of dividing by zero. Otherwise 15 in 10..20 gives 0.5, and
    // the clamp after it catches rounding.
    const float f = span > 0 ? (v - b->minimum) / span : 0.0f;
    b->fraction = f < 0 ? 0 : (f > 1 ? 1 : f);
  }
}

void MenuProgressBar_SetPart(MenuProgressBar* b, uint32_t index, uint32_t id, uint32_t mode, uint32_t flags) {
  if (index >= kProgressPartCount) return;
  ProgressPart& p = b->parts[index];
  // The slot is emptied before the lookup, so an id that finds no image leaves an unused part with
  // id 0, which Draw passes over. An index past the last part changes nothing.
  p = ProgressPart{};
  if (MenuImage* image = PartImage(b, id)) {
    p.elementId = image->elementId;
    for (int i = 0; i < 4; ++i) p.uv[i] = image->uvRect[i];
    p.mode = mode;
    p.flags = flags;
  }
}

namespace {
// Depth first: a child is tested before its own subtree, and that subtree before the next sibling,
// so the first match in that order wins when names repeat.
const MenuElement* FindByName(const MenuElement* e, uint32_t hash) {
  for (uint32_t i = 0; i < e->childCount; ++i) {
    const MenuElement* c = e->children[i];
    if (!c) continue;
    if (c->nameHash == hash) return c;
    if (const MenuElement* hit = FindByName(c, hash)) return hit;
  }
  return nullptr;
}
}  // namespace

void MenuProgressBar::CopyFrom(const MenuElement* other) {
  if (!other || other == this) return;
  MenuWidget::CopyFrom(other);
  if (other->typeId != 2008) return;
  MenuProgressBar* src = const_cast<MenuProgressBar*>(static_cast<const MenuProgressBar*>(other));
  minimum = src->minimum < src->maximum ? src->minimum : src->maximum;
  maximum = src->minimum < src->maximum ? src->maximum : src->minimum;
  // A step wider than the sorted range is replaced by 0, which makes the step messages do nothing.
  step = src->step <= maximum - minimum ? src->step : 0.0f;
  variable = src->variable;
  command = src->command;
  for (uint32_t i = 0; i < kProgressPartCount; ++i) {
    const ProgressPart& p = src->parts[i];
    // The source's id is turned into a name and the name into this bar's own id, because the two
    // trees may number their elements differently. A part without a match stays as it was in this
    // bar.
    const MenuElement* theirs = p.elementId ? src->FindChildById(p.elementId) : nullptr;
    const MenuElement* mine = theirs ? FindByName(this, theirs->nameHash) : nullptr;
    if (mine) MenuProgressBar_SetPart(this, i, mine->elementId, p.mode, p.flags);
  }
  hasVariable = variable.name[0] != 0;
  hasCommand = command.text[0] != 0;
}

void MenuProgressBar_RefreshParts(MenuProgressBar* b) {
  for (ProgressPart& p : b->parts) {
    if (MenuImage* image = PartImage(b, p.elementId)) {
      p.elementId = image->elementId;
      for (int i = 0; i < 4; ++i) p.uv[i] = image->uvRect[i];
    }
  }
}

void MenuProgressBar::Layout(const float r[4]) {
  MenuElement::Layout(r);
  // SetPart copied the UVs at load time; they are read again after each layout.
  MenuProgressBar_RefreshParts(this);
}

void MenuProgressBar::Update(float dt) {
  MenuElement_Update(this, dt);
  frameTime = dt;
  if (state == kWidgetPressed || state == kWidgetFocusing) MenuWidget_SetState(this, kWidgetFocused);
  else if (state == kWidgetUnfocusing) MenuWidget_SetState(this, kWidgetNormal);
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->Update(dt);
  if (hasVariable) {
    // A negative varType is treated as not yet resolved, so the lookup is tried again every frame
    // until the variable exists.
    if (variable.varType < 0) VarRef_Resolve(&variable);
    else VarRef_Refresh(&variable);
    const ConsoleVariable* v = variable.variable;
    // Stays 0 for a missing variable or one that is neither int nor float, and SetValue then
    // clamps it into the range.
    float value = 0;
    if (v && v->desc.storage) {
      if (v->type == kConsoleVarInt) value = float(*static_cast<const int32_t*>(v->desc.storage));
      else if (v->type == kConsoleVarFloat) value = *static_cast<const float*>(v->desc.storage);
    }
    MenuProgressBar_SetValue(this, value);
  }
  if (hasCommand) {
    char parameter[kMenuScriptTextBytes];
    // Without a list box holding the bar, the entry index is -1.
    if (command.parameter[0]) std::snprintf(parameter, sizeof parameter, "%s", command.parameter);
    else std::snprintf(parameter, sizeof parameter, "%d", -1);
    g_barAnswer = fraction;
    g_barAnswered = false;
    // Both tests are needed: a command that runs without printing a number leaves the fraction
    // alone.
    if (CommandString_ExecuteHooked(&command, parameter, &AnswerHook) && g_barAnswered) MenuProgressBar_SetValue(this, g_barAnswer);
  }
}

void MenuProgressBar::Draw(uint32_t stateMask, uint32_t, const RadialSector*) {
  // This flag hides the bar together with its children.
  if (flags & 0x100) return;
  const uint32_t mask = MenuWidget_ChildDrawMask(this, stateMask);
  for (uint32_t i = 0; i < childCount; ++i) {
    MenuElement* c = children[i];
    if (!c || !MenuWidget_DrawsChild(this, c)) continue;
    ProgressPart* part = nullptr;
    // Empty parts have id 0 and must not match a child without an id. There is no early exit, so
    // the last part naming a child decides.
    for (ProgressPart& p : parts)
      if (p.elementId != 0 && p.elementId == c->elementId) part = &p;
    if (part && c->typeId == 1001) DrawPart(this, part, c, mask);
    else c->Draw(mask, 0, nullptr);
  }
}

bool MenuProgressBar::OnReset(const MenuMessage& m) {
  MenuWidget::OnReset(m);
  GUIMenu_SendMessage(kMenuMessageToHook, elementId, kMenuMessageQuery, 2008, 0);
  return true;
}

bool MenuProgressBar::OnClosing(const MenuMessage&) {
  if (flags & 0x80) GUIMenu_SendMessage(kMenuMessageToHook, elementId, kMenuMessageValue, 2008, Percent(fraction));
  return true;
}

bool MenuProgressBar::OnValue(const MenuMessage& m) {
  if (m.sender == elementId) return false;
  if (m.senderType != 2008) return true;
  // 1 sets a value given in hundredths, 1500 for 15; 2 asks the bar to answer with its value; 3
  // and 4 move it by one step. The steps stop at the limits because SetValue clamps.
  switch (m.param) {
    case 1: MenuProgressBar_SetValue(this, float(m.value) * 0.01f); break;
    case 2: GUIMenu_SendMessage(m.sender, elementId, kMenuMessageValue, 2008, Percent(Current(this))); break;
    case 3: MenuProgressBar_SetValue(this, Current(this) + step); break;
    case 4: MenuProgressBar_SetValue(this, Current(this) - step); break;
    default: break;
  }
  return true;
}

bool MenuProgressBar::OnQuery(const MenuMessage& m) {
  if (m.sender == elementId) return false;
  GUIMenu_SendMessage(m.sender, elementId, kMenuMessageValue, 2008, Percent(Current(this)));
  return true;
}

bool MenuProgressBar::OnFocus(const MenuMessage&) {
  MenuWidget_SetState(this, kWidgetFocusing);
  return true;
}

bool MenuProgressBar::OnBlur(const MenuMessage&) {
  MenuWidget_SetState(this, kWidgetUnfocusing);
  return true;
}

bool MenuProgressBar_Load(ChunkReader* s, MenuProgressBar* b, uint32_t v) {
  MenuRecordReader r{s};
  // Each limit is accepted only if it stays on its side of the other. Reading the maximum first
  // lets 10..20 load over the default 0..1: 10 would be refused while the maximum was still 1.
  const float maximum = r.F32();
  if (maximum > b->minimum) b->maximum = maximum;
  const float minimum = r.F32();
  if (minimum < b->maximum) b->minimum = minimum;
  const float step = r.F32();
  if (step <= b->maximum - b->minimum) b->step = step;
  if (v >= 1 && r.U32() == 0) {
    char name[kMenuScriptTextBytes];
    r.Str(name, sizeof name);
    if (r.ok) {
      VarRef_Assign(&b->variable, name);
      VarRef_Resolve(&b->variable);
    }
  }
  if (v >= 2 && r.ok && !CommandString_Read(s, &b->command)) return r.Fail("GUIMenu: progress bar %x command", b->elementId);
  // All words are read before any part is set, so a record that ends early leaves the parts
  // untouched.
  uint32_t words[kProgressPartCount][3] = {};
  for (auto& w : words)
    for (uint32_t& x : w) x = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: progress bar %x ends early", b->elementId);
  for (uint32_t i = 0; i < kProgressPartCount; ++i) MenuProgressBar_SetPart(b, i, words[i][0], words[i][1], words[i][2]);
  b->hasVariable = b->variable.name[0] != 0;
  // A variable takes precedence: the command is kept but not run when both are given.
  b->hasCommand = b->command.text[0] != 0 && !b->hasVariable;
  return true;
}
