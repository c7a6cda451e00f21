// The HDR pipeline in the program: made right after the renderer starts,
// released in the renderer's last shutdown steps.
#include "app/engine.h"
#include "render/scene/atmosphere/hdr.h"

void RenderSceneHdr_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, 10010, "Hdr_Init", &Hdr_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Hdr_Release", &Hdr_Release);
}
