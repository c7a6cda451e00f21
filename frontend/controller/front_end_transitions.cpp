/*
 * Keeps the name of the front-end camera's current location or move and drives the cutscene
 * controllers from it. FrontEnd_Transition decides whether a new name is taken, stores it and
 * activates the controller of that name. FrontEnd_UpdateTransitions first carries out a deferred
 * name, then moves on to the destination once a transition's cutscene has stopped. Both work on
 * the single g_transition, whose isTransition the console variable reads directly. Names are taken
 * only while top mode 4 is current or requested.
 */
#include "frontend/controller/front_end_transitions.h"

#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_game_states.h"
#include "frontend/controller/frontend_level_world.h"
#include "frontend/controller/frontend_screen.h"

namespace {

constexpr uint32_t kNameCapacity = 128;

struct TransitionState {
  char current[kNameCapacity] = {};
  char deferred[kNameCapacity] = {};
  char destination[kNameCapacity] = {};
  bool isTransition = false;
  bool skipNext = false;
};
TransitionState g_transition;

// Null counts as empty, and text beyond 127 characters is cut to leave room for the terminator.
void Copy(char* out, const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  if (n >= kNameCapacity) n = kNameCapacity - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameName(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    if (Fold(*a) != Fold(*b)) return false;
    if (!*a) return true;
  }
}

// The cutscene player of the current name: registered under the name's hash.
bool CurrentPlayer(bool* playing) {
  *playing = false;
  return FrontendLevelWorld_Get()->Cutscene_Find(NameHash_Compute(g_transition.current), playing);
}

bool TransitionCommand(const char* name, bool noArgument, bool help) { return FrontEnd_Transition(name, noArgument, help); }

}  // namespace

// "start-mainmenu-x" gives "mainmenu". With capacity 0 nothing is written and only the answer
// counts.
bool FrontEnd_TransitionDestinationOf(const char* name, char* out, uint32_t capacity) {
  if (capacity) out[0] = 0;
  if (!name) return false;
  const char* dash = std::strchr(name, '-');
  if (!dash || !dash[1]) return false;
  const char* start = dash + 1;
  const char* end = std::strchr(start, '-');
  size_t n = end ? size_t(end - start) : std::strlen(start);
  if (capacity == 0) return true;
  if (n >= capacity) n = capacity - 1;
  std::memcpy(out, start, n);
  out[n] = 0;
  return true;
}

void FrontEnd_RegisterTransitionCommands() {
  ConsoleCommand* c = ConsoleCommand_InitStringArg(new ConsoleCommand, u"FrontEnd.ActivateCutscene", &TransitionCommand);
  Console_RegisterNewCommand(u"FrontEnd.ActivateCutscene", c);
  Console_RegisterVariable(u"FrontEnd.IsTransitionCutscene", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_transition.isTransition), 0, false);
}

bool FrontEnd_Transition(const char* name, bool noArgument, bool help) {
  if (noArgument || help) return false;
  TransitionState& t = g_transition;
  // The mark is used up here even when the call then returns early, so it cannot affect a later
  // name.
  const bool skip = t.skipNext;
  t.skipNext = false;
  FrontendGameStates* world = FrontendGameStates_Get();
  if (world->TopMode_Current() != 4 && world->TopMode_Requested() != 4) {
    t.deferred[0] = 0;
    return true;
  }
  t.deferred[0] = 0;
  if (SameName(name, t.current)) return true;
  char destination[kNameCapacity];
  const bool hasDestination = FrontEnd_TransitionDestinationOf(name, destination, kNameCapacity);
  // "start-mainmenu" asked for while at "mainmenu" is dropped, unless the skip mark is set.
  if (hasDestination && !skip && SameName(t.current, destination)) return true;
  bool playing = false;
  if (CurrentPlayer(&playing)) {
    if (t.isTransition) {
      // The running cutscene gets there by itself. Another transition is refused while this one's
      // player is registered; a different location, or a transition with the skip mark, goes on
      // and cuts the cutscene short.
      if (playing && SameName(name, t.destination)) return true;
      if (!skip && hasDestination) return true;
    }
    FrontendLevelWorld_Get()->Cutscene_Skip(NameHash_Compute(t.current));
  }
  Copy(t.current, name);
  if (FrontEnd_TraceStates()) Console_PrintfNarrow("FrontEnd: %s %s", hasDestination ? "transition" : "location", t.current);
  if (hasDestination) {
    Copy(t.destination, destination);
    t.isTransition = true;
  } else {
    t.destination[0] = 0;
    t.isTransition = false;
  }
  FrontEnd_ActivateTransitionController();
  return true;
}

void FrontEnd_UpdateTransitions() {
  TransitionState& t = g_transition;
  if (t.deferred[0]) {
    // Copied because FrontEnd_Transition empties t.deferred before it reads the name.
    char copy[kNameCapacity];
    Copy(copy, t.deferred);
    FrontEnd_Transition(copy, false, false);
  }
  bool playing = false;
  // playing is also false when no player is registered, so the return value must be tested too;
  // otherwise a missing cutscene would count as a finished one.
  if (CurrentPlayer(&playing) && t.isTransition) {
    FrontendScreen_Get()->Gui_ClearInputPolling();
    if (!playing) {
      char destination[kNameCapacity];
      Copy(destination, t.destination);
      FrontEnd_Transition(destination, false, false);
    }
  }
}

// Assigned in place, because the console variable holds the address of isTransition.
void FrontEnd_ResetTransitions() { g_transition = TransitionState{}; }

bool FrontEnd_FindTransitionController(uint32_t* guid) {
  return FrontendLevelWorld_Get()->CutsceneController_FindByName(g_transition.current, guid);
}

void FrontEnd_ActivateTransitionController() {
  uint32_t guid = 0;
  if (FrontEnd_FindTransitionController(&guid)) FrontendLevelWorld_Get()->CutsceneController_Activate(guid);
}

bool FrontEnd_IsTransitionCutscene() { return g_transition.isTransition; }
const char* FrontEnd_CurrentTransition() { return g_transition.current; }
const char* FrontEnd_TransitionDestination() { return g_transition.destination; }
void FrontEnd_SetSkipNextCutscene() { g_transition.skipNext = true; }
void FrontEnd_DeferTransition(const char* name) { Copy(g_transition.deferred, name); }
