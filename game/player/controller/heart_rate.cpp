/*
 * Models a pulse in beats per minute that climbs towards a target and falls back at a speed set by
 * stance. HeartRate_Update applies damage, one-off exertion, the target for the current speed and
 * breath holding, then has HeartRate_Step move the rate and time the beats. Holding breath at a
 * low rate sets the steady flag, which pulls timeFactor and fovFactor down until it ends. Those
 * two factors are not fields of the model, so all models updated share them. HeartRate_Of finds a
 * model through its actor's heartRate pointer.
 */
#include "game/player/controller/heart_rate.h"

#include <cmath>
#include <new>

#include "animation/services/camera_service.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/player_queries.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/gui_service.h"
#include "game/player/controller/player_controller.h"
#include "game/player/controller/player_weapons.h"
#include "game/player/controller/player_world.h"
#include "resources/blueprint.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_prompts.h"

namespace {

constexpr uint32_t kHrScopePage = 0xc4c126c5;
constexpr uint32_t kHrAdversarialSet = 0xd037b7da;
constexpr uint32_t kHrBeatHeld = 0xe02241ee;
constexpr uint32_t kHrBeat = 0x7ea30289;
constexpr uint32_t kHrShake = 0xe2697603;

uint32_t HrEffectiveStance(HeartRateModel* m) {
  Actor* a = m->owner;
  const uint32_t item = Actor_GetHeldItem(a);
  if (item) {
    // An item's stance value overrides the actor's own, except for 4, which falls through to the
    // actor's stance.
    const uint32_t s = GameWeaponsItemControl_Get()->WeaponItem_StanceValue(a->weaponHolder, item);
    if (s != 4) return s;
  }
  return a->stance;
}

// The current value serves as the fallback, so a missing key leaves the field as it was.
void HrRead(const AttribSet* set, uint32_t key, float* value) { *value = AttribSet_GetFloat(set, key, *value); }

// The order of reads matters, because several fields take an earlier one as their default. Without
// a set the constructed values stay.
void HrReadTuning(HeartRateModel* m) {
  const uint32_t setKey = Game_IsAdversarial() ? kHrAdversarialSet : NameHash_Compute("HeartRate");
  const AttribSet* s = Blueprint_FindProperty(NameHash_Compute("Player"), setKey);
  if (!s) return;
  m->resting = 60.0f;
  HrRead(s, 0xacdb004c, &m->resting);
  // Runs after resting is read, so each limit without a key of its own equals the resting rate.
  // The minimum then gets its own default of 55.
  m->minimum = m->steadyStart = m->steadyLimit = m->holdAllowed = m->holdLimit = m->resting;
  m->minimum = 55.0f;
  HrRead(s, 0xe024c71b, &m->minimum);
  HrRead(s, 0x64d6a140, &m->steadyStart);
  HrRead(s, 0x8fbd7927, &m->steadyLimit);
  HrRead(s, 0x672863c3, &m->holdAllowed);
  HrRead(s, 0xad94006a, &m->holdLimit);
  HrRead(s, 0x76fe3971, &m->decayStanding);
  // Each lower stance inherits from the one above, so a set that gives only the standing decay
  // uses it for all three.
  m->decayCrouched = m->decayStanding;
  HrRead(s, 0x74eedc5a, &m->decayCrouched);
  m->decayProne = m->decayCrouched;
  HrRead(s, 0x9a4a7db5, &m->decayProne);
  HrRead(s, 0xa12f81c7, &m->runTarget);
  HrRead(s, 0x58e1215e, &m->sprintTarget);
  HrRead(s, 0xca08354e, &m->runRise);
  HrRead(s, 0xb2a4ec77, &m->sprintRise);
  HrRead(s, 0x5a1c5977, &m->recoveryBase);
  HrRead(s, 0x31e2bb28, &m->holdRise);
  HrRead(s, 0x273e8447, &m->calmFall);
  HrRead(s, 0x72b20e79, &m->recoveryScaleStep);
  HrRead(s, 0x3104c418, &m->recoveryShrink);
  HrRead(s, 0x87092024, &m->climbRise);
  HrRead(s, 0x6a92b9c4, &m->mantleRise);
  HrRead(s, 0x88100ba1, &m->vaultRise);
  HrRead(s, 0x29fc5ca2, &m->damageScale);
  HrRead(s, 0x5a525441, &m->damageMaxRise);
  HrRead(s, 0xdb7e1aae, &m->damageCooldown);
  HrRead(s, 0x3288b4b6, &m->maximum);
  HrRead(s, 0xfbc3262d, &m->steadyTimeScale);
  HrRead(s, 0x9ebf9d45, &m->steadyTimeRate);
  HrRead(s, 0xf0e99100, &m->timeRecoverRate);
  HrRead(s, 0x5b2e2340, &m->steadyFovScale);
  HrRead(s, 0x9dd5ea7f, &m->fovRate);
}

void HrVoice(Actor* a, uint32_t line) {
  if (a->voiceMuted || !Actor_IsPlayerControlled(a)) return;
  a->voiceLine = 18;  // the current line gives way
  Actor_PlayVoice(a, line);
}

bool HrPromptSlotEnabled(uint32_t slot) {
  PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller();
  // The range check comes first so that a slot past the end never reaches the controller. Without
  // a controller a valid slot counts as enabled.
  return slot < kPlayerActionCount && (!pc || !PlayerCtrl_IsActionBlocked(pc, slot));
}

// Only moves downwards and stops at the goal: from 1.0 towards 0.5 with a step of 0.6 it gives
// 0.5. A value at or below the goal comes back unchanged.
float HrToward(float value, float goal, float step) {
  if (value > goal) return value - step < goal ? goal : value - step;
  return value;
}

void HrFactors(HeartRateModel* m, float rt) {
  // While the game is paused or time stands still the factors hold their values instead of
  // drifting.
  if (Game_IsPaused() || Time_GetScale() == 0.0f) return;
  if (m->steady) {
    timeFactor = HrToward(timeFactor, m->steadyTimeScale, m->steadyTimeRate * rt);
    fovFactor = HrToward(fovFactor, m->steadyFovScale, m->fovRate * rt);
  } else {
    timeFactor += m->timeRecoverRate * rt;
    if (timeFactor >= 1.0f) timeFactor = 1.0f;
    fovFactor += m->fovRate * rt;
    if (fovFactor >= 1.0f) fovFactor = 1.0f;
  }
}

void HrPrompts(HeartRateModel* m) {
  if (!GuiService_Get()->GUIMenu_IsPageOpen(kHrScopePage) || !HrPromptSlotEnabled(kActEmptyLung)) return;
  uint32_t prompt = 0;
  // The first matching state wins. With holdAllowed 90 and steadyStart 75, a recovered player at
  // rate 70 gets prompt 78, at 80 gets 27 and at 95 none.
  if (m->steady) prompt = 80;
  else if (m->breathHeld) prompt = 79;
  else if (m->recovery > 0.0f) prompt = 0;
  else if (m->rate < m->holdAllowed && m->rate < m->steadyStart) prompt = 78;
  else if (m->rate < m->holdAllowed) prompt = 27;
  if (prompt != 0 && !HudPrompts_Get()->HudPrompt_IsActive(prompt)) HudPrompts_Get()->HudPrompt_Push(prompt);
}

}  // namespace

void HeartRate_Construct(HeartRateModel* m, Actor* body) {
  *m = HeartRateModel();
  m->owner = body;
  // Seeded from the body so that the first update does not take existing wounds for a fresh hit.
  m->lastHealth = body ? body->health : 100.0f;
  HrReadTuning(m);
  // Must follow the tuning read, which may change the resting rate.
  m->rate = m->target = m->resting;
  m->riseRate = m->runRise;
}

// Returns null if the heap has no memory. The result is to be released with HeartRate_Delete,
// which frees the block without running a destructor, so the model must not own anything that
// needs one.
HeartRateModel* HeartRate_New(Actor* body) {
  void* memory = Heap_Alloc(sizeof(HeartRateModel));
  if (!memory) return nullptr;
  HeartRateModel* m = new (memory) HeartRateModel();
  HeartRate_Construct(m, body);
  return m;
}

void HeartRate_Delete(HeartRateModel* m) {
  if (m) Heap_Free(m);
}

HeartRateModel* HeartRate_Of(const Actor* body) { return body ? static_cast<HeartRateModel*>(body->heartRate) : nullptr; }

void HeartRate_ResetToResting(HeartRateModel* m) { m->rate = m->target = m->resting; }

void HeartRate_Update(HeartRateModel* m) {
  Actor* a = m->owner;
  if (!a) return;
  // dt is the game clock's step and drives the rate and its timers. rt is the frame's own delta,
  // used for the held time and the two factors.
  const float dt = GameClock_Step();
  const float rt = FrameClock_Get().frameDelta;
  // Damage: hits within the cooldown are counted together at the next check.
  if (m->damageTimer > 0.0f) {
    m->damageTimer -= dt;
  } else {
    // lastHealth is not updated during the cooldown, so losses in that time add up here. Losing 25
    // of 100 health with a scale of 0.4 adds 10 beats, capped at damageMaxRise.
    if (a->health < m->lastHealth) {
      const float maxHealth = a->maxHealth > 0.0f ? a->maxHealth : 100.0f;
      const float rise = (m->lastHealth - a->health) / maxHealth * 100.0f * m->damageScale;
      m->rate += rise < m->damageMaxRise ? rise : m->damageMaxRise;
      m->damageTimer = m->damageCooldown;
    }
    m->lastHealth = a->health;
  }
  m->exertion = 0.0f;
  // A climb, mantle or vault adds its rise once. exertionDone blocks a repeat on later frames and
  // is cleared only when no move is running.
  const bool hasMove = Actor_HasCurrentMove(a);
  if (!hasMove) {
    m->exertionDone = 0;
  } else if (!m->exertionDone) {
    if (Actor_IsCurrentMoveState3(a)) m->exertion = m->climbRise, m->exertionDone = 1;
    else if (Actor_IsCurrentMoveState2(a)) m->exertion = m->mantleRise, m->exertionDone = 1;
    else if (Actor_IsCurrentMoveState1(a)) m->exertion = m->vaultRise, m->exertionDone = 1;
  }
  // In effective stance 1 the target is the resting rate whatever the speed mode says.
  if (HrEffectiveStance(m) == 1) {
    m->target = m->resting;
  } else {
    switch (a->speedMode) {
      case 2:
        m->target = m->runTarget;
        m->riseRate = m->runRise;
        break;
      case 3:
        // The target is never below the current rate, so sprinting at 150 with a sprint target of
        // 140 does not pull the rate down.
        m->target = m->sprintTarget > m->rate ? m->sprintTarget : m->rate;
        m->riseRate = m->sprintRise;
        break;
      default:
        m->target = m->resting;
        break;
    }
  }
  if (m->breathHeld) {
    if (!Game_IsPaused()) {
      m->rate += dt * m->holdRise;
      // Keeping the target equal to the rate stops HeartRate_Step from decaying what the hold has
      // just added.
      m->target = m->rate;
      m->heldTime += rt;
      // Steadiness and the hold have separate limits, so with steadyLimit below holdLimit the
      // steady effect ends first while the breath is still held.
      if (m->rate >= m->steadyLimit) m->steady = 0;
      if (m->rate >= m->holdLimit) HeartRate_SetBreathHeld(m, false);
    }
  } else {
    if (m->recovery > 0.0f) m->recovery -= dt;
    // Only a body at rest sinks below the resting rate, down to the minimum. The target follows,
    // or the step would raise the rate again; once the body moves, the target set above brings it
    // back up.
    if (a->speedMode == 0 && !hasMove && !PlayerItem_InAction(a) && m->rate <= m->resting) {
      m->rate -= dt * m->calmFall;
      if (m->rate < m->minimum) m->rate = m->minimum;
      m->target = m->rate;
    }
  }
  HrFactors(m, rt);
  // Placed before the step so that it overrides everything above, while beats go on at the resting
  // rate.
  if (CameraService_Get()->Cutscene_Playing()) m->rate = m->target = m->resting;
  HeartRate_Step(m);
  HrPrompts(m);
}

void HeartRate_Step(HeartRateModel* m) {
  const float dt = GameClock_Step();
  // Added before the comparison, so an exertion that lifts the rate past the target starts to
  // decay in the same step.
  m->rate += m->exertion;
  if (m->rate < m->target) {
    m->rate += dt * m->riseRate;
    if (m->rate > m->target) m->rate = m->target;
  } else {
    const uint32_t stance = HrEffectiveStance(m);
    const float decay = stance == 2 ? m->decayStanding : stance == 1 ? m->decayProne : m->decayCrouched;
    m->rate -= dt * decay;
    if (m->rate < m->target) m->rate = m->target;
  }
  // Tested before the pulse is reduced, so beatOn is cleared on the step after its 0.25 has run
  // out.
  if (!(m->beatPulse > 0.0f)) m->beatOn = 0;
  m->beatPulse -= dt;
  m->beatTimer -= dt;
  // A rate of 0 or less (blueprint tuning) gives no beat rather than a
  // division by it.
  if (m->beatTimer <= 0.0f && m->rate > 0.0f) {
    HeartRate_PlayBeat(m);
    m->beatOn = 1;
    m->beatPulse = 0.25f;
    // The time to the next beat follows from the rate: 75 beats per minute gives 0.8 seconds.
    m->beatTimer = 60.0f / m->rate;
  }
  if (m->rate > m->maximum) m->rate = m->maximum;
}

// Sounds and shakes only for a player's body in view mode 3. The caller restarts the beat timer
// whatever the answer. Pitch grows with the rate: 90 over a resting 60 gives 1.5.
bool HeartRate_PlayBeat(HeartRateModel* m) {
  Actor* a = m->owner;
  PlayerController* pc = Actor_GetControllerIfPlayer(a->guid);
  if (!pc || pc->viewMode != 3) return false;
  const float pitch = m->resting > 0.0f ? m->rate / m->resting : 1.0f;
  PlayerWorld* world = PlayerWorld_Get();
  const bool played = world->Sound_PlayEvent(m->breathHeld ? kHrBeatHeld : kHrBeat, a->guid, pitch);
  CameraService_Get()->CameraShake_StartOn(kHrShake, a);
  return played;
}

void HeartRate_SetBreathHeld(HeartRateModel* m, bool on) {
  // Returns when nothing changes, so the voice line and the statistic happen once per change.
  if ((m->breathHeld != 0) == on) return;
  if (!on) {
    m->breathHeld = m->holdStarted = m->steady = 0;
    Stats_AddValue(2, m->heldTime / 60.0f);
    HrVoice(m->owner, 10);
    return;
  }
  // A new hold is refused while recovery runs or when the rate is not below holdAllowed, and the
  // model stays unchanged.
  if (m->recovery > 0.0f || !(m->rate < m->holdAllowed)) return;
  m->breathHeld = 1;
  m->recovery = m->recoveryBase;
  // Recovery is fixed at the start of the hold but counts down only after release. With base 10,
  // shrink 0.2 and step 10, a rate 20 above resting gives 10 * 0.8 * 0.8 = 6.4. The zero test
  // guards the division.
  if (m->rate > m->resting && m->recoveryScaleStep != 0.0f)
    m->recovery = m->recoveryBase * std::pow(1.0f - m->recoveryShrink, (m->rate - m->resting) / m->recoveryScaleStep);
  m->heldTime = 0.0f;
  m->holdStarted = 1;
  if (m->rate < m->steadyStart) m->steady = 1;
  HrVoice(m->owner, 11);
}

// Cuts off the fraction, so 72.9 shows as 72, and answers 0 when there is no local player or no
// model.
int32_t HeartRate_DisplayValue() {
  PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller();
  const HeartRateModel* m = pc ? HeartRate_Of(ActorRegistry_Find(pc->bodyId)) : nullptr;
  return m ? int32_t(m->rate) : 0;
}

namespace {
// The HUD's form of the command (a uint argument, answered only with an
// argument and without help), so that the name has one registration
// whichever of the player and the HUD registers first.
bool HrCommand(uint32_t, bool noArgument, bool helpRequested) {
  if (helpRequested || noArgument) return false;
  Console_Printf(u"%d", HeartRate_DisplayValue());
  return true;
}
}  // namespace

void HeartRate_RegisterCommand() {
  // A name that is already registered is left alone, so repeated calls do not allocate another
  // command.
  if (Console_FindCommand(u"Corvane.CMD.HeartRate")) return;
  Console_RegisterNewCommand(u"Corvane.CMD.HeartRate",
                             ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Corvane.CMD.HeartRate", &HrCommand));
}
