// The null defaults of the game flow's own services and the installed
// pointers.
#include "game/flow/services/ai_service.h"
#include "game/flow/game_flow.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/flow/services/null_defaults.h"

#include "animation/services/camera_service.h"
#include "app/input/input_install.h"
#include "animation/services/game_player_manager.h"
#include "foundation/streams/chunk_stream.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/profile_store.h"
#include "resources/services/render_service.h"
#include "render/scene/lights/light.h"

namespace {
GuiService g_flowDefaultGui;
GuiService* g_flowGui = &g_flowDefaultGui;
FrontEndService g_flowDefaultFrontEnd;
FrontEndService* g_flowFrontEnd = &g_flowDefaultFrontEnd;
AiService g_flowDefaultAi;
AiService* g_flowAi = &g_flowDefaultAi;
}  // namespace

GuiService* GuiService_Get() { return g_flowGui; }
void GuiService_Install(GuiService* service) { g_flowGui = service ? service : &g_flowDefaultGui; }
FrontEndService* FrontEndService_Get() { return g_flowFrontEnd; }
void FrontEndService_Install(FrontEndService* service) { g_flowFrontEnd = service ? service : &g_flowDefaultFrontEnd; }
bool FrontEndService_IsNullDefault() { return g_flowFrontEnd == &g_flowDefaultFrontEnd; }
AiService* AiService_Get() { return g_flowAi; }
void AiService_Install(AiService* service) { g_flowAi = service ? service : &g_flowDefaultAi; }

// The open in-game page and its elements are the HUD's in-game pages'.
int32_t FrontEndService::InGamePage() { return HudScreens_Get()->HudScreen_CurrentIndex(); }
bool FrontEndService::InGamePage_HasElement(int32_t page, uint32_t element) {
  return page >= 0 && HudScreens_Get()->InGamePage_HasElement(uint32_t(page), element);
}

void FrontEndService::QuickMatchFilters_Write(ChunkWriter* writer) { ChunkWriter_WriteU32(writer, 0); }

void FrontEndService::QuickMatchFilters_Read(ChunkReader* reader) {
  uint32_t count = 0;
  ChunkReader_ReadU32(reader, &count);
  uint32_t left = ChunkReader_BytesLeft(reader);
  if (count < left) left = count;
  uint8_t scratch[64];
  while (left > 0) {
    const uint32_t step = left < sizeof scratch ? left : uint32_t(sizeof scratch);
    if (!ChunkReader_ReadChecked(reader, scratch, step)) return;
    left -= step;
  }
}

// The null front end scans the save slots when it starts, as the real one
// does.
void FrontEndService::HighlightColours(uint32_t out[4]) {
  static const uint32_t kDefaultHighlights[4] = {0xFFFFFFFFu, 0xFF0000FFu, 0xFFFF0000u, 0xFFFFFFFFu};
  for (uint32_t i = 0; i < 4; ++i) out[i] = kDefaultHighlights[i];
}

void FrontEndService::FrontEnd_DrawFrame() {
  RenderService* r = RenderService_Get();
  r->BeginFrame();
  LightSystem_Unlock();
  // The open menu pages are drawn inside the frame, as the real front end
  // draws them.
  GuiService_Get()->GUIMenu_Render();
  r->EndFrame();
}

void FrontEndService::FrontEnd_Update() {
  // The front end's menus read the devices through the input contexts: the
  // devices are polled and the contexts evaluated first, as the game
  // frame's update list does.
  Input_UpdateAll();
  GuiService_Get()->GUIMenu_Update();
  if (!ProfileStore_Get().frontEndScanned && ProfileStore_Get().storeEnabled) ProfileStore_ScanSlots();
}

// ---- the firearms' server setting: single-round reloading follows the
// single-player flag until the server settings answer.
bool GameMultiplayerServerSettings::ServerSettings_SingleBulletReload() { return GameType_IsSinglePlayer(); }

bool GameMultiplayerBulletCam::PlayerManager_StartBulletCam(uint32_t /*manager*/, uint32_t sourceBody,
                                                            const BulletPathEvent* path, uint32_t count,
                                                            uint32_t shooterId, uint32_t shotTag, uint32_t ruleKey,
                                                            float score, bool shared) {
  return CameraService_Get()->BulletCam_Start(sourceBody, path, count, shooterId, shotTag, ruleKey, score, shared);
}
void HudScreens::InGamePage_RequestPause() { GameFlow_Vars().pauseFlag = 1; }
void GameMultiplayerPlayerManagers::PlayerManager_RequestPause(bool pause) {
  GameFlow_Vars().pauseFlag = pause ? 1 : 0;
}
void GameMultiplayerPlayerManagers::CreateLocalPlayerManager() { GamePlayerManager_Get()->LocalPlayerManager_Create(); }
void GameMultiplayerPlayerManagers::DestroyLocalPlayerManager() {
  GamePlayerManager_Get()->LocalPlayerManager_Destroy();
}
void GameMultiplayerPlayerManagers::PlayerManagers_Update() { GamePlayerManager_Get()->LocalPlayerManager_Update(); }
void GameMultiplayerPlayerManagers::PlayerManagers_PreUpdate() {
  if (GameFlow_Vars().gameStartTime == 0.0f || CameraService_Get()->FreeCameraActive()) return;
  GamePlayerControllers_Get()->PlayerControllers_Update();
}
