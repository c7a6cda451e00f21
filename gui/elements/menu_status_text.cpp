/*
 * Each update reads an integer variable and picks the first entry whose comparison holds; drawing
 * then lends this element's place, properties, rectangles and chosen text to the embedded `face`
 * and runs the Text drawing on it. Loading and copying fill the entry array and set
 * `face.fontIndex` to -1, so the font is looked up again from its hash. Selection has to run
 * before drawing, because a table or key of 0 draws nothing.
 */
#include "gui/elements/menu_status_text.h"

#include <cstring>

#include "foundation/text/name_hash.h"
#include "gui/elements/menu_record.h"
#include "render/core/text/text.h"

namespace {

bool EntryHolds(const MenuStatusEntry& e, int32_t v) {
  switch (e.comparison) {
    case 1: return v == e.threshold;
    case 2: return v > e.threshold;
    case 3: return v >= e.threshold;
    case 4: return v < e.threshold;
    case 5: return v <= e.threshold;
    case 6: return v != e.threshold;
    default: return true;
  }
}

}  // namespace

MenuStatusText::MenuStatusText() {
  // CopyFrom and CopyAspect test this id before they cast another element to this type.
  typeId = 1005;
  face.textFlags = 0;
  face.textTable = 0;
}

MenuStatusText::~MenuStatusText() { delete[] entries; }

void MenuStatusText_AddEntry(MenuStatusText* e, const MenuStatusEntry& entry) {
  // `entry` must not lie in this element's own array: growing frees that array before the entry is
  // stored. A full array of 5 becomes one of 10, with the old entries first and in their order.
  if (e->entryCount == e->entryCapacity) {
    const uint32_t capacity = e->entryCapacity + 5;
    MenuStatusEntry* grown = new MenuStatusEntry[capacity];
    for (uint32_t i = 0; i < e->entryCount; ++i) grown[i] = e->entries[i];
    delete[] e->entries;
    e->entries = grown;
    e->entryCapacity = capacity;
  }
  e->entries[e->entryCount++] = entry;
}

void MenuStatusText_Select(MenuStatusText* e, int32_t v) {
  e->value = v;
  // Cleared first, so that a value no entry accepts leaves 0 and 0. Order decides between
  // overlapping entries: with "> 10" before "> 0", a value of 15 takes the first and 5 the second;
  // the other way round "> 10" would never be reached.
  e->selectedTable = e->selectedKey = 0;
  for (uint32_t i = 0; i < e->entryCount; ++i) {
    const MenuStatusEntry& entry = e->entries[i];
    if (!EntryHolds(entry, v)) continue;
    e->selectedTable = entry.tableId;
    e->selectedKey = entry.key;
    std::memcpy(e->selectedColour, entry.colour, sizeof entry.colour);
    break;
  }
}

void MenuStatusText::Update(float dt) {
  MenuElement::Update(dt);
  VarRef_Resolve(&binding);
  MenuStatusText_Select(this, VarRef_GetInt(&binding));
}

bool MenuStatusText::Load(ChunkReader* s, MenuElement* parent, uint32_t v, uint32_t depth) {
  if (!MenuVisual_Load(s, this, parent)) return false;
  MenuRecordReader r{s};
  // Versions 0 and 1 store the font by name, which is hashed here; later ones store the hash
  // itself.
  if (v <= 1) {
    char font[1025];
    r.Str(font, sizeof font);
    face.fontHash = NameHash_Compute(font);
  } else {
    face.fontHash = r.U32();
  }
  face.fontIndex = -1;
  scale = r.F32();
  textFlags = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: status text %x ends early", elementId);
  if (!VarRef_Read(s, &binding)) return r.Fail("GUIMenu: status text %x: its variable cannot be read", elementId);
  VarRef_Resolve(&binding);
  const uint32_t count = r.U32();
  // The count is the record's: it must fit in what is left of the chunk.
  const uint32_t entryBytes = v >= 1 ? 32u : 28u;
  // An entry is seven 4-byte fields, 28 bytes, and the table id makes it 32 from version 1. With
  // 100 bytes left, 3 such entries pass and 4 fail. Dividing what is left avoids a product that a
  // huge count could overflow, and the check precedes the allocation.
  if (!r.ok || count > r.Left() / entryBytes)
    return r.Fail("GUIMenu: status text %x: %u entries do not fit the chunk", elementId, count);
  // Loading replaces earlier entries. The array has exactly `count` places, so the loop below
  // fills it without growing.
  delete[] entries;
  entries = count ? new MenuStatusEntry[count] : nullptr;
  entryCapacity = count;
  entryCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    MenuStatusEntry e;
    e.comparison = r.U32();
    e.threshold = r.I32();
    // Version 0 has no table field, so reading one would shift the fields after it.
    e.tableId = v >= 1 ? r.U32() : kMenuTextTableMenu;
    e.key = r.U32();
    for (float& c : e.colour) c = r.F32();
    entries[entryCount++] = e;
  }
  if (!r.ok) return r.Fail("GUIMenu: status text %x ends early", elementId);
  // The children sit between the entries and the reveal in the record, so they must be read at
  // this point.
  if (!MenuElement_LoadChildren(s, this, depth)) return false;
  if (v >= 3) {
    const bool hasReveal = r.U8() != 0;
    MenuText_EnableReveal(&face, hasReveal);
    if (hasReveal && r.ok && !face.reveal->TextAnim_Read(s))
      return r.Fail("GUIMenu: status text %x: its reveal ends early", elementId);
  }
  // A style is kept only when the font supports one. Otherwise the settings go into `scratch`,
  // which still moves the stream past them.
  if (v >= 4 && r.U8() != 0 && r.ok) {
    MenuText_EnsureStyle(&face);
    MenuTextStyle scratch;
    if (!TextEffectSettings_Read(face.style ? face.style : &scratch, s))
      return r.Fail("GUIMenu: status text %x: its style ends early", elementId);
  }
  if (!r.ok) return r.Fail("GUIMenu: status text %x ends early", elementId);
  return true;
}

void MenuStatusText::DrawElement(uint32_t stateMask, const float r[4], const RadialSector*) {
  if (selectedTable == 0 || selectedKey == 0) return;
  // The face draws as this element: its place in the tree, its properties
  // and bindings, the selected text and colour.
  face.parent = parent;
  face.properties = properties, face.propertyCount = propertyCount;
  face.bindings = bindings, face.bindingCount = bindingCount;
  face.elementId = elementId;
  face.blendMode = blendMode;
  face.scale = scale;
  face.textFlags = textFlags;
  face.marqueeSpeed = 0;
  face.caretIndex = -1;
  face.clipToParent = false;
  std::memcpy(face.colour, selectedColour, sizeof selectedColour);
  std::memcpy(face.rect, rect, sizeof rect);
  std::memcpy(face.bounds, bounds, sizeof bounds);
  // Inline text wins over a key in MenuText_CurrentText, so it is dropped before the selected
  // table and key are set.
  MenuText_ClearText(&face);
  face.textTable = selectedTable;
  face.textKey = selectedKey;
  MenuText_DrawElement(&face, stateMask, r);
  // The arrays were only lent for this draw; clearing them leaves `face` without pointers that go
  // stale when this element's arrays change.
  face.parent = nullptr;
  face.properties = nullptr, face.propertyCount = 0;
  face.bindings = nullptr, face.bindingCount = 0;
}

void MenuStatusText::CopyFrom(const MenuElement* other) {
  if (!other || other == this) return;
  MenuElement::CopyFrom(other);
  if (other->typeId == 1005) MenuStatusText_CopyFrom(this, static_cast<const MenuStatusText*>(other));
}

void MenuStatusText::CopyAspect(const MenuElement* other, uint32_t group) {
  if (!other || other == this) return;
  MenuElement::CopyAspect(other, group);
  if (group != 5 || other->typeId != 1005) return;
  const MenuStatusText* src = static_cast<const MenuStatusText*>(other);
  face.fontHash = src->face.fontHash;
  face.fontIndex = -1;
  scale = src->scale;
  textFlags = src->textFlags;
  binding = src->binding;
  // Appended entries come after the existing ones, so in the first-match selection the existing
  // ones keep precedence.
  for (uint32_t i = 0; i < src->entryCount; ++i) MenuStatusText_AddEntry(this, src->entries[i]);
  MenuText_EnableReveal(&face, src->face.reveal != nullptr);
  if (src->face.reveal && face.reveal) *face.reveal = *src->face.reveal;
}

void MenuStatusText_CopyFrom(MenuStatusText* e, const MenuStatusText* src) {
  if (e == src) return;
  MenuVisual_CopyFrom(e, src);
  e->face.fontHash = src->face.fontHash;
  e->face.fontIndex = -1;
  e->scale = src->scale;
  e->textFlags = src->textFlags;
  e->binding = src->binding;
  for (uint32_t i = 0; i < src->entryCount; ++i) MenuStatusText_AddEntry(e, src->entries[i]);
  MenuText_EnableReveal(&e->face, src->face.reveal != nullptr);
  if (src->face.reveal && e->face.reveal) *e->face.reveal = *src->face.reveal;
  // Needs the font hash copied above, since MenuText_EnsureStyle asks the font whether it supports
  // a style and may leave the pointer null.
  if (src->face.style) {
    MenuText_EnsureStyle(&e->face);
    if (e->face.style) *e->face.style = *src->face.style;
  }
}
