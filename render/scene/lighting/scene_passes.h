// The passes that turn light entries and environment items into pixels
// (shaders, constant buffers, stencil volumes, shadow maps). Until they are
// written each one keeps the least body: it records that it was called and
// with what, gathers nothing, and the begin calls answer true so the loops
// that use them run as they will.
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

struct Light;
struct EnvironmentRange;
struct MaterialRecord;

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

// ---- environment items (the item index is the argument recorded)
bool EnvPass_Begin(bool copySceneColour);
void EnvPass_SetOpaqueState();
void EnvPass_DrawOpaqueItem(uint32_t item, const MaterialRecord* material, const MaterialRecord* second);
void EnvPass_DrawItem(uint32_t mode, uint32_t item, const MaterialRecord* material, const MaterialRecord* second);
void EnvPass_DrawMaskedItem(uint32_t item, const MaterialRecord* material, uint32_t mode);
void EnvPass_End();
bool Water_BeginPass();
bool Water_DrawItem(uint32_t item, const MaterialRecord* material, const MaterialRecord* second);

// The shadow casters' gathering and the shadow maps: light_interaction.h
// and shadow_maps.h; the light passes: deferred_lights.h and projectors.h.
