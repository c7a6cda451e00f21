// The "Core." commands through which menu pages and the developer console
// reach the game flow, and the game's other console names.
#pragma once
#include <cstdint>

void CoreCommands_Register();
void Game_RegisterConsoleNames();
// The version line printed at initialisation.
void Game_PrintVersion();
// "Core.StartGame": false (and a console line saying why) when the name is
// not a plain data path or the level path would be over 95 characters.
bool Core_StartGame(const char* levelName);
// When "Core.InitialNavigation" opened the first navigation page (seconds
// of the unscaled clock; 0 before).
float Core_InitialNavigationTime();
// The ragdoll impulse settings: the scale of a push on an existing ragdoll
// ("Corvane.Actor.ExistingRagdollImpulseModifier") and the fraction of a new
// ragdoll's impulse given to the whole ragdoll
// ("Corvane.Actor.RagdollImpulseToAllFraction").
float Core_ExistingRagdollImpulse();
float Core_RagdollImpulseToAll();
// "FrontEnd.InGame.Pause.OtherPlayerResumed", written by the pause page.
void Core_SetOtherPlayerResumed(bool resumed);
