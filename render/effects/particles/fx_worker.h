// The effects' frame: the pass that applies the rings and removes the dead,
// the parallel job that steps every instance of the update list on the task
// system, the wait for it, the drawing of the render layers and the reset.
//
//   Fx_Init();                       // the job and the backend (render world start-up)
//   per frame:  Fx_WorkerPass();     // update stage 0xA68F2B42
//               Fx_KickWorker();     // update stage 0x0580B57C
//               Fx_DrawLayer(0..2);  // the render world, each waits for the job
//               Fx_WaitForWorker();  // frame end, before loading
//   Fx_ResetAll();                   // between levels, on restoring a game, at shutdown
#pragma once
#include <cstdint>

#include "render/effects/base/effect_instance.h"

constexpr uint32_t kFxWorkerPassKey = 0xA68F2B42u;
constexpr uint32_t kFxKickWorkerKey = 0x0580B57Cu;

void Fx_Init();
void Fx_Release();
void Fx_WorkerPass();
void Fx_KickWorker();
// Waits for the job in flight (helping it) and empties the five layers.
void Fx_WaitForWorker();
// The same wait, the layers kept.
void Fx_WaitForJob();
bool Fx_JobInFlight();
void Fx_DrawLayer(int32_t layer);
void Fx_ResetAll();
// The layer counts the last finished job left (what the frame's draw got).
void Fx_LastLayerCounts(uint32_t out[kFxLayerCount]);
// Whether particles are drawn at all (a setting of the particle renderer).
void Fx_SetParticleDrawing(bool on);

// The real backend: lights of the scene's light pool, the ambient tint and
// the view camera.
FxBackend* Fx_SceneBackend();
// Binds the two update stages.
void Fx_BindStages();
// "Render.Effects.Trace": each pass prints the live instances and the
// layer counts of the frame.
void Fx_SetTrace(bool on);
bool* Fx_TraceFlag();
// "Render.Effects.TraceParticles": each pass prints the last frame's live
// particles, the vertices asked for and the draws and particles drawn per
// layer.
bool* Fx_ParticleTraceFlag();
