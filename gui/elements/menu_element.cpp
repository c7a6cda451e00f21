/*
 * Reads the element record, its properties and its child list, and frees what they fill. A class's
 * loader calls MenuElement_LoadRecord, which also attaches the element to its parent, and later
 * MenuElement_LoadChildren, which picks a reader by type and so recurses down the tree. Records
 * carry no length, so retired fields must still be consumed in order to keep the stream in place,
 * and a failed child ends the whole list. Properties, bindings, events and scripts are hung on the
 * element before they are filled, which lets the destructor free a half-read one.
 */
#include "gui/elements/menu_element.h"

#include <cstring>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "gui/elements/menu_drawn.h"
#include "gui/elements/menu_record.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_sound.h"
#include "gui/widgets/menu_widget.h"
#include "resources/textures/texture_streaming.h"

// Deletes the whole subtree. It does not unlink the element from its parent, so an attached
// element must be taken out with RemoveChild before it is deleted alone, or the parent would
// delete it again.
MenuElement::~MenuElement() {
  // A later element at this address must not own this one's sounds.
  GUISound_StopOwner(this);
  for (uint32_t i = 0; i < childCount; ++i) delete children[i];
  delete[] children;
  delete scripts;
  for (uint32_t i = 0; i < propertyCount; ++i) delete properties[i];
  delete[] properties;
  for (uint32_t i = 0; i < bindingCount; ++i) delete bindings[i];
  delete[] bindings;
  delete events;
}

uint32_t MenuProperty_Word(const MenuProperty* p, uint32_t index) {
  if (!p || !p->value || index >= p->valueBytes / 4) return 0;
  uint32_t w = 0;
  __builtin_memcpy(&w, p->value + 4 * index, 4);
  return w;
}

const MenuProperty* MenuElement_FindSoundMuteProperty(const MenuElement* e) {
  if (!e) return nullptr;
  for (uint32_t i = 0; i < e->propertyCount; ++i)
    if (e->properties[i] && e->properties[i]->kind == kMenuPropertySoundMute) return e->properties[i];
  return nullptr;
}

namespace {

// The new block is zeroed, and MenuProperty_Load relies on that for the closing NUL of texts and
// for the first word of an old kind 10 pair.
void SetValue(MenuProperty* p, uint32_t bytes) {
  delete[] p->value;
  p->value = bytes ? new uint8_t[bytes]() : nullptr;
  p->valueBytes = bytes;
}

}  // namespace

void MenuProperty_CopyAll(MenuElement* to, const MenuElement* from) {
  if (!from->propertyCount || to->propertyCount || to->properties) return;
  MenuElement_CopyProperties(to, from);
}

bool MenuProperty_Load(ChunkReader* s, MenuProperty* p) {
  MenuRecordReader r{s};
  uint32_t w = r.U32();
  if (!r.ok) return false;
  if (w > kMenuPropertyRecordLatest)
    return r.Fail("GUIMenu: property version %u is newer than this build reads (%u)", w, kMenuPropertyRecordLatest);
  if (w >= 1) {
    MenuCondition_Read(s, &p->condition);
    // The condition is read from the stream directly, not through r, so the stream's own state
    // shows whether it failed.
    if (s->state == kChunkFailed) return r.Fail("GUIMenu: a property's condition ends early");
  }
  p->stateMask = r.U32();
  p->kind = r.U32();
  p->valueType = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: a property ends early");
  // Before version 3, kind 10 held a single word whatever its value type. It becomes the pair's
  // second word and the first stays 0: a stored 7 gives {0, 7}.
  if (w < 3 && p->kind == 10) {
    p->valueType = kMenuValuePair;
    SetValue(p, 8);
    uint32_t second = r.U32();
    __builtin_memcpy(p->value + 4, &second, 4);
  } else {
    switch (p->valueType) {
      case kMenuValueInt:
      case kMenuValueWord:
      case kMenuValueFloat:
      case kMenuValueFloat4:
      case kMenuValueWords2:
      case kMenuValueWords4:
      case kMenuValuePair: {
        uint32_t bytes = p->valueType == kMenuValueFloat4 || p->valueType == kMenuValueWords4 ? 16
                         : p->valueType == kMenuValueWords2 || p->valueType == kMenuValuePair ? 8
                                                                                               : 4;
        SetValue(p, bytes);
        r.Take(p->value, bytes);
        if (p->valueType == kMenuValueWords2 && w < 2) r.Skip(4);
        break;
      }
      case kMenuValueWideText:
      case kMenuValueText: {
        uint32_t unit = p->valueType == kMenuValueWideText ? 2 : 1;
        uint32_t n = r.U32();
        // Dividing what is left avoids overflow in n * unit: with 10 bytes left a wide text may
        // have 5 characters. The second limit keeps the size with its NUL within 31 bits.
        if (r.ok && (n > r.Left() / unit || n >= 0x7FFFFFFFu / unit))
          return r.Fail("GUIMenu: a property text of %u characters does not fit the chunk", n);
        SetValue(p, (n + 1) * unit);
        r.Take(p->value, n * unit);
        break;
      }
      case kMenuValueTexture: {
        char name[256];
        r.Str(name, sizeof name);
        // Only the slot is stored, not the name; an empty name or a failed read stores -1 without
        // asking for a texture.
        int32_t slot = name[0] && r.ok ? TextureStreaming_AddTexture(name, TextureStreaming_CurrentGroup()) : -1;
        SetValue(p, 4);
        __builtin_memcpy(p->value, &slot, 4);
        break;
      }
      default:
        break;
    }
  }
  if (!r.ok) return r.Fail("GUIMenu: a property ends early");
  return true;
}

uint32_t MenuElement::HandleInput(const MenuInput&) { return 0; }
bool MenuElement::HandleMessage(const MenuMessage&) { return false; }
bool MenuElement::DeliverMessage(const MenuMessage&) { return false; }
void MenuElement::Draw(uint32_t, uint32_t, const RadialSector*) {}
bool MenuElement::GetClipRect(float out[4]) const { return parent && parent->GetClipRect(out); }

uint32_t Menu_LatestRecordVersion(uint32_t kind) {
  // MenuElement_LoadChildren admits pages and drawn elements up to these versions, so raise a
  // number only together with the reader that knows the new layout. 10001 is the element record
  // and 10002 the drawn-element record.
  switch (kind) {
    case 1: return 15;
    case 1001: case 1004: case 1005: case 2001: return 5;
    case 1002: return 12;
    case 1003: case 2013: case 2014: return 1;
    case 1006: case 2002: case 2006: case 2008: return 2;
    case 1007: case 2007: return 0;
    case 2003: return 3;
    case 2004: return 6;
    case 2005: return 10;
    case 2009: return 4;
    case 10001: return kMenuElementRecordLatest;
    case 10002: return 5;
    case 10003: return 3;
    default: return ~0u;
  }
}

bool MenuElement_AddChild(MenuElement* element, MenuElement* child) {
  if (!element || !child) return false;
  if (element->childCount == element->childCapacity) {
    // The capacity is 16 bits and steps by 5 from 0: 65530 may still grow to 65535, and a full
    // array of that size refuses the child.
    if (element->childCapacity > 0xFFFF - 5) return false;
    uint16_t capacity = uint16_t(element->childCapacity + 5);
    MenuElement** grown = new MenuElement*[capacity]();
    for (uint32_t i = 0; i < element->childCount; ++i) grown[i] = element->children[i];
    delete[] element->children;
    element->children = grown;
    element->childCapacity = capacity;
  }
  // The element owns the child from here and deletes it in its destructor. A former parent is not
  // told, so the child must be detached from it first.
  element->children[element->childCount++] = child;
  child->parent = element;
  return true;
}

MenuElement* MenuElement_FindChildById(MenuElement* element, uint32_t id) {
  return element ? element->FindChildById(id) : nullptr;
}

namespace {

bool SkipWords(MenuRecordReader& r, uint32_t count, uint32_t wordsEach) {
  if (!r.ok) return false;
  // Tested by division so the byte count cannot overflow: with 20 bytes left, entries of 2 words
  // fit twice, and a count of 3 is refused.
  if (count > r.Left() / (4 * wordsEach)) return r.Fail("GUIMenu: %u retired entries do not fit the chunk", count);
  r.Skip(count * 4 * wordsEach);
  return r.ok;
}

// Counts of properties and bindings: a byte from version 18, else the low
// byte of a word.
uint32_t ReadSmallCount(MenuRecordReader& r, uint32_t v) { return v >= 18 ? r.U8() : (r.U32() & 0xFF); }

}  // namespace

bool MenuElement_LoadRecord(ChunkReader* s, MenuElement* e, MenuElement* parent) {
  MenuRecordReader r{s};
  uint32_t v = r.U32();
  if (!r.ok) return false;
  if (v > kMenuElementRecordLatest)
    return r.Fail("GUIMenu: element record version %u is newer than this build reads (%u)", v,
                  kMenuElementRecordLatest);
  char name[256];
  r.Str(name, sizeof name);
  e->nameHash = name[0] ? NameHash_Compute(name) : 0;
  for (float& c : e->colour) c = r.F32();
  // The stream gives left, right, top, bottom, while the array is left, top, right, bottom: 10,
  // 110, 20, 70 becomes {10, 20, 110, 70}.
  if (v >= 20) {
    e->bounds[0] = r.F32();
    e->bounds[2] = r.F32();
    e->bounds[1] = r.F32();
    e->bounds[3] = r.F32();
  } else {
    // Older records hold a position only, which shifts the bounds already there. From zero bounds,
    // x 30 makes left and right both 30; a drawn-element record below version 4 then adds the
    // width.
    float x = r.F32(), y = r.F32();
    r.U32();
    e->bounds[0] += x;
    e->bounds[2] += x;
    e->bounds[1] += y;
    e->bounds[3] += y;
  }
  e->elementId = r.U32();
  e->flags = r.U32();
  if (v <= 6 && (e->flags & 0x20)) e->flags |= 0x400;
  if (v == 0) SkipWords(r, 2, 1);
  else if (v <= 22) SkipWords(r, r.U32(), 2);
  e->blendMode = r.U32();
  if (e->blendMode == 13) e->blendMode = 5;
  // Which retired words follow depends on the version: version 3 drops 2 + 2 words here, version 5
  // drops 2 + 4, version 12 only 4.
  if (v >= 2 && v <= 8) SkipWords(r, 2, 1);
  if (v >= 3 && v <= 21) SkipWords(r, v >= 4 ? 4 : 2, 1);
  if (v >= 22) {
    r.U32();
    r.U32();
    uint32_t n = r.U32();
    if (r.ok && n > r.Left()) return r.Fail("GUIMenu: %u retired bytes do not fit the chunk", n);
    r.Skip(n);
  }
  if (v >= 10) {
    MenuCondition_Read(s, &e->visibility);
  } else if (v >= 5) {
    MenuCondition_SetTermCount(&e->visibility, 1);
    MenuConditionTerm_Read(s, &e->visibility.terms[0]);
    MenuConditionTerm& t = e->visibility.terms[0];
    // Versions 5 to 9 hold exactly one term. One with neither a variable nor a command counts as
    // no condition, so the term count goes back to 0.
    if (!t.variable.name[0] && !t.command.text[0]) MenuCondition_SetTermCount(&e->visibility, 0);
  }
  if (!r.ok || s->state == kChunkFailed) return r.Fail("GUIMenu: an element record ends early");
  // Records carry no length: a property or binding that cannot be read
  // leaves nothing to resume from, so it fails the record.
  if (v >= 6) {
    uint32_t n = ReadSmallCount(r, v);
    // A count of 0 keeps the properties the element already has; any other replaces them all. The
    // count fits a byte, since older words keep their low byte only: 0x0102 gives 2.
    if (n && r.ok) {
      for (uint32_t i = 0; i < e->propertyCount; ++i) delete e->properties[i];
      delete[] e->properties;
      e->properties = new MenuProperty*[n]();
      e->propertyCapacity = uint8_t(n);
      e->propertyCount = 0;
      for (uint32_t i = 0; i < n; ++i) {
        MenuProperty* p = new MenuProperty;
        e->properties[e->propertyCount++] = p;
        if (!MenuProperty_Load(s, p)) return r.Fail("GUIMenu: element %x: property %u cannot be read", e->elementId, i);
      }
    }
  }
  if (v >= 8) {
    uint32_t n = ReadSmallCount(r, v);
    if (n && r.ok) {
      for (uint32_t i = 0; i < e->bindingCount; ++i) delete e->bindings[i];
      delete[] e->bindings;
      e->bindings = new MenuAnimBinding*[n]();
      e->bindingCapacity = uint8_t(n);
      e->bindingCount = 0;
      for (uint32_t i = 0; i < n; ++i) {
        MenuAnimBinding* b = new MenuAnimBinding;
        e->bindings[e->bindingCount++] = b;
        if (!MenuAnimBinding_Load(s, b))
          return r.Fail("GUIMenu: element %x: animation binding %u cannot be read", e->elementId, i);
      }
    }
    bool anchorsDone = false;
    if (v == 12) {
      char skip[1024];
      r.Str(skip, sizeof skip);
      r.Str(skip, 256);
    } else if (v >= 13) {
      uint32_t n = r.U32();
      if (r.ok && n > r.Left() / 16) return r.Fail("GUIMenu: %u retired texts do not fit the chunk", n);
      char skip[1024];
      for (uint32_t i = 0; i < n && r.ok; ++i) {
        r.U32();
        r.Str(skip, sizeof skip);
        r.Str(skip, sizeof skip);
        r.Str(skip, sizeof skip);
      }
      if (v == 14) {
        r.U32();
        uint32_t m = r.U32();
        // Bits 1 and 2 set the horizontal anchor, 4 and 8 the vertical, the lower bit winning: 9
        // gives hAnchor 1 and vAnchor 2. With neither bit set, that anchor keeps its value.
        if (e->flags & 0x8000) {
          e->hAnchor = (m & 1) ? 1 : (m & 2) ? 2 : e->hAnchor;
          e->vAnchor = (m & 4) ? 1 : (m & 8) ? 2 : e->vAnchor;
        }
      } else if (v >= 15) {
        e->hAnchor = r.U32();
        e->vAnchor = r.U32();
        e->pivotX = r.F32();
        e->pivotY = r.F32();
        anchorsDone = true;
      }
    }
    // Comes after the version 14 bits and overrides them. It has to test flag 0x4000 before the
    // flag is cleared for versions under 15.
    if (!anchorsDone && v <= 14 && (e->flags & 0x4000)) e->hAnchor = e->vAnchor = 3;
  }
  if (!r.ok) return r.Fail("GUIMenu: an element record ends early");
  // Once this succeeds the parent owns the element, so a caller must not delete it on a later
  // failure; MenuVisual_LoadChild tells the two cases apart by e->parent.
  if (parent && !MenuElement_AddChild(parent, e)) return r.Fail("GUIMenu: element %x cannot be attached", e->elementId);
  if (v < 15) e->flags &= ~0x4000u;
  if (v >= 16) {
    uint32_t mode = v >= 23 ? r.U8() : (r.U32() & 0xFF);
    // Before version 20 only the low four bits count: 0x19 gives 9.
    if (v < 20) mode &= 0x0F;
    e->scaleMode = uint8_t(mode);
  }
  if (v >= 19) r.Skip(4);
  // The presence byte is in the stream only from version 21; testing the version first keeps older
  // records from losing a byte.
  if (v >= 21 && r.U8() != 0) {
    if (!e->events) e->events = new MenuEventList;
    if (!MenuEventList_Load(s, e->events))
      return r.Fail("GUIMenu: element %x: its event list cannot be read", e->elementId);
  }
  if (v >= 24 && r.U8() != 0) {
    if (!e->scripts) e->scripts = new MenuElementScripts;
    // Each command is led by a word, and its two texts follow only when that word is 0.
    if (r.U32() == 0) {
      r.Str(e->scripts->updateCommand.text, kMenuScriptTextBytes);
      r.Str(e->scripts->updateCommand.parameter, kMenuScriptTextBytes);
    }
    if (r.U32() == 0) {
      r.Str(e->scripts->visibilityCommand.text, kMenuScriptTextBytes);
      r.Str(e->scripts->visibilityCommand.parameter, kMenuScriptTextBytes);
    }
    e->scripts->updateDefault = r.U32();
    e->scripts->visibilityDefault = r.U32();
  }
  if (v >= 27) {
    e->scrollFactor = r.F32();
    e->followsScroll = r.U8() != 0;
  }
  if (!r.ok) return r.Fail("GUIMenu: an element record ends early");
  return true;
}

bool MenuElement_LoadChildren(ChunkReader* s, MenuElement* element, uint32_t depth) {
  MenuRecordReader r{s};
  uint32_t count = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: a child list ends early");
  // Each child takes at least its version and type words.
  if (count > 0xFFFF || count > r.Left() / 8)
    return r.Fail("GUIMenu: a child list of %u children does not fit (at most 65535 and the chunk)", count);
  if (count && depth >= kMenuMaxNesting)
    return r.Fail("GUIMenu: menu elements nest deeper than %u", kMenuMaxNesting);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t version = r.U32();
    uint32_t typeId = r.U32();
    if (!r.ok) return r.Fail("GUIMenu: a child list ends early");
    if (typeId == 1 && version <= Menu_LatestRecordVersion(1)) {
      if (!MenuPage_LoadNested(s, version, depth + 1)) return false;
      continue;
    }
    // Three answers: a negative one hands the child on to the checks below, 0 is a failed read,
    // and a positive one means the child was read.
    if (int32_t read = MenuWidget_LoadChild(s, typeId, version, element, depth); read >= 0) {
      if (read == 0) return false;
      continue;
    }
    if (MenuVisual_IsDrawnType(typeId) && version <= Menu_LatestRecordVersion(typeId)) {
      if (!MenuVisual_LoadChild(s, element, typeId, version, depth + 1)) return false;
      continue;
    }
    // Records carry no length: one that cannot be read cannot be skipped.
    return r.Fail("GUIMenu: element type %u version %u cannot be read; the page is dropped", typeId, version);
  }
  return true;
}
