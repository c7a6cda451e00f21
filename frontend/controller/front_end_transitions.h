// Named camera transitions of the front-end scene. A name of two location
// words joined by "-" ("start-mainmenu") is a cutscene from the first
// location to the second; a name without one ("pregame") is a location.
// Either way the cutscene controller of the same name is activated; when a
// transition's cutscene has stopped playing, the destination's controller
// is activated in turn.
//
//   FrontEnd_Transition("start-mainmenu", false, false);
//   FrontEnd_UpdateTransitions();   // each front-end frame
#pragma once
#include <cstdint>

// The command "FrontEnd.ActivateCutscene" and the variable
// "FrontEnd.IsTransitionCutscene".
void FrontEnd_RegisterTransitionCommands();
// False only with noArgument or help set.
bool FrontEnd_Transition(const char* name, bool noArgument, bool help);
void FrontEnd_UpdateTransitions();
void FrontEnd_ResetTransitions();
// The first cutscene controller named like the current name; false when
// there is none.
bool FrontEnd_FindTransitionController(uint32_t* guid);
void FrontEnd_ActivateTransitionController();

// What the other front-end code reads and sets.
bool FrontEnd_IsTransitionCutscene();
const char* FrontEnd_CurrentTransition();
const char* FrontEnd_TransitionDestination();
void FrontEnd_SetSkipNextCutscene();
// The deferred name, run by the next FrontEnd_UpdateTransitions.
void FrontEnd_DeferTransition(const char* name);

// Splits a name at its first "-": the destination runs to the next "-" or
// the end; false (empty out) when nothing follows the first "-".
bool FrontEnd_TransitionDestinationOf(const char* name, char* out, uint32_t capacity);
