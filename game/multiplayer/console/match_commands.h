// The match's console names under "Corvane.Multiplayer.": the rules'
// standings as variables, the end-of-match texts and countdown, the local
// side's win, draw or loss, and the player card's actions on the member it
// shows (view the profile, mute, kick: the kick only on the lobby's host).
//
//   Corvane.Multiplayer.MatchEndTimeOutRemaining 0   -> 30 until the match ends
//   Corvane.Multiplayer.Vis.IsLocalDrawing           -> 1 at 0 : 0
#pragma once
#include <cstdint>

constexpr float kMatchEndTimeoutSeconds = 30.0f;

// Registers the variables and commands once.
void MatchCommands_Register();
