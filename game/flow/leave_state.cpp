/*
 * Sees a level out: waits, stops any loading and picks the next top mode. Entering starts a
 * one-second timer and asks a loader that is busy loading to cancel. Each update then drives the
 * loader until it leaves its loading state, cleans up once if a cancel was requested, and requests
 * the next mode when the timer has run out. A flag carries the request from the enter action to
 * that cleanup.
 */
#include "game/flow/leave_state.h"

#include "app/console.h"
#include "foundation/time/clock.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/level_desc.h"
#include "foundation/containers/string.h"
#include "resources/async_loader.h"

namespace {

// Codes 0..28; 7 and 20..26 have no name.
const char* const kLeaveReasonNames[] = {
    "ORVEX_NDR_NOTDISCONNECTED",
    "ORVEX_NDR_UNKNOWN",
    "ORVEX_NDR_SERVERQUIT",
    "ORVEX_NDR_SERVERKICK",
    "ORVEX_NDR_VOTED",
    "ORVEX_NDR_CHECKSUM",
    "ORVEX_NDR_CHEATING",
    "",
    "ORVEX_NDR_SERVERFULL",
    "ORVEX_NDR_PASSWORD",
    "ORVEX_NDR_VERSION",
    "ORVEX_NDR_TIMEOUT",
    "ORVEX_NDR_NETWORKING_ERROR",
    "ORVEX_NDR_SERVER_RESET",
    "ORVEX_NDR_WRONG_CHALLENGE_RESPONSE",
    "ORVEX_NDR_CLIENT_RESET",
    "ORVEX_NDR_CONNECTION_DROPPED",
    "ORVEX_NDR_PROFILE_LOGGED_OUT",
    "ORVEX_NDR_FAILED_TO_LIST_SERVER",
    "ORVEX_NDR_IDLE",
    "", "", "", "", "", "", "",
    "ORVEX_NDR_CLIENTQUIT",
    "ORVEX_NDR_LATENCY_TOO_HIGH",
};
constexpr int32_t kLeaveReasonCount = int32_t(sizeof(kLeaveReasonNames) / sizeof(kLeaveReasonNames[0]));

// Whether the enter action asked the running load to stop.
bool g_leaveAbortRequested = false;

}  // namespace

// The range is checked before the table is read, so -1 or 29 gives "" just like the unnamed codes
// 7 and 20..26.
const char* DisconnectReason_NameOf(int32_t reason) {
  return reason >= 0 && reason < kLeaveReasonCount ? kLeaveReasonNames[reason] : "";
}

const char* DisconnectReason_Name() { return DisconnectReason_NameOf(GameFlow_Vars().leaveReason); }

void Leave_Enter() {
  GameFlowVars& v = GameFlow_Vars();
  v.stateTimer = 1.0f;
  Console_Printf(u"connection terminated/failed, reason = %S", DisconnectReason_Name());
  if (Loader_IsIdle()) return;
  Loader_SetReadyToContinue(true);
  // The flag stays set until the update has cleaned up, so entering again before then sends no
  // second cancel.
  if (Loader_GetState() == kLoaderLoading && !g_leaveAbortRequested) {
    g_leaveAbortRequested = true;
    // Sets the chunk reader's abort flag too while a file is being read.
    Loader_RequestCancel();
  }
}

void Leave_Update() {
  GameFlowVars& v = GameFlow_Vars();
  // The timer also runs while the loader is still working, so the two waits overlap: after 1.5
  // seconds of loading it stands near -0.5 and adds no further delay.
  v.stateTimer -= FrameClock_Get().frameDelta;
  if (Loader_GetState() == kLoaderLoading) {
    Loader_Update();
    return;
  }
  // Reached only once the loader is out of its loading state, so the queue and pages are not
  // cleared under a running load. Clearing the flag makes this run once per cancel.
  if (g_leaveAbortRequested) {
    Loader_ClearQueue();
    Loader_CloseLoadingPages();
    g_leaveAbortRequested = false;
    HudLevelState_Get()->HideInGamePages();
    HudLevelState_Get()->ClearInventory();
    FrontEndService_Get()->CloseLoadingExtras();
  }
  if (v.stateTimer > 0.0f) return;
  if (!v.continueToNextLevel) {
    TopMode_Request(kTopModeFrontEnd);
    return;
  }
  // Only game types 0 and 14 choose a level here; the others go straight to the transition with
  // the current level unchanged.
  const uint32_t type = GameType_Current();
  if (type == 0 || type == 14) {
    const uint32_t id = Profile_CurrentLevelId(!GameType_IsSinglePlayer());
    if (id != 0) {
      FrontEndService_Get()->SelectMission(LevelList_IndexOf(id, false));
      // The chosen level becomes the current one here, as the front end's
      // mission page makes it (the same level when that page is there).
      String path;
      // When the id gives no path the current level stays as it was, and the transition is still
      // requested.
      if (LevelPath_FromLevelId(id, &path)) Level_SetCurrent(String_Text(&path));
    }
  }
  TopMode_Request(kTopModeTransition);
}

void Leave_Reset() { g_leaveAbortRequested = false; }
