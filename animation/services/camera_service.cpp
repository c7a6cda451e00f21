#include "animation/services/camera_service.h"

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
