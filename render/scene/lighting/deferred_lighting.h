// The deferred lighting frame: each frame the lights of the light tree in
// the view become draw entries with their distance fade and shadow factor,
// two worker jobs collect each entry's shadow casters while the main thread
// draws the scene's geometry, and the light passes run in their fixed order
// (points and spots, tiled occluders, projectors, the sun's cascades, the
// camera light, occlusion, fog).
//
//   DeferredLighting_Init();             // engine start: meshes, variables, jobs
//   DeferredLighting_PrepareLights();    // render step after the queue flush
//   ... opaque geometry ...
//   DeferredLighting_DrawLights();       // render step before the transparent pass
//   DeferredLighting_ClearLists();       // level unload
//   DeferredLighting_Shutdown();
#pragma once
#include <cstdint>

#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lights/light_volume.h"
#include "foundation/tasks/task_system.h"

constexpr uint32_t kDeferredPrepareKey = 0x4D9A2060u;  // first list
constexpr uint32_t kDeferredDrawKey = 0x47E5292Du;     // first list

// A light job: its runners take entries off the list head one at a time
// (compare and swap of head to head.next) and run the gather on each; each
// entry is taken by exactly one runner, which writes only into it.
using LightGatherFn = void (*)(LightDrawEntry* entry);
class LightJob final : public Job {
 public:
  ~LightJob() override;
  void Run() override;
  void Prepare() override;
  LightGatherFn gather = nullptr;
  std::atomic<LightDrawEntry*> entries{nullptr};
  std::atomic<bool> done{true};
};
LightJob* LightJob_Init(LightJob* job, LightGatherFn gather);

// The six console variables' values (the frame reads them).
struct DeferredLightingVars {
  bool showPhotons = false;
  bool useStencilBuffer = true;
  bool showStencils = false;
  bool showProjectors = false;
  float shadowFadeStart = 0.25f;
  float shadowFadeEnd = 0.125f;
};
DeferredLightingVars* DeferredLighting_Vars();

void DeferredLighting_Init();
void DeferredLighting_RegisterVariables();
void DeferredLighting_Shutdown();
// Frees both lists (waiting for the jobs first).
void DeferredLighting_ClearLists();

// The render step on the current camera, and the same on a given view
// (tests): the view becomes the light view of the frame.
void DeferredLighting_PrepareLights();
void DeferredLighting_PrepareWith(const LightView& view);
void DeferredLighting_GatherLight(Light* light, uint32_t planeMask);
void DeferredLighting_GatherProjector(Light* light);
void DeferredLighting_DrawLights();

// The frame's view pyramid (rebuilt by the prepare step).
const ViewPyramid* DeferredLighting_Pyramid();
// The gathers the two jobs run (the casters' collection; tests replace them).
void DeferredLighting_SetGathers(LightGatherFn point, LightGatherFn projector);
// Entries made by the last prepare step (points, projectors).
void DeferredLighting_EntryCounts(uint32_t* points, uint32_t* projectors);
// Prints what each frame gathered and drew ("Render.Lighting.Trace").
void DeferredLighting_SetTrace(bool on);
bool* DeferredLighting_TraceSwitch();
