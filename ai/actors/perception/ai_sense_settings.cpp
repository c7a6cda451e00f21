/*
 * Finds the settings blocks an AI's senses use in its current alert state and turns them into
 * cones, ranges and scores. AISenseSettings_Refresh caches a vision, a hearing and a touch block,
 * each with the state it was looked up for, and rebuilds the cone list when the vision block
 * changes. The hearing and sight readers use those cached blocks, so Refresh has to run first for
 * them to follow the alert state. Many values are multiplied by a scale from the difficulty's AI
 * blueprint, while the step count adds a difficulty amount instead.
 */
#include "ai/actors/perception/ai_sense_settings.h"

#include <cmath>

#include "ai/actors/brains/ai_actor_brain.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/curve.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_format.h"
#include "game/characters/character/character.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kSpecialSoundRangeKey = 0xf8b6a098u;
constexpr uint32_t kMemoryScaleKey = 0xce0eb98du;
constexpr float kHearingMemoryDefault = 30.0f;
// Settings blocks are blueprints of the AI's class.
constexpr uint32_t kSettingsBlueprintClass = 3112;
constexpr uint32_t kIgnoresBodiesKey = 0x4e583ff6u;
constexpr uint32_t kThresholdScaleKey = 0xf266935cu;
constexpr uint32_t kDetectionScaleKey = 0x430e7f42u;
constexpr uint32_t kCloseRangeKey = 0x076246aeu;
constexpr uint32_t kLightPenaltyKey = 0xcdb64b8fu;
constexpr float kDegrees = 0.017453292f;
// Indexed by the sense state, so the order is fixed: AISenseSettings_SenseState returns 2 to mean
// "Alert". The names are also hashed into the block keys.
const char* const kStateNames[4] = {"Passive", "Suspicious", "Alert", "Aggressive"};

// The block the actor's blueprint names under "AI.<sense>.<state>".
const AttribSet* FindBlock(const AISenseSettings* s, const char* sense, uint32_t state) {
  Character* c = s->brain ? s->brain->character : nullptr;
  if (!c || state >= 4) return nullptr;
  const AttribSet* actor = Blueprint_FindProperty(c->blueprintKey, c->blueprintEntry);
  if (!actor) return nullptr;
  // The key is hashed piece by piece: sense "Vision" in state 2 gives "AI.Vision.Alert". Its value
  // in the actor's blueprint is itself a key, which the last lookup resolves to the settings
  // block.
  NameHash key = NameHash_Continue(NameHash_Continue(NameHash_Compute("AI."), sense), ".");
  key = NameHash_Continue(key, kStateNames[state]);
  const uint32_t blueprint = AttribSet_GetHash(actor, key, 0);
  return blueprint ? Blueprint_FindProperty(kSettingsBlueprintClass, blueprint) : nullptr;
}

// A difficulty multiplier; a key the difficulty blueprint lacks gives 1, which leaves the value
// unchanged.
float Scale(uint32_t key) {
  return AttribSet_GetFloat(GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint(), key, 1.0f);
}

// Index 3 with field "Range" gives the hash of "Cone.03.Range".
NameHash ConeKey(uint32_t index, const char* field) {
  char key[48];
  String_Format(key, "Cone.%02d.%s", sizeof key, 1, int32_t(index), field);
  return NameHash_Compute(key);
}

}  // namespace

// A fresh alert overrides the stored alert state with 2, so the "Alert" blocks apply at once. With
// no brain the state is 0, "Passive".
uint32_t AISenseSettings_SenseState(const AISenseSettings* s) {
  if (!s->brain) return 0;
  return s->brain->justAlerted ? 2u : uint32_t(s->brain->alertState);
}

// Each sense remembers its own state, so a call without a state change does no lookups. The state
// is stored even when no block is found, so a failed lookup is not repeated until the state
// changes.
void AISenseSettings_Refresh(AISenseSettings* s) {
  const uint32_t state = AISenseSettings_SenseState(s);
  if (s->visionState != state) {
    const AttribSet* before = s->vision;
    s->vision = FindBlock(s, "Vision", state);
    s->visionState = state;
    // Two states can name the same block; the cones are then still valid and are kept.
    if (s->vision != before) AISenseSettings_ReadCones(s);
  }
  if (s->hearingState != state) {
    s->hearing = FindBlock(s, "Hearing", state);
    s->hearingState = state;
  }
  if (s->touchState != state) {
    s->touch = FindBlock(s, "Touch", state);
    s->touchState = state;
  }
}

float AISenseSettings_GetHearingRange(const AISenseSettings* s, uint32_t kind) {
  // Answered before the block is checked, so this kind has a practically unlimited range even for
  // an actor without hearing settings.
  if (kind == 0x10004u) return 1e30f;
  const char* key = nullptr;
  const char* scale = nullptr;
  switch (kind) {
    case 1: key = "Range.Footstep"; scale = "HearingFootstepScale"; break;
    case 2: key = "Range.GunFire"; scale = "HearingGunFireScale"; break;
    case 3: key = "Range.Ricochet"; break;
    case 4: key = "Range.Explosion"; break;
    case 0x10000u: key = "Range.Footstep.Fast"; scale = "HearingFootstepScale"; break;
    case 0x10002u: key = "Range.GunFire.Sniper"; scale = "HearingGunFireScale"; break;
    case 0x10003u: key = "Range.Ricochet.Sniper"; break;
    case 0x10001u:
    // These two kinds leave key null, which selects kSpecialSoundRangeKey below, and they take no
    // difficulty scale.
    case 0x10005u: break;
    default: return 0.0f;
  }
  if (!s->hearing) return 0.0f;
  const float range = AttribSet_GetFloat(s->hearing, key ? NameHash_Compute(key) : kSpecialSoundRangeKey, 0.0f);
  if (!scale) return range;
  return range * AttribSet_GetFloat(GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint(),
                                    NameHash_Compute(scale), 1.0f);
}

float AISenseSettings_HearingMemory(const AISenseSettings* s) {
  return AttribSet_GetFloat(s->hearing, NameHash_Compute("Age.Maximum"), kHearingMemoryDefault) *
         AttribSet_GetFloat(GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint(), kMemoryScaleKey, 1.0f);
}

void AISenseSettings_ReadCones(AISenseSettings* s) {
  // Emptied first, so a missing vision block or a failed reserve leaves no cones from the previous
  // state.
  s->cones.count = 0;
  if (!s->vision) return;
  uint32_t n = 0;
  // "%02d" still names indexes past 99; the bound keeps a damaged block
  // from making the count wrap.
  while (n < 1000 && AttribSet_FindEntry(s->vision, ConeKey(n, "Range"), true)) ++n;
  if (!Array_Reserve(s->cones, n)) return;
  // The scale is multiplied into the stored ranges, so a later change of difficulty reaches them
  // only when the cones are read again.
  const float rangeScale = Scale(NameHash_Compute("VisionConeRangeScale"));
  for (uint32_t i = 0; i < n; ++i) {
    AIVisionCone c;
    c.range = AttribSet_GetFloat(s->vision, ConeKey(i, "Range"), 0.0f) * rangeScale;
    // The horizontal angle is the full width and is halved, while up and down are each measured
    // from the axis: 90 degrees horizontal and 45 degrees up both give a tangent of 1.
    c.tanHorizontal = std::tan(AttribSet_GetFloat(s->vision, ConeKey(i, "Angle.Horizontal"), 0.0f) * kDegrees * 0.5f);
    c.tanUp = std::tan(AttribSet_GetFloat(s->vision, ConeKey(i, "Angle.Vertical.Up"), 0.0f) * kDegrees);
    c.tanDown = std::tan(AttribSet_GetFloat(s->vision, ConeKey(i, "Angle.Vertical.Down"), 0.0f) * kDegrees);
    c.rangeScore = AttribSet_GetFloat(s->vision, ConeKey(i, "Range.Score"), 0.0f);
    c.minScore = AttribSet_GetFloat(s->vision, ConeKey(i, "Range.Score.Minimum"), 0.0f);
    Array_Append(s->cones, c);
  }
}

namespace {
constexpr uint32_t kAISettingsKey = 0xf576fb10u;
constexpr uint32_t kStepCountKey = 0x05c81e57u;
constexpr uint32_t kStepCountDifficultyKey = 0x31f1139du;
constexpr uint32_t kStepCurveKey = 0x42e2dfeau;

// Unlike the sense blocks, this one does not depend on the alert state.
const AttribSet* AISettingsBlueprint(const AISenseSettings* s) {
  Character* c = s->brain ? s->brain->character : nullptr;
  const AttribSet* actor = c ? Blueprint_FindProperty(c->blueprintKey, c->blueprintEntry) : nullptr;
  const uint32_t key = AttribSet_GetHash(actor, kAISettingsKey, 0);
  return key ? Blueprint_FindProperty(kSettingsBlueprintClass, key) : nullptr;
}
}  // namespace

int32_t AISenseSettings_GetCount(const AISenseSettings* s) {
  return AttribSet_GetInt(AISettingsBlueprint(s), kStepCountKey, 0) +
         AttribSet_GetInt(GameMultiplayerDifficulty_Get()->Difficulty_GetAIBlueprint(), kStepCountDifficultyKey, 0);
}

// Maps step n to a curve position of (n - 1) / count. With a count of 4, step 1 samples at 0 and
// step 4 at 0.75; step 5 is past the count and returns 1 without using the curve. Step 0 gives 0,
// but only after the count test, so a count of zero or less gives 1 for every n.
float AISenseSettings_GetCurveValue(const AISenseSettings* s, int32_t n) {
  const int32_t count = AISenseSettings_GetCount(s);
  if (count <= 0 || count < n) return 1.0f;
  if (n == 0) return 0.0f;
  const uint32_t curveKey = AttribSet_GetHash(AISettingsBlueprint(s), kStepCurveKey, 0);
  const Curve* curve = curveKey ? Blueprint_FindCurve(kSettingsBlueprintClass, curveKey) : nullptr;
  return curve ? Curve_Evaluate(curve, float(n - 1) / float(count)) : 1.0f;
}

bool AISenseSettings_IgnoresBodies(const AISenseSettings* s) {
  Character* c = s->brain ? s->brain->character : nullptr;
  if (!c) return false;
  // Read from the actor's own blueprint rather than a sense block, so the answer is the same in
  // every alert state.
  return AttribSet_GetBool(Blueprint_FindProperty(c->blueprintKey, c->blueprintEntry), kIgnoresBodiesKey, false);
}

void AISenseSettings_SightValues(const AISenseSettings* s, AISightValues* out) {
  const AttribSet* v = s->vision;
  auto get = [v](const char* key, float fallback) { return AttribSet_GetFloat(v, NameHash_Compute(key), fallback); };
  // No vision block gives a base threshold of 100, against 1 for a block that just lacks the
  // entry; the difficulty scale applies to both.
  out->threshold = (v ? get("CanSee.Threshold", 1.0f) : 100.0f) * Scale(kThresholdScaleKey);
  out->detectionTime = get("CanSee.Timer", 20.0f) * Scale(kDetectionScaleKey);
  out->closeRange = AttribSet_GetFloat(v, kCloseRangeKey, 2.0f);
  out->cover = get("Score.Cover", 0.0f);
  out->crouched = get("Score.Crouched", 0.0f);
  out->prone = get("Score.Prone", 0.0f);
  out->standing = get("Score.Standing", 0.0f);
  out->movement = get("Score.Movement", 0.0f);
  out->lightExponent = get("LightLevel.Exponent", 0.5f);
  out->lightMin = get("LightLevel.MinThreshold", 0.1f);
  out->lightMax = get("LightLevel.MaxThreshold", 2.0f);
  out->lightPenalty = AttribSet_GetFloat(v, kLightPenaltyKey, 3.0f);
  // Without an "Age.Maximum" entry the memory is practically endless, whereas hearing falls back
  // to kHearingMemoryDefault. Both use the same difficulty scale.
  out->memory = get("Age.Maximum", 1e30f) * Scale(kMemoryScaleKey);
}
