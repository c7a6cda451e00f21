// The engine's start-up, shutdown and level-unload sequences. Each phase is
// one ordered list of named steps. The engine's own steps (the console, the
// task system, the timers, the random seed, the window hooks, the console
// names it registers, the shared block pools) run where they belong; every
// other step is a named place in the list that its subsystem fills at
// start-up. An empty place is skipped, so the sequences run with any subset
// of the subsystems present.
//
//   // the sound library, before the shell starts:
//   Engine_AddStep(kEnginePhaseInitSecond, 0, "Sound_Init", &Sound_Init);   // fills its place
//   Engine_AddStep(kEnginePhaseInitSecond, 6050, "Sound banks", &Banks_Init);  // an extra step
//
// Order keys are the step number of the sequence times 1000 plus 20 for
// each call inside the step (the first call of step 10 is 10000, its third
// 10040); extra steps take a key between two places.
#pragma once
#include <cstdint>

enum EnginePhase : uint32_t {
  kEnginePhaseInitFirst = 0,
  kEnginePhaseInitSecond = 1,
  kEnginePhaseShutdown = 2,
  kEnginePhaseUnloadLevel = 3,
  kEnginePhaseCount = 4,
};

using EngineStepFn = void (*)();
// When `name` is an empty place of the phase, fills every empty place of
// that name (the order key is the place's own). Otherwise adds an extra step
// at `order` (equal keys run in the order they were added); a second extra
// step of the same name in one phase is refused, as is a null function.
bool Engine_AddStep(EnginePhase phase, uint32_t order, const char* name, EngineStepFn fn);
// Removes the extra steps and empties every place the engine does not fill
// itself (tests).
void Engine_ClearSteps();

// Reports every place and step of a phase as the phase reaches it, filled
// or not (tests and start-up diagnostics). Null switches it off.
using EngineStepTrace = void (*)(EnginePhase phase, const char* name, bool filled);
void Engine_SetStepTrace(EngineStepTrace trace);

// Repeatable runs: a seed set before Engine_InitFirst replaces the process
// seed of its random-seed step (the generator starts from seed and ~seed);
// Engine_ClearRandomSeed goes back to the process seed.
void Engine_SetRandomSeed(uint32_t seed);
void Engine_ClearRandomSeed();
void Engine_InitFirst();
void Engine_InitSecond();
void Engine_Shutdown();
// Called by the game flow's level unload, between levels.
void Engine_UnloadLevel();

// The two shared block pools the entity sets and the grouped id lists draw
// their nodes from: 32-byte blocks 512 per chunk and 24-byte blocks 50 per
// chunk, each with a recursive lock. Made by Engine_InitSecond, deleted by
// Engine_Shutdown; null outside that span.
struct BlockPool;
void Engine_CreateSharedPools();
BlockPool* Engine_SharedPool32();
BlockPool* Engine_SharedPool24();

// Whether the 1 ms system timer period is held (from the first start-up
// phase to the shutdown). The platform's sleeps are precise already; the
// engine keeps the period as bookkeeping.
bool Engine_TimerPeriodHeld();

// Console names the engine registers over services of later subsystems:
// the movie player's "GUIMenu.FMV.PlayFullscreen" (wide-string argument),
// the network's "Network.Stats.ShowSummmaryInConsole" and the storage of
// "Containers.MaxPhysicsBlocks" (default 64, range 1 to 65535). Until a
// subsystem installs its own, the commands say that the service is absent.
using EngineWideCommandFn = bool (*)(const char16_t* value, bool noArgument, bool helpRequested);
using EngineNoArgCommandFn = bool (*)(bool helpRequested);
void Engine_SetFmvPlayFullscreen(EngineWideCommandFn fn);
void Engine_SetNetStatsShowSummary(EngineNoArgCommandFn fn);
// Must be set before Engine_InitSecond; null restores the engine's own.
void Engine_SetMaxPhysicsBlocksStorage(int32_t* storage);
int32_t Engine_MaxPhysicsBlocks();

// The quit hook: set by Engine_InitFirst to the game's quit request; the
// window's close and end-session hooks and the renderer's device-error
// handler call it.
using AppQuitHook = void (*)();
void AppQuitHook_Install(AppQuitHook hook);
void App_CallQuitHook();

// The exit code: 0, or -3 after a fatal device error.
int32_t App_ExitCode();
void App_SetExitCode(int32_t code);
