// The glows in the program: the HDR bloom made in its place of the engine's
// second start-up phase, released in its shutdown place, and cleared
// between levels.
#include "app/engine.h"
#include "render/effects/glow/hdr_bloom.h"

void RenderEffectsGlow_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 0, "HdrBloom_Init", &HdrBloom_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "HdrBloom_Release", &HdrBloom_Release);
  Engine_AddStep(kEnginePhaseUnloadLevel, 7030, "HdrBloom_Reset", &HdrBloom_Reset);
}
