#include "resources/properties/logic_steps.h"

#include "app/engine.h"
#include "foundation/logic/logic.h"
#include "foundation/updates/update_registry.h"

namespace {

// The stage bindings follow the stage-list registration at the start of the
// second phase; the shutdown and unload work fills the engine's places.
constexpr uint32_t kLogicStepsOrder = 320;

void LogicSteps_InitSecond() {
  ActionScheduler_InstallStage();
  UpdateRegistry_InstallStage();
}

void LogicSteps_ShutdownUpdates() { UpdateRegistry_Shutdown(UpdateRegistry_Get()); }

}  // namespace

void LogicSteps_InstallEngineSteps() {
  Engine_AddStep(kEnginePhaseInitSecond, kLogicStepsOrder, "Logic", &LogicSteps_InitSecond);
  Engine_AddStep(kEnginePhaseShutdown, 0, "UpdateRegistry_Shutdown", &LogicSteps_ShutdownUpdates);
  Engine_AddStep(kEnginePhaseShutdown, 0, "ActionScheduler_Clear", &ActionScheduler_Clear);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "ActionScheduler_Clear", &ActionScheduler_Clear);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "UpdateRegistry_Shutdown", &LogicSteps_ShutdownUpdates);
}
