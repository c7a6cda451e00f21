#include "frontend/controller/front_end_install.h"

#include "app/engine.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/services/frontend_service.h"

namespace {

// The game flow's questions answered by the controller; the entries the
// controller does not own keep the null answers.
class FrontEndControllerService final : public FrontEndService {
 public:
  void FrontEnd_Enter() override { ::FrontEnd_Enter(); }
  void FrontEnd_Exit() override { ::FrontEnd_Exit(); }
  // The save slots are scanned on the first front-end frame as well as by
  // the boot checks: a level started from the title page by a script or
  // the console ("Core.StartGame") then saves over the profile it read,
  // never over one it did not load.
  void FrontEnd_Update() override {
    ProfileStoreState& store = ProfileStore_Get();
    if (!store.frontEndScanned && store.storeEnabled) ProfileStore_ScanSlots();
    ::FrontEnd_Update();
  }
  // The state whose enter action last ran.
  int32_t State() override { return FrontEnd_Record().previousState; }
  bool PassedTitleScreen() override { return FrontEnd_Record().startPressed != 0; }
  bool Busy() override { return FrontEnd_Record().busy != 0; }
  bool Blocking() override { return FrontEnd_Record().blocking != 0; }
  bool AdversarialShown() override { return FrontEnd_Record().adversarialShown != 0; }
  void ClearLevelSelected() override { FrontEnd_Record().levelSelected = 0; }
  void SetGameEntered() override { FrontEnd_Record().returnedFromGame = 1; }
  void ClearMessageBoxPages() override {}
  bool AllWeaponsUnlocked() override { return FrontEnd_UnlockLevels(); }
  void LoadOwnFiles() override { FrontEnd_QueueSceneLoad(false, false); }
  void FrontEnd_DrawFrame() override { FrontEndWorld_DrawPending(); }
};

FrontEndControllerService g_service;
bool g_installed = false;

void FrontEndInitStep() {
  FrontEnd_RegisterVariables();
  FrontEnd_RegisterCommands();
  FrontEnd_RegisterTransitionCommands();
}

}  // namespace

void FrontEnd_Install() {
  // After the GUI's start-up steps and the game's own.
  Engine_AddStep(kEnginePhaseInitSecond, 12095, "FrontEnd_Init", &FrontEndInitStep);
  FrontEndService_Install(&g_service);
  g_installed = true;
}

bool FrontEnd_Installed() { return g_installed; }
