#include "app/engine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/console.h"
#include "app/game_hooks.h"
#include "app/window.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/tasks/task_system.h"
#include "foundation/tasks/worker_queue.h"

namespace {
struct Step {
  uint32_t order;
  uint32_t seq;
  const char* name;
  EngineStepFn fn;
};
std::vector<Step> g_steps[kEnginePhaseCount];
uint32_t g_seq = 0;
AppQuitHook g_quitHook = nullptr;
int32_t g_exitCode = 0;

void RunPhase(EnginePhase phase) {
  std::vector<Step> steps = g_steps[phase];
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  for (const Step& s : steps)
    if (s.fn) s.fn();
}

void QuitViaGame() { Game_RequestQuit(); }
}  // namespace

bool Engine_AddStep(EnginePhase phase, uint32_t order, const char* name, EngineStepFn fn) {
  if (phase >= kEnginePhaseCount || !fn) return false;
  for (const Step& s : g_steps[phase])
    if (name && s.name && std::strcmp(s.name, name) == 0) return false;
  g_steps[phase].push_back(Step{order, g_seq++, name, fn});
  return true;
}

void Engine_ClearSteps() {
  for (auto& v : g_steps) v.clear();
}

void Engine_InitFirst() {
  Console_Init();  // the console's built-in commands come first
  TaskSystem_Init();
  Time_Init();
  Random_SeedFromProcess();
  App_SetQuitHook(&QuitViaGame);
  Window_SetHooks(&Window_OnToggleDisplayMode, &Window_OnClose, &Window_OnEndSession);
  RunPhase(kEnginePhaseInitFirst);
}

void Engine_InitSecond() {
  Engine_RegisterStages();
  Engine_RegisterUpdateStages();
  RunPhase(kEnginePhaseInitSecond);
}
void Engine_Shutdown() {
  RunPhase(kEnginePhaseShutdown);
  TaskSystem_Shutdown();
  WorkerQueue_DestroyNamed();
  Console_Shutdown();  // last: the steps above still print
}

void Engine_ResetLevel() {
  Console_ResetLevel();
  RunPhase(kEnginePhaseResetLevel);
}

void App_SetQuitHook(AppQuitHook hook) { g_quitHook = hook; }
void App_CallQuitHook() {
  if (g_quitHook) g_quitHook();
}

int32_t App_ExitCode() { return g_exitCode; }
void App_SetExitCode(int32_t code) { g_exitCode = code; }
