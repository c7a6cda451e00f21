// The game's answers to the engine hooks it fills at initialisation.
#include "animation/services/camera_service.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "app/input/pointer.h"
#include "foundation/text/name_hash.h"
#include "game/flow/game_flow.h"
#include "resources/services/render_service.h"

bool Game_IsLocalPlayerEntity(uint32_t entityId) { return GamePlayerLocal_Get()->IsLocalPlayerEntity(entityId); }

// Id 999 is answered false before the lookup, as is the local player's own entity; other ids get
// the opposite of Game_IsLocalPlayerEntity.
bool Game_Hook_NotLocalPlayer(uint32_t entityId) { return entityId != 999 && !Game_IsLocalPlayerEntity(entityId); }

// Gives 0 for the local player's entity or an actor the player controls, and -1 otherwise. The
// manager test comes first, so GamePlayerLocal is not asked while there is no local player
// manager.
int32_t Game_Hook_ShakeTarget(uint32_t entityId, float a, float b) {
  if (!GamePlayerManager_Get()->LocalPlayerManagerExists()) return -1;
  if (Game_IsLocalPlayerEntity(entityId)) return 0;
  if (GamePlayerLocal_Get()->IsPlayerControlledActor(entityId, a, b)) return 0;
  return -1;
}

bool Game_Hook_FreeCameraActive() { return CameraService_Get()->FreeCameraActive(); }

bool Game_Hook_TriggerAllowed() {
  return !GamePlayerManager_Get()->BulletCameraShotsQueued() && !Game_Hook_FreeCameraActive();
}

// The pause is set before the two steps, so both run with the shakes already paused;
// Game_Hook_MovieResume lifts it.
void Game_Hook_MoviePause() {
  CameraService* camera = CameraService_Get();
  camera->CameraShake_PauseAll(true);
  camera->CameraShake_Step();
  camera->CameraShake_Step();
}

void Game_Hook_MovieResume() { CameraService_Get()->CameraShake_PauseAll(false); }

void Game_SetMousePointer() {
  CursorImage arrow{};
  arrow.hotSpotX = 5.0f;
  arrow.hotSpotY = 5.0f;
  arrow.width = 32.0f;
  arrow.height = 32.0f;
  // Coordinates 0 to 1 spread the whole texture over the 32 by 32 image.
  arrow.texLeft = 0.0f;
  arrow.texTop = 0.0f;
  arrow.texRight = 1.0f;
  arrow.texBottom = 1.0f;
  arrow.texture = RenderService_Get()->FindTexture(NameHash_ComputeNoExtension("\\mouse_pointers\\arrow.dds"));
  CursorImages_Add(arrow);
  CursorImages_SelectPointer();
}
