#pragma once
// The frame's scene model list: the models no placed object draws (the
// animation preview objects', the items' previews) that their holders join
// to the frame while it is built. The scene renderer draws the list into
// its open render queue at the queue's flush and empties it; a model that
// is destroyed first leaves the list with it. Main thread only.
//
//   SceneModelList_Add(preview, kind);   // each frame, while it shows
//   ...                                  // the queue's flush draws and empties it
#include <cstdint>

class ModelInstance;

constexpr uint32_t kSceneModelListCapacity = 1024;

struct SceneModelEntry {
  ModelInstance* instance = nullptr;
  uint32_t kind = 0;
};

// False for a null model and, once the list holds its 1024 models, for
// every further one (dropped); a model listed already keeps its entry.
bool SceneModelList_Add(ModelInstance* instance, uint32_t kind);
// A destroyed model's entry goes (its draw with it).
void SceneModelList_Remove(ModelInstance* instance);
uint32_t SceneModelList_Count();
// Entry i (0 to count - 1) or null.
const SceneModelEntry* SceneModelList_Entry(uint32_t index);
void SceneModelList_Clear();
