#include "ai/actors/perception/sight_poses.h"

#include <cstring>
#include <vector>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "entity/core/entity_set.h"
#include "foundation/tasks/task_system.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "resources/models/skinned_model.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"

namespace {

// The lod mode of a sight pass's bone query: the whole skeleton with IK.
constexpr int32_t kSightPoseLodMode = 0;
// Fewer poses than this are built on the main thread: a level's handful of
// soldiers is not worth a worker's wake-up. A pose is some microseconds.
constexpr uint32_t kSightPosesForJobs = 48;
constexpr uint32_t kSightPoseBatch = 4;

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

// A kept eye place: what the bone query answered for the model as it was.
struct SightEyesEntry {
  const ModelInstance* model = nullptr;
  const Skeleton* skeletons[3] = {};
  uint32_t frame = 0;
  uint32_t counter = 0;  // the pose's change counter, the pose built for it
  Vec3 position{0, 0, 0};
  Quat orientation{0, 0, 0, 1};
  Vec3 eyes{0, 0, 0};
};
constexpr uint32_t kSightEyesSlots = 512;

// The module's state, main thread only: the kept eye places and the pose
// step's lists (kept to spare the allocations).
struct SightPosesState {
  SightEyesEntry eyes[kSightEyesSlots];
  SightPoseWork work;
};
SightPosesState g_sightPoses;

SightEyesEntry& SightEyesSlot(const ModelInstance* m) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(m);
  return g_sightPoses.eyes[uint32_t((a >> 4) ^ (a >> 13)) & (kSightEyesSlots - 1)];
}

// The query would build nothing: the root bone and the pose are of the
// model's current change counter.
bool SightPoseFresh(const ModelInstance* m) {
  const AnimSet& set = m->animSet;
  return m->skeletons[0] && set.poseCounter == set.changeCounter && set.rootBoneCounter == set.changeCounter;
}

bool SightEyesMatch(const SightEyesEntry& e, const ModelInstance* m, uint32_t frame) {
  return e.model == m && e.frame == frame && e.counter == m->animSet.changeCounter &&
         std::memcmp(e.skeletons, m->skeletons, sizeof e.skeletons) == 0 &&
         std::memcmp(&e.position, &m->position, sizeof e.position) == 0 &&
         std::memcmp(&e.orientation, &m->orientation, sizeof e.orientation) == 0;
}

// The bone is a locator of the model's own skeletons (not of a model hung
// on it, whose place the kept entry would not follow).
bool SightOwnPoint(const ModelInstance* m, uint32_t hash) {
  for (const Skeleton* s : m->skeletons) {
    if (!s || !s->locators) continue;
    for (int32_t i = 0; i < s->locatorCount; ++i)
      if (s->locators[i].key == hash) return true;
  }
  return false;
}

}  // namespace

bool AISight_FindEyes(ObjectModel* model, Vec3* out) {
  static const uint32_t eyesHash = NameHash_Compute("Eyes");
  ModelInstance* m = model ? AttachNode_AsModelInstance(model) : nullptr;
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (m && SightPoseFresh(m)) {
    const SightEyesEntry& e = SightEyesSlot(m);
    if (SightEyesMatch(e, m, frame)) {
      *out = e.eyes;
      return true;
    }
  }
  Matrix3 rotation;
  if (!ObjectModel_FindBoneByHash(model, eyesHash, &rotation, out, 1, -1)) return false;
  if (m && SightPoseFresh(m) && SightOwnPoint(m, eyesHash)) {
    SightEyesEntry& e = SightEyesSlot(m);
    e.model = m;
    std::memcpy(e.skeletons, m->skeletons, sizeof e.skeletons);
    e.frame = frame;
    e.counter = m->animSet.changeCounter;
    e.position = m->position;
    e.orientation = m->orientation;
    e.eyes = *out;
  }
  return true;
}

uint32_t AISight_PoseBodies() {
  SightPoseWork& work = g_sightPoses.work;
  work.models.clear();
  const uint32_t frame = FrameClock_Get().frameCounter;
  {
    EntitySetBucketWalk walk(CharacterRegistry(), true);
    while (void* entry = walk.Next()) {
      Character* c = static_cast<Character*>(static_cast<Entity*>(entry));
      if (!EntityCore_IsRunning(c)) continue;
      Actor* body = Character_FindBody(c);
      ModelInstance* m = body ? AttachNode_AsModelInstance(body->GetModelInstance()) : nullptr;
      if (!m || !m->skeletons[0] || m->animSet.poseCounter == m->animSet.changeCounter) continue;
      // Only the models animated this frame: a body whose update does not
      // run (a soldier seated in a vehicle) is the sliced animation step's,
      // or built when a sight pass first asks, as before.
      if (int64_t(m->lastUpdateFrame) != int64_t(frame)) continue;
      // Two work items must never build one model's pose.
      if (SightPoseListed(work.models, m)) continue;
      work.models.push_back(m);
    }
  }
  if (work.models.empty()) return 0;
  const uint32_t n = uint32_t(work.models.size());
  work.built.assign(n, 0);
  if (n < kSightPosesForJobs || TaskSystem_IsShuttingDown()) {
    // (A stopped task system completes jobs without running them.)
    SightPoseItems(0, n, n, &work);
  } else {
    ParallelForJob job;
    ParallelForJob_Construct(&job, n, &SightPoseItems, &work);
    job.batchSize = kSightPoseBatch;
    TaskSystem_Submit(&job);
    Job_Wait(&job);
  }
  uint32_t built = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!work.built[i]) continue;
    ModelInstance* m = work.models[i];
    AnimSet_FinishEvaluate(&m->animSet, m, kSightPoseLodMode);
    // The bounds (and the hung parts) follow the new pose now, as the
    // frame's first ray at the body would bring them: the passes' read-only
    // casts then find the body current.
    ModelBounds_Update(m);
    ++built;
  }
  return built;
}
