/*
 * Turns one action of the local player into a progress from 0 to 1 with a completion call.
 * HeldInputs_Init ties the progress to a console variable and installs a description;
 * HeldInputs_Update then samples the action, asks the description's callables for permission and
 * passes the result to HeldInput_Update, which moves the progress. They share one static tracker,
 * which does not advance unless both its completion and permission callables are set.
 */
#include "app/input/held_input.h"

#include <new>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "app/input/player_input.h"

namespace {
HeldInput g_heldInputTracker;

// Takes the place of missing services, so g_playerInput is not null even before an install.
PlayerInputServices g_playerInputNull;
PlayerInputServices* g_playerInput = &g_playerInputNull;

void HeldInput_CompleteNothing(uint32_t /*index*/) {}
bool HeldInput_AlwaysPermit(uint8_t* cancel) {
  *cancel = 0;
  return true;
}
float HeldInput_UnitRate(uint32_t /*index*/) { return 1.0f; }

bool HeldInput_AnyHeldCommand(bool helpRequested) {
  if (helpRequested) {
    Console_Printf(u"Prints 1 if any of the held inputs are currently being held");
    return true;
  }
  Console_Printf(g_heldInputTracker.progress > 0.0f ? u"1" : u"0");
  return true;
}
}  // namespace

void PlayerInputServices_Install(PlayerInputServices* services) {
  g_playerInput = services ? services : &g_playerInputNull;
}
PlayerInputServices& PlayerInputServices_Get() { return *g_playerInput; }

HeldInput& HeldInput_Tracker() { return g_heldInputTracker; }

void HeldInputs_Init() {
  // The variable gets the address of the tracker's own field. The tracker is static and is only
  // assigned over, so that address stays valid.
  ConsoleVariable* v = Console_RegisterVariable(u"Input.CarryCorpseHeld.Parametric", kConsoleVarFloat,
                                                ConsoleVarDesc_Float(&g_heldInputTracker.progress, 0.0f, 1.0f));
  ConsoleVariable_SetHelp(v, "Progress (0 to 1) of holding the carry-body action.");
  Console_RegisterNewCommand(
      u"Input.AnyHeld", ConsoleCommand_InitNoArg(new (std::nothrow) ConsoleCommand, u"Input.AnyHeld",
                                                 &HeldInput_AnyHeldCommand));
  HeldInput carry;
  carry.complete.fn = &HeldInput_CompleteNothing;
  carry.permit.fn = &HeldInput_AlwaysPermit;
  carry.rate.fn = &HeldInput_UnitRate;
  HeldInput_Install(carry);
}

void HeldInput_Install(const HeldInput& description) {
  HeldInput& t = g_heldInputTracker;
  if (!t.complete.IsEmpty() && !t.permit.IsEmpty()) return;
  t = description;
}

void HeldInputs_Shutdown() { g_heldInputTracker = HeldInput(); }

void HeldInputs_Update() {
  HeldInput& t = g_heldInputTracker;
  // Taken before a cancel can zero the progress, so HeldInput_Update still learns that a hold was
  // under way.
  const float previous = t.progress;
  PlayerController* controller = g_playerInput->LocalController();
  if (!controller) return;
  float value = 0.0f;
  InputContext* context = g_playerInput->InputContextOf(controller);
  if (context && context->values && kHeldInputCarryAction < context->actionCount &&
      !g_playerInput->IsActionBlocked(controller, kHeldInputCarryAction))
    value = context->values[kHeldInputCarryAction];
  bool pressed = value >= 0.5f;
  if (t.complete.IsEmpty() || t.permit.IsEmpty()) return;
  uint8_t cancel = 0;
  const bool proceed = t.permit.fn(&cancel);
  if (cancel) {
    t.cancelled = 1;
    t.progress = 0.0f;
  } else {
    t.cancelled = 0;
  }
  // A refusal without a cancel leaves the progress where it stands.
  if (!proceed) return;
  if (!t.pressFilter.IsEmpty()) pressed = t.pressFilter.fn(pressed);
  HeldInput_Update(&t, 0, pressed, previous > 0.0f);
}

void HeldInput_Update(HeldInput* t, uint32_t index, bool pressed, bool wasActive) {
  if (!t) return;
  const float dt = Input_FrameTime();
  // The exact comparison works because completion assigns 1.0f itself. Input is ignored during the
  // delay: with a reset delay of 1 and frames of 0.25 s, the fourth frame here clears the
  // progress.
  if (t->progress == 1.0f) {
    t->completedTimer += dt;
    if (t->completedTimer >= t->resetDelay) {
      t->progress = 0.0f;
      t->completedTimer = 0.0f;
    }
    return;
  }
  if (!pressed) {
    t->started = 0;
    t->progress = 0.0f;
    return;
  }
  if (t->holdTime != 0.0f) {
    float rate = dt;
    // After a cancel the progress is 0 but wasActive may still be true; the zero rate makes this
    // frame add nothing.
    if (!(t->progress > 0.0f) && (t->cancelled || wasActive)) {
      t->started = 1;
      rate = 0.0f;
    }
    if (!t->rate.IsEmpty()) rate *= t->rate.fn(index);
    // With a rate of 1, a hold time of 0.5 and frames of 0.125 s, each frame adds 0.25 and the
    // fourth completes.
    t->progress += rate / t->holdTime;
  } else if (!wasActive) {
    t->progress = 1.0f;
  }
  if (t->progress >= 1.0f) {
    // Runs before the clamp, so the callable may find a progress slightly above 1.
    if (!t->complete.IsEmpty()) t->complete.fn(index);
    t->progress = 1.0f;
  }
}
