// The effects of the body's messages on its look, physics, sounds and moves.
#include "game/characters/actor/actor_message_effects.h"

#include <cmath>
#include <cstring>

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "game/flow/services/game_entities_player_info.h"
#include "animation/services/game_weapons_hands.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/shared/message_checks.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {
// Positions and directions read from messages pass this test before use, because one NaN or
// infinite component would spread into the look or the sound's place.
bool EffFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Null when the body has no animation controller or that controller has no look part, so callers
// test the result.
LookAimCtrl* EffLook(const Actor* a) { return a->animController ? a->animController->lookAim : nullptr; }
}  // namespace

void Actor_PlaceKeepingLook(Actor* a, const Vec3& position, const Matrix3& orientation) {
  // The look is read before the teleport because Actor_SetTransform turns it along with the body;
  // putting it back afterwards undoes that turn.
  const Vec3 look = Actor_GetLookPoint(a);
  Actor_SetTransform(a, position, orientation);
  Actor_ResetLookTarget(a, look);
}

bool Actor_ResetLookTarget(Actor* a, const Vec3& point) {
  LookAimCtrl* ctrl = EffLook(a);
  if (!ctrl || !EffFinite(point)) return false;
  ctrl->lookDir = point;
  ctrl->targetTime = GameClock_Time();
  // The received-direction blend starts again from the kept direction.
  LookAimCtrl_RestartHistory(ctrl, point);
  return true;
}

void Actor_IgnorePartnersBody(Actor* a) {
  GameEntitiesPlayerInfo* entities = GameEntitiesPlayerInfo_Get();
  const uint32_t partner = entities->Game_GetPartnerPlayerId();
  // Both ids start as "none"; the lookup fills them in, and the partner's body is then found by
  // its body id, not by the player id.
  uint32_t entityId = kEntityGuidNone, bodyId = kEntityGuidNone;
  if (partner == 0 || partner == kEntityGuidNone || !entities->PlayerInfo_FindByEntityOrBody(partner, &entityId, &bodyId))
    return;
  const Actor* other = ActorRegistry_Find(bodyId);
  // A negative physics body id means there is nothing to ignore yet, and the value held before
  // stays as it was.
  if (!other || other == a || !other->physicsHandle || other->physicsHandle->bodyId < 0) return;
  // The id is kept on the actor even when this body has no physics body; the physics body gets its
  // copy when there is one.
  a->ignoreBodyId = other->physicsHandle->bodyId;
  if (a->physicsHandle && a->physicsHandle->body) a->physicsHandle->body->ignoredBodyId = a->ignoreBodyId;
}

void Actor_OnReviveCompleted(Actor* a) {
  if (Actor_IsPlayerControlled(a) && NetGame_IsNetworked() && !NetGame_IsHost() && !Game_IsAdversarial())
    GameMultiplayerStats_Get()->Stats_Add(kStatRevivesCompleted, 1);
  if (Actor_IsPlayerBody(a)) Actor_IgnorePartnersBody(a);
}

void Actor_PlaySoundAt(Actor* a, uint32_t soundHash, float volume, int32_t* handle, const Vec3& point) {
  AudioVoices* audio = AudioVoices_Get();
  // The voice stays -1 when the sound is unknown or its definition is disabled, and a caller that
  // passed a handle then receives -1.
  int32_t voice = -1;
  if (const AudioSoundDefinition* d = audio->FindDefinition(soundHash); d && !audio->DefinitionDisabled(d))
    audio->Play(d, &voice, point, volume, a->guid);
  // A caller with a handle takes over the voice. Without one, a voice that did start is detached
  // here, since nobody else holds its number.
  if (handle) *handle = voice;
  else if (voice != -1) audio->DetachVoice(&voice);
}

// The packed layout: sound word at 0, point byte at 4, three floats at 5, 9 and 13, volume at 17.
// It ends at byte 21, the least length Actor_MinPayload asks for this message.
void Actor_PlayMessageSound(Actor* a, const NetMessage* m) { Actor_PlayMessageSoundAt(a, m, 5, 17); }

void Actor_PlayMessageSoundAt(Actor* a, const NetMessage* m, uint32_t pointAt, uint32_t volumeAt) {
  const uint32_t sound = CharMsg_Word(m, 0);
  float volume = CharMsg_Float(m, volumeAt);
  // A bad volume falls back to full volume, and a bad point below falls back to the body's
  // position, so the sound still plays.
  if (!std::isfinite(volume)) volume = 1.0f;
  Vec3 at = a->GetPosition();
  if (CharMsg_Byte(m, 4)) {
    const Vec3 p{CharMsg_Float(m, pointAt), CharMsg_Float(m, pointAt + 4), CharMsg_Float(m, pointAt + 8)};
    if (EffFinite(p)) at = p;
  }
  Actor_PlaySoundAt(a, sound, volume, nullptr, at);
}

void Actor_SetLookBlendValue(Actor* a, float value) {
  if (LookAimCtrl* look = EffLook(a); look && std::isfinite(value)) look->blendValue = value;
}

void Actor_StartFacialAnim(Actor* a, uint32_t key) {
  if (a->animController && a->animController->facial) CharAnimCtrl_StartFaceAnim(a->animController, key);
  // The body's gesture player plays the clip of that key on its model.
  if (IdleAnimPlayer* idle = IdleAnimPlayer_Of(a)) IdleAnimPlayer_PlayAnim(idle, key);
}

void Actor_RespawnEndsMoveAndItems(Actor* a) {
  if (a->moveController && Actor_HasCurrentMove(a)) {
    GameMove* move = Actor_GetCurrentMove(a);
    // A null argument asks whether the move may be interrupted with no particular successor. A
    // move that refuses is left running.
    if (move && move->CanBeInterruptedBy(nullptr)) MoveController_EndCurrentFromOutside(a->moveController);
  }
  if (!a->weaponHolder) return;
  if (const uint32_t held = Actor_GetHeldItem(a)) {
    const uint32_t word = GameWeaponsItemState_Get()->WeaponItem_StateWord(a->weaponHolder, held);
    // The state is bits 4 to 7 of the word, so a word of 0x60 gives state 6 and the item is
    // stopped.
    const uint32_t state = (word >> 4) & 0xFu;
    // The masks pick two more four-bit fields, bits 17 to 20 and bits 13 to 16, each compared with
    // 6. The lower field does not count in states 0 and 3: 0xC030 has 6 there but state 3, so the
    // item is left alone.
    if ((state >= 5 && state <= 7) || (word & 0x1E0000u) == 0xC0000u ||
        ((word & 0x1E000u) == 0xC000u && state != 3 && state != 0))
      GameWeaponsItemState_Get()->WeaponItem_Stop(a->weaponHolder, held, 0, 2);
  }
  int32_t mode = 0;
  bool pending = false;
  // The item is made ready when the slot reports mode 4 and an item is in the hand; the pending
  // value is fetched but not used.
  if (GameWeaponsSlots_Get()->WeaponSlot_State(a->weaponHolder, kWeaponGroupWeapon, &mode, &pending) && mode == 4 &&
      GameWeaponsHands_Get()->Item_InHand(a))
    Actor_SetWeaponItemReady(a, true);
}
