/*
 * Prepares the loading of a level: it tears down the previous load, picks the loading screen, and
 * queues the files that the current game type needs. LoadList_Build drives the whole sequence and
 * leaves its wait flags in the shared game-flow variables. The reset has to come first because it
 * empties the loader's queue, and the loader is started only after the last file is queued.
 */
#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/engine.h"
#include "foundation/text/text_format.h"
#include "game/flow/checkpoint.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_social.h"
#include "resources/async_loader.h"
#include "resources/resource_load.h"

namespace {

constexpr uint32_t kLoadListLevelContext = 0xB96B3E97;
constexpr uint32_t kLoadListTextureGroup = 3;
constexpr uint32_t kLoadListLoadingPage = 0x4EEE1B37;
constexpr uint32_t kLoadListLoadoutPage = 0x0C7CF6A8;
constexpr uint32_t kLoadListTutorialLevel = 0x047DF14F;

}  // namespace

// Swaps the extension after the last dot for .ts, so "Levels\a.pc" gives "Levels\a.ts". A null
// level path counts as empty and gives just ".ts"; a null or zero-sized output is left untouched.
void LevelPath_StreamingCompanion(const char* levelPath, char* out, uint32_t outSize) {
  if (!out || outSize == 0) return;
  char path[kLevelPathSize];
  std::strncpy(path, levelPath ? levelPath : "", kLevelPathSize - 1);
  // strncpy writes no terminator when the source fills the limit, and strrchr below needs one.
  path[kLevelPathSize - 1] = 0;
  char* dot = std::strrchr(path, '.');
  if (dot) *dot = 0;
  // Formatted into a path buffer of 96 bytes: the result never exceeds 95
  // characters whatever the caller's buffer.
  const uint32_t size = outSize < kLevelPathSize ? outSize : kLevelPathSize;
  String_Format(out, "%s.ts", size, 1, path);
}

void Level_ResetLoadState() {
  if (Loader_GetState() == kLoaderLoading) Loader_Cancel();
  Loader_ClearQueue();
  Loader_CloseLoadingPages();
  Engine_UnloadLevel();
  GameMultiplayerSocial_Get()->ResetVote();
}

void LoadList_Build() {
  GameFlowVars& v = GameFlow_Vars();
  const bool single = GameType_IsSinglePlayer();
  const bool adversarialNet = !single && GameType_IsAdversarial();
  const bool benchmark = Benchmark_IsRunning();
  // A client waits for the host's level. A host waits for its client only in a network game that
  // is not adversarial.
  if (!v.host) {
    v.waitForHostLevel = 1;
  } else if (!single && !GameType_IsAdversarial()) {
    v.waitForClientReady = 1;
  }
  Level_ResetLoadState();
  if (v.trace) Console_PrintfNarrow("Game flow: loading %s", Level_CurrentPath() ? Level_CurrentPath() : "");
  NetService_Get()->DisarmSendTimer();
  v.restoreFromCheckpoint = 0;
  v.loadingPageTextureSet = 0;
  v.waitingTried = 0;
  if (!benchmark && Level_BriefingPath()[0]) Resource_LoadFile(Level_BriefingPath());
  char companion[kLevelPathSize];
  LevelPath_StreamingCompanion(Level_CurrentPath(), companion, sizeof(companion));
  Loader_ClearQueue();
  if (benchmark) {
    Loader_OpenLoadingScreen("GUIMenu\\loading.gui", kLoadListLoadingPage, false);
    Loader_SetReadyToContinue(true);
  } else {
    // The loadout page holds the loader until the player has chosen.
    Loader_OpenLoadingScreen("GUIMenu\\Loadout.gui", kLoadListLoadoutPage, true);
    // A benchmark has no one to choose a loadout, so its branch above lets the loader continue at
    // once.
    Loader_SetReadyToContinue(false);
  }
  FrontEndService_Get()->MarkLoadingPageFirstUpdate();
  if (v.loadCheckpointAtStart) Checkpoint_CheckHeader();
  if (!benchmark) {
    Loader_AddFile("GUIMenu\\in_game.gui", nullptr);
    Loader_AddFile("GUIMenu\\Options.gui", nullptr);
    Loader_AddFile("GUIMenu\\global.gui", nullptr);
  }
  if (adversarialNet) {
    Loader_AddFile(Level_CurrentPath(), nullptr);
  } else {
    Loader_AddLevelFile(Level_CurrentPath());
  }
  Loader_AddFile(companion, nullptr);
  if (!single) Loader_AddFile("GUIMenu\\multiplayer.gui", nullptr);
  if (adversarialNet) {
    char chars[16];
    // Gives "Chars\MP.pc", 11 characters and a terminator, which fits the 16 bytes.
    String_Format(chars, "Chars\\MP%s", sizeof(chars), 1, ".pc");
    Loader_AddFile(chars, nullptr);
    Loader_AddFile("Chars\\MP.ts", nullptr);
  }
  Loader_Start(kLoadListLevelContext, kLoadListTextureGroup);
  // Set on each build, to 0 as well as 1, so the mark of an earlier tutorial level does not linger
  // in the HUD.
  v.tutorialLevel = Level_CurrentId() == kLoadListTutorialLevel ? 1 : 0;
  HudLevelState_Get()->SetTutorialLevel(v.tutorialLevel != 0);
}
