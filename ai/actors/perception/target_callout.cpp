/*
 * Turns a soldier's freshly perceived target into at most one spoken line per call.
 * AITargetCallout_Run checks the current target's state, compares its pointer with the best heard
 * and best seen records, and hands it to one of three tables. A table picks a line key and code
 * from the record's kind, the squared distance or the alert state and passes both to
 * AITargetCallout_Speak, which applies the gates and plays the sound. lastCalloutSerial and
 * calloutRetry on the targeting object persist between calls and keep one record from being called
 * out over and over.
 */
#include "ai/actors/perception/target_callout.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "animation/services/camera_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_dialogue.h"
#include "game/flow/callout_gate.h"
#include "resources/blueprint.h"

namespace {

constexpr float kCalloutRetryAfter = 2.0f;
constexpr float kCalloutNearSq = 100.0f;   // within 10
constexpr float kCalloutMiddleSq = 2500.0f;  // within 50

// A line by the alert states 0, 1 and 3 (key 0: nothing at that state).
struct CalloutByAlert {
  uint32_t key[3];
  uint32_t code[3];
};

void CalloutSayByAlert(AIActorTargeting* t, const CalloutByAlert& lines, int32_t alert) {
  // Alert 3 maps to index 2 because the tables have no column for alert 2, which like other values
  // gives -1 and stays silent. The key decides silence, not the code: code 0 belongs to a real
  // line in CalloutHeard.
  const int i = alert == 0 ? 0 : alert == 1 ? 1 : alert == 3 ? 2 : -1;
  if (i >= 0 && lines.key[i] != 0) AITargetCallout_Speak(t, lines.key[i], lines.code[i]);
}

// Table 1: a heard target.
void CalloutHeard(AIActorTargeting* t, const AIKnownTarget* c, bool player) {
  const int32_t alert = t->brain->alertState;
  switch (c->kind) {
    case 1:
    case 0x10000u:
    case 0x10001u:
      if (player) CalloutSayByAlert(t, {{0xdad6eea3u, 0x74f0b3d1u, 0xb4b82b93u}, {0, 1, 2}}, alert);
      break;
    case 0x10002u:
    case 0x10003u:
      if (player) CalloutSayByAlert(t, {{0xf9726c92u, 0x742f9e40u, 0}, {6, 7, 0}}, alert);
      else CalloutSayByAlert(t, {{0xa125f436u, 0xc0d52a48u, 0}, {21, 22, 0}}, alert);
      break;
    case 2:
      // For a target other than the player justAlerted is tested first, so code 23 is spoken even
      // at alert 3, where the table has nothing.
      if (player) CalloutSayByAlert(t, {{0x31e1dcc1u, 0xdb00bd53u, 0}, {9, 10, 0}}, alert);
      else if (t->brain->justAlerted) AITargetCallout_Speak(t, 0x9756f11au, 23);
      else CalloutSayByAlert(t, {{0xa125f436u, 0xc0d52a48u, 0}, {21, 22, 0}}, alert);
      break;
    case 4:
      AITargetCallout_Speak(t, NameHash_Compute("Other_Explosion"), kCalloutExplosionCode);
      break;
    default:
      break;
  }
}

// Table 2: the player seen, by his squared distance.
void CalloutSeenPlayer(AIActorTargeting* t, Character* target) {
  Character* self = t->brain->character;
  // Both limits are exclusive: a player offset by (30, 0, 40) gives 900 + 1600 = 2500, which is
  // not below kCalloutMiddleSq and so counts as far.
  const float d = Vec3_DistanceSq(target->GetWorldPosition(), self->GetWorldPosition());
  const int32_t alert = t->brain->alertState;
  const bool alerted = t->brain->justAlerted != 0;
  if (d < kCalloutNearSq) {
    if (alerted) AITargetCallout_Speak(t, 0x6fd82bddu, 13);
    else CalloutSayByAlert(t, {{0x79a72ef9u, 0x9956650bu, 0x244f9c09u}, {11, 12, 14}}, alert);
  } else if (d < kCalloutMiddleSq) {
    CalloutSayByAlert(t, {{0x67056157u, 0xf46e2105u, 0x9e131247u}, {15, 16, 17}}, alert);
  } else if (alerted) {
    AITargetCallout_Speak(t, 0xd20f1cc2u, 20);
  } else {
    CalloutSayByAlert(t, {{0x67054626u, 0xf46e05d4u, 0}, {18, 19, 0}}, alert);
  }
}

// Table 3: another character seen.
void CalloutSeenOther(AIActorTargeting* t, const AIKnownTarget* c, Character* target) {
  if (c->kind == 3) {
    // Kind 3 ends here for either team: a body of another team gets no line instead of falling
    // through to the table below.
    if (Character_GetTeam(target) == Character_GetTeam(t->brain->character))
      AITargetCallout_Speak(t, NameHash_Compute("Other_SpotAllyCorpse"), kCalloutAllyCorpseCode);
    return;
  }
  CalloutSayByAlert(t, {{0xf8426518u, 0x816a2bc6u, 0}, {24, 25, 0}}, t->brain->alertState);
}

// The repeat rule: false when the record was called out last and may not
// be again; otherwise it becomes the last one called out.
bool CalloutTakeSerial(AIActorTargeting* t, const AIKnownTarget* c) {
  if (c->serial == t->lastCalloutSerial && t->calloutRetry == 0) return false;
  t->lastCalloutSerial = c->serial;
  // Clearing the flag makes the permission good for one repeat; a further one needs Run to set it
  // again.
  t->calloutRetry = 0;
  return true;
}

}  // namespace

void AITargetCallout_Speak(AITargeting* t, uint32_t lineKey, uint32_t code) {
  Character* c = t && t->brain ? t->brain->character : nullptr;
  // These gates return before the code is written, so lastDialogueLine keeps its earlier value. On
  // the way from Run the serial is already taken, so a callout held back here still counts as
  // made.
  if (!c || CameraService_Get()->Cutscene_Playing() || !CalloutGate_IsOpen()) return;
  if (c->IsPlayerControlled() || c->silenced || c->GetHealth() <= 0.0f) return;
  if (c->dialogueSetKey != 0) {
    const AttribSet* voice = Blueprint_FindProperty(kDialogueCategory, c->dialogueSetKey);
    const uint32_t line = AttribSet_GetHash(voice, lineKey, 0);
    if (line != 0) PhysicalObject_PlaySoundEvent(c, line, false);
  }
  c->lastDialogueLine = code;
}

void AITargetCallout_Run(AIActorTargeting* t, AIKnownTarget* bestSeen, AIKnownTarget* bestHeard) {
  AIKnownTarget* c = t ? t->currentTarget : nullptr;
  if (!c || !t->brain || !t->brain->character) return;
  // A remembered record arms the flag and leaves at the next test, so this call speaks nothing.
  // When the same record is perceived again, the flag lets its unchanged serial through
  // CalloutTakeSerial.
  if (c->serial == t->lastCalloutSerial && c->state == kAIKnownRemembered && c->sinceShared > kCalloutRetryAfter)
    t->calloutRetry = 1;
  if (c->state != kAIKnownPerceived) return;
  Character* target = c->entityId != kEntityGuidNone ? CharacterRegistry_Find(c->entityId) : nullptr;
  const bool player = target && target->IsPlayerControlled();
  if (c == bestHeard) {
    if (!target || !CalloutTakeSerial(t, c)) return;
    CalloutHeard(t, c, player);
  } else if (c == bestSeen) {
    // The order of the two tests matters: a seen record whose Character is not found still uses up
    // its serial, while the heard branch checks the Character first and leaves serial and flag as
    // they were.
    if (!CalloutTakeSerial(t, c) || !target) return;
    if (player) CalloutSeenPlayer(t, target);
    else CalloutSeenOther(t, c, target);
  }
}
