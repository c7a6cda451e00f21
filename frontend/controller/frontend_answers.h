// What the front-end controller and its transitions ask of the rest of the
// game, as one object: every front-end seam's base answers from the real
// game; tests derive a recording double from this and install it into all
// of them at once (null puts the real ones back).
//
//   class Double : public FrontendAnswers { int32_t NetLink_Status() override { return 2; } };
//   Double d;
//   FrontendAnswers_Install(&d);
//   ...
//   FrontendAnswers_Install(nullptr);
#pragma once
#include "frontend/controller/frontend_loader.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/controller/frontend_screen.h"
#include "frontend/controller/frontend_popups.h"
#include "frontend/controller/frontend_net_game.h"
#include "frontend/controller/frontend_net_link.h"
#include "frontend/controller/frontend_lobby.h"
#include "frontend/controller/frontend_lobby_search.h"
#include "frontend/controller/frontend_lobby_menus.h"
#include "frontend/controller/frontend_match_rules.h"
#include "frontend/controller/frontend_profile.h"
#include "frontend/controller/frontend_game_mode.h"
#include "frontend/controller/frontend_game_states.h"
#include "frontend/controller/frontend_level_world.h"

class FrontendAnswers : public FrontendLoader,
                        public FrontendMenuPages,
                        public FrontendScreen,
                        public FrontendPopups,
                        public FrontendNetGame,
                        public FrontendNetLink,
                        public FrontendLobby,
                        public FrontendLobbySearch,
                        public FrontendLobbyMenus,
                        public FrontendMatchRules,
                        public FrontendProfile,
                        public FrontendGameMode,
                        public FrontendGameStates,
                        public FrontendLevelWorld {};

// Installs one object into every seam above (null: the real answers back).
void FrontendAnswers_Install(FrontendAnswers* service);
