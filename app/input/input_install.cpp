#include "app/input/input_install.h"

#include "app/engine.h"
#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "foundation/tasks/stage_list.h"

namespace {
// Before the resource layer (300): the devices exist when it starts.
constexpr uint32_t kOrderInput = 200;

void InputInstallUpdateDevices() { Input_UpdateDevices(); }

void InputInstallInitSecond() {
  StageList* update = Engine_StageList(kStageListUpdate);
  StageList_SetFunctor(update, kStageInputDevices, FunctionFunctor(&InputInstallUpdateDevices));
  StageList_SetFunctor(update, kStageInputContexts, FunctionFunctor(&InputContext_EvaluateAll));
}

void InputInstallShutdown() {
  InputContext_ClearAll();
  Input_DestroyDevices();
}
}  // namespace

void Input_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, kOrderInput, "Input", &Input_CreateDevices);
  Engine_AddStep(kEnginePhaseInitSecond, kOrderInput, "Input", &InputInstallInitSecond);
  Engine_AddStep(kEnginePhaseShutdown, kOrderInput, "Input", &InputInstallShutdown);
}

void Input_UpdateAll() {
  Input_UpdateDevices();
  InputContext_EvaluateAll();
}
