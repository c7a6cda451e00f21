#include "resources/properties/logic_steps.h"

#include "app/engine.h"
#include "foundation/logic/logic.h"
#include "foundation/updates/update_registry.h"

namespace {

constexpr uint32_t kLogicStepsOrder = 320;

void LogicSteps_InitSecond() {
  ActionScheduler_InstallStage();
  UpdateRegistry_InstallStage();
}

void LogicSteps_Shutdown() {
  UpdateRegistry_Shutdown(UpdateRegistry_Get());
  ActionScheduler_Clear();
}

}  // namespace

void LogicSteps_InstallEngineSteps() {
  Engine_AddStep(kEnginePhaseInitSecond, kLogicStepsOrder, "Logic", &LogicSteps_InitSecond);
  Engine_AddStep(kEnginePhaseShutdown, kLogicStepsOrder, "Logic", &LogicSteps_Shutdown);
}
