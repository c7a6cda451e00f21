// The menu input contexts and the photo-mode camera contexts. Two built-in
// contexts of 39 actions read the player's intent in menus: menu context 0
// serves the ordinary menus, menu context 1 the photo-mode menus; each has a
// parent on the first pad. Their bindings are fixed in code. The GUI pushes
// the current menu context while a page has the focus.
//
//   Input_CreateMenuContexts();      // GUI initialisation
//   Input_SetUpCameraContexts();     // player controller set-up
//   Input_DestroyMenuContexts();     // GUI shutdown
#pragma once
#include <cstdint>

class InputContext;

constexpr uint32_t kMenuActionCount = 39;
constexpr uint32_t kPhotoModeActionCount = 23;

// The GUI's share (built later): whether a page has the focus and which menu
// context (0 or 1) is current. Null default: no focus, context 0.
class MenuInputGui {
 public:
  virtual ~MenuInputGui() = default;
  virtual bool PageHasFocus() { return false; }
  virtual uint32_t CurrentMenuContext() { return 0; }
};
void MenuInput_SetGui(MenuInputGui* gui);

void Input_CreateMenuContexts();
void Input_SetUpCameraContexts();
void Input_DestroyMenuContexts();

// Menu context 0 or 1 (null before creation or for other indices).
InputContext* Input_MenuContext(uint32_t index);
// The current menu context as the GUI names it.
InputContext* Input_CurrentMenuContext();
// The photo-mode camera contexts: keyboard (its 23 actions allocated on
// first use) and pad (null until the first camera set-up).
InputContext* Input_PhotoModeKeyboardContext();
InputContext* Input_PhotoModePadContext();
// The 23 photo-mode action names (name hashes).
const uint32_t* Input_PhotoModeActionNames();
// Frees the photo-mode contexts (shutdown).
void Input_DestroyCameraContexts();
