/*
 * Turns the lights in view into heap-allocated draw entries, lets two jobs run a gather on each
 * entry, then draws the entries and frees them. The shared state g_dl holds the view, the jobs and
 * the counters. The prepare step stores the view first, because the fades, shadow factors and
 * pyramid tests read it, then fills the lists from the light tree and submits the jobs. The draw
 * step waits for both jobs before it touches an entry. Initialisation has to come before the first
 * frame, since it sets up the jobs and the modules that draw.
 */
#include "render/scene/lighting/deferred_lighting.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/lighting/deferred_lights.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lighting/projectors.h"
#include "render/scene/lighting/scene_passes.h"
#include "render/scene/lights/light_tree.h"
#include "render/scene/queue/occluders.h"
#include "render/scene/scene_switches.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "render/scene/atmosphere/fog.h"
#include "render/scene/lighting/obscurance.h"
#include "render/scene/lighting/ssao.h"
#include "resources/effects/fog_settings.h"

namespace {

// Lights of one kind up to which a frame's gather runs where it is
// submitted.
constexpr uint32_t kLightJobInlineEntries = 3;

struct DeferredLightingState {
  DeferredLightingVars vars;
  LightJob pointJob;
  LightJob projectorJob;
  bool initialised = false;
  // True from the submission of both jobs until WaitJobs has waited for them, so a second wait in
  // the same frame returns at once.
  bool submitted = false;
  ViewPyramid pyramid{};
  LightView view;
  // Held apart from the jobs' own pointers, so gathers set before DeferredLighting_Init are still
  // the ones the jobs receive there.
  LightGatherFn pointGather = &LightInteraction_GatherPoint;
  LightGatherFn projectorGather = &LightInteraction_GatherProjector;
  // These count the entries made, not the entries still alive: they keep their values after the
  // lists are freed, which the trace at the end of the draw step relies on.
  uint32_t pointEntries = 0, projectorEntries = 0;
  bool trace = false;
};
DeferredLightingState g_dl;

bool ShadowsOn() { return RenderSwitches[kSwitchDynamicShadows] != 0 && GraphicsOptions_Get()->shadowDetail != 0; }

// The shadow factor from the light's on-screen size: full strength from
// ShadowFadeStart up, none at ShadowFadeEnd and below.
float ShadowFactorOf(const Light* l, bool refuseCameraBox) {
  // A light without a shadow flag gets 0 whatever its size. Only the point light path passes
  // refuseCameraBox, so a projector with the camera box bit can still have a shadow.
  const uint32_t flags = l->interaction.flags;
  if (!(flags & (kLightShadowDynamic | kLightShadowStatic)) || !ShadowsOn()) return 0.0f;
  if (refuseCameraBox && (l->flags & kLightBitCameraBox)) return 0.0f;
  // The lower bound keeps the division below finite when the camera sits exactly on the light.
  const float d = std::fmax(Vec3_Length(Vec3_Sub(l->position, g_dl.view.position)), 1e-5f);
  // With a size factor of 0.5, a light of radius 3 at distance 8 gives 0.1875. Between the default
  // ends 0.25 and 0.125 that is half way, so f is 0.5 and a strength of 0.8 becomes 0.4.
  const float s = l->radius / d * g_dl.view.screenSizeFactor;
  const float start = g_dl.vars.shadowFadeStart, end = g_dl.vars.shadowFadeEnd;
  // The divisor stays positive because DeferredLighting_PrepareWith holds the end at least 0.001
  // below the start.
  float f = (s - end) / (start - end);
  f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
  const float factor = l->interaction.values[0] * f;
  return factor < 0.01f ? 0.0f : factor;
}

// The fade with distance: 1 up to fadeStart, then down to 0 over fadeLength
// (a length of 0 hides everything past the start); <= 0 drops the light.
float DistanceFadeOf(const Light* l) {
  const float d = Vec3_Length(Vec3_Sub(l->position, g_dl.view.position));
  // A light exactly at fadeStart returns here, so a zero length never leads to 0 / 0. With start
  // 40 and length 20, distance 50 gives 0.5 and distance 60 gives 0.
  if (!(d > l->fadeStart)) return 1.0f;
  return 1.0f - (d - l->fadeStart) / l->fadeLength;
}

// The owner's update; false when the light is then black.
bool UpdateByOwner(Light* l) {
  // The owner may change the colour, so the test for black has to follow its update. Callers come
  // here after their visibility tests, which spares hidden lights the update.
  if (l->owner) l->owner->UpdateLight(l);
  return !Light_IsBlack(l);
}

// The counters move only after a successful allocation, so they match the entries that exist.
void AddEntry(Light* l, float fade, float shadow) {
  LightDrawEntry* e = new (std::nothrow) LightDrawEntry;
  if (!e) return;  // the light is not drawn this frame
  LightDrawEntry_Init(e, l, fade, shadow);
  if (l->flags & kLightBitProjector) ++g_dl.projectorEntries;
  else ++g_dl.pointEntries;
}

void FreeList(LightDrawEntry** head) {
  for (LightDrawEntry* e = *head; e;) {
    // Read before the delete, as the link lives inside the entry.
    LightDrawEntry* next = e->next;
    delete e;
    e = next;
  }
  *head = nullptr;
}

// The jobs read the entries: nothing is freed before both are done.
void WaitJobs() {
  if (!g_dl.submitted) return;
  Job_Wait(&g_dl.pointJob);
  Job_Wait(&g_dl.projectorJob);
  g_dl.submitted = false;
}

void FreeLists() {
  WaitJobs();
  FreeList(&LightDraw_Lists()->points);
  FreeList(&LightDraw_Lists()->projectors);
}

void GatherFromTree(void*, Light* light, uint32_t planeMask) { DeferredLighting_GatherLight(light, planeMask); }

// Slots 24 and 25 are where DeferredLights_BeginPointLights puts the normal and albedo targets;
// the numbers here must follow the slot constants used there.
void UnbindLightTextures() {
  Render_BindShaderResource(kGpuStagePixel, 24, nullptr);
  Render_BindShaderResource(kGpuStagePixel, 25, nullptr);
}

// Adapts the camera's cached test to the signed counter the light view uses: the value is copied
// in, and what the camera leaves in it is copied back for the next call.
bool CameraBoxVisible(const Aabb& box, int32_t* nextCheck) {
  uint32_t frame = uint32_t(*nextCheck);
  const bool visible = Camera_IsBoxVisibleCached(&frame, box);
  *nextCheck = int32_t(frame);
  return visible;
}

bool CameraBoxVisibleNow(const Aabb& box, int32_t nextCheck) {
  return Camera_IsBoxVisibleNow(uint32_t(nextCheck), box);
}

}  // namespace

// ---- the light jobs ---------------------------------------------------------------

LightJob::~LightJob() { Job_WaitBeforeDestroy(this); }

// Each runner repeats this loop until the list is empty or the task system shuts down, in which
// case entries may remain without a gather. `done` says that the list ran dry, not that the other
// runners have finished their last entry, so the draw step waits on the job itself.
void LightJob::Run() {
  while (!done.load(std::memory_order_acquire) && !TaskSystem_IsShuttingDown()) {
    LightDrawEntry* e = entries.load(std::memory_order_acquire);
    // A failed exchange reloads e with the current head, and the loop tries again or stops on
    // null. The head only moves forward and no entry is freed before the job is done, so reading
    // e->next is valid even if another runner has just taken e.
    while (e && !entries.compare_exchange_weak(e, e->next, std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
    if (!e) {
      done.store(true, std::memory_order_release);
      break;
    }
    if (gather) gather(e);
  }
}

// A runner per entry at most (counted as far as the workers could share).
void LightJob::Prepare() {
  // LightJob_Init leaves `done` true; without this reset Run would return before it took an entry.
  done.store(false, std::memory_order_release);
  const uint32_t enough = parallelism ? parallelism : 1;
  // The count stops early but always goes far enough to tell three entries from four. With 2
  // workers and 10 lights it stops at 4, so the limit is 2 and the job is not inline; with 8
  // workers and 2 lights the limit is 2 and it is inline.
  const uint32_t counted = std::max(enough, kLightJobInlineEntries + 1);
  uint32_t n = 0;
  for (LightDrawEntry* e = entries.load(std::memory_order_acquire); e && n < counted; e = e->next) ++n;
  entryLimit = std::max(std::min(n, enough), 1u);
  // A few lights (or none) have too little to share: they are gathered
  // where they are submitted, as a worker woken for them would gather its
  // light in less time than the wake-up takes.
  runInline = n <= kLightJobInlineEntries;
}

LightJob* LightJob_Init(LightJob* job, LightGatherFn gather) {
  job->done.store(true);
  job->next = nullptr;
  const uint32_t workers = TaskSystem_WorkerCount();
  job->parallelism = workers ? workers : 1;
  job->gather = gather;
  job->entries.store(nullptr);
  return job;
}

// ---- life ---------------------------------------------------------------------------

DeferredLightingVars* DeferredLighting_Vars() { return &g_dl.vars; }

// The console gets the addresses of the fields in g_dl.vars, so a changed value is seen by the
// next read. That the fade end stays below its start is not ensured here but in the prepare step.
void DeferredLighting_RegisterVariables() {
  DeferredLightingVars& v = g_dl.vars;
  ConsoleScope scope(2);
  Console_RegisterVariable(u"Render.Deferred.ShowPhotons", kConsoleVarBool, ConsoleVarDesc_Bool(&v.showPhotons));
  Console_RegisterVariable(u"Render.Deferred.UseStencilBuffer", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&v.useStencilBuffer));
  Console_RegisterVariable(u"Render.Deferred.ShowStencils", kConsoleVarBool, ConsoleVarDesc_Bool(&v.showStencils));
  Console_RegisterVariable(u"Render.Deferred.ShowProjectors", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&v.showProjectors));
  Console_RegisterVariable(u"Render.Shadows.ShadowFadeStart", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.shadowFadeStart, 0.01f, 1.0f));
  Console_RegisterVariable(u"Render.Shadows.ShadowFadeEnd", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.shadowFadeEnd, 0.0f, 1.0f));
}

// The renderer's start-up and the engine's place both ask for it: once.
void DeferredLighting_Init() {
  if (g_dl.initialised) return;
  g_dl.initialised = true;
  DeferredLights_Init();
  Projectors_Init();
  DeferredLighting_RegisterVariables();
  LightJob_Init(&g_dl.pointJob, g_dl.pointGather);
  LightJob_Init(&g_dl.projectorJob, g_dl.projectorGather);
}

void DeferredLighting_Shutdown() {
  // Comes before the test, so the jobs are finished and the entries gone before the modules
  // release what they draw with.
  FreeLists();
  if (!g_dl.initialised) return;
  DeferredLights_Release();
  Projectors_Release();
  g_dl.initialised = false;
}

void DeferredLighting_ClearLists() { FreeLists(); }

void DeferredLighting_SetGathers(LightGatherFn point, LightGatherFn projector) {
  // A running job reads its gather pointer for each entry, so it must finish before the pointer
  // changes. Null brings back the default gather.
  WaitJobs();
  g_dl.pointGather = point ? point : &LightInteraction_GatherPoint;
  g_dl.projectorGather = projector ? projector : &LightInteraction_GatherProjector;
  g_dl.pointJob.gather = g_dl.pointGather;
  g_dl.projectorJob.gather = g_dl.projectorGather;
}

const ViewPyramid* DeferredLighting_Pyramid() { return &g_dl.pyramid; }

void DeferredLighting_EntryCounts(uint32_t* points, uint32_t* projectors) {
  *points = g_dl.pointEntries;
  *projectors = g_dl.projectorEntries;
}

void DeferredLighting_SetTrace(bool on) { g_dl.trace = on; }
bool* DeferredLighting_TraceSwitch() { return &g_dl.trace; }

// ---- the frame ------------------------------------------------------------------------

void DeferredLighting_PrepareLights() {
  LightView view;
  if (const Camera* c = Camera_Current()) {
    view.position = c->position;
    view.right = Matrix3_Column(c->orientation, 0);
    view.up = Vec3_Neg(Matrix3_Column(c->orientation, 1));
    view.forward = Matrix3_Column(c->orientation, 2);
    // The camera stores half angles and the view full ones; DeferredLighting_PrepareWith halves
    // them again for the pyramid.
    view.hfov = 2.0f * c->halfFovX;
    view.vfov = 2.0f * c->halfFovY;
    view.aspect = c->aspect;
    // One unit at distance 1 as a fraction of the screen's height.
    view.screenSizeFactor = 0.5f * c->cotHalfFovY;
    view.boxVisible = &CameraBoxVisible;
    view.boxVisibleNow = &CameraBoxVisibleNow;
    // The point lights' camera-inside tests keep the near plane's corners clear.
    view.cameraClearance = DeferredLights_NearCornerDistance();
  }
  DeferredLighting_PrepareWith(view);
}

void DeferredLighting_PrepareWith(const LightView& view) {
  RenderModels_GatherFrame(GameClock_Step());
  DeferredLightingVars& v = g_dl.vars;
  // Written back to the variable itself: a start of 0.1 with an end of 0.125 leaves the end at
  // 0.099.
  v.shadowFadeEnd = std::fmin(v.shadowFadeEnd, v.shadowFadeStart - 0.001f);
  g_dl.view = view;
  // Given the stored copy, not the parameter, which may be gone once this call returns.
  LightView_Set(&g_dl.view);
  Matrix3 orientation;
  Matrix3_SetColumn(&orientation, 0, view.right);
  Matrix3_SetColumn(&orientation, 1, Vec3_Neg(view.up));
  Matrix3_SetColumn(&orientation, 2, view.forward);
  ViewPyramid_Build(&g_dl.pyramid, std::tan(view.hfov * 0.5f), std::tan(view.vfov * 0.5f), view.position,
                    orientation);
  // Also clears what is left of a frame that was prepared but never drawn, and waits for its jobs
  // before the heads are replaced.
  FreeLists();
  g_dl.pointEntries = g_dl.projectorEntries = 0;
  // While the light set is reported as changed the tree is not asked, and the frame has no point
  // or projector entries.
  if (!LightSetChanged() && Light_Tree()) LightTree_QueryFrustum(Light_Tree(), &GatherFromTree, nullptr);
  LightDrawLists* lists = LightDraw_Lists();
  g_dl.pointJob.gather = g_dl.pointGather;
  g_dl.projectorJob.gather = g_dl.projectorGather;
  // The jobs receive copies of the heads and advance only those. The lists keep theirs, so the
  // draw step still finds every entry and FreeLists can delete them all.
  g_dl.pointJob.entries.exchange(lists->points);
  g_dl.projectorJob.entries.exchange(lists->projectors);
  TaskSystem_Submit(&g_dl.pointJob);
  TaskSystem_Submit(&g_dl.projectorJob);
  g_dl.submitted = true;
}

void DeferredLighting_GatherLight(Light* light, uint32_t /*planeMask*/) {
  if (!(light->flags & kLightBitEnabled)) return;
  if (light->flags & kLightBitProjector) {
    DeferredLighting_GatherProjector(light);
    return;
  }
  if (!RenderSwitches[kSwitchPointLights] || !(light->radius > 0.001f)) return;
  // A point light fades only if fadeEnabled is set, whereas a projector always does. The cheap
  // refusals come first and the owner's update last.
  const float fade = light->fadeEnabled ? DistanceFadeOf(light) : 1.0f;
  if (!(fade > 0.0f)) return;
  if (!Light_IsVisible(light)) return;
  if (!UpdateByOwner(light)) return;
  AddEntry(light, fade, ShadowFactorOf(light, true));
}

void DeferredLighting_GatherProjector(Light* light) {
  if (!RenderSwitches[kSwitchProjectors]) return;
  const float fade = DistanceFadeOf(light);
  if (!(fade > 0.0f)) return;
  if (!Light_IsVisible(light)) return;
  // The hull below is built from the frustum corners, so bounds marked invalid are recomputed
  // before it.
  if (!light->boundsValid) Light_ComputeBounds(light);
  ConvexHullPoints hull;
  ConvexHullPoints_Init(&hull, light->frustumCorners);
  if (!ViewPyramid_IntersectsHull(&g_dl.pyramid, &hull)) return;
  Light_AnimateTextures(light, GameClock_Time(), GameClock_Step());
  if (!UpdateByOwner(light)) return;
  AddEntry(light, fade, ShadowFactorOf(light, false));
}

void DeferredLighting_DrawLights() {
  const DeferredLightsModule* counts = DeferredLights_Get();
  // The modules' counters are not reset per frame. Their values are kept here so that the trace
  // can print differences: 120 before and 127 after means 7 volumes.
  const uint32_t volumes = counts->volumesDrawn, cubes = counts->shadowCubesRendered, sunDraws = counts->sunDraws;
  const ProjectorsModule* projectorCounts = Projectors_Get();
  const uint32_t projectorsDrawn = projectorCounts->drawn, projectorMaps = projectorCounts->shadowMaps;
  WaitJobs();
  LightDrawLists* lists = LightDraw_Lists();
  if (lists->points) {
    DeferredLights_BeginPointLights();
    for (LightDrawEntry* e = lists->points; e; e = e->next) DeferredLights_DrawPointLight(e);
    UnbindLightTextures();
  }
  OccluderList* occluders = Occluders_Get();
  if (occluders->count != 0) {
    Obscurance_Render();
    // Emptying the list uses the occluders up, so they are not drawn again next frame unless they
    // are added again.
    occluders->count = 0;
  }
  if (lists->projectors) {
    Projectors_Begin();
    for (LightDrawEntry* e = lists->projectors; e; e = e->next) Projector_Draw(e);
    UnbindLightTextures();
  }
  ShadowCascades_Finish();
  bool sun = false;
  if (ShadowCascades_SunActive()) {
    // The camera light has no draw entry, so it goes through the enabled, visibility and owner
    // checks here, in the same order as a gathered light.
    Light* camera = Light_CameraLight();
    if (camera && (camera->flags & kLightBitEnabled) && Light_IsVisible(camera) && UpdateByOwner(camera)) {
      DeferredLights_DrawSun(camera);
      sun = true;
    }
  }
  FreeLists();
  const bool occlusion = RenderSwitches[kSwitchOcclusion] && Ssao_Wanted();
  if (occlusion) Ssao_Render();
  const bool fog = RenderSwitches[kSwitchFog] && Fog_LevelEnabled() && CurrentFog()->maxDensity > 0.0f;
  if (fog) Fog_Draw();
  if (!g_dl.trace) return;
  Console_PrintfNarrow("Lighting: %u point and %u projector lights, sun %s, occlusion %s, fog %s", g_dl.pointEntries,
                       g_dl.projectorEntries, sun ? "drawn" : "off", occlusion ? "on" : "off", fog ? "on" : "off");
  Console_PrintfNarrow("Lighting: %u light volumes with %u shadow cubes, %u sun draws, %u projectors with %u shadow maps",
                       counts->volumesDrawn - volumes, counts->shadowCubesRendered - cubes, counts->sunDraws - sunDraws,
                       projectorCounts->drawn - projectorsDrawn, projectorCounts->shadowMaps - projectorMaps);
  const RenderGatherStats* gathered = RenderModels_GatherStats();
  Console_PrintfNarrow("Lighting: %u render-model owners submitted %u sun casters and %u shadow models",
                       gathered->ownersAsked, gathered->sunCasters, gathered->listed);
  // ---- the light tree's update of this frame.
  if (const LightTree* tree = Light_Tree()) {
    if (tree->lastUpdate == kLightTreeUpdateBuilt)
      Console_PrintfNarrow("Lighting: light tree built over %u lights", tree->bvh.objectCount);
    else if (tree->lastUpdate == kLightTreeUpdateRefitted)
      Console_PrintfNarrow("Lighting: light tree refitted (%u since its build)", tree->bvh.refitCount);
  }
  if (ShadowCascades_SunActive())
    Console_PrintfNarrow("ShadowCascades: near %.3f %.3f %.3f %.3f", ShadowCascades_Get(0)->nearValue,
                         ShadowCascades_Get(1)->nearValue, ShadowCascades_Get(2)->nearValue,
                         ShadowCascades_Get(3)->nearValue);
}
