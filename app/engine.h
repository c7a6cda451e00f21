// The engine's three start-up and shutdown phases. Subsystems built after
// the shell add their steps to a phase at start-up, each with an order key;
// a phase runs its steps by ascending key (equal keys in registration order).
//
//   Engine_AddStep(kEnginePhaseInitSecond, 500, "Sound", &Sound_Init);
#pragma once
#include <cstdint>

enum EnginePhase : uint32_t {
  kEnginePhaseInitFirst = 0,
  kEnginePhaseInitSecond = 1,
  kEnginePhaseShutdown = 2,
  kEnginePhaseResetLevel = 3,
  kEnginePhaseCount = 4,
};

using EngineStepFn = void (*)();
// Adds a step; a second step of the same name in one phase is refused.
bool Engine_AddStep(EnginePhase phase, uint32_t order, const char* name, EngineStepFn fn);
void Engine_ClearSteps();

void Engine_InitFirst();
void Engine_InitSecond();
void Engine_Shutdown();
void Engine_ResetLevel();

// The quit hook: set by Engine_InitFirst to the game's quit request; the
// window's close and end-session hooks and the renderer's device-error
// handler call it.
using AppQuitHook = void (*)();
void App_SetQuitHook(AppQuitHook hook);
void App_CallQuitHook();

// The exit code: 0, or -3 after a fatal device error.
int32_t App_ExitCode();
void App_SetExitCode(int32_t code);
