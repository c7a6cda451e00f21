// The prompts' console variables and the render commands the "hud" page's
// text elements run.
#include <cstdio>

#include "app/console.h"
#include "app/console_registry.h"
#include "gui/elements/menu_element.h"
#include "gui/elements/menu_text.h"
#include "gui/manager/gui_menu.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/prompts/hud_prompts.h"
#include "hud/prompts/prompt_data.h"

// Ids that reach the item-line check in RenderInfo are below kPromptNone, so starting from that
// value guarantees that the first item line counts as a change.
static_assert(HudPromptVars{}.lastItemLine == kPromptNone);

namespace {

// Returns the live entry numbered `skip`, counting from 0. Entries with an id of kPromptNone or
// above use up no count: in a list of live, none, live, a skip of 1 gives the third entry. Null
// when the list runs out.
const HudPromptEntry* FirstLive(const HudPromptEntry* e, int32_t skip) {
  for (; e; e = e->next) {
    if (e->promptId >= int32_t(kPromptNone)) continue;
    if (skip-- == 0) return e;
  }
  return nullptr;
}

// Blanks the element's text; the false result lets a render command end with a single return when
// it has nothing to show.
bool Empty() {
  Console_Print(u"");
  return false;
}

// Prints `format` with "%s" taking `name` and "%i"/"%d" taking `count`.
bool PrintFormatted(const char16_t* format, const char16_t* name, int32_t count) {
  char16_t out[512];
  uint32_t n = 0;
  auto put = [&](char16_t c) {
    // Keeps one place for the terminator, so output beyond 511 characters is cut off.
    if (n + 1 < 512) out[n++] = c;
  };
  for (const char16_t* p = format; *p; ++p) {
    // Reading p[1] is within bounds because p[0] is not the terminator. Other sequences are copied
    // as they stand, and order is free: "%s x%i" with "Rope" and 3 gives "Rope x3".
    if (p[0] == u'%' && (p[1] == u's' || p[1] == u'i' || p[1] == u'd' || p[1] == u'%')) {
      ++p;
      if (*p == u'%') {
        put(u'%');
      } else if (*p == u's') {
        for (const char16_t* s = name ? name : u""; *s; ++s) put(*s);
      } else {
        // The longest int32_t, -2147483648, takes 11 characters and a terminator.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", count);
        for (const char* d = digits; *d; ++d) put(char16_t(*d));
      }
      continue;
    }
    put(*p);
  }
  out[n] = 0;
  Console_Print(out);
  return true;
}

const char16_t* WeaponName(const HudPromptEntry* e) {
  return HudPrompt_LookupObjectName(NameHash_Compute(kPromptWeaponRecords), uint32_t(e->recordKey), true);
}
const char16_t* ItemName(const HudPromptEntry* e) {
  return HudPrompt_LookupObjectName(NameHash_Compute(kPromptItemRecords), uint32_t(e->recordKey), false);
}

bool RenderAction(int32_t index, bool noArgument, bool help) {
  if (help || noArgument) return true;
  HudPromptQueue* q = HudPrompt_Manager();
  // The argument selects the nth live action prompt, so several text elements can each show their
  // own. A negative index shows nothing.
  const HudPromptEntry* e = q && index >= 0 ? FirstLive(q->actionHead, index) : nullptr;
  const char16_t* text = HudPrompt_EntryText(e);
  if (!text) return Empty();
  // These two prompts carry a weapon name; if the name is not found the line goes blank rather
  // than showing a gap.
  if (e->promptId == 22 || e->promptId == 25) {
    const char16_t* name = WeaponName(e);
    if (!name) return Empty();
    return PrintFormatted(text, name, e->count);
  }
  Console_Print(text);
  return true;
}

bool RenderInfo(bool help) {
  if (help) return true;
  HudPromptQueue* q = HudPrompt_Manager();
  const HudPromptEntry* e = q ? FirstLive(q->infoHead, 0) : nullptr;
  const char16_t* text = HudPrompt_EntryText(e);
  if (!text) return Empty();
  // Showing an info prompt also brings up a hidden weapon display. This comes before the name
  // lookup, so it happens even when the line then ends up blank.
  if (Hud_Current() && !Hud_Vars().displayWeaponsAndAmmo) Hud_RevealWeapons();
  const int32_t id = e->promptId;
  const char16_t* name = nullptr;
  if (id == 63 || id == 64) {
    name = WeaponName(e);
  } else if (id >= 66 && id <= 70) {
    uint32_t& lastLine = HudPrompt_Vars().lastItemLine;
    // A change of item line prints one blank pass before the text: going from 66 to 67, the first
    // run is empty and the second shows 67. A repeat of the same id gets no blank, even if prompts
    // outside 66 to 70 were shown between.
    if (uint32_t(id) != lastLine) {
      lastLine = uint32_t(id);
      Console_Print(u"");
      return true;
    }
    name = ItemName(e);
  } else if (id >= 71 && id <= 76) {
    name = ItemName(e);
  } else {
    Console_Print(text);
    return true;
  }
  if (!name) return Empty();
  return PrintFormatted(text, name, e->count);
}

bool RenderTutorial(int32_t, bool, bool help) {
  if (help) return true;
  HudPromptQueue* q = HudPrompt_Manager();
  const HudPromptEntry* e = q ? q->tutorial : nullptr;
  // The tutorial is a single slot, not a list, so the check FirstLive makes for the other prompts
  // is made here.
  const char16_t* text = e && e->promptId < int32_t(kPromptNone) ? HudPrompt_EntryText(e) : nullptr;
  if (!text) return Empty();
  Console_Print(text);
  return true;
}

bool RenderPriority(int32_t, bool, bool help) {
  if (help) return true;
  HudPromptQueue* q = HudPrompt_Manager();
  const HudPromptEntry* e = q ? q->priority : nullptr;
  if (!e || e->promptId >= int32_t(kPromptNone)) return Empty();
  // Rendering consumes the animation trigger and publishes the id, even for an entry without text.
  // With no live entry both variables keep their values.
  HudPrompt_Vars().triggerPriorityAnim = false;
  HudPrompt_Vars().currentPriorityId = e->promptId;
  if (const char16_t* text = HudPrompt_EntryText(e)) Console_Print(text);
  return true;
}

bool EntryTemplate(uint32_t v, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // Only entry 0 gets a line count; other entries, and each failure below, answer "0".
  if (v != 0) {
    Console_Print(u"0");
    return true;
  }
  HudPromptQueue* q = HudPrompt_Manager();
  const HudPromptEntry* e = q ? q->priority : nullptr;
  const char16_t* text = e && e->promptId < int32_t(kPromptNone) ? HudPrompt_EntryText(e) : nullptr;
  MenuElement* list = GUIMenu_FindWidgetById(NameHash_Compute(kPromptPanelList));
  // The children are read only for type ids 2000 to 3999, and the first child serves as the
  // template row.
  MenuElement* first = list && list->typeId >= 2000 && list->typeId <= 3999 && list->childCount > 0
                           ? list->children[0]
                           : nullptr;
  MenuElement* found = nullptr;
  if (first)
    for (uint32_t i = 0; i < first->childCount && !found; ++i) {
      MenuElement* c = first->children[i];
      // The text may be a direct child of the row or lie deeper; the first match ends the search.
      found = c && c->elementId == NameHash_Compute(kPromptPanelText) ? c
                                                                       : MenuElement_FindChildById(c, NameHash_Compute(kPromptPanelText));
    }
  // The type id check guards the cast to MenuText below.
  if (!text || !found || found->typeId != 1002) {
    Console_Print(u"0");
    return true;
  }
  const MenuText* t = static_cast<const MenuText*>(found);
  char16_t out[16];
  const int32_t n = HudPrompt_TemplateLines(text, int32_t(list->childCount), first->rect, t->scale);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%i", n);
  uint32_t k = 0;
  // The digits are widened one by one because Console_Print takes char16_t text.
  for (; digits[k]; ++k) out[k] = char16_t(digits[k]);
  out[k] = 0;
  Console_Print(out);
  return true;
}

void Command(ConsoleCommand* c) { Console_RegisterNewCommand(c->name, c); }

}  // namespace

void HudPrompt_RegisterVariables() {
  // The console variables are bound to the same fields that RenderPriority writes, so they show
  // its latest values.
  HudPromptVars& v = HudPrompt_Vars();
  Console_RegisterVariable(u"Corvane.HUDPrompt.DisplayPriorityTutorialPrompt", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&v.displayPriority), 0, false);
  Console_RegisterVariable(u"Corvane.HUDPrompt.CurrentPriorityTutorialPromptID", kConsoleVarInt,
                           ConsoleVarDesc_Int(&v.currentPriorityId, 0, 83), 0, false);
  Console_RegisterVariable(u"Corvane.HUDPrompt.TiggerPriorityTutorialPromptAnim", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&v.triggerPriorityAnim), 0, false);
}

void HudPrompt_RegisterCommands() {
  // This one name stands for the whole set: if it exists, none of the five commands is registered.
  if (Console_FindCommand(u"Corvane.HUDPrompt.RenderInfoPrompt")) return;
  Command(ConsoleCommand_InitIntArg(new ConsoleCommand, u"Corvane.HUDPrompt.RenderActionPrompt", &RenderAction));
  Command(ConsoleCommand_InitNoArg(new ConsoleCommand, u"Corvane.HUDPrompt.RenderInfoPrompt", &RenderInfo));
  Command(ConsoleCommand_InitIntArg(new ConsoleCommand, u"Corvane.HUDPrompt.RenderTutorialPrompt", &RenderTutorial));
  Command(ConsoleCommand_InitIntArg(new ConsoleCommand, u"Corvane.HUDPrompt.RenderPriorityTutorialPrompt",
                                    &RenderPriority));
  Command(ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Corvane.HUDPrompt.PriorityTutorialPromptEntryTemplate",
                                     &EntryTemplate));
}
