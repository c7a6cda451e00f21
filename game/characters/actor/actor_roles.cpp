// The player-only records of a body and its control record.
#include "game/characters/actor/actor_roles.h"

#include "animation/services/camera_service.h"
#include "animation/services/game_player_local.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_player_object.h"
#include "resources/services/audio_listener_service.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/audio_voices.h"

// Creates, hands out and releases the records that hang off a body while a player drives it.
// Creation fills only the pointers that are null and deletion nulls them again, so both can be
// repeated and a body can gain and lose control several times. The control record has a longer
// life than the rest: Actor_DeletePlayerRecords leaves it in place and only Actor_FreeRoleRecords
// deletes it.
ActorControlRecord* Actor_ControlRecord(const Actor* a) { return static_cast<ActorControlRecord*>(a->controlRecord); }

ActorControlRecord* Actor_EnsureControlRecord(Actor* a) {
  if (!a->controlRecord) {
    ActorControlRecord* r = new ActorControlRecord;
    r->owner = a;
    a->controlRecord = r;
  }
  return Actor_ControlRecord(a);
}

void Actor_ClearControlRecord(Actor* a) {
  // Only the words are zeroed; the owner and the factors keep their values, and a body without a
  // record stays without one.
  if (ActorControlRecord* r = Actor_ControlRecord(a))
    for (float& w : r->words) w = 0.0f;
}

void Actor_MakeLocalPlayerRecords(Actor* a) {
  if (!a->hud) a->hud = HudPlayerObject_Get()->Hud_Create(a->guid);
  if (!a->contextMove) a->contextMove = GamePlayerContextMove_Get()->ContextMoveState_Create(a);
  if (!a->heartRate) a->heartRate = GamePlayerHeartRate_Get()->HeartRate_Construct(a);
  Actor_EnsureControlRecord(a);
  // Unlike the records above, the local body id and the listener's owner are set on every call.
  GamePlayerLocal_Get()->LocalPlayer_SetBodyId(a->guid);
  // The camera's rays to the sounds pass through the player's own body.
  AudioListenerService_Get()->SetListenerOwner(a->guid);
}

void Actor_DeleteHud(Actor* a) {
  if (a->hud) HudPlayerObject_Get()->Hud_Destroy(a->hud);
  a->hud = nullptr;
}

void Actor_DeletePlayerRecords(Actor* a) {
  Actor_DeleteHud(a);
  if (a->contextMove) GamePlayerContextMove_Get()->ContextMoveState_Destroy(a->contextMove);
  a->contextMove = nullptr;
  if (a->heartRate) GamePlayerHeartRate_Get()->HeartRate_Destroy(a->heartRate);
  a->heartRate = nullptr;
  // The camera comes from Actor_StartPlayerRecords, not from Actor_MakeLocalPlayerRecords, but it
  // is released here with the others.
  if (a->playerCamera) CameraService_Get()->PlayerCamera_Destroy(a->playerCamera);
  a->playerCamera = nullptr;
}

void Actor_StopPlayerEffects(Actor* a) {
  CameraService* cameras = CameraService_Get();
  if (a->soundIdA != -1) cameras->CameraShake_Stop(a->soundIdA);
  if (a->soundIdB != -1) cameras->CameraShake_Stop(a->soundIdB);
  // With -1 a second call stops nothing, and RootSprintShake may start a new shake in soundIdB.
  a->soundIdA = -1;
  a->soundIdB = -1;
  AudioMixer* audio = AudioMixer_Get();
  if (a->lowHealthHandle != -1) AudioVoices_Get()->StopVoice(&a->lowHealthHandle, -1.0f, 1);
  // The mixes are released only while the body still counts as player-controlled, so this has to
  // run before that ends.
  if (!Actor_IsPlayerControlled(a)) return;
  for (uint32_t mix : kReleasedMixes)
    if (audio->SoundMix_IsActive(mix)) audio->SoundMix_Deactivate(mix, -1.0f);
}

void Actor_FreeRoleRecords(Actor* a) {
  Actor_DeletePlayerRecords(a);
  delete Actor_ControlRecord(a);
  a->controlRecord = nullptr;
  FootprintState_Release(a);
}

void Actor_StartPlayerRecords(Actor* a) {
  if (!a->playerCamera) a->playerCamera = CameraService_Get()->PlayerCamera_Create(a->guid);
  // Any body passed in gets a camera, but only the local player's touches the controller.
  if (!Actor_IsLocalPlayers(a)) return;
  if (PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller())
    GamePlayerBodyControl_Get()->Controller_ClearFirstFrameFlag(pc);
}
