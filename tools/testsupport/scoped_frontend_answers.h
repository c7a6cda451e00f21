// Every seam of the front end's answers as the scope found it, put back when the
// scope ends; the constructor installs one answers object (a test double)
// into all of them.
#pragma once
#include "frontend/controller/frontend_answers.h"

// Swaps one answers object into the front end's seams for the length of a scope. It holds plain
// pointers and owns nothing, so the test double and the earlier answers must outlive it. Nested
// scopes have to end in reverse order, as locals do, or an inner object could be put back after it
// is gone.
class ScopedFrontendAnswers {
 public:
  explicit ScopedFrontendAnswers(FrontendAnswers* answers) { FrontendAnswers_Install(answers); }
  // Each seam is restored by itself, since the earlier answers may have been different objects or
  // null.
  ~ScopedFrontendAnswers() {
    FrontendLoader_Install(frontendLoader_);
    FrontendMenuPages_Install(frontendMenuPages_);
    FrontendScreen_Install(frontendScreen_);
    FrontendPopups_Install(frontendPopups_);
    FrontendNetGame_Install(frontendNetGame_);
    FrontendNetLink_Install(frontendNetLink_);
    FrontendLobby_Install(frontendLobby_);
    FrontendLobbySearch_Install(frontendLobbySearch_);
    FrontendLobbyMenus_Install(frontendLobbyMenus_);
    FrontendMatchRules_Install(frontendMatchRules_);
    FrontendProfile_Install(frontendProfile_);
    FrontendGameMode_Install(frontendGameMode_);
    FrontendGameStates_Install(frontendGameStates_);
    FrontendLevelWorld_Install(frontendLevelWorld_);
  }
  // A copy would put the same pointers back a second time, at the end of another scope.
  ScopedFrontendAnswers(const ScopedFrontendAnswers&) = delete;
  ScopedFrontendAnswers& operator=(const ScopedFrontendAnswers&) = delete;

 private:
  // Member initialisers run before the constructor's body, so these calls still see the earlier
  // answers. A new seam needs both a member here and a line in the destructor.
  FrontendLoader* frontendLoader_ = FrontendLoader_Get();
  FrontendMenuPages* frontendMenuPages_ = FrontendMenuPages_Get();
  FrontendScreen* frontendScreen_ = FrontendScreen_Get();
  FrontendPopups* frontendPopups_ = FrontendPopups_Get();
  FrontendNetGame* frontendNetGame_ = FrontendNetGame_Get();
  FrontendNetLink* frontendNetLink_ = FrontendNetLink_Get();
  FrontendLobby* frontendLobby_ = FrontendLobby_Get();
  FrontendLobbySearch* frontendLobbySearch_ = FrontendLobbySearch_Get();
  FrontendLobbyMenus* frontendLobbyMenus_ = FrontendLobbyMenus_Get();
  FrontendMatchRules* frontendMatchRules_ = FrontendMatchRules_Get();
  FrontendProfile* frontendProfile_ = FrontendProfile_Get();
  FrontendGameMode* frontendGameMode_ = FrontendGameMode_Get();
  FrontendGameStates* frontendGameStates_ = FrontendGameStates_Get();
  FrontendLevelWorld* frontendLevelWorld_ = FrontendLevelWorld_Get();
};
