// The rows of a list box and how each is filled from its template.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "animation/model/model_instance.h"
#include "foundation/text/text_parse.h"
#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_model_view.h"
#include "gui/elements/menu_text.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_factory.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_list.h"

namespace {

// One list populates at a time (main thread).
MenuListBoxEntry* g_entry = nullptr;
MenuListBoxEntry* g_template = nullptr;
// The template child being filled, which is also the slot it fills in the row. The answer hooks
// get no index, so they read it from here.
uint32_t g_child = 0;
bool g_visibilityAnswer = false;
MenuText* g_clonedText = nullptr;  // the text a cloned part's command answers into

// Null and empty text count as equal, so clearing a text that is already empty is not a change.
bool SameText(const char16_t* a, const char16_t* b) {
  if (!a || !b) return (a == nullptr || !a[0]) && (b == nullptr || !b[0]);
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Gives a template only for the row now being populated. SetText and SetModel called at other
// times can mark the row as changed but cannot build or alter its parts.
MenuListBoxEntry* OwnerTemplateOf(const MenuListBoxEntry* entry) { return entry == g_entry ? g_template : nullptr; }

}  // namespace

namespace {

// A button or progress bar of a template: a new widget of its type copied
// from it, its parts copied with their ids, a unique id of its own.
MenuElement* CloneWidgetPart(const MenuElement* src) {
  MenuElement* copy = GUIMenu_CreateObject(src->typeId, nullptr);
  if (!copy) return nullptr;
  for (uint32_t i = 0; i < src->childCount; ++i) {
    const MenuElement* f = src->children[i];
    MenuElement* c = f ? MenuListBox_CloneElement(f) : nullptr;
    if (!c) continue;
    if (!MenuElement_AddChild(copy, c)) {
      // A part that could not be added has no owner yet, so it is freed here and the copy goes on
      // without it.
      delete c;
      continue;
    }
    MenuElement_SetElementId(c, f->elementId);
  }
  copy->CopyFrom(src);
  copy->flags |= 2;
  // The populate commands are still looked up by the template part's id, so this new id does not
  // cut the widget off from its command.
  MenuElement_AssignUniqueId(copy);
  return copy;
}

}  // namespace

// Copies a template part with everything below it. Types that are neither drawn visuals nor the
// two widget types give null, and such children are left out of the copy. The caller owns the
// result until it adds it to a parent.
MenuElement* MenuListBox_CloneElement(const MenuElement* src) {
  if (src && (src->typeId == 2001 || src->typeId == 2008)) return CloneWidgetPart(src);
  if (!src || !MenuVisual_IsDrawnType(src->typeId)) return nullptr;
  MenuVisual* copy = MenuVisual_Create(src->typeId);
  if (!copy) return nullptr;
  // The row's part answers to the template part's name and id (the
  // populate commands and the rows' scripts find it by them).
  copy->nameHash = src->nameHash;
  copy->elementId = src->elementId;
  copy->CopyFrom(src);
  for (uint32_t i = 0; i < src->childCount; ++i) {
    MenuElement* c = MenuListBox_CloneElement(src->children[i]);
    if (c && !MenuElement_AddChild(copy, c)) delete c;
  }
  return copy;
}

// Null except while MenuListBoxEntry_Populate is running.
MenuListBoxEntry* MenuListBox_PopulatingEntry() { return g_entry; }
MenuListBoxEntry* MenuListBox_PopulatingTemplate() { return g_template; }

// The list's command maps are keyed by the ids of template parts. A renamed part of a template
// takes its commands along, while renaming a part of an ordinary row touches nothing.
void MenuListBoxEntry::OnChildIdChanged(uint32_t oldId, uint32_t newId) {
  if (!owner || oldId == newId) return;
  bool isTemplate = false;
  for (uint32_t i = 0; i < owner->templateCount; ++i) isTemplate |= owner->templates[i] == this;
  if (!isTemplate) return;
  for (ChildCommandMap* map : {&owner->populateCommands, &owner->visibilityCommands}) {
    const CommandString* c = ChildCommandMap_Find(map, oldId);
    if (!c) continue;
    // Copied first, because setting newId may grow the map and free the slots c points into.
    const CommandString moved = *c;
    ChildCommandMap_Set(map, newId, moved);
    ChildCommandMap_Set(map, oldId, CommandString{});
  }
}

// As the widget's, except that input reaches a button of the row only while
// the pointer lies on it and it is shown.
bool MenuListBoxEntry::DeliverMessage(const MenuMessage& m) {
  // An addressed message stops at the first element that takes it. Target 0 goes to the row and
  // its children alike, and the result is then the answer of the last one reached.
  bool last = false;
  if (m.target == elementId || m.target == 0) {
    last = HandleMessage(m);
    if (last && m.target != 0) return true;
  }
  const MenuInput& pointer = GUIMenu_Input();
  for (uint32_t i = 0; i < childCount; ++i) {
    MenuElement* c = children[i];
    if (!c) continue;
    if (m.kind == kMenuMessageInput && c->typeId == 2001 &&
        ((c->flags & (kMenuElementHidden | kMenuElementNotDrawn)) || !c->ContainsPoint(pointer.pointerX, pointer.pointerY)))
      continue;
    last = c->DeliverMessage(m);
    if (last && m.target != 0) break;
  }
  return last;
}

void MenuListBoxEntry::Draw(uint32_t stateMask, uint32_t, const RadialSector* mask) {
  if (flags & kMenuElementNotDrawn) return;
  uint32_t widgetMask = stateMask;
  for (uint32_t i = 0; i < childCount; ++i) {
    MenuElement* c = children[i];
    if (!c || (c->flags & kMenuElementNotDrawn)) continue;
    if (MenuElement_IsWidget(c)) {
      // Each widget's state bits leave the mask before it is drawn and stay out for those after
      // it. With a mask of 7 and widgets in states 2 and 4, the first is drawn with 5 and the
      // second with 1.
      widgetMask &= ~static_cast<MenuWidget*>(c)->state;
      c->Draw(widgetMask, 0, mask);
    } else {
      c->Draw(state | 2u, 0, mask);
    }
  }
}

// Returns the row's part for slot g_child, building it from the template part when it is absent or
// of another type. When no copy can be made the old part comes back, whatever its type, so callers
// check typeId before casting.
MenuElement* MenuListBoxEntry_GetOrCreateChild(MenuListBoxEntry* entry, const MenuElement* r) {
  const uint32_t slot = g_child;
  MenuElement* have = slot < entry->childCount ? entry->children[slot] : nullptr;
  if (have && have->typeId == r->typeId) return have;
  MenuElement* made = MenuListBox_CloneElement(r);
  if (!made) return have;
  made->parent = entry;
  if (slot < entry->childCount) {
    // The old part is destroyed here, so pointers to it taken before this call must not be
    // followed afterwards.
    delete have;
    entry->children[slot] = made;
  } else {
    // Slots fill in template order; a gap takes the new child at the end.
    if (!MenuElement_AddChild(entry, made)) {
      delete made;
      return nullptr;
    }
    made->parent = entry;
  }
  return made;
}

// Compares before writing, so contentChanged is raised only when the part is missing, of another
// type or shows other text. Repopulating a row with the same text leaves it untouched.
void MenuListBoxEntry_SetText(MenuListBoxEntry* entry, const char16_t* text) {
  MenuElement* have = g_child < entry->childCount ? entry->children[g_child] : nullptr;
  const bool differs = !have || have->typeId != 1002 ||
                       !SameText(MenuText_CurrentText(static_cast<MenuText*>(have)), text);
  if (!differs) return;
  entry->contentChanged = true;
  MenuListBoxEntry* templ = OwnerTemplateOf(entry);
  if (!templ || g_child >= templ->childCount) return;
  MenuElement* c = MenuListBoxEntry_GetOrCreateChild(entry, templ->children[g_child]);
  if (c && c->typeId == 1002) MenuText_SetText(static_cast<MenuText*>(c), text ? text : u"");
}

// Reads up to three integers separated by blanks: model key, animation id and animation flags.
// Missing ones stay 0, so "12 3" gives key 12, animation 3 and flags 0.
void MenuListBoxEntry_SetModel(MenuListBoxEntry* entry, const char16_t* text) {
  int32_t n[3] = {};
  const char16_t* at = text ? text : u"";
  for (int32_t& value : n) {
    while (*at == u' ' || *at == u'\t') ++at;
    char16_t token[16];
    uint32_t len = 0;
    while (*at && *at != u' ' && *at != u'\t') {
      // A token keeps its first 15 characters and the rest is skipped, so a long one neither
      // overruns the buffer nor spills into the next number.
      if (len + 1 < 16) token[len++] = *at;
      ++at;
    }
    token[len] = 0;
    if (len) WString_ParseInt(token, &value);
  }
  const uint32_t hash = uint32_t(n[0]), animId = uint32_t(n[1]), animFlags = uint32_t(n[2]);
  MenuElement* have = g_child < entry->childCount ? entry->children[g_child] : nullptr;
  const MenuModelView* seen = have && have->typeId == 1004 ? static_cast<const MenuModelView*>(have) : nullptr;
  // Leaving early also keeps a running animation from being started again each time the row is
  // populated.
  if (seen && seen->modelKey == hash && seen->animId == animId && seen->animFlags == animFlags) return;
  entry->contentChanged = true;
  MenuListBoxEntry* templ = OwnerTemplateOf(entry);
  if (!templ || g_child >= templ->childCount) return;
  MenuElement* c = MenuListBoxEntry_GetOrCreateChild(entry, templ->children[g_child]);
  if (!c || c->typeId != 1004) return;
  MenuModelView* view = static_cast<MenuModelView*>(c);
  view->modelKey = hash;
  // The model is set again only when the first skeleton is missing or belongs to another key, so a
  // change of animation alone keeps the instance's model.
  if (view->instance && (!view->instance->skeletons[0] || view->instance->skeletons[0]->nameHash != hash))
    ModelInstance_SetModel(view->instance, hash, 0);
  view->animId = animId;
  view->animFlags = animFlags;
  if (view->instance) MenuModelView_PlayAnim(view, animId, animFlags);
}

void MenuListBoxEntry_ClonedTextAnswer(const char16_t* line, void*) {
  if (g_clonedText) MenuText_SetText(g_clonedText, line ? line : u"");
}

void MenuListBoxEntry_ModelAnswer(const char16_t* line, void*) {
  if (g_entry) MenuListBoxEntry_SetModel(g_entry, line);
}

// Works only for the row being populated, since slot and template come from the shared state. The
// wanted values are compared with the image first, and a row that already shows them is not marked
// as changed.
void MenuListBox_SetCurrentEntryImage(MenuListBoxEntry* entry, const MenuImageParams& p) {
  if (!entry || entry != g_entry) return;
  MenuElement* have = g_child < entry->childCount ? entry->children[g_child] : nullptr;
  bool differs = !have || have->typeId != 1001;
  if (!differs) {
    const MenuImage* im = static_cast<const MenuImage*>(have);
    // A textureSlot of -2 means the caller names no slot, so it neither counts as a difference nor
    // is written below.
    if (p.textureSlot != -2 && p.textureSlot != im->textureSlot) differs = true;
    if (p.sprite != im->sprite) differs = true;
    if (p.applyUV && std::memcmp(p.uv, im->uvRect, sizeof p.uv) != 0) differs = true;
    if (p.applyRect) {
      // The rectangle comes as x, y, width and height, while bounds hold edges: 10,20,30,40
      // becomes 10,20,40,60.
      const float b[4] = {p.rect[0], p.rect[1], p.rect[0] + p.rect[2], p.rect[1] + p.rect[3]};
      if (std::memcmp(b, im->bounds, sizeof b) != 0) differs = true;
    }
    if (p.applyColour && std::memcmp(p.colour, im->colour, sizeof p.colour) != 0) differs = true;
  }
  if (!differs) return;
  entry->contentChanged = true;
  MenuListBoxEntry* templ = g_template;
  if (!templ || g_child >= templ->childCount) return;
  MenuElement* c = MenuListBoxEntry_GetOrCreateChild(entry, templ->children[g_child]);
  if (!c || c->typeId != 1001) return;
  MenuImage* im = static_cast<MenuImage*>(c);
  if (p.sprite) {
    im->sprite = p.sprite;
    // A sprite is shown whole, so the UVs go to 0..1 and those in p are not used. Only an image
    // without a sprite takes its slot and UVs from p.
    im->uvRect[0] = im->uvRect[1] = 0;
    im->uvRect[2] = im->uvRect[3] = 1;
  } else {
    im->sprite = 0;
    if (p.textureSlot != -2) im->textureSlot = p.textureSlot;
    if (p.applyUV) std::memcpy(im->uvRect, p.uv, sizeof im->uvRect);
  }
  if (p.applyRect) {
    const float b[4] = {p.rect[0], p.rect[1], p.rect[0] + p.rect[2], p.rect[1] + p.rect[3]};
    im->SetBounds(b);
  }
  if (p.applyColour) std::memcpy(im->colour, p.colour, sizeof im->colour);
}

void MenuListBoxEntry_TextAnswer(const char16_t* line, void*) {
  if (g_entry) MenuListBoxEntry_SetText(g_entry, line);
}

// Only the first character counts. Any other answer leaves the flag alone, and as Populate sets it
// to false beforehand, a command that answers neither 0 nor 1 hides the part.
void MenuListBoxEntry_VisibilityAnswer(const char16_t* line, void*) {
  if (!line) return;
  if (line[0] == u'1') g_visibilityAnswer = true;
  else if (line[0] == u'0') g_visibilityAnswer = false;
}

// Fills one row from its template, part by part, passing the row index to each command as text.
// The result is true when a command reported that it ran or, in a list showing one row at a time,
// while a part is still drawn. A part without a command takes the template's own content.
bool MenuListBoxEntry_Populate(MenuListBoxEntry* entry, uint32_t index, MenuListBoxEntry* templ) {
  if (!entry || !templ) return false;
  char text[16];
  std::snprintf(text, sizeof text, "%u", index);
  g_entry = entry;
  g_template = templ;
  entry->contentChanged = false;
  MenuListBox* owner = entry->owner;
  const bool onlyOne = owner && MenuListBox_OnlyOneVisible(owner);
  bool ran = false;
  for (uint32_t ci = 0; ci < templ->childCount; ++ci) {
    MenuElement* r = templ->children[ci];
    if (!r) continue;
    g_child = ci;
    const CommandString* s = owner ? ChildCommandMap_Find(&owner->populateCommands, r->elementId) : nullptr;
    const CommandString* v = owner ? ChildCommandMap_Find(&owner->visibilityCommands, r->elementId) : nullptr;
    // An empty command is what a cleared or moved entry leaves in the map, so it counts as none.
    if (s && !s->text[0]) s = nullptr;
    bool visible = true;
    if (v && v->text[0]) {
      g_visibilityAnswer = false;
      // The |= form runs the command even when ran is already true; a short-circuiting || would
      // skip it.
      ran |= CommandString_ExecuteHooked(v, text, &MenuListBoxEntry_VisibilityAnswer);
      visible = g_visibilityAnswer;
    }
    // Kept only to tell below whether a new copy was made. It may have been deleted by then, so it
    // is compared and never followed.
    MenuElement* before = ci < entry->childCount ? entry->children[ci] : nullptr;
    MenuElement* c = MenuListBoxEntry_GetOrCreateChild(entry, r);
    if (!c) continue;
    // Here parts are shown or hidden one by one. When only one row fits, the block after the loop
    // decides for the whole row instead.
    if (!onlyOne) {
      MenuElement_UpdateVisibility(c, false);
      MenuElement_Transition(c, !visible || (c->flags & kMenuElementHidden), true);
    }
    switch (r->typeId) {
      case 1001:
        if (s) {
          ran |= CommandString_Execute(s, text);
        } else {
          const MenuImage* ri = static_cast<const MenuImage*>(r);
          MenuImageParams p;
          p.applyUV = true;
          std::memcpy(p.uv, ri->uvRect, sizeof p.uv);
          p.sprite = ri->sprite;
          MenuListBox_SetCurrentEntryImage(entry, p);
        }
        break;
      case 1002: {
        const MenuText* rt = static_cast<const MenuText*>(r);
        if (s) {
          ran |= CommandString_ExecuteHooked(s, text, &MenuListBoxEntry_TextAnswer);
        } else {
          MenuListBoxEntry_SetText(entry, MenuText_CurrentText(rt));
        }
        // Only row 0 reveals its text; the call for other rows passes false, which matters when a
        // row object is given another index.
        if (owner && owner->revealFirstRow && c->typeId == 1002)
          MenuText_EnableReveal(static_cast<MenuText*>(c), index == 0);
        break;
      }
      case 2001:
      case 2008:
        // A new copy's texts take the part's command answer.
        if (s && c != before)
          for (uint32_t k = 0; k < c->childCount; ++k)
            if (c->children[k] && c->children[k]->typeId == 1002) {
              g_clonedText = static_cast<MenuText*>(c->children[k]);
              ran |= CommandString_ExecuteHooked(s, text, &MenuListBoxEntry_ClonedTextAnswer);
              g_clonedText = nullptr;
            }
        break;
      case 1004:
        if (s) {
          ran |= CommandString_ExecuteHooked(s, text, &MenuListBoxEntry_ModelAnswer);
        } else {
          const MenuModelView* rv = static_cast<const MenuModelView*>(r);
          char16_t numbers[48];
          char narrow[48];
          // Written as signed numbers because SetModel parses signed ones: a key of 0xFFFFFFFF
          // goes out as -1 and comes back the same. Three of at most 11 characters with two blanks
          // need 36 bytes with the end mark.
          std::snprintf(narrow, sizeof narrow, "%d %d %d", int32_t(rv->modelKey), int32_t(rv->animId),
                        int32_t(rv->animFlags));
          uint32_t k = 0;
          for (; narrow[k] && k + 1 < 48; ++k) numbers[k] = char16_t(narrow[k]);
          numbers[k] = 0;
          MenuListBoxEntry_SetModel(entry, numbers);
        }
        break;
      default:
        break;
    }
  }
  // The row stands or falls as a whole: if a command ran, its hidden parts are shown, otherwise
  // its drawn parts are sent away.
  if (onlyOne) {
    bool stillShown = false;
    for (uint32_t ci = 0; ci < entry->childCount; ++ci) {
      MenuElement* c = entry->children[ci];
      if (!c) continue;
      if (ran) {
        if (c->flags & kMenuElementNotDrawn) MenuElement_Transition(c, false, true);
      } else {
        if (!(c->flags & kMenuElementNotDrawn)) MenuElement_Transition(c, true, false);
        // Tested again after the transition, as a part may still be drawn while it goes. The row
        // then counts as filled, so the caller does not take it for empty too early.
        if (!(c->flags & kMenuElementNotDrawn)) stillShown = true;
      }
    }
    if (!ran && stillShown) ran = true;
  }
  // Cleared so that a late answer finds no row and does nothing.
  g_entry = nullptr;
  g_template = nullptr;
  g_child = 0;
  return ran;
}

// ---- the command maps --------------------------------------------------------------

const CommandString* ChildCommandMap_Find(const ChildCommandMap* map, uint32_t id) {
  for (uint32_t i = 0; i < map->count; ++i)
    if (map->slots[i].id == id) return &map->slots[i].command;
  return nullptr;
}

// Replaces the command of a known id or appends a new slot, so an id occurs once. Slots are not
// removed; an empty command stands for none. The command must not lie inside this map, because
// growing frees the old slots before it is copied.
void ChildCommandMap_Set(ChildCommandMap* map, uint32_t id, const CommandString& command) {
  for (uint32_t i = 0; i < map->count; ++i) {
    if (map->slots[i].id == id) {
      map->slots[i].command = command;
      return;
    }
  }
  if (map->count == map->capacity) {
    const uint32_t grown = map->capacity ? map->capacity * 2 : 4;
    ChildCommandMap::Slot* slots = new ChildCommandMap::Slot[grown];
    for (uint32_t i = 0; i < map->count; ++i) slots[i] = map->slots[i];
    delete[] map->slots;
    map->slots = slots;
    map->capacity = grown;
  }
  map->slots[map->count].id = id;
  map->slots[map->count].command = command;
  ++map->count;
}
