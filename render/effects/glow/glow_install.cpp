// The glows in the program: the HDR bloom made in its place of the engine's
// second start-up phase, released in its shutdown place, and cleared
// between levels; the light-shaft renderer made and released in its places
// of the first start-up phase and the shutdown; and the effect service's
// answers for the coronas, light shafts and lens flares of the scene's
// passes.
#include "app/console_registry.h"
#include "app/engine.h"
#include "render/effects/glow/corona_renderer.h"
#include "render/effects/glow/hdr_bloom.h"
#include "render/effects/glow/lens_flare.h"
#include "render/effects/glow/light_shaft_renderer.h"
#include "render/effects/render_effect_service.h"

void RenderEffectService::Corona_Init() { ::Corona_Init(); }
void RenderEffectService::Corona_Release() { ::Corona_Release(); }
void RenderEffectService::Corona_BeginFrame() { ::Corona_BeginFrame(); }
void RenderEffectService::Corona_Queue(VisRecord* entry, uint32_t viewMask) { ::Corona_Queue(entry, viewMask); }
void RenderEffectService::Corona_FlushBatch(uint32_t batch) { ::Corona_FlushBatch(batch); }
void RenderEffectService::LightShaft_BeginFrame() { ::LightShaft_BeginFrame(); }
void RenderEffectService::LightShaft_Draw(LightShaftObject* entry) { ::LightShaft_Draw(entry); }
void RenderEffectService::LightShaft_EndFrame() { ::LightShaft_EndFrame(); }

void RenderEffectService::LensFlare_Submit(const AnamorphicFlare* flare, const Vec3& position) {
  ::LensFlare_Submit(flare, position);
}
void RenderEffectService::LensFlare_Init() { ::LensFlare_Init(); }
void RenderEffectService::LensFlare_Release() { ::LensFlare_Release(); }
void RenderEffectService::LensFlare_RenderAll() { ::LensFlare_RenderAll(); }

namespace {
void LensFlareConsole() {
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.LensFlares.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(LensFlare_TraceSwitch()));
  Console_RegisterNewCommand(u"Render.LensFlares.TestPoint",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Render.LensFlares.TestPoint",
                                                          &LensFlare_TestPointCommand));
}
}  // namespace

void RenderEffectsGlow_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 0, "LensFlare console", &LensFlareConsole);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "HdrBloom_Init", &HdrBloom_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "HdrBloom_Release", &HdrBloom_Release);
  Engine_AddStep(kEnginePhaseUnloadLevel, 7030, "HdrBloom_Reset", &HdrBloom_Reset);
  Engine_AddStep(kEnginePhaseInitFirst, 0, "LightShafts_Init", &LightShaft_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "LightShafts_Release", &LightShaft_Release);
}
