// The record of the scene passes' calls (light gathers, world-mesh ranges,
// water, shadow maps): each pass records that it was called and with what,
// so tests can read the order of a frame's steps.
//
//   ScenePasses_SetRecording(true);
//   ... one frame ...
//   uint32_t n = 0;
//   const ScenePassCall* calls = ScenePasses_Calls(&n);   // in call order
//
// The recording is off in the program (nothing grows) and may be read only
// while no light job runs.
#pragma once
#include <cstdint>


struct ScenePassCall {
  const char* name;
  int32_t argument;  // the item index, face, row or mode; -1 for none
};

void ScenePasses_SetRecording(bool on);
void ScenePasses_ClearCalls();
// The calls since the last clear (valid until the next call).
const ScenePassCall* ScenePasses_Calls(uint32_t* count);
// How many recorded calls bear the name.
uint32_t ScenePasses_CountOf(const char* name);
// Records one call while the recording is on (the passes call it on entry).
void ScenePasses_Record(const char* name, int32_t argument = -1);

// The world-mesh passes and the water record their steps here too
// (render/scene/meshes/world_passes.h).

// The shadow casters' gathering and the shadow maps: light_interaction.h
// and shadow_maps.h; the light passes: deferred_lights.h and projectors.h.
