/*
 * Keeps an unordered-lookup array of distinct model instances in insertion order, filled by Add
 * and emptied by resetting its count.
 */
#include "render/scene/queue/scene_model_list.h"

namespace {

struct SceneModelListState {
  SceneModelEntry entries[kSceneModelListCapacity];
  uint32_t count = 0;
};
SceneModelListState g_sceneModels;

}  // namespace

bool SceneModelList_Add(ModelInstance* instance, uint32_t kind) {
  if (!instance) return false;
  for (uint32_t i = 0; i < g_sceneModels.count; ++i)
    if (g_sceneModels.entries[i].instance == instance) return true;
  // Checked after the duplicate search, so a model already listed still succeeds when the list is
  // full.
  if (g_sceneModels.count >= kSceneModelListCapacity) return false;
  g_sceneModels.entries[g_sceneModels.count++] = SceneModelEntry{instance, kind};
  return true;
}

void SceneModelList_Remove(ModelInstance* instance) {
  if (!instance) return;
  // Compacts in place and preserves order; kept never passes i, so no unread entry is overwritten.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < g_sceneModels.count; ++i)
    if (g_sceneModels.entries[i].instance != instance) g_sceneModels.entries[kept++] = g_sceneModels.entries[i];
  g_sceneModels.count = kept;
}

uint32_t SceneModelList_Count() { return g_sceneModels.count; }

const SceneModelEntry* SceneModelList_Entry(uint32_t index) {
  return index < g_sceneModels.count ? &g_sceneModels.entries[index] : nullptr;
}

void SceneModelList_Clear() { g_sceneModels.count = 0; }
