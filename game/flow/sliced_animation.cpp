// The level's render step that evaluates off-screen animation: each frame
// one sixth of the actors (entity id % 6 equal to the frame's index), of
// the actor set and the second body set, whose model was not updated this
// frame. The poses are built on the task system's workers, one model
// instance per work item; the pose modifiers, IK and the push of bone
// transforms into attachments touch other objects and follow on the main
// thread once the job is done.
#include <algorithm>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/pose_buffer.h"
#include "animation/services/game_characters_bodies.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/tasks/task_system.h"
#include "foundation/time/clock.h"
#include "game/flow/level_setup.h"

namespace {

constexpr uint32_t kSlicedGroups = 6;
constexpr int32_t kSlicedLodMode = 2;

struct SlicedAnimationWork {
  std::vector<ModelInstance*> models;
  std::vector<uint32_t> ids;  // the body of each model, for the trace
  std::vector<uint8_t> built;  // one byte per model, written by its work item only
};

uint32_t g_slicedAnimationIndex = 0;
bool g_traceSlicedAnimation = false;

// A digest of a model's local pose (FNV-1a over its bone transforms): the
// trace shows a body's pose moving on between two of its builds.
uint32_t SlicedPoseDigest(ModelInstance* m) {
  const PoseBuffer* pose = ModelInstance_Pose(m);
  uint32_t h = 2166136261u;
  if (!pose || !pose->bones) return h;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pose->bones);
  const size_t n = size_t(PoseBuffer_BoneCount(pose)) * sizeof(BoneTransform);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void SlicedAnimationItems(uint32_t start, uint32_t count, uint32_t, void* user) {
  SlicedAnimationWork* work = static_cast<SlicedAnimationWork*>(user);
  for (uint32_t i = start; i < start + count; ++i) {
    ModelInstance* m = work->models[i];
    work->built[i] = AnimSet_EvaluatePoseOnly(&m->animSet, m, kSlicedLodMode) ? 1 : 0;
  }
}

void SlicedAnimationCollect(GameCharactersBodies* actors, uint32_t set, uint32_t count, uint32_t frame,
                            SlicedAnimationWork* work) {
  std::vector<ModelInstance*>* out = &work->models;
  for (uint32_t i = 0; i < count; ++i) {
    Actor* a = actors->ActorSet_At(set, i);
    if (!a || !actors->Actor_IsActiveAndEnabled(a) || !(actors->Actor_Health(a) > 0.0f)) continue;
    ModelInstance* m = actors->Actor_ModelInstance(a);
    if (!m || int64_t(m->lastUpdateFrame) >= int64_t(frame)) continue;
    if (actors->Actor_Guid(a) % kSlicedGroups != g_slicedAnimationIndex) continue;
    // A body in both sets is taken once: two work items must never build
    // one model's pose.
    if (set > 0 && std::find(out->begin(), out->end(), m) != out->end()) continue;
    out->push_back(m);
    work->ids.push_back(actors->Actor_Guid(a));
  }
}

}  // namespace

void SlicedAnimation_Step() {
  GameCharactersBodies* actors = GameCharactersBodies_Get();
  SlicedAnimationWork work;
  if (!actors->EntitySet_DeferredRemoval()) {
    const uint32_t frame = FrameClock_Get().frameCounter;
    // Each set is counted once: its count lists its members for the walk.
    const uint32_t actorCount = actors->ActorSet_Count(0), bodyCount = actors->ActorSet_Count(1);
    work.models.reserve(actorCount + bodyCount);
    SlicedAnimationCollect(actors, 0, actorCount, frame, &work);
    SlicedAnimationCollect(actors, 1, bodyCount, frame, &work);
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
  if (g_traceSlicedAnimation) {
    for (size_t i = 0; i < work.models.size(); ++i)
      Console_PrintfNarrow("Corvane.Test.TraceSlicedAnimation: frame %u group %u body %u %s pose %08x",
                           FrameClock_Get().frameCounter, g_slicedAnimationIndex, work.ids[i],
                           work.built[i] ? "built" : "fresh", SlicedPoseDigest(work.models[i]));
  }
  g_slicedAnimationIndex = (g_slicedAnimationIndex + 1) % kSlicedGroups;
}

uint32_t SlicedAnimation_Index() { return g_slicedAnimationIndex; }
void SlicedAnimation_ResetIndex() { g_slicedAnimationIndex = 0; }

void SlicedAnimation_RegisterConsoleNames() {
  Console_RegisterVariable(u"Corvane.Test.TraceSlicedAnimation", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_traceSlicedAnimation));
}
