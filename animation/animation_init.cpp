#include "animation/animation_init.h"

#include "animation/assets/anim_asset.h"
#include "animation/character/anim_event_effects.h"
#include "animation/face/face_anim_set.h"
#include "animation/face/face_data.h"
#include "animation/ik/ik_chain_kinds.h"
#include "animation/model/model_instance.h"
#include "animation/moves/move_manager.h"
#include "app/engine.h"
#include "app/console.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/updates/engine_messages.h"

namespace {
// The update list's last stage sends the face update message, whose handler
// walks every registered face set with the frame delta.
void AnimationFaceUpdateStep() { EngineMessageHandlers_Send(kFaceUpdateMessage); }
}  // namespace

void Animation_InitSecond() {
  if (!FaceAnimSet_InstallUpdateHandler()) Console_PrintfNarrow("Animation: the face update handler is taken");
  StageList* update = Engine_StageList(kStageListUpdate);
  StageList_SetFunctor(update, kMoveFlushStepId, FunctionFunctor(&MoveManager_FlushDeferredUpdates));
  StageList_SetFunctor(update, kFaceUpdateMessage, FunctionFunctor(&AnimationFaceUpdateStep));
}

void Animation_Install() {
  ModelInstance_InstallFactory();
  AnimAssetChunks_Install();
  FaceChunks_Install();
  IkChainKinds_Install();
  CharAnim_RegisterEventTrace();
  // After the physics world (12000), before the network (13000).
  Engine_AddStep(kEnginePhaseInitSecond, 12050, "Animation_Init", &Animation_InitSecond);
  // The face data goes at every level unload and at shutdown.
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "AnimData_ReleaseAll", &AnimData_ReleaseAll);
  Engine_AddStep(kEnginePhaseShutdown, 0, "AnimData_ReleaseAll", &AnimData_ReleaseAll);
}
