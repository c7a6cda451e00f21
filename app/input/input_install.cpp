#include "app/input/input_install.h"

#include "app/engine.h"
#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "foundation/tasks/stage_list.h"

namespace {
// After the stage lists exist and the last numbered step that binds stages.
constexpr uint32_t kOrderInputStages = 13100;

void InputInstallUpdateDevices() { Input_UpdateDevices(); }

void InputInstallInitSecond() {
  StageList* update = Engine_StageList(kStageListUpdate);
  StageList_SetFunctor(update, kStageInputDevices, FunctionFunctor(&InputInstallUpdateDevices));
  StageList_SetFunctor(update, kStageInputContexts, FunctionFunctor(&InputContext_EvaluateAll));
}

}  // namespace

void Input_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, 0, "Input_CreateDevices", &Input_CreateDevices);
  Engine_AddStep(kEnginePhaseInitSecond, kOrderInputStages, "Input", &InputInstallInitSecond);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Input_DestroyDevices", &Input_DestroyDevices);
  Engine_AddStep(kEnginePhaseShutdown, 0, "InputActionMapping_Release", &InputContext_ClearAll);
}

void Input_UpdateAll() {
  Input_UpdateDevices();
  InputContext_EvaluateAll();
}
