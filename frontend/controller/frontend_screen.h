// The front end's screen: the menus drawn, the pointer and input polling,
// the in-world screen and the black and menu frames.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendScreen {
 public:
  virtual ~FrontendScreen() = default;
  // True when a pointer page (drawn onto the in-world screen) is open.
  virtual bool GUIMenu_HasTopPointerPage();
  virtual void GUIMenu_Render();
  // The GUI's input-polling flag: cleared while the camera moves (the
  // GUI's next update reads no input).
  virtual void Gui_ClearInputPolling();
  // ---- the in-world screen
  // The mouse, the current camera and the scene's candidate screen parts;
  // false when there is no camera or no hit.
  // The real scene: the mouse ray from the current camera against the
  // level's collision and the instanced scenery, and the scene renderer's
  // screen parts (each model's parts from the last).
  virtual bool Screen_Scene(FrontEndScreenScene* out);
  // The mouse's GUI cursor (the pixels the off-screen pages read) and the
  // GUI's pointer-off-screen flag.
  virtual void Gui_SetCursor(int32_t x, int32_t y);
  virtual void Gui_SetPointerOffScreen(bool off);
  // ---- drawing
  virtual void Render_BlackFrame();
  virtual void Render_MenuFrame(bool clearOverlay);
};

FrontendScreen* FrontendScreen_Get();
void FrontendScreen_Install(FrontendScreen* service);
