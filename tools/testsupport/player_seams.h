// The ten seams the player and its characters answer (the local player
// manager, the local player's records, player records, controllers, input
// state, body control, heart rate, context movement, room tests and
// gestures), handled as one in tests:
//
//   PlayerSeams_Reset();  // every one back to its null default
//
// Only tests of the characters' library and those after it include this.
#pragma once
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"

// Calls `visit` with each player seam's getter and installer.
template <typename Visit>
void PlayerSeams_Each(Visit&& visit) {
  visit(&GameCharactersGestures_Get, &GameCharactersGestures_Install);
  visit(&GamePlayerManager_Get, &GamePlayerManager_Install);
  visit(&GamePlayerLocal_Get, &GamePlayerLocal_Install);
  visit(&GamePlayerRecords_Get, &GamePlayerRecords_Install);
  visit(&GamePlayerControllers_Get, &GamePlayerControllers_Install);
  visit(&GamePlayerInputState_Get, &GamePlayerInputState_Install);
  visit(&GamePlayerBodyControl_Get, &GamePlayerBodyControl_Install);
  visit(&GamePlayerHeartRate_Get, &GamePlayerHeartRate_Install);
  visit(&GamePlayerContextMove_Get, &GamePlayerContextMove_Install);
  visit(&GamePlayerRoomTests_Get, &GamePlayerRoomTests_Install);
}

// Every player seam back to its null default.
inline void PlayerSeams_Reset() {
  PlayerSeams_Each([](auto, auto install) { install(nullptr); });
}
