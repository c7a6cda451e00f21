// The operations that join the shell to the platform and the game flow: the
// start-up step that registers "Render.VAR.DX11Mode" and reads the display
// settings, the player's name, the per-frame store-platform pump with the
// cursor, vote and pause-after-minimise decisions, the check that an input
// device is usable, the platform menu's text table and the game language.
//
//   Platform_Install();          // the program, before the shell starts
//   ... Game_Frame: Platform_Update();
//
// What this reaches in later subsystems goes through PlatformServices (null
// defaults); the pause request is the window's (WindowServices). Main
// thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kPlayerNameChars = 32;  // the terminator comes on top
constexpr uint32_t kPlatformSignInAttempts = 600;
constexpr uint32_t kPlatformVoteKeyUnbound = 272;
constexpr uint32_t kLanguageCount = 32;
// The in-game page for which the cursor is not wanted.
constexpr uint32_t kInGamePageNoCursor = 0x0E701E7A;
constexpr int32_t kInGamePageLast = 159;
// The in-game page that allows the pause after a minimise.
constexpr int32_t kInGamePagePausable = 12;

// Top-level modes of the game flow.
constexpr int32_t kTopModeInGame = 1;
constexpr int32_t kTopModeFrontEnd = 4;

class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  // Game flow and its pages.
  virtual int32_t TopMode() { return 0; }
  virtual bool GameTimeRuns() { return false; }
  virtual bool LevelPlaying() { return false; }
  virtual bool Benchmark_IsActive() { return false; }
  // The current in-game page index (-1 none) and the id of that page.
  virtual int32_t InGamePageIndex() { return -1; }
  virtual uint32_t InGamePageId() { return 0; }
  // Page 12's movie element releases its movie.
  virtual void InGamePage_ReleaseMovie() {}
  virtual bool PhotoModeFreeCamera() { return false; }
  virtual bool FrontEndHidesCursor() { return false; }
  virtual void StartupLoadList_Append(const char* /*path*/) {}
  // Network: the store platform's sign-in and the per-frame steps.
  virtual bool SignInPending() { return false; }
  virtual void Galaxy_RetrySignIn() {}
  virtual void GalaxyP2P_ReceivePackets() {}
  virtual void GalaxyStats_Update() {}
  // Seconds since the recently-online mark was set; false when not set.
  virtual bool RecentlyOnlineAge(float* /*seconds*/) { return false; }
  virtual void ClearRecentlyOnline() {}
  // Multiplayer votes: open while the match accepts a vote and none was
  // cast yet; the bound keys (272 unbound).
  virtual bool VoteOpen() { return false; }
  virtual uint32_t VoteYesKey() { return kPlatformVoteKeyUnbound; }
  virtual uint32_t VoteNoKey() { return kPlatformVoteKeyUnbound; }
  virtual void Vote_CastYes() {}
  virtual void Vote_CastNo() {}
};
void PlatformServices_Install(PlatformServices* services);
PlatformServices& PlatformServices_Get();

// Puts the glue into the engine's phases (settings and the pointer stages
// in the second init, the pointer images freed at shutdown) and installs
// the shell's window and input services.
void Platform_Install();
void Platform_InitSettings();
// Fills the player name (kPlayerNameChars + 1 characters).
void Platform_GetUserName();
const char16_t* Platform_PlayerName();
void Platform_Update();
void Platform_OnMinimize();
bool Platform_PauseRequested();
// The cursor-wanted decision of the last Platform_Update.
bool Platform_CursorWanted();
uint32_t Platform_SignInAttempts();
// The keyboard and mouse are active, or a pad is and one is connected.
bool Input_AnyDeviceActive();

// Languages: 32 names and the codes of the text-table file names.
const char* Language_Name(uint32_t language);
const char* Language_Code(uint32_t language);
// "-language", else the store's game language, else 0; remembered as the
// current language.
uint32_t Platform_SelectLanguage();
uint32_t Platform_CurrentLanguage();
void Platform_SetCurrentLanguage(uint32_t language);
// Appends "Text\Menu\Platform\Platform_Menu_<code>.ovx" to the start-up
// load list.
void Platform_QueueMenuText();

// Back to a fresh run (request, attempts, frame mark, name, language).
void Platform_ResetState();
