/*
 * Holds the installed camera and scene services, each starting at a default object that installing
 * null brings back, and gives the default scene's screen fade its only effect.
 */
#include "animation/services/camera_service.h"

#include "animation/services/game_entities_plane_probes.h"
#include "animation/services/game_flow_view.h"

namespace {
CameraService g_cameraServiceDefault;
CameraService* g_cameraService = &g_cameraServiceDefault;
SceneService g_sceneServiceDefault;
SceneService* g_sceneService = &g_sceneServiceDefault;
}  // namespace

CameraService* CameraService_Get() { return g_cameraService; }
void CameraService_Install(CameraService* service) { g_cameraService = service ? service : &g_cameraServiceDefault; }
SceneService* SceneService_Get() { return g_sceneService; }
void SceneService_Install(SceneService* service) { g_sceneService = service ? service : &g_sceneServiceDefault; }

void SceneService::ScreenFade_Start(int32_t state, float /*seconds*/, uint32_t /*colour*/, uint8_t /*alpha*/,
                                    bool /*unscaledTime*/) {
  // The notice goes to whichever GameFlowView is installed at the call; states 0, 2 and 3 do
  // nothing here.
  if (state == 1) GameFlowView_Get()->ScreenFadeOutEnded();
}

