#include "app/input/input_install.h"

#include "app/engine.h"
#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "foundation/tasks/stage_list.h"

namespace {
// After the stage lists exist and the last numbered step that binds stages.
constexpr uint32_t kOrderInputStages = 13100;

// The devices are read and the contexts evaluated in the first input stage,
// so that every step after it in the frame (the player controllers, placed
// before the second input stage, and the bodies that read the same slots in
// the entity update) reads this frame's action values. With the evaluation
// in the second stage the controllers read the values one frame behind the
// bodies: a press a body acted on reached the controller a frame later as a
// new press (a cover button taking cover and, the next frame, leaving it).
void InputInstallInitSecond() {
  StageList* update = Engine_StageList(kStageListUpdate);
  StageList_SetFunctor(update, kStageInputDevices, FunctionFunctor(&Input_UpdateAll));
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
