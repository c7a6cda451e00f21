// The scene's atmosphere and ambient-darkening passes in the engine's life
// cycle: fog (made with the renderer, released late in the shutdown), the
// sky (with the render world), SSAO and the obscurance fields (first engine
// phase, released early in the shutdown).
#include "app/engine.h"
#include "render/scene/atmosphere/fog.h"
#include "render/scene/atmosphere/skybox.h"
#include "render/scene/lighting/obscurance.h"
#include "render/scene/lighting/ssao.h"

void RenderSceneAtmosphere_Install() {
  Engine_AddStep(kEnginePhaseShutdown, 0, "Fog_Release", &Fog_Release);
  Engine_AddStep(kEnginePhaseInitFirst, 0, "Ssao_Init", &Ssao_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Ssao_Release", &Ssao_Release);
  Engine_AddStep(kEnginePhaseInitFirst, 0, "Obscurance_Init", &Obscurance_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Obscurance_Release", &Obscurance_Release);
  // Right after the render world's initialisation and release.
  Engine_AddStep(kEnginePhaseInitSecond, 6065, "Skybox_Init", &Skybox_Init);
  Engine_AddStep(kEnginePhaseShutdown, 10025, "Skybox_Release", &Skybox_Release);
}
