// The level's render step that evaluates off-screen animation: each frame
// one sixth of the actors (entity id % 6 equal to the frame's index), of
// the actor set and the second body set, whose model was not updated this
// frame. The poses are built on the task system's workers, one model
// instance per work item; the pose modifiers, IK and the push of bone
// transforms into attachments touch other objects and follow on the main
// thread once the job is done.
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/services/game_characters_bodies.h"
#include "foundation/tasks/task_system.h"
#include "foundation/time/clock.h"
#include "game/flow/level_setup.h"

namespace {

constexpr uint32_t kSlicedGroups = 6;
constexpr int32_t kSlicedLodMode = 2;

struct SlicedAnimationWork {
  std::vector<ModelInstance*> models;
  std::vector<uint8_t> built;  // one byte per model, written by its work item only
};

uint32_t g_slicedAnimationIndex = 0;

void SlicedAnimationItems(uint32_t start, uint32_t count, uint32_t, void* user) {
  SlicedAnimationWork* work = static_cast<SlicedAnimationWork*>(user);
  for (uint32_t i = start; i < start + count; ++i) {
    ModelInstance* m = work->models[i];
    work->built[i] = AnimSet_EvaluatePoseOnly(&m->animSet, m, kSlicedLodMode) ? 1 : 0;
  }
}

void SlicedAnimationCollect(GameCharactersBodies* actors, uint32_t set, uint32_t frame,
                            std::vector<ModelInstance*>* out) {
  const uint32_t count = actors->ActorSet_Count(set);
  for (uint32_t i = 0; i < count; ++i) {
    Actor* a = actors->ActorSet_At(set, i);
    if (!a || !actors->Actor_IsActiveAndEnabled(a) || !(actors->Actor_Health(a) > 0.0f)) continue;
    ModelInstance* m = actors->Actor_ModelInstance(a);
    if (!m || int64_t(m->lastUpdateFrame) >= int64_t(frame)) continue;
    if (actors->Actor_Guid(a) % kSlicedGroups != g_slicedAnimationIndex) continue;
    out->push_back(m);
  }
}

}  // namespace

void SlicedAnimation_Step() {
  GameCharactersBodies* actors = GameCharactersBodies_Get();
  SlicedAnimationWork work;
  if (!actors->EntitySet_DeferredRemoval()) {
    const uint32_t frame = FrameClock_Get().frameCounter;
    work.models.reserve(actors->ActorSet_Count(0) + actors->ActorSet_Count(1));
    SlicedAnimationCollect(actors, 0, frame, &work.models);
    SlicedAnimationCollect(actors, 1, frame, &work.models);
  }
  if (!work.models.empty()) {
    work.built.assign(work.models.size(), 0);
    if (TaskSystem_IsShuttingDown()) {
      // A stopped task system completes jobs without running them: the
      // poses are built here instead.
      SlicedAnimationItems(0, uint32_t(work.models.size()), uint32_t(work.models.size()), &work);
    } else {
      ParallelForJob job;
      ParallelForJob_Construct(&job, uint32_t(work.models.size()), &SlicedAnimationItems, &work);
      TaskSystem_Submit(&job);
      Job_Wait(&job);
    }
    for (size_t i = 0; i < work.models.size(); ++i)
      if (work.built[i]) AnimSet_FinishEvaluate(&work.models[i]->animSet, work.models[i], kSlicedLodMode);
  }
  g_slicedAnimationIndex = (g_slicedAnimationIndex + 1) % kSlicedGroups;
}

uint32_t SlicedAnimation_Index() { return g_slicedAnimationIndex; }
void SlicedAnimation_ResetIndex() { g_slicedAnimationIndex = 0; }
