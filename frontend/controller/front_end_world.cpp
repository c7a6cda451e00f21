/*
 * Connects the front-end controller's interface classes to the engine: the loader, menu pages,
 * popups, network, lobby, profile, game modes, entities and drawing. Most methods pass straight on
 * to a free function or service, some with a guard for a missing page, lobby or player. The parts
 * with logic of their own build the in-world screen's scene from the mouse ray, release the
 * cutscenes a scene load added, and find and activate cutscene controllers. Drawing is split in
 * two: the update only notes which frame is wanted, and FrontEndWorld_DrawPending draws it later.
 * The small state this needs is kept in file-local variables.
 */
#include "frontend/controller/frontend_answers.h"
#include "frontend/controller/frontend_answers.h"
#include "frontend/lobby/lobby_menus.h"
#include "frontend/multiplayer/multiplayer_root.h"

#include "animation/services/camera_service.h"
#include "animation/services/net_link_service.h"
#include "animation/services/net_service.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/presentation/cutscene_controller.h"
#include "entity/manager/entity_manager.h"
#include "frontend/options/display_options.h"
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/containers/string.h"
#include "foundation/text/name_hash.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/clock.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/menus/main_menu.h"
#include "frontend/popups/front_end_popups.h"
#include "frontend/popups/multiplayer_popups.h"
#include "frontend/multiplayer/lobby_menus_hooks.h"
#include "frontend/multiplayer/server_browser.h"
#include "frontend/multiplayer/stats_pages.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_bodies.h"
#include "game/flow/services/game_multiplayer_outcome.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "hud/loadout/loadout_data.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_header.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/services/gui_service.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/message_box.h"
#include "network/base/net_message.h"
#include "render/scene/lights/light.h"
#include "resources/async_loader.h"
#include "resources/resource_context.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_module.h"
#include "app/input/pointer.h"
#include "foundation/math/matrix3.h"
#include "game/cameras/view/camera.h"
#include "gui/manager/gui_screen.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"
#include "render/scene/environment/screen_parts.h"
#include "resources/textures/texture_streaming.h"

namespace {

bool g_extraHeadersLoaded = false;
bool g_brightnessAdjusted = false;
bool g_frontEndReady = false;
// The cutscenes loaded before the front-end scene's load was queued.
std::vector<uint32_t> g_cutscenesBefore;
// True between Scene_NoteCutscenes and the release that uses its list. It keeps a release without
// a fresh list from removing cutscenes the scene load did not add.
bool g_cutscenesNoted = false;

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares without regard to ASCII case. Neither pointer may be null;
// CutsceneController_FindByName passes "" in place of a null.
bool SameText(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
    if (!*a) return true;
  }
}

void TransitionStep() { FrontEnd_UpdateTransitions(); }

// The game settings back to their defaults for the current mode (co-op or
// campaign by the single-player flag).
void FrontEnd_ResetServerSettings() { ServerSettings_SetDefaults(ServerSettings_Active()); }

// The common end of both kinds of frame. Quads and lines are flushed on both sides of the wait, so
// whatever is queued before the effects worker is done still goes out ahead of EndFrame. The movie
// and console are drawn after that.
void EndOfDraw() {
  RenderEffectsModule* fx = RenderEffectsModule_Get();
  RenderService* render = RenderService_Get();
  render->FlushQuadsAndLines();
  fx->WaitForWorker();
  render->FlushQuadsAndLines();
  render->EndFrame();
  GuiService_Get()->DrawMovieAndConsole();
}

}  // namespace

// ---- the loader

int32_t FrontendLoader::Loader_State() { return Loader_GetState(); }
// The leading :: is needed here and in the other methods that share a free function's name:
// without it the name would find the member itself, and the call would recurse without end.
void FrontendLoader::Loader_SetIdle() { ::Loader_SetIdle(); }
void FrontendLoader::Loader_ClearQueue() { ::Loader_ClearQueue(); }
void FrontendLoader::Loader_QueueFile(const char* path) { Loader_AddFile(path, nullptr); }
// Success is read back from the loader's state: the answer is true only if the loader is in
// kLoaderLoading right after the start.
bool FrontendLoader::Loader_Start(uint32_t context, uint32_t textureGroup) {
  ::Loader_Start(context, textureGroup);
  return Loader_GetState() == kLoaderLoading;
}
void FrontendLoader::Loader_Update() { ::Loader_Update(); }
void FrontendLoader::Loader_OpenLoadingScreen(const char* file, uint32_t pageId, bool takesInput) {
  ::Loader_OpenLoadingScreen(file, pageId, takesInput);
}
void FrontendLoader::Loader_CloseLoadingPages() { ::Loader_CloseLoadingPages(); }
void FrontendLoader::Loader_SetReadyToContinue(bool ready) { ::Loader_SetReadyToContinue(ready); }
void FrontendLoader::ResourceContext_Release(uint32_t context) { ::ResourceContext_Release(context); }
// Takes the name hashes of the cutscenes registered now, replacing an earlier list. It must run
// before the scene's own cutscenes are loaded, since Scene_ReleaseCutscenes spares only what is
// listed here.
void FrontendLoader::Scene_NoteCutscenes() {
  g_cutscenesBefore.clear();
  CutsceneRegistry_ForEach([](CutscenePlayer* p, void*) { g_cutscenesBefore.push_back(NameHash_Compute(p->name)); },
                           nullptr);
  g_cutscenesNoted = true;
}
void FrontendLoader::Scene_ReleaseCutscenes() {
  if (!g_cutscenesNoted) return;
  std::vector<uint32_t> added;
  // Removes what was registered since the list was taken: with A and B noted and A, B and C
  // registered now, only C goes. The keys are gathered first and removed afterwards, so the
  // registry does not change while it is being walked.
  CutsceneRegistry_ForEach(
      [](CutscenePlayer* p, void* out) {
        const uint32_t key = NameHash_Compute(p->name);
        for (uint32_t before : g_cutscenesBefore)
          if (before == key) return;
        static_cast<std::vector<uint32_t>*>(out)->push_back(key);
      },
      &added);
  for (uint32_t key : added) CutsceneRegistry_Remove(key);
  g_cutscenesNoted = false;
}
// Blocks until the load under way has ended, pumping the loader itself because no frame runs
// meanwhile. The loading pages are closed only after that.
void FrontendGameStates::Game_StopLoading() {
  while (Loader_GetState() == kLoaderLoading) ::Loader_Update();
  ::Loader_CloseLoadingPages();
}

// ---- the lobby

bool FrontendLobby::Lobby_MatchInterrupted() { return MultiplayerRoot_State().matchInterrupted; }

// ---- the GUI

bool FrontendMenuPages::Gui_Initialised() { return true; }
// An id with no loaded page is ignored, so callers need not test GUIMenu_IsPageLoaded first.
void FrontendMenuPages::GUIMenu_OpenPage(uint32_t pageId, uint32_t focus, bool takeFocus, bool backLink) {
  if (GUIMenu_FindPage(pageId)) ::GUIMenu_OpenPage(pageId, focus, takeFocus, backLink);
}
void FrontendMenuPages::GUIMenu_ClosePage(uint32_t pageId, bool immediately) {
  if (::GUIMenu_IsPageOpen(pageId)) ::GUIMenu_ClosePage(pageId, immediately);
}
bool FrontendMenuPages::GUIMenu_IsPageOpen(uint32_t pageId) { return ::GUIMenu_IsPageOpen(pageId); }
// True for a page that is on the open list but still in its opening state. Once the state moves on
// the answer is false, although GUIMenu_IsPageOpen stays true.
bool FrontendMenuPages::GUIMenu_IsPageOpenUnshown(uint32_t pageId) {
  const MenuPage* page = GUIMenu_FindPage(pageId);
  return page && ::GUIMenu_IsPageOpen(pageId) && page->state == kMenuPageOpening;
}
bool FrontendMenuPages::GUIMenu_IsPageLoaded(uint32_t pageId) { return GUIMenu_FindPage(pageId) != nullptr; }
void FrontendMenuPages::GUIMenu_CloseAllOpen() {
  // Closing takes a page off the list only once it has closed, so the ids
  // are gathered first.
  uint32_t ids[64];
  // count is both the number of ids held and the next free place; the loop's second test keeps it
  // within the 64 entries. Pages already closing are passed over below, so their closing is not
  // started a second time.
  uint32_t count = 0;
  for (uint32_t i = 0; i < GUIMenu_OpenPageCount() && count < 64; ++i) ids[count++] = GUIMenu_OpenPageIdAt(i);
  for (uint32_t i = 0; i < count; ++i)
    if (!GUIMenu_IsPageClosing(ids[i])) ::GUIMenu_ClosePage(ids[i], false);
}
void FrontendPopups::MessageBox_CloseAll() { ::MessageBox_CloseAll(); }
void FrontendPopups::FrontEndPopup_Open(uint32_t text, uint32_t table, int32_t priority, void (*yes)(), void (*no)(),
                                        uint32_t style) {
  FrontEndPopup_OpenFn(text, table, priority, yes, no, style);
}
bool FrontendPopups::Leaderboards_Waiting() {
  return MainMenu_State().leaderboardsRequested || LeaderboardsPage_State().opened;
}
// A popup that does not exist counts as not queued; the same holds for the campaign popup below.
bool FrontendPopups::NetLinkStatusPopup_Queued() {
  const NetLinkStatusPopup* p = NetLinkStatusPopup_Get();
  return p && MessageBox_IsQueued(p);
}
bool FrontendPopups::CampaignContinuePopup_Queued() {
  const CampaignContinuePopup* p = CampaignContinuePopup_Get();
  return p && MessageBox_IsQueued(p);
}
// Both tests are needed to cover a box still waiting in the queue and one already open on screen.
bool FrontendPopups::MessageBox_AnyQueued() { return MessageBox_QueueCount() > 0 || GUIMenu_IsMessageBoxOpen(); }
// While the message box has the focus, the header still belongs to the page the box will return
// to. GUIMenu_CurrentPageId differs in that it reports the message box page itself.
uint32_t FrontendMenuPages::GUIMenu_HeaderPage() {
  const uint32_t focused = GUIMenu_GetFocusedPageId();
  return focused == kFrontEndMessageBoxPage ? MessageBox_ReturnPage() : focused;
}
void FrontendMenuPages::GUIMenu_SetBackLink(uint32_t pageId, uint32_t backPage, uint32_t backFocus) {
  if (MenuPage* page = GUIMenu_FindPage(pageId)) {
    page->backLinkPage = backPage;
    page->backLinkWidget = backFocus;
  }
}
// The page stored by GUIMenu_SetBackLink, or 0 when the page is not loaded.
uint32_t FrontendMenuPages::MenuPage_GetReturnPageId(uint32_t pageId) {
  const MenuPage* page = GUIMenu_FindPage(pageId);
  return page ? page->backLinkPage : 0;
}
void FrontendScreen::Gui_ClearInputPolling() { GUIMenu_ClearInputPolling(); }
bool FrontendScreen::GUIMenu_HasTopPointerPage() { return GUIMenu_FindTopOffscreenPage() != nullptr; }

// ---- the in-world screen

bool FrontendScreen::Screen_Scene(FrontEndScreenScene* out) {
  // Without a camera, and likewise when the ray hits nothing, the method returns before it writes
  // to out. The caller's scene then keeps its earlier contents, so the return value has to be
  // checked.
  const Camera* cam = Camera_Current();
  if (!cam) return false;
  // The mouse over the whole back buffer: its fractions of the screen.
  const Pointer* mouse = Pointer_Current();
  // The mouse fractions run from 0 to 1, so less 0.5 they span half a unit to either side, matched
  // by the depth of 0.5. The centre gives (0, 0, 0.5), straight ahead; the right edge with
  // tanHalfFovX 1 gives (0.5, 0, 0.5), which is 45 degrees to the right.
  float d[3] = {(mouse->x - 0.5f) * cam->tanHalfFovX, (mouse->y - 0.5f) * cam->tanHalfFovY, 0.5f};
  // Cannot be zero, because the depth part is 0.5 whatever the mouse position, so the division
  // below is well defined.
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (float& c : d) c /= len;
  const Vec3 right = Matrix3_Column(cam->orientation, 0), down = Matrix3_Column(cam->orientation, 1),
             ahead = Matrix3_Column(cam->orientation, 2);
  RayQuery q{};
  q.origin = cam->position;
  // Turns the direction from camera space into world space as a sum of the camera's three axes,
  // each weighted by its part of d. The second axis points down, in step with a mouse y that grows
  // downwards.
  q.direction = Vec3{right.x * d[0] + down.x * d[1] + ahead.x * d[2], right.y * d[0] + down.y * d[1] + ahead.y * d[2],
                     right.z * d[0] + down.z * d[1] + ahead.z * d[2]};
  q.maxDistance = kRayUnbounded;
  q.includeMask = -1;
  RayHit hit;
  // Prepared once for the two casts below, which work on the same hit in turn.
  RayHit_Reset(&hit, q);
  bool any = WorldCollision_RayCast(q, &hit);
  // The call stands left of || so that the instances are tested even when the world was already
  // hit; with the operands swapped, the second cast would be skipped.
  any = Instances_RayCast(q, &hit) || any;
  if (!any) return false;
  out->hit = true;
  // The point lies hit.distance along the ray from the camera, and is what the screen parts are
  // later compared with.
  out->hitPoint[0] = q.origin.x + q.direction.x * hit.distance;
  out->hitPoint[1] = q.origin.y + q.direction.y * hit.distance;
  out->hitPoint[2] = q.origin.z + q.direction.z * hit.distance;
  // Looked up anew for each scene, so the slot follows the texture if streaming has placed it
  // elsewhere. It is compared with the parts' own textureSlot to tell which of them shows the GUI.
  out->guiTextureSlot = TextureStreaming_FindSlot(NameHash_ComputeNoExtension("/GUIMenu_Output.bmp"));
  std::vector<SceneScreenPart> parts;
  SceneScreenParts_Gather(&parts);
  out->parts.clear();
  // The level's screens are the parts of one model: the last first.
  for (size_t i = parts.size(); i-- > 0;) {
    // The loop tests i before lowering it, so the unsigned index does not wrap: three parts are
    // visited as 2, 1, 0, and an empty list not at all.
    const SceneScreenPart& s = parts[i];
    FrontEndScreenPart& p = out->parts.emplace_back();
    p.flags = s.flags;
    p.textureSlot = s.textureSlot;
    // Judged by the bounding sphere, so a part counts as visible when its sphere reaches into the
    // view, even if its surface does not.
    p.visible = Camera_SphereInFrustum(Vec3{s.centre[0], s.centre[1], s.centre[2]}, s.radius);
    // The sizes are those of the destination arrays, so SceneScreenPart must keep the same layout:
    // four corners of three floats, a centre of three, and six planes of four. A change to either
    // struct has to be made in both.
    std::memcpy(p.corners, s.corners, sizeof p.corners);
    std::memcpy(p.centre, s.centre, sizeof p.centre);
    p.radius = s.radius;
    std::memcpy(p.planes, s.planes, sizeof p.planes);
  }
  // The display's size, as the pages are placed for it between the GUI
  // texture's passes (their pointer tests run then).
  GUIMenu_GetLayoutScreenSize(&out->width, &out->height);
  // The same test as GUIMenu_HasTopPointerPage, taken here so that the scene holds all that the
  // cursor mapping needs.
  out->pointerPage = GUIMenu_FindTopOffscreenPage() != nullptr;
  return true;
}

void FrontendScreen::Gui_SetCursor(int32_t x, int32_t y) {
  Pointer* mouse = Pointer_Current();
  // Negative positions become 0 before the conversion; unsigned, -5 would turn into 4294967291.
  // There is no upper limit here, so a position beyond the right or bottom edge is stored as
  // given.
  mouse->pixelX = uint32_t(x < 0 ? 0 : x);
  mouse->pixelY = uint32_t(y < 0 ? 0 : y);
  // Marks the pixel position as set from the in-world screen. The mark stays until
  // FrameHandlers_Remove clears it on leaving the front end.
  mouse->pixelsPlaced = 1;
}

void FrontendScreen::Gui_SetPointerOffScreen(bool off) { GUIMenu_SetPointerOffScreen(off); }
void FrontendScreen::GUIMenu_Render() { ::GUIMenu_Render(); }

// ---- the network game and the lobby

bool FrontendNetGame::NetGame_Exists() { return NetService_Get()->NetGame_Exists(); }
void FrontendNetGame::NetGame_End() { NetService_Get()->NetGame_End(); }
void FrontendNetGame::NetGame_Create() { Game_BeginNetGame(); }
// A lobby match's network game, made at the launch, goes on into the level.
bool FrontendNetGame::NetGame_Persists() { return GameFlow_Vars().networked && NetService_Get()->LobbyGameStarted(); }
int32_t FrontendLobby::Lobby_State() { return NetService_Get()->LobbyState(); }
bool FrontendLobby::Lobby_SessionExists() { return NetService_Get()->LobbyExists(); }
int32_t FrontendNetLink::NetLink_Status() { return NetService_Get()->NetLink_Status(); }
int32_t FrontendNetLink::NetLink_Level() { return NetService_Get()->NetLink_Level(); }
int32_t FrontendNetLink::NetLink_Error() { return int32_t(NetService_Get()->NetLink_ErrorBits()); }
int32_t FrontendNetLink::NetLink_Mode() { return NetLinkService_Get()->NetLink_Mode(); }
bool FrontendNetLink::NetLink_Connect(int32_t mode) { return NetService_Get()->NetLink_Connect(mode); }
void FrontendNetLink::NetLink_SetError(int32_t value) { NetLinkService_Get()->NetLink_SetError(value); }
int32_t FrontendNetLink::NetLink_StartState() { return NetLinkService_Get()->NetLink_StartState(); }
bool FrontendLobby::Lobby_OutsideJoinPending() { return NetLinkService_Get()->Lobby_OutsideJoinPending(); }
int32_t FrontendNetLink::NetLink_Type() { return NetService_Get()->NetLink_Type(); }
void FrontendNetLink::NetLink_SetStatus(int32_t status) { NetLinkService_Get()->NetLink_SetStatus(status); }
// Both: the basic link was established and the link falls back to it.
bool FrontendNetLink::NetLink_ReconnectFlags() { return NetService_Get()->NetLink_BasicLinkFlags(); }
void FrontendLobby::Lobby_SetShowFriendsOnly(bool on) { NetLinkService_Get()->Lobby_SetShowFriendsOnly(on); }
void FrontendLobbySearch::FrontendMP_LoadMatchmakingTuning() { ::FrontendMP_LoadMatchmakingTuning(); }
bool FrontendNetLink::NetLink_FullLinkDropped() { return NetLinkService_Get()->NetLink_FullLinkDropped(); }
void FrontendNetGame::Network_Shutdown() { NetService_Get()->Network_Shutdown(); }
bool FrontendLobby::Lobby_InvitedToGame() { return NetService_Get()->JoinedFromInvitation(); }
bool FrontendLobbyMenus::LobbySystem_Initialised() { return NetService_Get()->LobbyActive(); }
int32_t FrontendLobby::Lobby_ErrorCode() { return NetService_Get()->LobbyError(); }
bool FrontendLobby::Lobby_InvitePending() { return NetService_Get()->InvitationPending(); }
// Does nothing without an active lobby, so it can be called on any way out.
void FrontendLobby::Lobby_LeaveIfActive(int32_t reason) {
  if (NetService_Get()->LobbyActive()) NetService_Get()->Lobby_Leave(reason);
}
int32_t FrontendLobbySearch::Lobby_NumSearchResults() { return int32_t(NetService_Get()->LobbySearch_ResultCount()); }
// Writing the terminator into the first character is enough to make the password an empty string.
void FrontendLobbySearch::Lobby_ClearJoinPassword() { NetService_Get()->LobbySearch_Slots()->join.joinPassword[0] = 0; }
// A negative index means no result. It is dropped before the conversion, which would turn -1 into
// 4294967295.
void FrontendLobbySearch::ServerBrowser_JoinResult(int32_t index) {
  if (index >= 0) ::ServerBrowser_JoinResult(uint32_t(index));
}
bool FrontendLobbyMenus::LobbyMenus_Initialised() { return LobbyMenus_State().initialised; }
void FrontendLobbyMenus::LobbyMenus_Shutdown() { ::LobbyMenus_Shutdown(); }
bool FrontendLobbyMenus::LobbyMenus_Active() { return ::LobbyMenus_Active(); }
bool FrontendLobbyMenus::LobbyMenus_Update() { return ::LobbyMenus_Update(); }
bool FrontendLobbyMenus::LobbyMenus_QuitRequested() { return LobbyMenus_State().quitRequested != 0; }
void FrontendLobbyMenus::LobbyMenus_ResetState() { ::LobbyMenus_ResetState(); }
void FrontendProfile::HudText_LoadIconColours() { ::HudText_LoadIconColours(); }

// ---- the multiplayer status popups and the records pages

bool FrontendMenuPages::GUIMenu_IsPageClosing(uint32_t pageId) { return ::GUIMenu_IsPageClosing(pageId); }
void FrontendMenuPages::GUIMenu_GoBack(uint32_t pageId) {
  if (MenuPage* page = GUIMenu_FindPage(pageId)) ::GUIMenu_GoBack(page);
}
uint32_t FrontendMenuPages::GUIMenu_CurrentPageId() { return GUIMenu_GetFocusedPageId(); }
uint32_t FrontendMenuPages::GUIMenu_PageState(uint32_t pageId) {
  const MenuPage* page = GUIMenu_FindPage(pageId);
  return page ? page->state : 0;
}
// Wider than the test in Loader_Start: every state other than idle and finished counts as loading,
// not just kLoaderLoading.
bool FrontendLoader::Loader_Loading() {
  const int32_t state = Loader_State();
  return state != kLoaderIdle && state != kLoaderFinished;
}
// Without a lobby the answer is 0 and the player count is not asked for.
uint32_t FrontendLobby::Lobby_MemberCount() {
  return NetService_Get()->LobbyExists() ? NetService_Get()->LobbyPlayerCount() : 0;
}
uint8_t FrontendLobby::Lobby_FlagsByte() { return NetService_Get()->Lobby_FlagsByte(); }
bool FrontendLobby::Lobby_IsHost() { return NetService_Get()->Lobby_IsHost(); }
void FrontendMatchRules::MapRotation_Advance() { GameMultiplayerSetup_Get()->MapRotation_Advance(); }
int32_t FrontendLobbySearch::Automatch_State() { return NetService_Get()->Automatch_State(); }
void FrontendLobbySearch::Automatch_Begin() { NetService_Get()->Matchmaking_BeginAutomatch(); }
void FrontendLobbySearch::Automatch_Cancel() { NetService_Get()->Matchmaking_CancelAutomatch(); }
void FrontendLobbySearch::Automatch_Accept() { NetService_Get()->Automatch_SetAccept(); }
uint32_t FrontendMatchRules::Rules_RequiredPlayers() { return GameMultiplayerOutcome_Get()->Rules_RequiredPlayers(); }
int32_t FrontendMatchRules::Rules_OutcomeCode() { return GameMultiplayerOutcome_Get()->Rules_OutcomeCode(); }
void FrontendMatchRules::Rules_SetOutcomeCode(int32_t code) {
  GameMultiplayerOutcome_Get()->Rules_SetOutcomeCode(code);
}
float FrontendMatchRules::Rules_MatchEndTime() { return GameMultiplayerOutcome_Get()->Rules_MatchEndTime(); }
bool FrontendLobbyMenus::LobbyMenus_LaunchAbort() { return LobbyMenusHooks_Get()->LobbyMenus_LaunchAbort(); }
void FrontendLobbyMenus::LobbyMenus_Initialise() { LobbyMenusHooks_Get()->LobbyMenus_Initialise(); }
bool FrontendLobbyMenus::LobbyMenus_SettingsKnown() { return LobbyMenusHooks_Get()->LobbyMenus_SettingsKnown(); }
void FrontendLobbyMenus::LobbyMenus_SetSessionKind() { LobbyMenusHooks_Get()->LobbyMenus_SetSessionKind(); }
void FrontendLobbyMenus::LobbyMenus_LeaveLobby() { LobbyMenusHooks_Get()->LobbyMenus_LeaveLobby(); }
void FrontendLobbySearch::ServerBrowser_Refresh() { ::ServerBrowser_Refresh(false); }
int32_t FrontendLobbyMenus::Session_GameType() { return int32_t(GameType_Current()); }
int32_t FrontendGameStates::GameState_Current() { return GameFlow_Vars().state.current; }
int32_t FrontendGameStates::GameState_Requested() { return GameFlow_Vars().state.requested; }
void FrontendGameStates::GameState_Request(int32_t state) { ::GameState_Request(state); }
bool FrontendMatchRules::Loadout_Confirmed() { return Loadout_State().confirmed != 0; }
bool FrontendMatchRules::Rules_AllLoadoutsConfirmed() {
  return GameMultiplayerBodies_Get()->MultiplayerRules_AllLoadoutsConfirmed();
}
void FrontendGameMode::GameSettings_SetFrontEndAdversarial(bool on) { GameType_SetFrontEndAdversarial(on); }
int32_t FrontendProfile::Profile_LoadAndSaveResult() { return Profile_PendingLoad(); }

// ---- the profile and the game settings

uint32_t FrontendProfile::ProfileOp_Pending() { return ::ProfileOp_Pending(); }
// With the store disabled no scan is made, the same condition as for the scan on the first
// front-end frame.
void FrontendProfile::ProfileStore_ScanSlots() {
  if (ProfileStore_Get().storeEnabled) ::ProfileStore_ScanSlots();
}
void FrontendProfile::ProfileOp_RequestSave() { ProfileOp_RequestByKey(0); }
bool FrontendProfile::Profile_SaveFound() { return !ProfileStore_Get().noProfileFile; }
void FrontendProfile::Profile_SetFrontEndReady(bool on) { g_frontEndReady = on; }
// The help form of the command must not change the display settings, so it does nothing.
void FrontendProfile::DisplayOptions_OnInit(bool help) {
  if (!help) ::DisplayOptions_OnInit();
}
bool FrontendProfile::Profile_BrightnessAdjusted() { return g_brightnessAdjusted; }
// Nothing clears this mark, so it holds until the program ends.
void FrontendProfile::Profile_SetBrightnessAdjusted() { g_brightnessAdjusted = true; }
// From here on Profile_SaveFound answers true, until the store sets the flag again.
void FrontendProfile::Profile_ClearNoSaveFound() { ProfileStore_Get().noProfileFile = 0; }
bool FrontendGameMode::Levels_ExtraHeadersLoaded() { return g_extraHeadersLoaded; }
void FrontendGameMode::Levels_LoadExtraHeaders() {
  LevelHeaders_LoadExtra();
  // Set after the load has returned, so Levels_ExtraHeadersLoaded does not answer true while the
  // headers are still being read.
  g_extraHeadersLoaded = true;
}
void FrontendGameMode::Levels_FreeExtraHeaders() { g_extraHeadersLoaded = false; }
bool FrontendGameMode::Game_IsSinglePlayer() { return GameType_IsSinglePlayer(); }
void FrontendGameMode::Game_SetSinglePlayer(bool on) { GameType_SetSinglePlayer(on); }
bool FrontendGameMode::Game_IsAdversarial() { return GameType_IsAdversarial(); }
bool FrontendGameMode::Game_IsFrontEndAdversarial() { return GameType_IsFrontEndAdversarial(); }
void FrontendGameMode::GameSettings_ClearMultiplayerFlags() {}
void FrontendGameMode::Game_SetTimeScale(float scale) { Time_SetScale(scale); }
void FrontendGameMode::GameSettings_SetDefaults() { FrontEnd_ResetServerSettings(); }
int32_t FrontendGameStates::TopMode_Current() { return GameFlow_Vars().mode.current; }
int32_t FrontendGameStates::TopMode_Requested() { return GameFlow_Vars().mode.requested; }
void FrontendGameStates::TopMode_Request(int32_t mode) { ::TopMode_Request(mode); }
bool FrontendGameStates::ScreenFade_Running() { return SceneService_Get()->ScreenFade_Running(); }

// ---- entities and the frame lists

void FrontendLevelWorld::Entities_StartLevel() {
  // Blueprints are applied first, so that the state is initialised on entities that already have
  // them.
  Entities_ApplyBlueprints();
  Entities_InitialiseState();
}
void FrontendLevelWorld::Entities_StartAllObjects() { RuntimeObjects_Start(); }
void FrontendLevelWorld::FrameHandlers_Insert() {
  // Puts FrontEnd_UpdateTransitions into the update list behind the anchor step. The step id is
  // the one FrameHandlers_Remove takes out again, so each insertion should be paired with one
  // removal.
  StageList_InsertAfter(Engine_StageList(kStageListUpdate), kFrontEndTransitionAnchor, kFrontEndTransitionStep,
                        FunctionFunctor(&TransitionStep));
}
void FrontendLevelWorld::FrameHandlers_Remove() {
  StageList_Remove(Engine_StageList(kStageListUpdate), kFrontEndTransitionStep);
  // Leaving the front end: the mouse poll places the GUI cursor again.
  Pointer_Current()->pixelsPlaced = 0;
}
void FrontendLevelWorld::FrameHandlers_Run() { StageList_Run(Engine_StageList(kStageListUpdate)); }

// ---- drawing

// The controller's frame is drawn when the game flow asks for it, after the
// update: the update only chooses which frame it is.
namespace {

enum PendingDraw { kDrawNone, kDrawBlack, kDrawMenu };
// Holds a single choice: if the update asks for both a black frame and a menu frame, the later
// request wins.
PendingDraw g_pendingDraw = kDrawNone;
// Belongs to the last menu request and is read only when kDrawMenu is pending.
bool g_pendingClearOverlay = false;

// A frame without the scene: the GUI pages over a plain fill. The fill has to come before
// GUIMenu_Render, or it would cover the pages.
void DrawBlack() {
  RenderService* render = RenderService_Get();
  render->BeginFrame();
  render->FillScreen(0xFF000000u);
  ::GUIMenu_Render();
  LightSystem_Unlock();
  EndOfDraw();
}

// A frame with the scene, whose drawing is done by the steps of the first stage list. The scene
// frame is opened before the render frame, and the GUI's EndOfFrame comes last, after the frame
// has been ended; the black frame has neither of these two calls.
void DrawMenu(bool clearOverlay) {
  RenderService* render = RenderService_Get();
  SceneService_Get()->BeginSceneFrame();
  render->BeginFrame();
  StageList_Run(Engine_StageList(kStageListFirst));
  // Must follow the stage list and precede EndOfDraw, which ends the frame.
  if (clearOverlay) render->FillScreen(0x00000000u);
  // The scene is drawn: lights may be created and released again.
  LightSystem_Unlock();
  EndOfDraw();
  GuiService_Get()->EndOfFrame();
}

}  // namespace

void FrontendScreen::Render_BlackFrame() { g_pendingDraw = kDrawBlack; }

void FrontendScreen::Render_MenuFrame(bool clearOverlay) {
  g_pendingDraw = kDrawMenu;
  g_pendingClearOverlay = clearOverlay;
}

void FrontEndWorld_DrawPending() {
  const PendingDraw kind = g_pendingDraw;
  // Emptied before drawing, so each request is drawn at most once and a call without a new request
  // draws nothing. A request made during the drawing is kept for the next call.
  g_pendingDraw = kDrawNone;
  if (kind == kDrawBlack) DrawBlack();
  if (kind == kDrawMenu) DrawMenu(g_pendingClearOverlay);
}

// ---- cutscenes and their controllers

bool FrontendLevelWorld::Cutscene_Find(uint32_t nameHash, bool* playing) {
  // Return value and playing are separate answers: a player that is registered but stopped gives
  // true with playing false, which is how FrontEnd_UpdateTransitions knows that a transition has
  // ended.
  CutscenePlayer* p = CutsceneRegistry_Find(nameHash);
  *playing = p && p->playing;
  return p != nullptr;
}

void FrontendLevelWorld::Cutscene_Skip(uint32_t nameHash) {
  if (CutscenePlayer* p = CutsceneRegistry_Find(nameHash)) CutscenePlayer_Skip(p);
}

// Walks the controllers and takes the first whose cutscene name matches, so with two of the same
// name the later one is not reached. Case does not matter. Without a match or a table the answer
// is false and guid is left as it was.
bool FrontendLevelWorld::CutsceneController_FindByName(const char* name, uint32_t* guid) {
  ClassObjectTable* table = CutsceneController_Table();
  if (!table) return false;
  ClassObjectTableWalk walk(table);
  while (Entity* e = walk.Next()) {
    CutsceneController* c = static_cast<CutsceneController*>(e);
    const char* own = String_Text(&c->cutsceneName);
    // A null on either side is compared as empty text, so an empty name matches a controller that
    // has no cutscene name.
    if (SameText(own ? own : "", name ? name : "")) {
      *guid = c->guid;
      return true;
    }
  }
  return false;
}

// Activates the controller by a message to its entity instead of a direct call. False means that
// no message could be allocated; true means only that it was routed, not that the cutscene is
// playing.
bool FrontendLevelWorld::CutsceneController_Activate(uint32_t guid) {
  NetMessage* m = NetMessage_Alloc(3, 0, 0, nullptr);
  if (!m) return false;
  // An entity of the level is addressed by its GUID.
  m->destination = guid;
  m->target = guid;
  NetMessage_Route(m, true, true);
  return true;
}
