// The element base's tree slots and its copies.
#include <cstring>

#include "foundation/text/name_hash.h"
#include "gui/elements/menu_element.h"

// An index past the end gives null, and a slot within range may be null too, so the walks below
// test each child before using it.
MenuElement* MenuElement::GetChild(uint32_t index) const { return index < childCount ? children[index] : nullptr; }
uint32_t MenuElement::GetChildCount() const { return childCount; }

// Id 0 means no id and finds nothing. The element itself is not tested, only what lies below it.
MenuElement* MenuElement::FindChildById(uint32_t id) {
  if (id == 0) return nullptr;
  const uint32_t n = GetChildCount();
  for (uint32_t i = 0; i < n; ++i)
    if (MenuElement* c = GetChild(i); c && c->elementId == id) return c;
  // The second pass goes deeper only once no direct child has matched, so the nearer match wins:
  // with children A and B, where B and a child of A both have id 7, B is returned.
  for (uint32_t i = 0; i < n; ++i)
    if (MenuElement* c = GetChild(i))
      if (MenuElement* hit = c->FindChildById(id)) return hit;
  return nullptr;
}

// Children are asked from last to first, so where two overlap the later one takes the hit. The
// base does not test its own rectangle and never returns itself.
MenuElement* MenuElement::HitTest(float x, float y) {
  for (uint32_t i = GetChildCount(); i-- > 0;)
    if (MenuElement* c = GetChild(i))
      if (MenuElement* hit = c->HitTest(x, y)) return hit;
  return nullptr;
}

// Takes the child out of the array without deleting it, so it stays for the caller to free or
// place elsewhere. The others keep their order, which lookup and hit testing depend on.
bool MenuElement::RemoveChild(MenuElement* child) {
  for (uint32_t i = 0; i < childCount; ++i) {
    if (children[i] != child) continue;
    for (uint32_t j = i + 1; j < childCount; ++j) children[j - 1] = children[j];
    // The shift leaves the last pointer twice: removing A from A, B, C gives B, C, C, and this
    // clears the spare slot.
    children[--childCount] = nullptr;
    return true;
  }
  return false;
}

void MenuElement::SetName(const char* text) { nameHash = text ? NameHash_Compute(text) : 0; }

void MenuCondition_CopyFrom(MenuCondition* c, const MenuCondition* src) {
  if (c == src) return;
  MenuCondition_SetTermCount(c, src->termCount);
  for (uint32_t i = 0; i < src->termCount; ++i) {
    c->terms[i] = src->terms[i];
    // The cached result was worked out for the source's term, so the copy must evaluate its own
    // first.
    c->terms[i].cacheValid = 0;
  }
  c->mode = src->mode;
  c->disabled = src->disabled;
}

// Replaces the element's properties with deep copies, so either element can later be changed or
// freed without touching the other.
void MenuElement_CopyProperties(MenuElement* e, const MenuElement* src) {
  if (e == src) return;
  for (uint32_t i = 0; i < e->propertyCount; ++i) delete e->properties[i];
  delete[] e->properties;
  e->properties = nullptr;
  // The counts are cleared before the early return, so an empty source leaves an empty element and
  // not a count over a freed array.
  e->propertyCount = e->propertyCapacity = 0;
  if (!src->propertyCount) return;
  e->properties = new MenuProperty*[src->propertyCount]();
  e->propertyCapacity = src->propertyCount;
  for (uint32_t i = 0; i < src->propertyCount; ++i) {
    const MenuProperty* s = src->properties[i];
    // Empty source slots are dropped and the copies packed: P, null, Q gives count 2 and capacity
    // 3, so an index may differ from the source's.
    if (!s) continue;
    MenuProperty* p = new MenuProperty;
    MenuCondition_CopyFrom(&p->condition, &s->condition);
    p->stateMask = s->stateMask;
    p->kind = s->kind;
    p->valueType = s->valueType;
    if (s->value && s->valueBytes) {
      p->value = new uint8_t[s->valueBytes];
      std::memcpy(p->value, s->value, s->valueBytes);
      p->valueBytes = s->valueBytes;
    }
    e->properties[e->propertyCount++] = p;
  }
}

void MenuElement_CopyBindings(MenuElement* e, const MenuElement* src) {
  if (e == src) return;
  for (uint32_t i = 0; i < e->bindingCount; ++i) delete e->bindings[i];
  delete[] e->bindings;
  e->bindings = nullptr;
  e->bindingCount = e->bindingCapacity = 0;
  if (!src->bindingCount) return;
  e->bindings = new MenuAnimBinding*[src->bindingCount]();
  e->bindingCapacity = src->bindingCount;
  for (uint32_t i = 0; i < src->bindingCount && e->bindingCount < e->bindingCapacity; ++i) {
    const MenuAnimBinding* s = src->bindings[i];
    if (!s) continue;
    MenuAnimBinding* b = new MenuAnimBinding;
    MenuCondition_CopyFrom(&b->condition, &s->condition);
    b->track = s->track;
    b->trackGeneration = s->trackGeneration;
    b->trackNameHash = s->trackNameHash;
    b->speed = s->speed;
    b->startTime = s->startTime;
    // The copy starts with the whole start time as its delay, however much of it the source has
    // already used up.
    b->delay = s->startTime;
    // Only the low five flag bits come from the source; the others keep the values of a new
    // binding.
    b->flags = (b->flags & ~0x1Fu) | (s->flags & 0x1Fu);
    e->bindings[e->bindingCount++] = b;
  }
}

// An existing list is emptied but kept, so an element that had one ends with an empty list, not
// with none, when the source has no events.
void MenuElement_CopyEvents(MenuElement* e, const MenuElement* src) {
  if (e == src) return;
  if (e->events) {
    delete[] e->events->entries;
    e->events->entries = nullptr;
    e->events->count = 0;
  }
  if (!src->events) return;
  if (!e->events) e->events = new MenuEventList;
  const uint32_t n = src->events->count;
  e->events->entries = n ? new MenuEventEntry[n] : nullptr;
  e->events->count = n;
  for (uint32_t i = 0; i < n; ++i) {
    const MenuEventEntry& s = src->events->entries[i];
    MenuEventEntry& d = e->events->entries[i];
    d.eventId = s.eventId;
    d.actions = s.actions;
    d.soundDefId = s.soundDefId;
    d.musicState = s.musicState;
    d.soundEventId = s.soundEventId;
    if (s.condition) {
      d.condition = new MenuCondition;
      MenuCondition_CopyFrom(d.condition, s.condition);
    }
  }
}

namespace {

void CopyPlacement(MenuElement* e, const MenuElement* src) {
  e->SetBounds(src->bounds);
  // Written after SetBounds, so the source's rectangle stands whatever SetBounds did to it.
  std::memcpy(e->rect, src->rect, sizeof e->rect);
  e->hAnchor = src->hAnchor;
  e->vAnchor = src->vAnchor;
  e->pivotX = src->pivotX;
  e->pivotY = src->pivotY;
  e->scaleMode = src->scaleMode;
}

}  // namespace

// Copies looks and behaviour but not id, name or children. The flags are taken whole, hidden and
// not-drawn bits included. An element keeps its own scripts when the source has none.
void MenuElement::CopyFrom(const MenuElement* src) {
  if (!src || src == this) return;
  CopyPlacement(this, src);
  flags = src->flags;
  std::memcpy(colour, src->colour, sizeof colour);
  blendMode = src->blendMode;
  MenuCondition_CopyFrom(&visibility, &src->visibility);
  MenuElement_CopyProperties(this, src);
  MenuElement_CopyBindings(this, src);
  MenuElement_CopyEvents(this, src);
  if (src->scripts) {
    if (!scripts) scripts = new MenuElementScripts;
    scripts->updateCommand = src->scripts->updateCommand;
    scripts->visibilityCommand = src->scripts->visibilityCommand;
    scripts->updateDefault = src->scripts->updateDefault;
    scripts->visibilityDefault = src->scripts->visibilityDefault;
  }
  scrollFactor = src->scrollFactor;
  followsScroll = src->followsScroll;
}

void MenuElement::CopyAspect(const MenuElement* src, uint32_t group) {
  if (!src || src == this) return;
  switch (group) {
    case 1: MenuElement_CopyBindings(this, src); break;
    case 2: MenuElement_CopyProperties(this, src); break;
    case 3: MenuCondition_CopyFrom(&visibility, &src->visibility); break;
    case 4: {
      CopyPlacement(this, src);
      // These bits make 0x4FF, which leaves out 0x100 (not drawn) and 0x200 (hidden), so copying
      // the placement does not show or hide the element. Flags 0x203 with a source of 0x104 become
      // 0x204.
      const uint32_t kept = 0x2 | 0x1 | 0x4 | 0x8 | 0x10 | 0x20 | 0x400 | 0x40 | 0x80;
      flags = (flags & ~kept) | (src->flags & kept);
      break;
    }
    case 5:
      std::memcpy(colour, src->colour, sizeof colour);
      blendMode = src->blendMode;
      break;
    case 6: MenuElement_CopyEvents(this, src); break;
    default: break;
  }
}
