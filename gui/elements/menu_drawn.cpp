/*
 * Creates, reads and copies the elements that draw themselves, and holds the helpers their classes
 * use while drawing. Loading runs from MenuVisual_LoadChild through the type switch to the class's
 * own Load, where MenuVisual_Load takes the element record first and the drawn layer second. A
 * draw passes one gate that hands the rectangle and the widened state mask to DrawElement.
 * Animation values come from one installed callback table; until it is installed, nothing
 * animates.
 */
#include "gui/elements/menu_drawn.h"

#include "gui/elements/menu_fmv.h"
#include "gui/elements/menu_image.h"
#include "gui/elements/menu_layout.h"
#include "gui/elements/menu_model_view.h"
#include "gui/elements/menu_custom.h"
#include "gui/elements/menu_path.h"
#include "gui/elements/menu_status_text.h"
#include "gui/elements/menu_record.h"
#include "gui/elements/menu_text.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_screen.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"

void MenuVisual::Draw(uint32_t stateMask, uint32_t, const RadialSector* mask) {
  if (flags & 0x100) return;
  DrawElement(stateMask | extraStateMask, rect, mask);
}

void MenuVisual::Reset() {
  MenuElement::Reset();
  extraStateMask = 0;
  clipToParent = false;
}

bool MenuVisual::HandleMessage(const MenuMessage& m) {
  if (m.kind == kMenuMessageOpened) return OnReset();
  if (m.kind == kMenuMessageClosing) return OnClosing();
  return false;
}

bool MenuVisual::DeliverMessage(const MenuMessage& m) {
  // The element's own answer is dropped: a drawn leaf returns false here even if its handler
  // returned true, so its siblings still hear the message.
  HandleMessage(m);
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i] && children[i]->DeliverMessage(m)) return true;
  return false;
}

bool MenuVisual_Load(ChunkReader* s, MenuVisual* e, MenuElement* parent) {
  if (!MenuElement_LoadRecord(s, e, parent)) return false;
  MenuRecordReader r{s};
  const uint32_t v = r.U32();
  if (!r.ok) return r.Fail("GUIMenu: element %x: its drawn-element record ends early", e->elementId);
  if (v > Menu_LatestRecordVersion(10002)) return true;
  // Before version 4 the record holds a size, not edges, so it builds on the left and top the
  // element record has set: left 100 and width 50 give right 150.
  if (v < 4) {
    const float w = r.F32(), h = r.F32();
    e->bounds[2] = e->bounds[0] + w;
    e->bounds[3] = e->bounds[1] + h;
  }
  if (v == 1 || v == 2) {
    uint8_t mode = r.U8();
    if (v == 1 && (mode & 1)) mode = 9;
    e->scaleMode = mode;
    // A non-zero mode also replaces the parent's, unless the parent is a page (type 1). In version
    // 1 a byte of 3 has its low bit set, becomes 9 and so reaches the parent too.
    if (mode && parent && parent->typeId != 1) parent->scaleMode = 9;
    r.U32();
    r.U32();
  }
  if (v >= 5) e->clipToParent = r.U8() != 0;
  if (!r.ok) return r.Fail("GUIMenu: element %x: its drawn-element record ends early", e->elementId);
  return true;
}

void MenuVisual_CopyFrom(MenuVisual* e, const MenuVisual* src) { e->clipToParent = src->clipToParent; }

void MenuVisual::CopyFrom(const MenuElement* other) {
  MenuElement::CopyFrom(other);
  if (other && other != this && MenuVisual_IsDrawnType(other->typeId))
    MenuVisual_CopyFrom(this, static_cast<const MenuVisual*>(other));
}

bool MenuVisual_IsDrawnType(uint32_t typeId) {
  return typeId >= 1001 && typeId <= 1007;
}

MenuVisual* MenuVisual_Create(uint32_t typeId) {
  switch (typeId) {
    case 1001: return new MenuImage;
    case 1002: return new MenuText;
    case 1003: return new MenuPath;
    case 1004: return new MenuModelView;
    case 1005: return new MenuStatusText;
    case 1006: return new MenuFmv;
    case 1007: return new MenuCustom;
    default: return nullptr;
  }
}

bool MenuVisual_LoadChild(ChunkReader* s, MenuElement* parent, uint32_t typeId, uint32_t version, uint32_t depth) {
  MenuVisual* e = MenuVisual_Create(typeId);
  if (!e) return false;
  if (e->Load(s, parent, version, depth)) return true;
  // Once attached the parent owns it (and the page goes with it).
  if (!e->parent) delete e;
  return false;
}

// ---- what drawing shares --------------------------------------------------------

namespace {

uint32_t Channel(float c) {
  // The negated test also sends NaN to 0. The product further down is truncated, so 0.5 gives 127.
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return uint32_t(c * 255.0f);
}

// Borrowed, not copied: the installed table must stay alive as long as it is installed.
const MenuDrawnAnimation* g_animation = nullptr;

}  // namespace

uint32_t MenuColour_Pack(const float rgba[4]) {
  return Channel(rgba[3]) << 24 | Channel(rgba[0]) << 16 | Channel(rgba[1]) << 8 | Channel(rgba[2]);
}

uint32_t MenuColour_ScaleByte(uint32_t packed, uint32_t shift, float factor) {
  // Alpha 0x80 with factor 0.5 is 128 * 0.5 = 64, so 0x80FFFFFF becomes 0x40FFFFFF. Clamping comes
  // before the cast, since converting an out-of-range float to an integer is undefined.
  const float scaled = float((packed >> shift) & 0xFF) * factor;
  const uint32_t b = !(scaled > 0.0f) ? 0 : scaled >= 255.0f ? 255 : uint32_t(scaled);
  return (packed & ~(0xFFu << shift)) | b << shift;
}

float MenuProperty_Float(const MenuProperty* p, uint32_t index) {
  const uint32_t w = MenuProperty_Word(p, index);
  float f;
  __builtin_memcpy(&f, &w, 4);
  return f;
}

bool MenuProperty_Applies(MenuProperty* p, uint32_t stateMask) {
  return p && (p->stateMask & stateMask) != 0 && MenuCondition_Evaluate(&p->condition);
}

bool MenuVisual_PageSize(const MenuElement* e, float* width, float* height) {
  const MenuPage* page = MenuElement_GetRootPage(e);
  if (!page) return false;
  *width = page->rect[2] - page->rect[0];
  *height = page->rect[3] - page->rect[1];
  return true;
}

void MenuDrawnAnimation_Install(const MenuDrawnAnimation* animation) { g_animation = animation; }

void MenuVisual_ApplyAnimations(MenuElement* element, uint32_t stateMask, MenuAnimApply apply, void* context) {
  if (!g_animation) return;
  // The page's own bindings still run, as the type test comes after them; nothing above that page
  // is visited.
  for (MenuElement* e = element; e; e = e->parent) {
    for (uint32_t i = 0; i < e->bindingCount; ++i) {
      // Each callback may be null. Without isActive every binding counts as active; an inactive
      // one is rewound and not asked for a value.
      if (g_animation->isActive && !g_animation->isActive(e, i, stateMask)) {
        if (g_animation->rewind) g_animation->rewind(e, i);
        continue;
      }
      MenuAnimValue value;
      if (g_animation->value && g_animation->value(e, i, &value)) apply(value, context);
    }
    if (e->typeId == 1) break;
  }
}

void MenuVisual_AddQuad(const RenderQuad& quad) {
  const GuiScreenRenderer* r = GuiScreenRenderer_Get();
  if (r && r->addQuad) r->addQuad(quad);
}

void MenuVisual_ScreenSize(float* width, float* height) {
  const RenderSizes* sizes = RenderSizes_Get();
  *width = float(sizes->areaWidth);
  *height = float(sizes->areaHeight);
}
