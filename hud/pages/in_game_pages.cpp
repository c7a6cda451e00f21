/*
 * Gameplay code asks for in-game pages by table index, and the requests wait in a small fixed
 * queue until HudScreen_FlushRequests opens them through the GUI service. g_screen follows the
 * page used as the pause screen: InGamePages_RequestPause queues it, HudScreen_Update compares it
 * with the GUI and resumes play once it has gone, and HudScreen_CloseCurrent closes it. Who may
 * ask is checked when the request is made; whether the level is ready is checked at the flush. A
 * separate cache spares repeated searches of a page's element tree. All of this is unlocked
 * file-level state, so calls must not overlap across threads.
 */
#include "hud/pages/in_game_pages.h"

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/attrib_set.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/characters/actor/actor.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_player_managers.h"
#include "game/player/controller/player_controller.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/menu_input.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "render/effects/photomode/photo_mode.h"
#include "render/scene/world/screen_fade.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_music.h"

// One array holds two ranges: the page ids, then the element ids from kInGamePageCount on, so
// element slot 0 is entry 16. Ids can repeat: slots 6 and 27 hold the same one. Callers go by
// position, so an entry inserted in the middle would shift the slots after it.
const uint32_t InGamePageTable[kInGamePageCount + kInGameElementSlots] = {
    // pages 0..15
    0x000194F7u, 0xA558DA22u, 0xC4C126C5u, 0xFA612831u, 0x694B6D1Du, 0x9BC258A5u, 0x9656E430u, 0xE844C9B8u,
    0x205283BEu, 0xF1431C87u, 0x0C7CF6A8u, 0x4EEE1B37u, 0x0E701E7Au, 0x3711C20Du, 0x523AA876u, 0xB4423483u,
    // element slots 0..31
    0x8385368Eu, 0x69346E6Eu, 0x4AA3A4E9u, 0xDC689605u, 0x3CF7225Bu, 0x8557540Cu, 0xBE9B616Fu, 0xD7F2EDE5u,
    0x6D317617u, 0x08BBEF9Fu, 0xABCC4C45u, 0x62833FAAu, 0xBD0BD9A0u, 0x078F18FAu, 0x8603B344u, 0x23AC6A98u,
    0xA6AF0784u, 0x9751C010u, 0x325EF101u, 0x4EA00819u, 0x3417A5E4u, 0xB3B48E68u, 0x2E2AC64Eu, 0x9DFAF490u,
    0x568F8F8Du, 0x8E4BF215u, 0x0F5FD30Au, 0xBE9B616Fu, 0xF3464A37u, 0x74EEFEC9u, 0xB6740183u, 0xA33A543Bu,
    // 32..42
    0xDC9A8C2Bu, 0xDC9A8C2Cu, 0xDC9A8C2Du, 0xDC9A8C2Eu, 0xDC9A8C2Fu, 0xDC9A8C30u, 0xDC9A8C31u, 0xDC9A8C32u,
    0xDC9A8C33u, 0xDC9A8C34u, 0xDC9A8C35u,
    // 43..58
    0xB02E8B6Fu, 0xE3B3F9F8u, 0x189F5FD7u, 0xB642B88Bu, 0x12247046u, 0xB196320Bu, 0xC656DBE9u, 0x5F604893u,
    0xC8B51655u, 0x9D8C440Cu, 0x6D9874B8u, 0xEA067452u, 0x0AB635A6u, 0x9C7BFC76u, 0x28762822u, 0xEF9FE989u,
    // 59..64
    0x6829977Fu, 0x68299780u, 0x68299781u, 0x68299782u, 0x68299783u, 0x68299784u,
    // 65..88
    0xAEDB689Cu, 0x81C53FF4u, 0xFD7B4549u, 0x3B7A6910u, 0x2E5BDD4Cu, 0xB4EC10E1u, 0x1D392B97u, 0xBFF909EDu,
    0x8A0772A5u, 0x043FFC5Eu, 0x4FDA175Eu, 0xE74AF12Cu, 0x163D378Bu, 0x80E04C8Du, 0x3D915163u, 0x7B616B66u,
    0xEE265016u, 0x8325F668u, 0xEB4DC0E9u, 0x26452E43u, 0xAC15846Eu, 0x89E975A6u, 0x22DEA066u, 0xB2BD8BBBu,
};

namespace {

HudScreenState g_screen;
InGamePageRequest g_queue[kInGamePageQueueCapacity];
uint32_t g_queueCount = 0;
MenuElement* g_cache[kInGameElementSlots];
// Separates a slot that was searched from one that was not. A null in g_cache alone cannot tell,
// because "the page has no such element" is also a remembered answer.
uint8_t g_cached[kInGameElementSlots];
bool g_tutorialMission = false;

uint32_t PageId(uint32_t index) { return InGamePageTable[index]; }
bool PageOpen(uint32_t index) { return GuiService_Get()->GUIMenu_IsPageOpen(PageId(index)); }
bool PageClosing(uint32_t index) { return GuiService_Get()->GUIMenu_IsPageClosing(PageId(index)); }
// A closing page still counts for PageOpen but not here. A check on PageOpen therefore blocks
// until the page is gone, while one on PageUp lets go as soon as closing starts.
bool PageUp(uint32_t index) { return PageOpen(index) && !PageClosing(index); }

bool GameEnded() { return GameFlow_Vars().gameOver[0] != 0; }
bool Adversarial() { return !GameType_IsSinglePlayer() && GameType_IsAdversarial(); }

// Whether any player is paused: the player-info records, and in a
// single-player game the game flow's own pause (its local record).
bool AnyPaused() {
  return GamePlayerRecords_Get()->PlayerInfo_AnyPaused() ||
         (GameType_IsSinglePlayer() && GameFlow_Vars().pauseFlag != 0);
}

// A page holds the GUI focus (a loaded page's index below 160).
bool FocusHeld() { return GUIMenu_GetFocusedPageId() != 0; }

void Queue(uint32_t index, uint8_t value) {
  // A full queue drops the new request without a word and keeps the older ones. Duplicates are not
  // merged: two requests for one page take two places.
  if (g_queueCount >= kInGamePageQueueCapacity) return;
  g_queue[g_queueCount++] = {index, value};
}

// The local player manager's character, alive.
bool LocalCharacterAlive() {
  PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller();
  Actor* body = pc ? ActorRegistry_Find(pc->bodyId) : nullptr;
  return body && body->GetHealth() > 0.0f;
}

// Shared by CloseOptic and HudScreen_Update, so a condition added here changes both ways back to
// the HUD. Without a local controller or a registered actor the character counts as not alive, and
// the HUD stays away.
bool HudMayReturn() {
  return LocalCharacterAlive() && !CameraService_Get()->BulletCam_ShotRunning() && !GameEnded() &&
         !Benchmark_IsRunning();
}

void CloseOptic(uint32_t index, bool reopenHud) {
  GuiService* gui = GuiService_Get();
  if (!PageOpen(index)) return;
  gui->GUIMenu_ClosePage(PageId(index), true);
  // The optic's page is already closed here, so a dead character loses the scope without getting
  // the HUD back. The HUD page is opened directly: a request queued here would be wiped when the
  // flush that calls this empties the queue.
  if (!reopenHud || !HudMayReturn()) return;
  gui->GUIMenu_OpenPage(PageId(0), 0, 0, true);
  Hud_SetEnabled(true, 16);
}

// A help call prints nothing and still succeeds. Callers work out `yes` beforehand, so the state
// is read even then.
bool QueryAnswer(bool help, bool yes) {
  if (!help) Console_Print(yes ? u"1" : u"0");
  return true;
}
bool TutorialQuery(bool help) { return QueryAnswer(help, g_tutorialMission); }
bool CutsceneQuery(bool help) { return QueryAnswer(help, Cutscene_CameraCutsceneCount() > 0); }
bool BulletCamQuery(bool help) {
  return QueryAnswer(help, GamePlayerControllers_Get()->LocalControllerExists() &&
                               CameraService_Get()->BulletCam_ShotRunning());
}
bool BinocularsQuery(bool help) { return QueryAnswer(help, PageOpen(6)); }

bool PauseBackRequest(bool help) {
  // This only asks for the pause to end; HudScreen_Update does the resuming after the page has
  // left the GUI.
  if (!help && GamePlayerControllers_Get()->LocalControllerExists())
    GameMultiplayerPlayerManagers_Get()->PlayerManager_RequestPause(false);
  return true;
}
bool PauseDeInit(bool help) {
  if (!help) HudScreen_Update();
  return true;
}

void RegisterQuery(const char16_t* name, ConsoleNoArgFn fn) {
  // The lookup comes before the allocation, so registering the same name again creates nothing.
  if (Console_FindCommand(name)) return;
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}

}  // namespace

HudScreenState& HudScreen_State() { return g_screen; }

void InGamePages_Reset() {
  g_screen = HudScreenState{};
  g_queueCount = 0;
  InGamePage_ClearElementCache();
  g_tutorialMission = false;
}

void InGamePages_ResetScreen() {
  const HudScreenState kept = g_screen;
  g_screen = HudScreenState{};
  // MissionEndPage_Open reads lastLevel to choose the end page, so losing it here would put the
  // choice back to the default.
  g_screen.lastLevel = kept.lastLevel;
  g_screen.successValue = kept.successValue;
  g_screen.failureValue = kept.failureValue;
  // The "hud" page's request stays: on a machine that joins, the local
  // player's body (and its HUD object, which asks for the page once) is
  // bound while the level still loads, before its intro resets the screen.
  uint32_t held = 0;
  // Compacts in place; `held` never passes `i`, so no unread entry is overwritten. Requests for
  // pages 4, 0, 2, 0 leave the two for page 0, in order and with their values.
  for (uint32_t i = 0; i < g_queueCount; ++i)
    if (g_queue[i].pageIndex == 0) g_queue[held++] = g_queue[i];
  g_queueCount = held;
}

void InGamePages_RegisterQueries() {
  RegisterQuery(u"Frontend.IsCurrentMissionTutorial", &TutorialQuery);
  RegisterQuery(u"Frontend.InGame.IsInCutscene", &CutsceneQuery);
  RegisterQuery(u"Frontend.InGame.IsInBulletCam", &BulletCamQuery);
  RegisterQuery(u"Frontend.InGame.IsInBinoculars", &BinocularsQuery);
}

void PausePage_RegisterCommands() {
  RegisterQuery(u"Frontend.InGame.Pause.OnBackRequest", &PauseBackRequest);
  RegisterQuery(u"Frontend.InGame.Pause.OnDeInit", &PauseDeInit);
}

void InGamePages_SetTutorialMission(bool tutorial) { g_tutorialMission = tutorial; }

// ---- requests

void InGamePage_RequestHud(uint8_t value) {
  // A pause screen or page 4 that is already closing does not block the HUD, so it can be queued
  // while they are on their way out.
  if (GameEnded() || PageUp(0) || (g_screen.open && !g_screen.closing) || PageUp(4)) return;
  Queue(0, value);
}

void InGamePage_RequestScope(uint8_t value) {
  // Page 4 blocks this even while it is closing. An open scope page is no reason to refuse, since
  // repeated requests are what keep it open through the flush.
  if (GameEnded() || PageOpen(4)) return;
  Queue(2, value);
}

void InGamePage_RequestMapObjectives(uint8_t value) {
  if (GameEnded() || PageUp(4) || FocusHeld() || FrontEndService_Get()->FrontendMP_IsOverlayPageOpen() ||
      PhotoMode_IsActive())
    return;
  Queue(4, value);
}

void InGamePage_RequestBinoculars(uint8_t value) {
  if (GameEnded() || PageOpen(4)) return;
  Queue(6, value);
}

void InGamePage_Request(uint32_t pageIndex, int32_t value) {
  // Only the low byte is kept: 256 becomes 0 and -1 becomes 255.
  const uint8_t v = uint8_t(uint32_t(value) & 0xFFu);
  switch (pageIndex) {
    case 0: InGamePage_RequestHud(v); break;
    case 2: InGamePage_RequestScope(v); break;
    // The value is ignored here, and the page queued is g_screen.current, which need not be page
    // 3.
    case 3: InGamePages_RequestPause(); break;
    case 4: InGamePage_RequestMapObjectives(v); break;
    case 6: InGamePage_RequestBinoculars(v); break;
    case 14:
      if (!GameEnded() && !PageOpen(4)) Queue(14, v);
      break;
    default: break;
  }
}

// Takes two calls to show the page. The first, with nobody paused, only asks the player manager
// for a pause; a later one, made once someone is paused, clears photo mode and chat away and
// queues the page.
void InGamePages_RequestPause() {
  if (Adversarial() && GameEnded()) return;
  if (!AnyPaused()) {
    if (GamePlayerControllers_Get()->LocalControllerExists())
      GameMultiplayerPlayerManagers_Get()->PlayerManager_RequestPause(true);
    return;
  }
  if (g_screen.open && !g_screen.closing) return;
  if (PhotoMode_IsActive()) PhotoMode_Exit();
  GuiService* gui = GuiService_Get();
  if (PageOpen(0)) g_screen.hudOpenAtPause = 1;
  if (gui->GUIMenu_IsPageOpen(kInGamePageChat)) {
    if (GUIMenu_TextEntryWidget() != 0) GUIMenu_EndTextEntry(true);
    gui->GUIMenu_ClosePage(kInGamePageChat, true);
  }
  FrontEndService* fe = FrontEndService_Get();
  // Read before the overlay is closed below, so with an overlay open noFocus is false and only
  // deviceLost can queue the page. With the timer at 0.5 and an overlay open, nothing is queued.
  const bool noFocus = !FocusHeld() && !fe->FrontendMP_IsOverlayPageOpen();
  const bool deviceLost = GameFlow_Vars().padLossPauseTimer >= 1.0f;
  if (deviceLost && fe->FrontendMP_IsOverlayPageOpen()) fe->FrontendMP_CloseOverlayPage();
  if (noFocus || deviceLost) Queue(g_screen.current, 1);
}

uint32_t InGamePage_QueueCount() { return g_queueCount; }
const InGamePageRequest* InGamePage_QueueAt(uint32_t index) {
  return index < g_queueCount ? &g_queue[index] : nullptr;
}

// ---- the flush and the HUD screen

void HudScreen_FlushRequests() {
  GuiService* gui = GuiService_Get();
  // Notes the optics open before this flush. A request in the queue clears its note, and a note
  // left standing closes the page, so scope and binoculars stay open only while they are asked for
  // before each flush. While the pause screen is open or photo mode is active, they are left
  // alone.
  bool scopeNote = PageOpen(2);
  bool binocularNote = PageOpen(6);
  const bool settled = GameFlow_Vars().state.current == kGameStatePlaying && ScreenFade_IsClear();
  for (uint32_t i = 0; i < g_queueCount; ++i) {
    const InGamePageRequest r = g_queue[i];
    // Until play is running and the fade is clear, only pages 0, 2 and 6 open. Other requests are
    // lost, not postponed, because the queue is emptied either way.
    if (settled || r.pageIndex == 0 || r.pageIndex == 2 || r.pageIndex == 6)
      gui->GUIMenu_OpenPage(PageId(r.pageIndex), 0, r.value, true);
    if (r.pageIndex == 2) scopeNote = false;
    if (r.pageIndex == 6) binocularNote = false;
  }
  if (!g_screen.open && !PhotoMode_IsActive()) {
    if (scopeNote) InGamePage_CloseScope(true);
    if (binocularNote) InGamePage_CloseBinoculars(true);
  }
  g_queueCount = 0;
}

void HudScreen_Update() {
  GuiService* gui = GuiService_Get();
  const uint32_t id = PageId(g_screen.current);
  if (AnyPaused()) {
    g_screen.closing = 0;
    // Once the page is known to be shown, a paused update has nothing left to do. Before that,
    // each update asks the GUI again, as the page may be queued but not yet open, or open but not
    // yet shown.
    if (g_screen.open && g_screen.shown) return;
    g_screen.open = gui->GUIMenu_IsPageOpen(id) ? 1 : 0;
    g_screen.shown = 0;
    if (g_screen.open) {
      CameraService_Get()->CameraShake_PauseAll(true);
      g_screen.shown = GUIMenu_IsPageShown(id) ? 1 : 0;
      if (g_screen.shown) Console_PrintfNarrow("HUD screen: page %x shown", id);
    }
    return;
  }
  if (!g_screen.open) return;
  if (gui->GUIMenu_IsPageOpen(id)) {
    g_screen.closing = gui->GUIMenu_IsPageClosing(id) ? 1 : 0;
    return;
  }
  // Must be cleared before the HUD request below: InGamePage_RequestHud refuses while the screen
  // is open and not closing, which is the case if the page vanished without being seen to close.
  g_screen.open = 0;
  if (g_screen.pausePhotoRequest) {
    g_screen.pausePhotoRequest = 0;
    if (!PhotoMode_IsActive()) PhotoMode_Enter();
  }
  // Tested after the photo mode request above, so that entering photo mode can keep the HUD away.
  // The HUD page is only queued here and opens at the next flush.
  if (!PhotoMode_IsActive() && HudMayReturn()) {
    Hud_Vars().enable = true;
    InGamePage_Request(0, 0);
    if (ScreenFade_Get()->state != kScreenFadeNone) Hud_State().alphaFadeTimer = 0.0f;
  }
  if (!GameType_IsSinglePlayer()) gui->GUIMenu_OpenPage(kInGamePageMpOverlay, 0, 0, false);
  CameraService_Get()->CameraShake_PauseAll(false);
  g_screen.shown = g_screen.closing = 0;
  Console_PrintfNarrow("HUD screen: page %x closed, play resumes", id);
}

void HudScreen_CloseCurrent(bool immediate) {
  // The id is taken before `current` goes back to 3. From then on HudScreen_Update follows page 3,
  // and the next pause starts there, even if nothing was open to close.
  const uint32_t id = PageId(g_screen.current);
  if (g_screen.open && !GuiService_Get()->GUIMenu_IsPageClosing(id)) {
    if (MenuPage* page = GUIMenu_FindPage(id)) {
      GUIMenu_GoBack(page);
      page->backFlag = 1;
    }
    GuiService_Get()->GUIMenu_ClosePage(id, immediate);
  }
  g_screen.current = 3;
}

// Answers from g_screen as the last update left it, without asking the GUI. With open, closing and
// shown all 1, (false, true) gives true and (true, false) gives false.
bool HudScreen_IsUp(bool excludeClosing, bool requireShown) {
  return g_screen.open && !(excludeClosing && g_screen.closing) && !(requireShown && !g_screen.shown);
}

bool EndPage_IsShown() {
  GuiService* gui = GuiService_Get();
  for (uint32_t id : {kEndPageFailed, kEndPageComplete, kEndPageFinal, kEndPageCoop})
    if (gui->GUIMenu_IsPageOpen(id) && !gui->GUIMenu_IsPageClosing(id) && GUIMenu_IsPageShown(id)) return true;
  return false;
}

// ---- closing

void InGamePage_CloseScope(bool reopenHud) { CloseOptic(2, reopenHud); }
void InGamePage_CloseBinoculars(bool reopenHud) { CloseOptic(6, reopenHud); }

void InGamePage_CloseLoadingPages() {
  for (uint32_t index : {5u, 10u, 9u, 15u})
    if (PageOpen(index)) GuiService_Get()->GUIMenu_ClosePage(PageId(index), false);
}

void Hud_CloseHudPage(bool reset) {
  GuiService* gui = GuiService_Get();
  if (!gui->GUIMenu_IsPageOpen(kHudPageId)) return;
  gui->GUIMenu_ClosePage(kHudPageId, true);
  // The reset takes the page off the open list at once.
  if (reset) GUIMenu_LeaveOpenList(kHudPageId);
}

void MissionEndPage_Open(bool success, uint32_t value, uint32_t reason) {
  GuiService* gui = GuiService_Get();
  // `reason` matters only for a failure; a success returns before it is read.
  if (success) {
    g_screen.successValue = value;
    // The campaign's last level won: the tutorial question may be asked
    // when the next campaign starts.
    if (g_screen.lastLevel) Profile_Get().tutorialPromptArmed = 1;
    gui->GUIMenu_OpenPage(g_screen.lastLevel ? kEndPageFinal : kEndPageComplete, 0, 1, true);
    return;
  }
  g_screen.failureValue = value;
  gui->GUIMenu_OpenPage(kEndPageFailed, 0, 1, true);
  if (reason == 5) return;
  const AttribSet* tuning = Blueprint_FindProperty(kHudPageId, 0x94FD5E8Fu);
  // A missing record or a zero hash makes no music request, so whatever state was asked for before
  // stands.
  const uint32_t music = tuning ? AttribSet_GetHash(tuning, 0x692715B7u, 0) : 0;
  if (music) AudioMusic_Get()->Music_RequestState(music);
}

// ---- the element cache

uint32_t InGamePageTable_PageId(uint32_t pageIndex) { return pageIndex < kInGamePageCount ? PageId(pageIndex) : 0; }
uint32_t InGamePageTable_ElementId(uint32_t slot) {
  return slot < kInGameElementSlots ? InGamePageTable[kInGamePageCount + slot] : 0;
}

// The cache is keyed by slot alone. After a search on page 3, asking for the same slot on page 4
// without `refresh` still answers page 3's element. A hit does not check that the page still
// exists, so refresh or clear the cache when a page is unloaded.
MenuElement* InGamePage_GetCachedElement(uint32_t slot, uint32_t pageIndex, bool refresh) {
  if (slot >= kInGameElementSlots || pageIndex >= kInGamePageCount) return nullptr;
  if (g_cached[slot] && !refresh) return g_cache[slot];
  MenuPage* page = GUIMenu_FindPage(PageId(pageIndex));
  if (!page) {
    // The page is gone (its level unloaded): so is what was cached of it.
    g_cache[slot] = nullptr;
    g_cached[slot] = 0;
    return nullptr;
  }
  const uint32_t id = InGamePageTable[kInGamePageCount + slot];
  MenuElement* found = nullptr;
  for (uint32_t i = 0; i < page->childCount && !found; ++i) {
    MenuElement* child = page->children[i];
    if (!child) continue;
    // Tries the child itself, then what lies below it. The first match in child order wins, and a
    // failed search is cached as null until a refresh or a clear.
    found = child->elementId == id ? child : MenuElement_FindChildById(child, id);
  }
  g_cache[slot] = found;
  g_cached[slot] = 1;
  return found;
}

void InGamePage_ClearElementCache() {
  for (uint32_t i = 0; i < kInGameElementSlots; ++i) {
    g_cache[i] = nullptr;
    g_cached[i] = 0;
  }
}
