#include "ai/actors/perception/sight_poses.h"

#include <vector>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "entity/core/entity_set.h"
#include "foundation/tasks/task_system.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"

namespace {

// The lod mode of a sight pass's bone query: the whole skeleton with IK.
constexpr int32_t kSightPoseLodMode = 0;

struct SightPoseWork {
  std::vector<ModelInstance*> models;
  std::vector<uint8_t> built;  // one byte per model, written by its work item only
};

void SightPoseItems(uint32_t start, uint32_t count, uint32_t, void* user) {
  SightPoseWork* work = static_cast<SightPoseWork*>(user);
  for (uint32_t i = start; i < start + count; ++i) {
    ModelInstance* m = work->models[i];
    work->built[i] = AnimSet_EvaluatePoseOnly(&m->animSet, m, kSightPoseLodMode) ? 1 : 0;
  }
}

bool SightPoseListed(const std::vector<ModelInstance*>& models, const ModelInstance* m) {
  for (const ModelInstance* k : models)
    if (k == m) return true;
  return false;
}

}  // namespace

uint32_t AISight_PoseBodies() {
  static SightPoseWork work;  // main thread only; kept to spare the allocations
  work.models.clear();
  {
    EntitySetBucketWalk walk(CharacterRegistry(), true);
    while (void* entry = walk.Next()) {
      Character* c = static_cast<Character*>(static_cast<Entity*>(entry));
      if (!EntityCore_IsRunning(c)) continue;
      Actor* body = Character_FindBody(c);
      ModelInstance* m = body ? AttachNode_AsModelInstance(body->GetModelInstance()) : nullptr;
      if (!m || !m->skeletons[0] || m->animSet.poseCounter == m->animSet.changeCounter) continue;
      // Two work items must never build one model's pose.
      if (SightPoseListed(work.models, m)) continue;
      work.models.push_back(m);
    }
  }
  if (work.models.empty()) return 0;
  const uint32_t n = uint32_t(work.models.size());
  work.built.assign(n, 0);
  if (TaskSystem_IsShuttingDown()) {
    // A stopped task system completes jobs without running them.
    SightPoseItems(0, n, n, &work);
  } else {
    ParallelForJob job;
    ParallelForJob_Construct(&job, n, &SightPoseItems, &work);
    TaskSystem_Submit(&job);
    Job_Wait(&job);
  }
  uint32_t built = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!work.built[i]) continue;
    ModelInstance* m = work.models[i];
    AnimSet_FinishEvaluate(&m->animSet, m, kSightPoseLodMode);
    ++built;
  }
  return built;
}
