// Effort voice, speed mode, idle mix, revive start, suffixed lookups,
// animation tags and blueprint parameters of a body.
#include "game/characters/actor/actor_voice.h"

#include "animation/character/char_anim_ctrl.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "entity/objects/services/object_model.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/shared/interpolated_float.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/services/game_player_controllers.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/audio_voices.h"

namespace {
// Keeps a body's voice, breathing, idle mix and revive start, and looks up blueprint values by
// hashed keys. PlayLine is the one place that starts a voice: Actor_PlayVoice puts priority rules
// before it, while the speed mode and the per-frame voice update call it directly. They share
// voiceLine, where 18 means silence, and runTime, which grows only while it is not 0.
// Actor_LoadVoiceKeys supplies the sounds and the recovery time these rules compare against. The
// property lookups extend a key's hash with state and movement suffixes and fall back to the plain
// key.
constexpr uint32_t kVoiceKeys[kVoiceCount] = {0xDE2593E7u, 0x4E3A05AFu, 0xF87FA081u, 0x2C07830Bu, 0xAF18BD5Fu,
                                              0x5575B36Au, 0x7136CF2Au, 0x2A184307u, 0x7F46CC3Fu, 0xE107B979u,
                                              0x3B8A5D7Du, 0x9D4B4AB7u, 0x6665CAC3u, 0x900910BDu, 0x6564B823u,
                                              0x47324BABu, 0xBFBDF707u, 0xC7033B58u};
constexpr uint32_t kVoiceKey11Adversarial = 0x1CD5C03Cu;
constexpr uint32_t kRunRecover = 0x1500C74Au;
constexpr uint32_t kFallScreamDelay = 0x082967EDu;


// Indexed by the animation state code, 0 to 10. The names are hashed into blueprint keys, so
// changing their order or spelling makes the state lookups miss.
const char* const kStateNames[11] = {"Stand", "Crouch", "Prone",   "Cover",        "Cover.FaceLeft", "Cover.FaceRight",
                                     "Incapacitated", "Patrol", "CarryingBody", "BeingCarried", "CrouchHigh"};

void PlayLine(Actor* a, uint32_t index) {
  AudioVoices* audio = AudioVoices_Get();
  // A body has one voice handle, so the old sound must be stopped before the handle is used for
  // the next one.
  if (a->voiceHandle != -1) audio->StopVoice(&a->voiceHandle, -1.0f, 1);
  a->voiceLine = index;
  // Lets kVoiceNone (18) mean silence: the old sound is already stopped, and the index never
  // reaches the 18-entry sound array.
  if (index >= kVoiceCount) return;
  if (const AudioSoundDefinition* d = audio->FindDefinition(a->voiceSounds[index]))
    audio->Play(d, &a->voiceHandle, a->GetPosition(), 1.0f, a->guid);
}

bool FindKey(const AttribSet* set, uint32_t key, AttribValue* out) { return set && AttribSet_Find(set, key, out); }

// The key, then ".Move.Slow" and ".Move" before it for a moving AI body.
bool FindWithMovement(const Actor* a, const AttribSet* set, uint32_t key, AttribValue* out) {
  // The most specific key wins. A walking AI body (speedMode 1) tries key.Move.Slow, key.Move,
  // then key; at speedMode 2 it tries key.Move, then key. NameHash_Continue adds the suffix to a
  // finished hash, so the key's text is not needed.
  if (Actor_IsAIBody(a) && a->speedMode != 0) {
    const uint32_t move = NameHash_Continue(key, ".Move");
    if (a->speedMode == 1 && FindKey(set, NameHash_Continue(move, ".Slow"), out)) return true;
    if (FindKey(set, move, out)) return true;
  }
  return FindKey(set, key, out);
}

// Reads the controller without a check, so callers must test animController first. Folding turns
// codes 4 and 5, cover facing left and right, into 3, plain cover.
uint32_t StateCodeOf(const Actor* a, bool foldCoverSides) {
  uint32_t code = uint32_t(a->animController->posture);
  if (foldCoverSides && (code == 4 || code == 5)) code = 3;
  return code;
}

// The held item's stance, or the body's when the item answers 4 or there
// is none.
uint32_t StanceOf(const Actor* a) { return a->stance; }
}  // namespace

void Actor_PlayVoice(Actor* a, uint32_t index) {
  if (a->voiceMuted || (index >= 8 && !Actor_IsPlayerControlled(a))) return;
  // A line of priority (0 to 8) gives way only to a more urgent one: the
  // running breath never cuts into pain.
  if (index >= a->voiceLine && (index <= 8 || a->voiceLine <= 8)) return;
  if (index == kVoiceRunBreath) {
    // The run breath may be requested again while it is the current line. Returning here keeps the
    // sound from restarting and the run time from being counted twice.
    if (a->voiceLine == kVoiceRunBreath) return;
    // Makes runTime non-zero, which is what lets Actor_UpdateVoice keep adding to it on later
    // frames.
    a->runTime += GameClock_Step();
  }
  if (index == kVoiceOutOfBreath) {
    // The run time is taken and cleared, which also stops its count. With runRecover at 3.0, a run
    // of 2.0 turns the request into silence and a run of 3.5 plays the out-of-breath line.
    const float ran = a->runTime;
    a->runTime = 0.0f;
    if (ran < a->runRecover) index = kVoiceNone;
  }
  PlayLine(a, index);
}

void Actor_SetVoiceLine(Actor* a, uint32_t index) { PlayLine(a, index); }

void Actor_UpdateVoice(Actor* a) {
  // A runTime of 0 means no run is being timed. This comes before the handle test, so the run is
  // timed even when no sound is playing.
  if (a->runTime != 0.0f) a->runTime += GameClock_Step();
  if (a->voiceHandle == -1) return;
  AudioVoices* audio = AudioVoices_Get();
  // A voice still playing only follows the body. Everything below handles a sound that has ended
  // by itself.
  if (audio->VoicePlaying(a->voiceHandle)) {
    audio->SetVoicePosition(a->voiceHandle, a->GetPosition());
    return;
  }
  audio->DetachVoice(&a->voiceHandle);
  if (a->voiceLine <= 2) a->voiceMuted = 1;
  a->voiceHandle = -1;
  if (Actor_IsPlayerControlled(a) && a->voiceLine == 10) {
    const int32_t view = GamePlayerControllers_Get()->Controller_ViewMode(Actor_GetControllerIfPlayer(a->guid));
    if (view == 3 || view == 4) {
      if (!a->voiceMuted) {
        PlayLine(a, 9);
        return;
      }
    }
  }
  // Back to 18, so any line from 0 to 17 passes the priority test next time.
  a->voiceLine = kVoiceNone;
}

void Actor_SetSpeedMode(Actor* a, uint32_t mode) {
  if (mode != a->speedMode) {
    // Modes 2 and up count as fast. Only crossing that border changes the breathing: 2 to 3 leaves
    // the voice alone, while 2 to 1 ends the run.
    const bool wasFast = a->speedMode >= 2, isFast = mode >= 2;
    if (wasFast && !isFast && !a->voiceMuted && Actor_IsPlayerControlled(a)) {
      const float ran = a->runTime;
      a->runTime = 0.0f;
      // Actor_PlayVoice's recovery rule, applied as the run ends. A run of exactly runRecover
      // already counts as out of breath, and a shorter one silences the run breath.
      PlayLine(a, ran >= a->runRecover ? kVoiceOutOfBreath : kVoiceNone);
    } else if (!wasFast && isFast && !a->voiceMuted && Actor_IsPlayerControlled(a) &&
               a->voiceLine != kVoiceRunBreath) {
      a->runTime += GameClock_Step();
      PlayLine(a, kVoiceRunBreath);
    }
    // Any change to a moving mode stops the idle animation, even one between two moving modes.
    if (mode > 0 && a->animController) CharAnimCtrl_StopByKey(a->animController, a->animController->idleAnimId, false);
  }
  a->speedMode = mode;
}

void Actor_LoadVoiceKeys(Actor* a, uint32_t voiceKey) {
  // A zero key or a missing property set leaves the sounds and times loaded earlier in place.
  if (voiceKey == 0) return;
  const AttribSet* set = Blueprint_FindProperty(kActorSoundsBlueprint, voiceKey);
  if (!set) return;
  for (uint32_t i = 0; i < kVoiceCount; ++i) {
    const uint32_t key = i == 11 && Game_IsAdversarial() ? kVoiceKey11Adversarial : kVoiceKeys[i];
    a->voiceSounds[i] = AttribSet_GetHash(set, key, 0);
  }
  a->runRecover = AttribSet_GetFloat(set, kRunRecover, 3.0f);
  a->fallScreamDelay = AttribSet_GetFloat(set, kFallScreamDelay, 0.55f);
}

void Actor_SetIdleMix(Actor* a, bool on) {
  // Ignoring a repeated state means one mixer call per real change, so activation and deactivation
  // stay paired.
  if (on == (a->idleMixOn != 0)) return;
  AudioMixer* audio = AudioMixer_Get();
  if (on) audio->SoundMix_Activate(kIdleMixSnapshot, -1.0f);
  else audio->SoundMix_Deactivate(kIdleMixSnapshot, -1.0f);
  a->idleMixOn = on ? 1 : 0;
  a->idleTime = 0.0f;
}

void Actor_UpdateIdleMix(Actor* a) {
  const uint32_t stance = StanceOf(a);
  // Moving, a new stance or stance 2 ends the mix and restarts the wait. With idleDelay at 5, a
  // body still for 4 seconds that then changes stance must wait the full 5 again.
  if (a->speedMode > 0 || stance != a->stanceIdle || stance == 2) {
    if (a->idleMixOn == 1) Actor_SetIdleMix(a, false);
    a->idleTime = 0.0f;
  } else if (!a->idleMixOn) {
    a->idleTime += GameClock_Step();
    if (a->idleTime >= a->idleDelay) Actor_SetIdleMix(a, true);
  }
  // Remembered for the next frame's comparison. Without it one change of stance would look new
  // every frame and the mix could never start.
  a->stanceIdle = stance;
}

void Actor_SetReviving(Actor* a, bool reviving) {
  if (reviving && !a->reviveFlags[0]) {
    // With the second flag set, a start is refused before any message is sent or any state
    // changes.
    if (a->reviveFlags[1]) return;
    const uint32_t payload[2] = {NameHash_Compute("Corvane_Move_ResuscitationStart"), 0};
    // The start message goes straight to this body's own handler, and this function frees it
    // afterwards. If allocation fails, the revive time and flag below are still set.
    if (NetMessage* m = NetMessage_Alloc(kMoveMsgStart, sizeof payload, 0, payload)) {
      m->time = GameClock_Time();
      m->destination = kEntityGuidNone;
      m->target = kEntityGuidNone;
      a->HandleMessage(m);
      NetMessage_Free(m);
    }
    a->reviveTimeA = a->reviveTimeB;
    a->reviveFlags[0] = 1;
    return;
  }
  // Reached when stopping, or when asked to start while already reviving. The second case just
  // writes 1 again, with no new message and no time reset.
  a->reviveFlags[0] = reviving ? 1 : 0;
}

void Actor_RandomiseAnimPhase(Actor* a) {
  if (a->animController) a->animController->variety = Random_Float01();
}

const char* Actor_AnimStateName(uint32_t code) { return code <= 10 ? kStateNames[code] : "Invalid State"; }

bool Actor_FindStateProperty(Actor* a, const AttribSet* set, uint32_t keyHash, AttribValue* out, bool fold) {
  // The state key comes first: code 1 looks up key.Crouch, then key. With folding, code 5 looks up
  // key.Cover instead of key.Cover.FaceRight.
  if (a->animController) {
    const uint32_t k = NameHash_Continue(NameHash_Continue(keyHash, "."), Actor_AnimStateName(StateCodeOf(a, fold)));
    if (FindKey(set, k, out)) return true;
  }
  return FindKey(set, keyHash, out);
}

bool Actor_FindLocomotionProperty(Actor* a, const AttribSet* set, uint32_t keyHash, AttribValue* out, bool fold) {
  if (a->animController) {
    uint32_t code = StateCodeOf(a, fold);
    GameMove* move = Actor_GetCurrentMove(a);
    // An AI body in this move uses the plain Cover key whatever posture its controller reports. A
    // walking one then tries key.Cover.Move.Slow, key.Cover.Move, key.Cover, key.Move.Slow,
    // key.Move and key, in that order.
    if (Actor_IsAIBody(a) && move && move->moveId == NameHash_Compute("Corvane_Move_AICover_In")) code = 3;
    const uint32_t k = NameHash_Continue(NameHash_Continue(keyHash, "."), Actor_AnimStateName(code));
    if (FindWithMovement(a, set, k, out)) return true;
  }
  return FindWithMovement(a, set, keyHash, out);
}

void Actor_CollectAnimTags(Actor* a, AnimLayerList* list) {
  auto add = [list](uint32_t tag) {
    // A full list drops further tags silently, so a caller that fills it beforehand loses the
    // later ones, stance and speed.
    if (list->count >= 16) return;
    list->layers[list->count++] = AnimLayer{tag, 1};
  };
  // This flag forces Aggressive and overrides lastHitPart, which otherwise picks the tag: 1
  // Suspicious, 2 or 3 Aggressive, anything else Passive.
  if (a->flags & 0x8000000u) add(NameHash_Compute("Aggressive"));
  else
    add(NameHash_Compute(a->lastHitPart == 1                          ? "Suspicious"
                         : a->lastHitPart == 2 || a->lastHitPart == 3 ? "Aggressive"
                                                                      : "Passive"));
  if (const uint32_t item = Actor_GetWeaponItem(a)) {
    const AttribSet* weapon = GameWeaponsItemState_Get()->WeaponItem_AttribSet(a->weaponHolder, item);
    if (const uint32_t tag = weapon ? AttribSet_GetHash(weapon, 0xA6192844u, 0) : 0) add(tag);
  }
  const uint32_t stance = StanceOf(a);
  add(NameHash_Compute(stance == 0 ? "Kneel" : stance == 1 || stance == 3 ? "Prone" : "Stand"));
  // Speed modes above 3 fall back to Idle along with 0; only 2 and 3 give Run.
  add(NameHash_Compute(a->speedMode == 1 ? "Walk" : a->speedMode >= 2 && a->speedMode <= 3 ? "Run" : "Idle"));
}

void Actor::FillAnimLayers(AnimLayerList* layers) { Actor_CollectAnimTags(this, layers); }

void Actor_ApplyBlueprint(Actor* a, const AttribSet* set) {
  for (uint32_t i = 0; i < 4; ++i) a->angleSetB[i] = a->angleSetA[i];
  a->maxHealth = AttribSet_GetFloat(set, 0x4DB5A07Cu, 100.0f);
  a->loadoutKey = AttribSet_GetHash(set, 0x1410F8A8u, 0);
  // Written both ways, so applying another blueprint clears a flag the previous one set.
  if (AttribSet_GetBool(set, 0xA61A6641u, false)) a->flags |= 0x2000000u;
  else a->flags &= ~0x2000000u;
  if (const AttribSet* shared = Blueprint_FindProperty(0xC53E9AE1u, 0xE845FEA3u)) {
    // The current radius is passed as the default, so a value missing from the shared set leaves
    // it unchanged.
    a->aimRadiusInner = AttribSet_GetFloat(shared, 0xA272B457u, a->aimRadiusInner);
    a->aimRadiusOuter = AttribSet_GetFloat(shared, 0xA2CA867Cu, a->aimRadiusOuter);
  }
  a->extraModelKey = AttribSet_GetHash(set, kActorExtraModelKey, 0);
  a->incapacitatedTime = AttribSet_GetFloat(set, 0x972806B9u, 20.0f);
  a->reviveTimeB = AttribSet_GetFloat(set, 0x19D5C472u, 10.0f);
  a->pickupSound = AttribSet_GetHash(set, 0x0AA2EC13u, 0);
  a->lootSound = AttribSet_GetHash(set, 0x98322A24u, 0);
}

void Actor::ApplyBlueprint(const AttribSet* blueprint) { Actor_ApplyBlueprint(this, blueprint); }

void Actor_UpdateTrackers(Actor* a) {
  // The flag follows the time before subtraction. With 0.01 left and a step of 0.03, this frame
  // still sets 1 and the next sets 0.
  if (a->trackerTime > 0.0f) {
    a->trackerTime -= GameClock_Step();
    a->trackerFlag = 1;
  } else {
    a->trackerFlag = 0;
  }
  if (!Actor_IsAIBody(a)) return;
  a->tracked1000 = InterpolatedFloat_Get(&a->netValueA, nullptr);
  a->tracked1001 = InterpolatedFloat_Get(&a->netValueB, nullptr);
}
