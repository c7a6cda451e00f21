// The front-end controller: top mode 4 of the game frame. A state machine
// loads the front-end scene, shows the title page, runs the boot checks and
// leads to the main menu and the online menus; each frame it runs the frame
// handler list (with the camera transitions), the lobby step and draws.
//
//   FrontEnd_Enter();                 // the mode change into mode 4
//   while (...) FrontEnd_Update();    // one frame each
//   FrontEnd_Exit();                  // any other mode requested
//
// Any front-end routine requests a state by writing FrontEnd_Record().state;
// the controller runs the exit and enter actions on its next frame. The
// controller reaches the game only through the front-end seams (tests install a
// double there).
#pragma once
#include <cstdint>

enum FrontEndState : int32_t {
  kFrontEndStart = 0,
  kFrontEndLoading = 1,
  kFrontEndTitle = 3,
  kFrontEndBoot = 4,
  kFrontEndMainMenu = 5,
  kFrontEndOnline = 8,
};

// Page ids the controller opens, closes and links.
constexpr uint32_t kFrontEndStartPage = 0x42F0E8A4u;
constexpr uint32_t kFrontEndBrightnessPage = 0x511733ABu;
constexpr uint32_t kFrontEndMainPage = 0x45EB29D6u;
constexpr uint32_t kFrontEndReturnPage = 0x77C8197Bu;
constexpr uint32_t kFrontEndCoopRootPage = 0xC0D6DF5Au;
constexpr uint32_t kFrontEndAdversarialRootPage = 0x81D2B677u;
constexpr uint32_t kFrontEndCoopSessionPage = 0xE214AF19u;
constexpr uint32_t kFrontEndAdversarialSessionPage = 0x57FB04E1u;
constexpr uint32_t kFrontEndScoreboardPage = 0xAF6AD6B0u;
constexpr uint32_t kFrontEndMessageBoxPage = 0x9B39AC64u;
constexpr uint32_t kFrontEndLoadingPage = 0x4EEE1B37u;
// The resource context "Frontend" and its texture group.
constexpr uint32_t kFrontEndContext = 0xB5EC8E12u;
constexpr uint32_t kFrontEndTextureGroup = 3;
// The transition step's key in the frame handler list and its anchor.
constexpr uint32_t kFrontEndTransitionStep = 0x62A16D37u;
constexpr uint32_t kFrontEndTransitionAnchor = 0x607292AAu;
// The local player's id in the network game.
constexpr uint32_t kFrontEndLocalPlayerId = 1000;

// The controller record; every flag is 0 or 1.
struct FrontEndRecord {
  int32_t state = kFrontEndStart;
  int32_t previousState = kFrontEndStart;
  uint8_t titlePending = 1;  // the first visit after start-up shows the title page
  uint8_t startPressed = 0;
  uint8_t returnedFromGame = 0;
  uint8_t returnedFromOnlineGame = 0;
  uint8_t introPending = 0;
  uint8_t extraChecksDone = 0;
  uint8_t invitePopupArmed = 0;
  uint8_t inviteJoinAccepted = 0;
  uint8_t mainMenuSuppressed = 0;
  uint8_t networkError = 0;
  uint8_t invitationConnect = 0;
  // The link-status popup's flags that the controller sets.
  uint8_t connectRequested = 0;
  uint8_t returnToStart = 0;
  // What the game flow asks of the front end between frames.
  uint8_t busy = 0;
  uint8_t blocking = 0;
  uint8_t adversarialShown = 0;
  uint8_t levelSelected = 0;
  // The map rotation moved during the match: the return to the lobby does
  // not advance it again.
  uint8_t rotationRequested = 0;
};

FrontEndRecord& FrontEnd_Record();
// Back to the start values, the title pending again (tests, program start).
void FrontEnd_ResetRecord();

// The console variables and commands; registered once at start-up (also
// the start page's press-start command and its controller flag).
void FrontEnd_RegisterVariables();
void FrontEnd_RegisterCommands();
void FrontEnd_UnregisterConsole();

void FrontEnd_Enter();
void FrontEnd_Exit();
void FrontEnd_Update();

bool FrontEnd_QueueSceneLoad(bool clearQueue, bool showLoadingScreen);
// The front-end level name with ".pc" when it has no "." yet.
const char* FrontEnd_GetLevelFileName();
// Replaces the front-end level name (at most 63 characters are kept).
void FrontEnd_SetLevelName(const char* name);
void FrontEnd_DrawFrame(bool clearOverlay);
void FrontEnd_MapCursorToScreen();
void FrontEnd_EnableVignette();
void FrontEnd_DisableVignette();

// Whether an online session counts as connected: link status 2 and link
// level at least 1.
bool FrontEnd_OnlineConnected();
// The multiplayer pages are the adversarial ones.
bool FrontEnd_IsAdversarial();
// The No answer of the invitation popup.
void FrontEnd_AbandonInvite();

// "Frontend.Cheat.UnlockLevels": all levels (and weapons) count as unlocked.
bool FrontEnd_UnlockLevels();
// "Frontend.BackToMenu".
int32_t FrontEnd_BackToMenu();
// "Frontend.TraceStates": each state change prints "FrontEnd: state N".
bool FrontEnd_TraceStates();
