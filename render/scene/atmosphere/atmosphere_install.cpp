// The scene's atmosphere and ambient-darkening passes in the engine's life
// cycle: fog (made with the renderer, released late in the shutdown), SSAO
// and the obscurance fields (first engine phase, released early in the
// shutdown). The sky starts and stops with the render world. The sky's and
// the fog's software-rasteriser programs are registered here.
#include "app/engine.h"
#include "render/scene/atmosphere/atmosphere_programs.h"
#include "render/scene/atmosphere/fog.h"
#include "render/scene/lighting/obscurance.h"
#include "render/scene/lighting/ssao.h"

void RenderSceneAtmosphere_Install() {
  Engine_AddStep(kEnginePhaseShutdown, 0, "Fog_Release", &Fog_Release);
  Engine_AddStep(kEnginePhaseInitFirst, 0, "Ssao_Init", &Ssao_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Ssao_Release", &Ssao_Release);
  Engine_AddStep(kEnginePhaseInitFirst, 0, "Obscurance_Init", &Obscurance_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Obscurance_Release", &Obscurance_Release);
  AtmospherePrograms_Register();
  SsaoProgram_Register();
}
