// The multiplayer rules' answers to the game: one object that answers every
// multiplayer seam (the multiplayer service's, and the recording doubles of
// tests), installed into all of them at once.
#pragma once
#include "game/flow/services/game_multiplayer_match.h"
#include "game/flow/services/game_multiplayer_social.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_player_managers.h"
#include "game/flow/services/game_multiplayer_flags.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "game/flow/services/game_multiplayer_bullet_cam.h"
#include "game/flow/services/game_multiplayer_teams.h"
#include "game/flow/services/game_multiplayer_bodies.h"
#include "game/flow/services/game_multiplayer_outcome.h"

class GameMultiplayerAnswers : public GameMultiplayerMatch,
                               public GameMultiplayerSocial,
                               public GameMultiplayerSetup,
                               public GameMultiplayerStats,
                               public GameMultiplayerDifficulty,
                               public GameMultiplayerPlayerManagers,
                               public GameMultiplayerFlags,
                               public GameMultiplayerScores,
                               public GameMultiplayerServerSettings,
                               public GameMultiplayerGameSettings,
                               public GameMultiplayerBulletCam,
                               public GameMultiplayerTeams,
                               public GameMultiplayerBodies,
                               public GameMultiplayerOutcome {};

// Installs one object into every seam above (null: the null defaults).
void GameMultiplayerAnswers_Install(GameMultiplayerAnswers* service);
