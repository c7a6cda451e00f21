// The null defaults of the front end's seams and the installed pointers.
#include "frontend/controller/frontend_answers.h"

namespace {
// Holds fourteen seams as pairs: a default object by value and the pointer that callers are given.
// Each pointer starts at its own default, so a getter has an object to return before anything is
// installed. The pointers refer into the struct itself, so it must not be copied or moved: the
// copy's pointers would still refer to the original's defaults.
struct FrontendSeams {
  FrontendLoader defaultFrontendLoader;
  FrontendLoader* frontendLoader = &defaultFrontendLoader;
  FrontendMenuPages defaultFrontendMenuPages;
  FrontendMenuPages* frontendMenuPages = &defaultFrontendMenuPages;
  FrontendScreen defaultFrontendScreen;
  FrontendScreen* frontendScreen = &defaultFrontendScreen;
  FrontendPopups defaultFrontendPopups;
  FrontendPopups* frontendPopups = &defaultFrontendPopups;
  FrontendNetGame defaultFrontendNetGame;
  FrontendNetGame* frontendNetGame = &defaultFrontendNetGame;
  FrontendNetLink defaultFrontendNetLink;
  FrontendNetLink* frontendNetLink = &defaultFrontendNetLink;
  FrontendLobby defaultFrontendLobby;
  FrontendLobby* frontendLobby = &defaultFrontendLobby;
  FrontendLobbySearch defaultFrontendLobbySearch;
  FrontendLobbySearch* frontendLobbySearch = &defaultFrontendLobbySearch;
  FrontendLobbyMenus defaultFrontendLobbyMenus;
  FrontendLobbyMenus* frontendLobbyMenus = &defaultFrontendLobbyMenus;
  FrontendMatchRules defaultFrontendMatchRules;
  FrontendMatchRules* frontendMatchRules = &defaultFrontendMatchRules;
  FrontendProfile defaultFrontendProfile;
  FrontendProfile* frontendProfile = &defaultFrontendProfile;
  FrontendGameMode defaultFrontendGameMode;
  FrontendGameMode* frontendGameMode = &defaultFrontendGameMode;
  FrontendGameStates defaultFrontendGameStates;
  FrontendGameStates* frontendGameStates = &defaultFrontendGameStates;
  FrontendLevelWorld defaultFrontendLevelWorld;
  FrontendLevelWorld* frontendLevelWorld = &defaultFrontendLevelWorld;
};
// The one instance that the getters and installers below share, private to this translation unit.
// Its pointers are plain, with no lock or atomic, so install services while no other thread is
// calling a getter.
FrontendSeams g_frontendSeams;
}  // namespace

// Returns the pointer as it stands now. A caller that keeps the result across a later install goes
// on using the earlier service, so ask again after a swap.
FrontendLoader* FrontendLoader_Get() { return g_frontendSeams.frontendLoader; }
// Swaps the service without ever leaving the pointer null: a null argument puts the built-in
// default back. The pointer is stored without taking ownership and the service it replaces is not
// deleted, so the installer must keep its object alive until another install. The installers below
// follow the same rule.
void FrontendLoader_Install(FrontendLoader* service) {
  g_frontendSeams.frontendLoader = service ? service : &g_frontendSeams.defaultFrontendLoader;
}
FrontendMenuPages* FrontendMenuPages_Get() { return g_frontendSeams.frontendMenuPages; }
void FrontendMenuPages_Install(FrontendMenuPages* service) {
  g_frontendSeams.frontendMenuPages = service ? service : &g_frontendSeams.defaultFrontendMenuPages;
}
FrontendScreen* FrontendScreen_Get() { return g_frontendSeams.frontendScreen; }
void FrontendScreen_Install(FrontendScreen* service) {
  g_frontendSeams.frontendScreen = service ? service : &g_frontendSeams.defaultFrontendScreen;
}
FrontendPopups* FrontendPopups_Get() { return g_frontendSeams.frontendPopups; }
void FrontendPopups_Install(FrontendPopups* service) {
  g_frontendSeams.frontendPopups = service ? service : &g_frontendSeams.defaultFrontendPopups;
}
FrontendNetGame* FrontendNetGame_Get() { return g_frontendSeams.frontendNetGame; }
void FrontendNetGame_Install(FrontendNetGame* service) {
  g_frontendSeams.frontendNetGame = service ? service : &g_frontendSeams.defaultFrontendNetGame;
}
FrontendNetLink* FrontendNetLink_Get() { return g_frontendSeams.frontendNetLink; }
void FrontendNetLink_Install(FrontendNetLink* service) {
  g_frontendSeams.frontendNetLink = service ? service : &g_frontendSeams.defaultFrontendNetLink;
}
FrontendLobby* FrontendLobby_Get() { return g_frontendSeams.frontendLobby; }
void FrontendLobby_Install(FrontendLobby* service) {
  g_frontendSeams.frontendLobby = service ? service : &g_frontendSeams.defaultFrontendLobby;
}
FrontendLobbySearch* FrontendLobbySearch_Get() { return g_frontendSeams.frontendLobbySearch; }
void FrontendLobbySearch_Install(FrontendLobbySearch* service) {
  g_frontendSeams.frontendLobbySearch = service ? service : &g_frontendSeams.defaultFrontendLobbySearch;
}
FrontendLobbyMenus* FrontendLobbyMenus_Get() { return g_frontendSeams.frontendLobbyMenus; }
void FrontendLobbyMenus_Install(FrontendLobbyMenus* service) {
  g_frontendSeams.frontendLobbyMenus = service ? service : &g_frontendSeams.defaultFrontendLobbyMenus;
}
FrontendMatchRules* FrontendMatchRules_Get() { return g_frontendSeams.frontendMatchRules; }
void FrontendMatchRules_Install(FrontendMatchRules* service) {
  g_frontendSeams.frontendMatchRules = service ? service : &g_frontendSeams.defaultFrontendMatchRules;
}
FrontendProfile* FrontendProfile_Get() { return g_frontendSeams.frontendProfile; }
void FrontendProfile_Install(FrontendProfile* service) {
  g_frontendSeams.frontendProfile = service ? service : &g_frontendSeams.defaultFrontendProfile;
}
FrontendGameMode* FrontendGameMode_Get() { return g_frontendSeams.frontendGameMode; }
void FrontendGameMode_Install(FrontendGameMode* service) {
  g_frontendSeams.frontendGameMode = service ? service : &g_frontendSeams.defaultFrontendGameMode;
}
FrontendGameStates* FrontendGameStates_Get() { return g_frontendSeams.frontendGameStates; }
void FrontendGameStates_Install(FrontendGameStates* service) {
  g_frontendSeams.frontendGameStates = service ? service : &g_frontendSeams.defaultFrontendGameStates;
}
FrontendLevelWorld* FrontendLevelWorld_Get() { return g_frontendSeams.frontendLevelWorld; }
void FrontendLevelWorld_Install(FrontendLevelWorld* service) {
  g_frontendSeams.frontendLevelWorld = service ? service : &g_frontendSeams.defaultFrontendLevelWorld;
}

// Points all fourteen seams at one object, which converts to each seam's type in turn. A null
// argument stays null through those conversions, so FrontendAnswers_Install(nullptr) restores
// every default.
void FrontendAnswers_Install(FrontendAnswers* service) {
  // Each call replaces what was installed before, so a service meant to replace just one seam must
  // be installed after this function has run. A seam added to the struct needs its own call in
  // this list, or it keeps its earlier service when a whole answer object is installed.
  FrontendLoader_Install(service);
  FrontendMenuPages_Install(service);
  FrontendScreen_Install(service);
  FrontendPopups_Install(service);
  FrontendNetGame_Install(service);
  FrontendNetLink_Install(service);
  FrontendLobby_Install(service);
  FrontendLobbySearch_Install(service);
  FrontendLobbyMenus_Install(service);
  FrontendMatchRules_Install(service);
  FrontendProfile_Install(service);
  FrontendGameMode_Install(service);
  FrontendGameStates_Install(service);
  FrontendLevelWorld_Install(service);
}
