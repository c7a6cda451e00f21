/*
 * Creates, binds and frees the two menu contexts and the two photo-mode contexts, all held in
 * file-level pointers that the getters hand out. The menu bindings come from the tables below, the
 * photo-mode ones from blueprints matched to the list of action names. Input_CreateMenuContexts
 * binds menu context 0 only; Input_SetUpCameraContexts binds menu context 1, so it has to run
 * after creation for that context to get its controls. The installed GUI object decides which menu
 * context is pushed on creation and popped on destruction.
 */
#include "app/input/menu_contexts.h"

#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "foundation/text/name_hash.h"

namespace {

MenuInputGui g_menuGuiNull;
// Never null: MenuInput_SetGui puts the default object back for a null argument, so callers use it
// unchecked.
MenuInputGui* g_menuGui = &g_menuGuiNull;

InputContext* g_menuContexts[2] = {nullptr, nullptr};
// True only while both entries of g_menuContexts are valid; Input_MenuContext relies on it instead
// of testing the entries.
bool g_menuContextsExist = false;
InputContext* g_photoKeyboard = nullptr;
InputContext* g_photoPad = nullptr;

// Keyboard controls of the pressed actions 0 to 14 (the held actions 15 to
// 29 take the same keys).
const uint32_t kMenuKeys[15] = {38, 40, 37, 39, 13, 112, 113, 114, 9, 116, 33, 34, 103, 105, 8};
// Pad controls of the same actions; 14 (back, B) is left out on menu
// context 1.
const uint32_t kMenuPadButtons[15] = {kPadDPadUp,      kPadDPadDown,    kPadDPadLeft,          kPadDPadRight,
                                      kPadA,           kPadX,           kPadY,                 kPadRightStickButton,
                                      kPadBack,        kPadStart,       kPadLeftShoulder,      kPadRightShoulder,
                                      kPadLeftTrigger, kPadRightTrigger, kPadB};
constexpr uint32_t kMenuKeyEscape = 27;
constexpr uint32_t kMenuKeyTab = 9;
constexpr uint32_t kMenuKeyF12 = 123;

// A null context ends the loop before its first step, so callers may pass one.
void MenuContexts_ClearAll(InputContext* c) {
  for (uint32_t a = 0; c && a < c->actionCount; ++a) InputContext_ClearAction(c, a);
}

// Both menu contexts' keyboard and mouse bindings, in their fixed order.
void MenuContexts_AddKeyboard(InputContext* c, bool wheel) {
  // Each key serves two actions 15 apart, one for the press and one for the held state: key 13 at
  // index 4 drives action 4 when it goes down and action 19 while it stays down.
  for (uint32_t a = 0; a < 15; ++a) InputContext_AddButton(c, a, kMenuKeys[a], kHoldPressed);
  for (uint32_t a = 0; a < 15; ++a) InputContext_AddButton(c, 15 + a, kMenuKeys[a], kHoldLevel);
  InputContext_AddHoldBinding(c, kMenuKeyTab);
  // Escape is a second binding of back: action 14 and its held twin 29 already have key 8 from the
  // table.
  InputContext_AddButton(c, 14, kMenuKeyEscape, kHoldPressed);
  InputContext_AddButton(c, 29, kMenuKeyEscape, kHoldLevel);
  InputContext_AddButton(c, 31, kMousePrimary, kHoldPressed);
  InputContext_AddButton(c, 32, kMousePrimary, kHoldLevel);
  if (wheel) {
    InputContext_AddButton(c, 35, kMouseWheelForward, kHoldPressed);
    InputContext_AddButton(c, 36, kMouseWheelBackward, kHoldPressed);
  }
}

// The pad parent's bindings: menu context 0 has back, the left stick and the
// hold binding on Start; menu context 1 neither back nor the stick, and the
// hold binding on Back.
void MenuContexts_AddPad(InputContext* p, bool photoMenu) {
  // Back is the last table entry, so stopping at 14 drops kPadB from action 14 and from its held
  // twin 29 as well.
  const uint32_t buttons = photoMenu ? 14u : 15u;
  for (uint32_t a = 0; a < buttons; ++a) InputContext_AddButton(p, a, kMenuPadButtons[a], kHoldPressed);
  for (uint32_t a = 0; a < buttons; ++a) InputContext_AddButton(p, 15 + a, kMenuPadButtons[a], kHoldLevel);
  InputContext_AddHoldBinding(p, photoMenu ? kPadBack : kPadStart);
  if (photoMenu) return;
  // Relies on the four left stick controls being numbered in the order of actions 0 to 3. With d =
  // 2, kPadLeftUp + 2 joins kPadDPadLeft on action 2, so stick and D-pad steer the same actions.
  for (uint32_t d = 0; d < 4; ++d) InputContext_AddButton(p, d, kPadLeftUp + d, kHoldPressed);
  for (uint32_t d = 0; d < 4; ++d) InputContext_AddButton(p, 15 + d, kPadLeftUp + d, kHoldLevel);
}

// Creates the pad parent on first need and returns the existing one afterwards. The result is null
// when creation fails, and callers then skip the pad bindings; a later call tries again.
InputContext* MenuContexts_EnsureParent(InputContext* c) {
  if (!c->parent) {
    c->parent = InputContext_Create(1);
    if (c->parent) InputContext_AllocActions(c->parent, kMenuActionCount);
  }
  if (c->parent) c->parent->deviceSlot = 1;
  return c->parent;
}

uint32_t PhotoMode_Key(const char* name) { return NameHash_Compute(name); }

}  // namespace

// The pointer is kept, not owned: the object must stay alive until another one or null is set.
void MenuInput_SetGui(MenuInputGui* gui) { g_menuGui = gui ? gui : &g_menuGuiNull; }

// The position in this table is the action index used by both photo-mode contexts, so reordering
// it moves bindings: "capture" is entry 14, the action that Input_SetUpCameraContexts gives F12.
// The hashes are computed once, on the first call.
const uint32_t* Input_PhotoModeActionNames() {
  static const uint32_t names[kPhotoModeActionCount] = {
      PhotoMode_Key("move_fb"),  PhotoMode_Key("move_rl"),    PhotoMode_Key("move_ud"),
      PhotoMode_Key("roll"),     PhotoMode_Key("pitch"),      PhotoMode_Key("yaw"),
      PhotoMode_Key("fast"),     PhotoMode_Key("fast_alt"),   0x2C8D072Bu,
      PhotoMode_Key("slow"),     PhotoMode_Key("slow_alt"),   PhotoMode_Key("reset_roll"),
      0x74D1DB63u,               PhotoMode_Key("zoom"),       PhotoMode_Key("capture"),
      PhotoMode_Key("nextpage"), PhotoMode_Key("previouspage"), PhotoMode_Key("hide"),
      PhotoMode_Key("reset"),    PhotoMode_Key("save"),       PhotoMode_Key("toggle_photomode"),
      0xF4D7EA4Fu,               PhotoMode_Key("pause")};
  return names;
}

InputContext* Input_MenuContext(uint32_t index) {
  return g_menuContextsExist && index < 2 ? g_menuContexts[index] : nullptr;
}

InputContext* Input_CurrentMenuContext() { return Input_MenuContext(g_menuGui->CurrentMenuContext()); }

// Creates the context when there is none, so even a plain query can allocate. A failed creation
// returns null and is tried again on the next call.
InputContext* Input_PhotoModeKeyboardContext() {
  if (!g_photoKeyboard) {
    g_photoKeyboard = InputContext_Create(0);
    if (g_photoKeyboard) InputContext_AllocActions(g_photoKeyboard, kPhotoModeActionCount);
  }
  return g_photoKeyboard;
}

InputContext* Input_PhotoModePadContext() { return g_photoPad; }

// The first successful call builds the contexts; later calls skip to the deactivation and push at
// the end.
void Input_CreateMenuContexts() {
  if (!g_menuContextsExist) {
    g_menuContexts[0] = InputContext_Create(0);
    g_menuContexts[1] = InputContext_Create(0);
    g_menuContextsExist = g_menuContexts[0] && g_menuContexts[1];
    // It is both or neither: if one creation fails, the other context is given up too, and a later
    // call starts from scratch.
    if (!g_menuContextsExist) {
      InputContext_Destroy(g_menuContexts[0]);
      InputContext_Destroy(g_menuContexts[1]);
      g_menuContexts[0] = g_menuContexts[1] = nullptr;
      return;
    }
    // Only context 0 gets actions and bindings here; context 1 stays empty until the camera set-up
    // fills it.
    InputContext* c = g_menuContexts[0];
    InputContext_AllocActions(c, kMenuActionCount);
    MenuContexts_AddKeyboard(c, true);
    if (InputContext* p = MenuContexts_EnsureParent(c)) MenuContexts_AddPad(p, false);
  }
  InputContext_DeactivateChain(g_menuContexts[0]);
  // Input_DestroyMenuContexts pops under the same condition, so push and pop both follow the GUI's
  // focus.
  if (g_menuGui->PageHasFocus())
    if (InputContext* current = Input_CurrentMenuContext()) InputContext_Push(current);
}

// May run repeatedly: contexts are created once and kept, while their bindings are cleared and
// rebuilt each time.
void Input_SetUpCameraContexts() {
  // Each set-up builds the bindings anew: the old lists go first, so that a
  // key rebound later rewrites the only binding of its action.
  InputContext* keyboard = Input_PhotoModeKeyboardContext();
  if (keyboard) {
    keyboard->deviceSlot = 0;
    MenuContexts_ClearAll(keyboard);
    InputContext_LoadFromBlueprint(keyboard, NameHash_Compute("photomodekeymouse"), Input_PhotoModeActionNames());
  }
  if (!g_photoPad) {
    g_photoPad = InputContext_Create(1);
    if (g_photoPad) InputContext_AllocActions(g_photoPad, kPhotoModeActionCount);
  }
  if (g_photoPad) {
    g_photoPad->deviceSlot = 1;
    MenuContexts_ClearAll(g_photoPad);
    InputContext_LoadFromBlueprint(g_photoPad, NameHash_Compute("photomodepad"), Input_PhotoModeActionNames());
  }
  // Without the menu contexts this part is skipped, and menu context 1 gets its bindings only from
  // a set-up that runs after their creation.
  if (g_menuContextsExist) {
    InputContext* c = g_menuContexts[1];
    InputContext_AllocActions(c, kMenuActionCount);  // once: nothing when allocated
    MenuContexts_ClearAll(c);
    MenuContexts_AddKeyboard(c, false);
    if (InputContext* p = MenuContexts_EnsureParent(c)) {
      MenuContexts_ClearAll(p);
      MenuContexts_AddPad(p, true);
    }
  }
  // Has to follow the clearing and the blueprint load above, or the clearing would remove this
  // extra binding again.
  if (keyboard) InputContext_AddButton(keyboard, 14, kMenuKeyF12, kHoldPressed);
}

void Input_DestroyMenuContexts() {
  if (!g_menuContextsExist) return;
  // The pop must come before the flag is cleared, because Input_CurrentMenuContext returns null
  // from then on, and before the contexts are freed.
  if (g_menuGui->PageHasFocus())
    if (InputContext* current = Input_CurrentMenuContext()) InputContext_Pop(current);
  InputContext_Destroy(g_menuContexts[0]);
  InputContext_Destroy(g_menuContexts[1]);
  g_menuContexts[0] = g_menuContexts[1] = nullptr;
  g_menuContextsExist = false;
}

void Input_DestroyCameraContexts() {
  // A context still on the active stack leaves it first: the stack never
  // holds a freed context.
  if (g_photoKeyboard) InputContext_Pop(g_photoKeyboard);
  if (g_photoPad) InputContext_Pop(g_photoPad);
  InputContext_Destroy(g_photoKeyboard);
  InputContext_Destroy(g_photoPad);
  // With the pointers null, the keyboard getter and the next camera set-up create new contexts.
  g_photoKeyboard = g_photoPad = nullptr;
}
