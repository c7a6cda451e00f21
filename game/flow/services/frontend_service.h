// What the game flow needs of the front-end menus. The null default is a
// front end that chooses at once: it has no pages, the loadout counts as
// chosen as soon as it is asked for, and it never holds the game up, so a
// headless run never waits for a player. Tests install recording doubles;
// null restores the default.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
// The loading-screen loadout page's selection: three weapon lists (rifles,
// second weapons, pistols), each with its selected index and a flag that it
// is offered; the item list with six selected counts and four flags that the
// item choice is offered; and the maximum total of items.
constexpr uint32_t kLoadoutListCapacity = 32;
struct LoadoutSelection {
  // The loadout chosen (an entry of the "Loadout" blueprint, 0 none) and
  // its two name attributes.
  uint32_t loadoutId = 0;
  uint32_t names[2] = {};
  uint32_t weaponIds[3][kLoadoutListCapacity] = {};
  uint32_t weaponCount[3] = {};
  int32_t weaponSelected[3] = {};
  uint8_t weaponOffered[3] = {};
  uint32_t itemIds[kLoadoutListCapacity] = {};
  uint32_t itemCount = 0;
  uint8_t itemSelectedCounts[6] = {};
  uint8_t itemOffered[4] = {};
  uint32_t maxItems = 0;
};
class LoadStep;

// The display options page's choices that the video-memory test weighs.
struct DisplayOptionsPending {
  int32_t supersamplingIndex = 0;
  int32_t textureDetail = 0;
  int32_t shadowDetail = 0;
  int32_t width = 0, height = 0;
};

class FrontEndService {
 public:
  virtual ~FrontEndService() = default;
  virtual void FrontEnd_Enter() {}
  // Refreshes the multiplayer page (a new player-controlled body appeared).
  virtual void MultiplayerPage_Refresh(int32_t /*argument*/) {}
  virtual void FrontEnd_Exit() {}
  // The null front end scans the save slots on its first update.
  virtual void FrontEnd_Update();
  // The front end's own state (1: the state in which the game flow runs the
  // sound step).
  virtual int32_t State() { return 0; }
  // The player has chosen a loadout on the loadout page.
  virtual bool LoadoutChosen() { return true; }
  // The extended-prompt flag: the host's prompt messages may then show any
  // prompt, not only the network prompts 31 to 52.
  virtual bool ExtendedPrompts() { return false; }
  virtual bool PassedTitleScreen() { return false; }
  virtual bool Busy() { return false; }
  virtual bool AdversarialShown() { return false; }
  virtual void ClearLevelSelected() {}
  virtual void SetGameEntered() {}
  // The map rotation moved while a match ran.
  virtual void SetRotationRequested() {}
  virtual void SelectMission(int32_t /*index*/) {}
  virtual void ShowMessage(uint32_t /*textKey*/, uint32_t /*titleKey*/, int32_t /*style*/, int32_t /*priority*/) {}
  virtual bool LobbyPagesUp() { return false; }
  virtual void ShutdownLobbyPages() {}
  // The loading page's extras and its first update.
  virtual void CloseLoadingExtras() {}
  virtual void MarkLoadingPageFirstUpdate() {}
  virtual void ClearMessageBoxPages() {}
  // The front end's blocking flag, the open in-game page (-1 none), whether an element of
  // it exists, acting on it, and the pause request flag.
  virtual bool Blocking() { return false; }
  virtual int32_t InGamePage();
  virtual bool InGamePage_HasElement(int32_t page, uint32_t element);
  virtual void InGamePage_ActOn(int32_t /*page*/, uint32_t /*element*/) {}
  virtual void SetPauseRequest() {}
  // The quick-match filter block inside the profile's progress block, in
  // the front end's own form. The null front end keeps no filters: it
  // writes a count of 0 and reads a u32 count of flag bytes and drops them.
  virtual void QuickMatchFilters_Write(ChunkWriter* writer);
  virtual void QuickMatchFilters_Read(ChunkReader* reader);
  // The defaults: the first sixteen filter flags set, the rest cleared.
  virtual void QuickMatchFilters_SetDefaults() {}
  // The two level-state words of the object-information tables (set from
  // the level's "oinf" chunk), saved with a checkpoint.
  virtual void ObjectInfo_LevelWords(uint32_t* a, uint32_t* b) { *a = *b = 0; }
  virtual void ObjectInfo_SetLevelWords(uint32_t /*a*/, uint32_t /*b*/) {}
  // The all-weapons switch ("Frontend.Cheat.UnlockLevels").
  virtual bool AllWeaponsUnlocked() { return false; }
  // The loading-screen loadout page's selection; null without the page.
  virtual LoadoutSelection* LoadoutPage_Selection() { return nullptr; }
  // The multiplayer front end's level reset.
  virtual void MpLevelReset(int32_t /*value*/) {}
  // The multiplayer results page allows the end wait to finish.
  virtual bool ResultsPage_EndConditionHolds() { return true; }
  // ---- start-up loading
  // Reads an "oinf" chunk body into the object-information tables (loader
  // thread; null reads nothing).
  virtual void ObjectInfo_ReadChunk(ChunkReader* /*stream*/, uint32_t /*version*/) {}
  // The common-data callback queued after "Misc\Common.ovx" (owned by the
  // queue); null queues none.
  virtual LoadStep* CreateCommonDataStep() { return nullptr; }
  // Starts the loading of the front end's own files.
  virtual void LoadOwnFiles() {}
  virtual void RegisterLoadingScreenPage() {}
  virtual void RegisterLobbyPages() {}
  // ---- the display options page's pending choices, read by the renderer's
  // video-memory test; false (out untouched: the current settings) while no
  // choice is pending.
  virtual bool DisplayOptions_Pending(DisplayOptionsPending* /*out*/) { return false; }
  // ---- photo mode: the pending display options applied (unless certain
  // option pages are open), and the multiplayer overlay page.
  virtual void FrontendOptions_ApplyDisplay(bool /*helpRequested*/) {}
  virtual bool FrontendMP_IsOverlayPageOpen() { return false; }
  virtual void FrontendMP_CloseOverlayPage() {}
  // ---- the front end's frame, drawn after its update between frame begin
  // and end; the null front end draws an empty frame.
  virtual void FrontEnd_DrawFrame();
  // ---- game triggers: the yes-or-no confirmation box shown before a level
  // starts sets this when answered yes (the null front end shows none).
  virtual bool FrontEnd_YesNoChoice() { return false; }
  // ---- text colour codes: the four highlight colours (0xAARRGGBB) that
  // U+E900 to U+E903 switch to, from the front end's settings; the null
  // front end gives white, 0xFF0000FF, 0xFFFF0000 and white.
  virtual void HighlightColours(uint32_t out[4]);
  // ---- the restart handshake: the requester's wait for the partner's
  // answer shown by the front end (false: the null front end shows none,
  // the caller shows its own box).
  virtual bool RestartWait_Show(int32_t /*reason*/) { return false; }
};

FrontEndService* FrontEndService_Get();
void FrontEndService_Install(FrontEndService* service);
